// The workbench frame driven by a small master over two DAT files: version
// choice, checks, protocol header, both trees, comparison set-up, object
// choice, cancelling, transfer through the swapped sides, and the dispatch's
// default branches.
#include "WorkbenchTestSupport.h"
#include "WorkbenchTestMaster.h"

#include "commonwin/ModalRun.h"
#include "workbench/ObjectChooser.h"
#include "common/Version.h"
#include "workbench/VersionDialog.h"
#include "commonwin/WaitBox.h"
#include "commonwin/WindowPlacement.h"
#include "Screenshots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>

namespace {

class WorkbenchFrameTest : public AppTest {
protected:
    // The run's dialog answered OK with "only differences" ticked.
    static int AcceptOnlyDifferences(QDialog& d)
    {
        // SetUp leaves SelList off, so the version dialog is the only one these runs open and the
        // cast fits.
        qobject_cast<TKGDialog*>(&d)->gcbViewDiff->setChecked(true);
        d.accept();
        return d.result();
    }

    TProgramVersion version{QStringLiteral("10.86")};
    // Declared after version because it takes its address; members are destroyed in reverse order,
    // so the scope ends while the version still exists.
    TServiceScope<TProgramVersion> versionScope{&version};

    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        UpgradeSettings()->MasterProt = true;
        UpgradeSettings()->ViewDiff = false;
        UpgradeSettings()->SelList = false;
        // Held in an optional so that a test can drop the registration early with kind.reset() and
        // see the standing kinds or register its own.
        kind.emplace(Rep, &master);
        // Both files carry the type code of Rep, the kind being run. A record reads alias,
        // description, text, separated by bars.
        const QString code = MasterTypeCode(Rep);
        newPath = Path("new_rep.dat");
        curPath = Path("cur_rep.dat");
        WriteFixtureDat(newPath, code, 0,
                        {"AAA|Шапка|текст новый", "BBB|Шапка Б|одинаковый", "CCC|Шапка В|только в новой"});
        WriteFixtureDat(curPath, code, 0, {"AAA|Шапка|текст старый", "BBB|Шапка Б|одинаковый", "DDD|Г|своя"});
    }

    void TearDown() override
    {
        // The registration goes before the base class tears down the surroundings it was made in.
        kind.reset();
        AppTest::TearDown();
    }

    // The version dialog as a user confirms it.
    TModalPresenter ConfirmDialogs(bool confirm = true)
    {
        // The presenter keeps a pointer to the fixture, so it may be used only while the test
        // lives. It counts a dialog before deciding, so cancelled ones count too.
        return [this, confirm](QDialog& d) {
            ++dialogsShown;
            if (!confirm)
                return int(QDialog::Rejected);
            // The chooser is confirmed through its button's handler rather than accept, so the
            // choice is applied the way a click does it.
            if (auto* chooser = qobject_cast<TSelObjComp*>(&d)) {
                // The action is optional; without one the chooser is confirmed as it opened.
                if (chooserAction)
                    chooserAction(*chooser);
                chooser->buCompClick();
                return chooser->result();
            }
            d.accept();
            return d.result();
        };
    }

    bool RunMaster(TWorkbench& wb, bool confirm = true)
    {
        // The presenter answers dialogs for the length of this one run.
        TModalPresenterScope modal(ConfirmDialogs(confirm));
        return run(wb, newPath, curPath);
    }

    static QStringList RootTexts(const TUpgradeTree& t)
    {
        QStringList r;
        for (int i = 0; i < t.RootCount(); ++i)
            r << t.Root(i)->Text();
        return r;
    }

    // Gives the first root with this text, or null; tests use the null to show that an object has
    // left a tree.
    static TUpgradeNode* Root(const TUpgradeTree& t, const QString& text)
    {
        for (int i = 0; i < t.RootCount(); ++i) {
            if (t.Root(i)->Text() == text)
                return t.Root(i);
        }
        return nullptr;
    }

    // Both kind and run hold a pointer to the master, so it is declared before them and destroyed
    // after them.
    TTestMaster master;
    std::optional<TTestKind> kind;
    TTestMasterRun run{nullptr, nullptr, &master};
    QString newPath;
    QString curPath;
    int dialogsShown = 0;
    std::function<void(TSelObjComp&)> chooserAction;
};

TEST_F(WorkbenchFrameTest, FullRunLoadsComparesAndWritesTheProtocolHeader)
{
    TWorkbench wb(Rep);
    ASSERT_TRUE(RunMaster(wb));
    EXPECT_EQ(dialogsShown, 1);
    // The header is the title, the two paths and a rule of 35 dashes. The order matters, as the
    // comparison is of the whole list.
    EXPECT_EQ(wb.ProtocolLines(), QStringList({QStringLiteral("--- Обновление - Мастер отчетов ---"),
                                        QStringLiteral("Новая версия - ") + newPath,
                                        QStringLiteral("Обновляемая версия - ") + curPath, QString(35, '-')}));
    EXPECT_EQ(wb.Caption, QStringLiteral("Обновление - Мастер отчетов"));
    EXPECT_EQ(wb.DiffHeaderLines().first(), QStringLiteral("--- Сравнение описаний - Мастер отчетов ---"));
    EXPECT_EQ(wb.DiffHeaderLines().last(), QString());
    EXPECT_EQ(wb.VersionPath(false), newPath);
    EXPECT_EQ(wb.VersionPath(true), curPath);
    EXPECT_FALSE(wb.Commands.Visible(WbCmd::Move));

    // Both trees loaded; the equal pair stays, unmarked, but is skipped.
    EXPECT_EQ(RootTexts(wb.NewTree()), QStringList({"AAA", "BBB", "CCC"}));
    EXPECT_EQ(RootTexts(wb.CurTree()), QStringList({"AAA", "BBB", "DDD"}));
    // With "only differences" off, the equal object is kept in both trees and remembered here;
    // with it on, the next test finds this list empty because the pair was removed instead.
    EXPECT_EQ(wb.SkipObjects, QStringList({"BBB"}));
    EXPECT_EQ(Root(wb.NewTree(), "AAA")->State(), nsDiff);
    EXPECT_EQ(Root(wb.NewTree(), "BBB")->State(), nsNone);
    EXPECT_EQ(Root(wb.NewTree(), "CCC")->State(), nsNew);
    // nsNew marks a node without a partner on either side, so an object found only in the
    // installed version carries it too.
    EXPECT_EQ(Root(wb.CurTree(), "DDD")->State(), nsNew);
    EXPECT_EQ(Root(wb.CurTree(), "BBB")->State(), nsNone);
    EXPECT_TRUE(master.Calls.contains("DeleteDopObj"));
    EXPECT_EQ(WaitWindow(), nullptr) << "the preparation closes its wait window";
    EXPECT_TRUE(boxes.empty()) << Texts().join(" | ").toStdString();
}

TEST_F(WorkbenchFrameTest, OnlyDifferencesLeavesEqualObjectsOutOfBothTrees)
{
    TWorkbench wb(Rep);
    // The tick is made in the dialog because accepting it hands its own check boxes to the
    // settings.
    TModalPresenterScope modal(AcceptOnlyDifferences);
    ASSERT_TRUE(run(wb, newPath, curPath));
    EXPECT_TRUE(UpgradeSettings()->ViewDiff);
    EXPECT_FALSE(RootTexts(wb.NewTree()).contains("BBB"));
    EXPECT_FALSE(RootTexts(wb.CurTree()).contains("BBB"));
    EXPECT_TRUE(wb.SkipObjects.isEmpty());
}

// Equal pairs next to each other, between differing ones and ones on one
// side only: every equal pair goes from both sides, nothing else does.
TEST_F(WorkbenchFrameTest, OnlyDifferencesDropsEveryEqualPairOfARun)
{
    const QString code = MasterTypeCode(Rep);
    // Replaces the files from SetUp. The runs A1-A2 and C1 to C3 would expose a removal that steps
    // over the neighbour of a dropped item, and F covers an equal pair at the very end. What
    // remains is B with E on one side and B with D on the other.
    WriteFixtureDat(newPath, code, 0,
                    {"A1|a|same", "A2|a|same", "B|b|new text", "C1|c|same", "C2|c|same", "C3|c|same", "E|e|only new",
                     "F|f|same"});
    WriteFixtureDat(curPath, code, 0,
                    {"A1|a|same", "A2|a|same", "B|b|old text", "C1|c|same", "C2|c|same", "C3|c|same", "D|d|only cur",
                     "F|f|same"});
    TWorkbench wb(Rep);
    TModalPresenterScope modal(AcceptOnlyDifferences);
    ASSERT_TRUE(run(wb, newPath, curPath));
    EXPECT_EQ(RootTexts(wb.NewTree()), QStringList({"B", "E"}));
    EXPECT_EQ(RootTexts(wb.CurTree()), QStringList({"B", "D"}));
    // The object lists must shrink together with the trees, since both describe the same objects.
    EXPECT_EQ(wb.NewObjects->Texts(), QStringList({"B", "E"}));
    EXPECT_EQ(wb.CurObjects->Texts(), QStringList({"B", "D"}));
    EXPECT_TRUE(wb.SkipObjects.isEmpty());
}

TEST_F(WorkbenchFrameTest, CancellingTheVersionDialogLoadsAndPushesNothing)
{
    TWorkbench wb(Rep);
    EXPECT_FALSE(RunMaster(wb, false));
    // The title line is written before the dialog opens, so it survives a cancel; the paths and
    // the rule come only after an OK.
    EXPECT_EQ(wb.ProtocolLines(), QStringList({QStringLiteral("--- Обновление - Мастер отчетов ---")}));
    EXPECT_TRUE(master.Calls.isEmpty());
    EXPECT_TRUE(wb.NewTree().IsEmpty());
    EXPECT_TRUE(wb.CurTree().IsEmpty());
    EXPECT_EQ(WaitWindow(), nullptr);
    // The name of the master joins the caption only once a version was chosen.
    EXPECT_EQ(wb.Caption, QStringLiteral("Обновление"));
}

TEST_F(WorkbenchFrameTest, TheSameFileInOtherLetterCaseIsRefused)
{
    TWorkbench wb(Rep);
    wb.Owner = nullptr;
    // The paths are compared as text without regard to case; neither file exists. The refusal
    // shows a message, and the accepted pair below shows none but is kept in the two shown paths.
    EXPECT_FALSE(wb.CheckPathsDiffer("/X/Rep.DAT", "/x/rep.dat"));
    EXPECT_EQ(Texts(), QStringList({"Сам с собой сравниваться не буду."}));
    EXPECT_TRUE(wb.CheckPathsDiffer("/x/a.dat", "/x/b.dat"));
    EXPECT_EQ(wb.NewPathShown, "/x/a.dat");
    EXPECT_EQ(wb.CurPathShown, "/x/b.dat");
}

TEST_F(WorkbenchFrameTest, ObjectChoiceNarrowsTheOtherVersionAndIsRemembered)
{
    UpgradeSettings()->SelList = true;
    UpgradeSettings()->SelFromNew = true;
    SetSaveDialogSettings(false);  // keep the dialog from rewriting the switches
    chooserAction = [](TSelObjComp& c) {
        EXPECT_EQ(c.windowTitle(), QStringLiteral("Выбор объектов для сравнения (объекты из новой версии)"));
        EXPECT_GE(c.width(), TitleWidthOnScreen(&c)) << "the title is read whole";
        // The column header is one line high, the list takes the rest.
        c.show();
        // Lets the layout run, so that the heights compared below are the final ones.
        QCoreApplication::processEvents();
        EXPECT_LE(c.Header->height(), c.Header->fontMetrics().height() + 14);
        EXPECT_GT(c.rclbSelObj->height(), 4 * c.Header->height());
        SaveScreenshot(&c, QStringLiteral("object-chooser"));
        ASSERT_EQ(c.ItemCount(), 3);
        // The compare button follows the check marks: disabled at none, enabled from the first.
        EXPECT_FALSE(c.buComp->isEnabled()) << "nothing was chosen before";
        c.SetChecked(0, true);
        EXPECT_TRUE(c.buComp->isEnabled());
        EXPECT_EQ(c.CounterText(), QStringLiteral("Выбрано 1 из 3"));
    };
    TWorkbench wb(Rep);
    // The dialog hands its own check boxes to the settings; keep SelList on.
    TModalPresenterScope modal([this](QDialog& d) {
        if (auto* chooser = qobject_cast<TSelObjComp*>(&d)) {
            chooserAction(*chooser);
            chooser->buCompClick();
            return chooser->result();
        }
        auto* k = qobject_cast<TKGDialog*>(&d);
        k->gcbSelList->setChecked(true);
        // Index 0 takes the list from the new version, which the window title checked above
        // repeats in words.
        k->grgSelObj->SetItemIndex(0);
        d.accept();
        return d.result();
    });
    ASSERT_TRUE(run(wb, newPath, curPath));
    EXPECT_EQ(wb.NewObjects->Texts(), QStringList({"AAA"}));
    // The choice was made in the new version's list but cuts the installed one as well: BBB and
    // DDD are gone although they were never offered for that side.
    EXPECT_EQ(wb.CurObjects->Texts(), QStringList({"AAA"}));
    EXPECT_EQ(UpgradeSettings()->SelObjLists[Rep], QStringList({"AAA;;;Шапка"}));

    // Next time the same object comes pre-checked; a changed description does not.
    TSelObjComp again(nullptr, Rep);
    again.Choice.NaimComp = [](const QString& alias, const TObjectHandle&) {
        return alias == "AAA" ? QString("Шапка") : QString("x");
    };
    TObjectList list;
    int a = 1, b = 2;
    list.Add("AAA", &a);
    list.Add("BBB", &b);
    again.Fill(&list);
    // The remembered entry counts because both alias and description match "AAA;;;Шапка".
    EXPECT_TRUE(again.Item(0)->Checked);
    EXPECT_FALSE(again.Item(1)->Checked);
    EXPECT_TRUE(again.buComp->isEnabled());
    // The list is declared after the chooser and destroyed before it, so the items are released
    // while it still exists.
    again.FreeItems();
}

// The chooser's first column is as wide as its longest entry, within the
// list, and the description takes what is left: "CFGDB_DSC - [Описания
// параметров конфигурации]" reads whole beside its description.
TEST_F(WorkbenchFrameTest, TheChoosersFirstColumnShowsItsEntriesWhole)
{
    const QString longest = QStringLiteral("CFGDB_DSC - [Описания параметров конфигурации]");
    const struct {
        QStringList texts;
        bool whole;
    } cases[] = {
        {{longest, QStringLiteral("CFGDB_VAL - [Значения]"), QStringLiteral("GOODS - [Товары]")}, true},
        {{QStringLiteral("AAA"), QStringLiteral("BBB")}, true},
        // Longer than the list: the first column stays within it and the
        // description keeps room for its title.
        {{longest.repeated(4)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.first().toStdString());
        TSelObjComp chooser(nullptr, Rep);
        chooser.Choice.NaimComp = [](const QString&, const TObjectHandle&) {
            return QStringLiteral("Описания параметров конфигурации");
        };
        TObjectList list;
        // One slot for each text of a row, so a row may hold up to four texts.
        int objects[4] = {};
        for (int i = 0; i < c.texts.size(); ++i)
            list.Add(c.texts[i], &objects[i]);
        chooser.Fill(&list);
        chooser.show();
        QCoreApplication::processEvents();
        QHeaderView* header = chooser.Header;
        // The viewport is the width the columns really have, without the frame or a scroll bar.
        const int available = chooser.rclbSelObj->viewport()->width();
        const QFontMetrics metrics(chooser.rclbSelObj->font());
        int widest = 0;
        for (const QString& text : c.texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // The entry is drawn past its check box, 17 pixels in, to 2 short of
        // the column's end.
        if (c.whole) {
            // 19 is the 17 pixels before the text and the 2 after it. With a widest text of 200
            // the column must be at least 219.
            EXPECT_GE(header->sectionSize(0) - 19, widest);
            // The upper limit keeps the column from taking room it does not need: 240 for that
            // text, or the width of its own title if that is larger.
            EXPECT_LE(header->sectionSize(0), std::max(widest + 40, header->sectionSizeHint(0)));
        } else {
            // The description column must keep at least the room its title asks for.
            EXPECT_LE(header->sectionSize(0), available - header->sectionSizeHint(1));
        }
        EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1));
        // Together the columns fill the list, leaving no empty strip at the right.
        EXPECT_GE(header->sectionSize(0) + header->sectionSize(1), available);
        if (c.texts.first() == longest)
            SaveScreenshot(&chooser, QStringLiteral("object-chooser-columns"));
        chooser.FreeItems();
    }
}

TEST_F(WorkbenchFrameTest, CancellingTheObjectChooserStopsThePreparation)
{
    TWorkbench wb(Rep);
    UpgradeSettings()->SelList = true;
    TModalPresenterScope modal([](QDialog& d) {
        if (qobject_cast<TSelObjComp*>(&d))
            return int(QDialog::Rejected);
        qobject_cast<TKGDialog*>(&d)->gcbSelList->setChecked(true);
        d.accept();
        return d.result();
    });
    // The chooser stands between reading the objects and building the trees: cancelling it leaves
    // all three new objects in the list, and no LoadTree call is logged.
    EXPECT_FALSE(run(wb, newPath, curPath));
    EXPECT_EQ(wb.NewObjects->Count(), 3) << "a cancelled choice changes no list";
    EXPECT_TRUE(master.Calls.filter("LoadTree").isEmpty());
}

TEST_F(WorkbenchFrameTest, TransferDeletesFromTheNewVersionThroughSwappedSides)
{
    TWorkbench wb(Rep);
    ASSERT_TRUE(RunMaster(wb));
    TUpgradeNode* c = Root(wb.NewTree(), "CCC");
    wb.NewTree().Select(c);
    // The command has to be enabled for the selected node before MoveCommand is of use.
    wb.EnableMove(true);
    ASSERT_TRUE(wb.Commands.Enabled(WbCmd::Move));
    // Moving is an addition to the installed version followed by a deletion from the new one.
    // Deletion works on the installed side, so the sides are swapped for that step, and the checks
    // below make sure they are swapped back and the node events are on again.
    wb.MoveCommand();
    EXPECT_TRUE(master.Calls.contains("AddNodeData CCC"));
    EXPECT_TRUE(master.Calls.contains("DeleteNodeData CCC"));
    EXPECT_EQ(run.NewCat->Find("CCC"), nullptr) << "removed from the new version's catalogue";
    EXPECT_NE(run.CurCat->Find("CCC"), nullptr) << "added to the installed one";
    EXPECT_EQ(Root(wb.NewTree(), "CCC"), nullptr);
    EXPECT_NE(Root(wb.CurTree(), "CCC"), nullptr);
    EXPECT_EQ(wb.TreeOf(false), &wb.NewTree()) << "sides restored";
    EXPECT_FALSE(wb.SidesSwapped());
    EXPECT_TRUE(wb.NodeEventsOn);
    EXPECT_EQ(Texts().first(), QStringLiteral("Переносим объект \"CCC\"?"));
}

TEST_F(WorkbenchFrameTest, TransferAllowedOnlyForDatKindsWithFiles)
{
    const struct {
        MasterKind kind;
        bool enabled;
    } cases[] = {{Tbl, true}, {Prn, true}, {RO, true}, {Conf, false}, {BegAct, false}, {EndAct, false},
                 {Mirrors, false}, {LockOper, false}};
    // No files are loaded, so the answer comes from the kind alone: the rows with true are
    // registered as Movable, the others are not. EnableMove(false) must disable the command for
    // both groups.
    for (const auto& c : cases) {
        TWorkbench wb(c.kind);
        wb.EnableMove(true);
        EXPECT_EQ(wb.Commands.Enabled(WbCmd::Move), c.enabled) << int(c.kind);
        wb.EnableMove(false);
        EXPECT_FALSE(wb.Commands.Enabled(WbCmd::Move));
    }
}

TEST_F(WorkbenchFrameTest, AddAsksWithThePathAndDoesNothingForUnmarkedNodes)
{
    TWorkbench wb(Rep);
    ASSERT_TRUE(RunMaster(wb));
    wb.NewTree().Select(Root(wb.NewTree(), "BBB"));
    // BBB is equal in both versions and has state nsNone, so not even the question may appear.
    wb.AddCommand();
    EXPECT_TRUE(boxes.empty()) << "an unmarked node is not added";
    TUpgradeNode* c = Root(wb.NewTree(), "CCC");
    // The mark is set by hand, so that the child itself can be added and the question has to name
    // its path from the root, "CCC/Текст".
    c->Child(1)->SetState(nsNew);
    wb.NewTree().Select(c->Child(1));
    answers = {IDNO};
    wb.AddCommand();
    EXPECT_EQ(Texts(), QStringList({QStringLiteral("Добавляем объект \"CCC/Текст\"?")}));
    // Log entries carry the node's name after the call, so a search for the bare call name needs
    // the joined text; asking the list itself would look for a whole entry.
    EXPECT_FALSE(master.Calls.join(",").contains("AddNodeData"));
}

TEST_F(WorkbenchFrameTest, DeleteAsksWithTheAncestorsNames)
{
    TWorkbench wb(Rep);
    ASSERT_TRUE(RunMaster(wb));
    TUpgradeNode* d = Root(wb.CurTree(), "DDD");
    // Delete belongs to the installed side, so that tree must be entered first; entering the new
    // tree further down disables the command again.
    wb.CurTreeEntered();
    wb.CurTree().Select(d);
    EXPECT_TRUE(wb.Commands.Enabled(WbCmd::Delete)) << "an installed-only object with parts may go";
    // The refusal ends the command after its question, whose text is all this test needs.
    answers = {IDNO};
    wb.DeleteCommand();
    EXPECT_EQ(Texts(), QStringList({QStringLiteral("Удалить объект DDD?")}));
    wb.NewTreeEntered();
    EXPECT_FALSE(wb.Commands.Enabled(WbCmd::Delete));
    EXPECT_EQ(wb.Tag, 1);
}

TEST_F(WorkbenchFrameTest, SortByDateOfLastChangePutsTheNewestFirst)
{
    TWorkbench wb(Rep);
    TTestObject a{"A", {}, {}, "17.11.2003 08:00:00"};
    TTestObject b{"B", {}, {}, ""};
    TTestObject c{"C", {}, {}, "05.03.2004 10:15:00"};
    wb.NewObjects->Add("A", &a);
    wb.NewObjects->Add("B", &b);
    wb.NewObjects->Add("C", &c);
    // True asks for the order by date. The sort key is prefixed to the texts, which is why the
    // last item reads as fourteen nines and "B".
    wb.SortObjects(wb.NewObjects, true);
    ASSERT_EQ(wb.NewObjects->Count(), 3);
    EXPECT_EQ(wb.NewObjects->Object(0), &c);
    EXPECT_EQ(wb.NewObjects->Object(1), &a);
    // An object without a date sorts behind the dated ones.
    EXPECT_EQ(wb.NewObjects->Object(2), &b);
    EXPECT_EQ(wb.NewObjects->Text(2), QString(14, '9') + "B");
}

// The key counts each part of the date down from a fixed number, so that a plain ascending text
// sort puts the newest first. A text that is not a date comes back unchanged, and an empty one
// gets nines, above the keys of real dates.
TEST(SortKeyOfDate, Cases)
{
    // The year is taken from 3000, the month from 12, the day from 31, the hour from 24, minutes
    // and seconds from 60. 05.03.2004 10:15:00 gives 0996, 09, 26, 14, 45, 60. The two-digit year
    // 99 is read as 2099 and gives 0901.
    const struct {
        const char* date;
        const char* key;
    } cases[] = {
        {"", "99999999999999"},
        {"05.03.2004 10:15:00", "09960926144560"},
        {"31.12.2999 23:59:59", "00010000010101"},
        {"01.01.99 00:00:00", "09011130246060"},  // two-digit year
        {"xx.yy.2004 10:15:00", "xx.yy.2004 10:15:00"},
        {"2004-03-05", "2004-03-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortKeyOfDate(QString::fromUtf8(c.date)), QString::fromUtf8(c.key)) << c.date;
}

// ---- dispatch -------------------------------------------------------------

class TFalseReplace : public TMasterOperations {
public:
    // The false is an answer, not an empty optional; whether it reaches the caller depends on the
    // kind's traits, as KindAnswersAreHandedOnOnlyWhereTheKindDecides checks.
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode*, TUpgradeNode*, bool, bool) override
    {
        return false;
    }
    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree&, TObjectList&, bool) override { return false; }
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode*, bool saveNow) override
    {
        // Keeps the flag as it arrived, after the frame has had its chance to change it.
        lastSave = saveNow;
        return true;
    }
    bool lastSave = true;
};

TEST_F(WorkbenchFrameTest, DefaultBranchesShowTheirPlaceholderAndNeutralResults)
{
    TUpgradeTree tree;
    // One node without data and one with: several methods answer a bare node neutrally without
    // going any further, so the pair tells the two paths apart.
    TUpgradeNode* bare = tree.AddChild(nullptr, "x");
    int data = 0;
    TUpgradeNode* withData = tree.AddChild(nullptr, "y", &data);
    TObjectList list;

    struct Case {
        MasterKind kind;
        std::function<void(TWorkbench&)> call;
        const char* box;  // nullptr: no message
    };
    // Each call checks its own return value and box names the message expected beside it. A null
    // node or a missing partner is answered before the kind is asked, so there is no placeholder;
    // a call the kind has no operations for shows "Заглушка" with the method's name.
    const Case cases[] = {
        {BegAct, [](TWorkbench& w) { EXPECT_EQ(w.SyncObj(nullptr, nullptr, {}, {}), 1); }, "Заглушка (SyncObj)"},
        {Menu, [](TWorkbench& w) { EXPECT_EQ(w.SyncObj(nullptr, nullptr, {}, {}), 1); }, nullptr},
        {Mirrors, [](TWorkbench& w) { w.DeleteObj(); }, nullptr},
        {Tabtran, [](TWorkbench& w) { w.DeleteObj(); }, nullptr},
        {Conf, [](TWorkbench& w) { w.DeleteObj(); }, "Заглушка (DeleteObj)"},
        {Mirrors, [&](TWorkbench& w) { EXPECT_TRUE(w.LoadTree(&tree, &list, false)); }, "Заглушка (LoadTree)"},
        {Rep, [](TWorkbench& w) { EXPECT_EQ(w.GetAlias(nullptr), "Элемент отсутствует"); }, nullptr},
        {Rep, [](TWorkbench& w) { EXPECT_EQ(w.GetPrimaryValue(nullptr), "Элемент отсутствует"); }, nullptr},
        {Rep, [](TWorkbench& w) { EXPECT_EQ(w.GetSecondaryValue(nullptr), ""); }, nullptr},
        {Conf, [&](TWorkbench& w) { EXPECT_EQ(w.GetSecondaryValue(withData), ""); }, "Заглушка (GetSecondaryValue)"},
        {Conf, [&](TWorkbench& w) { EXPECT_FALSE(w.SyncNode(bare, withData)); }, nullptr},
        {Conf, [&](TWorkbench& w) { EXPECT_FALSE(w.SyncNode(withData, withData->Parent())); }, nullptr},
        {Conf, [&](TWorkbench& w) { EXPECT_TRUE(w.SyncNode(withData, withData)); }, "Заглушка (SyncNode)"},
        {Conf, [&](TWorkbench& w) { EXPECT_FALSE(w.AddNodeData(nullptr, true)); }, nullptr},
        {Conf, [&](TWorkbench& w) { EXPECT_FALSE(w.AddNodeData(bare, true)); }, "Заглушка (AddNodeData)"},
        {Conf, [&](TWorkbench& w) { EXPECT_TRUE(w.ReplaceNodeData(bare, bare, true, true)); },
         "Заглушка (ReplaceNodeData)"},
        {Conf, [&](TWorkbench& w) { EXPECT_FALSE(w.ReplaceNodeData(bare, nullptr, true, true)); }, nullptr},
        {Conf, [&](TWorkbench& w) { EXPECT_FALSE(w.DeleteNodeData(bare)); }, "Заглушка (DeleteNodeData)"},
        {Conf, [&](TWorkbench& w) { EXPECT_TRUE(w.ObjIsEqu(nullptr, nullptr, {}, {})); }, "Заглушка (ObjIsEqu)"},
        {Conf, [&](TWorkbench& w) { EXPECT_EQ(w.AddText(nullptr, {}), ""); }, "Заглушка (AddText)"},
        {Conf, [&](TWorkbench& w) { w.DeleteDopObj(); }, "Заглушка (DeleteDopObj)"},
        {Conf,
         [&](TWorkbench& w) {
             // The default branch must leave both output strings as they were.
             QString a = "keep", d = "keep";
             w.GetLoginData(bare, a, d);
             EXPECT_EQ(a + d, "keepkeep");
         },
         "Заглушка (GetLoginData)"},
        {Conf, [&](TWorkbench& w) { w.SetLoginData(bare, {}, {}); }, "Заглушка (SetLoginData)"},
        {Conf, [&](TWorkbench& w) { EXPECT_EQ(w.GetValueSort(&list, 0, true), ""); }, "Заглушка (GetValueSort)"},
        {Conf, [&](TWorkbench& w) { EXPECT_EQ(w.GetAlias(bare), ""); }, "Заглушка (GetAlias)"},
    };
    // Without this the test master would answer for Rep.
    kind.reset();
    for (const Case& c : cases) {
        // The boxes collect across calls, so they are emptied for every case.
        boxes.clear();
        TWorkbench wb(c.kind);
        c.call(wb);
        if (c.box)
            EXPECT_EQ(Texts(), QStringList({QString::fromUtf8(c.box)})) << c.box;
        else
            EXPECT_TRUE(boxes.empty()) << Texts().join(" | ").toStdString();
    }
}

TEST_F(WorkbenchFrameTest, KindAnswersAreHandedOnOnlyWhereTheKindDecides)
{
    kind.reset();
    TFalseReplace ops;
    TUpgradeTree tree;
    TUpgradeNode* n = tree.AddChild(nullptr, "n");
    TObjectList list;
    // A false from the kind's replace counts only with TrustsReplace (Tbl, Rep, LockOper, LAct), a
    // false from its load only with LoaderDecides (LockOper); otherwise the frame returns true.
    // The last column is true where a deferred save is passed on, which takes DefersSave.
    const struct {
        MasterKind kind;
        bool replace;
        bool load;
        bool saveHandedOn;
    } cases[] = {
        {Tbl, false, true, true}, {Tf, true, true, true},      {Rep, false, true, false},
        {BP, true, true, false},  {LockOper, false, false, false}, {LAct, false, true, false},
    };
    for (const auto& c : cases) {
        // Lives for one pass, so the same operations object serves one kind after another.
        TTestKind registered(c.kind, &ops);
        TWorkbench wb(c.kind);
        EXPECT_EQ(wb.ReplaceNodeData(n, n, true, true), c.replace) << int(c.kind);
        EXPECT_EQ(wb.LoadTree(&tree, &list, false), c.load) << int(c.kind);
        wb.AddNodeData(n, false);
        // The call passed false. Tbl and Tf see that false, while the other kinds are told to save
        // at once and record true.
        EXPECT_EQ(ops.lastSave, !c.saveHandedOn) << "only Tbl and Tf may defer saving, kind " << int(c.kind);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WorkbenchFrameTest, SwapSidesTwiceRestoresTheWindow)
{
    TWorkbench wb(Rep);
    wb.SetVersionBytes(3, 4);
    wb.SetVersionPaths("n", "c");
    // Remembered before the swap, as the members NewObjects and CurObjects exchange their
    // pointers.
    TObjectList* newObjects = wb.NewObjects;
    wb.SwapSides();
    EXPECT_TRUE(wb.SidesSwapped());
    EXPECT_EQ(wb.TreeOf(false), &wb.CurTree());
    EXPECT_EQ(wb.CurObjects, newObjects);
    EXPECT_EQ(wb.VersionByte(false), 4);
    // Trees, object lists and version bytes change places, but a path stays with its version; code
    // running between the swaps has to allow for that.
    EXPECT_EQ(wb.VersionPath(false), "n") << "paths are not exchanged";
    wb.SwapSides();
    EXPECT_FALSE(wb.SidesSwapped());
    EXPECT_EQ(wb.TreeOf(false), &wb.NewTree());
    EXPECT_EQ(wb.NewObjects, newObjects);
    EXPECT_EQ(wb.VersionByte(false), 3);
}

TEST_F(WorkbenchFrameTest, MarkedNodeKeysSelectAndConsume)
{
    TWorkbench wb(Rep);
    TUpgradeTree& t = wb.NewTree();
    // The tree is a with child a1, then b. Branch a is collapsed and unmarked, a1 and b are
    // marked, so the nearest marked node depends on whether hidden nodes count.
    TUpgradeNode* a = t.AddChild(nullptr, "a");
    TUpgradeNode* a1 = t.AddChild(a, "a1");
    TUpgradeNode* b = t.AddChild(nullptr, "b");
    a1->SetState(nsNew);
    b->SetState(nsDiff);
    wb.NodeEventsOn = false;  // no panes: only the selection matters here
    t.Select(a);
    // From a, the hidden a1 is passed over and b is the next marked node in view.
    EXPECT_TRUE(wb.TreeKeyDown(&t, Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_EQ(t.Selected(), b) << "Shift keeps to visible nodes";
    // Going up from b with Ctrl finds a1, and its parent is expanded so that the selection can be
    // seen.
    EXPECT_TRUE(wb.TreeKeyDown(&t, Qt::Key_Up, Qt::ControlModifier));
    EXPECT_EQ(t.Selected(), a1) << "Ctrl looks inside collapsed branches";
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(wb.TreeKeyDown(&t, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_EQ(t.Selected(), a1) << "nothing marked before: consumed, selection stays";
    // False leaves the key to the tree's usual handling: the jump needs a modifier together with
    // Up or Down.
    EXPECT_FALSE(wb.TreeKeyDown(&t, Qt::Key_Down, Qt::NoModifier));
    EXPECT_FALSE(wb.TreeKeyDown(&t, Qt::Key_Left, Qt::ShiftModifier));
}

}  // namespace
