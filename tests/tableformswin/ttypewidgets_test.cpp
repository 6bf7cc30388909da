// Combo and list boxes of table types: lines carry their entries, finding
// by name counts letters, removing a line by name.
#include "../tableforms/TTypeManFixture.h"
#include "tableformswin/TTypeWidgets.h"

#include <QComboBox>
#include <QListWidget>

namespace {

TEST_F(TTypeManTest, BoxesOfTypes)
{
    TTTypeMan man;
    ThreeFiles(man);
    TTTypeList list;
    man.GetNames(&list, false);
    man.GetNames(nullptr, false);
    QComboBox combo;
    QListWidget box;
    for (const auto& entry : list) {
        AddComboTType(&combo, entry.Text, entry.Item);
        AddListTType(&box, entry.Text, entry.Item);
    }
    EXPECT_EQ(SelectTypeInCombo("B", &combo), man.FindItem("B"));
    EXPECT_EQ(GetTypeFromCombo(&combo), "B");
    EXPECT_EQ(SelectTypeInCombo("b", &combo), nullptr);  // letters count here
    EXPECT_EQ(GetTypeFromCombo(&combo), "");
    RemoveTypeFromList("c", &box);
    EXPECT_EQ(box.count(), 4);
    EXPECT_EQ(box.item(3)->text(), "D");
}

} // namespace
