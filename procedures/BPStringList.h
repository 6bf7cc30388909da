#pragma once
// The procedure class "ListBox": a list of text lines that procedures fill
// and read, keep name=value pairs in, load from and save to text files, and
// show as a protocol, a choice among its lines or a list of check boxes; the
// data functions take it for macro values and fill it with tables and fields.
#include "common/Service.h"
#include "procedures/BPObject.h"

#include <QStringList>

#include <vector>

class BP_StringList : public TClsObject {
public:
    BP_StringList();
    QString GetTypeName() const override { return QStringLiteral("ListBox"); }

    QStringList Lines;
};

// The object's list when the value holds a "ListBox" object; a value
// holding another object raises FuncParamError, any other value gives none.
BP_StringList* ListBoxArgument(const xVar& value);

// Sets the line "name=value" by its name the way a string list's Values
// setter does: an existing line of the name is replaced, an empty value
// removes it.
void SetListValue(QStringList& lines, const QString& name, const QString& value);

// The name=value rules of the list: a line's name is the text before its
// first "=" (lines without one have none and are never found by name);
// names compare without regard to case.
QString ListLineName(const QString& line);
int ListIndexOfName(const QStringList& lines, const QString& name);
QString ListValueOf(const QStringList& lines, const QString& name);

// A text file of the list: code page 1251, every line followed by CR LF.
// Reading ends a line at CR LF, CR or LF and the text at a 0 byte. Both keep
// to the procedures' file rule (no "..", plain files only); a save goes to
// an unseen file renamed over the target, and a line the code page cannot
// hold is refused, naming it, before anything is written.
QStringList LoadListFile(const QString& fileName);
void SaveListFile(const QStringList& lines, const QString& fileName);
// The lines of file bytes, as LoadListFile reads them.
QStringList SplitListText(const QByteArray& bytes);

// "ProtocolView" of the list: the caption, option bits, width and date text
// read from the arguments; the statement form shows a single button unless
// the options say otherwise. True when closed with OK.
class TValueList;
bool ShowListProtocol(const QStringList& lines, TValueList& args, bool valueForm);

// The check-list window "CheckItems" shows; the window library answers it.
struct TCheckItem {
    QString Text;
    bool Checked = false;
    bool Enabled = true;
};
struct TCheckItemsQuestion {
    QString Caption;
    QString Explanation;
    // Empty keeps "Продолжить".
    QString ButtonCaption;
    // In: shown; out: the states confirmed.
    std::vector<TCheckItem> Items;
};
class ICheckItemsRequest : public IHook<bool, TCheckItemsQuestion&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно отметки элементов"); }
};
// True when confirmed; false when cancelled or when no one is there to ask.
bool RequestCheckItems(TCheckItemsQuestion& question);

void RegisterListBoxClass();
