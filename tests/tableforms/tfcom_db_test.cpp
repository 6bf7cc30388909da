// The component's restriction laid on its bound Firebird data set, and
// taken off again; the bound window refreshes its sort state each time.
#include "tables/XTableWriteFixture.h"

#include "tableforms/TfCom.h"

#include <QObject>

namespace {

class TSortedWindow : public QObject, public ITfComWindow {
public:
    int Refreshes = 0;
    void UpdateSortState() override { ++Refreshes; }
};

class TfComDb : public xwrite::TWriteFixture {};

TEST_F(TfComDb, ApplyAndClearRestriction)
{
    TXTable table;
    OpenW(table);
    TSortedWindow window;
    TTfCom com;
    com.Window = &window;
    com.Table = &table;
    com.RestrictInfo.KeyFields[0] = "CODE";
    com.RestrictInfo.NumKeyFields = 1;
    com.RestrictInfo.KeyVals[0] = "b";
    com.RestrictInfo.NumKeyVals = 1;
    com.ApplyRestriction();
    EXPECT_EQ(window.Refreshes, 1);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), "два");
    EXPECT_TRUE(table.FieldByName("CODE")->ReadOnly);

    com.ClearRestriction();
    EXPECT_EQ(window.Refreshes, 2);
    EXPECT_EQ(table.RecordCount(), 3);
}

}  // namespace
