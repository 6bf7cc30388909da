/*
 * Gives procedures a list object whose members are small function objects, attached by name in the
 * constructor. A member call arrives with its arguments and target, finds the list through ListOf,
 * and reads or changes Lines, the only state the members share. The functions after the
 * constructor hold the rules for name=value lines, text files and windows; they work on plain
 * string lists, so other code can use them without a list object. Procedures can create the class
 * by name once RegisterListBoxClass has run.
 */
#include "procedures/BPStringList.h"

#include "common/ChoiceRequest.h"
#include "common/NullDate.h"
#include "common/ProtocolView.h"
#include "platform/CodePage.h"
#include "platform/MemoryLeft.h"
#include "platform/PlainFile.h"
#include "platform/StandardFault.h"
#include "platform/WholeFile.h"
#include "procedures/BPError.h"
#include "procedures/BPFilePath.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPValueList.h"

#include <QFile>

#include <algorithm>

namespace {

// Every member below reaches its list through this cast.
BP_StringList& ListOf(TClsObject* target)
{
    return MemberTarget<BP_StringList>(target);
}

[[noreturn]] void RaiseListIndex(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Returns the index unchanged, so the check can stand inside the access it guards: QStringList::at
// requires an index from 0 to size - 1. An empty list refuses every index.
int CheckedIndex(const QStringList& lines, int index)
{
    if (index < 0 || index >= lines.size())
        RaiseListIndex(index);
    return index;
}

class BP_ListCount : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override { result.AssignInt(int(ListOf(target).Lines.size())); }
    // The count follows from Lines and cannot be assigned; an attempt raises an error.
    void SetValue(TClsObject* target, const xVar&) override
    {
        ListOf(target);
        throw FuncPropWriteError();
    }
};

class Exec_ListClear : public TFunction {
public:
    Exec_ListClear() : TFunction(QString(), 0) {}
    void Execute(TValueList&, TClsObject* target) override { ListOf(target).Lines.clear(); }
};

// Takes one text or more. The declared count of -1 leaves the check of the number to Execute.
class Exec_ListAdd : public TFunction {
public:
    Exec_ListAdd() : TFunction(QString(), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        if (args.Count() < 1)
            RaiseParamError();
        // All arguments are converted before the list is touched, so a failure on the third does
        // not leave the first two added.
        QStringList added;
        for (int i = 0; i < args.Count(); ++i)
            added << ArgText(args, i);
        list.Lines += added;
    }
};

// Indexes count from 0, here and in the other members that take one.
class Get_ListString : public TFunction {
public:
    Get_ListString() : TFunction(QString(), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        result.AssignText(list.Lines.at(CheckedIndex(list.Lines, ArgInt(args, 0))));
    }
};

class Get_ListName : public TFunction {
public:
    Get_ListName() : TFunction(QString(), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        result.AssignText(ListLineName(list.Lines.at(CheckedIndex(list.Lines, ArgInt(args, 0)))));
    }
};

// An index only supplies a name, which is then searched from the top. With the lines "a=1" and
// "A=2", index 1 gives the name "A", the search finds the first line, and the result is "1".
class Get_ListValue : public TFunction {
public:
    Get_ListValue() : TFunction(QString(), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        const xVar key = ArgValue(args, 0);
        // A text is a name; anything else the index of the line whose name is meant.
        const QString name = key.IsString() ? key.AsString()
                                            : ListLineName(list.Lines.at(CheckedIndex(list.Lines, key.AsInt())));
        result.AssignText(ListValueOf(list.Lines, name));
    }
};

// Compares whole lines without regard to case and gives the first match, or -1 when there is none.
class Get_ListIndex : public TFunction {
public:
    Get_ListIndex() : TFunction(QString(), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        const QString text = ArgText(args, 0);
        int found = -1;
        for (int i = 0; i < list.Lines.size() && found < 0; ++i)
            if (list.Lines[i].compare(text, Qt::CaseInsensitive) == 0)
                found = i;
        result.AssignInt(found);
    }
};

class Get_ListIndexName : public TFunction {
public:
    Get_ListIndexName() : TFunction(QString(), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        result.AssignInt(ListIndexOfName(list.Lines, ArgText(args, 0)));
    }
};

// The index picks a name, and SetListValue then works on the first line of that name. An empty
// text therefore removes a line instead of leaving "name=".
class Exec_ListSetValue : public TFunction {
public:
    Exec_ListSetValue() : TFunction(QString(), 2) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        const QString name = ListLineName(list.Lines.at(CheckedIndex(list.Lines, ArgInt(args, 0))));
        SetListValue(list.Lines, name, ArgText(args, 1));
    }
};

// The lines after the removed one move up, so their indexes drop by one.
class Exec_ListDelete : public TFunction {
public:
    Exec_ListDelete() : TFunction(QString(), 1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        list.Lines.removeAt(CheckedIndex(list.Lines, ArgInt(args, 0)));
    }
};

// The form of the call decides the buttons: used for its value, the window has an answer to give;
// used as a statement, it has none.
class Get_ProtocolView : public TFunction {
public:
    Get_ProtocolView() : TFunction(QStringLiteral("Выводит окно с протоколом"), -1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        result.AssignBool(ShowListProtocol(ListOf(target).Lines, args, true));
    }
    void Execute(TValueList& args, TClsObject* target) override
    {
        ShowListProtocol(ListOf(target).Lines, args, false);
    }
};

// Every argument may be left out, and the list's lines become the choices. The list itself is not
// changed.
class Get_AskChoice : public TFunction {
public:
    Get_AskChoice() : TFunction(QStringLiteral("Выводит окно с вариантами"), -1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        const int n = args.Count();
        TChoiceQuestion question;
        question.Caption = n > 0 ? ArgText(args, 0) : QStringLiteral("Выберите вариант");
        question.Question = n > 1 ? ArgText(args, 1) : QString();
        question.Selected = n > 2 ? ArgInt(args, 2) : 0;
        question.GroupCaption = n > 3 ? ArgText(args, 3) : QString();
        question.OkCaption = n > 4 ? ArgText(args, 4) : QString();
        // The conversion to unsigned keeps the bits of a negative number, so -1 sets all 32.
        question.DisabledMask = n > 5 ? quint32(ArgInt(args, 5)) : 0;
        question.Items = list.Lines;
        result.AssignInt(RequestChoice(question));
    }
};

// Lines is assigned only after the file has been read and split, so a failed load keeps the old
// content.
class Get_ListLoad : public TFunction {
public:
    Get_ListLoad() : TFunction(QStringLiteral("Загружает список из текстового файла"), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        if (args.Count() < 1)
            RaiseParamError();
        list.Lines = LoadListFile(ArgText(args, 0));
    }
};

class Get_ListSave : public TFunction {
public:
    Get_ListSave() : TFunction(QStringLiteral("Сохраняет список в текстовый файл"), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        if (args.Count() < 1)
            RaiseParamError();
        SaveListFile(list.Lines, ArgText(args, 0));
    }
};

// Each line carries its state behind the last "=": 1 is checked, 2 disabled, 3 both, and anything
// else is unchecked and enabled. "a=b=3" shows the text "a=b", checked and disabled. Confirming
// rewrites every line with "=1" or "=0", so the disabled mark does not come back: "x=2" returns as
// "x=0" if left unchecked.
class Get_CheckItems : public TFunction {
public:
    Get_CheckItems() : TFunction(QStringLiteral("Отметка элементов"), -1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        const int n = args.Count();
        TCheckItemsQuestion question;
        question.Caption = n > 0 ? ArgText(args, 0) : QStringLiteral("Отметка элементов");
        question.Explanation = n > 1 ? ArgText(args, 1) : QString();
        question.ButtonCaption = n > 2 ? ArgText(args, 2) : QString();
        for (const QString& line : list.Lines) {
            // The flag follows the last "=", so an item text may hold one.
            const qsizetype at = line.lastIndexOf(u'=');
            const QString flag = at >= 0 ? line.mid(at + 1) : QString();
            TCheckItem item;
            item.Text = at >= 0 ? line.left(at) : line;
            item.Checked = flag == u"1" || flag == u"3";
            item.Enabled = !(flag == u"2" || flag == u"3");
            question.Items.push_back(item);
        }
        bool confirmed = false;
        // Handlers are tried in order, so the two kinds that pass through unchanged must stand
        // before the general one, which turns other exceptions into a FuncError with the same
        // message.
        try {
            confirmed = RequestCheckItems(question);
        } catch (const FuncError&) {
            throw;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            throw FuncError(e.Message());
        }
        // Without confirmation the list keeps its lines, flags included.
        if (confirmed) {
            QStringList lines;
            lines.reserve(qsizetype(question.Items.size()));
            for (const TCheckItem& item : question.Items)
                lines << item.Text + (item.Checked ? QStringLiteral("=1") : QStringLiteral("=0"));
            list.Lines = lines;
        }
        result.AssignBool(confirmed);
    }
};

class Exec_ListInsert : public TFunction {
public:
    Exec_ListInsert() : TFunction(QString(), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        if (args.Count() < 2)
            RaiseParamError();
        // A position outside the list is moved to its nearer end: with three lines, -5 becomes 0
        // and 10 becomes 3, which appends.
        int at = std::clamp(ArgInt(args, 0), 0, int(list.Lines.size()));
        QStringList texts;
        for (int i = 1; i < args.Count(); ++i)
            texts << ArgText(args, i);
        // Moving the position on after each insertion keeps the order of the arguments: "x" and
        // "y" put at 1 into a, b give a, x, y, b.
        for (const QString& text : texts)
            list.Lines.insert(at++, text);
    }
};

// Makes an empty list for each object created and hands it to the returned PBPObject; arguments
// are not looked at.
class H_BP_StringList : public TClsHandle {
public:
    H_BP_StringList() : TClsHandle(QString()) {}
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new BP_StringList); }
};

}  // namespace

// Members are attached to each new list under the names procedures call them by. A new member
// needs its class above and a line here.
BP_StringList::BP_StringList()
{
    AddProperty(this, QStringLiteral("Count"), new BP_ListCount);
    AddMethod(this, QStringLiteral("Clear"), new Exec_ListClear);
    AddMethod(this, QStringLiteral("Add"), new Exec_ListAdd);
    AddMethod(this, QStringLiteral("String"), new Get_ListString);
    AddMethod(this, QStringLiteral("Name"), new Get_ListName);
    AddMethod(this, QStringLiteral("Value"), new Get_ListValue);
    AddMethod(this, QStringLiteral("IndexOf"), new Get_ListIndex);
    AddMethod(this, QStringLiteral("IndexOfName"), new Get_ListIndexName);
    AddMethod(this, QStringLiteral("SetValue"), new Exec_ListSetValue);
    AddMethod(this, QStringLiteral("Delete"), new Exec_ListDelete);
    AddMethod(this, QStringLiteral("ProtocolView"), new Get_ProtocolView);
    AddMethod(this, QStringLiteral("AskChoice"), new Get_AskChoice);
    AddMethod(this, QStringLiteral("Load"), new Get_ListLoad);
    AddMethod(this, QStringLiteral("Save"), new Get_ListSave);
    AddMethod(this, QStringLiteral("CheckItems"), new Get_CheckItems);
    AddMethod(this, QStringLiteral("Insert"), new Exec_ListInsert);
}

BP_StringList* ListBoxArgument(const xVar& value)
{
    if (!value.IsObject())
        return nullptr;
    // A null object also fails the cast and raises. The pointer returned is borrowed: it does not
    // keep the list alive, so the caller must see that the object stays held while using it.
    auto* list = dynamic_cast<BP_StringList*>(value.AsObject().Get());
    if (!list)
        RaiseParamError();
    return list;
}

// "a=b=c" gives "a". A line without "=" and a line that begins with it both give an empty name, so
// the result does not tell them apart.
QString ListLineName(const QString& line)
{
    const qsizetype at = line.indexOf(u'=');
    return at >= 0 ? line.left(at) : QString();
}

// Gives the first match or -1. Requiring the "=" matters for an empty name: it finds a line such
// as "=x" but not one without the sign.
int ListIndexOfName(const QStringList& lines, const QString& name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype at = line.indexOf(u'=');
        if (at >= 0 && QStringView(line).left(at).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString ListValueOf(const QStringList& lines, const QString& name)
{
    const int at = ListIndexOfName(lines, name);
    // Skips the name and its "=": for "Size=10" and the name "size", reading starts at character 5
    // and gives "10". A missing name and an empty value both come back as empty text.
    return at < 0 ? QString() : lines[at].mid(name.size() + 1);
}

// The line takes the spelling of the name passed in, not the one it had: setting "A" to 2 over
// "a=1" leaves "A=2". An unknown name is appended, unless the value is empty, when nothing
// happens.
void SetListValue(QStringList& lines, const QString& name, const QString& value)
{
    const int at = ListIndexOfName(lines, name);
    const QString prefix = name + u'=';
    if (value.isEmpty()) {
        if (at >= 0)
            lines.removeAt(at);
    } else if (at >= 0) {
        lines[at] = prefix + value;
    } else {
        lines << prefix + value;
    }
}

// An empty line between two breaks is kept, but a break at the very end adds none: "a", CR LF, LF,
// "b", LF gives "a", an empty line and "b". Empty input gives an empty list.
QStringList SplitListText(const QByteArray& bytes)
{
    QStringList lines;
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArrayView text = QByteArrayView(bytes).first(zero < 0 ? bytes.size() : zero);
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        // Searching the raw bytes is possible because code page 1251 uses one byte per character,
        // so a CR or LF byte cannot be part of another one.
        while (end < size && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines << FromCp1251(text.sliced(start, end - start));
        // Steps onto the LF of a pair; otherwise it would be read as the end of a further, empty
        // line.
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

QStringList LoadListFile(const QString& fileName)
{
    const QString path = CheckedBlobPath(fileName, true);
    // The lines take the bytes three times over and more: as text, and as
    // the list's lines.
    QByteArray bytes;
    // The message names the file as the procedure gave it, not the path it was resolved to.
    try {
        bytes = ReadPlainFileBytes(path, MemoryLeft() / 8);
    } catch (const EFileRead& e) {
        throw Exception(QStringLiteral("Cannot open file ") + fileName + QStringLiteral(":\n") + e.Cause());
    }
    // Splitting needs memory of its own, so faults reported here are turned into the same message
    // as a failed read.
    return RefusingStandardFaults([&] { return SplitListText(bytes); },
                                  [&](const QString& cause) {
                                      throw Exception(QStringLiteral("Cannot open file ") + fileName +
                                                      QStringLiteral(":\n") + cause);
                                  });
}

void SaveListFile(const QStringList& lines, const QString& fileName)
{
    const QString path = CheckedBlobPath(fileName, true);
    QByteArray bytes;
    // One byte per character and two for CR LF: the lines "ab" and "c" need 4 + 3 = 7 bytes.
    // Reserving them at once avoids repeated growth.
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    bytes.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A character the code page lacks goes as its nearest one.
        QString missing;
        // The line number in the message counts from 0, like the list's indexes. The three texts
        // go in through a single arg() call, which replaces them together, so a "%3" inside the
        // line's own text is not filled in.
        if (!AppendToCodePage(bytes, lines[i], TCodePage::Cp1251, &missing))
            throw Exception(QStringLiteral("Строку %1 списка \"%2\" нельзя записать в файл %3: в кодировке "
                                           "CP1251 нет знака '%4'")
                                .arg(i)
                                .arg(lines[i], fileName, missing));
        bytes += "\r\n";
    }
    // The target is first touched here, after every line has been converted.
    try {
        WriteFileWhole(path, bytes);
    } catch (const EFileWrite&) {
        throw Exception(QStringLiteral("Cannot create file ") + fileName);
    }
}

// Arguments left out get defaults: a standard caption, no options, width -1 and today's date.
// Option bits add up, so 3 asks for the date and the fixed pitch. Called as a statement, 3 also
// gets the single button, while 8 stays as given because it already settles the buttons.
bool ShowListProtocol(const QStringList& lines, TValueList& args, bool valueForm)
{
    const int n = args.Count();
    const QString caption = n > 0 ? ArgText(args, 0) : QStringLiteral("Протокол выполнения");
    const int bits = n > 1 ? ArgInt(args, 1) : 0;
    const int width = n > 2 ? ArgInt(args, 2) : -1;
    const QString dateText = n > 3 ? ArgText(args, 3) : NullDateToText(TodayDate());
    quint16 options = 0;
    if (bits & 1)
        options |= PROT_DATE;
    if (bits & 2)
        options |= PROT_FIXED_PITCH;
    if (bits & 4)
        options |= PROT_SINGLE_CLOSE;
    if (bits & 8)
        options |= PROT_NO_OK;
    if (bits & 16)
        options |= PROT_ASK_CLOSE;
    // A protocol shown as a statement has nothing to answer: one button.
    if (!valueForm && !(bits & (4 | 8)))
        options |= PROT_SINGLE_CLOSE;
    TProtocolView view(&lines, caption);
    view.DateText = dateText;
    return view.Execute(options, width);
}

bool RequestCheckItems(TCheckItemsQuestion& question)
{
    ICheckItemsRequest* request = TService<ICheckItemsRequest>::Find();
    // The test for null comes first, so with no window service registered the answer is false and
    // the question stays as it was.
    return request && request->Call(question);
}

void RegisterListBoxClass()
{
    // The name is the same one GetTypeName reports for the objects made.
    AddClass(QStringLiteral("ListBox"), new H_BP_StringList);
}
