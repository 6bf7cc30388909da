// The tree window of a table form whose groups live in its own table, over
// a real Firebird table, offscreen: the tree tab, the selection, a new
// record's group, refused deletions and code changes, "PARENT" and "UPDATE".
// Pictures go where TALVEK_SCREENSHOTS says.
#include "../Screenshots.h"
#include "../tableforms/TfOpenFixture.h"

#include "../commonwin/WindowTestUtils.h"
#include "commonwin/FAskChoice.h"
#include "controls/DBTreeView.h"
#include "controls/GridColumns.h"
#include "controls/XDBGrid.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TfInfo.h"
#include "tableformswin/GroupTreePane.h"
#include "tableforms/TfWindowCommands.h"
#include "tableformswin/TfTreeForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

namespace {

using namespace tfopen;

// Runs the tree window of a table form against a database and checks both sides: what the tree,
// grid and menus show, and what the rows hold afterwards. A test usually opens the form through
// Open, picks a group with Select, which limits the window's dataset to that group, then edits or
// drags and reads the result back with SQL. The dataset has one cursor shared by the grid, the
// tests and the window's commands, so a test locates its row before acting on it. Message texts
// collect in boxes, which is cleared before a step whose messages are counted.
class TreeWindow_ : public TfOpenFixture {
protected:
    // Rows and window registration come before any Open, and the destructor undoes the
    // registration only after the last window is gone.
    TreeWindow_()
    {
        AddItems();
        RegisterTfWindows();
    }
    ~TreeWindow_() override
    {
        // The windows are deleted by hand because Open turns off deletion on close. This body runs
        // before the base fixture is torn down, so the windows go first.
        for (TTfWndForm* w : opened)
            delete w;
        ReleaseTfWindows();
    }
    // Opens form IT over ITEMS with a tree of its own groups. Settings a test wants to vary come
    // in as parameters, and a width of -1 stands unless one is given. The result is null when the
    // opened window is not a tree window, and the expectations here do not stop the test, so
    // callers assert on the pointer before using it.
    TTfTreeForm* Open(bool updateOnClose = false, const QStringList& moreButtons = {}, int panelWidth = -1,
                      const std::function<void(TTfInfo&)>& more = {})
    {
        const TTfItemPtr item = Form("IT", "ITEMS", [updateOnClose, moreButtons, panelWidth, more](TTfInfo& info) {
            info.TreePanelWidth = panelWidth;
            TTreeInfoItem* tree = OwnGroupsTree(info, "CODE");
            tree->GroupMessage = "есть записи";
            tree->DupCodeMessage = "В справочнике";
            tree->UpdatePath = updateOnClose;
            // "PARENT" and "UPDATE" are put on the toolbar in any case; moreButtons only appends,
            // as with "MOVE_TO" in the dragging test.
            for (const QString& id : QStringList{"PARENT", "UPDATE"} + moreButtons) {
                TTfToolItem* b = info.ToolBar.Add();
                b->ButtonId = id;
                b->Hint = QStringLiteral("Кнопка ") + b->ButtonId;
            }
            // Runs last, so a test can change the tree set up above or add further ones behind it.
            if (more)
                more(info);
        });
        EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        // The cast gives null both when no window was opened and when the window is of another
        // class.
        auto* window = qobject_cast<TTfTreeForm*>(item->OpenWindow.data());
        EXPECT_NE(window, nullptr) << "a form with a tree opens the tree window";
        if (window) {
            // Without this a close() would delete the window, while the tests still read Info()
            // after closing and the destructor deletes the same pointer.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->ShowToolPanel(true);
            window->resize(900, 420);
            window->show();
            opened << window;
        }
        return window;
    }
    // Walks the table to its end, so the current row is lost and a test must locate its row again
    // afterwards. Sorting makes the result independent of the grid's order; capitals sort before
    // small letters, hence A1 before r1.
    static QStringList Codes(TXTable& t)
    {
        QStringList codes;
        for (t.First(); !t.Eof(); t.Next())
            codes << t.FieldByName("CODE")->AsString();
        codes.sort();
        return codes;
    }
    void Select(TTfTreeForm* w, const QString& code)
    {
        // The code is looked up in the tree as it is now, so this also works after a rebuild.
        // Events are processed so that whatever the selection has queued is done before the test
        // looks at the grid.
        TGroupTree& tree = w->Pane()->Tree()->Tree;
        w->Pane()->SelectNode(tree.FindNode(code));
        QApplication::processEvents();
    }
    // ITEMS with a date column for the calendar.
    void AddDate()
    {
        // The column must exist in the database before the table is described again, and both must
        // be done before Open, where the calendar's date field names D.
        Db.Exec("ALTER TABLE ITEMS ADD D DATE");
        DescribeItems(true);
    }
    // A second tree whose groups stand in a table of their own.
    void AddKinds()
    {
        // The codes A and B repeat those of the top groups in ITEMS, so a tree of kinds can also
        // be laid over GRP, as a later test does.
        Db.Exec("CREATE TABLE KINDS (ID VARCHAR(10), NAME VARCHAR(30))");
        Db.Exec("INSERT INTO KINDS VALUES ('A', 'Материалы')");
        Db.Exec("INSERT INTO KINDS VALUES ('B', 'Услуги')");
        TTblInfo kinds;
        tfopen::Describe(kinds, "KINDS", {{"ID", 1, nullptr, false, "Код"}, {"NAME", 1, nullptr, false, "Вид"}});
        AddTable(kinds);
    }
    static TTreeInfoItem* KindsTree(TTfInfo& info, const QString& field)
    {
        // The new tree is taken as the last in the list, so this relies on Tree adding at the end.
        // The 2 is what the tests read back as the tree's Mode, against 1 for groups kept in the
        // form's own table.
        Tree(info, 2, field, "KINDS");
        TTreeInfoItem* kinds = info.Trees.GetItem(info.Trees.Count() - 1);
        kinds->TreeName = "Виды";
        kinds->CodeField = "ID";
        // One column serves both as the group's code and as the value the records refer to, so a
        // record with "A" in the given field belongs to the kind "A".
        kinds->GroupRefField = "ID";
        kinds->NameField = "NAME";
        kinds->StartGroup = 0;
        return kinds;
    }
    // Windows the fixture must delete. A test that closes and reopens the form adds an entry for
    // each opening, and the closed windows stay alive until the end.
    QList<TTfWndForm*> opened;
};

TEST_F(TreeWindow_, TheTreeTabLimitsTheGridToTheChosenGroup)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    auto* pages = w->findChild<QTabWidget*>("Panel1Pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(pages->currentIndex()), "Дерево");
    EXPECT_EQ(w->Pane()->StatusText(), "Режим: строгий отбор");
    EXPECT_EQ(Codes(*w->DataSet()), (QStringList{"A", "B"})) << "start group 1: the top groups";
    Select(w, "A");
    EXPECT_EQ(Codes(*w->DataSet()), (QStringList{"A1", "r1"}));
    SaveScreenshot(w, "tftree_window");
    // Strict selection gave only the direct members of A, the subgroup A1 and the row r1. Through
    // selection also takes in r2, which lies one level deeper, in A1.
    w->Pane()->ToggleSelectionMode();
    EXPECT_EQ(Codes(*w->DataSet()), (QStringList{"A1", "r1", "r2"})) << "through selection";
    EXPECT_EQ(w->Pane()->StatusText(), "Режим: сквозной отбор");
}

TEST_F(TreeWindow_, ANewRecordTakesTheChosenGroupAndItsPath)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    Select(w, "A1");
    TXTable& t = *w->DataSet();
    t.Insert();
    // Read before anything is typed: the group comes from the chosen node at the moment of
    // insertion, not at the post.
    EXPECT_EQ(t.FieldByName("GRP")->AsString(), "A1");
    t.FieldByName("CODE")->SetAsString("r9");
    t.FieldByName("NAME")->SetAsString("Уголок");
    t.Post();
    // The path is the chain of groups from the top with the row's own code at the end: A1 lies in
    // A, so r9 gets A/A1/r9.
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM ITEMS WHERE CODE = 'r9'").toString(), "A/A1/r9");
}

TEST_F(TreeWindow_, APostedGroupFollowsInPlaceAndAMovedOneRebuildsTheTree)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    Select(w, "A");
    TGroupTree& tree = w->Pane()->Tree()->Tree;
    // A model reset stands for a rebuild of the whole tree, so counting resets tells an in-place
    // change from a rebuild even where the resulting nodes would look the same.
    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    TXTable& t = *w->DataSet();
    t.Insert();
    t.FieldByName("CODE")->SetAsString("A2");
    t.FieldByName("NAME")->SetAsString("Пластик");
    // The "T" is what makes the row a group and gives it a node. Its place under A comes from the
    // selection, since GRP is not set here.
    t.FieldByName("FLAG")->SetAsString("T");
    t.Post();
    ASSERT_NE(tree.FindNode("A2"), nullptr);
    EXPECT_EQ(tree.FindNode("A2")->Parent, tree.FindNode("A"));
    EXPECT_EQ(tree.Selected(), tree.FindNode("A")) << "the chosen group stays chosen";
    ASSERT_TRUE(t.Locate("CODE", {"A1"}));
    t.Edit();
    t.FieldByName("NAME")->SetAsString("Сталь");
    t.Post();
    EXPECT_EQ(tree.FindNode("A1")->Text, "Сталь");
    EXPECT_EQ(resets.size(), 0) << "no rebuild for either";

    ASSERT_TRUE(t.Locate("CODE", {"A1"}));
    t.Edit();
    // Changing GRP from A to B changes the node's parent, unlike the renaming above. The nodes are
    // looked up by code afterwards, as pointers taken before a rebuild need not hold.
    t.FieldByName("GRP")->SetAsString("B");
    t.Post();
    EXPECT_EQ(resets.size(), 1) << "a group moved elsewhere rebuilds the tree";
    EXPECT_EQ(tree.FindNode("A1")->Parent, tree.FindNode("B"));
}

TEST_F(TreeWindow_, GroupsWithRecordsKeepTheirCodesAndRows)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    TXTable& t = *w->DataSet();
    ASSERT_TRUE(t.Locate("CODE", {"A"}));
    // The refusal reaches the caller as an exception, and the count below goes to the database
    // itself, so a row gone only from the grid would not pass.
    EXPECT_THROW(t.Delete(), std::exception);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ITEMS WHERE CODE = 'A'").toInt(), 1) << "the row stays";

    boxes.clear();
    t.Edit();
    // The check runs as the value is set, without waiting for a post: the field already reads "A"
    // again on the next line. The message carries the GroupMessage text given in Open.
    t.FieldByName("CODE")->SetAsString("AX");
    EXPECT_EQ(t.FieldByName("CODE")->AsString(), "A") << "the old code back";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("В группе с кодом A есть записи\nКод группы менять нельзя")) << boxes[0].toStdString();
    // Drops the edit that the refusal leaves open, so the window is not destroyed with a pending
    // change.
    t.Cancel();
}

TEST_F(TreeWindow_, ParentMakesAGroupAndUpdateWritesEveryPathUntilStopped)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    Select(w, "A");
    TXTable& t = *w->DataSet();
    ASSERT_TRUE(t.Locate("CODE", {"r1"}));
    // Acts on the current row, which is why r1 is located first. Both the flag in the database and
    // the node in the tree must follow.
    w->MakeGroup();
    EXPECT_EQ(Db.Scalar("SELECT FLAG FROM ITEMS WHERE CODE = 'r1'").toString(), "T");
    EXPECT_NE(w->Pane()->Tree()->Tree.FindNode("r1"), nullptr) << "its node under the group";

    // The first top node stands for all records. With A still chosen the dataset would not hold
    // r3, which lies in B and is checked at the end.
    w->Pane()->SelectNode(w->Pane()->Tree()->Tree.TopNodes()[0]);
    QApplication::processEvents();
    int visited = 0;
    // The callback answers whether to stop. Its first call gives 1 > 1, false, and one record is
    // written; the second gives 2 > 1, true, and the run ends with false as its result. Exactly
    // one path filled also shows that MakeGroup wrote none.
    EXPECT_FALSE(w->UpdatePaths([&] { return ++visited > 1; })) << "stopped after the first record";
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ITEMS WHERE FPATH IS NOT NULL").toInt(), 1)
        << "the visited record keeps its new path";
    EXPECT_TRUE(w->UpdatePaths());
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM ITEMS WHERE CODE = 'r3'").toString(), "B/r3");
}

TEST_F(TreeWindow_, ParentAsksWhereARowOfNoGroupBecomesAGroup)
{
    // No group has the code ZZ, so r8 belongs nowhere and MakeGroup cannot tell where its node
    // should go.
    Db.Exec("INSERT INTO ITEMS (CODE, GRP, NAME) VALUES ('r8', 'ZZ', 'Сирота')");
    enum Place { None, UnderTop, BesideTop };
    // The choice is the index of the dialog's alternative, with -1 for dismissing the dialog. The
    // other fields are the flag, the group and the node's place expected after it.
    struct Case {
        int choice;
        const char* flag;
        const char* group;
        Place place;
    } const cases[] = {
        {-1, "", "ZZ", None}, {0, "", "ZZ", None}, {1, "T", "", UnderTop}, {2, "T", "ZZ", BesideTop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Undoes what the previous pass wrote, so that each choice starts from the same plain row
        // with no group of its own.
        Db.Exec("UPDATE ITEMS SET FLAG = NULL, GRP = 'ZZ' WHERE CODE = 'r8'");
        TTfTreeForm* w = Open();
        ASSERT_NE(w, nullptr);
        TGroupTree& tree = w->Pane()->Tree()->Tree;
        // A row whose group does not exist is found under no group node, so the node of all
        // records must be chosen before locating it.
        w->Pane()->SelectNode(tree.TopNodes()[0]);
        QApplication::processEvents();
        TXTable& t = *w->DataSet();
        ASSERT_TRUE(t.Locate("CODE", {"r8"}));
        QStringList asked;
        // The handler has to be in place before MakeGroup, which does not return until the dialog
        // is answered. The captured locals are still alive then, as the dialog runs inside that
        // call.
        OnModal<TFAskChoice>([&](TFAskChoice* dialog) {
            asked << dialog->windowTitle() << dialog->AskLabel->text() << dialog->Alternatives()
                  << QString::number(dialog->ItemIndex());
            if (c.choice == 0)
                SaveScreenshot(dialog, "tftree_parent_choice");
            // Dismissing the dialog must have the same outcome as its first alternative, the
            // refusal: the first two cases expect the same flag, group and missing node.
            if (c.choice < 0) {
                dialog->reject();
                return;
            }
            dialog->SetItemIndex(c.choice);
            dialog->OkButton->click();
        });
        w->MakeGroup();
        // The closing "0" is the index chosen when the dialog appears, so accepting it unchanged
        // leaves the row as it was.
        EXPECT_EQ(asked, (QStringList{"Создание группы", "Эта строка не отнесена ни к одной группе",
                                      "Отказаться от формирования группы", "Отнести строку к корневой группе",
                                      "Создать группу на нулевом уровне", "0"}));
        // COALESCE and the trimming let a NULL flag, or one padded with blanks, compare equal to
        // the empty text of the refused cases.
        EXPECT_EQ(Db.Scalar("SELECT COALESCE(FLAG, '') FROM ITEMS WHERE CODE = 'r8'").toString().trimmed(), c.flag);
        EXPECT_EQ(Db.Scalar("SELECT GRP FROM ITEMS WHERE CODE = 'r8'").toString(), c.group);
        const TGroupNode* node = tree.FindNode("r8");
        if (c.place == None) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        // Choice 1 empties GRP and hangs the node under the second top node. Choice 2 keeps ZZ and
        // gives a node without a parent, whose row is above 1 because rows 0 and 1 are taken by
        // the fixed nodes.
        if (c.place == UnderTop)
            EXPECT_EQ(node->Parent, tree.TopNodes()[1]);
        else
            EXPECT_TRUE(!node->Parent && node->Row > 1) << "beside the top group node";
        EXPECT_EQ(t.FieldByName("CODE")->AsString(), "r8") << "the grid stays on the row";
    }
}

TEST_F(TreeWindow_, PathsAreWrittenOnClosingWhenTheTreeSaysSo)
{
    TTfTreeForm* w = Open(true);
    ASSERT_NE(w, nullptr);
    // All records are chosen so that the paths of rows deep in the tree are written too; r2 lies
    // in A1 and would be out of reach from the starting selection.
    w->Pane()->SelectNode(w->Pane()->Tree()->Tree.TopNodes()[0]);
    QApplication::processEvents();
    // Asks the window whether it may close without closing it. The paths must already be written
    // by the time it answers.
    EXPECT_TRUE(w->CloseQuery());
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM ITEMS WHERE CODE = 'r2'").toString(), "A/A1/r2");
}

TEST_F(TreeWindow_, AGroupIsRenamedInPlaceThroughItsRecord)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    QAction* edit = w->Pane()->Menu()->findChild<QAction*>("EditGroupItem");
    ASSERT_NE(edit, nullptr) << "\"Изменить\" in the tree's menu";
    EXPECT_EQ(edit->text(), "Изменить");
    // This node is no record, so there is nothing to rename. The item stays in the menu but is
    // disabled.
    w->Pane()->SelectNode(w->Pane()->Tree()->Tree.TopNodes()[0]);
    QApplication::processEvents();
    EXPECT_FALSE(edit->isEnabled()) << "not on the node of all records";
    Select(w, "A1");
    EXPECT_TRUE(edit->isEnabled());

    TGroupTree& tree = w->Pane()->Tree()->Tree;
    const QModelIndex index = tree.IndexOf(tree.FindNode("A1"));
    ASSERT_TRUE(tree.flags(index) & Qt::ItemIsEditable);
    // This is the call a view makes when its in-place editor is committed, so the test covers
    // renaming without typing. The new name must arrive in the record's NAME as well as in the
    // node.
    ASSERT_TRUE(tree.setData(index, QStringLiteral("Сталь"))) << boxes.join("\n").toStdString();
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM ITEMS WHERE CODE = 'A1'").toString(), "Сталь");
    EXPECT_EQ(tree.FindNode("A1")->Text, "Сталь");
    w->Pane()->Menu()->popup(w->Pane()->Tree()->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    SaveScreenshot(w, "tftree_renamed");
    w->Pane()->Menu()->hide();
    EXPECT_FALSE(tree.flags(tree.IndexOf(tree.TopNodes()[0])) & Qt::ItemIsEditable) << "fixed nodes stay";
}

TEST_F(TreeWindow_, RowsAndGroupsAreDroppedIntoOtherGroups)
{
    // The extra button is what makes the window offer dragging; the test without it expects the
    // tree to drag nothing.
    TTfTreeForm* w = Open(false, {"MOVE_TO"});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->TreeDragsNodes()) << "\"MOVE_TO\" offered: nodes may be dragged";
    TGroupTree& tree = w->Pane()->Tree()->Tree;
    TXTable& t = *w->DataSet();
    Select(w, "A");

    // A row onto the group it is in: nothing, silently.
    boxes.clear();
    // DropRecordOn takes the current row of the dataset and is told only the target, so the row
    // must be located before each drop.
    ASSERT_TRUE(t.Locate("CODE", {"r1"}));
    w->DropRecordOn(tree.FindNode("A"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Db.Scalar("SELECT GRP FROM ITEMS WHERE CODE = 'r1'").toString(), "A");

    // Onto another group: the group and the path follow.
    ASSERT_TRUE(t.Locate("CODE", {"r1"}));
    w->DropRecordOn(tree.FindNode("B"));
    EXPECT_EQ(Db.Scalar("SELECT GRP FROM ITEMS WHERE CODE = 'r1'").toString(), "B");
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM ITEMS WHERE CODE = 'r1'").toString(), "B/r1");

    // A group onto its own subgroup: refused.
    boxes.clear();
    // A1 lies inside A, so this move would make A its own ancestor. It must end with one message
    // and with A's GRP still empty.
    w->DropGroupOn(tree.FindNode("A"), tree.FindNode("A1"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Заголовок не может войти в состав своей группы"));
    EXPECT_EQ(Db.Scalar("SELECT GRP FROM ITEMS WHERE CODE = 'A'").toString(), "");

    // A group onto another: its record moves and its subtree's paths follow.
    w->DropGroupOn(tree.FindNode("A1"), tree.FindNode("B"));
    EXPECT_EQ(Db.Scalar("SELECT GRP FROM ITEMS WHERE CODE = 'A1'").toString(), "B");
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM ITEMS WHERE CODE = 'A1'").toString(), "B/A1");
    ASSERT_NE(tree.FindNode("A1"), nullptr);
    EXPECT_EQ(tree.FindNode("A1")->Parent, tree.FindNode("B")) << "the node under its new group";
    SaveScreenshot(w, "tftree_after_drops");
}

TEST_F(TreeWindow_, WithoutMoveToTheTreeDragsNothingAndNewRecordsStartInTheNameColumn)
{
    // No "MOVE_TO" button this time, and a panel width of 260 set in the description before the
    // window is built.
    TTfTreeForm* w = Open(false, {}, 260);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->TreeDragsNodes()) << "\"kfg_MoveTo\" on by default, \"MOVE_TO\" not offered";
    EXPECT_FALSE(w->Pane()->Tree()->dragEnabled());
    EXPECT_FALSE(w->FindToolButton("PARENT")->isHidden());
    EXPECT_EQ(w->NewRecordColumn(), 2) << "code and group are the tree's: NAME is the first of the rest";
    TXTable& t = *w->DataSet();
    t.Insert();
    // Column indexes count from 0, so with the code and the group before it NAME is number 2, and
    // the insertion itself must move the grid's cursor there.
    EXPECT_EQ(w->Grid()->SelectedIndex(), 2);
    t.Cancel();
    const int width = w->findChild<QWidget*>("Panel1")->width();
    EXPECT_NEAR(width, 260, 8) << "the tree panel as wide as it was left";
}

TEST_F(TreeWindow_, TheTreeStandsUnderTheCalendarOrOnItsOwnTab)
{
    AddDate();
    TTfTreeForm* w = Open(false, {}, -1, [](TTfInfo& info) {
        info.Calendar.DateField = "D";
        info.Calendar.CalendarShown = true;
    });
    ASSERT_NE(w, nullptr);
    auto* pages = w->findChild<QTabWidget*>("Panel1Pages");
    ASSERT_NE(pages, nullptr);
    QWidget* calendar = pages->findChild<QWidget*>("tsCalendar");
    QWidget* own = pages->findChild<QWidget*>("tsTree");
    ASSERT_TRUE(calendar && own);
    QAction* place = w->Pane()->Menu()->findChild<QAction*>("TreePlaceItem");
    ASSERT_NE(place, nullptr) << "offered while the calendar may be shown";
    TGroupTree& tree = w->Pane()->Tree()->Tree;
    // The menu item's text names the place the tree would go to, so it is the opposite of where
    // the tree stands. The tree's own tab is visible just when the tree is not under the calendar.
    const auto stands = [&](bool underCalendar, const char* text) {
        EXPECT_EQ(w->Pane()->parentWidget(), underCalendar ? calendar : own);
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(own)), !underCalendar);
        EXPECT_EQ(place->text(), text);
    };
    {
        SCOPED_TRACE("opened on its own tab");
        stands(false, "Под календарем");
        EXPECT_TRUE(place->isVisible());
    }
    // Chosen so that the move, which changes the pane's parent, has a selection to lose.
    Select(w, "A1");

    place->trigger();
    {
        SCOPED_TRACE("moved under the calendar");
        stands(true, "На своей закладке");
        EXPECT_EQ(pages->currentWidget(), calendar);
        ASSERT_NE(tree.Selected(), nullptr);
        EXPECT_EQ(tree.Selected(), tree.FindNode("A1")) << "the group chosen again after the move";
    }
    SaveScreenshot(w, "tftree_under_calendar");

    // The calendar hidden: the tree back on its tab, the place remembered.
    ASSERT_TRUE(w->Commands().Run(TfCmd::Calendar));
    EXPECT_FALSE(w->CalendarOn());
    EXPECT_FALSE(place->isVisible());
    {
        SCOPED_TRACE("the calendar hidden");
        stands(false, "Под календарем");
        EXPECT_EQ(pages->currentWidget(), own);
    }
    // CalendarPageShown is 1 for a tree kept under the calendar and 0 for one on its own tab. It
    // stays 1 although the tree now stands on its tab, because hiding the calendar is not a choice
    // of place.
    EXPECT_EQ(w->Info()->CalendarPageShown, 1);
    // Shown again: the tree follows the remembered place.
    ASSERT_TRUE(w->Commands().Run(TfCmd::Calendar));
    EXPECT_TRUE(place->isVisible());
    {
        SCOPED_TRACE("the calendar shown again");
        stands(true, "На своей закладке");
    }
    EXPECT_EQ(tree.Selected(), tree.FindNode("A1"));

    // Closing keeps where the tree stands.
    place->trigger();
    w->close();
    EXPECT_EQ(w->Info()->CalendarPageShown, 0);
}

TEST_F(TreeWindow_, TheTreeOpensUnderTheCalendarWhereTheUserLeftIt)
{
    AddDate();
    // The description given here is the same for each opening and says nothing of the tree's
    // place, so a difference between openings can only come from what the user did before.
    const auto open = [this] {
        return Open(false, {}, -1, [](TTfInfo& info) {
            info.Calendar.DateField = "D";
            info.Calendar.CalendarShown = true;
        });
    };
    // How the window stands: the tree's parent, its own tab shown, the
    // calendar on, the place item's text and whether it is offered.
    const auto stands = [](TTfTreeForm* w) {
        // The state is joined into one text so that a mismatch shows the whole picture at once.
        // The parts are found afresh because each opening has a new window.
        auto* pages = w->findChild<QTabWidget*>("Panel1Pages");
        QWidget* calendar = pages->findChild<QWidget*>("tsCalendar");
        QWidget* own = pages->findChild<QWidget*>("tsTree");
        QAction* place = w->Pane()->Menu()->findChild<QAction*>("TreePlaceItem");
        QStringList seen;
        seen << (w->Pane()->parentWidget() == calendar ? "under the calendar" : "on its tab")
             << (pages->isTabVisible(pages->indexOf(own)) ? "tab shown" : "tab hidden")
             << (w->CalendarOn() ? "calendar on" : "calendar off") << (place ? place->text() : "no item")
             << (place && place->isVisible() ? "offered" : "not offered");
        // Adds a part that no expected text contains, so a tree placed on a calendar page that is
        // not in front fails the comparison.
        if (w->Pane()->parentWidget() == calendar && pages->currentWidget() != calendar)
            seen << "the calendar page not current";
        return seen.join(", ");
    };
    TTfTreeForm* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(stands(w), "on its tab, tab shown, calendar on, Под календарем, offered");
    w->Pane()->Menu()->findChild<QAction*>("TreePlaceItem")->trigger();
    w->close();

    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(stands(w), "under the calendar, tab hidden, calendar on, На своей закладке, offered")
        << "opened where it was left";
    EXPECT_EQ(w->Pane()->Tree()->Tree.Selected(), w->Pane()->Tree()->Tree.TopNodes()[1]) << "start group 1";
    SaveScreenshot(w, "tftree_opened_under_calendar");
    // Two things are kept from here on: the calendar is away and the tree belongs under it. The
    // next opening must respect both, showing the tree on its own tab without forgetting its
    // place.
    ASSERT_TRUE(w->Commands().Run(TfCmd::Calendar));  // the calendar put away
    w->close();
    EXPECT_EQ(w->Info()->CalendarPageShown, 1) << "the place is kept while the calendar is away";

    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(stands(w), "on its tab, tab shown, calendar off, Под календарем, not offered")
        << "without the calendar the tree keeps its own tab";
    // Bringing the calendar back is enough to move the tree under it, with no use of the menu
    // item, which proves that the place survived an opening without the calendar.
    ASSERT_TRUE(w->Commands().Run(TfCmd::Calendar));
    EXPECT_EQ(stands(w), "under the calendar, tab hidden, calendar on, На своей закладке, offered");
}

TEST_F(TreeWindow_, TheNodeStaysWhileTheTableCannotLeaveItsEdit)
{
    TTfTreeForm* w = Open();
    ASSERT_NE(w, nullptr);
    Select(w, "A");
    TXTable& t = *w->DataSet();
    t.Insert();
    t.FieldByName("NAME")->SetAsString("Без кода");  // the server refuses a row without its key
    boxes.clear();
    // Leaving the group needs the new row posted first. It has no CODE, the post fails, and the
    // choice of B must be taken back.
    Select(w, "B");
    EXPECT_EQ(boxes.size(), 1) << "the failed post is shown";
    TGroupTree& tree = w->Pane()->Tree()->Tree;
    EXPECT_EQ(tree.Selected(), tree.FindNode("A")) << "the tree stays on the group of the records shown";
    // The view keeps its own current index besides the model's selected node; if only one were
    // restored, the highlighted group would not match the records.
    EXPECT_EQ(w->Pane()->Tree()->currentIndex(), tree.IndexOf(tree.FindNode("A")));
    EXPECT_EQ(t.State(), dsInsert) << "the new row is kept for the user to finish";
    t.FieldByName("CODE")->SetAsString("r9");
    // With the code filled in, the same move posts the row and goes through. GRP is still A, taken
    // at the insertion, and not the group being moved to.
    Select(w, "B");
    EXPECT_EQ(tree.Selected(), tree.FindNode("B"));
    EXPECT_EQ(Db.Scalar("SELECT GRP FROM ITEMS WHERE CODE = 'r9'").toString(), "A") << "posted on the way";
}

TEST_F(TreeWindow_, ATreeWhoseGroupTableCannotBeOpenedLeavesTheOldTreeInForce)
{
    // The broken tree is not the default one, so the form opens normally on its own groups and the
    // failure comes only when the user switches to it.
    TTfTreeForm* w = Open(false, {}, -1, [](TTfInfo& info) {
        TTreeInfoItem* gone = KindsTree(info, "KIND");
        gone->GroupTable = "NO_SUCH_TABLE";
        gone->SetDefaultNormal(false);
    });
    ASSERT_NE(w, nullptr);
    Select(w, "A");
    const QStringList before = Codes(*w->DataSet());
    QComboBox* chooser = w->Pane()->Chooser();
    ASSERT_EQ(chooser->count(), 2);
    // A failed switch is reported by the result and must leave nothing half changed: the chooser's
    // text, the current tree, the chosen node and the grid's rows are all compared with the state
    // before.
    EXPECT_FALSE(w->Pane()->SwitchTree(chooser->findText("Виды")));
    EXPECT_EQ(chooser->currentText(), "Группы");
    EXPECT_EQ(w->Info()->GetCurrentTree()->Mode, 1);
    EXPECT_EQ(w->Pane()->Tree()->Tree.Selected(), w->Pane()->Tree()->Tree.FindNode("A"));
    EXPECT_EQ(Codes(*w->DataSet()), before) << "its selection in force";
}

TEST_F(TreeWindow_, GroupsOfASeparateTableAreEditedAndDraggedAsTheDescriptionAllows)
{
    struct Case {
        bool edit, move;
        int groupAccess;
    };
    // Editing and moving are first allowed one at a time with access 2, so that neither can be
    // mistaken for the other. The last case allows both, but access 4 has the read-only bit and
    // must switch both off.
    for (const Case c : {Case{true, false, 2}, Case{false, true, 2}, Case{true, true, 4}}) {
        SCOPED_TRACE(QStringLiteral("edit %1 move %2 access %3").arg(c.edit).arg(c.move).arg(c.groupAccess).toStdString());
        // Set before the form is opened, since the rights are to shape the menu and the tree as
        // the window is built.
        services.Access["GRPS"] = c.groupAccess;
        const bool readOnly = c.groupAccess & 4;
        // A different alias for each case gives each its own form, while the windows of the
        // earlier cases are still alive.
        const QString alias = QStringLiteral("GT%1%2%3").arg(c.edit).arg(c.move).arg(c.groupAccess);
        const TTfItemPtr item = Form(alias, "GOODS", [c](TTfInfo& info) {
            TTreeInfoItem* tree = GoodsByGrps(info);
            tree->AllowAddEdit = c.edit;
            tree->AllowMove = c.move;
            TTfToolItem* b = info.ToolBar.Add();
            b->ButtonId = "MOVE_TO"; // dragging offered
        });
        ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        auto* w = qobject_cast<TTfTreeForm*>(item->OpenWindow.data());
        ASSERT_NE(w, nullptr);
        // This form is not made through Open, so its window needs the same two steps here: no
        // deletion on close, and an entry in the list the fixture deletes.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        opened << w;
        w->resize(800, 380);
        w->show();
        QApplication::processEvents();
        TGroupTree& tree = w->Pane()->Tree()->Tree;
        ASSERT_NE(tree.FindNode("1"), nullptr) << "the groups of GRPS";
        // Where editing is not allowed the item is missing from the menu altogether, unlike the
        // node of all records, where it is only disabled.
        EXPECT_EQ(w->Pane()->Menu()->findChild<QAction*>("EditGroupItem") != nullptr, c.edit && !readOnly)
            << "\"Изменить\"";
        EXPECT_EQ(bool(tree.flags(tree.IndexOf(tree.FindNode("1"))) & Qt::ItemIsEditable), c.edit && !readOnly);
        EXPECT_EQ(w->TreeDragsNodes(), c.move && !readOnly) << "read-only by the rights to the group table";
        SaveScreenshot(w, QStringLiteral("tftree_mode2_%1").arg(alias));
    }
}

}  // namespace

// A form shown on its kinds (groups in a table of their own) still keeps the
// groups of its own table in order: codes, deletions and paths.
TEST_F(TreeWindow_, AGroupTreeNotShownStillChecksItsCodesAndWritesItsPaths)
{
    AddKinds();
    // The path is filled in beforehand so that there is something to correct: the change of code
    // below must rewrite its last part.
    Db.Exec("UPDATE ITEMS SET FPATH = 'A/r1' WHERE CODE = 'r1'");
    TTfTreeForm* w = Open(false, {}, -1, [](TTfInfo& info) {
        // Item 0 is the tree of own groups, which Open adds before calling this. It stops being
        // the default and the kinds become current, over the same GRP column, so the window shows
        // a tree other than the one whose rules are tested.
        info.Trees.GetItem(0)->SetDefaultNormal(false);
        info.Trees.GetItem(0)->TreeName = "Группы в себе";
        info.SetCurrentTree(KindsTree(info, "GRP"));
    });
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Info()->GetCurrentTree()->Mode, 2);
    TXTable& t = *w->DataSet();
    ASSERT_TRUE(t.Locate("CODE", {"A"}));
    EXPECT_THROW(t.Delete(), std::exception) << "a group row with records stays";
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ITEMS WHERE CODE = 'A'").toInt(), 1);

    boxes.clear();
    t.Edit();
    t.FieldByName("CODE")->SetAsString("AX");
    EXPECT_EQ(t.FieldByName("CODE")->AsString(), "A") << "the old code back";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("В группе с кодом A есть записи\nКод группы менять нельзя")) << boxes[0].toStdString();
    t.Cancel();

    ASSERT_TRUE(t.Locate("CODE", {"r1"}));
    t.Edit();
    // r1 is not a group with records, so its code may change. The path A/r1 becomes A/r7: the
    // group part stays and only the end follows the code.
    t.FieldByName("CODE")->SetAsString("r7");
    t.Post();
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM ITEMS WHERE CODE = 'r7'").toString(), "A/r7")
        << "the path's tail follows the code";
}

TEST_F(TreeWindow_, ANewRecordStandsAtTheTopOfEveryOtherTree)
{
    AddKinds();
    struct Case {
        const char* top;
        const char* kind;
    };
    // Z fits into KIND and is written as it is. The long code does not fit, and the field is
    // expected to hold a single blank instead of a cut code or an error.
    for (const Case c : {Case{"Z", "Z"}, Case{"A_TOP_CODE_LONGER_THAN_ITS_FIELD", " "}}) {
        TTfTreeForm* w = Open(false, {}, -1, [&c](TTfInfo& info) {
            TTreeInfoItem* kinds = KindsTree(info, "KIND");
            // Keeps the own groups as the current tree, so KIND belongs to a tree not shown and
            // gets its top code, while GRP takes the chosen group.
            kinds->SetDefaultNormal(false);
            kinds->TopGroupCode = c.top;
        });
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Info()->GetCurrentTree()->Mode, 1);
        Select(w, "A1");
        TXTable& t = *w->DataSet();
        t.Insert();
        EXPECT_EQ(t.FieldByName("GRP")->AsString(), "A1") << "the shown tree's group";
        EXPECT_EQ(t.FieldByName("KIND")->AsString(), c.kind) << c.top;
        t.Cancel();
    }
}

TEST_F(TreeWindow_, ARowWithAGeneratedCodeGetsItsPathOnceTheCodeIsKnown)
{
    Db.Exec("CREATE TABLE NUMS (ID INTEGER NOT NULL PRIMARY KEY, GRP INTEGER, NAME VARCHAR(30), FLAG CHAR(1), "
            "FPATH VARCHAR(60))");
    Db.Exec("CREATE GENERATOR G_NUMS");
    // GEN_ID with a step of 1 adds before it returns, so the first row inserted without an ID gets
    // 11.
    Db.Exec("SET GENERATOR G_NUMS TO 10");
    Db.Exec("CREATE TRIGGER NUMS_BI FOR NUMS BEFORE INSERT AS BEGIN "
            "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_NUMS, 1); END");
    Db.Exec("INSERT INTO NUMS VALUES (1, 0, 'Металл', 'T', '1')");
    TTblInfo nums;
    tfopen::Describe(nums, "NUMS",
                     {{"ID", 0, nullptr, false, "Код"}, {"GRP", 0, nullptr, false, "Группа"},
                      {"NAME", 1, nullptr, false, "Наименование"}, {"FLAG", 1, nullptr, false, "Группа?"},
                      {"FPATH", 1, nullptr, false, "Путь"}});
    nums.Fields.GetItem(0)->SubType = 15;
    AddTable(nums);
    const TTfItemPtr item = Form("NU", "NUMS", [](TTfInfo& info) {
        // GRP is an integer here and the top rows hold 0, so the tree must be told that 0 means
        // the top and not a group with that code.
        OwnGroupsTree(info, "ID")->TopGroupCode = "0";
    });
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
    auto* w = qobject_cast<TTfTreeForm*>(item->OpenWindow.data());
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    opened << w;
    w->show();
    Select(w, "1");
    TXTable& t = *w->DataSet();
    t.Insert();
    t.FieldByName("NAME")->SetAsString("Лист");
    // The row goes to the server without an ID and the trigger supplies it, so the path cannot be
    // put together before this post. It is written once 11 has been read back, giving 1/11.
    t.Post();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 11) << "the generated code read back";
    const TTfColumn* id = nullptr;
    for (const auto& column : w->Info()->Columns)
        if (column->FieldName == u"ID")
            id = column.get();
    ASSERT_NE(id, nullptr);
    // Checked both in the form's column and in the grid's, since the grid is where the user would
    // type.
    EXPECT_TRUE(id->ReadOnly) << "a generated code is not typed in";
    ASSERT_NE(id->GridColumn, nullptr);
    EXPECT_TRUE(id->GridColumn->GetReadOnly());
    EXPECT_EQ(Db.Scalar("SELECT FPATH FROM NUMS WHERE ID = 11").toString(), "1/11") << boxes.join("\n").toStdString();
    // Writing the path after the post must not leave the table in an edit the user never started.
    EXPECT_EQ(t.State(), dsBrowse);
}
