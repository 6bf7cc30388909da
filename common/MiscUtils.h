#pragma once
// Small helpers shared by windows and descriptions: message boxes by
// severity, fuzzy text match, coded choices in a combo box, moving list
// entries, ";"-separated tokens, identifier checks, owner prefixes and the
// report engine's alignment codes.
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;

// OK-only boxes; a blank caption gives "Ошибка", "Предупреждение" or
// "Сообщение".
void ShowErrorBox(const QString& text, const QString& caption = QString(), bool beep = false);
void ShowWarningBox(const QString& text, const QString& caption = QString());
void ShowInfoBox(const QString& text, const QString& caption = QString());

// Whether two texts are alike enough (case and surrounding blanks never
// matter); a score of matching characters near the same places.
bool IsSimilarText(const QString& first, const QString& second, double threshold);

// A static table of coded texts bound to a combo box; the table ends with an
// entry whose text is null. The holder owns nothing.
struct TCodeText {
    qint32 Code;
    const char* Text;  // UTF-8
};

class TCodeTextList {
public:
    TCodeTextList() = default;
    explicit TCodeTextList(const TCodeText* table) : m_table(table) {}
    void SetTable(const TCodeText* table) { m_table = table; }
    const TCodeText* Table() const { return m_table; }

    void FillComboBox(QComboBox* combo) const;
    // No entry with the code leaves nothing selected.
    void SelectCode(QComboBox* combo, qint32 code) const;
    // -1 when nothing is selected.
    qint32 GetSelectedCode(const QComboBox* combo) const;

private:
    const TCodeText* m_table = nullptr;
};

// Exchanges two lines of the list box (with their data) and selects the
// target line; the collection behind it, when given, exchanges its items.
void MoveCollectionItem(const std::function<void(int, int)>& exchangeItems, QListWidget* list, int from, int to);
// The same for an object list: the entries holding the objects of the two
// lines (the lines' Qt::UserRole pointers) are exchanged.
void MoveListItem(QList<void*>* objects, QListWidget* list, int from, int to);

// Character 0 as replacement removes the character.
QString ReplaceChar(const QString& text, QChar c, QChar replacement);
QString ReplaceCharSet(const QString& text, const QString& set, QChar replacement);
QString ReplaceText(const QString& text, const QString& sought, const QString& replacement);
// The characters from the 1-based position up to the delimiter (blanks left
// out unless kept); the position moves past the delimiter and becomes -1
// once past the end.
QString NextToken(const QString& text, int& position, bool keepBlanks, QChar delimiter);
// ";"-separated tokens, blanks left out, at most capacity of them.
int SplitTokens(const QString& text, QStringList& tokens, int capacity);
int CountEqualTokens(const QString& text, const QStringList& tokens, int count);
bool TokenCountsDiffer(const QString& first, const QString& second, const QString& delimiter);
QString JoinStrings(const QStringList& lines, const QString& separator);

bool IsIdentifier(const QString& text);
bool IsAsciiIdentifier(const QString& text);
// "OWNER.NAME" unless the name is empty, already qualified or the owner empty.
QString QualifyName(const QString& name, const QString& owner);
QString StripOwnerPrefix(const QString& name);
// Sets the state without firing the box's handlers.
void SetCheckedSilently(QCheckBox* box, bool checked);

// Report engine codes: 1 left, 2 right, 3 centre.
int AlignmentToReportCode(Qt::Alignment alignment);
// Other codes choose by the value type: numbers right, dates and logicals
// centred, the rest left.
Qt::Alignment AlignmentFromReportCode(int code, qint16 valueType);
