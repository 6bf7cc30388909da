// Routines the masters use around the workbench trees, node flag words,
// object priority and the external comparer; worked examples as tables.
#include "WorkbenchTestSupport.h"
#include "WorkbenchTestMaster.h"

#include "workbench/ExternalComparer.h"
#include "workbench/NodeFlags.h"
#include "workbench/WorkbenchUtils.h"

#include <QDir>
#include <QFile>

namespace {

// Only an ancestor up to seven levels above is found: obj is the root and its descendants are
// named by depth, so the node "7" still yields the root while "8" yields null. A root node is its
// own object node, and null in gives null out.
TEST(WorkbenchRoutines, ObjectNodeAndPrecedingItem)
{
    TUpgradeTree t;
    // Through the loop n walks down one node per pass, so it ends on the deepest node "8", and
    // level3 keeps the third for the middle case.
    TUpgradeNode* n = t.AddChild(nullptr, "obj");
    TUpgradeNode* level3 = nullptr;
    for (int l = 1; l <= 8; ++l) {
        n = t.AddChild(n, QString::number(l));
        if (l == 3)
            level3 = n;
    }
    EXPECT_EQ(GetObjectNode(level3), t.First());
    EXPECT_EQ(GetObjectNode(t.First()), t.First());
    EXPECT_EQ(GetObjectNode(n), nullptr) << "level 8";
    EXPECT_EQ(GetObjectNode(n->Parent()), t.First()) << "level 7";
    EXPECT_EQ(GetObjectNode(nullptr), nullptr);

    TUpgradeNode* list = t.AddChild(nullptr, "Поля");
    TUpgradeNode* first = t.AddChild(list, "ID");
    TUpgradeNode* second = t.AddChild(list, "NAME");
    // The text comes from the sibling before the node's parent, not from one before the node
    // itself: a "Длина" under NAME reports ID. Under ID, the first in its list, there is no such
    // sibling and the placeholder "<Нет>" comes back.
    EXPECT_EQ(GetPrecedingItemText(t.AddChild(second, "Длина")), "ID");
    EXPECT_EQ(GetPrecedingItemText(t.AddChild(first, "Длина")), "<Нет>");
}

// Items move like collection items: setting a position takes the item out
// and puts it in there.
struct TVectorCollection : TTypedPositions<int> {
    int values[5] = {10, 11, 12, 13, 14};
    // The order is held as pointers into values, so moving an item rearranges pointers and leaves
    // the numbers where they are. A copy of this struct would still point into the values of the
    // one it was copied from.
    std::vector<int*> order{&values[0], &values[1], &values[2], &values[3], &values[4]};
    // The cast turns a negative position into a huge one, so at() throws for it just as for one
    // past the end.
    int* ItemAt(int position) override { return order.at(std::size_t(position)); }
    // The item has to be in the collection, since erasing end() is undefined. position counts in
    // the list after the removal, so it is also the final index: moving 11 from 1 to 4 leaves four
    // items, and inserting at 4 puts it last.
    void SetItemPosition(int* item, int position) override
    {
        auto it = std::find(order.begin(), order.end(), item);
        order.erase(it);
        order.insert(order.begin() + position, item);
    }
    std::vector<int> Items() const
    {
        std::vector<int> r;
        for (int* p : order)
            r.push_back(*p);
        return r;
    }
};

// The item at from ends at index to and those between close up by one: 4 to 1 gives 10, 14, 11,
// 12, 13.
TEST(WorkbenchRoutines, ShiftCollectionItem)
{
    const struct {
        int from, to;
        std::vector<int> result;
    } cases[] = {
        {4, 1, {10, 14, 11, 12, 13}},
        {1, 4, {10, 12, 13, 14, 11}},
        {1, 1, {10, 11, 12, 13, 14}},
        {0, 4, {11, 12, 13, 14, 10}},
    };
    // A fresh collection per case, as the shift changes the order in place.
    for (const auto& c : cases) {
        TVectorCollection coll;
        ShiftCollectionItem(&coll, c.from, c.to);
        EXPECT_EQ(coll.Items(), c.result) << c.from << "->" << c.to;
    }
    // With no collection the call must simply return; there is nothing to compare afterwards.
    ShiftCollectionItem(nullptr, 1, 2);
}

// The checksum is the sum of the little-endian 32-bit words, wrapping at 32 bits: 0xFFFFFFFF + 2
// gives 1. One to three bytes left over at the end are not counted, so three bytes alone give 0,
// as does an empty array.
TEST(WorkbenchRoutines, StreamChecksum)
{
    const struct {
        // Lengths are passed explicitly below because the data holds zero bytes, at which a plain
        // C string would end.
        QByteArray bytes;
        std::uint32_t crc;
    } cases[] = {
        {QByteArray(), 0},
        {QByteArray("\x01\x00\x00\x00\xFF\xFF", 6), 1},
        {QByteArray("\xFF\xFF\xFF\xFF\x02\x00\x00\x00", 8), 1},
        {QByteArray("\x01\x02\x03", 3), 0},
        {QByteArray("\x78\x56\x34\x12\x01\x00\x00\x00", 8), 0x12345679},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeStreamCrc(c.bytes), c.crc) << c.bytes.toHex().constData();
}

// A flag and a non-negative number share one int: n stands for the number with the flag clear, and
// -n - 1 for the same number with it set. So -6 is 5 flagged and -1 is 0 flagged. For target -1
// and source 5, taking the number over gives -6, and taking the flag over gives 0.
TEST(WorkbenchRoutines, PackedNumberAndFlag)
{
    const struct {
        int target, source, number, flag;
    } cases[] = {
        // ReplaceNumberKeepFlag, ReplaceFlagKeepNumber
        {-1, 5, -6, 0}, {5, -1, 0, -6}, {-6, 0, -1, 5}, {3, 7, 7, 3}, {-1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceNumberKeepFlag(c.target, c.source), c.number) << c.target << "," << c.source;
        EXPECT_EQ(ReplaceFlagKeepNumber(c.target, c.source), c.flag) << c.target << "," << c.source;
    }
}

// Blanks and control characters go before a CR LF and at the end of the text, and line breaks at
// the very end go with them. A leading empty line stays. A lone LF does not count as a line end
// here, so the blanks before it in "a  \nb  " are kept.
TEST(WorkbenchRoutines, TrimTrailingBlanks)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a \t\r\nb  \r\n\r\n", "a\r\nb"},
        {"\r\nx  \r\ny", "\r\nx\r\ny"},
        {"a  \nb  ", "a  \nb"},
        {"   \r\n", ""},
        {"x\x01 \r\ny", "x\x01\r\ny"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimTrailingBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// CR LF becomes LF and one final break is dropped, but a lone CR is left as an ordinary character.
// Padding puts a space on both sides of a line; trimming keeps inner spaces and turns a line of
// blanks into an empty one, not a missing one.
TEST(WorkbenchRoutines, NormalizeText)
{
    const struct {
        const char* in;
        bool right, left, pad;
        const char* out;
    } cases[] = {
        {"a\r\nb\n", false, false, false, "a\nb"},
        {"x\ry", false, false, false, "x\ry"},
        {"a\nb", false, false, true, " a \n b "},
        {"123\n456  \n 7 8 9 \r\n10 11 12 \n   \n13 14 15\r\n  16 17 18  ", true, true, false,
         "123\n456\n7 8 9\n10 11 12\n\n13 14 15\n16 17 18"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeText(QString::fromUtf8(c.in), c.right, c.left, c.pad, false), QString::fromUtf8(c.out));
}

// These texts are matched character by character, blanks and line breaks included.
TEST(WorkbenchRoutines, CompositePropertyTexts)
{
    const struct {
        std::uint8_t kind;
        const char *name, *out;
    } columns[] = {
        {0, "", "FIELD:Подпись"},        {1, "  ", "(выч.):Подпись"},  {2, "", "(связ.):Подпись"},
        {3, "", "(расш.):Подпись"},      {1, " calc", " calc:Подпись"}, {9, "x", ":Подпись"},
    };
    // Kind 0 shows the field. Kinds 1 to 3 fall back to their own mark when the name is empty or
    // blank, while a real name is used as it stands, leading space included. An unknown kind such
    // as 9 ignores the name and leaves nothing before the colon.
    for (const auto& c : columns) {
        TTfColumnTitle col{c.kind, "FIELD", QString::fromUtf8(c.name), QStringLiteral("Подпись")};
        EXPECT_EQ(TfColumnTitleText(col), QString::fromUtf8(c.out));
    }
    // The suffix needs a non-zero second argument, 5 serving as well as 1, and a first argument
    // that admits it: 1 and 2 do, 3 does not.
    EXPECT_EQ(IgnoreBlanksSuffix(1, 1), QStringLiteral(" без учета пробелов"));
    EXPECT_EQ(IgnoreBlanksSuffix(2, 5), QStringLiteral(" без учета пробелов"));
    EXPECT_EQ(IgnoreBlanksSuffix(3, 1), QString());
    EXPECT_EQ(IgnoreBlanksSuffix(1, 0), QString());
    EXPECT_EQ(LookupGroupTitle({7, "Клиенты", "CODE"}), QStringLiteral("7 Клиенты поле - CODE"));
    TLookupKeysTitle keys;
    // A fresh title has no keys, and then "Нет" is the whole text, without the line about key
    // columns.
    EXPECT_EQ(LookupKeysText(keys), QStringLiteral("Нет"));
    keys.Count = 2;
    keys.Fields[0] = "A";
    keys.Values[0] = "1";
    keys.Fields[1] = "B";
    keys.Values[1] = "x";
    // With two keys the prefix mark lands on the second line only. The closing line depends on
    // HideKeyColumns alone.
    keys.ByPrefix = 1;
    EXPECT_EQ(LookupKeysText(keys), QStringLiteral("1.A = 1\n2.B = x (по префиксу)\nПоказывать ключевые колонки"));
    keys.ByPrefix = 0;
    keys.HideKeyColumns = 1;
    EXPECT_EQ(LookupKeysText(keys), QStringLiteral("1.A = 1\n2.B = x\nНе показывать ключевые колонки"));
}

// The bits are 1 body, 2 compared, 4 replaceable and 8 external. A zero word is a case of its own:
// it counts as compared and replaceable although neither bit is set. Once some bit is set, only
// the bits decide, so word 1 is neither.
TEST(WorkbenchRoutines, NodeFlagWords)
{
    TUpgradeTree t;
    TUpgradeNode* obj = t.AddChild(nullptr, "obj");
    const struct {
        bool body, compared, replaceable, external;
        std::uintptr_t word;
        bool isBody, isCompared, isReplaceable, isExternal;
    } cases[] = {
        {false, false, false, false, 0, false, true, true, false},
        {true, false, false, false, 1, true, false, false, false},
        {false, true, false, false, 2, false, true, false, false},
        {false, false, true, false, 4, false, false, true, false},
        {false, false, false, true, 8, false, false, false, true},
        {true, true, true, true, 15, true, true, true, true},
    };
    for (const auto& c : cases) {
        AddFlaggedNode(obj, "leaf", c.body, c.compared, c.replaceable, c.external);
        // The new leaf is appended, so the last child is the one this case has just added.
        TUpgradeNode* leaf = obj->LastChild();
        EXPECT_EQ(leaf->DataWord(), c.word);
        EXPECT_EQ(IsTextBodyNode(leaf), c.isBody) << c.word;
        EXPECT_EQ(IsComparedNode(leaf), c.isCompared) << c.word;
        EXPECT_EQ(IsReplaceableNode(leaf), c.isReplaceable) << c.word;
        EXPECT_EQ(IsExternalTextNode(leaf), c.isExternal) << c.word;
    }
    // This node is built directly instead of through a tree, so it has no tree to create children
    // in.
    TUpgradeNode orphan;
    AddFlaggedNode(&orphan, "x", true, true, true, true);
    EXPECT_FALSE(orphan.HasChildren()) << "a parent outside a tree gets nothing";
    EXPECT_EQ(AddChildNode(&orphan, "x"), nullptr);
    EXPECT_EQ(AddChildNode(obj, "c")->Data(), nullptr);
}

class WorkbenchPriorityTest : public AppTest {};

// The priority follows the tree the node belongs to: 60 on the new side, 45 on the current one,
// also for a node below the top. A role gets 0 even in the new tree.
TEST_F(WorkbenchPriorityTest, ObjectPriorityBySide)
{
    MakeSettings();
    UpgradeSettings()->NewPriority = 60;
    UpgradeSettings()->CurPriority = 45;
    TWorkbench wb(Rep);
    TUpgradeNode* n = wb.NewTree().AddChild(nullptr, "n");
    TUpgradeNode* c = wb.CurTree().AddChild(nullptr, "c");
    TUpgradeNode* leaf = wb.CurTree().AddChild(c, "leaf");
    wb.NewTree().Select(n);
    wb.CurTree().Select(c);
    int object = 0;
    // The current side's setting applies when its path ends in ".dat", in whatever case.
    wb.SetVersionPaths(QString(), "/x/REPMAN.DAT");
    EXPECT_EQ(GetObjectPriority(wb, &object, potReport, n), 60);
    EXPECT_EQ(GetObjectPriority(wb, &object, potReport, leaf), 45);
    EXPECT_EQ(GetObjectPriority(wb, &object, potRole, wb.NewTree().AddChild(nullptr, "r")), 0);
    wb.SetVersionPaths(QString(), "/x/a.dat.cfg");  // the first ".dat" does not end the text
    EXPECT_EQ(GetObjectPriority(wb, &object, potReport, leaf), 0) << "no catalogue priority without a master";
}

// ---- external comparer ------------------------------------------------------

class ExternalComparerTest : public AppTest {
protected:
    // The base set-up comes first and MakeSettings before the settings are touched. The temporary
    // folder is made here, so a test that finds it empty knows that the files were removed, not
    // that the folder was missing.
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        UpgradeSettings()->UseExternalComparer = true;
        UpgradeSettings()->ExternalComparerTempDir = Path("tmp");
        QDir().mkpath(Path("tmp"));
    }
    // QDir::Files also lists a link whose target is a file, which the test with the planted link
    // relies on.
    QStringList TempFiles() const { return QDir(dir.filePath("tmp")).entryList(QDir::Files); }
};

TEST_F(ExternalComparerTest, NoComparerNoRun)
{
    // A path of blanks counts as no comparer at all.
    UpgradeSettings()->ExternalComparerPath = "  ";
    QString edited;
    EXPECT_FALSE(RunExternalComparer("a_src.txt", "a_dst.txt", "x", "y", nullptr, edited));
    EXPECT_TRUE(TempFiles().isEmpty());
    // Now the program exists but the switch is off, and either condition alone is enough to stop
    // the run.
    UpgradeSettings()->ExternalComparerPath = "/bin/cp";
    UpgradeSettings()->UseExternalComparer = false;
    EXPECT_FALSE(RunExternalComparer("a_src.txt", "a_dst.txt", "x", "y", nullptr, edited));
}

// The result is true only when the target file came back changed and the user agreed to keep it.
// cp writes the first text over the second, so the edit handed back equals the new text.
TEST_F(ExternalComparerTest, AnEditIsOfferedAndTheFilesGo)
{
    // "cp source target" stands for a user who takes the new text over.
    UpgradeSettings()->ExternalComparerPath = "/bin/cp";
    UpgradeSettings()->ExternalComparerParams = "%1 %2";
    QString edited;
    EXPECT_TRUE(RunExternalComparer("Q_src.sql", "Q_dst.sql", "новый текст", "старый", nullptr, edited));
    EXPECT_EQ(edited, "новый текст");
    EXPECT_EQ(Texts(), QStringList({"Сохранить введенные изменения?"}));
    EXPECT_TRUE(TempFiles().isEmpty());

    boxes.clear();
    // Same edit, but the question is answered with No: the call reports false and the files are
    // removed all the same.
    answers = {IDNO};
    EXPECT_FALSE(RunExternalComparer("Q_src.sql", "Q_dst.sql", "новый", "старый", nullptr, edited));
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ExternalComparerTest, UnchangedTextAsksNothingAndPatternsWithoutFilesRun)
{
    UpgradeSettings()->ExternalComparerPath = "/bin/true";
    UpgradeSettings()->ExternalComparerParams = "--quiet";
    QString edited;
    EXPECT_FALSE(RunExternalComparer("a_src.vb", "a_dst.vb", "x", "same", nullptr, edited));
    // The target's text is handed back even when the result is false, so a caller has to go by the
    // result, not by edited being filled.
    EXPECT_EQ(edited, "same");
    EXPECT_TRUE(boxes.empty());
    // A program that cannot be started also reports false, and the files already written for it
    // are removed.
    UpgradeSettings()->ExternalComparerPath = Path("no-such-program");
    EXPECT_FALSE(RunExternalComparer("a_src.vb", "a_dst.vb", "x", "same", nullptr, edited));
    EXPECT_TRUE(TempFiles().isEmpty());
}

// The comparer's files are in code page 1251: a character it lacks goes as
// its nearest one, and a text left as it was written asks nothing. One with
// no nearest character is refused, naming the text and the line, before
// any file is made.
TEST_F(ExternalComparerTest, TextsTakeTheNearestCharacterOrAreRefused)
{
    UpgradeSettings()->ExternalComparerPath = "/bin/cp";
    UpgradeSettings()->ExternalComparerParams = "%1 %2";
    QString edited;
    // é becomes e and the arrow becomes >, while € is in code page 1251 and stays. The edit is
    // read back from the file, so it carries the replacements.
    EXPECT_TRUE(RunExternalComparer("Q_src.sql", "Q_dst.sql", "select 'Café' -- → €", "старый", nullptr, edited));
    EXPECT_EQ(edited, "select 'Cafe' -- > €");
    EXPECT_TRUE(TempFiles().isEmpty());

    boxes.clear();
    UpgradeSettings()->ExternalComparerPath = "/bin/true";
    // The comparison is with the text as written to the file. Against the original, 'Cafe' would
    // differ from 'Café' and the user would be asked about a change nobody made.
    EXPECT_FALSE(RunExternalComparer("Q_src.sql", "Q_dst.sql", "x", "select 'Café'", nullptr, edited));
    EXPECT_EQ(edited, "select 'Cafe'");
    EXPECT_TRUE(boxes.empty()) << "nothing was changed in the comparer";

    // The message itself is checked, hence the explicit try. Lines count from 1, and the offending
    // line is quoted whole. ADD_FAILURE does not end the test, so the folder is still checked
    // below.
    try {
        RunExternalComparer("Q_src.sql", "Q_dst.sql", "x", "select 1\nfrom T -- 名\n", nullptr, edited);
        ADD_FAILURE() << "compared";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Текст Q_dst.sql, строка 2: 'from T -- 名' содержит знак '名', которого нет в кодировке "
                               "CP1251");
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Separators and the characters Windows forbids in names become underscores, and so do leading
// dots: "../../etc" turns into "___.._etc". The inner ".." stays, as with no separator around it
// it is just part of a name. An empty name becomes "_", so there is always something to call the
// file.
TEST_F(ExternalComparerTest, AliasesCannotLeaveTheTemporaryFolder)
{
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"../../etc/passwd_dst.txt", "___.._etc_passwd_dst.txt"},
        {"a/b\\c:d*e?f\"g<h>i|j.sql", "a_b_c_d_e_f_g_h_i_j.sql"},
        {"..", "__"},
        {"", "_"},
        {"Отчет 1_src.txt", "Отчет 1_src.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeTempFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe)) << c.name;

    // A quoted space or a semicolon in a path is one argument, never a shell word.
    UpgradeSettings()->ExternalComparerPath = "/bin/cp";
    UpgradeSettings()->ExternalComparerParams = "%1 %2";
    QString edited;
    EXPECT_TRUE(RunExternalComparer("../x; rm -rf y_src.txt", "../x; rm y_dst.txt", "A", "B", nullptr, edited));
    EXPECT_EQ(edited, "A");
    // One level above tmp is where the "../" would have put the target had it survived.
    EXPECT_FALSE(QFile::exists(dir.filePath("x; rm y_dst.txt")));
    EXPECT_TRUE(TempFiles().isEmpty());
}

// A path that holds "%1" or "%2" itself goes in whole: the pattern is filled
// in one pass, never again over what was put in.
TEST_F(ExternalComparerTest, PathsHoldingAPlaceholderStayWhole)
{
    UpgradeSettings()->ExternalComparerPath = "/bin/cp";
    UpgradeSettings()->ExternalComparerParams = "%1 %2";
    // Filling %1 and then %2 in separate passes would spoil the first pair, the opposite order the
    // second; the third has both placeholders in both names.
    const struct {
        const char* Source;
        const char* Target;
    } cases[] = {{"100%2_src.txt", "a_dst.txt"}, {"a_src.txt", "50%1_dst.txt"}, {"%2%1_src.txt", "%1%2_dst.txt"}};
    for (const auto& c : cases) {
        QString edited;
        EXPECT_TRUE(RunExternalComparer(QString::fromUtf8(c.Source), QString::fromUtf8(c.Target), "A", "B", nullptr, edited))
            << c.Source;
        EXPECT_EQ(edited, "A") << c.Source;
        EXPECT_TRUE(TempFiles().isEmpty());
        // Otherwise the questions of earlier cases would pile up.
        boxes.clear();
    }
}

TEST_F(ExternalComparerTest, TemporaryFilesAreNewPrivateFilesNeverFollowingALink)
{
    // A link planted at the name the files are called after leads nowhere.
    const QString victim = Path("victim.txt");
    {
        // The inner block closes the file, so "keep" is on disk before the comparer runs.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    ASSERT_TRUE(QFile::link(victim, Path("tmp/Q_dst.sql")));
    // The comparer writes down the mode of the file it is given.
    const QString script = Path("comparer.sh");
    {
        // Closed before it is run as well: Linux refuses to execute a file that is still open for
        // writing. The owner's execute bit is needed to start it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nstat -c %a \"$2\" > '" + Path("mode.txt") + "'\n").toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UpgradeSettings()->ExternalComparerPath = script;
    UpgradeSettings()->ExternalComparerParams = "%1 %2";
    QString edited;
    // The script only looks at the target, so there is no edit to offer.
    EXPECT_FALSE(RunExternalComparer("Q_src.sql", "Q_dst.sql", "новый", "старый", nullptr, edited));
    QFile mode(Path("mode.txt"));
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(mode.readAll().trimmed(), "600");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep");
    EXPECT_EQ(TempFiles(), QStringList{"Q_dst.sql"});  // only the planted link is left
}

// The whole path from the command: the selected text nodes of both trees supply the two texts, cp
// plays the user's edit, and the result has to reach the object, the pane and the change list. No
// parameter pattern is set, so the default one must pass the source before the target.
TEST_F(ExternalComparerTest, CompareCommandStoresTheEditAndJournalsIt)
{
    UpgradeSettings()->ExternalComparerPath = "/bin/cp";
    TTestMaster master;
    TTestKind kind(Qry, &master);
    TWorkbench wb(Qry);
    TTestObject nobj{"Q1", "h", "select 2", ""};
    TTestObject cobj{"Q1", "h", "select 1", ""};
    TUpgradeNode* n = wb.NewTree().AddChild(nullptr, "Q1", &nobj);
    TUpgradeNode* c = wb.CurTree().AddChild(nullptr, "Q1", &cobj);
    // All four flags are set, so these leaves count as external text and as replaceable.
    AddFlaggedNode(n, "Текст", true, true, true, true);
    AddFlaggedNode(c, "Текст", true, true, true, true);
    wb.NodeEventsOn = false;
    wb.NewTree().Select(n->FirstChild());
    wb.CurTree().Select(c->FirstChild());
    wb.ExternalCompareCommand();
    kind.Release();
    // The edit goes into the current side's object, replacing "select 1".
    EXPECT_EQ(cobj.Text, "select 2");
    EXPECT_TRUE(wb.CurPane.Text.startsWith("select 2"));
    // One edit makes exactly one journal entry, whose description ends with the node's path and
    // the kind of change.
    ASSERT_EQ(wb.ChangeList().Count(), 1);
    EXPECT_TRUE(wb.ChangeList().Last().Describe().endsWith("/Текст: заменено свойство."));
    EXPECT_TRUE(master.Calls.contains("SetLoginData Текст") || master.Calls.contains("SetLoginData Q1"))
        << master.Calls.join(",").toStdString();
    EXPECT_TRUE(TempFiles().isEmpty());
}

}  // namespace
