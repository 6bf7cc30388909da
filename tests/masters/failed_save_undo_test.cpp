// A command whose save fails leaves the installed version as it was: in
// its file, and in memory as the installed tree shows and compares it. One
// table over masters and commands, each command run first against a disk
// that refuses every write, then against a sound one.
#include "ConfFixture.h"
#include "DatMasterFixture.h"
#include "FileBytes.h"
#include "MasObFixture.h"
#include "PrnMasterFixture.h"
#include "QryMasterFixture.h"
#include "RepMasterFixture.h"
#include "TfMasterFixture.h"
#include "VspActFixture.h"

#include "configbase/ConfigBaseFile.h"
#include "workbench/NodeFlags.h"

#include <cerrno>
#include <functional>

namespace {

// Runs add, replace and delete through the workbench of many kinds of master and proves that a
// refused write leaves no trace. Fixtures derived from the masters' own build a new and an
// installed version that differ in known ways, and each test lists rows of opener, command and
// node level. The shared run performs a row on a sound disk and keeps the reopened state as the
// reference. It then opens the data afresh, repeats the command while writes fail, compares file
// and memory with what they were, and retries. The openers must therefore produce the same files
// each time they are called.
enum class TCommand { Add, Replace, Delete };

// One row of a test's table. Open is called with the fixture as its argument, so a pointer to a
// void member function without parameters fits. It is called twice for a row and has to set up
// both versions from scratch each time.
template <class Fixture>
struct TUndoCase {
    const char* Name;
    std::function<void(Fixture&)> Open;
    TCommand Command;
    int Level; // of the node the command is given
};

// The run of the cases over any master's fixture (its workbench wb, the
// installed file curPath, Close); reopen prepares a fresh workbench of the
// kind over the files as they are.
template <class Fixture>
class TFailedSaveRun {
public:
    // Only a reference to the fixture is kept, so the run must not outlive the test. The callers
    // use it as a temporary inside the test body, which also keeps the this captured by their
    // reopen lambdas valid.
    TFailedSaveRun(Fixture& test, std::function<void(MasterKind)> reopen) : t(test), m_reopen(std::move(reopen)) {}

    void Check(const std::vector<TUndoCase<Fixture>>& cases)
    {
        // Indexed by the enumerator's value, so the order has to follow TCommand: Delete is 2 and
        // picks "delete".
        const char* names[] = {"add", "replace", "delete"};
        for (const auto& c : cases) {
            // Labels any failure below with its row, such as "table add at level 0", since all
            // rows share the same assertions.
            SCOPED_TRACE(std::string(c.Name) + ' ' + names[int(c.Command)] + " at level " + std::to_string(c.Level));
            // The command once on a sound disk, then the installed version
            // as a fresh run reads it.
            c.Open(t);
            // A fatal assertion inside Open returns only from the function it stands in, so it has
            // to be looked for here. Once one has failed, Check returns and the remaining rows are
            // not run.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            ExpandAll();
            // Taken from the workbench before it is replaced, because reopening has to prepare the
            // same kind again.
            const MasterKind kind = t.wb->RunKind();
            TUpgradeNode* node = Target(c.Command, c.Level);
            // Guards the row itself: if the opener's data holds no node of this level and state,
            // the row would test nothing.
            ASSERT_NE(node, nullptr);
            // Serves twice: the first run must change these bytes, and the refused run must leave
            // them alone. The second use relies on the second Open writing the same bytes as the
            // first.
            const QByteArray fileBefore = FileBytes(t.curPath);
            ASSERT_TRUE(Run(c.Command, node));
            // Without this check a command that did nothing would pass all the comparisons that
            // follow.
            EXPECT_NE(FileBytes(t.curPath), fileBefore);
            // The reference is read back from the files and not from the memory of the first run,
            // so it holds what was really saved. The retry is read back the same way.
            const QString once = Reopened(kind);

            // The command against a disk that refuses every write changes
            // nothing, on disk or in memory: run again on a sound disk it
            // gives what it gave the first time.
            c.Open(t);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            // Has to come before the snapshot: if objects were expanded only afterwards, their new
            // lines would look like a change made by the command.
            ExpandAll();
            node = Target(c.Command, c.Level);
            ASSERT_NE(node, nullptr);
            // Taken right before the command, with the tree in the same expanded state in which it
            // is compared afterwards.
            const QString before = InstalledState();
            // Stays false if the command throws, so a failure may be reported either by the result
            // or by an exception.
            bool done = false;
            try {
                // The callback answers with an error code for writes and 0 for other operations,
                // so reading still works. The object lives only inside the try block and is gone
                // before the checks and the retry, which needs a sound disk.
                TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
                done = Run(c.Command, node);
            } catch (const std::exception&) {
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(FileBytes(t.curPath), fileBefore);
            // An empty string means the states agree. Otherwise the failure message shows just the
            // first pair of differing lines instead of two whole trees.
            EXPECT_EQ(FirstDifference(InstalledState(), before), std::string());
            // Searched for again because the failed command may have rebuilt parts of the tree, so
            // the earlier pointer must not be relied on. Finding it also shows that the node still
            // has the state the command needs.
            node = Target(c.Command, c.Level);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(Run(c.Command, node));
            // Catches leftovers that the snapshot cannot show: had the failed attempt left
            // something behind that gets saved later, the retry would end in another state than
            // the first run.
            EXPECT_EQ(FirstDifference(Reopened(kind), once), std::string());
            t.Close();
        }
    }

private:
    // The first line where two states part, empty where they agree.
    static std::string FirstDifference(const QString& a, const QString& b)
    {
        // Splits on newlines and compares by position, so "a\nb" against "a\nc" gives "b | c". A
        // line that one side lacks reads as empty: "a" against "a\nb" gives " | b".
        const QStringList la = a.split(QLatin1Char('\n'));
        const QStringList lb = b.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
            const QString x = i < la.size() ? la.at(i) : QString();
            const QString y = i < lb.size() ? lb.at(i) : QString();
            if (x != y)
                return (x + QStringLiteral(" | ") + y).toStdString();
        }
        return std::string();
    }

    // Objects are compared in full once opened, as in the window.
    void ExpandAll()
    {
        // Both trees are needed: Target searches the new one for add and replace, while the
        // snapshots walk the installed one.
        for (TUpgradeTree* tree : {&t.wb->NewTree(), &t.wb->CurTree()})
            for (int i = 0; i < tree->RootCount(); ++i)
                tree->Expand(tree->Root(i));
    }

    // Every node of the installed tree with the text it is compared by.
    QString InstalledState()
    {
        // Walks depth first, parents before children, with a null parent standing for the top
        // level. A root T with a child A gives a line starting "/T=" and then one starting
        // "/T/A=". Siblings with equal texts keep their own lines, and as the order is kept too, a
        // moved node shows up as a difference.
        QStringList lines;
        // Held in a std::function because the lambda calls itself by name. It captures by
        // reference and is used only within this method.
        std::function<void(TUpgradeNode*, const QString&)> walk = [&](TUpgradeNode* parent, const QString& path) {
            TUpgradeTree& tree = t.wb->CurTree();
            for (int i = 0; i < tree.ChildCount(parent); ++i) {
                TUpgradeNode* n = tree.ChildAt(parent, i);
                const QString p = path + QLatin1Char('/') + n->Text();
                lines << p + QLatin1Char('=') + t.wb->GetSecondaryValue(n);
                walk(n, p);
            }
        };
        walk(nullptr, QString());
        return lines.join(QLatin1Char('\n'));
    }

    // Replaces the fixture's workbench, so node pointers taken before this call must not be used
    // after it. The trees are expanded again because the fresh workbench starts without what was
    // opened earlier.
    QString Reopened(MasterKind kind)
    {
        m_reopen(kind);
        ExpandAll();
        return InstalledState();
    }

    // The first node of the level, in tree order, whose state is the one
    // the command is given.
    TUpgradeNode* Target(TCommand command, int level)
    {
        // Delete looks in the installed tree and the other two in the new one. The state nsNew
        // serves both add and delete, as it marks a node that the opposite tree lacks; replace
        // needs a node found in both but differing.
        TUpgradeTree& tree = command == TCommand::Delete ? t.wb->CurTree() : t.wb->NewTree();
        const NodeState wanted = command == TCommand::Replace ? nsDiff : nsNew;
        std::function<TUpgradeNode*(TUpgradeNode*)> find = [&](TUpgradeNode* parent) -> TUpgradeNode* {
            for (int i = 0; i < tree.ChildCount(parent); ++i) {
                TUpgradeNode* n = tree.ChildAt(parent, i);
                // Both level and state must fit, while the states of the parents are not looked
                // at.
                if (n->Level() == level && n->State() == wanted)
                    return n;
                // Goes down only through nodes above the wanted level. A node on that level with
                // another state is passed over along with its subtree, since nothing below it
                // could match.
                if (n->Level() < level)
                    if (TUpgradeNode* found = find(n))
                        return found;
            }
            return nullptr;
        };
        return find(nullptr);
    }

    // Brings the three commands to one yes or no. Adding returns the node it made, so a null
    // result counts as failure like the false of the other two.
    bool Run(TCommand command, TUpgradeNode* node)
    {
        switch (command) {
        case TCommand::Add: return t.wb->AddNode(node, true, true) != nullptr;
        case TCommand::Replace: return t.wb->ReplaceNode(node, true, true);
        case TCommand::Delete: return t.wb->DeleteNode(node);
        }
        // Reached only with a value outside the enumerators, as each of them returns above.
        return false;
    }

    // The workbench is always fetched through this reference and never stored, because opening and
    // reopening put another one in its place.
    Fixture& t;
    std::function<void(MasterKind)> m_reopen;
};

} // namespace

// The openers are public because each TEST_F body is a derived class that names them through this
// one, and C++ refuses a member pointer formed that way for protected members.
class FailedSaveUndoTest : public DatMasterTest {
public:
    // T1 is on both sides with another caption and another first field, which gives replace its
    // nodes. T2 exists only in the new version and T3 only in the installed one, so add and delete
    // find theirs at level 0.
    void OpenTables()
    {
        auto newT1 = MakeTable(QStringLiteral("T1"), 5);
        newT1->Caption = QStringLiteral("Новое название");
        newT1->Fields.GetItem(0)->Caption = QStringLiteral("Новое поле");
        auto curT1 = MakeTable(QStringLiteral("T1"), 3);
        Open({newT1, MakeTable(QStringLiteral("T2"))}, {curT1, MakeTable(QStringLiteral("T3"))});
    }

    // DOC is shared and differs in its caption, a tool button's hint and its third list: N1 is
    // only in the new version and OLD only in the installed one, giving add and delete a node at
    // level 2. ORDER and SPR each exist on one side only.
    void OpenTypes()
    {
        auto newDoc = MakeType({QStringLiteral("DOC"),
                                QStringLiteral("Документы новые"),
                                {QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("B")}});
        newDoc->ToolBar.GetItem(0)->Hint = QStringLiteral("Новая подсказка");
        auto newOrder = MakeType({QStringLiteral("ORDER"), QStringLiteral("Заказы"), {QStringLiteral("P")}});
        auto curDoc = MakeType({QStringLiteral("DOC"),
                                QStringLiteral("Документы"),
                                {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("OLD")}});
        auto curSpr = MakeType({QStringLiteral("SPR"), QStringLiteral("Справочники"), {}});
        // The paths have to be set before the files are written and the kind prepared. curPath is
        // also the file whose bytes the run compares.
        newPath = dir.filePath(QStringLiteral("new/TBLTYPES.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/TBLTYPES.DAT"));
        WriteTypes(newPath, {newDoc.get(), newOrder.get()});
        WriteTypes(curPath, {curDoc.get(), curSpr.get()});
        PrepareKind(Tt);
    }

    // ADMIN pairs up by name and differs in its description and in the flag passed for the new
    // one. NEWROLE is there for add and OLDROLE for delete.
    void OpenRoles()
    {
        auto nAdmin = MakeRole(QStringLiteral("ADMIN"), QStringLiteral("Администратор системы"), false);
        auto nNew = MakeRole(QStringLiteral("NEWROLE"), QStringLiteral("Новая роль"));
        auto cAdmin = MakeRole(QStringLiteral("ADMIN"), QStringLiteral("Администратор"));
        auto cOld = MakeRole(QStringLiteral("OLDROLE"), QStringLiteral("Старая роль"));
        newPath = dir.filePath(QStringLiteral("new/ROLES.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/ROLES.DAT"));
        WriteRoles(newPath, {nAdmin.get(), nNew.get()});
        WriteRoles(curPath, {cAdmin.get(), cOld.get()});
        PrepareKind(RO);
    }

    // The two file names differ in letter case as well as in folder. Items with the same part
    // after the equals sign stand on both sides, such as EXIT with a changed caption, while NEWF
    // is only in the new menu and OLD only in the installed one.
    void OpenMenus()
    {
        newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/admin.dat"));
        WriteMenu(newPath, {MI(QStringLiteral("Документы"), QStringLiteral("D"),
                               {MI(QStringLiteral("Счета=ACC"), QStringLiteral("A")),
                                MI(QStringLiteral("Новый=NEWF"), QStringLiteral("N"))}),
                            MI(QStringLiteral("Выход из программы=EXIT"), QStringLiteral("X"))});
        WriteMenu(curPath, {MI(QStringLiteral("Документы"), QStringLiteral("d1"),
                               {MI(QStringLiteral("Счета=ACC"), QStringLiteral("a1")),
                                MI(QStringLiteral("Старый=OLD"), QStringLiteral("o1"))}),
                            MI(QStringLiteral("Выход=EXIT"), QStringLiteral("x1"))});
        PrepareKind(Menu);
    }
};

TEST_F(FailedSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    // Rows sharing an opener do not build on each other: each opens the data again, so what one
    // command saved is overwritten before the next.
    const std::vector<TUndoCase<FailedSaveUndoTest>> cases = {
        {"table", &FailedSaveUndoTest::OpenTables, TCommand::Add, 0},
        {"table", &FailedSaveUndoTest::OpenTables, TCommand::Add, 2},
        {"table", &FailedSaveUndoTest::OpenTables, TCommand::Replace, 0},
        {"table", &FailedSaveUndoTest::OpenTables, TCommand::Replace, 1},
        {"table", &FailedSaveUndoTest::OpenTables, TCommand::Replace, 3},
        {"table", &FailedSaveUndoTest::OpenTables, TCommand::Delete, 0},
        {"table type", &FailedSaveUndoTest::OpenTypes, TCommand::Add, 0},
        {"table type", &FailedSaveUndoTest::OpenTypes, TCommand::Add, 2},
        {"table type", &FailedSaveUndoTest::OpenTypes, TCommand::Replace, 0},
        {"table type", &FailedSaveUndoTest::OpenTypes, TCommand::Replace, 1},
        {"table type", &FailedSaveUndoTest::OpenTypes, TCommand::Replace, 3},
        {"table type", &FailedSaveUndoTest::OpenTypes, TCommand::Delete, 2},
        {"role", &FailedSaveUndoTest::OpenRoles, TCommand::Add, 0},
        {"role", &FailedSaveUndoTest::OpenRoles, TCommand::Replace, 0},
        {"role", &FailedSaveUndoTest::OpenRoles, TCommand::Replace, 1},
        {"role", &FailedSaveUndoTest::OpenRoles, TCommand::Delete, 0},
        {"menu", &FailedSaveUndoTest::OpenMenus, TCommand::Add, 0},
        {"menu", &FailedSaveUndoTest::OpenMenus, TCommand::Replace, 0},
        {"menu", &FailedSaveUndoTest::OpenMenus, TCommand::Replace, 1},
        {"menu", &FailedSaveUndoTest::OpenMenus, TCommand::Delete, 0},
    };
    // This fixture serves four kinds, so the kind is handed on to the preparation.
    TFailedSaveRun<FailedSaveUndoTest>(*this, [this](MasterKind kind) { PrepareKind(kind); }).Check(cases);
}

class FailedTfSaveUndoTest : public TfMasterTest {
public:
    // Renaming the installed form's second column to OLD leaves a column without a partner on both
    // sides, which gives add and delete a node at level 2. TF_B and TF_C do the same for whole
    // forms.
    void OpenForms()
    {
        auto newA = MakeForm(QStringLiteral("TF_A"), 5);
        newA->Caption = QStringLiteral("Новое название");
        newA->Columns.GetItem(0)->Title = QStringLiteral("Новый заголовок");
        auto curA = MakeForm(QStringLiteral("TF_A"));
        curA->Columns.GetItem(1)->FieldName = QStringLiteral("OLD");
        curA->Columns.GetItem(1)->Caption = QStringLiteral("Старая колонка");
        Open({newA, MakeForm(QStringLiteral("TF_B"))}, {curA, MakeForm(QStringLiteral("TF_C"))});
    }
};

TEST_F(FailedTfSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    const std::vector<TUndoCase<FailedTfSaveUndoTest>> cases = {
        {"table form", &FailedTfSaveUndoTest::OpenForms, TCommand::Add, 0},
        {"table form", &FailedTfSaveUndoTest::OpenForms, TCommand::Add, 2},
        {"table form", &FailedTfSaveUndoTest::OpenForms, TCommand::Replace, 0},
        {"table form", &FailedTfSaveUndoTest::OpenForms, TCommand::Replace, 1},
        {"table form", &FailedTfSaveUndoTest::OpenForms, TCommand::Replace, 3},
        {"table form", &FailedTfSaveUndoTest::OpenForms, TCommand::Delete, 2},
    };
    // The fixture prepares one kind only, so the argument is ignored.
    TFailedSaveRun<FailedTfSaveUndoTest>(*this, [this](MasterKind) { Prepare(); }).Check(cases);
}

class FailedQrySaveUndoTest : public MasterTest {
public:
    // The new Q1 has an extra column NAME for add at level 2, and its changed description and
    // first width make it differ for replace.
    void OpenQueries()
    {
        auto newQ = MakeQuery(QStringLiteral("SPR"), QStringLiteral("Q1"));
        newQ->Caption = QStringLiteral("Новое описание");
        newQ->Columns.GetItem(0)->Width = 20;
        TTfColumn* name = newQ->Columns.Add();
        name->FieldName = QStringLiteral("NAME");
        name->Caption = QStringLiteral("Наименование");
        // The qualification is needed because this method hides the base method of the same name;
        // the plain call would not accept these arguments.
        MasterTest::OpenQueries({newQ, MakeQuery(QStringLiteral("SPR"), QStringLiteral("Q2"))},
                                {MakeQuery(QStringLiteral("SPR"), QStringLiteral("Q1")),
                                 MakeQuery(QStringLiteral("SPR"), QStringLiteral("Q3"))});
    }

    // P1 differs only by the text passed as its third argument; P2 and P3 are each on one side.
    void OpenProcedures()
    {
        MasterTest::OpenProcedures({MakeProcedure(QStringLiteral("G"), QStringLiteral("P1"), QStringLiteral("A = 2")),
                                    MakeProcedure(QStringLiteral("G"), QStringLiteral("P2"))},
                                   {MakeProcedure(QStringLiteral("G"), QStringLiteral("P1")),
                                    MakeProcedure(QStringLiteral("G"), QStringLiteral("P3"))});
    }
};

TEST_F(FailedQrySaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    const std::vector<TUndoCase<FailedQrySaveUndoTest>> cases = {
        {"query", &FailedQrySaveUndoTest::OpenQueries, TCommand::Add, 0},
        {"query", &FailedQrySaveUndoTest::OpenQueries, TCommand::Add, 2},
        {"query", &FailedQrySaveUndoTest::OpenQueries, TCommand::Replace, 0},
        {"query", &FailedQrySaveUndoTest::OpenQueries, TCommand::Replace, 1},
        {"query", &FailedQrySaveUndoTest::OpenQueries, TCommand::Replace, 3},
        {"query", &FailedQrySaveUndoTest::OpenQueries, TCommand::Delete, 0},
        {"procedure", &FailedQrySaveUndoTest::OpenProcedures, TCommand::Add, 0},
        {"procedure", &FailedQrySaveUndoTest::OpenProcedures, TCommand::Replace, 0},
        {"procedure", &FailedQrySaveUndoTest::OpenProcedures, TCommand::Replace, 1},
        {"procedure", &FailedQrySaveUndoTest::OpenProcedures, TCommand::Delete, 0},
    };
    TFailedSaveRun<FailedQrySaveUndoTest>(*this, [this](MasterKind kind) { Prepare(kind); }).Check(cases);
}

// The table's openers take nothing but the fixture, so each kind gets a small method that fixes
// the argument of Open.
class FailedVspActSaveUndoTest : public VspActMasterTest {
public:
    void OpenPreparatory() { Open(BegAct); }
    void OpenFinal() { Open(EndAct); }
};

TEST_F(FailedVspActSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    using T = FailedVspActSaveUndoTest;
    const std::vector<TUndoCase<T>> cases = {
        {"preparatory action", &T::OpenPreparatory, TCommand::Add, 0},
        {"preparatory action", &T::OpenPreparatory, TCommand::Replace, 0},
        {"preparatory action", &T::OpenPreparatory, TCommand::Replace, 1},
        {"preparatory action", &T::OpenPreparatory, TCommand::Delete, 0},
        {"final action", &T::OpenFinal, TCommand::Add, 0},
        {"final action", &T::OpenFinal, TCommand::Replace, 0},
        {"final action", &T::OpenFinal, TCommand::Replace, 1},
        {"final action", &T::OpenFinal, TCommand::Delete, 0},
    };
    TFailedSaveRun<T>(*this, [this](MasterKind kind) { Prepare(kind); }).Check(cases);
}

class FailedMasObSaveUndoTest : public MasObMasterTest {
public:
    // DOC@SUM stands in both files with a different description, ORD@NUM only in the new one and
    // DOC@OLD only in the installed one.
    void OpenPlaces()
    {
        Write(newPath, {{"DOC", "Документ"}, {"ORD", "Заказ"}},
              {{"DOC@SUM", "NUM", "Сумма новая", 2}, {"ORD@NUM", "NUM", "Номер"}}, {});
        Write(curPath, {{"DOC", "Документ"}}, {{"DOC@SUM", "NUM", "Сумма"}, {"DOC@OLD", "NUM", "Старое"}}, {});
        Prepare(EMOM);
    }

    // NUM differs between the versions, NEWB is there to be added and OLDB to be deleted. TXT
    // differs as well, but replace takes the first differing node in tree order.
    void OpenBases()
    {
        Write(newPath, {}, {}, {{"NUM", "Число новое"}, {"NEWB", "Новая"}, {"TXT", "Текст", false}});
        Write(curPath, {}, {}, {{"NUM", "Число"}, {"OLDB", "Старая"}, {"TXT", "Текст старый", false}});
        Prepare(BMOM);
    }
};

TEST_F(FailedMasObSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    using T = FailedMasObSaveUndoTest;
    const std::vector<TUndoCase<T>> cases = {
        {"common place", &T::OpenPlaces, TCommand::Add, 0},
        {"common place", &T::OpenPlaces, TCommand::Replace, 0},
        {"common place", &T::OpenPlaces, TCommand::Replace, 1},
        {"common place", &T::OpenPlaces, TCommand::Delete, 0},
        {"base", &T::OpenBases, TCommand::Add, 0},
        {"base", &T::OpenBases, TCommand::Replace, 0},
        {"base", &T::OpenBases, TCommand::Replace, 1},
        {"base", &T::OpenBases, TCommand::Delete, 0},
    };
    TFailedSaveRun<T>(*this, [this](MasterKind kind) { Prepare(kind); }).Check(cases);
}

class FailedRepSaveUndoTest : public RepMasterTest {
public:
    // Both versions of R1 get one parameter of their own, P3 in the new and P9 in the installed,
    // so add and delete also have a node below the report.
    void OpenReports()
    {
        TReportPtr newR1 = MakeReport(QStringLiteral("R1"));
        newR1->Caption = QStringLiteral("Новое описание");
        newR1->Params.GetItem(0)->Description = QStringLiteral("Новый параметр");
        newR1->Params.AddParam()->Name = QStringLiteral("P3");
        TReportPtr curR1 = MakeReport(QStringLiteral("R1"));
        curR1->Params.AddParam()->Name = QStringLiteral("P9");
        Open({newR1, MakeReport(QStringLiteral("R2"))}, {curR1, MakeReport(QStringLiteral("R3"))});
    }
};

TEST_F(FailedRepSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    using T = FailedRepSaveUndoTest;
    const std::vector<TUndoCase<T>> cases = {
        {"report", &T::OpenReports, TCommand::Add, 0},
        {"report", &T::OpenReports, TCommand::Add, 2},
        {"report", &T::OpenReports, TCommand::Replace, 0},
        {"report", &T::OpenReports, TCommand::Replace, 1},
        {"report", &T::OpenReports, TCommand::Replace, 2},
        {"report", &T::OpenReports, TCommand::Delete, 0},
        {"report", &T::OpenReports, TCommand::Delete, 2},
    };
    TFailedSaveRun<T>(*this, [this](MasterKind) { Prepare(); }).Check(cases);
}

class FailedConfSaveUndoTest : public ConfMasterTest {
public:
    // Wraps the inherited Open in a void method without parameters, whose address can go straight
    // into the table.
    void OpenSettings() { Open(); }
};

TEST_F(FailedConfSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    using T = FailedConfSaveUndoTest;
    const std::vector<TUndoCase<T>> cases = {
        {"workplace settings", &T::OpenSettings, TCommand::Add, 0},
        {"workplace settings", &T::OpenSettings, TCommand::Add, 2},
        {"workplace settings", &T::OpenSettings, TCommand::Replace, 0},
        {"workplace settings", &T::OpenSettings, TCommand::Replace, 1},
        {"workplace settings", &T::OpenSettings, TCommand::Replace, 2},
        {"workplace settings", &T::OpenSettings, TCommand::Delete, 0},
        {"workplace settings", &T::OpenSettings, TCommand::Delete, 2},
    };
    TFailedSaveRun<T>(*this, [this](MasterKind) { Prepare(); }).Check(cases);
}

class FailedPrnSaveUndoTest : public PrnMasterTest {
public:
    // New forms are added with their document path.
    void OpenFormsAnsweringYes()
    {
        // Set before the forms are opened, and on every opening, so that the first run, the
        // refused one and the retry all get the same answer.
        answer = 1;
        OpenForms();
    }
};

TEST_F(FailedPrnSaveUndoTest, AFailedSaveLeavesTheInstalledVersionAsItWas)
{
    using T = FailedPrnSaveUndoTest;
    const std::vector<TUndoCase<T>> cases = {
        {"print form", &T::OpenFormsAnsweringYes, TCommand::Add, 0},
        {"print form", &T::OpenFormsAnsweringYes, TCommand::Add, 2},
        {"print form", &T::OpenFormsAnsweringYes, TCommand::Replace, 0},
        {"print form", &T::OpenFormsAnsweringYes, TCommand::Replace, 1},
        {"print form", &T::OpenFormsAnsweringYes, TCommand::Delete, 0},
        {"print form", &T::OpenFormsAnsweringYes, TCommand::Delete, 2},
    };
    TFailedSaveRun<T>(*this, [this](MasterKind) { Prepare(); }).Check(cases);
}
