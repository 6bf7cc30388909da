// Roles in combo boxes and list boxes.
#include "admin/RoleManFixture.h"

#include "adminwin/RoleBoxes.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// Fills a combo box and a list box from the manager's role list, then selects, reads back and
// removes roles by text. Asking for "b" yields role B; an unknown "C" yields null and leaves the
// combo without a role.
TEST_F(RoleManTest, BoxesOfRoles)
{
    TRoleMan man;
    man.FileName = MakeRoles("r/ROLES.DAT", {{"A", "a"}, {"B", "b"}});
    TRoleList list;
    man.FillRoleList(&list, false);
    man.FillRoleList(nullptr, false);
    QComboBox combo;
    QListWidget box;
    for (const auto& entry : list) {
        AddComboRole(&combo, entry.Text, entry.Item);
        AddListRole(&box, entry.Text, entry.Item);
    }
    EXPECT_EQ(SelectRoleInComboBox("b", &combo), man.FindRole("B"));
    EXPECT_EQ(ComboBoxRole(&combo), "B");
    EXPECT_EQ(SelectRoleInComboBox("C", &combo), nullptr);
    EXPECT_EQ(ComboBoxRole(&combo), "");
    RemoveRoleFromList("a", &box);
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.item(0)->text(), "B");
}

}  // namespace
