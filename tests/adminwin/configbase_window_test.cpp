// The configuration editor offscreen on a real embedded Firebird: what it
// shows, a selection, a new configuration, the assignment panel, and the
// refusal for anyone but an administrator.
#include "Screenshots.h"
#include "../database/ConfigEditorFixture.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"
#include "common/Commands.h"
#include "adminwin/ConfigBaseDBForm.h"

#include <QDrag>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QLabel>
#include <QToolButton>

namespace {

// Works the configuration editor's window over a small fixed set of rows and checks both sides:
// what the widgets show, and what the database holds, read back through Db.Scalar and Count. SetUp
// links two of three metadata bases to configuration 1 and gives that configuration to one
// computer; the row positions and counts in the tests rest on this. The fixture owns the user list
// and lends it to a window's editor by pointer before the users' panel is opened. For drags,
// DragOnto sends the target the events that a platform would.
class ConfigBaseWindowTest : public ::testing::Test, public TConfigEditorDb {
protected:
    void SetUp() override
    {
        Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'Бухгалтерия')");
        Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (2, 'Склад')");
        Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (3, 'Administration')");
        Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'Описания таблиц', 86, 'TB')");
        Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (2, 'Экранные формы', 86, 'TF')");
        Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (3, 'Запросы', 1, 'CB')");
        // Configuration 1 gets bases 1 and 2. Base 3 stays in no configuration, so the drag test
        // can put it into configuration 2 and expect exactly one row.
        Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 1, 'TBLMAN.DAT')");
        Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 2, 'TFMAN.DAT')");
        // The single assignment: the first test checks that closing the window keeps it, and the
        // drag test turns its configuration from 1 into 2.
        Db.Exec("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) "
                "VALUES (1, 'BUH1', 'UPGR', 'ivanov', 1)");
        auto user = std::make_unique<TDescUser>();
        // Must equal USER_NAME of the assignment above, so that the computer BUH1 belongs to a
        // user whom the list knows.
        user->Login = "ivanov";
        user->FullName = "Иванов И.И.";
        Users.Users.push_back(std::move(user));
    }
    TAdmUser Users;
};

// Searches the first column at all depths, because computers lie below the users. Gives the first
// exact match, or null when there is none.
QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Starts the source's drag and hands its own data to the target as the
// platform would: the offscreen platform runs no drag loop, so the drag,
// still waiting for its deletion, is found on the source once started.
// The target's item is looked for once the drag started: starting it may
// show the trees anew. True when the target took the drop.
bool DragOnto(const std::function<void()>& start, QWidget* source, QTreeWidget* target, const QString& itemText)
{
    // Remembers the drags already hanging on the source. The same grid starts two drags in one
    // test, and the older one may still await deletion.
    const QList<QDrag*> before = source->findChildren<QDrag*>();
    start();
    QDrag* drag = nullptr;
    for (QDrag* d : source->findChildren<QDrag*>())
        if (!before.contains(d))
            drag = d;
    // The function returns bool, so a fatal ASSERT would not compile; a failure is recorded and
    // false is returned.
    EXPECT_NE(drag, nullptr) << "the source started no drag";
    if (!drag || !drag->mimeData())
        return false;
    // An item in a collapsed branch has no rectangle, and one scrolled out of view cannot be hit
    // by itemAt, so the tree is expanded and then scrolled before the point is taken.
    target->expandAll();
    QTreeWidgetItem* item = ItemNamed(target, itemText);
    EXPECT_NE(item, nullptr) << itemText.toStdString();
    if (!item)
        return false;
    target->scrollToItem(item);
    const QPoint at = target->visualItemRect(item).center();
    EXPECT_EQ(target->itemAt(at), item) << "the drop point lies on the item";
    const QMimeData* data = drag->mimeData();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // visualItemRect gives viewport coordinates, so the events go to the viewport and not to the
    // tree itself.
    QApplication::sendEvent(target->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &move);
    bool dropped = false;
    // A target that refuses the move gets no drop, as on a real platform, and the function then
    // returns false.
    if (move.isAccepted()) {
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &drop);
        dropped = drop.isAccepted();
    }
    // Lets work posted during the drop run before the caller looks at the database.
    QApplication::processEvents();
    return dropped;
}

}  // namespace

TEST_F(ConfigBaseWindowTest, ShowsConfigurationsBasesAndAssignments)
{
    TfrmConfigBaseDBForm window;
    window.Editor.UserList = &Users;
    window.Editor.RoleNames = [] { return QStringList{"Кладовщик"}; };
    window.show();
    EXPECT_EQ(window.windowTitle(), "Настройка конфигураций метаданных");
    EXPECT_EQ(window.size(), QSize(583, 539));
    ASSERT_EQ(window.tvConfiguration->topLevelItemCount(), 3);
    // The order is by name, descending: Склад, Бухгалтерия, Administration. It does not follow the
    // IDs, which would read 2, 1, 3.
    EXPECT_EQ(window.tvConfiguration->topLevelItem(0)->text(0), "Склад");
    EXPECT_EQ(window.tvConfiguration->topLevelItem(2)->text(0), "Administration");
    EXPECT_EQ(window.grMetadata->rowCount(), 3);
    EXPECT_EQ(window.grMetadata->item(0, 0)->text(), "Описания таблиц");
    EXPECT_FALSE(window.lbChanges->isVisible());
    EXPECT_FALSE(window.pnUsers->isVisible());

    window.tvConfiguration->setCurrentItem(window.tvConfiguration->topLevelItem(1));
    ASSERT_EQ(window.grCfgMetadata->rowCount(), 2);
    EXPECT_EQ(window.grCfgMetadata->item(0, 0)->text(), "TBLMAN.DAT");
    EXPECT_EQ(window.grCfgMetadata->item(0, 2)->text(), "TB");
    EXPECT_EQ(window.lbRightCaption->text(), "Бухгалтерия");
    SaveScreenshot(&window, "config_editor");

    // click() does nothing on a disabled button, so the button is enabled by hand.
    window.sbShowUsers->setEnabled(true);
    window.sbShowUsers->click();
    EXPECT_TRUE(window.pnUsers->isVisible());
    ASSERT_EQ(window.tvUsers->topLevelItemCount(), 3);
    EXPECT_EQ(window.tvUsers->topLevelItem(1)->text(0), "ivanov /Иванов И.И./");
    EXPECT_EQ(window.tvUsers->topLevelItem(2)->text(0), "РОЛЬ:Кладовщик");
    window.tvUsers->expandAll();
    window.resize(820, 539);
    SaveScreenshot(&window, "config_editor_users");

    window.sbtIns->click();
    EXPECT_EQ(window.tvConfiguration->topLevelItemCount(), 4);
    EXPECT_TRUE(window.lbChanges->isVisible());
    // The new configuration is already a row in the table while the window still shows its mark of
    // changes.
    EXPECT_EQ(Count("CFG_CONFIGURATION"), 4);
    EXPECT_EQ(window.lbRightCaption->text(), "Новая конфигурация 4");

    // Closing posts a pending name and deletes no assignment row.
    window.tvConfiguration->setCurrentItem(window.tvConfiguration->ItemOf(
        FindConfigurationNode(window.Editor.Configurations.GetFirstNode(), 1)->FNode));
    // Row 1 is the second base of configuration 1, formerly TFMAN.DAT. Setting the text starts an
    // edit that is not posted here; the query after sbtExit shows that closing wrote it.
    window.grCfgMetadata->item(1, 0)->setText("FORMS.DAT");
    EXPECT_TRUE(window.CfgMetadataEditing());
    window.sbtExit->click();
    EXPECT_EQ(Db.Scalar("select NAME from CFG_CONFIGDATA where METADATA_ID = 2").toString(), "FORMS.DAT");
    EXPECT_EQ(Count("CFG_APPLICATION"), 1);
}

TEST_F(ConfigBaseWindowTest, AMetadataRowIsAddedAndChecked)
{
    TfrmConfigBaseDBForm window;
    window.show();
    window.RxSpeedButton1->click();
    ASSERT_TRUE(window.MetadataEditing());
    // Posts the new row while its description is still empty: a message is expected, and the row
    // has to stay in editing, since the text is typed into it next.
    window.sbtPostClick();
    ASSERT_FALSE(Boxes.isEmpty());
    EXPECT_EQ(Boxes.last(), "Описание метаданных должно быть заполнено.");
    // Index 3 is the added row, after the three from SetUp.
    window.grMetadata->item(3, 0)->setText("Новые метаданные");
    window.sbtPost->click();
    EXPECT_FALSE(window.MetadataEditing());
    // The test enters no sign, so "CB" is what the editor gives a new row by itself.
    EXPECT_EQ(Db.Scalar("select SIGN from CFG_METADATA where DESCRIPTION = 'Новые метаданные'").toString(), "CB");
    EXPECT_EQ(window.grMetadata->rowCount(), 4);
}

// Directly and through the menu's system procedure 33, which the window
// library lends with the window.
TEST_F(ConfigBaseWindowTest, OnlyAnAdministratorOpensIt)
{
    Operator.Administrator = false;
    EXPECT_FALSE(ShowConfigBaseDBForm());
    // Fatal, so that the procedure is not run when its command is not registered.
    ASSERT_NE(ProgramCommands().Find(SystemProcedureCommandId(33)), nullptr);
    RunSystemProcedure(33);
    // Compares the whole list: one refusal for the direct call, one for the menu's way, and no
    // other box.
    EXPECT_EQ(Boxes, QStringList({"Настройка конфигураций доступна только администратору",
                                  "Настройка конфигураций доступна только администратору"}));
}

TEST_F(ConfigBaseWindowTest, DragsPutBasesIntoConfigurationsAndConfigurationsOntoComputers)
{
    TfrmConfigBaseDBForm window;
    window.Editor.UserList = &Users;
    window.Editor.RoleNames = [] { return QStringList{"Кладовщик"}; };
    window.resize(820, 539);
    window.show();
    // The drops are aimed by item rectangles, which need a window that is laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    window.sbShowUsers->setEnabled(true);
    window.sbShowUsers->click();
    window.tvUsers->expandAll();
    QApplication::processEvents();

    // "Запросы" onto "Склад": the base joins that configuration.
    window.grMetadata->setCurrentCell(2, 0);
    EXPECT_TRUE(DragOnto([&] { window.grMetadata->StartDrag(); }, window.grMetadata, window.tvConfiguration, "Склад"));
    // Exactly one row: the link of configuration 2 to base 3, which SetUp left out.
    EXPECT_EQ(Count("CFG_CONFIGDATA", "ID = 2 AND METADATA_ID = 3"), 1);

    // A base is no configuration of a computer: the users' tree refuses it.
    EXPECT_FALSE(DragOnto([&] { window.grMetadata->StartDrag(); }, window.grMetadata, window.tvUsers, "BUH1"));
    EXPECT_EQ(Count("CFG_APPLICATION", "CFG_ID = 1"), 1);

    // "Склад" onto ivanov's computer: the computer's row takes it.
    QTreeWidgetItem* store = ItemNamed(window.tvConfiguration, "Склад");
    ASSERT_NE(store, nullptr);
    window.tvConfiguration->setCurrentItem(store);
    // The item is looked up again when the drag starts, not taken from the pointer above, because
    // the tree may have been rebuilt. A failed ASSERT leaves just this lambda; DragOnto then finds
    // no drag and reports it.
    const auto pressAndMove = [&] {
        QTreeWidgetItem* from = ItemNamed(window.tvConfiguration, "Склад");
        ASSERT_NE(from, nullptr);
        window.tvConfiguration->scrollToItem(from);
        QWidget* viewport = window.tvConfiguration->viewport();
        const QPointF at = window.tvConfiguration->visualItemRect(from).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        // Moves 10, 20 and 30 pixels to the right of the press, past Qt's default start distance
        // of 10, below which a move does not count as a drag.
        for (int step = 1; step <= 3; ++step) {
            const QPointF to = at + QPointF(10 * step, 0);
            // A move changes no button, so the button is NoButton, while the set of held buttons
            // still carries the left one.
            QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
    };
    EXPECT_TRUE(DragOnto(pressAndMove, window.tvConfiguration, window.tvUsers, "BUH1"));
    EXPECT_EQ(window.tvConfiguration->currentItem()->text(0), "Склад") << "the dragged configuration";
    // list() joins the values of all matching rows. The answer "2" therefore means one row with
    // its configuration replaced; a second row beside the old one would give both numbers.
    EXPECT_EQ(Db.Scalar("select list(CFG_ID) from CFG_APPLICATION where COMPUTER = 'BUH1' and USER_NAME = 'ivanov'")
                  .toString(),
              "2");
}
