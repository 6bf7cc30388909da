// The main menu's model: its lines as the rights and the items make them,
// the tool-button slots, the extra menu-administrator line, the rebuilds,
// and the tool-button positions of both panels.
#include "MenuAdminFixture.h"
#include "MenuItemBuilders.h"

#include "admin/Activator.h"
#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "admin/Session.h"
#include "admin/ToolPositions.h"
#include "common/RequestTestUtils.h"
#include "platform/ShortCut.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Qt::StringLiterals;

// Builds small menus from items in memory or from menu files, runs the code under test on them,
// and compares the outcome as compact text, so that one string covers order, nesting and state.
// The model tests change fixture fields and call Build() again. The rebuild tests go through a
// TMenuAdmin whose MainForm is a counting view, which tells how often a model was shown and keeps
// the last one. The rights come either from a map of levels by item code, where 0 is open, 1 read
// only and 2 closed, or from a users file that is saved and read back. Tests that touch shared
// state, such as the user, the session switches or the event log, put it back at the end.
TCustMenuItem* AddEditor(TCustMenuItems& level, const QString& code)
{
    TCustMenuItem* item = AddMenuItem(level, code, u"Администратор меню"_s);
    item->SystemProcedure = 1;
    return item;
}

// A line as "caption" with its marks: "-" disabled, "~" hidden, "[key]",
// "*" window list; submenus in parentheses.
QString LinesText(const std::vector<TMenuLine>& lines)
{
    QStringList out;
    for (const TMenuLine& l : lines) {
        QString text = l.Separator ? u"|"_s : l.Caption;
        if (!l.Enabled)
            text += u"-"_s;
        if (!l.Visible)
            text += u"~"_s;
        // The key shown is the one the model accepted, not the item's text: an item with an
        // unreadable ShortCut prints without brackets.
        if (!l.ShortCut.isEmpty())
            text += u"["_s + l.ShortCut + u"]"_s;
        if (l.WindowList)
            text += u"*"_s;
        // The exclamation mark belongs to the extra line that the model adds by itself. A menu
        // item with SystemProcedure 1 opens the editor too but prints without the mark, so the
        // expected texts can tell the two apart.
        if (l.RunsEditor)
            text += u"!"_s;
        // Nested lines go through the same function, so any depth prints. A submenu without lines
        // gets no parentheses, as the window menu "Окна*" shows.
        if (!l.Lines.empty())
            text += u"("_s + LinesText(l.Lines) + u")"_s;
        out << text;
    }
    return out.join(u" "_s);
}

// Keeps the order of the list, so a comparison checks the order of the buttons as well as which
// items are there. It serves both the model's button lists and TMenuItemList.
QStringList ItemCaptions(const std::vector<TCustMenuItem*>& items)
{
    QStringList out;
    for (const TCustMenuItem* i : items)
        out << i->Caption;
    return out;
}

// Holds everything the model is made from. Build() reads the fields anew at each call, so a test
// can change a level or a switch and build again. The button lists hold pointers into items, so a
// model must not be read after items.Clear().
class MainMenuModelTest : public ::testing::Test {
protected:
    TMainMenuModel Build()
    {
        TMainMenuInput input;
        // A code that is not in the map counts as level 0, so a test names just the items it
        // restricts. The lookup uses find(), which leaves the map as the test filled it.
        input.Level = [this](const TCustMenuItem& item) {
            const auto it = levels.find(item.Code);
            return it == levels.end() ? 0 : it->second;
        };
        input.ButtonCount[0] = buttons[0];
        input.ButtonCount[1] = buttons[1];
        input.Administrator = administrator;
        input.MAAccess = maAccess;
        return BuildMainMenuModel(items, input);
    }
    TCustMenuItems items;
    std::map<QString, int> levels;
    // Two buttons on each panel are fewer than the three items that ToolButtonSlots puts on panel
    // 0, so the cut at the end of the row is tested too.
    int buttons[2] = {2, 2};
    bool administrator = false;
    bool maAccess = false;
};

TEST_F(MainMenuModelTest, LinesFollowTheItemsAndTheRights)
{
    TCustMenuItem* docs = AddSubmenu(items, u"DOCS"_s, u"Документы"_s);
    AddToolItem(*docs->SubItems, u"ORD"_s, u"Заказы"_s)->ShortCut = u"Ctrl+R"_s;
    // The caption "-" alone makes a separator of an otherwise ordinary item; LinesText prints it
    // as "|".
    AddToolItem(*docs->SubItems, u"SEP"_s, u"-"_s);
    AddToolItem(*docs->SubItems, u"HID"_s, u"Скрытый"_s)->Hidden = true;
    // The key name is unknown. The line must stay enabled and lose just its key, and the model
    // must report the text in Notes.
    AddToolItem(*docs->SubItems, u"BAD"_s, u"Плохая клавиша"_s)->ShortCut = u"Ctrl+Что-то"_s;
    AddToolItem(*docs->SubItems, u"NO"_s, u"Закрытый"_s);
    AddSubmenu(items, u"WIN"_s, u"Окна"_s)->WindowMenu = true;
    levels[u"NO"_s] = 2;
    levels[u"ORD"_s] = 1;  // read only still runs

    const TMainMenuModel model = Build();
    // Level 2 gives "Закрытый-", while level 1 leaves "Заказы" enabled. The hidden item stays in
    // the model, marked "~", instead of being dropped.
    EXPECT_EQ(LinesText(model.Lines),
              u"Документы(Заказы[Ctrl+R] | Скрытый~ Плохая клавиша Закрытый-) Окна*"_s);
    // ASSERT stops the test here when the count is wrong; the next line would otherwise read
    // Notes[0] from an empty list.
    ASSERT_EQ(model.Notes.size(), 1);
    EXPECT_TRUE(model.Notes[0].contains(u"Ctrl+Что-то"_s));
}

// The extra line: only where the menu has none, only for an administrator.
TEST_F(MainMenuModelTest, MenuAdministratorLine)
{
    struct TCase {
        const char* name;
        bool hasEditorItem;
        bool administrator;
        bool maAccess;
        int editorLevel;
        QString expected;
    };
    // The expected text follows from three questions: does the menu hold an editor item, is the
    // user an administrator, and is maAccess on. A closed item is opened when both of the last two
    // hold: level 2 with administrator and maAccess gives no "-", and dropping either one brings
    // the "-" back.
    const std::vector<TCase> cases = {
        {"administrator, no editor item", false, true, false, 0, u"Сервис(Заказы) Администратор меню!"_s},
        {"user, no editor item", false, false, false, 0, u"Сервис(Заказы)"_s},
        {"editor item present", true, true, false, 0, u"Сервис(Заказы Администратор меню)"_s},
        {"closed editor item for an administrator", true, true, false, 2,
         u"Сервис(Заказы Администратор меню-)"_s},
        {"closed editor item, rescue for an administrator", true, true, true, 2,
         u"Сервис(Заказы Администратор меню)"_s},
        // The rescue is no back door for anyone else.
        {"closed editor item, rescue asked by a user", true, false, true, 2,
         u"Сервис(Заказы Администратор меню-)"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so the items and levels of the case before
        // must go first. Otherwise the second case would show two "Сервис" submenus.
        items.Clear();
        levels.clear();
        TCustMenuItem* service = AddSubmenu(items, u"SRV"_s, u"Сервис"_s);
        AddToolItem(*service->SubItems, u"ORD"_s, u"Заказы"_s);
        if (c.hasEditorItem)
            AddEditor(*service->SubItems, u"ED"_s);
        // Set in every case; in a menu without the editor item the code "ED" simply matches no
        // item.
        levels[u"ED"_s] = c.editorLevel;
        administrator = c.administrator;
        maAccess = c.maAccess;
        EXPECT_EQ(LinesText(Build().Lines), c.expected);
    }
}

// The rescue enables the submenu that holds the line too.
TEST_F(MainMenuModelTest, RescueEnablesTheParentLine)
{
    TCustMenuItem* service = AddSubmenu(items, u"SRV"_s, u"Сервис"_s);
    AddEditor(*service->SubItems, u"ED"_s);
    levels[u"SRV"_s] = 2;
    levels[u"ED"_s] = 2;
    administrator = true;
    // Being an administrator opens nothing by itself: with maAccess off both the submenu and its
    // line stay disabled. The levels remain 2 for the second build too, so the difference comes
    // from the switch alone.
    EXPECT_EQ(LinesText(Build().Lines), u"Сервис-(Администратор меню-)"_s);
    maAccess = true;
    EXPECT_EQ(LinesText(Build().Lines), u"Сервис(Администратор меню)"_s);
}

TEST_F(MainMenuModelTest, ToolButtonSlots)
{
    TCustMenuItem* docs = AddSubmenu(items, u"DOCS"_s, u"Документы"_s);
    // The last two arguments are the panel and the position. The items are added in the order 7,
    // 0, 3, so the expected lists can come out right only if the model sorts by position.
    AddToolItem(*docs->SubItems, u"C"_s, u"Третий"_s, 0, 7);
    AddToolItem(*docs->SubItems, u"A"_s, u"Первый"_s, 0, 0);
    AddToolItem(*docs->SubItems, u"B"_s, u"Второй"_s, 0, 3);
    AddToolItem(*docs->SubItems, u"L"_s, u"Нижний"_s, 1, 0);
    // Panel 2 lies beyond the two panels the model fills, so this item must turn up in neither
    // list.
    AddToolItem(*docs->SubItems, u"P2"_s, u"Третья панель"_s, 2, 0);
    TCustMenuItem* closed = AddSubmenu(items, u"CLOSED"_s, u"Закрытое"_s);
    // This item is open itself and shares panel 1, position 0 with "Нижний". Its closed parent
    // must keep it off the panel although a second button is free there.
    AddToolItem(*closed->SubItems, u"IN"_s, u"Внутри закрытого"_s, 1, 0);
    // A group never is a button, whatever its panel says.
    AddSubmenu(items, u"GRP"_s, u"Группа"_s)->ToolPanel = 1;
    levels[u"CLOSED"_s] = 2;

    TMainMenuModel model = Build();
    // Positions order the items but do not name slots: 0 and 3 take the first two buttons, with no
    // gap between them, and 7 finds no button left.
    EXPECT_EQ(ItemCaptions(model.Buttons[0]), (QStringList{u"Первый"_s, u"Второй"_s}));
    EXPECT_EQ(ItemCaptions(model.Buttons[1]), QStringList{u"Нижний"_s});

    // An unavailable item leaves its button to the next one.
    levels[u"A"_s] = 2;
    model = Build();
    // With "Первый" closed, positions 3 and 7 move up into the two buttons. A closed item takes no
    // slot, so the filter must come before the cut to the button count.
    EXPECT_EQ(ItemCaptions(model.Buttons[0]), (QStringList{u"Второй"_s, u"Третий"_s}));
    buttons[1] = 0;
    EXPECT_TRUE(Build().Buttons[1].empty());
}

TEST(FindAccessibleItem, ThroughAccessibleSubmenusOnly)
{
    TCustMenuItems items;
    TCustMenuItem* open = AddSubmenu(items, u"OPEN"_s, u"Открытое"_s);
    TCustMenuItem* a = AddToolItem(*open->SubItems, u"A"_s, u"А"_s);
    TCustMenuItem* b = AddToolItem(*open->SubItems, u"B"_s, u"Б"_s);
    TCustMenuItem* closed = AddSubmenu(items, u"CLOSED"_s, u"Закрытое"_s);
    TCustMenuItem* c = AddToolItem(*closed->SubItems, u"C"_s, u"В"_s);
    TCustMenuItem outside;
    outside.Code = u"Z"_s;
    // "C" has level 0 of its own, so whatever keeps it from being found must come from its submenu
    // "CLOSED".
    const TMenuItemLevel level = [](const TCustMenuItem& i) {
        return i.Code == u"B"_s || i.Code == u"CLOSED"_s ? 2 : 0;
    };
    // Three answers are told apart: 1 for an item that is found and open, 0 for one that is found
    // but closed, and -1 for one that is not reached.
    EXPECT_EQ(FindAccessibleItem(items, *a, level), 1);
    EXPECT_EQ(FindAccessibleItem(items, *b, level), 0);
    EXPECT_EQ(FindAccessibleItem(items, *c, level), -1);
    // The closed submenu itself gives 0, because it stands on an open level; what lies inside it
    // gives -1, the same answer as for an item outside the tree.
    EXPECT_EQ(FindAccessibleItem(items, *closed, level), 0);
    EXPECT_EQ(FindAccessibleItem(items, outside, level), -1);
}

// ---------------------------------------------------------------- rebuilds

class MainMenuRebuildTest : public MenuAdminTest {
protected:
    void SetUp() override
    {
        MenuAdminTest::SetUp();
        // The access record is reset before the level is set, so nothing of an earlier query stays
        // in it. Reading the map with [] adds a missing code with 0, which means open.
        menu.ItemAccess = [this](const TCustMenuItem& item, TAcsUser& access) {
            access = TAcsUser();
            access.Level = int8_t(levels[item.Code]);
        };
        menu.MainForm = &view;
    }
    std::map<QString, int> levels;
    TCountingView view;
};

TEST_F(MainMenuRebuildTest, AfterSetItemsAndAChangeOfRights)
{
    const QString user = MakeMenu("o/user.dat", 50, {Leaf("A", "Первый", "TA", "0")});
    menu.SetMainFile(user, 50);
    menu.Load(false);
    menu.BuildMainMenu();
    // Reading the file does not show the menu: after Load() and BuildMainMenu() together the view
    // has been called once.
    EXPECT_EQ(view.Shown, 1);
    EXPECT_EQ(LinesText(view.Last.Lines), u"Первый"_s);

    TCustMenuItems edited;
    // The edit is made on a copy, as an editor would do it, and handed back with SetItems(). That
    // call rebuilds the menu by itself, so the count goes to 2 without another BuildMainMenu().
    edited.Assign(*menu.GetItems());
    AddToolItem(edited, u"B"_s, u"Второй"_s)->Position = u"1"_s;
    menu.SetItems(edited);
    EXPECT_EQ(view.Shown, 2);
    EXPECT_EQ(LinesText(view.Last.Lines), u"Первый Второй"_s);

    // A changed level does not reach the menu until the next build, since the model holds the
    // state worked out at build time.
    levels[u"B"_s] = 2;
    menu.BuildMainMenu();
    EXPECT_EQ(LinesText(view.Last.Lines), u"Первый Второй-"_s);
    // Without a bound window nothing is built.
    menu.MainForm = nullptr;
    menu.BuildMainMenu();
    // The count stays at 3: the first build, the one from SetItems() and the one after the change
    // of rights. The call without a window adds none.
    EXPECT_EQ(view.Shown, 3);
}

// The rights as the users file "USERACCS.DAT" holds them, read back by the
// logon's own loading: the menu's lines, its buttons and its runs follow
// them; an activator takes its access parameter from there.
class MenuRightsFileTest : public MenuAdminTest {
protected:
    void SetUp() override
    {
        MenuAdminTest::SetUp();
        MakeDat("u/USERACCS.DAT", "", -1);
        WriteText("cfg/sys.ini", "[NAME]\r\nUSERACCS.DAT=Пользователи\r\n[PATH]\r\nUSERACCS.DAT=..\\u\\USERACCS.DAT\r\n");
        DatPathLogon().DataFile = "Upgrade.dat";
        // The user object is freed before Current is filled, so the GUID and the type set next
        // belong to the fresh object. Type 2 is an ordinary user; an administrator, type 1, would
        // bring the extra line into the expected texts.
        FreeAdmUser();
        AdmUser().Current.GUID = Me;
        AdmUser().Current.UserType = 2;
        menu.MainForm = &view;
        auto log = std::make_unique<TEntered>();
        // The plain pointer has to be taken before the move, because afterwards the global log
        // owns the object. It may be used until TearDown replaces the log.
        entered = log.get();
        SetGlobalEventLog(std::move(log));
    }
    void TearDown() override
    {
        SetGlobalEventLog(nullptr);
        // The view is a member of this class and goes before the base fixture's menu does, so the
        // menu must let go of it here.
        menu.MainForm = nullptr;
        FreeAdmUser();
        MenuAdminTest::TearDown();
    }
    // A white list holding the user at the level, or only someone else.
    static void Listed(const QString& code, const QUuid& who, int level, const QString& param = {})
    {
        // A white list closes the item for everyone it does not name. An item without a record is
        // open, so a test adds records just for the items it restricts.
        TAccessMenuIt* record = AdmUser().AddMenuAccessItem(code);
        record->ListKind = alkWhite;
        record->Users.push_back(std::make_unique<TAcsUser>());
        record->Users.back()->GUID = who;
        record->Users.back()->Level = int8_t(level);
        record->Users.back()->AccessParam = param;
    }

    // The menu lines entered, as the audit log receives them.
    struct TEntered : TEventLog {
        QStringList Lines;
        void WriteEvent(const TEvent* event) override { Lines << event->Message; }
    };
    TEntered* entered = nullptr;
    const QUuid Me = QUuid::fromString(u"{11111111-2222-3333-4444-555555555555}"_s);
    const QUuid Other = QUuid::fromString(u"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"_s);
    // The order of these two members matters: the scope takes the address of params, so params
    // must be built before it and destroyed after it.
    TNewRights params;
    TServiceScope<IConfigParams> paramsScope{&params};
    struct TTwoButtons : TCountingView {
        int ToolButtonCount(int panel) const override { return panel == 0 ? 2 : 0; }
    } view;
};

TEST_F(MenuRightsFileTest, LinesButtonsAndRunsFollowTheUsersFile)
{
    TCustMenuItems& level = *menu.GetItems();
    TCustMenuItem* open = AddToolItem(level, u"OPEN"_s, u"Открытый"_s, 0, 0);
    AddToolItem(level, u"SHUT"_s, u"Закрытый"_s, 0, 1);
    TCustMenuItem* read = AddToolItem(level, u"READ"_s, u"Чтение"_s, 0, 2);
    TCustMenuItem* activatorItem = AddMenuItem(level, u"ACT"_s, u"Заказы"_s, makActivator);
    activatorItem->ActivatorName = u"actOrders"_s;
    // The three restricted items cover three ways to read a list: "SHUT" names someone else and is
    // closed, "READ" names this user at level 1, and "ACT" names him at level 2 with a parameter.
    Listed(u"SHUT"_s, Other, 0);
    Listed(u"READ"_s, Me, 1);
    Listed(u"ACT"_s, Me, 2, u"ФИЛИАЛ-3"_s);
    // Saving, clearing and loading makes sure that what follows reads the rights from the file and
    // not from the records set above. Three come back, as "OPEN" never had one.
    AdmUser().SaveMenuRights();
    AdmUser().ClearMenuRights();
    AdmUser().LoadMenuRights();
    ASSERT_EQ(AdmUser().MenuAccessCount(), 3);

    menu.BuildMainMenu();
    EXPECT_EQ(LinesText(view.Last.Lines), u"Открытый Закрытый- Чтение Заказы-"_s);
    // Two buttons: the closed item is passed over.
    EXPECT_EQ(view.Last.Buttons[0], (std::vector<TCustMenuItem*>{open, read}));

    // A line of level 2 runs nothing; the activator runs with the file's
    // parameter whatever its level.
    TBoxRecorder boxes;
    TActivator activator;
    // The object name is what links the two: it equals the item's ActivatorName, by which the
    // registered activator is found.
    activator.setObjectName(u"actOrders"_s);
    QStringList calls;
    activator.OnActivate = [&calls](TActivator*, const QString&, const QString& access) { calls << access; };
    menu.RegisterActivator(&activator);
    menu.RunItem(*level.GetItem(1));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, u"Пункт меню «Закрытый» вам недоступен"_s);
    menu.RunItem(*activatorItem);
    EXPECT_EQ(calls, QStringList{u"ФИЛИАЛ-3"_s});
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    // Both runs are logged, also the refused one, so an entry tells that a line was chosen and not
    // that it ran.
    EXPECT_EQ(entered->Lines, (QStringList{u"Закрытый"_s, u"Заказы"_s}));
    // The activator is local to the test while the menu belongs to the fixture, so it has to be
    // taken off the menu before it goes out of scope.
    menu.UnregisterActivator(&activator);
}

// ---------------------------------------------------------------- positions

std::vector<int> ToolPositionsOf(const TMenuItemList& list)
{
    std::vector<int> out;
    for (const TCustMenuItem* i : list)
        out.push_back(i->ToolPosition);
    return out;
}

TEST(ToolPositions, NextAndCompact)
{
    struct TCase {
        const char* name;
        std::vector<int> positions;
        int next;
        std::vector<int> compacted;  // in menu order
    };
    // The next position is the highest one plus one, not the first gap: 0 1 5 gives 6. Compacting
    // closes gaps by rank, so 5 0 9 becomes 1 0 2, but 0 0 1 stays as it is, because every
    // position there already lies below the count of three.
    const std::vector<TCase> cases = {
        {"empty panel", {}, 0, {}},
        {"0 1 5", {0, 1, 5}, 6, {0, 1, 2}},
        {"0 1 3", {0, 1, 3}, 4, {0, 1, 2}},
        {"0 1 dense", {0, 1}, 2, {0, 1}},
        {"0 0 1 repeat below the count", {0, 0, 1}, 2, {0, 0, 1}},
        {"5 0 9 out of order", {5, 0, 9}, 10, {1, 0, 2}},
        {"0 5", {0, 5}, 6, {0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustMenuItems items;
        TCustMenuItem* group = AddSubmenu(items, u"G"_s, u"Группа"_s);
        group->ToolPanel = 0;  // a group on a panel counts for nothing
        // If the group counted, the next position would be 41; if the item on the other panel did,
        // it would be 31. Both values are higher than any in the cases, so either mistake would
        // show.
        group->ToolPosition = 40;
        int n = 0;
        for (int p : c.positions)
            AddToolItem(*group->SubItems, u"I"_s + QString::number(n++), u"И"_s, 0, p);
        AddToolItem(items, u"OTHER"_s, u"Другая панель"_s, 1, 30);
        EXPECT_EQ(NextToolPosition(items, 0), c.next);
        EXPECT_EQ(NextPanelPosition(items, 0), c.next);
        CompactToolPositions(items, 0);
        TMenuItemList list;
        // The buttons are collected in menu order, not by position, which is why the third column
        // of the cases can be compared directly.
        CollectToolButtons(items, 0, list);
        EXPECT_EQ(ToolPositionsOf(list), c.compacted);
        EXPECT_EQ(items.GetItem(1)->ToolPosition, 30);
    }
}

TEST(ToolPositions, CollectAndSort)
{
    TCustMenuItems items;
    AddToolItem(items, u"A"_s, u"А"_s, 1, 2);
    TCustMenuItem* g = AddSubmenu(items, u"G"_s, u"Группа"_s);
    AddToolItem(*g->SubItems, u"B"_s, u"Б"_s, 0, 1);
    AddToolItem(*g->SubItems, u"N"_s, u"Без кнопки"_s, -1, 0);
    AddToolItem(*g->SubItems, u"C"_s, u"В"_s, 1, 1);
    AddToolItem(items, u"D"_s, u"Г"_s, 0, 1);
    TMenuItemList all;
    CollectAllToolButtons(items, all);
    // Walks the tree depth first over both panels: "Б" and "В" inside the group come before "Г".
    // "Без кнопки" has panel -1 and is left out.
    EXPECT_EQ(ItemCaptions(all), (QStringList{u"А"_s, u"Б"_s, u"В"_s, u"Г"_s}));
    // Sorts by position alone, with no regard to the panel, so "А" with position 2 goes last. The
    // positions are compared rather than the captions because three of them are equal.
    SortByToolPosition(all);
    // Equal positions keep the order the sort leaves them in.
    EXPECT_EQ(ToolPositionsOf(all), (std::vector<int>{1, 1, 1, 2}));
    TMenuItemList lower;
    CollectPanelItems(items, 1, lower);
    // Again menu order: "А" at position 2 stands before "В" at position 1.
    EXPECT_EQ(ItemCaptions(lower), (QStringList{u"А"_s, u"В"_s}));
}

TEST(ToolButtonOrder, MovesWithinThePanelAndNumbersDenselyOnOK)
{
    TCustMenuItems items;
    // The two panels alternate in the menu and have gaps in their positions, so a move by one list
    // index would swap with a button of the wrong panel.
    AddToolItem(items, u"A"_s, u"А"_s, 0, 0);
    AddToolItem(items, u"X"_s, u"Нижняя"_s, 1, 1);
    AddToolItem(items, u"B"_s, u"Б"_s, 0, 3);
    AddToolItem(items, u"Y"_s, u"Нижняя 2"_s, 1, 2);
    AddToolItem(items, u"C"_s, u"В"_s, 0, 7);
    TToolButtonOrder order(items);
    // A copy of the order before any move. It keeps pointing at the same items afterwards, so
    // upper[0] is still "А" when its position is checked.
    TMenuItemList upper = order.PanelItems(0);
    EXPECT_EQ(ItemCaptions(upper), (QStringList{u"А"_s, u"Б"_s, u"В"_s}));
    // The first button cannot go up nor the last one down. A refused move returns false and must
    // not mark the order as changed.
    EXPECT_FALSE(order.MoveUp(upper[0]));
    EXPECT_FALSE(order.MoveDown(upper[2]));
    EXPECT_FALSE(order.Changed());
    // The lower panel's buttons between them are skipped.
    EXPECT_TRUE(order.MoveDown(upper[0]));
    EXPECT_EQ(ItemCaptions(order.PanelItems(0)), (QStringList{u"Б"_s, u"А"_s, u"В"_s}));
    EXPECT_EQ(ItemCaptions(order.PanelItems(1)), (QStringList{u"Нижняя"_s, u"Нижняя 2"_s}));
    // Nothing changes until OK.
    EXPECT_EQ(upper[0]->ToolPosition, 0);
    order.Apply();
    EXPECT_EQ(ToolPositionsOf(order.PanelItems(0)), (std::vector<int>{0, 1, 2}));
    // OK renumbers the lower panel too, though nothing was moved there: 1 and 2 become 0 and 1.
    EXPECT_EQ(ToolPositionsOf(order.PanelItems(1)), (std::vector<int>{0, 1}));
}

// ---------------------------------------------------------------- keys

TEST(ShortCutText, BothWays)
{
    struct TCase {
        QString text;
        uint16_t code;
        QString back;
    };
    // Reading ignores case and the spaces around "+", and writing gives one fixed form: "shift +
    // ctrl + F9" comes back as "Shift+Ctrl+F9". The key "Num +" holds the separator in its own
    // name and must still be read whole. A repeated modifier, a missing key and an unknown key all
    // give 0, and 0 is written as an empty text.
    const std::vector<TCase> cases = {
        {u"Ctrl+R"_s, uint16_t(scCtrl | 'R'), u"Ctrl+R"_s},
        {u"shift + ctrl + F9"_s, uint16_t(scShift | scCtrl | 0x78), u"Shift+Ctrl+F9"_s},
        {u"Alt+Num +"_s, uint16_t(scAlt | 0x6B), u"Alt+Num +"_s},
        {u"Esc"_s, 0x1B, u"Esc"_s},
        {u"Ctrl+Ctrl+A"_s, 0, QString()},
        {u"Ctrl+"_s, 0, QString()},
        {u"Ctrl+Что-то"_s, 0, QString()},
        {QString(), 0, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextToShortCut(c.text), c.code);
        EXPECT_EQ(ShortCutToText(c.code), c.back);
    }
}

}  // namespace

namespace {

// The menu editor as the menu administration calls it.
class TEditorDouble : public IMenuEditor {
public:
    QStringList Calls;
    void EditMenu(TMenuAdmin& menu) override
    {
        // The state is noted at the moment of the call, since what matters is how the menu stands
        // when the editor opens, not how it is left later.
        Calls << QString::number(menu.GetItems()->Count()) + (menu.Initialized ? u" bound"_s : u" unbound"_s);
    }
};

TEST_F(MainMenuRebuildTest, RunEditorChecksTheRightAgain)
{
    const QString user = MakeMenu("o/user.dat", 50, {Leaf("A", "Первый", "TA", "0")});
    menu.SetMainFile(user, 50);
    // The rights come from the configuration's users file.
    MakeDat("u/USERACCS.DAT", "", -1);
    WriteText("cfg/sys.ini", "[NAME]\r\nUSERACCS.DAT=Пользователи\r\n[PATH]\r\nUSERACCS.DAT=..\\u\\USERACCS.DAT\r\n");
    TBoxRecorder boxes;
    TEditorDouble editor;
    AdmUser().Current.UserType = 2;
    // The rescue switch is on from the start, and an ordinary user is refused all the same. After
    // that just the user type changes, so the next result depends on it alone.
    SessionSwitches().MAAccess = true;
    // No menu-editor item, no administrator: the extra line is not his.
    menu.RunEditor();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, u"Администрирование меню вам недоступно"_s);

    AdmUser().Current.UserType = 1;
    boxes.Boxes.clear();
    menu.RunEditor();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // The right is given now but no editor is registered, so the user gets a message instead of a
    // window.
    EXPECT_EQ(boxes.Boxes[0].text, u"«Администратор меню» в этой сборке программы недоступен."_s);

    {
        // The editor is lent for this block; the scope's end takes it back while the object still
        // exists.
        TServiceScope<IMenuEditor> lent(&editor);
        boxes.Boxes.clear();
        menu.RunEditor();
    }
    // The menu was read afresh and bound again before the editor opened.
    EXPECT_EQ(editor.Calls, QStringList{u"1 bound"_s});
    EXPECT_GE(view.Shown, 1);
    // The switches are shared by the whole program; left on, the rescue would carry over into the
    // tests that follow.
    SessionSwitches() = TSessionSwitches();
    FreeAdmUser();
}

}  // namespace
