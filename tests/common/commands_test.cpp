// The command registry: registration by token, conflicts named, the state a
// bound context lends, and running a command's handler.
#include "WaitWindowModel.h"

#include "common/Commands.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

// The ids the registry announced a state change of.
struct TAnnounced {
    explicit TAnnounced(TCommandRegistry& r)
    {
        QObject::connect(&r, &TCommandRegistry::StateChanged, &r, [this](const QString& id) { Ids << id; });
    }
    QStringList Ids;
};

TEST(CommandRegistry, RegisteredUntilTheTokenGoes)
{
    TCommandRegistry r;
    QStringList removed;
    QObject::connect(&r, &TCommandRegistry::Removed, &r, [&](const QString& id) { removed << id; });
    {
        TRegistration a = r.Register(CommandDef("a.open", "Открыть", "Ctrl+O"));
        TRegistration b = r.Register(CommandDef("a.close", "Закрыть"));
        EXPECT_EQ(r.Ids(), (QStringList{"a.open", "a.close"}));
        ASSERT_TRUE(r.Find("a.open"));
        EXPECT_EQ(r.Find("a.open")->Caption, "Открыть");
        EXPECT_EQ(r.FindShortcut("ctrl + o"), r.Find("a.open"));
        // A moved token keeps the command; a released one takes it back once.
        TRegistration moved = std::move(a);
        a.Release();
        EXPECT_TRUE(r.Find("a.open"));
        moved.Release();
        moved.Release();
        EXPECT_FALSE(r.Find("a.open"));
        EXPECT_FALSE(r.FindShortcut("Ctrl+O"));
    }
    EXPECT_TRUE(r.Ids().isEmpty());
    EXPECT_EQ(removed, (QStringList{"a.open", "a.close"}));
    // The id and the key are free again.
    TRegistration again = r.Register(CommandDef("x", "Другая", "Ctrl+O"));
    EXPECT_TRUE(r.Find("x"));
}

TEST(CommandRegistry, AConflictNamesBothAndRegistersNothing)
{
    TCommandRegistry r;
    TRegistration held = r.Register(CommandDef("wb.add", "Добавить", "Ctrl+A"));
    const struct {
        TCommandDef def;
        const char* message;
    } cases[] = {
        {CommandDef("wb.add", "Ещё добавить"),
         "Команда «Ещё добавить» (wb.add) не зарегистрирована: ее идентификатор уже занят командой «Добавить» "
         "(wb.add)."},
        {CommandDef("wb.all", "Выделить все", "Ctrl+A"),
         "Команда «Выделить все» (wb.all) не зарегистрирована: сочетание клавиш Ctrl+A уже занято командой "
         "«Добавить» (wb.add)."},
        // The same key however it is written.
        {CommandDef("wb.all", "Выделить все", "ctrl + a"),
         "Команда «Выделить все» (wb.all) не зарегистрирована: сочетание клавиш ctrl + a уже занято командой "
         "«Добавить» (wb.add)."},
        {CommandDef("", "Без имени"), "Команда «Без имени» не зарегистрирована: у нее нет идентификатора."},
    };
    for (const auto& c : cases) {
        try {
            TRegistration t = r.Register(c.def);
            ADD_FAILURE() << c.message;
        } catch (const ECommandConflict& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(r.Ids(), QStringList{"wb.add"}) << c.message;
        EXPECT_EQ(r.Find("wb.add")->Caption, "Добавить");
    }
    // Other keys and modifiers are other shortcuts; modifiers in any order
    // are one.
    TRegistration shifted = r.Register(CommandDef("wb.shift", "С Shift", "Ctrl+Shift+A"));
    TRegistration other = r.Register(CommandDef("wb.b", "Б", "Ctrl+B"));
    EXPECT_EQ(r.Ids().size(), 3);
    EXPECT_THROW((void)r.Register(CommandDef("wb.again", "Снова", "Shift+Ctrl+A")), ECommandConflict);
}

TEST(CommandRegistry, ABatchIsRegisteredWholeOrNotAtAll)
{
    TCommandRegistry r;
    EXPECT_THROW((void)r.RegisterAll({CommandDef("a", "А", "F5"), CommandDef("b", "Б"), CommandDef("c", "В", "f5")}), ECommandConflict);
    EXPECT_TRUE(r.Ids().isEmpty());
    TRegistrations all = r.RegisterAll({CommandDef("a", "А", "F5"), CommandDef("b", "Б")});
    EXPECT_EQ(r.Ids(), (QStringList{"a", "b"}));
}

// The state of the last bound context that states a command holds; its
// own state holds under none. Each change is announced for the places.
TEST(CommandRegistry, BoundContextsLendTheirState)
{
    TCommandRegistry r;
    TCommandDef own = CommandDef("c.run", "Выполнить");
    own.State.Enabled = false;
    TRegistration cmd = r.Register(own);
    TRegistration other = r.Register(CommandDef("c.other", "Другая"));
    TAnnounced announced(r);
    EXPECT_FALSE(r.State("c.run").Enabled);

    TCommandContext window;
    window.SetEnabled("c.run", true);
    TRegistration bound = r.Bind(window);
    EXPECT_TRUE(r.State("c.run").Enabled);
    EXPECT_TRUE(announced.Ids.contains("c.run"));

    announced.Ids.clear();
    window.SetHint("c.run", "подсказка");
    EXPECT_EQ(announced.Ids, QStringList{"c.run"});
    EXPECT_EQ(r.State("c.run").Hint, "подсказка");
    // An unchanged state says nothing.
    announced.Ids.clear();
    window.SetEnabled("c.run", true);
    EXPECT_TRUE(announced.Ids.isEmpty());

    {
        // A context over it (a pop-up menu) wins for what it states only.
        TCommandContext popup;
        popup.SetEnabled("c.run", false);
        TRegistration over = r.Bind(popup);
        EXPECT_FALSE(r.State("c.run").Enabled);
        EXPECT_EQ(r.State("c.run").Hint, QString());
        EXPECT_TRUE(r.State("c.other").Enabled);
        // The window's change is no news while the pop-up holds the command.
        announced.Ids.clear();
        window.SetChecked("c.run", true);
        EXPECT_TRUE(announced.Ids.isEmpty());
        // The pop-up goes before its token: the window's state is back.
    }
    EXPECT_TRUE(r.State("c.run").Enabled);
    EXPECT_TRUE(r.State("c.run").Checked);

    announced.Ids.clear();
    bound.Release();
    EXPECT_FALSE(r.State("c.run").Enabled);
    EXPECT_TRUE(announced.Ids.contains("c.run"));
    // Under no context the command's own state changes.
    announced.Ids.clear();
    r.SetEnabled("c.run", true);
    EXPECT_EQ(announced.Ids, QStringList{"c.run"});
    EXPECT_TRUE(r.State("c.run").Enabled);
}

TEST(CommandRegistry, RunsTheHandlerOfAnEnabledVisibleCommand)
{
    TCommandRegistry r;
    QStringList ran;
    TCommandDef d = CommandDef("r.go", "Пуск");
    d.Handler = [&] { ran << "own"; };
    TRegistration cmd = r.Register(d);
    TRegistration bare = r.Register(CommandDef("r.bare", "Без обработчика"));

    EXPECT_TRUE(r.Run("r.go"));
    EXPECT_FALSE(r.Run("r.bare"));
    EXPECT_FALSE(r.Run("r.none"));
    EXPECT_EQ(ran, QStringList{"own"});

    TCommandContext window;
    window.SetHandler("r.go", [&] { ran << "window"; });
    TRegistration bound = r.Bind(window);
    const struct {
        bool enabled, visible, runs;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        ran.clear();
        window.SetState("r.go", TCommandState{c.enabled, c.visible, false, {}});
        EXPECT_EQ(r.Run("r.go"), c.runs) << c.enabled << c.visible;
        EXPECT_EQ(ran, c.runs ? QStringList{"window"} : QStringList{}) << c.enabled << c.visible;
    }
    ran.clear();
    bound.Release();
    EXPECT_TRUE(r.Run("r.go"));
    EXPECT_EQ(ran, QStringList{"own"}) << "the window's handler went with it";
}

// The busy text stands in the wait window while the handler runs, and goes
// with it on every way out; a running command does not start again.
TEST(CommandRegistry, BusyTextWhileRunningAndNoSecondStart)
{
    TWaitWindowModel wait;
    TCommandRegistry r;
    QStringList seen;
    bool fail = false;
    int nested = -1;
    TCommandDef d = CommandDef("b.save", "Сохранить");
    d.BusyText = QStringLiteral("Сохранение...");
    d.Handler = [&] {
        seen << wait.Levels;
        EXPECT_TRUE(r.Running("b.save"));
        nested = r.Run("b.save");
        if (fail)
            throw std::runtime_error("сбой");
    };
    TRegistration cmd = r.Register(d);
    for (const bool failing : {false, true}) {
        seen.clear();
        fail = failing;
        if (failing)
            EXPECT_THROW(r.Run("b.save"), std::runtime_error);
        else
            EXPECT_TRUE(r.Run("b.save"));
        EXPECT_EQ(seen, QStringList{"Сохранение..."}) << failing;
        EXPECT_EQ(nested, 0) << failing;
        EXPECT_TRUE(wait.Levels.isEmpty()) << failing;
        EXPECT_FALSE(wait.Shown()) << failing;
        EXPECT_FALSE(r.Running("b.save")) << failing;
    }
}

// A handler may take its own command away while it runs.
TEST(CommandRegistry, AHandlerThatReleasesItsCommand)
{
    TCommandRegistry r;
    TRegistration cmd;
    TCommandDef d = CommandDef("q.quit", "Выход");
    d.Handler = [&] { cmd.Release(); };
    cmd = r.Register(d);
    EXPECT_TRUE(r.Run("q.quit"));
    EXPECT_FALSE(r.Find("q.quit"));
}

} // namespace
