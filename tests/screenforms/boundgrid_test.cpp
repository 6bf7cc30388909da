// A bound grid's column set from a place on a real Firebird table: only the
// rows the grid shows change.
#include "../tables/XTableWriteFixture.h"

#include "screenforms/BoundControls.h"

namespace {

using BoundGridColumn = xwrite::TWriteFixture;

}  // namespace

// Runs column writes and totals against rows of a live table opened through the fixture, checking
// that both honour the open filter.
TEST_F(BoundGridColumn, OnlyTheShownRowsChange)
{
    TXTable table;
    table.SetExtraFilter(QStringLiteral("ID < 3"));
    OpenW(table);
    EXPECT_EQ(SetColumnOverRows(table, QStringLiteral("QTY"), TMValue(99)), 2);
    // Reads back through SQL, past the table's filter, so the hidden third row can be seen still
    // holding 30.
    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(QTY, ',') FROM (SELECT QTY FROM W ORDER BY ID)")),
              QStringLiteral("99,99,30"))
        << "the row the grid does not show stays";
    EXPECT_EQ(SetColumnOverRows(table, QStringLiteral("NO_FIELD"), TMValue(1)), 0);
}

TEST_F(BoundGridColumn, TotalsOverTheRowsKeepThePosition)
{
    TXTable table;
    OpenW(table);
    // Moves to ID 2, so a total that left the table on its first or last row would fail the
    // position check.
    table.Next();
    struct Case {
        int kind;
        double result;
    };
    for (const Case c : {Case{1, 60}, Case{4, 30}, Case{5, 10}}) {
        EXPECT_DOUBLE_EQ(ComputeTotalOverRows(table, c.kind, QStringLiteral("QTY")).AsFloat(), c.result) << c.kind;
        EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->Value().toInt(), 2) << "the position comes back";
    }
    EXPECT_TRUE(boxes.isEmpty());

    TXTable none;
    none.SetExtraFilter(QStringLiteral("ID > 100"));
    // With no rows, each kind must still read as 0.
    OpenW(none);
    for (int kind : {1, 4, 5})
        EXPECT_DOUBLE_EQ(ComputeTotalOverRows(none, kind, QStringLiteral("QTY")).AsFloat(), 0) << kind;
}
