#pragma once
// What the comparisons of descriptions share: the renderings of values and
// the protocol writer with its sections, item headers and difference lines.
#include "tableforms/TblCompare.h"

#include <QString>
#include <QStringList>

#include <functional>

inline const QString kCmpArrows = QStringLiteral(" <---> ");
inline const QString kCmpAbsent = QStringLiteral("отсутствует");
inline const QString kCmpNoDifferences = QStringLiteral(" - различий не выявлено");
inline const QString kCmpDashes = QStringLiteral("---------------------------");

// Characters with codes up to 32 off both ends.
QString TrimControls(const QString& text);
// Whether the texts differ once trimmed so; compares in place.
bool TextsDiffer(const QString& a, const QString& b);
inline QString YesNoText(bool value) { return value ? QStringLiteral("да") : QStringLiteral("нет"); }
// "<нет>" for an empty (or absent) text, "<пробел>" for one of blanks only.
QString ValueOrNoneText(const QString& text, bool present = true);

// Writes the protocol: sections with their "no differences" mark, item
// headers that appear only before an item's first line.
class TProtocolWriter {
public:
    explicit TProtocolWriter(QStringList& lines) : m_lines(lines) {}

    void Section(int number, const QString& caption);
    void EndSection();
    // The header written before the next line, none once written.
    void Object(const QString& header)
    {
        m_object = header;
        m_makeObject = nullptr;
    }
    // The same, made only when a line follows.
    void ObjectBy(std::function<QString()> make)
    {
        m_object.clear();
        m_makeObject = std::move(make);
    }
    void Line(const QString& line);
    void Diff(const QString& label, const QString& left, const QString& right) { Line(label + left + kCmpArrows + right); }
    void LongDiff(const QString& label, const QString& left, const QString& right);
    // A text property: different when the trimmed texts differ.
    void Text(const QString& caption, const QString& left, const QString& right)
    {
        if (TextsDiffer(left, right))
            Diff(FormatProtocolLabel(caption), left, right);
    }
    void Flag(const QString& caption, bool left, bool right)
    {
        if (left != right)
            Diff(FormatProtocolLabel(caption), YesNoText(left), YesNoText(right));
    }
    void Number(const QString& label, int left, int right)
    {
        if (left != right)
            Diff(label, QString::number(left), QString::number(right));
    }

    bool Differences = false;

private:
    QStringList& m_lines;
    qsizetype m_header = -1;
    bool m_sectionLines = false;
    QString m_object;
    std::function<QString()> m_makeObject;
};

// The header lines: one alias in two files ("Сравнение описаний <one> A: ...")
// or two aliases, in one file or in two ("Сравнение описаний <many>...").
struct TComparedPair {
    QString LeftAlias, LeftCaption, RightAlias, RightCaption, LeftFile, RightFile;
};
void WriteComparisonTitle(QStringList& lines, const QString& one, const QString& many, const TComparedPair& pair);

// Shows the protocol when differences were found or the code came in as 0
// and sets the code from the window's answer; unchanged otherwise.
void ShowComparisonProtocol(QStringList lines, bool differences, const QString& fileName, int& code);
