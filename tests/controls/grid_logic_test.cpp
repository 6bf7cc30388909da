// The grid's logic without a window: column defaults and assignment, the
// Shift sort gesture, title lines, the editor's key gates, the pick-list
// search, the column chooser and where the suggestion list goes.
#include "configbase/TfInfoBase.h"
#include "controls/ContextController.h"
#include "controls/GridColumns.h"
#include "controls/GridDataLink.h"
#include "controls/LookupSuggest.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Every character 7 pixels wide, like a fixed-pitch font.
int Fixed7(const QString& s) { return int(s.size()) * 7; }

// Fills the caller's collection and returns the same reference. The columns are appended, so it
// must start out empty for NAME, DATE and SUM to get the indexes 0, 1 and 2 that the tests use.
TPreXDBGridColumns& ThreeColumns(TPreXDBGridColumns& cols)
{
    for (const char* name : {"NAME", "DATE", "SUM"})
        cols.Add()->SetFieldName(QString::fromLatin1(name));
    return cols;
}

// Writes the sort state as a digit and a letter for each column, such as "1a2d0a": first key
// ascending, second descending, third not sorted. The letter is written for unsorted columns too,
// which shows whether the direction was reset when a mark was removed.
QString Marks(const TPreXDBGridColumns& cols)
{
    QString s;
    for (int i = 0; i < cols.Count(); ++i)
        s += QString::number(cols.Items(i)->SortPosition) + (cols.Items(i)->SortAscending ? u'a' : u'd');
    return s;
}

}  // namespace

// Goes through the three states of a column: as created, after copying from another one, and after
// restoring defaults. Copying and restoring touch different sets of properties, so the fields that
// stay as they were matter as much as those that change.
TEST(GridColumns, NewColumnDefaultsAssignAndRestore)
{
    TPreXDBGridColumns cols;
    TXColumn* a = cols.Add();
    EXPECT_EQ(a->DropDownRows, 7);
    EXPECT_EQ(a->ButtonStyle, cbsAuto);
    EXPECT_EQ(a->SortPosition, 0);
    EXPECT_TRUE(a->SortAscending);
    EXPECT_EQ(a->UserIndex, -1);
    EXPECT_EQ(a->UserWidth, -1);
    EXPECT_EQ(a->GetWidth(), 64);

    TPreXDBGridColumns other;
    // Belongs to another collection, so the lookup must answer -1 and not some index.
    TXColumn foreign(&other);
    EXPECT_EQ(cols.IndexOf(&foreign), -1);

    TXColumn* b = cols.Add();
    a->Tag = 42;
    a->CanClick = true;
    a->HyperLink = true;
    a->SortPosition = 2;
    a->SetFieldName(QStringLiteral("NAME"));
    a->Title().SetCaption(QStringLiteral("Имя"));
    // Set to the opposite of the source before copying, so that a copied hyperlink flag would
    // show.
    b->HyperLink = false;
    b->Assign(*a);
    EXPECT_EQ(b->Tag, 42);
    EXPECT_TRUE(b->CanClick);
    EXPECT_FALSE(b->HyperLink);
    // The sort position stays behind as well. Copying it would leave two columns of one grid both
    // claiming to be the second sort key.
    EXPECT_EQ(b->SortPosition, 0);
    EXPECT_EQ(b->Title().GetCaption(), QStringLiteral("Имя"));

    a->SortAscending = false;
    // Resets the sorting, the click flag and the caption, which falls back to the field name. Tag
    // and the hyperlink flag keep their values.
    a->RestoreDefaults();
    EXPECT_EQ(a->SortPosition, 0);
    EXPECT_TRUE(a->SortAscending);
    EXPECT_EQ(a->Tag, 42);
    EXPECT_TRUE(a->HyperLink);
    EXPECT_FALSE(a->CanClick);
    EXPECT_EQ(a->Title().GetCaption(), QStringLiteral("NAME"));
}

// Restoring three columns changes each of them, but the listener hears of it once, after the whole
// block. It is attached after the columns were added, so those changes are not counted.
TEST(GridColumns, ChangesInsideAnUpdateBlockAreToldOnce)
{
    TPreXDBGridColumns cols;
    ThreeColumns(cols);
    int told = 0;
    cols.OnChanged = [&](TXColumn*) { ++told; };
    cols.RestoreDefaults();
    EXPECT_EQ(told, 1);
}

// Within one Shift gesture the first click on a column appends it as the last sort key, the second
// turns it to descending and the third removes it, with later keys moving up. Clicks 0, 1, 2, 0,
// 0, 2 give NAME, DATE, SUM, then NAME descending, NAME gone, and SUM descending as key 2.
TEST(GridSort, ShiftGestureAppendsTurnsAndRemoves)
{
    struct TCase {
        const char* clicks;  // column indexes Shift-clicked in one gesture
        const char* marks;
        const char* text;
    };
    const TCase cases[] = {
        {"0", "1a0a0a", "NAME"},
        {"01", "1a2a0a", "NAME;DATE"},
        {"011", "1a2d0a", "NAME;DATE DESC"},
        // The third click on NAME removes it and DATE moves up.
        {"0100", "0a1a0a", "DATE"},
        {"012002", "0a1a2d", "DATE;SUM DESC"},
    };
    // The columns and the sorter are made anew for each case, since a mark or an unfinished
    // gesture left behind would change what the next click does.
    for (const TCase& c : cases) {
        TPreXDBGridColumns cols;
        ThreeColumns(cols);
        TTitleSort sort(cols);
        for (const char* p = c.clicks; *p; ++p)
            sort.TitleClick(cols.Items(*p - '0'), true);
        EXPECT_EQ(Marks(cols), QString::fromLatin1(c.marks)) << c.clicks;
        EXPECT_EQ(GetSortText(cols), QString::fromLatin1(c.text)) << c.clicks;
        // Reports the end of a gesture that had clicks, and reporting it also closes the gesture,
        // so a second call answers false.
        EXPECT_TRUE(sort.ShiftReleased()) << c.clicks;
        EXPECT_FALSE(sort.ShiftReleased()) << "one end per gesture";
    }
}

TEST(GridSort, NewGestureClearsEarlierMarksAndPlainClicksChangeNothing)
{
    TPreXDBGridColumns cols;
    ThreeColumns(cols);
    // The order of the list gives the sort order, so SUM becomes key 1 and NAME key 2. The
    // lower-case "sum" shows that the field name is matched without regard to case.
    ASSERT_TRUE(SetSortMarks(cols, {QStringLiteral("sum=DESC"), QStringLiteral("NAME=ASC")}));
    EXPECT_EQ(GetSortText(cols), QStringLiteral("SUM DESC;NAME"));
    TTitleSort sort(cols);
    // A click without Shift leaves the marks alone and starts no gesture, so there is none to end
    // afterwards.
    sort.TitleClick(cols.Items(1), false);
    EXPECT_EQ(GetSortText(cols), QStringLiteral("SUM DESC;NAME"));
    EXPECT_FALSE(sort.ShiftReleased());
    // The first Shift click of a new gesture drops the marks set before it. The result is DATE
    // alone and not DATE added as a third key.
    sort.TitleClick(cols.Items(1), true);
    EXPECT_EQ(GetSortText(cols), QStringLiteral("DATE"));

    // One unknown name fails the whole list: NAME comes first and exists, yet it gets no mark, and
    // the earlier sorting by DATE stays.
    EXPECT_FALSE(SetSortMarks(cols, {QStringLiteral("NAME=ASC"), QStringLiteral("NOPE=DESC")}));
    EXPECT_EQ(GetSortText(cols), QStringLiteral("DATE"));
    ClearSortMarks(cols);
    EXPECT_EQ(GetSortText(cols), QString());
}

// An unsorted column has no image, -1. Ascending keys use position + 2 and descending ones
// position + 11, with the position capped at 9: key 12 ascending gives 9 + 2 = 11, key 10
// descending 9 + 11 = 20.
TEST(GridSort, MarkImages)
{
    const struct {
        int position;
        bool ascending;
        int image;
    } cases[] = {{0, true, -1}, {1, true, 3}, {9, true, 11}, {12, true, 11}, {1, false, 12}, {10, false, 20}};
    for (const auto& c : cases) {
        TXColumn col;
        col.SortPosition = c.position;
        col.SortAscending = c.ascending;
        EXPECT_EQ(SortMarkImage(col), c.image) << c.position;
    }
}

// A semicolon in a caption starts a new line. The title row is as high as the caption with the
// most lines needs, 13 pixels a line plus 4, and an empty list counts as one line.
TEST(GridTitles, LinesHeightAndCutting)
{
    EXPECT_EQ(TitleRowHeight({QStringLiteral("Сумма;в рублях"), QStringLiteral("Имя")}, 13), 2 * 13 + 4);
    EXPECT_EQ(TitleRowHeight({QStringLiteral("Имя")}, 13), 17);
    EXPECT_EQ(TitleRowHeight({}, 13), 17);

    // At 7 pixels a character "in roubles" takes 70, too much for a width of 50. One such line
    // changes the whole title: "  Sum" would fit at 35, but it loses its blanks and its right
    // alignment as well.
    const struct {
        const char* caption;
        int width;
        TColumnAlignment align;
        const char* lines;  // texts joined by "|" with their x
    } cases[] = {
        {"AB", 100, taLeftJustify, "AB@3"},
        {"AB", 100, taRightJustify, "AB@84"},
        {"AB", 100, taCenter, "AB@43"},
        {"Sum;in roubles", 200, taLeftJustify, "Sum@3|in roubles@3"},
        // Too narrow: left-placed, leading blanks gone, long lines cut.
        {"  Sum;in roubles", 50, taRightJustify, "Sum@2|in ro...@2"},
        // Not one character fits: the first one stays.
        {"Width", 8, taLeftJustify, "W...@2"},
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const TTitleLine& l :
             LayTitle(QString::fromUtf8(c.caption), c.width, 40, 2, 2, c.align, 13, Fixed7))
            got << l.Text + u'@' + QString::number(l.X);
        EXPECT_EQ(got.join(u'|'), QString::fromUtf8(c.lines)) << c.caption << " in " << c.width;
    }
    // Two lines centred in the cell, one line height apart.
    const auto two = LayTitle(QStringLiteral("a;b"), 100, 40, 2, 2, taLeftJustify, 13, Fixed7);
    ASSERT_EQ(two.size(), 2u);
    // With a line height of 13 the first line starts at 2 + 19 - 13 = 8 and the second at 21.
    EXPECT_EQ(two[0].Y, 2 + 19 - 13);
    EXPECT_EQ(two[1].Y - two[0].Y, 13);
}

// With no data set behind the link, the mapped name "X" finds no field, and a sparse map answers
// with -1 and a null field. Index 5, past the one mapping, gets the same -1. Adding a mapping by
// hand also ends the use of default fields.
TEST(GridDataLinkLogic, SparseMapAndLimits)
{
    TXGridDataLink link;
    link.SparseMap = true;
    link.AddMapping(QStringLiteral("X"));
    EXPECT_EQ(link.GetMappedIndex(0), -1);
    EXPECT_EQ(link.GetMappedIndex(5), -1);
    EXPECT_EQ(link.GetField(0), nullptr);
    EXPECT_FALSE(link.DefaultFields());
}

// A key goes to the editor's text, to the grid or nowhere. Left leaves the text just when the
// editor is shown permanently and the cursor is at the start; with one of the two missing it stays
// in the text. Alt turns Delete and Tab into keys for the editor.
TEST(GridEditor, KeyGates)
{
    // Which keys reach the text with the hooks answering as set.
    struct TCase {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        bool modify7;  // CanEditModify2 for Delete
        bool alwaysShow;
        bool atLeft;
        TEditKeyRoute route;
    };
    const TCase cases[] = {
        {"Delete stopped", Qt::Key_Delete, Qt::NoModifier, false, false, false, ekDropped},
        {"Delete allowed", Qt::Key_Delete, Qt::NoModifier, true, false, false, ekToEdit},
        {"Alt+Delete passes", Qt::Key_Delete, Qt::AltModifier, false, false, false, ekToEdit},
        {"Up navigates", Qt::Key_Up, Qt::NoModifier, false, false, false, ekToGrid},
        {"PgDn navigates", Qt::Key_PageDown, Qt::NoModifier, false, false, false, ekToGrid},
        {"Esc to grid", Qt::Key_Escape, Qt::NoModifier, true, false, false, ekToGrid},
        {"Insert to grid", Qt::Key_Insert, Qt::NoModifier, true, false, false, ekToGrid},
        {"Left inside text", Qt::Key_Left, Qt::NoModifier, true, true, false, ekToEdit},
        {"Left at the start", Qt::Key_Left, Qt::NoModifier, true, true, true, ekToGrid},
        {"Left without always-show", Qt::Key_Left, Qt::NoModifier, true, false, true, ekToEdit},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, true, false, false, ekToGrid},
        {"Alt+Tab", Qt::Key_Tab, Qt::AltModifier, true, false, false, ekToEdit},
    };
    for (const TCase& c : cases) {
        TEditHooks hooks;
        // Answers by the character code the editor asks about. Delete asks with 7, so the case
        // decides that one and all other codes are allowed.
        hooks.CanEditModify2 = [&](int ch) { return ch == 7 ? c.modify7 : true; };
        hooks.AlwaysShowEditor = c.alwaysShow;
        EXPECT_EQ(RouteEditKey(c.key, c.mods, c.atLeft, false, hooks), c.route) << c.what;
    }
    TEditHooks noCut;
    // Allows 7 and refuses 24 and 22, so a dropped Shift+Delete shows that the key with Shift is
    // not checked under the code of plain Delete.
    noCut.CanEditModify2 = [](int ch) { return ch != 24 && ch != 22; };
    EXPECT_EQ(RouteEditKey(Qt::Key_Delete, Qt::ShiftModifier, false, false, noCut), ekDropped);
    EXPECT_EQ(RouteEditKey(Qt::Key_Insert, Qt::ShiftModifier, false, false, noCut), ekDropped);
}

// A typed character has to pass the hooks for input, modification and the field itself; 0 means
// that it was swallowed. The beep sounds when the field refuses the character, not when editing is
// switched off. Backspace, code 8, counts as a modification, and Enter, code 13, is cleared though
// the hooks agree.
TEST(GridEditor, CharacterGates)
{
    struct TCase {
        const char* what;
        bool input;
        bool modify;
        bool accept;
        int ch;
        int result;
        bool beep;
    };
    const TCase cases[] = {
        {"plain", true, true, true, 'a', 'a', false},
        {"no input", false, true, true, 'a', 0, false},
        {"no modify", true, false, true, 'a', 0, false},
        {"backspace without modify", true, false, true, 8, 0, false},
        {"field refuses", true, true, false, 'a', 0, true},
        {"decimal comma", true, true, true, ',', '.', false},
        {"enter cleared", true, true, true, 13, 0, false},
    };
    for (const TCase& c : cases) {
        TEditHooks h;
        h.CanEditInput = [&] { return c.input; };
        h.CanEditModify2 = [&](int) { return c.modify; };
        h.CanEditAcceptKey = [&](int) { return c.accept; };
        // Shows that the result is the translated character: a comma goes in and a dot comes out.
        h.TranslateEditKey = [](int ch) { return ch == ',' ? int('.') : ch; };
        bool beep = false;
        EXPECT_EQ(FilterEditChar(c.ch, h, &beep), c.result) << c.what;
        EXPECT_EQ(beep, c.beep) << c.what;
    }
}

// A date mask that holds just blanks and separators means no date. One digit is enough to keep the
// text exactly as typed, blanks included, so an unfinished date is not mistaken for an empty one.
TEST(GridEditor, BlankDateMaskPostsEmpty)
{
    EXPECT_EQ(DateEditText(QStringLiteral("  .  .    ")), QString());
    EXPECT_EQ(DateEditText(QStringLiteral("01.02.2026")), QStringLiteral("01.02.2026"));
    EXPECT_EQ(DateEditText(QStringLiteral("  /  /    ")), QString());
    EXPECT_EQ(DateEditText(QStringLiteral("1 .  .    ")), QStringLiteral("1 .  .    "));
}

// What a typed text gives each kind of field; what no field of the kind
// can take is refused in Russian naming the field's caption.
TEST(GridEditor, TypedTextsOfEachFieldType)
{
    // A row expects either a value or a refusal, and an empty Refusal means that the text must be
    // accepted. Value is not compared in the rows that are refused.
    struct TCase {
        TFieldType Type;
        int Size;
        const char* Text;
        QVariant Value;
        const char* Refusal;
    };
    // The integer rows sit at the limits: 2147483648 is one more than 32 bits hold and 40000 is
    // above 32767. Blanks give a null value for a number but stay as they are in a string. The
    // quoted word has 6 characters and 12 bytes in UTF-8, and as it fits size 6, the limit counts
    // characters.
    const TCase cases[] = {
        {ftDate, 0, "29.02.2024", QDate(2024, 2, 29), ""},
        {ftDate, 0, "31.02.2024", {}, "Поле \"Поле\": '31.02.2024' не является датой."},
        {ftDateTime, 0, "01.03.2024 10:20:30", QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)), ""},
        {ftDateTime, 0, "01.13.2024", {}, "Поле \"Поле\": '01.13.2024' не является датой."},
        {ftTime, 0, "25:00", {}, "Поле \"Поле\": '25:00' не является временем."},
        {ftInteger, 0, " 42 ", 42, ""},
        {ftInteger, 0, "1e5", {}, "Поле \"Поле\": '1e5' не является целым числом."},
        {ftInteger, 0, "2147483648", {}, "Поле \"Поле\": '2147483648' не является целым числом."},
        {ftSmallint, 0, "40000", {}, "Поле \"Поле\": '40000' не является целым числом."},
        {ftLargeint, 0, "9000000000", qlonglong(9000000000), ""},
        {ftFloat, 0, "1,5", 1.5, ""},
        {ftFloat, 0, "1e", {}, "Поле \"Поле\": '1e' не является числом."},
        {ftBCD, 0, "inf", {}, "Поле \"Поле\": 'inf' не является числом."},
        {ftInteger, 0, "  ", QVariant(), ""},
        {ftString, 5, "«Ёлка»", QStringLiteral("«Ёлка»").left(6), "Поле \"Поле\": текст длиннее 5 символов."},
        {ftString, 6, "«Ёлка»", QStringLiteral("«Ёлка»"), ""},
        {ftString, 0, "  ", QStringLiteral("  "), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            const QVariant v = CellTextValue(c.Type, c.Size, QString::fromUtf8(c.Text), QStringLiteral("Поле"));
            // Reached when nothing was thrown, so a row that expects a refusal fails here. In the
            // other direction an unexpected refusal fails below, where its message is compared
            // with an empty string.
            EXPECT_STREQ(c.Refusal, "");
            EXPECT_EQ(v, c.Value);
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Refusal));
        }
    }
}

// The column's button style comes first: cbsNone gives a simple editor even with a pick list, and
// cbsEllipsis needs no other fact. Under the automatic style a lookup whose key can be changed
// gets the data list, and a filled pick list gets its own.
TEST(GridEditor, EditStyles)
{
    struct TCase {
        const char* what;
        TEditStyleFacts facts;
        TEditStyle style;
    };
    TEditStyleFacts lookup;
    lookup.HasField = true;
    lookup.LookupKeyModifiable = true;
    TEditStyleFacts lookupRo = lookup;
    // A lookup column set to read-only falls back to the simple editor, as there is nothing to
    // choose.
    lookupRo.ColumnReadOnlyAssigned = lookupRo.ColumnReadOnly = true;
    TEditStyleFacts pick;
    pick.HasField = true;
    pick.PickListEmpty = false;
    TEditStyleFacts plain;
    plain.HasField = true;
    TEditStyleFacts ellipsis;
    ellipsis.ButtonStyle = cbsEllipsis;
    // Copied from the pick-list facts, so the button style is the one difference between the two
    // cases.
    TEditStyleFacts none = pick;
    none.ButtonStyle = cbsNone;
    const TCase cases[] = {{"lookup", lookup, esDataList}, {"lookup read-only", lookupRo, esSimple},
                           {"pick list", pick, esPickList}, {"plain", plain, esSimple},
                           {"ellipsis", ellipsis, esEllipsis}, {"none", none, esSimple}};
    for (const TCase& c : cases)
        EXPECT_EQ(ChooseEditStyle(c.facts), c.style) << c.what;
}

// Typed characters add up to a prefix as long as they follow each other quickly, and the answer is
// the index of the first item that starts with it, or -1. The second argument is the time of the
// key in milliseconds.
TEST(GridEditor, PickListSearch)
{
    const QStringList items{QStringLiteral("AA"), QStringLiteral("ABC"), QStringLiteral("BX")};
    TPickListSearch s;
    EXPECT_EQ(s.Key(u'A', 1000, items), 0);
    EXPECT_EQ(s.Key(u'B', 1500, items), 1);
    EXPECT_EQ(s.Text(), QStringLiteral("AB"));
    // 3500 is 2000 after the last key, so the prefix starts again at "B" and finds BX. Carried on,
    // it would have been "ABB", which matches nothing.
    EXPECT_EQ(s.Key(u'B', 3500, items), 2) << "two seconds later a new search";
    EXPECT_EQ(s.Text(), QStringLiteral("B"));
    // Backspace takes the last character off the prefix and is not itself searched for.
    s.Key(u'\b', 3600, items);
    EXPECT_EQ(s.Text(), QString());
    EXPECT_EQ(s.Key(u'Q', 3700, items), -1);
}

// The select-all box and the items follow each other: the box is on while every item is checked,
// one click on an item switches it off, and a click on the box sets all the items.
TEST(ContextController, SelectAllFollowsTheItems)
{
    TContextSimpleController c;
    // Starts the box switched off, so finding it on after Fill proves that it was worked out from
    // the items.
    c.InitialSelectAll = false;
    // The second entry has no text and is listed under a label for the empty value.
    c.Source = {{QStringLiteral("A"), true}, {QString(), true}, {QStringLiteral("C"), true}};
    c.Bind(true);
    c.Fill();
    EXPECT_TRUE(c.SelectAll()) << "every column visible checks the box";
    EXPECT_EQ(c.Items()[1].Text, QStringLiteral("(Пусто)"));

    // Unchecks one item and with it the box. The other two must stay checked: the box going off
    // here is a result and must not act like a click on it.
    c.ItemClick(1);
    EXPECT_FALSE(c.SelectAll());
    EXPECT_TRUE(c.Items()[0].Checked);
    EXPECT_FALSE(c.Items()[1].Checked);
    EXPECT_TRUE(c.Items()[2].Checked);

    c.SelectAllClick(true);
    EXPECT_TRUE(c.Items()[1].Checked);
    c.SelectAllClick(false);
    EXPECT_FALSE(c.AnyChecked());

    // One unchecked item at the start is enough to keep the box off, and Fill leaves that item
    // unchecked.
    TContextSimpleController partial;
    partial.InitialSelectAll = false;
    partial.Source = {{QStringLiteral("A"), true}, {QStringLiteral("B"), false}};
    partial.Bind(true);
    partial.Fill();
    EXPECT_FALSE(partial.SelectAll());
    EXPECT_FALSE(partial.Items()[1].Checked);
}

// The chooser has a line for each column that is not hidden in edit, so line numbers and column
// numbers drift apart. The six columns give four lines, for the columns 0, 2, 3 and 4, and writing
// back must skip the same two columns.
TEST(ContextController, ColumnChooserSkipsEditHiddenColumnsAndWritesBack)
{
    // The column's own flag decides, never its caption.
    struct TCase {
        const char* caption;
        bool hiddenInEdit;
    };
    const TCase columns[] = {{"Код", false}, {"Служебная", true}, {"cумма в валюте", false}, {"Имя", false},
                             {"Сумма", false}, {"cлужебная вторая", true}};
    TTfColumns cols;
    for (const TCase& c : columns) {
        TTfColumn* column = cols.Add();
        column->Caption = QString::fromUtf8(c.caption);
        column->HiddenInEdit = c.hiddenInEdit;
    }
    // Hides the last listed column beforehand, so that its line starts out unchecked.
    cols.GetItem(4)->LayoutHidden = 1;
    auto lines = ColumnChooserLines(cols);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text, QStringLiteral("Код"));
    EXPECT_EQ(lines[1].Text, QStringLiteral("cумма в валюте"));
    EXPECT_EQ(lines[2].Text, QStringLiteral("Имя"));
    EXPECT_TRUE(lines[0].Checked);
    EXPECT_FALSE(lines[3].Checked);
    lines[2].Checked = false;
    lines[3].Checked = true;
    ApplyColumnChooser(cols, lines);
    // A shown column may hold 0 or -1 here, and 1 means hidden, so the check asks for not above
    // zero.
    EXPECT_LE(cols.GetItem(0)->LayoutHidden, 0);
    EXPECT_EQ(cols.GetItem(1)->LayoutHidden, -1) << "the edit-hidden column is left alone";
    EXPECT_LE(cols.GetItem(2)->LayoutHidden, 0);
    EXPECT_EQ(cols.GetItem(3)->LayoutHidden, 1);
    EXPECT_LE(cols.GetItem(4)->LayoutHidden, 0);
    EXPECT_EQ(cols.GetItem(5)->LayoutHidden, -1);
}

// The panel is pushed back by as much as it sticks out, for each direction by itself: 1024 - 256 =
// 768 is the furthest left edge and 768 - 288 = 480 the lowest top. A panel that fits stays where
// it is.
TEST(ContextController, PanelAtTheScreenEdgeMovesInside)
{
    const QRect screen(0, 0, 1024, 768);
    EXPECT_EQ(KeepPanelOnScreen(QRect(100, 100, 256, 288), screen), QPoint(100, 100));
    EXPECT_EQ(KeepPanelOnScreen(QRect(900, 100, 256, 288), screen), QPoint(768, 100));
    EXPECT_EQ(KeepPanelOnScreen(QRect(900, 700, 256, 288), screen), QPoint(768, 480));
}

// The list goes below the field if it fits there, otherwise above, and if neither side is high
// enough, on the larger one with as many whole rows as it holds. Its height is 11 for each row
// plus 4, and an empty list still gets one row, 15.
TEST(LookupList, PlacementByRectangles)
{
    const QRect work(0, 0, 800, 600);
    struct TCase {
        const char* what;
        QRect anchor;
        int items;
        int top;
        int height;
    };
    // Item height 11, row limit 10: a full list is 114 high.
    const TCase cases[] = {
        {"below", QRect(10, 100, 200, 20), 10, 120, 114},
        {"no rows, one row high", QRect(10, 100, 200, 20), 0, 120, 15},
        {"few rows", QRect(10, 100, 200, 20), 3, 120, 37},
        {"above near the bottom", QRect(10, 500, 200, 20), 10, 386, 114},
        // Neither side holds 114: above has 60, below 40 -> above, 5 rows.
        {"larger side above", QRect(10, 60, 200, 500), 10, 1, 59},
        // Above 40, below 60 -> below, 5 rows.
        {"larger side below", QRect(10, 40, 200, 500), 10, 540, 59},
    };
    for (const TCase& c : cases) {
        const TListPlacement p = PlaceList(c.anchor, c.items, 10, 11, work);
        EXPECT_EQ(p.Top, c.top) << c.what;
        EXPECT_EQ(p.Height, c.height) << c.what;
    }
}
