// The marked rows of a grid over a real Firebird table: Ins toggles and
// moves on, twice unmarks, the counter and its colour, all rows, the range
// of a Shift-click, and the operator's mark colour.
#include "../database/ConfigDBFixture.h"
#include "tables/XTableWriteFixture.h"

#include "common/ChoiceRequest.h"
#include "tableforms/InsList.h"
#include "tableforms/MarkedRowFunctions.h"
#include "tableforms/TfCom.h"

#include <optional>

namespace {

// Drives a TInsList attached to the ID field of the fixture's table and records what the list
// reports through its callbacks. A mark is the key's text, kept in the order of marking, so the
// tests compare ordered lists and not sets. The list moves the table's own cursor, which is why
// several tests check RecNo too.
class InsList_ : public xwrite::TWriteFixture {
protected:
    InsList_()
    {
        OpenW(Table);
        List.Attach(Table.FieldByName("ID"));
        List.ShowCounter = [this](const QString& text, quint32 color) {
            Counter = text;
            CounterColor = color;
        };
        List.Repaint = [this] { ++Repaints; };
    }
    QStringList Marked() const { return List.Keys(); }

    TXTable Table;
    TInsList List;
    QString Counter;
    // Starts at 1, neither the marked colour 255 nor the 0 of an empty list, so a test that
    // expects either one proves the callback ran.
    quint32 CounterColor = 1;
    int Repaints = 0;
};

TEST_F(InsList_, InsTogglesMovesOnAndCounts)
{
    EXPECT_EQ(List.MarkColor(), TInsList::DefaultColor) << "no configuration: red";
    List.MarkCommand(false);
    EXPECT_EQ(Marked(), QStringList{"1"});
    EXPECT_EQ(Table.RecNo(), 2) << "moved on to the next record";
    EXPECT_EQ(Counter, "Отмечено: 1");
    EXPECT_EQ(CounterColor, 255u);
    List.MarkCommand(false);
    // The third mark falls on the last record and cannot move on, so the next MarkCommand meets
    // the same record again and unmarks it.
    List.MarkCommand(false);
    EXPECT_EQ(Marked(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Table.RecNo(), 3) << "not past the last record";
    EXPECT_TRUE(List.IsCurrentMarked());

    // The same row twice: unmarked, the counter back, black at none.
    List.MarkCommand(false);
    EXPECT_EQ(Marked(), (QStringList{"1", "2"}));
    EXPECT_EQ(Counter, "Отмечено: 2");
    Table.First();
    // Unmarks record 1 and steps to record 2, so the call after it removes the last mark without
    // an explicit move.
    List.MarkCommand(false);
    EXPECT_EQ(Marked(), QStringList{"2"});
    List.MarkCommand(false);
    EXPECT_TRUE(Marked().isEmpty());
    EXPECT_EQ(Counter, "Отмечено: 0");
    EXPECT_EQ(CounterColor, 0u);
    EXPECT_GT(Repaints, 0);
}

TEST_F(InsList_, NothingHappensWhileInserting)
{
    Table.Insert();
    List.MarkCommand(false);
    List.ToggleKey("1");
    EXPECT_TRUE(Marked().isEmpty());
    EXPECT_EQ(Table.State(), dsInsert);
    EXPECT_TRUE(Counter.isEmpty()) << "not even the counter";
    Table.Cancel();
}

TEST_F(InsList_, WithoutKeyFieldOnlyTheCounterShows)
{
    // Not attached to a field, so there is no key to mark; the command still reports its count of
    // 0 through the callback.
    TInsList bare;
    QString counter;
    bare.ShowCounter = [&](const QString& text, quint32) { counter = text; };
    bare.MarkCommand(false);
    EXPECT_EQ(counter, "Отмечено: 0");
    EXPECT_FALSE(bare.IsCurrentMarked());
}

TEST_F(InsList_, MarkAllKeepsTheCursorAndAltInsClears)
{
    Table.Locate("ID", {2});
    // Marked before MarkAll, so key 2 keeps its first place and the others are appended behind it:
    // 2, 1, 3.
    List.ToggleKey("2");
    List.MarkAll();
    EXPECT_EQ(Marked(), (QStringList{"2", "1", "3"})) << "in the order of marking, none twice";
    EXPECT_EQ(Table.RecNo(), 2);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(List.IsRowMarked(row)) << row;
    List.MarkCommand(true);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Counter, "Отмечено: 0");
}

// The procedures' functions reach the list through the data set's component
// and its window; without them they do nothing.
class TMarkingWindow : public QObject, public ITfComWindow {
public:
    TInsList* List = nullptr;
    int Repaints = 0;
    // The last link to the marks: the functions go from the table's OwnerForm to the component,
    // from there to its Window, and then to this list.
    TInsList* MarkedRowList() const override { return List; }
    void RepaintGrid() override { ++Repaints; }
};

TEST_F(InsList_, ProceduresMarkThroughTheWindowOfTheDataSet)
{
    EXPECT_EQ(GetMarkedRowList(&Table), nullptr) << "no component";
    EXPECT_EQ(GetMarkedRowCount(nullptr), 0);
    MarkAllRows(&Table);
    EXPECT_TRUE(Marked().isEmpty());

    TTfCom component;
    TMarkingWindow window;
    window.List = &List;
    component.Window = &window;
    Table.OwnerForm = &component;
    Table.First();
    ToggleCurrentRowMark(&Table);
    EXPECT_EQ(Marked(), QStringList{"1"});
    EXPECT_EQ(Table.RecNo(), 1) << "a procedure's toggle stays on the record";
    EXPECT_TRUE(IsCurrentRowMarked(&Table));
    MarkAllRows(&Table);
    EXPECT_EQ(GetMarkedRowCount(&Table), 3);
    EXPECT_EQ(Table.RecNo(), 1);
    ClearMarkedRows(&Table);
    EXPECT_EQ(GetMarkedRowCount(&Table), 0);
    // One repaint for the toggle, one for MarkAllRows and one for ClearMarkedRows; the calls that
    // read the marks add none.
    EXPECT_EQ(window.Repaints, 3);
    // The component is a local and dies before the fixture's table, so the pointer must be taken
    // back here.
    Table.OwnerForm = nullptr;
}

TEST_F(InsList_, ShiftClickTwoRowsBelowTogglesThree)
{
    Db.Exec("INSERT INTO W VALUES (4, 'd', 'четыре', 40, NULL)");
    Db.Exec("INSERT INTO W VALUES (5, 'e', 'пять', 50, NULL)");
    // The rows went in past the table object, so it has to query again before it knows rows 3 and
    // 4.
    Table.Requery();
    // Previous row 1 (ID 2), clicked row 3 (ID 4): rows 3, 2 and 1.
    List.ToggleRange(3, 1);
    EXPECT_EQ(Marked(), (QStringList{"4", "3", "2"}));
    // Clicked above the previous row: the rows down to it.
    List.ToggleRange(0, 1);
    // Row 0 (ID 1) gains a mark and row 1 (ID 2) loses the one it had: a range toggles row by row
    // and does not set them all alike.
    EXPECT_EQ(Marked(), (QStringList{"4", "3", "1"}));
    // A previous row beyond the end: the walk stops at the last record.
    List.ToggleRange(4, 7);
    EXPECT_EQ(Marked(), (QStringList{"4", "3", "1", "5"}));
}

TEST_F(InsList_, MarkedRowsTakeTheColourOthersAskThePreviousHandler)
{
    int asked = 0;
    List.PreviousRowColor = [&](TDataSet*, quint32& color) {
        ++asked;
        color = 7;
        return true;
    };
    quint32 color = 0;
    List.ToggleKey("1");
    EXPECT_TRUE(List.RowColor(&Table, color));
    EXPECT_EQ(color, 255u);
    // Record 2 carries no mark, so its colour comes from the handler; asked ends at 1 because the
    // marked row was settled without it.
    Table.Next();
    EXPECT_TRUE(List.RowColor(&Table, color));
    EXPECT_EQ(color, 7u);
    EXPECT_EQ(asked, 1);
}

class InsListColour_ : public ConfigDBTest {
protected:
    InsListColour_()
    {
        // The descriptor is reached through the type and outlives a single list, so its cached
        // value is dropped here; otherwise a colour read in one test could carry over to the next.
        TDescript& d = TInsList::ColorDescript();
        d.CacheStamp = 0;
        d.Value = TMValue();
    }
    std::optional<quint32> Colour;
    THookScope<IColorRequest> dialog{[this](quint32& colour, bool) {
        if (Colour)
            colour = *Colour;
        return Colour.has_value();
    }};
};

TEST_F(InsListColour_, TheStoredColourIsTrimmedChosenAndKept)
{
    struct TCase {
        const char* Stored;
        quint32 Expected;
        const char* Why;
    };
    const TCase cases[] = {
        {"     65280", 65280, "leading blanks, as the default is written"},
        {"12ab", 255, "not all digits: the colour stays"},
        {"", 255, "nothing stored"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        ConfigDB().Clear();
        // A zero stamp makes the next list read the stored row anew instead of the value cached by
        // the previous case.
        TInsList::ColorDescript().CacheStamp = 0;
        Db.Exec("DELETE FROM X_VALUE");
        if (*c.Stored)
            AddRow("cfg_inscolor", c.Stored, "1900-01-01", "2095-12-07", Services.Code);
        OpenOrFail();
        TInsList list;
        list.Attach(nullptr);
        EXPECT_EQ(list.MarkColor(), c.Expected);
        // Padded to ten characters, seven blanks and three digits, which is why a stored value has
        // to be trimmed before it is read as a number.
        EXPECT_EQ(TInsList::ColorDescript().DefaultText, "       255");
    }
    TInsList list;
    list.Attach(nullptr);
    Colour = 0x00FF00;
    EXPECT_TRUE(list.ChooseColor());
    EXPECT_EQ(list.MarkColor(), 0x00FF00u);
    // 0x00FF00 is 255 * 256 = 65280; the row holds it in decimal after the equals sign, without
    // the padding.
    EXPECT_EQ(Rows("cfg_inscolor").value(0).section(u'=', 1), "65280");
    Colour.reset();
    EXPECT_FALSE(list.ChooseColor());
    EXPECT_EQ(list.MarkColor(), 0x00FF00u);
}

}  // namespace
