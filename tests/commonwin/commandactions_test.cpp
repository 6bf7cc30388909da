// One action per command: the menu bar, a tool panel, a context menu, a
// window's keys and a push button show the same one, and a change of the
// command's state reaches them all.
#include "common/Commands.h"
#include "common/MessageBox.h"
#include "commonwin/CommandActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

namespace {

// Registers one command and puts it in a menu, a tool bar, a popup, the window and a button, so
// every test starts from the same five places. The command's registration lives in token, and
// releasing it destroys the shared action.
class CommandActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCommandDef save;
        save.Id = QStringLiteral("test.save");
        save.Caption = QStringLiteral("Сохранить");
        save.Shortcut = QStringLiteral("Ctrl+S");
        save.Handler = [this] { ran << QStringLiteral("own"); };
        token = ProgramCommands().Register(save);

        window.resize(300, 200);
        menu = window.menuBar()->addMenu(QStringLiteral("Файл"));
        tools = window.addToolBar(QStringLiteral("Панель"));
        popup = new QMenu(&window);
        // The button gets a caption and tool tip of its own, both unlike the command's, so the
        // tests can tell whether binding overwrote them.
        button = new QPushButton(QStringLiteral("Сохранить ->"), &window);
        button->setToolTip(QStringLiteral("Своя подсказка"));
        for (QWidget* place : {static_cast<QWidget*>(menu), static_cast<QWidget*>(tools),
                               static_cast<QWidget*>(popup), static_cast<QWidget*>(&window)})
            AddCommand(place, QStringLiteral("test.save"));
        BindCommandButton(button, QStringLiteral("test.save"));
        // A child widget reports isVisible() only once its window is shown, and Places() reads
        // that for the tool and push buttons.
        window.show();
    }
    // Runs while the widgets and ran still exist, so the handler, which captures this, is
    // withdrawn before the fixture's members go.
    void TearDown() override { token.Release(); }

    // Enabled and visible as each place shows it.
    QStringList Places() const
    {
        // A tool panel lays its buttons out when events are processed.
        QCoreApplication::processEvents();
        QAction* a = CommandAction(QStringLiteral("test.save"));
        QWidget* toolButton = tools->widgetForAction(a);
        // Two digits, enabled first and visible second: "01" is greyed but shown.
        auto flags = [](bool enabled, bool visible) {
            return QString::number(int(enabled)) + QString::number(int(visible));
        };
        // The order is menu, tool bar, popup, button. The menu and the popup must each hold an
        // action, so call this only while the command is registered.
        return {flags(menu->actions().value(0)->isEnabled(), menu->actions().value(0)->isVisible()),
                flags(toolButton && toolButton->isEnabled(), toolButton && toolButton->isVisible()),
                flags(popup->actions().value(0)->isEnabled(), popup->actions().value(0)->isVisible()),
                flags(button->isEnabled(), button->isVisible())};
    }

    TRegistration token;
    QStringList ran;
    QMainWindow window;
    QMenu* menu = nullptr;
    QToolBar* tools = nullptr;
    QMenu* popup = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(CommandActionsTest, EveryPlaceShowsTheOneAction)
{
    QAction* a = CommandAction(QStringLiteral("test.save"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "Сохранить");
    EXPECT_EQ(a->objectName(), "test.save");
    EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    // These lists compare pointers, so equality means the very same QAction, not a lookalike.
    EXPECT_EQ(menu->actions(), QList<QAction*>{a});
    EXPECT_EQ(tools->actions(), QList<QAction*>{a});
    EXPECT_EQ(popup->actions(), QList<QAction*>{a});
    EXPECT_TRUE(window.actions().contains(a)) << "the window's key";
    EXPECT_EQ(button->text(), "Сохранить ->") << "a button keeps its caption";
    EXPECT_EQ(CommandAction(QStringLiteral("test.none")), nullptr);
    EXPECT_EQ(AddCommand(menu, QStringLiteral("test.none")), nullptr);
    EXPECT_EQ(menu->actions().size(), 1);
}

TEST_F(CommandActionsTest, AStateChangeReachesEveryPlace)
{
    TCommandContext context;
    // From here until bound is released, state set in the context reaches the places. bound is
    // declared after context and so is released first.
    TRegistration bound = ProgramCommands().Bind(context);
    const struct {
        bool enabled, visible;
        const char* shown;
    // A hidden action is a disabled one too.
    } cases[] = {{false, true, "01"}, {true, false, "00"}, {true, true, "11"}, {false, false, "00"}, {true, true, "11"}};
    for (const auto& c : cases) {
        context.SetState(QStringLiteral("test.save"), TCommandState{c.enabled, c.visible, false, {}});
        // All four places must show the same digits. The "11" rows after the hidden ones also
        // prove that a place comes back.
        EXPECT_EQ(Places(), QStringList(4, QString::fromLatin1(c.shown))) << c.shown;
    }
    // A hint of the command stands over the button's own while stated.
    context.SetHint(QStringLiteral("test.save"), QStringLiteral("/opt/diff"));
    EXPECT_EQ(button->toolTip(), "/opt/diff");
    EXPECT_EQ(CommandAction(QStringLiteral("test.save"))->toolTip(), "/opt/diff");
    context.SetHint(QStringLiteral("test.save"), QString());
    EXPECT_EQ(button->toolTip(), "Своя подсказка");
    // The context goes disabled: the command's own state is back everywhere.
    context.SetEnabled(QStringLiteral("test.save"), false);
    bound.Release();
    EXPECT_EQ(Places(), QStringList(4, QStringLiteral("11")));
}

TEST_F(CommandActionsTest, EveryPlaceRunsTheHandler)
{
    CommandAction(QStringLiteral("test.save"))->trigger();
    button->click();
    EXPECT_EQ(ran, (QStringList{"own", "own"}));

    // A window's handler stands in for the command's own while bound.
    TCommandContext context;
    context.SetHandler(QStringLiteral("test.save"), [this] { ran << QStringLiteral("window"); });
    TRegistration bound = ProgramCommands().Bind(context);
    ran.clear();
    popup->actions().value(0)->trigger();
    EXPECT_EQ(ran, QStringList{"window"});

    // Disabled: neither the action nor the button runs it.
    ran.clear();
    context.SetEnabled(QStringLiteral("test.save"), false);
    // QAction::trigger() and click() do nothing on a disabled object, so the handler isn't
    // reached.
    CommandAction(QStringLiteral("test.save"))->trigger();
    button->click();
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(CommandActionsTest, AnErrorIsShownAnAbortIsNot)
{
    QStringList shown;
    // Stands in for the message box: keeps each text and answers IDOK, so no box waits for a user.
    TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDOK;
    });
    TCommandContext context;
    // Captured by reference, so flipping it switches the bound handler from Exception to EAbort
    // for the second run.
    bool abort = false;
    context.SetHandler(QStringLiteral("test.save"), [&] {
        if (abort)
            throw EAbort();
        throw Exception(QStringLiteral("Диск полон"));
    });
    TRegistration bound = ProgramCommands().Bind(context);
    CommandAction(QStringLiteral("test.save"))->trigger();
    abort = true;
    CommandAction(QStringLiteral("test.save"))->trigger();
    // Two runs failed but just one text was shown: the abort passed silently.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).startsWith("Диск полон")) << shown.at(0).toStdString();
}

TEST_F(CommandActionsTest, TheActionGoesWithItsCommand)
{
    // QPointer turns null when its object is destroyed, so the check after Release() proves that
    // the action was deleted at once, without events being processed.
    QPointer<QAction> a = CommandAction(QStringLiteral("test.save"));
    token.Release();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_TRUE(tools->actions().isEmpty());
    // A command of the same id later gets an action of its own.
    TCommandDef again;
    again.Id = QStringLiteral("test.save");
    again.Caption = QStringLiteral("Записать");
    // The new registration goes into the same token, so TearDown releases it like the first one.
    token = ProgramCommands().Register(again);
    EXPECT_EQ(CommandAction(QStringLiteral("test.save"))->text(), "Записать");
}

} // namespace
