// The widget-free decisions of the table-form window: export rights, tool
// button places and their menu items, the sort text, the calendar clause
// and the steps of a deletion.
#include "dataset/Orders.h"
#include "filters/ServFilters.h"
#include "platform/ShortCut.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowLogic.h"

#include <gtest/gtest.h>

// In mode 0 the list names the logins that are refused, and in mode 1 those that are allowed, so
// an empty list allows everyone in mode 0 and nobody in mode 1. Logins are compared whole and
// without regard to case: ivanov2 does not admit ivanov, but IVANOV refuses him. An empty login
// does not match an empty list.
TEST(TfWindowLogic, ExportRights)
{
    struct Case {
        int Mode;
        const char* List;
        const char* Login;
        bool Allowed;
    };
    const Case cases[] = {
        {0, "", "ivanov", true},          {0, "petrov;ivanov", "ivanov", false}, {0, "petrov", "ivanov", true},
        {1, "", "ivanov", false},         {1, "ivanov", "ivanov", true},         {1, "ivanov2", "ivanov", false},
        {2, "ivanov", "ivanov", true},    {0, "IVANOV", "ivanov", false},        {1, "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfExportAllowed(c.Mode, c.List, c.Login), c.Allowed) << c.Mode << " '" << c.List << "' " << c.Login;
}

namespace {

// Adds a toolbar button and returns it, so that a test can set further flags. A hotKey of 0 means
// no key, and without menu the button gets no menu item.
TTfToolItem* AddButton(TTfInfo& info, const QString& id, uint16_t hotKey = 0, bool menu = false)
{
    TTfToolItem* item = info.ToolBar.Add();
    item->ButtonId = id;
    item->Hint = QStringLiteral("Кнопка ") + id;
    item->HotKey = hotKey;
    item->LocalMenu = menu;
    return item;
}

}  // namespace

// Fourteen buttons: eleven in the designed slots, three new from Tool12Btn.
TEST(TfWindowLogic, ToolButtonPlaces)
{
    struct Case {
        const char* Name;
        int Visible;
        bool Charts;
        int Placed;
        // How far the controls after the buttons move, in pixels, with 25 to a slot and 11
        // designed slots. Five buttons leave six slots free, 6 * 25 = 150, and fourteen need three
        // more, -75. With twelve the extra slot is made up for by the hidden chart button, which
        // gives 0. With no buttons the shift is 175, so it does not grow by 25 for every free
        // slot.
        int TailShift;
    };
    const Case cases[] = {
        {"none, chart hidden", 0, false, 0, 175},
        {"five with charts", 5, true, 5, 150},
        {"twelve, chart hidden", 12, false, 12, 0},
        {"fourteen with charts", 14, true, 14, -75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTfInfo info;
        for (int i = 0; i < c.Visible; ++i)
            AddButton(info, QStringLiteral("B%1").arg(i));
        // Neither this button nor the next may take a place or a number, so Placed equals Visible
        // in each case.
        AddButton(info, "HIDDEN")->Hidden = true;
        AddButton(info, "COND_DRAW");  // no conditions: no button
        const TTfToolLayout layout = PlaceToolButtons(info, false, c.Charts);
        ASSERT_EQ(int(layout.Buttons.size()), c.Placed);
        EXPECT_EQ(layout.TailShift, c.TailShift);
        for (const TTfButtonPlace& p : layout.Buttons) {
            EXPECT_EQ(p.Name, QStringLiteral("Tool%1Btn").arg(p.Number));
            EXPECT_EQ(p.Designed, p.Number <= 11);
            // The first button stands at 414, or at 389 when the chart button is hidden, and each
            // further one 25 to the right. Number 12 without charts is at 389 + 275 = 664.
            EXPECT_EQ(p.Left, 414 - (c.Charts ? 0 : 25) + 25 * (p.Number - 1));
        }
        // Index 11 exists only from twelve buttons on. The distance of 11 * 25 shows that the
        // added buttons continue the row of designed ones without a gap.
        if (c.Placed >= 12)
            EXPECT_EQ(layout.Buttons[11].Left - layout.Buttons[0].Left, 275);
    }
}

// The second argument says that the window is read-only. It drops the button marked
// HideWhenReadOnly, while the one marked InheritReadOnly stays and has DetailReadOnly set on the
// item itself, so placing the buttons also changes info.
TEST(TfWindowLogic, ReadOnlyButtons)
{
    TTfInfo info;
    AddButton(info, "A")->HideWhenReadOnly = true;
    TTfToolItem* inherit = AddButton(info, "B");
    inherit->InheritReadOnly = true;
    EXPECT_EQ(PlaceToolButtons(info, false, true).Buttons.size(), 2u);
    EXPECT_FALSE(inherit->DetailReadOnly);
    EXPECT_EQ(PlaceToolButtons(info, true, true).Buttons.size(), 1u);
    EXPECT_TRUE(inherit->DetailReadOnly);
}

// A hot key takes over the designed command that holds it; "COND_DRAW"
// without one gets Ctrl+D before the separator.
TEST(TfWindowLogic, MenuItemsOfButtons)
{
    TTfInfo info;
    // COND_DRAW counts only when the form has conditions, so one is added to give it a menu item.
    info.Conds.Add()->Operator = coEqual;
    AddButton(info, "SCR", 0x78, true);                 // F9
    AddButton(info, "FILL", scAlt | 0x72, true);        // Alt+F3
    AddButton(info, "COND_DRAW", 0, true);
    AddButton(info, "OWN", scCtrl | 'Q', true);
    // Shares F9 with the first button, but is not meant for the menu and so must not appear among
    // the plans.
    AddButton(info, "NOMENU", 0x78, false);
    const QHash<QString, QString> designed = {{"F9", "ScrFormItem"}, {"Alt+F3", "FillColItem"}};
    // Stands for the search among the designed menu commands. An unknown key gives an empty
    // string, which the plan takes as no command to replace.
    const auto plans = PlanToolMenu(info, false, [&](const QString& key) { return designed.value(key); });
    ASSERT_EQ(plans.size(), 4u);
    EXPECT_EQ(plans[0].TakenCommand, "ScrFormItem");
    EXPECT_EQ(plans[1].TakenCommand, "FillColItem");
    EXPECT_EQ(plans[2].TakenCommand, "");
    EXPECT_EQ(plans[2].Shortcut, "Ctrl+D");
    EXPECT_TRUE(plans[2].BeforeSeparator);
    EXPECT_EQ(plans[3].TakenCommand, "");
    EXPECT_EQ(plans[3].Shortcut, "Ctrl+Q");
    EXPECT_FALSE(plans[3].BeforeSeparator);
}

// With a single order its caption is shown and there is nothing to choose. A current order named
// OrderTempSort comes from a click on a column title, so the text points to the marks in the
// header instead.
TEST(TfWindowLogic, SortTexts)
{
    TOrders orders;
    TOrder* a = orders.Add();
    a->Name = "BY_NAME";
    a->Caption = "По наименованию";
    a->SetOrderText("NAME");
    TTfSortState one = SortStateOf(orders);
    EXPECT_FALSE(one.SortEnabled);
    EXPECT_EQ(one.Text, "Сортировка: По наименованию");
    EXPECT_FALSE(one.ManageEnabled);

    TOrder* temp = orders.Add();
    temp->Name = OrderTempSort;
    // A caption that must not reach the sort text.
    temp->Caption = "x";
    temp->SetOrderText("ID");
    orders.Current = temp;
    TTfSortState title = SortStateOf(orders);
    EXPECT_TRUE(title.SortEnabled);
    EXPECT_EQ(title.Text, "Сортировка: указана значками в заголовке");
    EXPECT_TRUE(title.ManageEnabled);
}

// The condition has the same text for every period and only the two dates differ. The fourth value
// after the date picks nothing here; the period number before the second date does: 0 is the day,
// 1 Monday to Friday, 2 Monday to Sunday, 3 the whole month.
TEST(TfWindowLogic, CalendarClauses)
{
    const QDate wed(2026, 12, 16);  // a Wednesday
    struct Case {
        const char* Name;
        // After the field name come the flag for empty dates and the flag for a custom range. A
        // custom range uses both dates, and they are put in order if given the wrong way round.
        TCalendarChoice Choice;
        QDate From, To;
        const char* Caption;
    };
    const Case cases[] = {
        {"day", {"D", false, false, wed, 0, {}, 0}, wed, wed, "Календарь (16.12.26)"},
        {"work week", {"D", false, false, wed, 1, {}, 0}, QDate(2026, 12, 14), QDate(2026, 12, 18),
         "Календарь (14.12.26 - 18.12.26)"},
        {"week", {"D", false, false, wed, 2, {}, 0}, QDate(2026, 12, 14), QDate(2026, 12, 20),
         "Календарь (14.12.26 - 20.12.26)"},
        {"month", {"D", false, false, wed, 3, {}, 0}, QDate(2026, 12, 1), QDate(2026, 12, 31),
         "Календарь (01.12.26 - 31.12.26)"},
        {"custom", {"D", false, true, QDate(2026, 1, 5), 0, QDate(2026, 2, 7), 0}, QDate(2026, 1, 5),
         QDate(2026, 2, 7), "Календарь (05.01.26 - 07.02.26)"},
        {"custom swapped", {"D", false, true, QDate(2026, 2, 7), 0, QDate(2026, 1, 5), 0}, QDate(2026, 1, 5),
         QDate(2026, 2, 7), "Календарь (05.01.26 - 07.02.26)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCalendarClause clause = BuildCalendarClause(c.Choice);
        EXPECT_EQ(clause.Condition, "D >= :CAL_FROM and D <= :CAL_TO");
        EXPECT_EQ(clause.From, c.From);
        EXPECT_EQ(clause.To, c.To);
        EXPECT_EQ(clause.PageCaption, QString::fromUtf8(c.Caption));
    }
    // The flag for empty dates overrides the date and the period, which are still filled in here.
    TCalendarChoice empty{"D", true, false, wed, 0, {}, 0};
    const TCalendarClause none = BuildCalendarClause(empty);
    EXPECT_EQ(none.Condition, "D IS NULL");
    EXPECT_EQ(none.PageCaption, "Календарь (пусто)");
    TServFilter filter;
    ApplyCalendarClause(filter, none);
    // IS NULL has no CAL_FROM or CAL_TO to fill, so no handler is set to run before the query.
    EXPECT_FALSE(filter.OnBeforeQuery);
}

// Decides the next step of a deletion from the state of the record and the handler's answer. An
// empty set or an untouched new record only beeps, while a new record already modified is asked
// about.
TEST(TfWindowLogic, DeleteSteps)
{
    struct Case {
        bool Empty, Inserting, Modified, Handler;
        // What the handler answered: 0 leaves the question to the user, 1 deletes and 2 stops.
        // Without a handler the value is ignored, so the last case still asks although it is 1.
        int Answer;
        TTfDeleteStep Step;
    };
    const Case cases[] = {
        {true, false, false, false, 0, TTfDeleteStep::Beep},   {false, true, false, false, 0, TTfDeleteStep::Beep},
        {false, true, true, false, 0, TTfDeleteStep::Ask},     {false, false, false, true, 0, TTfDeleteStep::Ask},
        {false, false, false, true, 1, TTfDeleteStep::Delete}, {false, false, false, true, 2, TTfDeleteStep::Stop},
        {false, false, false, false, 1, TTfDeleteStep::Ask},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteStepOf(c.Empty, c.Inserting, c.Modified, c.Handler, c.Answer), c.Step);
    // The @ in the form's caption is replaced by the third argument only when the last one is
    // true; otherwise it stays in the text.
    EXPECT_EQ(TfWindowCaption("", "Товары группы @", "7", true), "Товары группы 7");
    EXPECT_EQ(TfWindowCaption("", "Товары группы @", "", false), "Товары группы @");
    // A caption given as the first argument is used instead of the form's.
    EXPECT_EQ(TfWindowCaption("Своё", "x", "", false), "Своё");
}

