// The reference-book windows over real Firebird tables, offscreen, run
// through the catalogue's lookup: the plain window, the tree, detail and memo
// variants, their captions, rights, choosing and placement. The decisions are
// tested in tableforms/. Pictures go where TALVEK_SCREENSHOTS says.
#include "../tableforms/LookupOnlyWindows.h"
#include "../Screenshots.h"
#include "../tableforms/TfOpenFixture.h"

#include "common/ConfigAccess.h"
#include "controls/DBTreeView.h"
#include "documents/DocType.h"
#include "tableforms/PositionParams.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"
#include "controls/XDBGrid.h"
#include "tableforms/GroupTree.h"
#include "tableforms/InsList.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowServices.h"
#include "tableformswin/GroupTreePane.h"
#include "tableformswin/LookupForm.h"
#include "tableformswin/TfCtl.h"
#include "tableformswin/TfTreeForm.h"
#include "tableformswin/TfWndForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

namespace {

using namespace tfopen;

// The catalogue's windows: a lookup goes to the lender of the window library.
class TLookupOnly : public TLookupOnlyWindows {
public:
    // The service is looked up at each call and not kept, so it only has to be registered by the
    // time a lookup runs. The fixture does that in its constructor body, after this object has
    // been built as a member.
    bool RunLookup(const TTfLookupRun& run) override { return TService<ITfLookupWindow>::Get().Call(run); }
};

// Runs a lookup through the global catalogue against the test database and lets the test act on
// the real window. The tests count on four goods: row 1 in group 1, and rows 2, 15 and 20 in group
// 2. Two of them, 15 and 20, also belong to branch 1 within group 2, which the restriction test
// uses.
class LookupWindow_ : public TfOpenFixture {
protected:
    LookupWindow_()
    {
        RegisterLookupWindows();
        // The windows read further forms from the program's catalogue.
        FreeGlobalTfMan();
        // The catalogue was freed on the line before, so this call works on a new one, bound to
        // the file in the test's own directory and not to forms of an earlier test.
        GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
        GlobalTfMan().Tables = &GlobalTblMan();
        Db.Exec("INSERT INTO GRPS VALUES (2, 'Метизы')");
        Db.Exec("INSERT INTO GOODS VALUES (20, 'Винт', 2, 1)");
    }
    // The hook goes first: the one that Run leaves behind captures locals of a finished call by
    // reference and must not be called again. The windows and the catalogue follow.
    ~LookupWindow_() override
    {
        SetLookupModalHook(nullptr);
        ReleaseLookupWindows();
        FreeGlobalTfMan();
    }
    // Runs the lookup of the form with the hand on the shown window.
    bool Run(const QString& alias, TXTable& dataSet, const std::function<void(TLookupForm*)>& hand,
             QObject* caller = nullptr, const TRestrictInfo* restriction = nullptr)
    {
        // Stays false when the lookup ends before it has a window; the check below then prints the
        // message boxes collected on the way, which usually name the cause.
        bool shown = false;
        // The hook acts in the user's place: it gives the window a fixed size, lets pending events
        // run so that the layout is settled, and then passes it to the hand. The captures by
        // reference hold because the lookup finishes inside this call.
        SetLookupModalHook([&](TLookupForm* w) {
            shown = true;
            w->resize(720, 380);
            QApplication::processEvents();
            hand(w);
        });
        // Makes the catalogue read its forms again, so a form described since the previous Run is
        // found too.
        GlobalTfMan().SetLoaded(false);
        const bool chosen = GlobalTfMan().Lookup(dataSet, caller, nullptr, nullptr, restriction, alias);
        EXPECT_TRUE(shown) << boxes.join("\n").toStdString();
        return chosen;
    }
    // Walks the data set itself, so its cursor is left at the end. A test that needs a certain row
    // afterwards has to locate it again.
    static QStringList Rows(TXTable& t, int field = 0)
    {
        QStringList rows;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.Fields(field)->AsString();
        return rows;
    }
    // Declared before the scope that takes its address, so the scope is destroyed first and the
    // service never points to a destroyed object.
    TLookupOnly windows;
    TServiceScope<ITfFormWindows> windowsScope{&windows};
};

// The hand notes the caption and the button's state while the window lives, and the test compares
// them after the lookup. The chosen row is read from the caller's data set, not from the window's.
TEST_F(LookupWindow_, TheRowIsChosenByEnterAndTheCaptionNamesTheForm)
{
    Form("F1", "GOODS");
    TXTable dataSet;
    QString caption;
    bool editEnabled = false;
    const bool chosen = Run("F1", dataSet, [&](TLookupForm* w) {
        caption = w->windowTitle();
        editEnabled = w->Button("EditBtn")->isEnabled();
        // Three rows come from the base fixture and the fourth, 20, from this fixture's
        // constructor.
        EXPECT_EQ(w->Grid()->model()->rowCount(), 4);
        w->DataSet()->Locate("ID", {15});
        SaveScreenshot(w, "lookup_plain");
        QTest::keyClick(w->Grid(), Qt::Key_Return);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dataSet.FieldByName("ID")->AsInteger(), 15) << "the data set stands on the chosen row";
    EXPECT_EQ(caption, "Справочник: Форма F1");
    EXPECT_TRUE(editEnabled);

    // Cancel: nothing chosen.
    TXTable again;
    // Uses a new data set, so nothing of the first choice can influence the second lookup.
    EXPECT_FALSE(Run("F1", again, [](TLookupForm* w) { w->Button("CancelBtn")->click(); }));
}

// Two different ways of losing the edit command. With access 4 the button stays but is disabled,
// the menu item disappears and the screen form is offered for viewing. With a partial lookup the
// button itself is hidden, even though the access has been changed to 2.
TEST_F(LookupWindow_, ReadOnlyAccessAndPartialLookupsTakeTheEditCommandsAway)
{
    Form("F1", "GOODS", [](TTfInfo& info) { info.ScreenForms = "SF_GOODS"; });
    services.Access["F1"] = 4;
    TXTable dataSet;
    Run("F1", dataSet, [&](TLookupForm* w) {
        EXPECT_FALSE(w->Button("EditBtn")->isEnabled());
        EXPECT_FALSE(w->Item("EditItem")->isVisible());
        EXPECT_EQ(w->Item("ScreenFormItem")->text(), "Просмотр в экранной форме");
        w->reject();
    });

    services.Access["F1"] = 2;
    TXTable partial;
    // The condition is true for every row, so the filter takes nothing away; its name is what
    // marks the lookup as partial.
    partial.ServFilters.Add("1=1")->Name = "PartialLookup";
    Run("F1", partial, [&](TLookupForm* w) {
        EXPECT_TRUE(w->Button("EditBtn")->isHidden()) << "a partial lookup edits nothing";
        w->reject();
    });
}

TEST_F(LookupWindow_, OnAnEmptySetTheButtonAndEnterBeepAndKeepTheWindow)
{
    Form("F1", "GOODS", [](TTfInfo& info) {
        // No goods row has group 99, so the form's own restriction produces the empty set. Both
        // counts have to be 1 for the single field and value pair to apply.
        info.Restrict.KeyFields[0] = "GRP";
        info.Restrict.KeyVals[0] = "99";
        info.Restrict.NumKeyFields = info.Restrict.NumKeyVals = 1;
    });
    TXTable dataSet;
    // The value -1 is no dialog result used here, so a hand that did not get this far cannot pass
    // for a window that stayed open.
    int afterOk = -1, afterEnter = -1;
    bool openAfterOk = false, openAfterEnter = false;
    EXPECT_FALSE(Run("F1", dataSet, [&](TLookupForm* w) {
        ASSERT_TRUE(w->DataSet()->IsEmpty());
        w->Button("OkBtn")->click();
        // A result of 0 is QDialog::Rejected and also the value of a dialog that has not been
        // closed, so visibility is noted with it to tell the two apart.
        afterOk = w->result();
        openAfterOk = w->isVisible();
        QTest::keyClick(w->Grid(), Qt::Key_Enter);
        afterEnter = w->result();
        openAfterEnter = w->isVisible();
        w->reject();
    })) << "nothing chosen";
    EXPECT_EQ(afterOk, 0) << "the button beeps";
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(afterEnter, 0) << "Enter beeps as the button does";
    EXPECT_TRUE(openAfterEnter);

    // With rows, Enter chooses the current one.
    Form("F2", "GOODS");
    TXTable rows;
    EXPECT_TRUE(Run("F2", rows, [&](TLookupForm* w) {
        w->DataSet()->Locate("ID", {2});
        QTest::keyClick(w->Grid(), Qt::Key_Return);
    }));
    EXPECT_EQ(rows.FieldByName("ID")->AsInteger(), 2);
}

// Checks the minimum size against the panels that must fit, then that a smaller resize is held at
// that minimum, and last the vertical place of the buttons at several heights.
TEST_F(LookupWindow_, TheWindowShrinksNoFurtherThanItsButtonsAndKeepsThemCentred)
{
    Form("F1", "GOODS");
    TXTable dataSet;
    Run("F1", dataSet, [&](TLookupForm* w) {
        const QSize minimum = w->minimumSize();
        EXPECT_GE(minimum.width(), w->findChild<QWidget*>("ControlPanel")->minimumSizeHint().width())
            << "the bottom line's controls fit";
        EXPECT_GT(minimum.height(), w->findChild<QWidget*>("ControlPanel2")->sizeHint().height())
            << "the buttons fit";
        EXPECT_LE(minimum.width(), 720);
        // Asks for less than the minimum in both directions; Qt limits a resize to the widget's
        // minimum size.
        w->resize(100, 100);
        QApplication::processEvents();
        EXPECT_GE(w->width(), minimum.width());
        EXPECT_GE(w->height(), minimum.height());
        auto* right = w->findChild<QWidget*>("RightPanel");
        auto* find = w->findChild<QWidget*>("FindPanel");
        auto* buttons = w->findChild<QWidget*>("ControlPanel2");
        // Centred below the find panel, the odd pixel left below.
        for (int height : {600, 601, 602, 603}) {
            // Four neighbouring heights give both even and odd free space, so the rounding of the
            // centring is covered as well.
            w->resize(720, height);
            QApplication::processEvents();
            EXPECT_EQ(find->y(), 0);
            // Integer division rounds the upper gap down. With 301 free pixels under the find
            // panel, 150 go above the buttons and 151 stay below them.
            EXPECT_EQ(buttons->y(), find->height() + (right->height() - find->height() - buttons->height()) / 2)
                << height;
        }
        w->reject();
    });
}

TEST_F(LookupWindow_, ThePlacementIsSavedUnlessTheCreatorSaysNot)
{
    Form("F1", "GOODS");
    // The round without saving comes first, while the form has no stored position and LookupLeft
    // can still be expected to be -1.
    for (bool noSave : {true, false}) {
        TXTable dataSet;
        // The two start values differ from each other and from -1, so if the hand does not run,
        // the comparison fails in both rounds.
        int saved = -2, left = -3;
        Run("F1", dataSet, [&](TLookupForm* w) {
            w->setGeometry(40, 50, 600, 300);
            // Has to be set before FormClose, the call after which the stored position is read.
            w->NoSavePosition = noSave;
            // Read back from the window and not assumed to be 40, so the comparison uses the
            // position that the window really has.
            left = w->geometry().left();
            w->FormClose();
            saved = w->Info()->LookupLeft;
            w->accept();
        });
        EXPECT_EQ(saved, noSave ? -1 : left) << noSave;
    }
}

// Reads the rows before and after a group is selected: all four goods at first, then the three of
// group 2. The cast to TFTreeLookup also checks that a form with a tree description gets the tree
// variant of the window.
TEST_F(LookupWindow_, TheTreeSelectsTheGroupsRecordsAndChoosesAGroupRecordOfItsOwnTable)
{
    Form("FT", "GOODS", [](TTfInfo& info) { GoodsByGrps(info); });
    TXTable dataSet;
    QStringList all, second;
    QString status;
    Run("FT", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TFTreeLookup*>(form);
        ASSERT_NE(w, nullptr);
        TGroupTree& tree = w->Tree()->Tree;
        ASSERT_NE(tree.FindNode("2"), nullptr) << "the groups of the group table";
        all = Rows(*w->DataSet());
        w->Tree()->setCurrentIndex(w->Tree()->IndexOf(tree.FindNode("2")));
        // Lets the work that follows a change of the current node finish before the rows are read.
        QApplication::processEvents();
        second = Rows(*w->DataSet());
        EXPECT_TRUE(w->TreeChooser()->parentWidget()->isHidden()) << "one tree: no chooser";
        SaveScreenshot(w, "lookup_tree");
        w->reject();
    });
    EXPECT_EQ(all, (QStringList{"1", "2", "15", "20"}));
    EXPECT_EQ(second, (QStringList{"2", "15", "20"}));
}

TEST_F(LookupWindow_, ARestrictionOneValueLongerThanItsKeysOpensTheTreeOnThatGroup)
{
    Form("FT", "GOODS", [](TTfInfo& info) { GoodsByGrps(info); });
    TRestrictInfo restriction;
    restriction.KeyFields[0] = "X_BRANCH_OFFICE";
    restriction.NumKeyFields = 1;
    // The first value belongs to the only key field, the branch; the second has no field of its
    // own and names group 2. Row 2 is in that group too but not in branch 1, so just 15 and 20
    // remain.
    restriction.KeyVals = {"1", "2", "", ""};
    restriction.NumKeyVals = 2;
    QString selected;
    QStringList rows;
    TXTable dataSet;
    Run(
        "FT", dataSet, [&](TLookupForm* form) {
            auto* w = qobject_cast<TFTreeLookup*>(form);
            ASSERT_NE(w, nullptr);
            selected = w->Tree()->Tree.GetSelectedKey();
            rows = Rows(*w->DataSet());
            w->reject();
        },
        nullptr, &restriction);
    EXPECT_EQ(selected, "2") << "the value after the last key field names the group";
    EXPECT_EQ(rows, (QStringList{"15", "20"})) << "the group's records of the restricted branch";
}

// Covers OK pressed on a tree node in two cases. In ITEMS the groups are records of the form's own
// table, so a node can be chosen; in GOODS they come from GRPS, so a node gives no record to
// return and the window must not be accepted.
TEST_F(LookupWindow_, OkOnAGroupOfItsOwnTableChoosesTheGroupsRecordInItsParentGroup)
{
    AddItems();
    Form("FI", "ITEMS", [](TTfInfo& info) { OwnGroupsTree(info, "CODE"); });
    TXTable dataSet;
    QString shownGroup;
    const bool chosen = Run("FI", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TFTreeLookup*>(form);
        ASSERT_NE(w, nullptr);
        TGroupTree& tree = w->Tree()->Tree;
        w->Pane()->SelectNode(tree.FindNode("A1"));
        QApplication::processEvents();
        EXPECT_EQ(Rows(*w->DataSet()), QStringList{"r2"}) << "the group's records";
        // Set before OkTreeClick so that the choice is taken from the tree's node and not from the
        // grid's row.
        w->TreeActive = true;
        w->OkTreeClick();
        // Read after the choice. Group A1 is itself a record inside group A, so the tree has moved
        // up from A1 to A to show that record.
        shownGroup = tree.GetSelectedKey();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dataSet.FieldByName("CODE")->AsString(), "A1") << "the group's own record";
    EXPECT_EQ(shownGroup, "A") << "the tree stands on the group above it";

    // Groups of a separate table are no records of the form: a beep.
    Form("FT", "GOODS", [](TTfInfo& info) { GoodsByGrps(info); });
    TXTable goods;
    EXPECT_FALSE(Run("FT", goods, [&](TLookupForm* form) {
        auto* w = qobject_cast<TFTreeLookup*>(form);
        ASSERT_NE(w, nullptr);
        w->Pane()->SelectNode(w->Tree()->Tree.FindNode("2"));
        w->TreeActive = true;
        w->OkTreeClick();
        // Checked before reject, which would set the result itself and hide an acceptance.
        EXPECT_NE(w->result(), QDialog::Accepted);
        w->reject();
    }));
}

// The table form opened from a tree lookup ("Редактировать в табличной форме").
class TreeWindowOfLookup_ : public LookupWindow_ {
protected:
    // The base constructor has already registered the lookup windows; these tests also open the
    // table form from a lookup and therefore need its windows too.
    TreeWindowOfLookup_() { RegisterTfWindows(); }
    // Runs before the base destructor, so the table windows and their hook are gone before the
    // lookup windows are released.
    ~TreeWindowOfLookup_() override
    {
        SetTfModalHook(nullptr);
        ReleaseTfWindows();
    }
    // GOODS by GRPS twice: "Группы" by filter, starting on group 1, and
    // "Ключом" by key restriction; the lookup opens on the second when asked.
    void TwoTrees(bool lookupOnKey = false)
    {
        Form("FS", "GOODS", [lookupOnKey](TTfInfo& info) {
            // Each item is completely set up before the next one is added, so the first pointer is
            // not used after the second call.
            TTreeInfoItem* byFilter = GoodsByGrps(info);
            byFilter->StartGroup = 2;
            // The two SetDefaultLookup calls get opposite values, so exactly one tree is the
            // lookup's default. With lookupOnKey true that is «Ключом», otherwise «Группы».
            byFilter->SetDefaultLookup(!lookupOnKey);
            TTreeInfoItem* byKey = GoodsByGrps(info);
            byKey->TreeName = "Ключом";
            byKey->GroupingMode = 1;
            // The table window does not open on this tree by default, whichever tree the lookup
            // uses. ALookupTreeOnTheKeyRestrictionOpensATreeWindow relies on this when it expects
            // «Группы» in the window.
            byKey->SetDefaultNormal(false);
            byKey->SetDefaultLookup(lookupOnKey);
        });
    }
    // Gives the key for a group and "node" with its place for the other nodes, so a group's key
    // cannot be mistaken for a service node. Group 2 reads "2", while the node with all records
    // reads "node 0".
    static QString Selected(TGroupTreePane* pane)
    {
        const TGroupTree& tree = pane->Tree()->Tree;
        const int place = NodePlace(tree, tree.Selected());
        return place == 2 ? tree.GetSelectedKey() : QStringLiteral("node %1").arg(place);
    }
    static void Switch(TGroupTreePane* pane, const QString& name)
    {
        // The name must be the chooser's exact text; findText gives -1 for an unknown one. A
        // failed ASSERT leaves just this helper, so the calling test goes on.
        ASSERT_TRUE(pane->SwitchTree(pane->Chooser()->findText(name))) << name.toStdString();
        QApplication::processEvents();
    }
};

// Follows the selected group in both directions: the lookup goes to group 2, the table window must
// start there, and after the window moves to group 1 and closes, the lookup must stand on 1.
TEST_F(TreeWindowOfLookup_, TheTreeWindowStartsOnTheLookupsGroupAndBringsItsOwnBack)
{
    Form("FT", "GOODS", [](TTfInfo& info) { GoodsByGrps(info); });
    QString start, back;
    QStringList inLookup, inWindow, backInLookup;
    // Set before Run because EditBtnClick opens the table window from inside the lookup's hand, so
    // this hook runs nested in that one.
    SetTfModalHook([&](TTfWndForm* form) {
        auto* w = qobject_cast<TTfTreeForm*>(form);
        ASSERT_NE(w, nullptr) << "the form's tree window";
        w->resize(800, 380);
        w->show();
        QApplication::processEvents();
        start = Selected(w->Pane());
        inWindow = Rows(*w->DataSet());
        SaveScreenshot(w, "lookup_tree_window_follows");
        // A group other than the one the window started on, so the lookup's later position can
        // come only from the window.
        w->Pane()->SelectNode(w->Pane()->Tree()->Tree.FindNode("1"));
        QApplication::processEvents();
        w->close();
    });
    TXTable dataSet;
    Run("FT", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TFTreeLookup*>(form);
        ASSERT_NE(w, nullptr);
        w->Pane()->SelectNode(w->Tree()->Tree.FindNode("2"));
        QApplication::processEvents();
        inLookup = Rows(*w->DataSet());
        // Returns after the table window has been closed by its hook, so the lookup's group and
        // rows can be read directly afterwards.
        w->EditBtnClick(0);
        back = Selected(w->Pane());
        backInLookup = Rows(*w->DataSet());
        SaveScreenshot(w, "lookup_tree_led_back");
        w->reject();
    });
    EXPECT_EQ(inLookup, (QStringList{"2", "15", "20"})) << "choosing a group selects its records";
    EXPECT_EQ(start, "2") << "the window starts where the lookup's tree stands";
    EXPECT_EQ(inWindow, (QStringList{"2", "15", "20"}));
    EXPECT_EQ(back, "1") << "closing brings the lookup's tree to the window's group";
    EXPECT_EQ(backInLookup, QStringList{"1"});
}

// The table form opened from a lookup whose table has a unique first field
// starts on the lookup's row and offers "Выбор без возврата к форме выбора"
// (Ctrl+W): the row chosen there is the lookup's choice and both windows
// close. Closed otherwise, it leaves the lookup open on its row; a chosen
// row the lookup no longer shows is told.
TEST_F(TreeWindowOfLookup_, CtrlWInTheTableFormChoosesItsRowForTheLookup)
{
    Form("FW", "GOODS");
    // Both rounds move the window from row 2 to row 15. The first ends with the command and must
    // choose; the second just closes and must leave the lookup open on row 15.
    for (const bool ctrlW : {true, false}) {
        SCOPED_TRACE(ctrlW);
        QString startRow;
        SetTfModalHook([&](TTfWndForm* w) {
            w->show();
            QApplication::processEvents();
            // Noted before the Locate below moves the cursor, so it shows the row the window was
            // opened on.
            startRow = w->DataSet()->FieldByName("ID")->AsString();
            QAction* choose = w->findChild<QAction*>("ChooseWithoutReturn");
            ASSERT_TRUE(choose);
            EXPECT_EQ(choose->text(), "Выбор без возврата к форме выбора");
            EXPECT_EQ(choose->shortcut(), QKeySequence("Ctrl+W"));
            EXPECT_TRUE(w->PopupMenu()->actions().contains(choose));
            if (ctrlW) {
                SaveScreenshot(w, "lookup_table_form_choose_without_return");
                // Brings the menu items up to date before the menu is sized by its hint, so the
                // picture shows the items as they are offered.
                w->UpdatePopupState();
                w->PopupMenu()->resize(w->PopupMenu()->sizeHint());
                SaveScreenshot(w->PopupMenu(), "lookup_table_form_choose_without_return_menu");
            }
            w->DataSet()->Locate("ID", {15});
            if (ctrlW)
                choose->trigger();
            else
                w->close();
        });
        TXTable dataSet;
        QString lookupRow;
        bool stillOpen = false;
        const bool chosen = Run("FW", dataSet, [&](TLookupForm* w) {
            w->DataSet()->Locate("ID", {2});
            w->EditBtnClick(0);
            lookupRow = w->DataSet()->FieldByName("ID")->AsString();
            // The result is what tells that the command has accepted the lookup from within the
            // table window.
            stillOpen = w->result() != QDialog::Accepted;
            // Rejecting an accepted dialog would replace its result, so reject is called just when
            // the lookup is still waiting.
            if (stillOpen)
                w->reject();
        });
        EXPECT_EQ(startRow, "2") << "on the lookup's row";
        EXPECT_EQ(lookupRow, "15") << "the lookup stands on the window's row";
        EXPECT_EQ(chosen, ctrlW);
        EXPECT_EQ(stillOpen, !ctrlW);
        if (ctrlW)
            EXPECT_EQ(dataSet.FieldByName("ID")->AsString(), "15");
        EXPECT_FALSE(boxes.join("\n").contains("не найдена")) << boxes.join("\n").toStdString();
    }

    // The row chosen there is gone from the server meanwhile: the lookup,
    // read again, cannot stand on it, says so and stays open.
    SetTfModalHook([&](TTfWndForm* w) {
        w->show();
        QApplication::processEvents();
        // The window stands on row 15 before the row is deleted directly in the database, so it
        // still holds a row that the lookup will not find when it reads again.
        w->DataSet()->Locate("ID", {15});
        Db.Exec("DELETE FROM GOODS WHERE ID = 15");
        w->findChild<QAction*>("ChooseWithoutReturn")->trigger();
    });
    // Drops the messages of the earlier rounds, so the box found below belongs to this lookup.
    boxes.clear();
    TXTable dataSet;
    bool stillOpen = false;
    EXPECT_FALSE(Run("FW", dataSet, [&](TLookupForm* w) {
        w->EditBtnClick(0);
        stillOpen = w->result() != QDialog::Accepted;
        w->reject();
    }));
    EXPECT_TRUE(stillOpen);
    // A recorded box is written as its caption, a bar and its text.
    EXPECT_TRUE(boxes.contains("Справочник: Форма FW|Выбранная строка не найдена в форме выбора"))
        << boxes.join("\n").toStdString();
}

// Switches the window's tree away and back and notes the group with its rows at each step. The
// window must remember where the lookup stood for the lookup's tree, and show all records for the
// other one.
TEST_F(TreeWindowOfLookup_, AfterASwitchOfTreesTheWindowFollowsTheLookupAgain)
{
    TwoTrees(false);
    QStringList seen;
    SetTfModalHook([&](TTfWndForm* form) {
        auto* w = qobject_cast<TTfTreeForm*>(form);
        ASSERT_NE(w, nullptr);
        w->show();
        QApplication::processEvents();
        // Makes one line of a state: group 2 with its goods becomes "2: 2 15 20".
        const auto note = [&] { seen << Selected(w->Pane()) + ": " + Rows(*w->DataSet()).join(u' '); };
        note();
        Switch(w->Pane(), "Ключом");
        note();
        Switch(w->Pane(), "Группы");
        note();
        w->close();
    });
    TXTable dataSet;
    Run("FS", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TFTreeLookup*>(form);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->TreeChooser()->currentText(), "Группы");
        EXPECT_EQ(Selected(w->Pane()), "1") << "start group 2: the first group";
        // Leaves the start group 1 for group 2, so the group seen in the window can be told from
        // the one in the tree's own settings.
        w->Pane()->SelectNode(w->Tree()->Tree.FindNode("2"));
        QApplication::processEvents();
        w->EditBtnClick(0);
        w->reject();
    });
    EXPECT_EQ(seen, (QStringList{"2: 2 15 20", "node 0: 1 2 15 20", "2: 2 15 20"}))
        << "another tree than the lookup's: all records; the lookup's again: its group, not the start group";
}

// The lookup groups by key restriction here. Its group must select rows in the lookup but must not
// reach the table window as a restriction, so the window shows all four goods.
TEST_F(TreeWindowOfLookup_, ALookupTreeOnTheKeyRestrictionOpensATreeWindow)
{
    TwoTrees(true);
    QString kind, start;
    QStringList inWindow;
    SetTfModalHook([&](TTfWndForm* form) {
        // Taken before the cast, so that a window of another kind shows up by its class name in
        // the check below.
        kind = QString::fromLatin1(form->metaObject()->className());
        // A plain condition and not an ASSERT, so the form is closed even when it is not a tree
        // window.
        if (auto* w = qobject_cast<TTfTreeForm*>(form)) {
            w->show();
            QApplication::processEvents();
            start = w->Pane()->Chooser()->currentText() + ": " + Selected(w->Pane());
            inWindow = Rows(*w->DataSet());
            SaveScreenshot(w, "lookup_key_tree_window");
        }
        form->close();
    });
    TXTable dataSet;
    QStringList inLookup;
    Run("FS", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TFTreeLookup*>(form);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->TreeChooser()->currentText(), "Ключом");
        w->Pane()->SelectNode(w->Tree()->Tree.FindNode("2"));
        QApplication::processEvents();
        inLookup = Rows(*w->DataSet());
        w->EditBtnClick(0);
        w->reject();
    });
    EXPECT_EQ(inLookup, (QStringList{"2", "15", "20"}));
    EXPECT_EQ(kind, "TTfTreeForm") << "the key restriction of the lookup's tree does not switch the trees off";
    // The window shows its own tree: the lookup's key on the group field is
    // the tree's part, not a restriction of the window.
    EXPECT_EQ(start, "Группы: node 0");
    EXPECT_EQ(inWindow, (QStringList{"1", "2", "15", "20"}));
}

TEST_F(LookupWindow_, TheMemoPaneShowsTheNamedFieldsOfTheRow)
{
    Form("FM", "GOODS", [](TTfInfo& info) {
        // NOPE is not a field of GOODS and is passed over: for row 2 the pane joins the name and
        // the ID with a line break, giving "Гайка" and "2".
        info.MemoField = "NAME;NOPE;ID";
        info.MemoCaption = "Описание";
    });
    TXTable dataSet;
    Run("FM", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TMemoLookup*>(form);
        ASSERT_NE(w, nullptr);
        w->DataSet()->Locate("ID", {2});
        // Called directly, so the check does not depend on when the cursor's move would reach the
        // pane.
        w->RowChanged();
        EXPECT_EQ(w->Memo()->toPlainText(), "Гайка\n2");
        EXPECT_EQ(w->HeaderText(), "Описание");
        EXPECT_TRUE(w->Tree()->parentWidget()->isHidden()) << "no tree in the form";
        SaveScreenshot(w, "lookup_memo");
        w->reject();
    });
}

TEST_F(LookupWindow_, TheDetailPaneFollowsTheRowAndFallsBackToTheDetailCaption)
{
    Form("FG", "GOODS");
    Form("FD", "GRPS", [](TTfInfo& info) {
        // Links the two forms: the ID of the current GRPS row is looked for in the GRP field of
        // GOODS. For group 2 this gives the goods 2, 15 and 20, for group 1 just the good 1.
        info.DetailForm = "FG";
        info.DetailMasterFields = "ID";
        info.DetailKeyFields = "GRP";
        info.DetailCaption = "1 + 1";  // a number: the detail form's caption instead
    });
    TXTable dataSet;
    Run("FD", dataSet, [&](TLookupForm* form) {
        auto* w = qobject_cast<TDetailLookup*>(form);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Detail()->FieldByName("NAME")->ReadOnly) << "fields read-only as set up";
        w->DataSet()->Locate("ID", {2});
        w->RowChanged();
        EXPECT_EQ(Rows(*w->Detail()), (QStringList{"2", "15", "20"}));
        EXPECT_TRUE(w->Detail()->FieldByName("NAME")->ReadOnly) << "still read-only after re-reading the rows";
        EXPECT_EQ(w->HeaderText(), "Форма FG");
        // A second move shows that the detail rows are read again for each master row and do not
        // stay from the first one.
        w->DataSet()->Locate("ID", {1});
        w->RowChanged();
        EXPECT_EQ(Rows(*w->Detail()), QStringList{"1"});
        // The pane is the embedded table form, read-only: no editing items,
        // no cell editing, no status panel.
        TTfCtl* ctl = w->DetailControl();
        EXPECT_TRUE(ctl->Active());
        EXPECT_FALSE(ctl->ShowStatusPanel());
        EXPECT_FALSE(ctl->MenuItem(TfCtlItem::AppendRow)->isVisible());
        EXPECT_FALSE(ctl->Grid()->Options() & dgEditing);
        SaveScreenshot(w, "lookup_detail");
        // The pane dragged up stops where the grid part would lose its buttons' room.
        auto* split = w->findChild<QSplitter*>("RxSplitter2");
        ASSERT_NE(split, nullptr);
        w->resize(720, 700);
        QApplication::processEvents();
        // Asks for far more room than the 700 pixels of the window; the splitter has to share out
        // what there is and keep the minimum of the upper part.
        split->setSizes({10, 2000});
        QApplication::processEvents();
        // The heights of the three panels that hold the find line and the buttons add up to the
        // least height the grid part must keep.
        int least = 0;
        for (const char* name : {"FindPanel", "ControlPanel2", "BottomPanel"})
            least += w->findChild<QWidget*>(name)->height();
        EXPECT_GE(w->findChild<QWidget*>("GridPanel")->height(), least);
        EXPECT_GT(w->findChild<QWidget*>("DetailPanel")->height(), 120) << "the pane grew as far as it may";
        w->reject();
    });
}

// Goes through the IDocTypeLookup service and not through Run, so the test sets the hook and marks
// the catalogue for reading itself. A table, its description and a form are made first, since the
// base fixture's tables do not include it.
TEST_F(LookupWindow_, TheDocumentTypeChooserIsTheReferenceBookOfItsForm)
{
    Db.Exec("CREATE TABLE SPR_DOK (TIP INTEGER NOT NULL PRIMARY KEY, NAME_D VARCHAR(40))");
    Db.Exec("INSERT INTO SPR_DOK VALUES (1, 'Счет')");
    Db.Exec("INSERT INTO SPR_DOK VALUES (3, 'Накладная')");
    Db.Exec("INSERT INTO SPR_DOK VALUES (7, 'Акт')");
    TTblInfo types;
    tfopen::Describe(types, "SPR_DOK", {{"TIP", 0, nullptr, false, "Тип"}, {"NAME_D", 1, nullptr, false, "Документ"}});
    {
        TConfigBase base;
        // The description is written to the table catalogue's file and the file closed before
        // LoadCatalog reads it below; the form over SPR_DOK needs that description.
        EXPECT_TRUE(base.Open(Dir.filePath("TBLMAN.DAT"), false, QString(), 0));
        types.WriteParts(base, -1, false);
        base.Close();
    }
    GlobalTblMan().LoadCatalog();
    Form("SPR_DOK", "SPR_DOK");
    TXTable dataSet;
    dataSet.LoadTableAlias("SPR_DOK");
    // Of the types 1, 3 and 7 the filter leaves 1 and 3. Its name also makes the lookup a partial
    // one, which is why the edit button is expected to be hidden.
    dataSet.ServFilters.Add("MAIN.TIP IN (1, 3)")->Name = "PartialLookup";
    TPositionParams position;
    position.KeyField = "TIP";
    // The second of the two allowed types, so opening on it cannot be confused with simply
    // standing on the first row.
    position.KeyValue = TMValue(3);
    TRestrictParam restriction;
    // Takes the place of the usual caption built from the form's name.
    restriction.Caption = "Выбор разрешенных типов документов";
    QString caption;
    bool shown = false;
    SetLookupModalHook([&](TLookupForm* w) {
        shown = true;
        w->resize(520, 300);
        QApplication::processEvents();
        caption = w->windowTitle();
        EXPECT_TRUE(w->Button("EditBtn")->isHidden());
        EXPECT_EQ(w->DataSet()->FieldByName("TIP")->AsInteger(), 3) << "opened on the given type";
        SaveScreenshot(w, "lookup_doctype");
        QTest::keyClick(w->Grid(), Qt::Key_Return);
    });
    GlobalTfMan().SetLoaded(false);
    EXPECT_EQ(TService<IDocTypeLookup>::Get().LookupDocType(dataSet, position, &restriction), 1)
        << boxes.join("\n").toStdString();
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, "Выбор разрешенных типов документов");
    EXPECT_EQ(dataSet.FieldByName("TIP")->AsInteger(), 3);
}

// Starts with the archived row 2 visible. The button text names what the next click does, so it
// changes with each click, and the caption tells when archived rows are left out.
TEST_F(LookupWindow_, ArchivedCodesAreHiddenAndShownByTheButton)
{
    AddArchiveTable();
    Form("FA", "ARCH");
    TXTable dataSet;
    Run("FA", dataSet, [&](TLookupForm* w) {
        QPushButton* button = w->ArchiveButton();
        ASSERT_FALSE(button->isHidden());
        EXPECT_EQ(button->toolTip(), "Скрыть / показать архивные коды");
        EXPECT_EQ(button->text(), "Скрыть архив");
        SaveScreenshot(w, "lookup_archive");
        button->click();
        EXPECT_EQ(Rows(*w->DataSet()), (QStringList{"1", "3"}));
        EXPECT_TRUE(w->windowTitle().endsWith(" (кроме архивных)"));
        EXPECT_EQ(button->text(), "Показ архива");
        // The first click has hidden the archive; these three show, hide and show it again. An
        // even number of clicks in all brings back rows 1, 2 and 3, and repeated use must not pile
        // up filters.
        button->click();
        button->click();
        button->click();
        EXPECT_EQ(Rows(*w->DataSet()), (QStringList{"1", "2", "3"}));
        EXPECT_FALSE(w->windowTitle().contains("архивных"));
        EXPECT_EQ(w->DataSet()->ServFilters.Count(), 1) << "one filter, switched on and off";
        w->reject();
    });
}

// The calling window's marked rows: counted and toggled in the lookup, the
// list given back to the caller's field when it closes.
class TMarkingCaller : public QObject, public ITfComWindow {
public:
    TInsList* List = nullptr;
    // Gives out the caller's own list without passing on ownership; the test keeps the list alive
    // longer than the lookup.
    TInsList* MarkedRowList() const override { return List; }
};

// The lookup borrows the caller's list: while its window is open, marks are made from the window's
// row and counted on its button. Afterwards the key field and the counter must be the caller's
// again, with the new mark kept.
TEST_F(LookupWindow_, TheCallersMarkedRowsAreCountedInTheLookup)
{
    Form("F1", "GOODS");
    TXTable own;
    own.LoadTableAlias("GOODS");
    own.Open();
    TInsList list;
    // The data set is opened first, so the list is attached to the field of an open table.
    list.Attach(own.FieldByName("ID"));
    int callerCounts = 0;
    list.ShowCounter = [&](const QString&, quint32) { ++callerCounts; };
    TMarkingCaller caller;
    caller.List = &list;
    TXTable dataSet;
    QString before, after;
    Run("F1", dataSet, [&](TLookupForm* w) {
        QPushButton* counter = w->InsCountButton();
        ASSERT_FALSE(counter->isHidden());
        before = counter->text();
        w->DataSet()->Locate("ID", {2});
        counter->click();
        after = counter->text();
        SaveScreenshot(w, "lookup_marked");
        w->reject();
    }, &caller);
    EXPECT_EQ(before, "Отмечено: 0");
    EXPECT_EQ(after, "Отмечено: 1");
    EXPECT_EQ(list.Keys(), QStringList{"2"});
    EXPECT_EQ(list.KeyField(), own.FieldByName("ID")) << "back on the caller's field";
    list.MarkCommand(true);
    // The total of 1 shows two things: the mark made in the lookup did not call the caller's
    // counter, and the MarkCommand after it did.
    EXPECT_EQ(callerCounts, 1) << "the caller's counter again";
}

// Answers every integer setting as present with the value 0 and every string setting as missing,
// so the tests that use it do not depend on a real configuration.
class TNoLookupParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

// A record edited in the registered component's screen form over a copy of
// the data set: the window re-reads and stands on the edited record.
TEST_F(LookupWindow_, AnEditInACopyLeavesTheWindowOnTheEditedRecord)
{
    TNoLookupParams params;
    TServiceScope<IConfigParams> paramsScope(&params);
    Form("F1", "GOODS");
    TTfCom component;
    component.TfAlias = "F1";
    component.NoLookupMode = true;  // the lookup works with a private one
    QStringList edited;
    // Plays the screen form: it edits and posts through component.Table, which is the copy that
    // the lookup has placed there for the time of the call.
    component.SetOnCallScrForm([&](QObject*) {
        TXTable* t = component.Table;
        ASSERT_NE(t, nullptr);
        edited << t->FieldByName("ID")->AsString();
        t->Edit();
        t->FieldByName("NAME")->SetAsString("Правлено");
        t->Post();
    });
    // Called after the alias, the mode and the handler are set, so the component is complete when
    // the lookup comes to use it.
    component.Loaded();
    TXTable dataSet;
    QString after;
    Run("F1", dataSet, [&](TLookupForm* w) {
        w->DataSet()->Locate("ID", {15});
        w->EditInScreenForm(false);
        // Read from the window's own data set, where the new name can appear only if the rows were
        // read again after the edit in the copy.
        after = w->DataSet()->FieldByName("ID")->AsString() + "|" + w->DataSet()->FieldByName("NAME")->AsString();
        w->reject();
    });
    EXPECT_EQ(edited, QStringList{"15"}) << boxes.join("\n").toStdString();
    EXPECT_EQ(after, "15|Правлено");
    EXPECT_EQ(component.Table, nullptr) << "the copy is let go";
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = 15").toString(), "Правлено");
}

// A component that edits in the lookup's own data set: the record form works
// on the window's record, which stays current.
TEST_F(LookupWindow_, AnEditInPlaceLeavesTheWindowOnTheEditedRecord)
{
    TNoLookupParams params;
    TServiceScope<IConfigParams> paramsScope(&params);
    Form("F1", "GOODS");
    TTfCom component;
    component.TfAlias = "F1";
    // The only setting that differs from the test with a copy; here component.Table works on the
    // window's own record, so the cursor has to stay on row 2.
    component.EditInOwnDataSet = true;
    component.SetOnCallScrForm([&](QObject*) {
        TXTable* t = component.Table;
        ASSERT_NE(t, nullptr);
        t->Edit();
        t->FieldByName("NAME")->SetAsString("На месте");
        t->Post();
    });
    component.Loaded();
    TXTable dataSet;
    QString after;
    Run("F1", dataSet, [&](TLookupForm* w) {
        w->DataSet()->Locate("ID", {2});
        w->EditInScreenForm(false);
        after = w->DataSet()->FieldByName("ID")->AsString() + "|" + w->DataSet()->FieldByName("NAME")->AsString();
        w->reject();
    });
    EXPECT_EQ(after, "2|На месте") << boxes.join("\n").toStdString();
    // Asks the database itself, so the change is known to be posted and not just held in the
    // window's data set.
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = 2").toString(), "На месте");
}

}  // namespace

namespace {

// The component's OnKeyDown sees the keys of every control of the window,
// and a key it zeroes goes no further.
TEST_F(LookupWindow_, TheComponentSeesEveryKeyOfTheWindowFirst)
{
    TNoLookupParams params;
    TServiceScope<IConfigParams> paramsScope(&params);
    Form("F1", "GOODS");
    TTfCom component;
    component.TfAlias = "F1";
    QList<int> keys;
    // The code comes by reference, so the handler can change what the window goes on with. It is
    // 16 bits wide, and Qt's special keys are larger: Key_Return, 0x01000004, arrives as 0x0004.
    component.OnKeyDown = [&keys](QObject*, quint16& code, int) {
        keys << code;
        // The constant is cut to 16 bits in the same way; compared uncut, it would never equal the
        // code.
        if (code == quint16(Qt::Key_Return))
            code = 0;
    };
    component.Loaded();
    TXTable dataSet;
    bool accepted = false;
    Run("F1", dataSet, [&](TLookupForm* w) {
        // Looks for a visible line edit, so the first key goes to a control other than the grid;
        // the window itself serves when there is none.
        QWidget* other = nullptr;
        for (QLineEdit* edit : w->findChildren<QLineEdit*>())
            if (edit->isVisible())
                other = edit;
        if (!other)
            other = w;
        QTest::keyClick(other, Qt::Key_F5);
        QTest::keyClick(w->findChild<QTableView*>(), Qt::Key_Return);
        // Read before reject, which sets the result itself and would hide an acceptance by Enter.
        accepted = w->result() == QDialog::Accepted;
        w->reject();
    });
    EXPECT_EQ(keys, (QList<int>{quint16(Qt::Key_F5), quint16(Qt::Key_Return)})) << "once each, not only the grid's";
    EXPECT_FALSE(accepted) << "Enter zeroed by the component does not choose";
}

}  // namespace
