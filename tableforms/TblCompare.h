#pragma once
// The comparison of two table descriptions into a protocol of general
// settings, fields and indexes, labelled with the table editor's captions,
// and the protocol window's answer: stop, go on, or import the right-hand
// description. Also the names of link modes and the label form that the
// comparisons share.
#include "common/Service.h"

#include <QString>
#include <QStringList>

class TTblInfo;
class TXTable;

// Result codes of a comparison run, passed in and out.
enum : int {
    CMP_STOP = 0,    // the user stopped
    CMP_MORE = 1,    // in: further pairs follow; out: no window was shown
    CMP_NEXT = 2,    // go on with the next pair
    CMP_IMPORT = 3,  // import the right-hand description
};

// Options of the protocol window.
enum : int {
    CMP_OPT_MORE = 1,         // "Дальше" and "Отмена" instead of "Выход"
    CMP_OPT_DIFFERENCES = 2,  // "Импорт" shown
};

// What the protocol window shows.
struct TComparisonProtocol {
    QStringList Lines;
    QString Title;
    int Options = 0;
    QString FileName;
};

// The protocol window, lent by the window library; tests answer it in code.
// It answers the button that closed it: IDCANCEL ("Отмена", Escape while
// "Отмена" is shown, the title-bar close), IDYES (import confirmed), IDOK
// (anything else). Without one the protocol is passed over as "Дальше".
class IComparisonProtocolWindow : public IHook<int, const TComparisonProtocol&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно протокола сравнения описаний"); }
};
// The result code for the window's answer.
int ComparisonResultCode(int windowResult);

// A control's caption made into a protocol label: trimmed, a capital first
// letter before a lower-case second one, trailing points dropped, ":"
// unless it ends with ":" or "?", line feeds as blanks, and one blank.
QString FormatProtocolLabel(const QString& caption);
// The lookup link mode's name, short or long; empty for any other mode.
QString GetLinkModeName(int mode, bool shortWording);
// Makes the first primary index of the data set's description its order;
// nothing without one.
void SetPrimaryIndexOrder(TXTable& dataSet);

// The lines of a comparison and whether it found differences.
struct TTblComparison {
    QStringList Lines;
    bool Differences = false;
};
TTblComparison CompareTblInfoLines(const TTblInfo& left, const TTblInfo& right, const QString& leftFile,
                                   const QString& rightFile);

// Compares the two descriptions and shows the protocol when it found a
// difference or when the code came in as 0; the code goes out as the
// window's answer (unchanged when none was shown).
void CompareTblInfo(const TTblInfo& left, const TTblInfo& right, const QString& leftFile, const QString& rightFile,
                    int& code);
