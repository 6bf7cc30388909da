// A bound grid's column set from a place on a real Firebird table: only the
// rows the grid shows change.
#include "../tables/XTableWriteFixture.h"

#include "screenforms/BoundControls.h"

namespace {

using BoundGridColumn = xwrite::TWriteFixture;

}  // namespace

TEST_F(BoundGridColumn, OnlyTheShownRowsChange)
{
    TXTable table;
    table.SetExtraFilter(QStringLiteral("ID < 3"));
    OpenW(table);
    EXPECT_EQ(SetColumnOverRows(table, QStringLiteral("QTY"), TMValue(99)), 2);
    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(QTY, ',') FROM (SELECT QTY FROM W ORDER BY ID)")),
              QStringLiteral("99,99,30"))
        << "the row the grid does not show stays";
    EXPECT_EQ(SetColumnOverRows(table, QStringLiteral("NO_FIELD"), TMValue(1)), 0);
}
