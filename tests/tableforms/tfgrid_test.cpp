// The table-form grid's layout, colours and calendar without a window:
// default widths, saved places, the column commands on the description,
// the temporary title sort, short dates, kept colours, the cell painter's
// decisions and the calendar's arithmetic.
#include "common/SysUtils.h"
#include "configbase/TfInfoBase.h"
#include "dataset/Orders.h"
#include "filters/CondGroup.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfCalendar.h"
#include "tableforms/TfCellLook.h"
#include "tableforms/TfColors.h"
#include "tableforms/TfGridLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A width counts as read when the flag says so, and just one value below 50 survives reading:
// zero.
TEST(TfGridLayout, DefaultColumnWidthAndDisplayChars)
{
    // Unread settings give 50 whatever the value holds. A read 1, 30 or -3 is raised to 50, a read
    // 80 stays, and a read 0 stays 0 rather than being taken for an absent value.
    struct {
        bool Read;
        int Value;
        int Expected;
    } widths[] = {{false, 0, 50}, {true, 30, 50}, {true, 1, 50}, {true, 0, 0}, {true, 50, 50},
                  {true, 80, 80}, {true, -3, 50}};
    for (const auto& c : widths)
        EXPECT_EQ(TfDefaultColumnWidth(c.Read, c.Value), c.Expected) << c.Read << " " << c.Value;

    // The answer is a limit in characters, -1 standing for none. A description of zero or less is
    // no width, so {-1, 50, 51} falls through to the default: 51 is wider than 50 and is cut to
    // 50. A field of 20 is under the default and gets -1, and a default of 0 switches the limit
    // off.
    struct {
        int Description, Default, Field, Expected;
    } chars[] = {
        {12, 50, 200, 12},  // the description's width wins
        {0, 50, 200, 50},   // a wide field takes the default
        {0, 50, 20, -1},    // a narrow one keeps its own
        {0, 0, 200, -1},    // no limit
        {-1, 50, 51, 50},
    };
    for (const auto& c : chars)
        EXPECT_EQ(TfColumnDisplayChars(c.Description, c.Default, c.Field), c.Expected)
            << c.Description << " " << c.Default << " " << c.Field;
}

TEST(TfGridLayout, ColumnFormats)
{
    // Display sections are joined as positive;negative;zero and the semicolons stay when a section
    // is empty, so "#,##0" alone becomes "#,##0;;" and a lone zero text becomes ";;'нет'". With no
    // section at all the result is empty. A number's edit format, when not given, is its display
    // format without the comma: "#,##0.00" turns into "###0.00".
    struct {
        const char* Name;
        const char *Display, *Negative, *Zero, *Edit;
        bool Number, Date;
        // The year digits of a date's default mask follow this system format, not the column's
        // display format: "dd/mm/yy" on a "dd.MM.yyyy" system still gets "##.##.####".
        const char* ShortDate;
        TTfColumnFormats Expected;
    } cases[] = {
        {"number, all three sections", "#,##0.00", "(#,##0.00)", "-", "", true, false, "dd.MM.yyyy",
         {"#,##0.00;(#,##0.00);-", "###0.00", ""}},
        {"number with its own edit format", "#,##0", "", "", "0.000", true, false, "dd.MM.yyyy", {"#,##0;;", "0.000", ""}},
        {"number without formats", "", "", "", "", true, false, "dd.MM.yyyy", {"", "", ""}},
        {"number with a zero text only", "", "", "'нет'", "", true, false, "dd.MM.yyyy", {";;'нет'", "", ""}},
        {"text: the edit format is its mask", "#,##0", "", "", ">LLL", false, false, "dd.MM.yyyy", {"", "", ">LLL"}},
        {"date, four year digits", "dd/mm/yy", "", "", "", false, true, "dd.MM.yyyy", {"dd/mm/yy", "", "##.##.####"}},
        {"date, two year digits", "", "", "", "", false, true, "dd.MM.yy", {"", "", "##.##.##"}},
        {"date with its own mask", "", "", "", "99.99.9999", false, true, "dd.MM.yyyy", {"", "", "99.99.9999"}},
    };
    for (const auto& c : cases) {
        TTfColumn column;
        // The formats may hold Cyrillic text such as 'нет', so the literals are decoded as UTF-8
        // explicitly.
        column.DisplayFormat = QString::fromUtf8(c.Display);
        column.NegativeFormat = QString::fromUtf8(c.Negative);
        column.NullFormat = QString::fromUtf8(c.Zero);
        column.EditFormat = QString::fromUtf8(c.Edit);
        const TTfColumnFormats f = TfColumnFormats(column, c.Number, c.Date, QString::fromUtf8(c.ShortDate));
        EXPECT_EQ(f.DisplayFormat, c.Expected.DisplayFormat) << c.Name;
        EXPECT_EQ(f.EditFormat, c.Expected.EditFormat) << c.Name;
        EXPECT_EQ(f.EditMask, c.Expected.EditMask) << c.Name;
    }
}

TEST(TfGridLayout, SavedPlaces)
{
    // Saved is indexed by column and holds its place, -1 for none. Order is indexed by place and
    // holds the column. In {2, 0, -1} column 1 takes place 0 and column 0 place 2, so column 2
    // fills the gap at place 1 and the order reads 1, 2, 0.
    struct {
        std::vector<int> Saved;
        std::vector<int> Order;
    } cases[] = {
        {{-1, -1, -1}, {0, 1, 2}},
        {{2, 0, -1}, {1, 2, 0}},
        // Two at one place: the first takes it, the second follows the
        // placed ones.
        {{1, 1, -1, -1}, {2, 0, 1, 3}},
        // More places than columns to fill them: the rest close up.
        {{5, -1}, {1, 0}},
        {{0, 0, 0}, {0, 1, 2}},
    };
    // The result must name each column exactly once even when saved places collide or lie outside
    // the range. For {1, 1, -1, -1} column 0 holds place 1, column 1 goes on to place 2, and the
    // unplaced columns 2 and 3 fill places 0 and 3.
    for (const auto& c : cases) {
        EXPECT_EQ(TfPlaceColumns(c.Saved), c.Order) << testing::PrintToString(c.Saved);
    }
}

TEST(TfGridLayout, ColumnCommandsOnTheDescription)
{
    TTfColumns columns;
    for (int i = 0; i < 4; ++i)
        columns.Add()->FieldName = QStringLiteral("F%1").arg(i);
    // The flag is set on one column so that the same column can later show both answers: out of
    // sight in edit mode, shown in choice mode.
    columns.GetItem(3)->HiddenInEdit = true;

    EXPECT_FALSE(TfResetColumns(columns)) << "nothing customised: nothing to rebuild";

    // Hiding changes the layout part of the description alone. TfColumnShown then combines it with
    // its two flags, the choice-only mode and whether the data set has the field.
    TfHideColumn(*columns.GetItem(1));
    EXPECT_EQ(columns.GetItem(1)->LayoutHidden, 1);
    EXPECT_FALSE(TfColumnShown(*columns.GetItem(1), false, true));
    EXPECT_TRUE(TfColumnShown(*columns.GetItem(0), false, true));
    EXPECT_FALSE(TfColumnShown(*columns.GetItem(0), false, false)) << "no field in the data set";
    EXPECT_FALSE(TfColumnShown(*columns.GetItem(3), false, true)) << "hidden in edit mode";

    // Position, hiding and width are changed on different columns, so a reset that stopped at the
    // first customised column or cleared one kind of setting would fail below. A width of 0 is a
    // saved value here; unset is -1.
    columns.GetItem(0)->LayoutPosition = 3;
    TfHideColumn(*columns.GetItem(2));
    columns.GetItem(2)->LayoutWidth = 0;
    EXPECT_TRUE(TfResetColumns(columns));
    for (int i = 0; i < columns.Count(); ++i) {
        // Not hidden may be stored as 0 or as -1, hence the comparison, while width and position
        // have to return to exactly -1.
        EXPECT_LE(columns.GetItem(i)->LayoutHidden, 0);
        EXPECT_EQ(columns.GetItem(i)->LayoutWidth, -1);
        EXPECT_EQ(columns.GetItem(i)->LayoutPosition, -1);
    }
    // The first reset left nothing customised, so the second has nothing to report and the caller
    // need not rebuild.
    EXPECT_FALSE(TfResetColumns(columns));

    // Choice-only: the lookup-mode columns alone, hidden ones too.
    columns.GetItem(3)->LookupVisible = true;
    // LookupVisible decides in this mode: column 3 appears despite HiddenInEdit, and column 0,
    // visible in edit mode, does not.
    EXPECT_TRUE(TfColumnShown(*columns.GetItem(3), true, true));
    EXPECT_FALSE(TfColumnShown(*columns.GetItem(0), true, true));
}

TEST(TfGridLayout, TitleSortKeepsAndRestoresTheOrderInForce)
{
    TOrders orders;
    TOrder* byName = orders.Add();
    byName->Name = byName->Caption = "BY_NAME";
    byName->SetOrderText("NAME");
    // An order has to be in force before the sort, otherwise there would be nothing to remember in
    // Previous and to return to.
    orders.Current = byName;

    // The first sort adds the temporary order, makes it current and puts the order it replaced
    // into Previous.
    ApplyTitleSort(orders, "QTY DESC");
    TOrder* temp = orders.FindByName(OrderTempSort, false);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->Caption, OrderTempSort);
    EXPECT_EQ(orders.Current, temp);
    EXPECT_EQ(orders.Previous, byName);
    EXPECT_EQ(temp->GetOrderText(), "QTY DESC");

    // The temporary order is itself current now. If this call stored Current in Previous again,
    // BY_NAME would be lost and clearing the sort could not bring it back.
    ApplyTitleSort(orders, "QTY;NAME DESC");
    EXPECT_EQ(orders.Count(), 2) << "one temporary order, its fields changed";
    EXPECT_EQ(orders.Previous, byName) << "the order before the sort stays remembered";

    // The last mark cleared.
    ApplyTitleSort(orders, "");
    // An empty sort text deletes the temporary order, so the count falls from 2 to 1, and Previous
    // becomes current again.
    EXPECT_EQ(orders.FindByName(OrderTempSort, false), nullptr);
    EXPECT_EQ(orders.Current, byName);
    EXPECT_EQ(orders.Count(), 1);

    ApplyTitleSort(orders, "");
    EXPECT_EQ(orders.Current, byName) << "no temporary order: nothing changes";
}

TEST(TfGridLayout, ShortDatesCompleted)
{
    // Completion reads the global short date format, so the day-month order and the separator are
    // fixed before the first case runs.
    FormatSettings().ShortDateFormat = "dd.MM.yyyy";
    // A date typed without a year takes the current one. The expected text is computed from the
    // clock so that the test does not age.
    const QString year = QString::number(QDate::currentDate().year());
    // Text that cannot be a date comes back unchanged: 31.2 is no day of February and keeps even
    // its missing zero. Spaces are dropped before the text is read, and a trailing dot with
    // nothing after it counts as no year.
    struct {
        QString Typed, Written;
    } cases[] = {
        {"1.2", "01.02." + year},
        {" 1.2 ", "01.02." + year},
        {"01.02.2024", "01.02.2024"},  // full already
        {"", ""},
        {"ab", "ab"},                  // not a date: left to the field's check
        {"31.2", "31.2"},
        // Under the day mask the separators of sections left empty stay.
        {"1.2.", "01.02." + year},
        {"..", ""},                    // the mask alone: no date
        {" .  . ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteDateText(c.Typed), c.Written) << c.Typed.toStdString();
}

TEST(TfColors, KeptColourToScreen)
{
    // A kept colour has red in its lowest byte and blue in its third, the reverse of the screen's
    // ARGB, so red and blue swap and the alpha byte is set to FF: 0x0000FF becomes 0xFFFF0000.
    EXPECT_EQ(TfColorToArgb(255), 0xFFFF0000u) << "255 is red";
    EXPECT_EQ(TfColorToArgb(0xFF0000u), 0xFF0000FFu) << "blue in the third byte";
    EXPECT_EQ(TfColorToArgb(0x00FF00u), 0xFF00FF00u);
    EXPECT_EQ(TfColorToArgb(clTfNavy), 0xFF000080u);
    // A system colour has no bytes of its own to swap; its index goes to the callback. The
    // callback answers 0 for indexes other than 5, so asking for the wrong one shows up.
    EXPECT_EQ(TfColorToArgb(clTfWindow, [](int index) { return index == 5 ? 0xFFFEFEFEu : 0u; }), 0xFFFEFEFEu);
    EXPECT_EQ(TfSystemColorIndex(clTfBtnFace), 15);
    // An ordinary colour, even the largest of three bytes, must not be taken for a system colour;
    // -1 says it is none.
    EXPECT_EQ(TfSystemColorIndex(0xFFFFFF), -1);

    // Only whole texts of digits count: a letter, a sign or an empty text is refused, and so is
    // 99999999999, which does not fit into 32 bits.
    struct {
        QString Text;
        bool Read;
        TTfColor Color;
    } digits[] = {{"255", true, 255}, {"12a", false, 7}, {"", false, 7}, {"-5", false, 7},
                  {"16777215", true, 0xFFFFFF}, {"99999999999", false, 7}};
    for (const auto& c : digits) {
        // The variable starts at 7 in each round, so a refused text can be seen to leave the
        // caller's colour alone.
        TTfColor color = 7;
        EXPECT_EQ(TfColorFromDigits(c.Text, color), c.Read) << c.Text.toStdString();
        EXPECT_EQ(color, c.Color) << c.Text.toStdString();
    }
}

// Rows of typed values in memory.
class TRows : public TDataSet {
public:
    // Open() reaches the override below because the constructor's body runs when the base and both
    // members are already built. The rows are therefore ready before a test asks for a field.
    TRows(std::vector<TFieldDef> defs, std::vector<QVector<QVariant>> rows) : m_defs(std::move(defs)), m_rows(rows)
    {
        Open();
    }

protected:
    void InternalOpen() override
    {
        DefineFields(m_defs);
        // The loop variable is a copy on purpose: AppendRow may take its contents while m_rows
        // stays whole for another opening.
        for (QVector<QVariant> row : m_rows)
            AppendRow(std::move(row));
    }

private:
    std::vector<TFieldDef> m_defs;
    std::vector<QVector<QVariant>> m_rows;
};

TEST(TfCellLook, ReadOnlyColumns)
{
    TRows rows({{"N", ftInteger, 0}}, {{QVariant(1)}});
    struct {
        QString ReadOnlyCol;
        int ReadOnlyReg;
        bool ReadOnlyColumn;
        TTfColor Brush;
    } cases[] = {
        {"255", 0, true, 0xABCDEF},         // colouring off: the grid's colour
        {"255", 1, true, 255},              // on with digits
        {"12a", 1, true, clTfWindow},       // on with anything else: the window colour
        {"255", 1, false, 0xABCDEF},        // not a read-only column
    };
    // Colour runs twice on one look object so that the count below can tell a kept setting from
    // one read per cell.
    for (const auto& c : cases) {
        TTfCellLook look;
        int reads = 0;
        look.ReadSettings = [&](QString& col, int& reg) {
            // The count is 1 in each case, also when the column is not read-only or the colouring
            // is off, so the settings are fetched at the first Colour call whatever the cell.
            ++reads;
            col = c.ReadOnlyCol;
            reg = c.ReadOnlyReg;
        };
        TTfCellColors colors{0xABCDEF, clTfWindowText};
        look.Colour(&rows, 0, rows.Fields(0), c.ReadOnlyColumn, colors);
        EXPECT_EQ(colors.Brush, c.Brush) << c.ReadOnlyCol.toStdString() << " " << c.ReadOnlyReg;
        look.Colour(&rows, 0, rows.Fields(0), c.ReadOnlyColumn, colors);
        EXPECT_EQ(reads, 1) << "the settings are read once";
    }

    // A button-face brush keeps its colour.
    TTfCellLook look;
    // A new look is needed since the settings, once read, stay with the object.
    look.ReadSettings = [](QString& col, int& reg) {
        col = "255";
        reg = 1;
    };
    // The settings would give the brush 255, as in the second case above; the button face it
    // starts with is what prevents it.
    TTfCellColors colors{clTfBtnFace, clTfWindowText};
    look.Colour(&rows, 0, rows.Fields(0), true, colors);
    EXPECT_EQ(colors.Brush, clTfBtnFace);
}

TEST(TfCellLook, NegativeNumbersInRed)
{
    // The sign is judged by field type. The text "-5" is no number and stays as it is, an empty
    // integer is not negative, and a date counts in days from 30 December 1899, so 29 December
    // 1899 is -1 and turns red.
    TRows rows({{"AMOUNT", ftFloat, 0}, {"TEXT", ftString, 10}, {"D", ftDate, 0}, {"N", ftInteger, 0}},
               {{-12.5, "-5", QDate(1899, 12, 29), QVariant()}, {3.0, "x", QDate(2024, 1, 1), 0}});
    TTfCellLook look;
    look.ReadSettings = [](QString&, int&) {};
    struct {
        int Row;
        const char* Field;
        bool Red;
    } cases[] = {{0, "AMOUNT", true}, {0, "TEXT", false}, {0, "D", true},  {0, "N", false},
                 {1, "AMOUNT", false}, {1, "D", false},   {1, "N", false}};
    for (const auto& c : cases) {
        // The colours are created anew for each cell, so red from one case cannot carry over to
        // the next.
        TTfCellColors colors;
        look.Colour(&rows, c.Row, rows.FindField(c.Field), false, colors);
        EXPECT_EQ(colors.Font == clTfRed, c.Red) << c.Row << " " << c.Field;
    }
}

TEST(TfCellLook, CallbacksComeLastAndRowsByRole)
{
    TRows rows({{"AMOUNT", ftFloat, 0}}, {{-1.0}, {1.0}});
    TTfCellLook look;
    look.ReadSettings = [](QString&, int&) {};
    // The row callback gets the colours by reference and changes the brush of row 1 alone, which
    // leaves row 0 to show the result without it.
    look.OnRow = [](TTfCellColors& colors, TDataSet*, int row) {
        if (row == 1)
            colors.Brush = 0x00FF00;
        return true;
    };
    // RoleValue reports a colour just where the look changed it; an invalid value leaves the
    // choice to the view. Row 0 holds -1.0 and has a font colour but no brush, row 1 the reverse.
    // The numbers are in the kept form, not in ARGB.
    EXPECT_EQ(look.RoleValue(&rows, 0, rows.Fields(0), Qt::ForegroundRole).toUInt(), clTfRed);
    EXPECT_FALSE(look.RoleValue(&rows, 0, rows.Fields(0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(look.RoleValue(&rows, 1, rows.Fields(0), Qt::BackgroundRole).toUInt(), 0x00FF00u);
    EXPECT_FALSE(look.RoleValue(&rows, 1, rows.Fields(0), Qt::ForegroundRole).isValid());

    // The callback replaces red alone, so 0x111111 can come out only if the negative number was
    // coloured before the call.
    look.OnFont = [](const TField*, TTfColor& color) { color = color == clTfRed ? 0x111111 : color; };
    TTfCellColors colors;
    look.Colour(&rows, 0, rows.Fields(0), false, colors);
    EXPECT_EQ(colors.Font, 0x111111u) << "the owner's callback sees the red and has the last word";

    TRows closed({{"A", ftInteger, 0}}, {});
    // The field is still asked for after closing, as a view may do while it repaints; the answer
    // has to be an invalid value.
    closed.Close();
    EXPECT_FALSE(look.RoleValue(&closed, 0, closed.Fields(0), Qt::BackgroundRole).isValid());
}

TEST(TfCellLook, RowColoursOfConditionGroups)
{
    // Groups by number: background (TextColor false) or font.
    std::map<int, std::unique_ptr<TCondGroup>> user;
    std::map<int, std::unique_ptr<TCondGroup>> form;
    // The name does not matter for choosing colours, so it is left empty; the last argument makes
    // the colour a font colour instead of a background.
    auto group = [](TTfColor color, bool font) { return std::make_unique<TCondGroup>("", color, font); };
    user[0] = group(0x0000AA, false);
    user[3] = group(0x0000BB, false);
    user[5] = group(0x00CC00, true);
    form[2] = group(0xDD0000, false);
    form[4] = group(0x0000AA, true);
    // The chooser asks for groups by number and must accept null for a number without a group. The
    // returned function holds the map by reference, so the map has to outlive it.
    auto of = [](std::map<int, std::unique_ptr<TCondGroup>>& groups) {
        return [&groups](int n) -> const TCondGroup* {
            auto it = groups.find(n);
            return it == groups.end() ? nullptr : it->second.get();
        };
    };
    // Groups are counted from the top bit of the 16-bit mask: group 0 is 32768, group 3 is 4096
    // and group 9 is 64.
    auto bit = [](int n) { return quint16(1u << (15 - n)); };
    // Background and font are chosen separately, the lowest user group first and the form's groups
    // when the user has none of that kind. User group 5 is a font, so form group 2 may still give
    // the background. User background 0x0000AA with form font 0x0000AA would hide the text, and
    // both are dropped.
    struct {
        const char* Name;
        quint16 User, Form;
        TTfColor Brush, Font;
    } cases[] = {
        {"nothing set", 0, 0, 1, 2},
        {"groups 0 and 3: 0 wins, the form's group 2 does not matter", quint16(bit(0) | bit(3)), bit(2), 0x0000AA, 2},
        {"only the form's background", 0, bit(2), 0xDD0000, 2},
        {"user font and form background", bit(5), bit(2), 0xDD0000, 0x00CC00},
        {"background and font alike keep the row", bit(0), bit(4), 1, 2},
        {"a bit without a group", bit(9), 0, 1, 2},
    };
    for (const auto& c : cases) {
        // The values 1 and 2 belong to no group, so a colour that was not touched can be told from
        // one that was set.
        TTfCellColors colors{1, 2};
        ChooseCondRowColors(c.User, c.Form, of(user), of(form), colors);
        EXPECT_EQ(colors.Brush, c.Brush) << c.Name;
        EXPECT_EQ(colors.Font, c.Font) << c.Name;
    }

    // A group's colour equal to the cell's other colour keeps the row too.
    struct {
        const char* Name;
        quint16 User, Form;
        TTfCellColors Before, After;
    } own[] = {
        {"a background the colour of the text", bit(0), 0, {1, 0x0000AA}, {1, 0x0000AA}},
        {"a font the colour of the brush", bit(5), 0, {0x00CC00, 2}, {0x00CC00, 2}},
        {"a background beside another text colour", bit(0), 0, {1, 2}, {0x0000AA, 2}},
    };
    // Here one group is compared with what the cell already has. Group 0 gives the background
    // 0x0000AA: over text of that colour the brush stays 1, over text of colour 2 it is taken.
    for (const auto& c : own) {
        TTfCellColors colors = c.Before;
        ChooseCondRowColors(c.User, c.Form, of(user), of(form), colors);
        EXPECT_EQ(colors.Brush, c.After.Brush) << c.Name;
        EXPECT_EQ(colors.Font, c.After.Font) << c.Name;
    }

    // The value 32768 is the bit of group 0, so a row of a table data set would have something to
    // look up. TRows derives directly from TDataSet, and the function must return false with the
    // colours untouched.
    TRows rows({{"X_CalcCondDraw", ftInteger, 0}}, {{32768}});
    TTfCellColors colors{1, 2};
    EXPECT_FALSE(PaintCondRowColors(colors, &rows, 0)) << "not a table data set";
    EXPECT_EQ(colors.Brush, 1u);
}

TEST(TfCellLook, WhichCellsTakeColours)
{
    // The flags stand in the order in which the failure message prints them. Selection alone does
    // not take the colours away: the cell must also be the focused one of a focused grid, or the
    // grid must be without focus and set to show its selection. A bookmarked row loses them with
    // or without focus.
    struct {
        TTfCellState State;
        bool Coloured;
    } cases[] = {
        {{true, false, false, false, false}, true},
        {{true, true, true, false, false}, false},   // the focused cell of a focused grid
        {{true, false, true, true, false}, true},    // selected, but the grid has the focus
        {{false, false, true, true, false}, false},  // selection shown always
        {{false, false, true, false, false}, true},
        {{true, false, false, false, true}, false},  // a selected row of the bookmarks
        {{false, false, false, false, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsColouredCell(c.State), c.Coloured)
            << c.State.GridFocused << c.State.FocusedCell << c.State.SelectedCell << c.State.AlwaysShowSelection
            << c.State.RowBookmarked;
}

class TRecordedCalendar : public TTfCalendar {
public:
    // Counts the change notices, so a test can see that a click reported one.
    int Changes = 0;

protected:
    void Changed() override { ++Changes; }
};

TEST(TfCalendar, DayNamesAreRussianWhateverTheLocale)
{
    // A default-constructed QLocale holds the default in force, which the last line puts back. The
    // checks between are EXPECTs, which do not leave the test, so the restoring line is reached
    // even after a failure.
    const QLocale before;
    // With an English default, names taken from the locale would come out as English ones and fail
    // below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TRecordedCalendar c;
    c.SetCalendarDate(QDate(2024, 9, 10));
    const struct {
        // 0 starts the week on Sunday and 1 on Monday. Changing it has to rotate the headings in
        // row 0 without the date being set again.
        int startOfWeek;
        QStringList names;
    } cases[] = {
        {1, {"пн", "вт", "ср", "чт", "пт", "сб", "вс"}},
        {0, {"вс", "пн", "вт", "ср", "чт", "пт", "сб"}},
    };
    for (const auto& k : cases) {
        c.SetStartOfWeek(k.startOfWeek);
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(c.CellText(column, 0), k.names[column]) << k.startOfWeek << " " << column;
    }
    QLocale::setDefault(before);
}

TEST(TfCalendar, FirstDayInTheLastColumn)
{
    TRecordedCalendar c;
    c.SetCalendarDate(QDate(2024, 9, 10));  // 1 September 2024 is a Sunday
    ASSERT_EQ(c.StartOfWeek(), 1);
    // The offset is the day number in the first cell under the headings, 0 being the last day of
    // the month before. From -5 on Monday, six columns further gives 1 on Sunday, and -5 itself is
    // 26 August.
    EXPECT_EQ(c.MonthOffset(), -5);
    for (int column = 0; column < 6; ++column) {
        EXPECT_FALSE(c.InShownMonth(column, 1));
        EXPECT_EQ(c.CellDate(column, 1), QDate(2024, 8, 26 + column));
        EXPECT_EQ(c.CellText(column, 1), QString::number(26 + column));
    }
    EXPECT_EQ(c.CellDate(6, 1), QDate(2024, 9, 1));
    EXPECT_EQ(c.CellText(0, 0), "пн");
    EXPECT_EQ(c.CellText(6, 0), "вс");

    c.SetStartOfWeek(0);
    EXPECT_EQ(c.MonthOffset(), 1) << "from Sunday the first opens the month";
    EXPECT_EQ(c.CellText(0, 0), "вс");

    // Offsets of every month of a year against the weekday of its first.
    c.SetStartOfWeek(1);
    // With Monday first the offset is 2 minus the weekday of the first, Monday being 1 and Sunday
    // 7, so it stays between -5 and 1. January 2025 begins on a Wednesday: 2 - 3 = -1.
    for (int month = 1; month <= 12; ++month) {
        c.SetCalendarDate(QDate(2025, month, 15));
        const int column = c.CurrentColumn();
        const int row = c.CurrentRow();
        // The current cell and CellDate have to be inverses of each other: the place computed for
        // the 15th must lead back to the 15th.
        EXPECT_EQ(c.CellDate(column, row), QDate(2025, month, 15)) << month;
        EXPECT_GE(c.MonthOffset(), -5);
        EXPECT_LE(c.MonthOffset(), 1);
        EXPECT_EQ(QDate(2025, month, 1).dayOfWeek(), 1 - c.MonthOffset() + 1) << month;
    }
}

TEST(TfCalendar, PeriodsAcrossTheMonthsEnd)
{
    TRecordedCalendar c;
    c.SetCalendarDate(QDate(2024, 10, 30));  // a Wednesday; the week runs into November
    c.SetPeriodMode(TTfCalendar::pmWorkWeek);
    EXPECT_EQ(c.PeriodStart(), QDate(2024, 10, 28));
    EXPECT_EQ(c.PeriodEnd(), QDate(2024, 11, 1));
    EXPECT_TRUE(c.InPeriod(4, c.CurrentRow())) << "Friday 1 November, a grey day, is in the period";
    // Column 5 is Saturday, in the same row but past the end of the work week.
    EXPECT_FALSE(c.InPeriod(5, c.CurrentRow()));

    // The period follows the mode at once, from the date already set: the end moves from Friday 1
    // to Sunday 3 November.
    c.SetPeriodMode(TTfCalendar::pmWeek);
    EXPECT_EQ(c.PeriodEnd(), QDate(2024, 11, 3));

    c.SetCalendarDate(QDate(2024, 2, 10));
    c.SetPeriodMode(TTfCalendar::pmMonth);
    EXPECT_EQ(c.PeriodStart(), QDate(2024, 2, 1));
    EXPECT_EQ(c.PeriodEnd(), QDate(2024, 2, 29)) << "a leap year's February";

    c.SetPeriodMode(TTfCalendar::pmDay);
    EXPECT_EQ(c.PeriodStart(), QDate(2024, 2, 10));
    // The period of a day still has its start, as the line above shows; only the marking of cells
    // is left out, even for the current cell.
    EXPECT_FALSE(c.InPeriod(c.CurrentColumn(), c.CurrentRow())) << "a day is never marked";
}

TEST(TfCalendar, AGreyDayClickedMovesThereAndMonthSteps)
{
    TRecordedCalendar c;
    c.SetCalendarDate(QDate(2024, 10, 15));
    // The last row's right end belongs to November.
    int row = 6;
    while (c.InShownMonth(6, row))
        --row;
    ASSERT_FALSE(c.InShownMonth(6, row));
    const QDate grey = c.CellDate(6, row);
    ASSERT_EQ(grey.month(), 11);
    // Setting the date may have been reported already, so the click is measured against the count
    // at this point.
    const int before = c.Changes;
    c.Click(6, row);
    EXPECT_EQ(c.CalendarDate(), grey);
    EXPECT_GT(c.Changes, before);
    EXPECT_TRUE(c.InShownMonth(c.CurrentColumn(), c.CurrentRow()));

    // November 2024 begins on a Friday, so the first cell under the headings is Monday 28 October
    // and the click goes back a month.
    c.Click(0, 1);  // a day of October from November's first row
    EXPECT_EQ(c.Month(), 10);

    c.SetCalendarDate(QDate(2024, 2, 29));
    // A day the target month lacks becomes its last day: 29 February 2024 plus a year is 28
    // February 2025.
    c.MoveYear(1);
    EXPECT_EQ(c.CalendarDate(), QDate(2025, 2, 28));
    c.SetCalendarDate(QDate(2024, 12, 31));
    c.MoveMonth(1);
    EXPECT_EQ(c.CalendarDate(), QDate(2025, 1, 31));
    c.MoveMonth(1);
    EXPECT_EQ(c.CalendarDate(), QDate(2025, 2, 28));
    // The shortened day is not remembered. The 31st became the 28th in February, and two months
    // back it is 28 December, not the 31st.
    c.MoveMonth(-2);
    EXPECT_EQ(c.CalendarDate(), QDate(2024, 12, 28));

    // Both numbers are changed in place, since a step over January or December changes the year
    // too. Packing them as year * 100 + month checks both at once.
    int year = 2024, month = 1;
    TTfCalendar::PrevMonthOf(year, month);
    EXPECT_EQ(year * 100 + month, 202312);
    TTfCalendar::NextMonthOf(year, month);
    EXPECT_EQ(year * 100 + month, 202401);
}

}  // namespace
