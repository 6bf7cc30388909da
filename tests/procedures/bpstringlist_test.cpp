// "ListBox" as procedures use it: name=value lines, insert and delete, its
// three windows answered in code, and its text files.
#include "BPRunTestUtil.h"

#include "common/ChoiceRequest.h"
#include "common/ProtocolView.h"
#include "platform/CodePage.h"
#include "procedures/BPStringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace Qt::StringLiterals;

// Out holds one entry for each printed value, led by its type: i: for an integer, s: for a string,
// b: for a boolean. A null Error means the run has to end without an error.
struct TListCase {
    const char* Name;
    QString Text;
    QStringList Out;
    const char* Error = nullptr;  // part of the message shown, when the run fails
};

class ListBoxTest : public BPRunFixture {
protected:
    ListBoxTest()
    {
        // The constructor runs anew for each test while the global class table stays, so the class
        // is registered only when an earlier test has not put it there already.
        if (!BPGlobalTables().Classes.Get(u"ListBox"_s))
            RegisterListBoxClass();
    }
    // Uses non-fatal checks, so one failing case does not hide the later ones. Without an Error,
    // Run must return 0; with one, it must return something else and the text must occur somewhere
    // in the collected boxes. Out is compared in both branches, so an error case with an empty Out
    // also requires that nothing was printed before the error.
    void RunCases(const TListCase* first, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const TListCase& c = first[i];
            OutLines().clear();
            boxes.clear();
            const int line = Run(c.Text);
            EXPECT_EQ(OutLines(), c.Out) << c.Name;
            if (c.Error) {
                EXPECT_NE(line, 0) << c.Name;
                EXPECT_TRUE(boxes.join(u'\n').contains(QString::fromUtf8(c.Error)))
                    << c.Name << ": " << boxes.join(u'\n').toStdString();
            } else {
                EXPECT_EQ(line, 0) << c.Name << ": " << boxes.join(u'\n').toStdString();
            }
        }
    }
    void RunCase(const TListCase& c) { RunCases(&c, 1); }
    template <size_t N>
    void RunCases(const TListCase (&cases)[N])
    {
        RunCases(cases, N);
    }
};

// The first and third names differ in case only, so a lookup of "a" has two candidates and the
// tests can tell which one wins. The trailing line break lets a case append its own statements.
const QString kListAbc = u"l = ListBox\nl.Add \"A=1\", \"b=2\", \"a=3\"\n"_s;
const char* kListParamError = "Ошибка в параметрах функции";
const char* kListIndexError = "List index out of bounds";

TEST_F(ListBoxTest, NamesAndValues)
{
    // The empty name matches lines that begin with =, not a line without one. On a list of just
    // "x", SetValue 0, "v" therefore appends "=v", and SetValue 1, "w" then finds that line and
    // turns it into "=w", leaving two lines.
    const TListCase cases[] = {
        {"IndexOfName ignores case", kListAbc + u"Out l.IndexOfName(\"B\"), l.IndexOfName(\"c\")"_s, {"i:1", "i:-1"}},
        {"Value by a name is the first line's", kListAbc + u"Out l.Value(\"a\")"_s, {"s:1"}},
        {"Value by an index looks up that line's name", kListAbc + u"Out l.Value(2)"_s, {"s:1"}},
        {"Value of a text that looks like a number is a name", kListAbc + u"Out l.Value(\"2\")"_s, {"s:"}},
        {"Name", kListAbc + u"Out l.Name(0), l.Name(1)"_s, {"s:A", "s:b"}},
        {"SetValue with an empty text deletes the line", kListAbc + u"l.SetValue 1, \"\"\nOut l.Count, l.String(1)"_s,
         {"i:2", "s:a=3"}},
        {"SetValue replaces the first line of the name", kListAbc + u"l.SetValue 2, \"x\"\nOut l.Count, l.String(0)"_s,
         {"i:3", "s:a=x"}},
        {"a line without = has no name", u"l = ListBox\nl.Add \"x\"\nOut l.Name(0), l.Value(\"x\"), l.Value(0)"_s,
         {"s:", "s:", "s:"}},
        {"SetValue on a line without = works on the empty name",
         u"l = ListBox\nl.Add \"x\"\nl.SetValue 0, \"v\"\nl.SetValue 1, \"w\"\nOut l.Count, l.String(1)"_s,
         {"i:2", "s:=w"}},
        {"SetValue of an empty text on the empty name deletes the first =line",
         u"l = ListBox\nl.Add \"x\", \"=1\", \"=2\"\nl.SetValue 0, \"\"\nOut l.Count, l.String(1)"_s,
         {"i:2", "s:=2"}},
        {"IndexOf ignores case", u"l = ListBox\nOut l.IndexOf(\"abc\")\nl.Add \"x\", \"ABC\"\nOut l.IndexOf(\"abc\")"_s,
         {"i:-1", "i:1"}},
        {"Add keeps the order and the text forms", u"l = ListBox\nl.Add \"a\", 5, 1 = 1\nOut l.Count, l.String(0), l.String(1)"_s,
         {"i:3", "s:a", "s:5"}},
        {"Delete", kListAbc + u"l.Delete 0\nOut l.Count, l.String(0)"_s, {"i:2", "s:b=2"}},
        {"Clear", kListAbc + u"l.Clear\nOut l.Count"_s, {"i:0"}},
    };
    RunCases(cases);
}

// Insert clamps its index instead of raising an error: with two lines, -5 becomes 0 and 9 becomes
// 2. Several texts go in as a block, so inserting "a", "b" at 1 into x, y gives x, a, b, y.
TEST_F(ListBoxTest, InsertBounds)
{
    const QString xy = u"l = ListBox\nl.Add \"x\", \"y\"\n"_s;
    const QString out = u"\nOut l.Count, l.String(0), l.String(l.Count - 1)"_s;
    const TListCase cases[] = {
        {"a negative index inserts at the front", xy + u"l.Insert -5, \"a\""_s + out, {"i:3", "s:a", "s:y"}},
        {"an index above Count appends", xy + u"l.Insert 9, \"a\""_s + out, {"i:3", "s:x", "s:a"}},
        {"the texts keep their order", xy + u"l.Insert 1, \"a\", \"b\"\nOut l.String(1), l.String(2), l.String(3)"_s,
         {"s:a", "s:b", "s:y"}},
        {"into an empty list", u"l = ListBox\nl.Insert 0, \"a\""_s + out, {"i:1", "s:a", "s:a"}},
    };
    RunCases(cases);
}

// Unlike Insert, the members given a bad index here do not clamp it. kListAbc has three lines, so
// 3 is the first index beyond the end, and on an empty list even 0 is out of range.
TEST_F(ListBoxTest, Errors)
{
    const TListCase cases[] = {
        {"Add without arguments", u"l = ListBox\nl.Add"_s, {}, kListParamError},
        {"Insert with one argument", u"l = ListBox\nl.Insert 0"_s, {}, kListParamError},
        {"Load without a name", u"l = ListBox\nl.Load"_s, {}, kListParamError},
        {"Save without a name", u"l = ListBox\nl.Save"_s, {}, kListParamError},
        {"String with two arguments", kListAbc + u"Out l.String(0, 1)"_s, {}, kListParamError},
        {"Count written", kListAbc + u"l.Count = 5"_s, {}, "Невозможно установить значение свойства"},
        {"String beyond the end", kListAbc + u"Out l.String(3)"_s, {}, kListIndexError},
        {"Name of a negative index", kListAbc + u"Out l.Name(-1)"_s, {}, kListIndexError},
        {"Value of an index beyond the end", kListAbc + u"Out l.Value(3)"_s, {}, kListIndexError},
        {"SetValue beyond the end", kListAbc + u"l.SetValue 3, \"x\""_s, {}, kListIndexError},
        {"Delete on an empty list", u"l = ListBox\nl.Delete 0"_s, {}, kListIndexError},
        {"an index that is no number", kListAbc + u"Out l.String(\"abc\")"_s, {}, "Ошибка преобразования типа"},
    };
    RunCases(cases);
}

TEST_F(ListBoxTest, ErrorsLeaveTheListAsItWas)
{
    BP_StringList list;
    list.Lines = {u"a"_s, u"b"_s};
    TValueList args;
    args.AddConst(xVar(5));
    EXPECT_THROW(list.FindMethod(u"Delete"_s)->Execute(args, &list), Exception);
    EXPECT_EQ(list.Lines, QStringList({u"a"_s, u"b"_s}));
    // Every member refuses an object of another class.
    TClsObject other;
    // These three members accept an empty argument list, so the error can only come from the
    // object passed in, which is not a BP_StringList.
    TValueList none;
    xVar result;
    EXPECT_THROW(list.FindMethod(u"Clear"_s)->Execute(none, &other), FuncMethodImplError);
    EXPECT_THROW(list.FindMethod(u"AskChoice"_s)->GetValue(none, &other, result), FuncMethodImplError);
    EXPECT_THROW(list.FindMethod(u"CheckItems"_s)->GetValue(none, &other, result), FuncMethodImplError);
}

// The number after the last = sets the item's state: 1 is ticked, 2 is unticked and disabled, 3 is
// ticked and disabled; no number, or 7, gives an unticked, enabled item. Splitting at the last =
// keeps "a=b" as the text of "a=b=3". Confirming rewrites each line with =1 or =0, so 2 turns into
// 0 and 3 into 1, and the disabled state is gone from the lines.
TEST_F(ListBoxTest, CheckItemsFlagsAndTheLastEquals)
{
    std::vector<TCheckItem> shown;
    QStringList captions;
    std::function<void(TCheckItemsQuestion&)> user;
    bool confirm = true;
    THookScope<ICheckItemsRequest> hook{[&](TCheckItemsQuestion& q) {
        // Copied before the user function runs, so shown and captions hold what the list passed
        // in, not what the user changed.
        shown = q.Items;
        captions = {q.Caption, q.Explanation, q.ButtonCaption};
        if (user)
            user(q);
        return confirm;
    }};
    const QString months = u"l = ListBox\nl.Add \"Январь=1\", \"Февраль=2\", \"Март\", \"a=b=3\", \"x=7\"\n"_s;
    const QString all = u"\nOut l.String(0), l.String(1), l.String(2), l.String(3), l.String(4)"_s;

    RunCase({"confirmed unchanged", months + u"Out l.CheckItems"_s + all,
               {"b:1", "s:Январь=1", "s:Февраль=0", "s:Март=0", "s:a=b=1", "s:x=0"}});
    ASSERT_EQ(shown.size(), 5u);
    struct TShown {
        QString text;
        bool checked, enabled;
    } expected[] = {{u"Январь"_s, true, true},
                    {u"Февраль"_s, false, false},
                    {u"Март"_s, false, true},
                    {u"a=b"_s, true, false},
                    {u"x"_s, false, true}};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].Text, expected[i].text) << i;
        EXPECT_EQ(shown[i].Checked, expected[i].checked) << i;
        EXPECT_EQ(shown[i].Enabled, expected[i].enabled) << i;
    }
    EXPECT_EQ(captions, QStringList({u"Отметка элементов"_s, QString(), QString()}));

    user = [](TCheckItemsQuestion& q) { q.Items[2].Checked = true; };
    RunCase({"a tick comes back as 1", months + u"Out l.CheckItems(\"\", \"Отметьте\", \"Печать\")"_s + all,
               {"b:1", "s:Январь=1", "s:Февраль=0", "s:Март=1", "s:a=b=1", "s:x=0"}});
    EXPECT_EQ(captions, QStringList({QString(), u"Отметьте"_s, u"Печать"_s}));

    // The user function from the step before still ticks item 2, so this also shows that an edit
    // made in a cancelled window does not reach the lines.
    confirm = false;
    RunCase({"cancelled: the lines stay", months + u"Out l.CheckItems(\"Месяцы\")"_s + all,
               {"b:0", "s:Январь=1", "s:Февраль=2", "s:Март", "s:a=b=3", "s:x=7"}});
    EXPECT_EQ(captions.first(), u"Месяцы"_s);

    user = [](TCheckItemsQuestion&) { throw Exception(u"Окно не создано"_s); };
    RunCase({"a window error is the procedure's", months + u"Out l.CheckItems"_s, {}, "Окно не создано"});
}

TEST_F(ListBoxTest, AskChoiceArgumentsAndCancel)
{
    TChoiceQuestion asked;
    int answer = -1;
    THookScope<IChoiceRequest> hook{[&](const TChoiceQuestion& q) {
        asked = q;
        return answer;
    }};
    RunCase({"an empty list, cancelled", u"l = ListBox\nOut l.AskChoice"_s, {"i:-1"}});
    EXPECT_TRUE(asked.Items.isEmpty());
    EXPECT_EQ(asked.Caption, u"Выберите вариант"_s);
    EXPECT_EQ(asked.Question, QString());
    EXPECT_EQ(asked.Selected, 0);
    EXPECT_EQ(asked.GroupCaption, QString());
    EXPECT_EQ(asked.OkCaption, QString());
    EXPECT_EQ(asked.DisabledMask, 0u);

    // The mask 5 has bits 0 and 2 set. The answer 2 still comes back as given: AskChoice hands on
    // the window's reply without comparing it with the mask.
    answer = 2;
    RunCase({"every argument", u"l = ListBox\nl.Add \"один\", \"два\", \"три\"\n"
                                 u"Out l.AskChoice(\"Выбор\", \"Что?\", 1, \"Варианты\", \"Взять\", 5)"_s,
               {"i:2"}});
    EXPECT_EQ(asked.Items, QStringList({u"один"_s, u"два"_s, u"три"_s}));
    EXPECT_EQ(asked.Caption, u"Выбор"_s);
    EXPECT_EQ(asked.Question, u"Что?"_s);
    EXPECT_EQ(asked.Selected, 1);
    EXPECT_EQ(asked.GroupCaption, u"Варианты"_s);
    EXPECT_EQ(asked.OkCaption, u"Взять"_s);
    EXPECT_EQ(asked.DisabledMask, 5u);
}

// When no options are given, the way the member is used decides: a statement gets
// PROT_SINGLE_CLOSE, a value gets 0. Given options are taken as they are, cut to the lowest five
// bits: 31 sets all five flags, and 33 (32 + 1) leaves just PROT_DATE.
TEST_F(ListBoxTest, ProtocolViewAsStatementAndAsValue)
{
    struct TSeen {
        QString caption, date;
        quint16 options = 0;
        int width = 0;
        QStringList lines;
    } seen;
    bool ok = false;
    THookScope<IProtocolPresenter> hook{[&](const TProtocolView& view, quint16 options, int width) {
        seen = {view.Caption, view.DateText, options, width, *view.Lines};
        return ok;
    }};
    const QString l = u"l = ListBox\nl.Add \"строка\"\n"_s;
    struct TProt {
        const char* name;
        QString call;
        quint16 options;
    } cases[] = {
        {"statement without options: one button", u"l.ProtocolView"_s, PROT_SINGLE_CLOSE},
        {"value without options: OK and cancel", u"Out l.ProtocolView"_s, 0},
        {"statement with bit 8 keeps no OK alone", u"l.ProtocolView \"П\", 8"_s, PROT_NO_OK},
        {"statement with bit 4", u"l.ProtocolView \"П\", 4"_s, PROT_SINGLE_CLOSE},
        {"value with every bit", u"Out l.ProtocolView(\"П\", 31)"_s,
         PROT_DATE | PROT_FIXED_PITCH | PROT_SINGLE_CLOSE | PROT_NO_OK | PROT_ASK_CLOSE},
        {"other bits are ignored", u"Out l.ProtocolView(\"П\", 32 + 1)"_s, PROT_DATE},
    };
    // Neighbouring cases expect different options, so a run that did not reach the presenter would
    // fail on the value left in seen by the case before.
    for (const TProt& c : cases) {
        OutLines().clear();
        EXPECT_EQ(Run(l + c.call), 0) << c.name;
        EXPECT_EQ(seen.options, c.options) << c.name;
    }
    OutLines().clear();
    EXPECT_EQ(Run(l + u"Out l.ProtocolView"_s), 0);
    EXPECT_EQ(OutLines(), QStringList({u"b:0"_s}));
    EXPECT_EQ(seen.caption, u"Протокол выполнения"_s);
    EXPECT_EQ(seen.width, -1);
    EXPECT_EQ(seen.date, NullDateToText(TodayDate()));
    EXPECT_EQ(seen.lines, QStringList({u"строка"_s}));
    ok = true;
    OutLines().clear();
    EXPECT_EQ(Run(l + u"Out l.ProtocolView(\"Итог\", 1, 600, \"за май\")"_s), 0);
    EXPECT_EQ(OutLines(), QStringList({u"b:1"_s}));
    EXPECT_EQ(seen.caption, u"Итог"_s);
    EXPECT_EQ(seen.width, 600);
    EXPECT_EQ(seen.date, u"за май"_s);
}

class ListBoxFiles : public ListBoxTest {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // ASSERT_TRUE leaves only this function, not the calling test, and it compiles only because
    // the return type is void.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives a marker text, so a missing file cannot pass for an empty
    // one where a test expects no bytes.
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QTemporaryDir dir;
};

TEST_F(ListBoxFiles, RoundTripInCp1251WithCrLf)
{
    const QString file = Path(u"список.txt"_s);
    // m starts with the line "old", so a count of 4 afterwards proves that Load replaces the lines
    // instead of adding to them. The second argument, 7, does not disturb the result.
    RunCase({"save and load", u"l = ListBox\nl.Add \"Привет\", \"a=б\", \"\", \"№ 5\"\nl.Save \""_s + file +
                                    u"\"\nm = ListBox\nm.Add \"old\"\nm.Load \""_s + file +
                                    u"\", 7\nOut m.Count, m.String(0), m.String(1), m.String(2), m.String(3)"_s,
               {"i:4", "s:Привет", "s:a=б", "s:", "s:№ 5"}});
    EXPECT_EQ(Read(u"список.txt"_s), ToCp1251(u"Привет\r\na=б\r\n\r\n№ 5\r\n"));

    // A line holding a line end comes back split.
    SaveListFile({u"a\nb"_s}, file);
    EXPECT_EQ(LoadListFile(file), QStringList({u"a"_s, u"b"_s}));
    SaveListFile({}, file);
    EXPECT_EQ(Read(u"список.txt"_s), QByteArray());
    // A character the code page lacks goes as its nearest one.
    SaveListFile({u"Café →"_s, u"ＡＢ €"_s}, file);
    EXPECT_EQ(Read(u"список.txt"_s), ToCp1251(u"Cafe >\r\nAB €\r\n"));
}

// A line end closes a line rather than separating two, so CR LF, LF, CR give three empty lines and
// no fourth. CR LF counts as one end but LF CR as two, which puts an empty line between a and b.
// The case with the 0 byte passes a length, since QByteArray would otherwise stop at that byte.
TEST_F(ListBoxFiles, ReadingLineEndsAndAZeroByte)
{
    struct TRead {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR, LF and CR LF", QByteArray("a\rb\nc\r\nd"), {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"the last line without an end", QByteArray("a\r\nb"), {u"a"_s, u"b"_s}},
        {"empty lines", QByteArray("\r\n\n\r"), {QString(), QString(), QString()}},
        {"LF CR is two ends", QByteArray("a\n\rb"), {u"a"_s, QString(), u"b"_s}},
        {"a 0 byte ends the text", QByteArray("a\r\nb\0c\r\nd", 10), {u"a"_s, u"b"_s}},
        {"an empty file", QByteArray(), {}},
        {"cp1251 bytes", ToCp1251(u"Март=1"), {u"Март=1"_s}},
    };
    for (const TRead& c : cases) {
        Write(u"in.txt"_s, c.bytes);
        EXPECT_EQ(LoadListFile(Path(u"in.txt"_s)), c.lines) << c.name;
    }
}

TEST_F(ListBoxFiles, BadPathsAndLinesLoseNothing)
{
    Write(u"keep.txt"_s, "old\r\n");
    // The folder has to exist so that folder/../keep.txt leads to a real file; the refusal then
    // comes from the form of the name and not from a missing target.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    const QString keep = Path(u"keep.txt"_s);
    const QString l = u"l = ListBox\nl.Add \"x\"\n"_s;
    const TListCase cases[] = {
        {"a missing file", l + u"l.Load \""_s + Path(u"none.txt"_s) + u"\"\nOut l.Count"_s, {}, "Cannot open file"},
        {"a name with ..", l + u"l.Load \""_s + dir.path() + u"/folder/../keep.txt\""_s, {}, "Недопустимое имя файла"},
        {"a folder", l + u"l.Load \""_s + Path(u"folder"_s) + u"\""_s, {}, "Недопустимое имя файла"},
        {"a device", l + u"l.Load \"/dev/zero\""_s, {}, "Недопустимое имя файла"},
        {"saving over ..", l + u"l.Save \""_s + dir.path() + u"/folder/../keep.txt\""_s, {}, "Недопустимое имя файла"},
        {"saving over a folder", l + u"l.Save \""_s + Path(u"folder"_s) + u"\""_s, {}, "Недопустимое имя файла"},
        {"saving into a missing folder", l + u"l.Save \""_s + Path(u"no/such.txt"_s) + u"\""_s, {},
         "Cannot create file"},
        {"a line the code page cannot hold", l + u"l.Add \"日本\"\nl.Save \""_s + keep + u"\""_s, {}, "Строку 1 списка \"日本\""},
        {"a failed load keeps the lines", l + u"l.Load \""_s + Path(u"none.txt"_s) + u"\""_s, {}, "none.txt"},
    };
    RunCases(cases);
    try {
        // Lines are counted from 0 in the message, so the second line is called 1. The message
        // also names the first character that cp1251 lacks.
        SaveListFile({u"x"_s, u"日本"_s}, keep);
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Строку 1 списка \"日本\" нельзя записать в файл "_s + keep +
                                   u": в кодировке CP1251 нет знака '日'"_s);
    }
    // The refused saves must leave the old bytes in place and no partial or temporary file beside
    // them. QDir::Files keeps the subfolder out of the listing.
    EXPECT_EQ(Read(u"keep.txt"_s), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"keep.txt"_s}));
    // The list itself is untouched by a failed load.
    QStringList lines{u"x"_s};
    EXPECT_THROW(lines = LoadListFile(Path(u"none.txt"_s)), Exception);
    EXPECT_EQ(lines, QStringList({u"x"_s}));
}

}  // namespace
