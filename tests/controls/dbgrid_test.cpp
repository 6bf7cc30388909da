// The data grid over a table data set on Firebird, offscreen: titles on two
// lines and cut ones, the Shift sort gesture, frozen columns, cell editing
// through the editor's gates, the record link's Esc, and selected rows held
// by their keys.
#include "../tables/XTableWriteFixture.h"
#include "ControlsTestUtils.h"
#include "Screenshots.h"

#include "controls/DBGrid.h"
#include "controls/GridFacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

namespace xwrite {
namespace {

// The event is sent, not posted, so its handlers have run by the time this returns. Only the press
// is sent; tests that need a release build their own.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

// The key code is unknown and the character travels in the text, so only handlers that read the
// text react. All characters go to the same widget, even if the first one opens an editor; that is
// why the cases type the rest into the editor themselves.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        Key(w, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// Clicks the middle of a title. On the release the left button is the cause of the event but no
// longer held, hence NoButton in the state.
void ClickTitle(QHeaderView* header, int section, Qt::KeyboardModifiers mods)
{
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(header->viewport(), &release);
}

// The grid's current cell's editor, after whatever opened it.
TXInplaceEdit* Editor(TXCustomDBGrid& g)
{
    // Opening or closing an editor may leave queued work behind, so it is run before the grid is
    // asked. The answer is null when no editor is open.
    QApplication::processEvents();
    return g.InplaceEditor();
}

class TNoDeleteGrid : public TPreXDBGrid {
public:
    using TPreXDBGrid::TPreXDBGrid;
    // Code 7 is refused before the base class is asked; the Delete case below shows that this is
    // the code the key comes with. Everything else is decided by the base class.
    bool CanEditModify2(int ch) override { return ch != 7 && TPreXDBGrid::CanEditModify2(ch); }
};

// Adds records 4 and 5 before opening the table, so the tests start from five rows. The columns
// come in the order ID, CODE, NAME, QTY, MEMO, which the cases use by number.
class DBGrid_ : public TWriteFixture {
protected:
    DBGrid_()
    {
        Db.Exec("INSERT INTO W VALUES (4, 'd', 'четыре', 40, NULL)");
        Db.Exec("INSERT INTO W VALUES (5, 'e', 'пять', 50, NULL)");
        OpenW(t);
    }
    // Leaves the grid shown, focused and on the first cell. The default width suits most tests;
    // those about scrolling ask for 220 so that the columns do not fit.
    void Show(TXCustomDBGrid& g, int width = 420)
    {
        g.resize(width, 200);
        g.SetDataSet(&t);
        ShowActive(&g);
        g.setFocus();
        g.setCurrentIndex(g.Model()->index(0, 0));
        QApplication::processEvents();
    }
    TXTable t;
};

TEST_F(DBGrid_, TitlesOnTwoLinesAndCut)
{
    TPreXDBGrid g;
    g.Columns().DataSet = &t;
    for (const char* name : {"ID", "NAME", "QTY"})
        g.Columns().Add()->SetFieldName(QString::fromLatin1(name));
    // The semicolon breaks the caption in two, and the tallest title sets the height of the whole
    // header.
    g.Columns().Items(1)->Title().SetCaption(QStringLiteral("Сумма;в рублях"));
    g.Columns().Items(2)->Title().SetCaption(QStringLiteral("Количество"));
    g.Columns().Items(2)->SetWidth(30);
    Show(g);
    // Two lines and 6 pixels of margin: with a line height of 16 that is 38, and 22 once the
    // two-line caption is replaced below.
    EXPECT_EQ(g.horizontalHeader()->height(), 2 * g.TitleLineHeight() + 4 + 2);
    EXPECT_EQ(g.columnWidth(2), 30);
    EXPECT_EQ(g.Model()->rowCount(), 5);
    EXPECT_EQ(g.Model()->data(g.Model()->index(1, 1)).toString(), QStringLiteral("два"));
    SaveScreenshot(&g, QStringLiteral("dbgrid-titles"));

    // A caption without ";" is one line high.
    g.Columns().Items(1)->Title().SetCaption(QStringLiteral("Имя"));
    EXPECT_EQ(g.horizontalHeader()->height(), g.TitleLineHeight() + 4 + 2);
}

// The marks change with every Shift+click, but the listener hears of them once, when Shift is let
// go, so a sort over several columns is reported as a single change.
TEST_F(DBGrid_, ShiftGestureTellsTheSortOnceWhenShiftIsReleased)
{
    TPreXDBGrid g;
    Show(g);
    int told = 0;
    g.OnSortChanged = [&](QObject*) { ++told; };
    QHeaderView* h = g.horizontalHeader();
    const int name = 2;
    const int code = 1;
    ClickTitle(h, name, Qt::ShiftModifier);
    ClickTitle(h, code, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSortText(), QStringLiteral("NAME;CODE"));
    // Clicks on one title go round in three steps: ascending, descending, no mark. CODE is at its
    // second step here, and the two clicks on NAME below take it through the last two.
    ClickTitle(h, code, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSortText(), QStringLiteral("NAME;CODE DESC"));
    SaveScreenshot(&g, QStringLiteral("dbgrid-sort-marks"));
    ClickTitle(h, name, Qt::ShiftModifier);
    ClickTitle(h, name, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSortText(), QStringLiteral("CODE DESC")) << "removed, the gap closed";
    // NAME held position 1 and CODE position 2; with NAME gone, CODE moves up to 1.
    EXPECT_EQ(g.Columns().Items(code)->SortPosition, 1);
    EXPECT_EQ(told, 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&g, &release);
    EXPECT_EQ(told, 1);
    // A second release follows no new click, so there is nothing to tell.
    QApplication::sendEvent(&g, &release);
    EXPECT_EQ(told, 1);
    // A click without Shift changes no mark.
    ClickTitle(h, name, Qt::NoModifier);
    EXPECT_EQ(g.GetSortText(), QStringLiteral("CODE DESC"));
}

// Finds the marks in the painted header instead of asking the grid, so it checks what the user
// sees: an ascending mark on CODE and a descending one on NAME.
TEST_F(DBGrid_, SortMarkSitsTenPixelsInsideTheTitleCellsOuterEdge)
{
    TPreXDBGrid g;
    Show(g);
    g.SetSortMarks({QStringLiteral("CODE=ASC"), QStringLiteral("NAME=DESC")});
    QApplication::processEvents();
    QHeaderView* h = g.horizontalHeader();
    const QImage image = h->grab().toImage();
    for (int section : {1, 2}) {
        SCOPED_TRACE(section);
        // The red triangle of the mark: its leftmost and topmost pixels.
        const int from = h->sectionViewportPosition(section);
        // One past the last pixel of the section, which also makes it a starting value for the
        // leftmost pixel that any find will lower.
        const int to = from + h->sectionSize(section);
        int left = to;
        int top = image.height();
        // Stays at -1 if no red pixel is found, which the check after the loops turns into a clear
        // failure.
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < to; ++x)
                if (image.pixelColor(x, y) == QColor(Qt::red)) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0) << "no mark drawn";
        EXPECT_EQ(left, to - 10);
        // The mark is 12 pixels high and centred: in a header of 22 it starts at 5 and ends at 16.
        // A half goes to the even number, so a height of 23 gives 5.5 and starts at 6. The
        // ascending triangle touches the first of these rows, the descending one the last.
        const int y = int(std::nearbyint((h->height() - 12) / 2.0));
        if (section == 1)
            EXPECT_EQ(top, y) << "ascending: the triangle at the top";
        else
            EXPECT_EQ(bottom, y + 11) << "descending: the triangle at the bottom";
    }
    SaveScreenshot(&g, QStringLiteral("dbgrid-sort-mark-place"));
}

// FixedColumns() gives back the number last accepted, FixedCount() the number in force. The cases
// show the two drifting apart when the number asked for does not fit the five columns.
TEST_F(DBGrid_, FixedColumnsOutOfRange)
{
    TPreXDBGrid g;
    Show(g, 220);
    ASSERT_EQ(g.Model()->columnCount(), 5);
    g.SetFixedColumns(2);
    ASSERT_EQ(g.FixedCount(), 2);
    struct TCase {
        const char* what;
        std::function<void()> set;
        const char* error;
        int asked;
    };
    // The cases share one grid, so the number asked for carries over: the two calls of
    // SetFixedCount fail and still find the 9 left by the case before them.
    const TCase cases[] = {
        {"a negative count", [&] { g.SetFixedColumns(-1); }, "Grid index out of range", 2},
        {"as many as the columns: kept, not applied", [&] { g.SetFixedColumns(5); }, "", 5},
        {"more than the columns: kept, not applied", [&] { g.SetFixedColumns(9); }, "", 9},
        {"the fixed count itself negative", [&] { g.SetFixedCount(-2); }, "Grid index out of range", 9},
        {"the fixed count not less than the columns", [&] { g.SetFixedCount(5); },
         "Fixed column count must be less than column count", 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty when nothing is thrown, which is what the two "kept, not applied" cases
        // expect.
        QString error;
        try {
            c.set();
        } catch (const EGridError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(g.FixedCount(), 2) << "the frozen columns stay";
        EXPECT_EQ(g.FixedColumns(), c.asked);
    }
    // A count that fits applies, and the current cell starts at the first
    // data column again.
    g.setCurrentIndex(g.Model()->index(1, 3));
    // The current cell was in row 1, column 3. The change takes it back to column 0 but leaves it
    // in its row.
    g.SetFixedColumns(1);
    EXPECT_EQ(g.FixedCount(), 1);
    EXPECT_EQ(g.currentIndex().column(), 0);
    EXPECT_EQ(g.currentIndex().row(), 1);
}

// The frozen columns are drawn by a view of their own laid over the grid, which shows them and
// hides the rest. Scrolling the grid must neither move nor hide that view.
TEST_F(DBGrid_, FrozenColumnsStayWhileTheRestScroll)
{
    TPreXDBGrid g;
    Show(g, 220);
    g.SetFixedColumns(1);
    QApplication::processEvents();
    ASSERT_NE(g.FrozenView(), nullptr);
    const QRect before = g.FrozenView()->geometry();
    EXPECT_FALSE(g.FrozenView()->isColumnHidden(0));
    EXPECT_TRUE(g.FrozenView()->isColumnHidden(1));
    EXPECT_EQ(before.width(), g.columnWidth(0));
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // Makes sure the grid really scrolled; at a width where all columns fit, the checks below
    // would prove nothing.
    EXPECT_GT(g.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(g.FrozenView()->geometry(), before);
    EXPECT_TRUE(g.FrozenView()->isVisible());
    SaveScreenshot(&g, QStringLiteral("dbgrid-frozen-scrolled"));
}

// A column scrolled partly under the frozen ones shows nothing of itself,
// its title neither, never the tail of its value; the next one shows whole.
TEST_F(DBGrid_, AColumnPartlyUnderTheFrozenOnesIsDrawnEmpty)
{
    TPreXDBGrid g;
    Show(g, 220);
    g.SetFixedColumns(1);
    // Equal widths make the places below easy to work out: section n starts at 60 * n.
    for (int c = 0; c < g.Model()->columnCount(); ++c)
        g.setColumnWidth(c, 60);
    QApplication::processEvents();
    ASSERT_NE(g.FrozenView(), nullptr);
    const int frozen = g.FrozenView()->width();
    ASSERT_EQ(frozen, 60);
    const int partly = 2;
    // Scrolls until the column begins 6 pixels left of the frozen edge: 120 - 60 + 6 = 66, and 120
    // - 66 = 54, which is 60 - 6.
    const int value = g.horizontalHeader()->sectionPosition(partly) - frozen + 6;
    ASSERT_LE(value, g.horizontalScrollBar()->maximum());
    g.horizontalScrollBar()->setValue(value);
    QApplication::processEvents();
    ASSERT_EQ(g.columnViewportPosition(partly), frozen - 6);
    // Conditions for the picture to mean something: the partly covered column still reaches more
    // than 10 pixels past the frozen edge, and the next one lies wholly inside the viewport.
    ASSERT_GT(g.columnViewportPosition(partly) + g.columnWidth(partly), frozen + 10);
    ASSERT_LE(g.columnViewportPosition(partly + 1) + g.columnWidth(partly + 1), g.viewport()->width());

    // True when every pixel of the area has the colour of its top left one, that is, when nothing
    // is drawn there.
    const auto plain = [](const QImage& image, const QRect& area) {
        const QColor first = image.pixelColor(area.topLeft());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != first)
                    return false;
        return true;
    };
    const QImage cells = g.viewport()->grab().toImage();
    const QImage titles = g.horizontalHeader()->viewport()->grab().toImage();
    // The part of a cell to the right of the frozen columns, drawn in by a few pixels so that grid
    // lines do not count. For the covered column the left side is max(54, 60) = 60 and the right
    // 54 + 60 - 2 = 112, so pixels 61 to 112 are looked at.
    const auto visiblePart = [&](int column, int top, int height) {
        const int left = std::max(g.columnViewportPosition(column), frozen);
        const int right = g.columnViewportPosition(column) + g.columnWidth(column) - 2;
        return QRect(QPoint(left + 1, top + 2), QPoint(right, top + height - 3));
    };
    for (int row = 0; row < g.Model()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(plain(cells, visiblePart(partly, g.rowViewportPosition(row), g.rowHeight(row))));
    }
    EXPECT_TRUE(plain(titles, visiblePart(partly, 0, g.horizontalHeader()->height())));
    // The whole column beside it shows its value and title.
    EXPECT_FALSE(plain(cells, visiblePart(partly + 1, g.rowViewportPosition(0), g.rowHeight(0))));
    // The neighbour must not look empty; this also shows that the test for emptiness can fail at
    // all.
    EXPECT_FALSE(plain(titles, visiblePart(partly + 1, 0, g.horizontalHeader()->height())));
    SaveScreenshot(&g, QStringLiteral("dbgrid-frozen-partly-under"));
}

// Every case gets a new grid and a freshly opened table, but the database keeps what earlier cases
// posted. The order therefore matters: later cases read the old value first instead of naming it,
// and the two checks after the loop look for values posted on the way.
TEST_F(DBGrid_, EditingCases)
{
    struct TCase {
        const char* what;
        std::function<void(TXCustomDBGrid&, TXTable&)> run;
    };
    const TCase cases[] = {
        {"a read-only column takes no character and opens no editor",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.Columns().SetState(csCustomized);
             g.Columns().Items(2)->SetReadOnly(true);
             g.setCurrentIndex(g.Model()->index(0, 2));
             // The character is offered to the grid itself, which would open the editor with it if
             // the column allowed changes.
             Type(&g, QStringLiteral("x"));
             EXPECT_EQ(Editor(g), nullptr);
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("один"));
         }},
        {"Delete stopped by the hook, navigation not",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(0, 2));
             Key(&g, Qt::Key_F2);
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             // With the caret before the first letter Delete would have something to remove, so
             // the unchanged text shows that the hook stopped it.
             e->setCursorPosition(0);
             Key(e, Qt::Key_Delete);
             EXPECT_EQ(e->text(), QStringLiteral("один"));
             Key(e, Qt::Key_Down);
             QApplication::processEvents();
             EXPECT_EQ(g.currentIndex().row(), 1);
             EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
         }},
        {"BeforeEditCell once per cell",
         [](TXCustomDBGrid& g, TXTable&) {
             int before = 0;
             g.BeforeEditCell = [&](QObject*) { ++before; };
             g.setCurrentIndex(g.Model()->index(0, 1));
             Key(&g, Qt::Key_F2);
             ASSERT_NE(Editor(g), nullptr);
             // Closes the editor without leaving the cell. Opening it again there must not count
             // as a new cell; moving to the next column does.
             g.SetEditorMode(false);
             Key(&g, Qt::Key_F2);
             ASSERT_NE(Editor(g), nullptr);
             EXPECT_EQ(before, 1) << "the same cell again";
             g.SetEditorMode(false);
             g.setCurrentIndex(g.Model()->index(0, 2));
             Key(&g, Qt::Key_F2);
             ASSERT_NE(Editor(g), nullptr);
             EXPECT_EQ(before, 2);
         }},
        {"the first Esc keeps the written text, the second cancels",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(0, 2));
             Key(&g, Qt::Key_F2);
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             e->selectAll();
             Type(e, QStringLiteral("zz"));
             g.setCurrentIndex(g.Model()->index(0, 1));  // the text goes to the field
             QApplication::processEvents();
             // The step stayed within the row, so the text has reached the field but the record is
             // not posted yet.
             EXPECT_EQ(t.State(), dsEdit);
             EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("zz"));
             Key(&g, Qt::Key_F2);
             ASSERT_NE(Editor(g), nullptr);
             // This Esc goes to the editor and closes it alone; the one further down goes to the
             // grid and cancels the whole edit, which brings the old name back.
             Key(Editor(g), Qt::Key_Escape);
             QApplication::processEvents();
             EXPECT_EQ(Editor(g), nullptr);
             EXPECT_EQ(t.State(), dsEdit);
             EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("zz"));
             Key(&g, Qt::Key_Escape);
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("один"));
         }},
        {"a BLOB column takes no change",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(0, 4));
             Type(&g, QStringLiteral("x"));
             TXInplaceEdit* e = Editor(g);
             // Whether an editor opens over the BLOB is left open; if it does, it has to refuse
             // the text as well.
             if (e)
                 Type(e, QStringLiteral("y"));
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_TRUE(t.FieldByName(QStringLiteral("MEMO"))->IsNull());
         }},
        {"Insert inserts nothing; Esc with nothing to undo goes to the window",
         [](TXCustomDBGrid& g, TXTable& t) {
             // Built by hand because the test needs to see afterwards whether the grid took the
             // key. Left unaccepted, it goes on to the parent, where a dialog can close on it.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&g, &esc);
             EXPECT_FALSE(esc.isAccepted());
             Key(&g, Qt::Key_Insert);
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(t.RecordCount(), 5);
             EXPECT_EQ(g.Model()->rowCount(), 5);
         }},
        {"Down on the last record appends; leaving it unchanged drops it, with a value posts it",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(4, 0));
             // Row 4 is the last of five, so Down has nowhere to go and starts a new record in row
             // 5.
             Key(&g, Qt::Key_Down);
             EXPECT_EQ(t.State(), dsInsert);
             EXPECT_EQ(g.Model()->rowCount(), 6);
             EXPECT_EQ(g.currentIndex().row(), 5);
             EXPECT_EQ(g.Model()->CurrentRow(), 5);
             // The new record has no value yet, so leaving it takes it away again and the cursor
             // returns to the fifth record.
             Key(&g, Qt::Key_Up);
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(g.Model()->rowCount(), 5);
             EXPECT_EQ(g.currentIndex().row(), 4);
             EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);

             Key(&g, Qt::Key_Down);
             ASSERT_EQ(t.State(), dsInsert);
             // One character typed on the grid opens the editor with that character as its text.
             Type(&g, QStringLiteral("9"));
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->text(), QStringLiteral("9"));
             // This time the record holds a value, so the same step up posts it. It stays in the
             // database, where the check after the loop finds it.
             Key(e, Qt::Key_Up);
             QApplication::processEvents();
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(t.RecordCount(), 6);
             EXPECT_EQ(g.Model()->rowCount(), 6);
             EXPECT_EQ(g.Model()->data(g.Model()->index(5, 0)).toString(), QStringLiteral("9"));
             EXPECT_EQ(g.currentIndex().row(), 4);
         }},
        {"typed text posts when the row changes",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(0, 3));
             // The first digit replaces the old number, and the editor then takes the 7 but not
             // the x, which leaves 77. Going down a row posts it.
             Type(&g, QStringLiteral("7"));
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             Type(e, QStringLiteral("x7"));  // a letter is refused in a number
             EXPECT_EQ(e->text(), QStringLiteral("77"));
             Key(e, Qt::Key_Down);
             QApplication::processEvents();
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
         }},
        {"a text the field cannot take is told by the field's title and keeps the row in editing",
         [this](TXCustomDBGrid& g, TXTable& t) {
             g.Columns().SetState(csCustomized);
             g.Columns().Items(3)->Title().SetCaption(QStringLiteral("Количество «шт.»"));
             g.setCurrentIndex(g.Model()->index(0, 3));
             // Read here and not written out, since the case before this one has changed the
             // record's number.
             const QString before = t.FieldByName(QStringLiteral("QTY"))->AsString();
             Type(&g, QStringLiteral("1"));
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             // Unlike the x above, the e is let through while typing. The text 1e5 therefore gets
             // as far as the field, which refuses it as an integer.
             Type(e, QStringLiteral("e5"));
             // Emptied right before the step, so the message found afterwards can only come from
             // it.
             boxes.clear();
             Key(e, Qt::Key_Down);
             QApplication::processEvents();
             EXPECT_EQ(boxes, QStringList{"Поле \"Количество «шт.»\": '1e5' не является целым числом."});
             EXPECT_EQ(g.currentIndex().row(), 0);
             EXPECT_EQ(t.State(), dsEdit);
             EXPECT_EQ(t.FieldByName(QStringLiteral("QTY"))->AsString(), before);
             ASSERT_NE(Editor(g), nullptr) << "the text stays to be mended";
             EXPECT_EQ(Editor(g)->text(), QStringLiteral("1e5"));
             // A mouse step to another row is refused the same way.
             boxes.clear();
             g.setCurrentIndex(g.Model()->index(2, 3));
             QApplication::processEvents();
             EXPECT_EQ(boxes.size(), 1);
             EXPECT_EQ(g.currentIndex().row(), 0);
             EXPECT_EQ(t.State(), dsEdit);
             // The value is also read from the server, which shows that nothing was posted behind
             // the grid's back.
             EXPECT_EQ(ServerText(QStringLiteral("SELECT QTY FROM W WHERE ID = 1")), before);
         }},
        {"the data set's check of browse mode takes the text the open editor holds typed",
         [this](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(1, 2));
             Key(&g, Qt::Key_F2);
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             // Puts the caret after the text, so that typing adds to the old name.
             Key(e, Qt::Key_End);
             Type(e, QStringLiteral(" тест1"));
             boxes.clear();
             // No key closes the editor here: the data set's own check fetches the typed text from
             // the open editor, then posts the record.
             t.CheckBrowseMode();
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(ServerText(QStringLiteral("SELECT NAME FROM W WHERE ID = 2")), QStringLiteral("два тест1"));
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
             // Written once: closing the editor writes nothing more.
             g.SetEditorMode(false);
             EXPECT_EQ(t.State(), dsBrowse);
         }},
        {"a typed text the field refuses raises from the check and keeps the row in editing",
         [this](TXCustomDBGrid& g, TXTable& t) {
             g.setCurrentIndex(g.Model()->index(1, 3));
             const QString before = ServerText(QStringLiteral("SELECT QTY FROM W WHERE ID = 2"));
             Type(&g, QStringLiteral("1"));
             TXInplaceEdit* e = Editor(g);
             ASSERT_NE(e, nullptr);
             Type(e, QStringLiteral("e5"));
             boxes.clear();
             // Called by the program and not by a step of the user, the check throws instead of
             // showing a box, so that the caller does not go on as if the record were saved.
             try {
                 t.CheckBrowseMode();
                 ADD_FAILURE() << "no error";
             } catch (const std::exception& error) {
                 // The column has no caption of its own here, so the message names it by the
                 // field.
                 EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Поле \"QTY\": '1e5' не является целым числом."));
             }
             EXPECT_TRUE(boxes.isEmpty()) << "the caller tells it";
             EXPECT_EQ(t.State(), dsEdit);
             // The very same editor is still open with the refused text, so the user can correct
             // it where he left off.
             ASSERT_EQ(Editor(g), e);
             EXPECT_EQ(e->text(), QStringLiteral("1e5"));
             EXPECT_EQ(ServerText(QStringLiteral("SELECT QTY FROM W WHERE ID = 2")), before);
             // Mended, the same check saves it.
             e->setText(QStringLiteral("15"));
             t.CheckBrowseMode();
             EXPECT_EQ(t.State(), dsBrowse);
             EXPECT_EQ(ServerText(QStringLiteral("SELECT QTY FROM W WHERE ID = 2")), QStringLiteral("15"));
         }},
        {"Enter and F2 open the editor with the text kept, typing adds to it, Enter writes it",
         [](TXCustomDBGrid& g, TXTable& t) {
             for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_F2)}) {
                 SCOPED_TRACE(key);
                 g.setCurrentIndex(g.Model()->index(2, 2));
                 // Each pass adds a plus to the same record, so the expected text is read anew:
                 // after the first key the name ends in one plus, after the third in three.
                 const QString before = t.FieldByName(QStringLiteral("NAME"))->AsString();
                 // Qt marks the Enter of the numeric pad with the keypad modifier, so the event is
                 // built the way a real one arrives.
                 QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                 QApplication::sendEvent(&g, &press);
                 EXPECT_TRUE(press.isAccepted());
                 TXInplaceEdit* e = Editor(g);
                 ASSERT_NE(e, nullptr);
                 EXPECT_EQ(e->text(), before);
                 // Nothing is selected and the caret stands at the end; a selection would make the
                 // next character replace the whole text.
                 EXPECT_FALSE(e->hasSelectedText());
                 EXPECT_EQ(e->cursorPosition(), before.size());
                 Type(e, QStringLiteral("+"));
                 Key(e, Qt::Key_Return);
                 EXPECT_EQ(Editor(g), nullptr) << "Enter in the editor writes the text and closes it";
                 EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), before + QStringLiteral("+"));
             }
             // F2 in the editor takes the selection away, the caret after the text.
             Type(&g, QStringLiteral("x"));
             ASSERT_NE(Editor(g), nullptr);
             Editor(g)->selectAll();
             Key(Editor(g), Qt::Key_F2);
             EXPECT_FALSE(Editor(g)->hasSelectedText());
             EXPECT_EQ(Editor(g)->cursorPosition(), Editor(g)->text().size());
         }},
        {"Enter on a read-only column opens nothing and is left to the window",
         [](TXCustomDBGrid& g, TXTable& t) {
             g.Columns().SetState(csCustomized);
             g.Columns().Items(2)->SetReadOnly(true);
             g.setCurrentIndex(g.Model()->index(0, 2));
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(&g, &enter);
             // Unaccepted, the key goes on to the window, where it can press the default button.
             EXPECT_FALSE(enter.isAccepted());
             EXPECT_EQ(Editor(g), nullptr);
             EXPECT_EQ(t.State(), dsBrowse);
         }},
        {"a data set gone before its grid leaves the grid nothing to unlink",
         [this](TXCustomDBGrid& g, TXTable& t) {
             {
                 TXTable other;
                 OpenW(other);
                 // The inner table is destroyed while the grid is still attached to it. The next
                 // SetDataSet has to work without touching the old one.
                 g.SetDataSet(&other);
             }
             g.SetDataSet(&t);
             EXPECT_EQ(g.Model()->rowCount(), t.RecordCount());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        t.Close();
        t.Open();
        // The grid with the Delete hook serves all cases, since the hook changes nothing but that
        // one key.
        TNoDeleteGrid g;
        Show(g);
        c.run(g, t);
        // A case may end in the middle of an edit; cancelling keeps that from being posted when
        // the table is closed.
        if (t.State() != dsBrowse)
            t.Cancel();
    }
    EXPECT_EQ(ServerText(QStringLiteral("SELECT QTY FROM W WHERE ID = 1")), QStringLiteral("77"));
    EXPECT_EQ(ServerText(QStringLiteral("SELECT COUNT(*) FROM W WHERE ID = 9")), QStringLiteral("1"));
}

// Selected rows are remembered by their key values, so they outlive a re-query, can be deleted
// together and drop out when the record itself is gone.
TEST_F(DBGrid_, SelectedRowsByKey)
{
    TPreXDBGrid g;
    g.SetOptions(g.Options() | dgMultiSelect);
    Show(g);
    // Answers yes in place of a dialog, and checks the question on the way.
    g.ConfirmDelete = [](const QString& q) {
        EXPECT_EQ(q, QStringLiteral("Delete all selected records?"));
        return true;
    };
    auto go = [&](int id) { ASSERT_TRUE(t.Locate(QStringLiteral("ID"), {id})); };
    go(1);
    g.SelectedRows().SetCurrentRowSelected(true);
    go(5);
    g.SelectedRows().SetCurrentRowSelected(true);
    // Record 3 is current but not selected: deleting the selected 1 and 5 leaves three records
    // with the cursor where it was.
    go(3);
    SaveScreenshot(&g, QStringLiteral("dbgrid-selected"));
    // The selection outlives a re-query: it is held by the key.
    t.Requery();
    go(1);
    EXPECT_TRUE(g.SelectedRows().GetCurrentRowSelected());
    go(3);
    g.DeleteRecords();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3) << "the current record stays";
    EXPECT_EQ(g.SelectedRows().Count(), 0);
    EXPECT_EQ(ServerText(QStringLiteral("SELECT COUNT(*) FROM W")), QStringLiteral("3"));

    // Another connection deletes a selected row: the refresh drops it.
    go(2);
    g.SelectedRows().SetCurrentRowSelected(true);
    go(4);
    g.SelectedRows().SetCurrentRowSelected(true);
    // The delete goes through a connection of its own, so this table does not learn of it before
    // it is read again.
    auto second = Db.OpenSecond(QStringLiteral("XWDB2"));
    second->Execute(QStringLiteral("DELETE FROM W WHERE ID = 2"));
    t.Requery();
    // True because a row was dropped: 2 is gone and 4 remains. The second call finds nothing more
    // to drop and says false.
    EXPECT_TRUE(g.SelectedRows().Refresh());
    EXPECT_EQ(g.SelectedRows().Count(), 1);
    EXPECT_FALSE(g.SelectedRows().Refresh());
}

// Rows picked with Ctrl+click are drawn in the highlight colours whether
// the data set knows them by key fields or by bookmarks, the current one
// among them; the current cell is highlighted only while the grid shows its
// selection (focused, or dgAlwaysShowSelection).
TEST_F(DBGrid_, SelectedRowsAreHighlighted)
{
    TQuery query;
    query.DatabaseName = Db.Alias;
    query.SetSQL("SELECT ID, NAME FROM W ORDER BY ID");
    query.Open();
    struct TCase {
        const char* Name;
        TDataSet* DataSet;
    } cases[] = {{"key fields", &t}, {"bookmarks", &query}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget window;
        window.resize(440, 240);
        auto* g = new TPreXDBGrid(&window);
        auto* other = new QLineEdit(&window);
        g->setGeometry(0, 0, 420, 200);
        other->setGeometry(0, 210, 100, 22);
        g->SetOptions(g->Options() | dgMultiSelect);
        g->SetDataSet(c.DataSet);
        // Of the two data sets only the query leaves the grid without key fields, which makes it
        // hold its rows by bookmarks.
        EXPECT_EQ(g->SelectedRows().KeyFields().isEmpty(), c.DataSet == &query);
        ShowActive(&window);
        g->setFocus();
        // Column 1 is NAME in the query and CODE in the table; both texts are short enough to
        // leave the right part of the cell free.
        const int name = 1;
        const auto click = [&](int row) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              g->visualRect(g->Model()->index(row, name)).center());
        };
        // Whether a cell's empty right part has the colour (the style may
        // shade a focused cell a little).
        const QColor highlight = g->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor plain = g->palette().color(QPalette::Active, QPalette::Base);
        // Looks at one pixel, 3 from the right edge and halfway down, where no text reaches. The
        // differences of the three channels may add up to 6, so a shade of 2 in each still passes.
        const auto drawn = [&](int row, const QColor& expected) {
            QApplication::processEvents();
            const QRect r = g->visualRect(g->Model()->index(row, name));
            const QColor c = g->viewport()->grab().toImage().pixelColor(r.right() - 3, r.center().y());
            return std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
                       std::abs(c.blue() - expected.blue()) <= 6;
        };
        click(0);
        click(2);
        ASSERT_EQ(g->currentIndex().row(), 2);
        ASSERT_EQ(g->SelectedRows().Count(), 2);
        SaveScreenshot(&window, QStringLiteral("dbgrid-two-selected-") + (c.DataSet == &query ? "bookmarks" : "keys"));
        EXPECT_TRUE(drawn(0, highlight)) << "a selected row that is not the current one";
        EXPECT_TRUE(drawn(1, plain));
        EXPECT_TRUE(drawn(2, highlight));
        other->setFocus();
        EXPECT_TRUE(drawn(0, highlight)) << "selected rows stay highlighted without the focus";
        EXPECT_TRUE(drawn(2, highlight));

        // The current row taken out of the selection: only its cell, only
        // while the grid shows its selection.
        g->setFocus();
        // Ctrl+click on a selected row takes it out again, but the row stays current.
        click(2);
        ASSERT_EQ(g->SelectedRows().Count(), 1);
        EXPECT_TRUE(drawn(2, highlight));
        other->setFocus();
        // Without the focus the current cell loses its colour, while row 0 keeps it because it is
        // selected.
        EXPECT_TRUE(drawn(2, plain));
        EXPECT_TRUE(drawn(0, highlight));
        g->SetOptions(g->Options() | dgAlwaysShowSelection);
        EXPECT_TRUE(drawn(2, highlight));
        window.hide();
    }
}

// While the list is open, the editor passes its keys on to it. Letters typed close together make
// up one search text, and a pause starts a new one.
TEST_F(DBGrid_, PickListSearchesAndWritesTheEntry)
{
    TPreXDBGrid g;
    g.Columns().DataSet = &t;
    for (const char* name : {"ID", "CODE", "NAME"})
        g.Columns().Add()->SetFieldName(QString::fromLatin1(name));
    g.Columns().Items(1)->SetPickList({QStringLiteral("AA"), QStringLiteral("ABC"), QStringLiteral("BX")});
    Show(g);
    g.setCurrentIndex(g.Model()->index(0, 1));
    Key(&g, Qt::Key_F2);
    auto* e = dynamic_cast<TPreXDBGridInplaceEdit*>(Editor(g));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EditStyle(), esPickList);
    Key(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(e->PickList()->currentRow(), -1) << "'a' is no entry";
    // The clock is set by hand, so the pause between keys does not depend on how fast the test
    // runs.
    qint64 now = 1000;
    e->PickList()->Clock = [&] { return now; };
    Type(e, QStringLiteral("A"));
    now = 1500;
    Type(e, QStringLiteral("B"));
    // A at 1000 and B at 1500 are half a second apart and join to "AB", which finds ABC in row 1.
    // The B at 3500 comes two seconds later, starts afresh and finds BX in row 2.
    EXPECT_EQ(e->PickList()->currentRow(), 1);
    SaveScreenshot(e->PickList(), QStringLiteral("dbgrid-picklist"));
    now = 3500;
    Type(e, QStringLiteral("B"));
    EXPECT_EQ(e->PickList()->currentRow(), 2) << "two seconds later a new search";
    EXPECT_EQ(e->text(), QStringLiteral("a")) << "the keys went to the list";
    Key(e, Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(t.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("BX"));
    EXPECT_EQ(e->text(), QStringLiteral("BX"));
    // Taking an entry writes it to the field but posts nothing, so the record is still being
    // edited and has to be cancelled.
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();
}

TEST_F(DBGrid_, EditStylesOfTheCellEditor)
{
    TPreXDBGrid g;
    g.Columns().DataSet = &t;
    for (const char* name : {"ID", "CODE", "NAME"})
        g.Columns().Add()->SetFieldName(QString::fromLatin1(name));
    // Set on NAME alone, so CODE keeps the automatic style and, having no pick list, gets a plain
    // editor without a button.
    g.Columns().Items(2)->ButtonStyle = cbsEllipsis;
    int clicks = 0;
    g.OnEditButtonClick = [&](QObject*) { ++clicks; };
    Show(g);
    g.setCurrentIndex(g.Model()->index(0, 1));
    Key(&g, Qt::Key_F2);
    auto* plain = dynamic_cast<TPreXDBGridInplaceEdit*>(Editor(g));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->EditStyle(), esSimple) << "auto without a pick list";
    EXPECT_FALSE(plain->Button()->isVisible());
    g.SetEditorMode(false);
    g.setCurrentIndex(g.Model()->index(0, 2));
    Key(&g, Qt::Key_F2);
    auto* ellipsis = dynamic_cast<TPreXDBGridInplaceEdit*>(Editor(g));
    ASSERT_NE(ellipsis, nullptr);
    EXPECT_EQ(ellipsis->EditStyle(), esEllipsis);
    EXPECT_TRUE(ellipsis->Button()->isVisible());
    // Ctrl+Enter in the editor does the same as a click on its button, so both raise the one
    // counter.
    Key(ellipsis, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    static_cast<QAbstractButton*>(ellipsis->Button())->click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(Editor(g), ellipsis) << "the editor stays";
    EXPECT_TRUE(ellipsis->isVisible());
    SaveScreenshot(&g, QStringLiteral("dbgrid-ellipsis"));
}

TEST_F(DBGrid_, ClicksOnCellsAndTitles)
{
    TPreXDBGrid g;
    Show(g);
    g.Columns().SetState(csCustomized);
    g.Columns().Items(2)->HyperLink = true;
    QStringList log;
    // Both handlers write to the same log, so a case shows which of them was called and that the
    // other was not.
    g.OnCellClick = [&](QObject*, TXColumn* c, Qt::KeyboardModifiers) { log << "cell " + c->FieldName(); };
    g.OnHyperLinkClick = [&](QObject*) { log << "link"; };
    auto click = [&](QWidget* w, const QPoint& at, Qt::MouseButton b, Qt::KeyboardModifiers mods) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, mods);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, mods);
        QApplication::sendEvent(w, &release);
    };
    const QPoint name = g.visualRect(g.Model()->index(1, 2)).center();
    const QPoint code = g.visualRect(g.Model()->index(1, 1)).center();
    struct TCase {
        const char* what;
        QPoint at;
        Qt::KeyboardModifiers mods;
        const char* log;
    };
    const TCase cases[] = {
        {"a plain click on a link", name, Qt::NoModifier, "cell NAME"},
        {"Ctrl+click on a link", name, Qt::ControlModifier, "link"},
        {"Ctrl+click on a plain cell", code, Qt::ControlModifier, "cell CODE"},
    };
    for (const TCase& c : cases) {
        log.clear();
        click(g.viewport(), c.at, Qt::LeftButton, c.mods);
        EXPECT_EQ(log.join(u','), QString::fromLatin1(c.log)) << c.what;
    }

    QHeaderView* h = g.horizontalHeader();
    const QPoint title(h->sectionViewportPosition(1) + 10, h->height() / 2);
    click(h->viewport(), title, Qt::RightButton, Qt::NoModifier);
    // Without a menu handler a right click does not even note the column. With one, the column is
    // set so that the menu can tell which title it belongs to.
    EXPECT_EQ(g.CurrentColumn, nullptr) << "nothing special without a title menu";
    int menus = 0;
    g.OnTitleMenu = [&](QObject*) { ++menus; };
    click(h->viewport(), title, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(g.CurrentColumn, g.Columns().Items(1));
    EXPECT_EQ(g.GetSortText(), QString()) << "a right click sorts nothing";
}

TEST_F(DBGrid_, UserWidthStaysWithTheColumn)
{
    struct TWatch : TPreXDBGrid {
        // Notes the name and leaves out the base class, so the test can see that the change was
        // reported once.
        void ColumnWidthChanged(TXColumn* c) override { Changed << c->FieldName(); }
        QStringList Changed;
    } g;
    Show(g);
    g.Columns().SetState(csCustomized);
    // Resizing the section takes the same path as the user's drag of a title's edge: the new width
    // goes into the column.
    g.horizontalHeader()->resizeSection(1, 123);
    EXPECT_EQ(g.Columns().Items(1)->GetWidth(), 123);
    EXPECT_EQ(g.Changed, QStringList{QStringLiteral("CODE")});
    // Lays the grid out again from its columns. The width holds because the column has taken it
    // over; kept in the header alone, it would be lost.
    g.LayoutChanged();
    EXPECT_EQ(g.columnWidth(1), 123);
}

// The print menu and the exports take each column as wide as the grid
// shows it: one without a width of its own is as wide as its field, not the
// collection's default; one the user widened, as wide as now; a hidden
// one stays hidden.
TEST_F(DBGrid_, TheExportsTakeTheWidthsTheGridShows)
{
    TPreXDBGrid g;
    g.Columns().DataSet = &t;
    for (const char* name : {"ID", "CODE", "NAME", "QTY"})
        g.Columns().Add()->SetFieldName(QString::fromLatin1(name));
    g.Columns().Items(0)->SetWidth(50);
    // Such a narrow column has to come out as 1 in the list, not raised to some smallest width.
    g.Columns().Items(3)->SetWidth(1);
    Show(g);
    const auto widths = [&g] {
        std::vector<int> list;
        for (const TGridColumnFacts& f : GridColumnFacts(g))
            list.push_back(f.Width);
        return list;
    };
    // If the field's width happened to equal the default, the comparison below could not tell
    // which of the two was used.
    ASSERT_NE(g.columnWidth(2), g.Columns().DefaultColumnWidth) << "the field's width, not the default";
    EXPECT_EQ(widths(), (std::vector<int>{50, g.columnWidth(1), g.columnWidth(2), 1}));
    g.horizontalHeader()->resizeSection(2, 201);
    g.horizontalHeader()->resizeSection(1, 33);
    EXPECT_EQ(widths(), (std::vector<int>{50, 33, 201, 1}));
}

TEST_F(DBGrid_, LeavingTheGridDropsAnUntouchedNewRecord)
{
    for (const bool cancelOnExit : {true, false}) {
        QWidget window;
        auto* g = new TPreXDBGrid(&window);
        auto* other = new QLineEdit(&window);
        g->setGeometry(0, 0, 400, 150);
        other->setGeometry(0, 160, 100, 20);
        // The option is on from the start, so the second pass has to take it away to see the new
        // record survive.
        if (!cancelOnExit)
            g->SetOptions(g->Options() & ~dgCancelOnExit);
        g->SetDataSet(&t);
        ShowActive(&window);
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(4, 0));
        // Starts a new record below the last one and leaves it untouched, the state in which
        // moving the focus may drop it.
        Key(g, Qt::Key_Down);
        ASSERT_EQ(t.State(), dsInsert);
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(t.State(), cancelOnExit ? dsBrowse : dsInsert) << cancelOnExit;
        EXPECT_EQ(g->Model()->rowCount(), cancelOnExit ? 5 : 6) << cancelOnExit;
        // In the second pass the new record is still there; cancelling it puts the table back to
        // browsing before the window goes.
        t.Cancel();
    }
}

// Moving a title reorders the columns themselves, so the field, the data and the user's index all
// change places together.
TEST_F(DBGrid_, ADraggedColumnMovesInTheCollectionAndSwallowsOneClick)
{
    TPreXDBGrid g;
    Show(g);
    QList<int> moves;
    g.OnColumnMoved = [&](QObject*, int from, int to) { moves << from << to; };
    int clicks = 0;
    g.OnTitleClick = [&](QObject*, TXColumn*, Qt::KeyboardModifiers) { ++clicks; };
    g.horizontalHeader()->moveSection(1, 2);  // CODE after NAME
    EXPECT_EQ(moves, (QList<int>{1, 2}));
    EXPECT_EQ(g.Columns().Items(1)->FieldName(), QStringLiteral("NAME"));
    EXPECT_EQ(g.Columns().Items(2)->FieldName(), QStringLiteral("CODE"));
    EXPECT_EQ(g.Columns().Items(2)->UserIndex, 2);
    // The header's own shift is undone once the collection has taken the new order. If both kept
    // it, the column would appear moved twice.
    EXPECT_EQ(g.horizontalHeader()->visualIndex(2), 2) << "the header keeps the columns' order";
    EXPECT_EQ(g.Model()->data(g.Model()->index(0, 2)).toString(), QStringLiteral("a"));
    // The release that ends the drag is swallowed.
    g.TitleClick(g.Columns().Items(2), Qt::ShiftModifier);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(g.GetSortText(), QString());
    // The swallowed click is used up, so this one counts and sets the mark.
    g.TitleClick(g.Columns().Items(2), Qt::ShiftModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(g.GetSortText(), QStringLiteral("CODE"));
}

// Changes go through the table and not through the grid, and after each one the grid must agree
// with it on the number of rows, the current row and the current column.
TEST_F(DBGrid_, RowsFollowEveryChangeMadeThroughTheDataSet)
{
    TPreXDBGrid g;
    Show(g);
    struct TCase {
        const char* what;
        std::function<void()> change;
        int rows;
    };
    // Each case starts from what the one before left, so the counts run on: 5 rows become 6, 7,
    // then 8 with the unposted one, and 7 again when it is cancelled.
    const TCase cases[] = {
        {"a row appended and posted", [&] { t.Append(); t.FieldByName("ID")->SetValue(6); t.Post(); }, 6},
        {"a row inserted and posted", [&] { t.First(); t.Insert(); t.FieldByName("ID")->SetValue(7); t.Post(); }, 7},
        {"a row being inserted", [&] { t.Last(); t.Insert(); }, 8},
        {"the new row cancelled", [&] { t.Cancel(); }, 7},
        {"an edit posted", [&] { t.Locate("ID", {3}); t.Edit(); t.FieldByName("NAME")->SetValue("x"); t.Post(); }, 7},
        {"a row deleted", [&] { t.Locate("ID", {2}); t.Delete(); }, 6},
        {"a refresh", [&] { t.Requery(); }, 6},
        {"a filter", [&] {
             // Three of the six rows pass. Row 8, posted next, has no QTY but stays in view, which
             // makes 4; with the filter off there are 6 + 1 = 7.
             t.SetFilterHandler([](TDataSet* ds) { return ds->FieldByName("QTY")->AsInteger() >= 30; });
             t.SetFiltered(true);
         }, 3},
        {"a row posted while filtered", [&] { t.Append(); t.FieldByName("ID")->SetValue(8); t.Post(); }, 4},
        {"the filter off", [&] { t.SetFiltered(false); }, 7},
        {"another order", [&] { t.SetOrderByFields("NAME DESC"); }, 7},
        {"a walk with controls disabled", [&] {
             // While controls are disabled the grid hears nothing of the walk or the new record,
             // so it has to catch up when they are enabled.
             t.DisableControls();
             for (t.First(); !t.Eof(); t.Next())
                 ;
             t.Append();
             t.FieldByName("ID")->SetValue(9);
             t.Post();
             t.EnableControls();
         }, 8},
    };
    // The cursor keeps its column through every change (a search re-reads the rows too).
    ASSERT_GT(g.Model()->columnCount(), 2);
    g.SetSelectedIndex(2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        QApplication::processEvents();
        // A negative row means that the view has no current one, and then there is no column to
        // check.
        if (t.ViewCurrentRow() >= 0)
            EXPECT_EQ(g.currentIndex().column(), 2);
        EXPECT_EQ(g.Model()->rowCount(), c.rows);
        EXPECT_EQ(g.Model()->rowCount(), t.ViewRowCount());
        EXPECT_EQ(g.currentIndex().row(), t.ViewCurrentRow());
        const int current = t.ViewCurrentRow();
        // Compared only while browsing, since a record being inserted has no ID yet.
        if (current >= 0 && t.State() == dsBrowse)
            EXPECT_EQ(g.Model()->data(g.Model()->index(current, 0)).toString(), t.FieldByName("ID")->AsString());
    }
}

// One click must cause one move, however far it goes. Each further move would reopen every detail
// again, which means another query to the server.
TEST_F(DBGrid_, AClickOnRow500MovesOnceAndReopensEachDetailOnce)
{
    // Adds records 6 to 1000 in one statement on the server, which with the first five makes 1000.
    Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 6; BEGIN WHILE (I <= 1000) DO BEGIN "
            "INSERT INTO W (ID, CODE, NAME, QTY) VALUES (:I, 'k' || :I, 'имя ' || :I, :I); I = I + 1; END END");
    t.Requery();
    ASSERT_EQ(t.RecordCount(), 1000);
    // Two details that follow the master as a table's details do.
    TQuery details[2];
    int reopens[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        details[i].DatabaseName = Db.Alias;
        details[i].SetSQL("SELECT ID, NAME FROM W WHERE ID = :ID");
        // The index is captured by value because the listener runs after the loop has ended; the
        // arrays live as long as the test and are taken by reference.
        t.AddScrollListener([&, i](TDataSet*) {
            ++reopens[i];
            details[i].Close();
            details[i].ParamByName("ID")->SetValue(t.FieldByName("ID")->Value());
            details[i].Open();
        });
    }
    TPreXDBGrid g;
    g.resize(420, 300);
    Show(g, 420);
    int scrolls = 0;
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    // Showing the grid may already have moved the record, so the counters start again from here.
    reopens[0] = reopens[1] = 0;
    // Watches the model that belongs to the table, so a repeated signal is caught even if the grid
    // itself would ignore it.
    QSignalSpy current(TDataSetModel::Of(&t), &TDataSetModel::CurrentRowChanged);
    int rowChanges = 0;
    g.OnRowChanged = [&](QObject*) { ++rowChanges; };
    // Brings the row into view, since a click needs a visible cell. Row 499 counts from 0 and
    // holds ID 500.
    static_cast<QTableView&>(g).scrollTo(g.Model()->index(499, 1), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    ASSERT_EQ(scrolls, 0) << "scrolling the view moves no record";
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.visualRect(g.Model()->index(499, 1)).center());
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 500);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(rowChanges, 1);
    EXPECT_EQ(reopens[0], 1);
    EXPECT_EQ(reopens[1], 1);
    EXPECT_EQ(details[0].FieldByName("ID")->AsInteger(), 500);
    EXPECT_EQ(g.currentIndex().row(), 499);
}

// With the table closed there is no current record to take a key from, so selecting has to fail
// with the grid's own error.
TEST_F(DBGrid_, SelectedRowsOfAClosedDataSetRaise)
{
    TPreXDBGrid g;
    Show(g);
    t.Close();
    EXPECT_THROW(g.SelectedRows().SetCurrentRowSelected(true), EGridError);
}

}  // namespace
}  // namespace xwrite
