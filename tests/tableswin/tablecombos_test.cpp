// Combo boxes carrying fields and catalogue entries: selecting by name is
// exact, a miss leaves nothing selected, a line without data answers empty.
#include "../tables/TblTestUtil.h"
#include "tableswin/TableCombos.h"

#include <QComboBox>

namespace {

using TableCombosTest = TblFixture;

// Checks that a combo box line carries its field along with its text, and that selecting by name
// sets the current line or clears it. The same functions then have to answer from whichever line
// is current.
TEST(TableCombos, ComboBoxesOfFields)
{
    TTblInfo info;
    TTblField* a = info.Fields.Add();
    a->FieldName = "A";
    TTblField* b = info.Fields.Add();
    b->FieldName = "B";
    QComboBox combo;
    combo.addItem("нет поля");
    AddComboField(&combo, "A - [C]", a);
    AddComboField(&combo, "B - [C]", b);

    EXPECT_EQ(SelectComboField(&combo, "B"), b);
    TTblField* chosen = nullptr;
    EXPECT_EQ(GetComboField(&combo, &chosen), "B");
    EXPECT_EQ(chosen, b);
    EXPECT_EQ(SelectComboField(&combo, "b"), nullptr);  // exact
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(GetComboField(&combo, &chosen), "");
    EXPECT_EQ(chosen, nullptr);
    combo.setCurrentIndex(0);
    EXPECT_EQ(GetComboField(&combo), "");
}

TEST_F(TableCombosTest, ComboBoxesOfTables)
{
    TTblMan man;
    man.SetDatFiles({{MakeDat("a.dat", 50, {{"A", "", {}}, {"B", "", {}}}), 50}});
    QComboBox combo;
    TTblList list;
    man.FillList(list, true);
    for (const auto& entry : list)
        AddComboTable(&combo, entry.Text, entry.Item);
    // The caption in the catalogue is empty, which leaves the brackets empty. A second line shows
    // that the entries keep the order of the file.
    EXPECT_EQ(combo.itemText(1), "B - []");
    EXPECT_EQ(SelectComboTable(&combo, "B"), man.FindItem("B"));
    EXPECT_EQ(GetComboTableAlias(&combo), "B");
    EXPECT_EQ(SelectComboTable(&combo, "b"), nullptr);
    EXPECT_EQ(GetComboTableAlias(&combo), "");
}

} // namespace
