// The value-list chooser's rules without its window: sizing to the texts,
// the preselected row, the key search, the header lines, the value handed
// into a holder, and on Firebird the field write with its size check.
#include "tables/XTableWriteFixture.h"

#include "common/RequestTestUtils.h"
#include "filters/CondGroup.h"
#include "tableforms/ValList.h"

#include <gtest/gtest.h>

namespace {

// The window answered in code: the request it got, the row it answers.
class TAnsweredValList : public IValListWindow {
public:
    // Keeps a copy of the request, so a test can look at the rows, header and preselection after
    // the call has returned.
    int Choose(const TValListRequest& request) override
    {
        ++Calls;
        Last = request;
        return Answer;
    }
    // A row index to answer with. -1 stands for a window closed without a row.
    int Answer = -1;
    int Calls = 0;
    TValListRequest Last;
};

// The measures before any fitting: the columns of 65 and 175 make up the 240 a single column gets,
// and the window is 12 wider. A list 120 high shows eight lines of 15.
TValListGeometry Built()
{
    TValListGeometry g;
    g.ValueWidth = 65;
    g.CommentWidth = 175;
    g.WindowWidth = 252;
    g.ClientHeight = 188;
    g.ListHeight = 120;
    g.Ppi = 96;
    return g;
}

QStringList Lines(int count, const QString& text)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << text;
    return lines;
}

TEST(ValList, SizedToTheTexts)
{
    // Heights follow the lines: nine need 9 * 15 = 135, which is 15 more, and sixteen need 240.
    // Twenty would need 300 but stop at the doubled 240. Single-column widths fit six pixels for
    // each character past 39, so 45 gives 36, or past 36 in the nine-line case, where 38 gives 12.
    // A width hint counts only above the built column: 104 - 65 = 39.
    const QString v15(15, u'v'), v38(38, u'w'), v45(45, u'x');
    const struct {
        const char* name;
        QStringList lines;
        int hint;
        bool oneColumn;
        int value, comment, width, height;
    } cases[] = {
        {"no tabs: one column as wide as the header", {"A", "B", "C"}, 0, true, 240, 0, 252, 188},
        {"no tabs, a value of 45", {"A", v45}, 0, true, 240 + 36, 0, 252 + 36, 188},
        {"nine lines: the list grows an eighth, values above 36 widen", Lines(8, "A") << v38, 0, true, 240 + 12, 0,
         252 + 12, 188 + 15},
        {"sixteen lines: the list doubles", Lines(16, "A\tкомментарий"), 0, false, 65, 175, 252, 188 + 120},
        {"twenty lines: doubled at most", Lines(20, "A\tкомментарий"), 0, false, 65, 175, 252, 188 + 120},
        {"a value of 15 widens its column", {v15 + "\tкомментарий"}, 0, false, 65 + 32, 175, 252 + 32, 188},
        {"the width hint", {"MEMO\tМноготочие"}, 104, false, 104, 175, 252 + 39, 188},
        {"a hint below the column changes nothing", {"MEMO\tМноготочие"}, 50, false, 65, 175, 252, 188},
        {"a comment of 35", {"A\t" + QString(35, u'c')}, 0, false, 65, 175 + 36, 252 + 36, 188},
        {"short texts keep the window", {"AB\tкороткий"}, 0, false, 65, 175, 252, 188},
    };
    for (const auto& c : cases) {
        // Built() is called anew for each case, so growth from one cannot carry over into the
        // next.
        const TValListGeometry g = LayoutValList(c.lines, c.hint, Built());
        EXPECT_EQ(g.OneColumn, c.oneColumn) << c.name;
        EXPECT_EQ(g.ValueWidth, c.value) << c.name;
        // For one column the 0 in the table is a filler, and the comment width is not compared.
        if (!c.oneColumn)
            EXPECT_EQ(g.CommentWidth, c.comment) << c.name;
        EXPECT_EQ(g.WindowWidth, c.width) << c.name;
        EXPECT_EQ(g.ClientHeight, c.height) << c.name;
    }
}

TEST(ValList, PreselectionTrimsAndTheLaterWins)
{
    // Rows 1 and 2 are both B once trimmed, and the later one is expected. Row 3 has no tab, so
    // its whole line is the value.
    const QStringList lines{"A\tпервое", "B\tвторое", " B \tтретье", "C"};
    const struct {
        const char* current;
        int row;
    } cases[] = {{" B ", 2}, {"B", 2}, {"A ", 0}, {"\tC\t", 3}, {"b", -1}, {"", -1}};
    // Both sides are trimmed but letter case counts, so b matches nothing. An empty current value
    // preselects no row.
    for (const auto& c : cases)
        EXPECT_EQ(ValListPreselected(lines, c.current), c.row) << c.current;
}

TEST(ValList, KeySearchWrapsAndSkipsEmptyLines)
{
    // The empty line has no first character to compare, so the search has to step over it.
    const QStringList lines{"Alpha", "beta", "", "apple", "Gamma"};
    // The search starts below the selected row and wraps round to end on that row. From 3 the
    // letter A therefore goes to 0, while -1 starts at the top. Without a match the selection
    // stays, as with z on row 2, and letter case is ignored.
    const struct {
        int selected;
        char typed;
        int row;
    } cases[] = {
        {0, 'a', 3},  {3, 'A', 0},  // the next one, then from the top
        {1, 'b', 1},                // the only one keeps the selection
        {-1, 'B', 1}, {-1, 'g', 4}, {2, 'z', 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValListKeySearch(lines, c.selected, QChar(c.typed)), c.row) << c.selected << c.typed;
}

TEST(ValList, HeaderLines)
{
    // The lines are the caption, the value title and the comment title, in that order. A line that
    // is missing or blank falls back to its default without shifting the others, as in the last
    // case.
    const struct {
        const char* header;
        const char* caption;
        const char* value;
        const char* comment;
    } cases[] = {
        {"", "Допустимые значения", "Значение", "Комментарий"},
        {"Выбор типа таблицы", "Выбор типа таблицы", "Значение", "Комментарий"},
        {"Стандартные кнопки\nИдентификатор\nПодсказка", "Стандартные кнопки", "Идентификатор", "Подсказка"},
        {"Окно\n \t\nПояснение", "Окно", "Значение", "Пояснение"},
    };
    for (const auto& c : cases) {
        const TValListHeader h = ParseValListHeader(c.header);
        EXPECT_EQ(h.Caption, c.caption);
        EXPECT_EQ(h.ValueTitle, c.value);
        EXPECT_EQ(h.CommentTitle, c.comment);
    }
}

TEST(ValList, ChoiceGoesIntoTheHolder)
{
    TAnsweredValList window;
    TServiceScope<IValListWindow> scope(&window);
    const QStringList lines{"A\tпервое", "B\tвторое"};

    TSelVals holder;
    // The spaces are trimmed for the preselection, which gives row 1 below, while the answer is
    // row 0. The two cannot be confused.
    holder.Text = " B ";
    window.Answer = 0;
    EXPECT_EQ(SelectFromValueList(lines, nullptr, &holder, "Выбор\nКод", 30), 0);
    // Only the part before the tab goes into the holder, not the comment.
    EXPECT_EQ(holder.Text, "A");
    EXPECT_EQ(window.Last.Selected, 1);
    EXPECT_EQ(window.Last.Header.Caption, "Выбор");
    EXPECT_EQ(window.Last.Header.ValueTitle, "Код");
    EXPECT_EQ(window.Last.WidthHint, 30);

    // OK with no row: cancelled, the holder keeps its text.
    window.Answer = -1;
    EXPECT_EQ(SelectFromValueList(lines, nullptr, &holder, QString(), 0), -1);
    EXPECT_EQ(holder.Text, "A");

    // Neither field nor holder: no window.
    const int calls = window.Calls;
    // Answer is still -1, so the result alone would not show whether the window had opened. The
    // call count does.
    EXPECT_EQ(SelectFromValueList(lines, nullptr, nullptr, QString(), 0), -1);
    EXPECT_EQ(window.Calls, calls);
}

TEST(ValList, FieldListWithoutTabsOffersNothing)
{
    TAnsweredValList window;
    TServiceScope<IValListWindow> scope(&window);
    TTblField field;
    field.HasValueList = true;
    // Two values but no comments: without a tab the text does not count as a list to choose from.
    field.ValueList = "A\r\nB";
    EXPECT_FALSE(SelectFieldValueFromList(field, nullptr, nullptr));
    field.ValueList = "A\tпервое\r\nB\tвторое";
    EXPECT_TRUE(SelectFieldValueFromList(field, nullptr, nullptr));  // only asked whether a list exists
    // The text still holds a proper list, so the flag alone is what turns the offer off.
    field.HasValueList = false;
    EXPECT_FALSE(SelectFieldValueFromList(field, nullptr, nullptr));
    EXPECT_EQ(window.Calls, 0);
}

// Only writing into a field needs the database table, so these tests have a suite of their own and
// the ones above run without it.
class ValListDb : public xwrite::TWriteFixture {};

TEST_F(ValListDb, ValueTooLongForTheFieldIsRefused)
{
    TAnsweredValList window;
    TServiceScope<IValListWindow> scope(&window);
    TBoxRecorder recorder;
    TTblField* code = Info.Fields.FindByName("CODE");
    code->Length = 5;
    code->Caption = "Код";
    TXTable table;
    OpenW(table);
    // Row 1 holds ABCDEFGH, eight characters for a field of five.
    window.Answer = 1;
    // The result is -1, as for a cancelled window, although a row was chosen: the caller learns
    // that nothing was written.
    EXPECT_EQ(SelectFromValueList({"AB\tкороткий", "ABCDEFGH\tдлинный"}, table.FieldByName("CODE"), nullptr,
                                  QString(), 0),
              -1);
    ASSERT_EQ(recorder.Boxes.size(), 1u);
    EXPECT_TRUE(recorder.Boxes[0].text.startsWith("Размер поля 'Код' равен 5,\nчто недостаточно для выбранного "
                                                 "значения.\nРазмер поля следует увеличить до 8"))
        << recorder.Boxes[0].text.toStdString();
    // The size is checked before editing starts, so a refused value does not leave the record open
    // for changes.
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("CODE")->AsString(), "a");

    // A value that fits goes in, the data set editing.
    window.Answer = 0;
    EXPECT_EQ(SelectFromValueList({"AB\tкороткий"}, table.FieldByName("CODE"), nullptr, QString(), 0), 0);
    // The value is set but not posted. Saving or dropping it is left to the caller, hence the
    // Cancel below.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName("CODE")->AsString(), "AB");
    table.Cancel();
}

TEST_F(ValListDb, EmptyDataSetGetsARecordFirst)
{
    TAnsweredValList window;
    TServiceScope<IValListWindow> scope(&window);
    TBoxRecorder recorder;
    // Leaves the table without a current record that could be edited.
    Db.Exec("DELETE FROM W");
    TXTable table;
    OpenW(table);
    ASSERT_TRUE(table.IsEmpty());
    TTblField* code = Info.Fields.FindByName("CODE");
    code->HasValueList = true;
    code->ValueList = "x\tикс\r\ny\tигрек";
    // Row 1 is y, so the field must end up with the second value and not the first.
    window.Answer = 1;
    EXPECT_TRUE(SelectFieldValueFromList(*code, table.FieldByName("CODE"), nullptr));
    EXPECT_TRUE(recorder.Boxes.empty());
    // With no record to edit, one is inserted to take the value. It is still pending, and Cancel
    // drops it again.
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(table.FieldByName("CODE")->AsString(), "y");
    table.Cancel();
}

}  // namespace
