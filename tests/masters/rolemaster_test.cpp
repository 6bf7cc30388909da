// The roles master over two "ROLES.DAT" files: texts, pairing, and every
// command read back from the installed file, none touching another role.
#include "DatMasterFixture.h"

#include <map>

// Builds a pair of role files and reads the installed one back, so that each test can compare the
// whole stored state before and after a command.
class RoleMasterTest : public DatMasterTest {
public:
    // New: Admin (title changed, switched off), BUH, NEWROLE; installed:
    // ADMIN, BUH, OLDROLE.
    void OpenRoles()
    {
        // The designation differs in case as well as the title and the switch, so this one role
        // covers all three properties.
        auto nAdmin = MakeRole(QStringLiteral("Admin"), QStringLiteral("Администратор системы"), false);
        auto nBuh = MakeRole(QStringLiteral("BUH"), QStringLiteral("Бухгалтер"));
        auto nNew = MakeRole(QStringLiteral("NEWROLE"), QStringLiteral("Новая роль"));
        nNew->ADGroup = QStringLiteral("new group");
        auto cAdmin = MakeRole(QStringLiteral("ADMIN"), QStringLiteral("Администратор"));
        auto cBuh = MakeRole(QStringLiteral("BUH"), QStringLiteral("Бухгалтер"));
        auto cOld = MakeRole(QStringLiteral("OLDROLE"), QStringLiteral("Старая роль"));
        newPath = dir.filePath(QStringLiteral("new/ROLES.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/ROLES.DAT"));
        WriteRoles(newPath, {nAdmin.get(), nBuh.get(), nNew.get()});
        WriteRoles(curPath, {cAdmin.get(), cBuh.get(), cOld.get()});
        // Called once both files are written, because the workbench loads them from the paths set
        // above.
        PrepareKind(RO);
    }

    // Every role of the installed file: designation -> "title|enabled|group".
    std::map<QString, QString> Stored()
    {
        // A separate manager reads the file itself, so the result shows what was really saved and
        // not what the workbench holds in memory.
        TRoleMan man;
        man.FileName = curPath;
        // The keys keep their case: "Admin" and "ADMIN" are two entries here, which lets the tests
        // see a change of spelling.
        std::map<QString, QString> roles;
        TRoleList list;
        man.FillRoleList(&list, false);
        for (const TRoleListEntry& e : list) {
            TRoleInfo info;
            man.ReadRole(e.Text, info);
            // A role made without a group of its own shows "grp_" and its designation, so an
            // untouched installed ADMIN reads "Администратор|1|grp_ADMIN".
            roles[info.RoleName] = info.RoleDesc + QLatin1Char('|') + (info.Enabled ? QStringLiteral("1") : QStringLiteral("0")) +
                                   QLatin1Char('|') + info.ADGroup;
        }
        return roles;
    }
};

TEST_F(RoleMasterTest, DesignationsPairWithoutRegardToCase)
{
    OpenRoles();
    TUpgradeNode* admin = Root(wb->NewTree(), QStringLiteral("Admin:Администратор системы"));
    ASSERT_TRUE(admin);
    // The two spellings are paired, since the state is nsDiff and not nsNew, but the designation
    // property is still compared with case.
    EXPECT_EQ(admin->State(), nsDiff);
    EXPECT_EQ(admin->Child(0)->State(), nsDiff);  // "Обозначение роли": Admin against ADMIN
    EXPECT_EQ(admin->Child(2)->State(), nsDiff);
    EXPECT_EQ(Root(wb->NewTree(), QStringLiteral("BUH:Бухгалтер"))->State(), nsNone);
    EXPECT_EQ(Root(wb->NewTree(), QStringLiteral("NEWROLE:Новая роль"))->State(), nsNew);
    EXPECT_EQ(Root(wb->CurTree(), QStringLiteral("OLDROLE:Старая роль"))->State(), nsNew);
    EXPECT_EQ(Root(wb->CurTree(), QStringLiteral("ADMIN:Администратор"))->State(), nsDiff);

    EXPECT_EQ(wb->GetPrimaryValue(admin), QStringLiteral("Роль - Admin (03.04.2021 11:00:00)"));
    // For a supervisor the text also names the user who made the change. The setting is shared, so
    // it is put back right after the check.
    UpgradeSettings()->IsSupervisor = true;
    EXPECT_EQ(wb->GetPrimaryValue(admin->Child(1)), QStringLiteral("Роль - Admin (petrov 03.04.2021 11:00:00)"));
    UpgradeSettings()->IsSupervisor = false;
    // The first value belongs to the role node and the next three to its children, hence the i + 1
    // in the loop.
    const QStringList values{QStringLiteral("Администратор системы"), QStringLiteral("Admin"),
                             QStringLiteral("Администратор системы"), QStringLiteral("Нет")};
    EXPECT_EQ(wb->GetSecondaryValue(admin), values[0]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wb->GetSecondaryValue(admin->Child(i)), values[i + 1]) << i;
    EXPECT_EQ(wb->GetSecondaryValue(Root(wb->CurTree(), QStringLiteral("ADMIN:Администратор"))->Child(2)),
              QStringLiteral("Да"));
}

// No command writes over a role other than its own.
TEST_F(RoleMasterTest, EveryCommandChangesOnlyItsOwnRole)
{
    struct Case {
        const char* what;
        std::function<bool(RoleMasterTest&)> command;
        QString role;      // the role the command changes ("" none)
        QString expected;  // its stored state afterwards ("" gone)
    };
    // The node is searched anew on each call, because every case reloads the trees and a stored
    // pointer would belong to an earlier load.
    auto newAdmin = [](RoleMasterTest& t) { return Root(t.wb->NewTree(), QStringLiteral("Admin:Администратор системы")); };
    // The rows show how far each command reaches. Replacing the designation renames the role but
    // keeps its title, switch and group. Replacing the whole role also brings the new group,
    // grp_Admin, whereas a merge takes the new properties and keeps the installed group,
    // grp_ADMIN.
    const std::vector<Case> cases = {
        {"designation", [&](RoleMasterTest& t) { return t.wb->ReplaceNode(newAdmin(t)->Child(0), true, true); },
         QStringLiteral("Admin"), QStringLiteral("Администратор|1|grp_ADMIN")},
        {"title", [&](RoleMasterTest& t) { return t.wb->ReplaceNode(newAdmin(t)->Child(1), true, true); },
         QStringLiteral("ADMIN"), QStringLiteral("Администратор системы|1|grp_ADMIN")},
        {"switch", [&](RoleMasterTest& t) { return t.wb->ReplaceNode(newAdmin(t)->Child(2), true, true); },
         QStringLiteral("ADMIN"), QStringLiteral("Администратор|0|grp_ADMIN")},
        {"whole", [&](RoleMasterTest& t) { return t.wb->ReplaceNode(newAdmin(t), true, true); },
         QStringLiteral("Admin"), QStringLiteral("Администратор системы|0|grp_Admin")},
        {"merge", [&](RoleMasterTest& t) { return t.wb->MergeNode(newAdmin(t)); }, QStringLiteral("Admin"),
         QStringLiteral("Администратор системы|0|grp_ADMIN")},
        {"add", [&](RoleMasterTest& t) {
             return t.wb->AddNode(Root(t.wb->NewTree(), QStringLiteral("NEWROLE:Новая роль")), true, true) != nullptr;
         },
         QStringLiteral("NEWROLE"), QStringLiteral("Новая роль|1|new group")},
        {"delete", [&](RoleMasterTest& t) { return t.wb->DeleteNode(Root(t.wb->CurTree(), QStringLiteral("OLDROLE:Старая роль"))); },
         QStringLiteral("OLDROLE"), QString()},
    };
    for (const Case& c : cases) {
        // Both files are written again for each case, so the commands do not build on one another.
        OpenRoles();
        // The expectation starts from the complete stored state and alters one role in it, so a
        // change to any other role makes the maps differ.
        std::map<QString, QString> expected = Stored();
        // The role's old spelling goes when the command renames it.
        for (auto it = expected.begin(); it != expected.end();)
            it = it->first.compare(c.role, Qt::CaseInsensitive) == 0 ? expected.erase(it) : std::next(it);
        // An empty text stands for deletion: the entry was erased above and is not put back.
        if (!c.expected.isEmpty())
            expected[c.role] = c.expected;
        ASSERT_TRUE(c.command(*this)) << c.what;
        EXPECT_EQ(Stored(), expected) << c.what;
    }
    // A deleted role leaves the installed list; the others stay.
    EXPECT_EQ(wb->CurObjects->Texts(), QStringList({QStringLiteral("ADMIN"), QStringLiteral("BUH")}));
    // The last case reloaded both files, so the role added in the case before it is missing again
    // and its new node is back to nsNew. These closing checks rely on "delete" being the last row.
    EXPECT_EQ(Root(wb->NewTree(), QStringLiteral("NEWROLE:Новая роль"))->State(), nsNew);
}

TEST_F(RoleMasterTest, UnknownPropertyAndFailedSaveChangeNothing)
{
    OpenRoles();
    TUpgradeNode* admin = Root(wb->NewTree(), QStringLiteral("Admin:Администратор системы"));
    TUpgradeNode* cur = Root(wb->CurTree(), QStringLiteral("ADMIN:Администратор"));
    const std::map<QString, QString> before = Stored();
    // A node with an unknown text is added on both sides and passed straight to the data step,
    // which has to refuse it with one message and leave the file as it was.
    wb->ReplaceNodeData(AddChildNode(admin, QStringLiteral("Лишнее")), AddChildNode(cur, QStringLiteral("Лишнее")),
                        true, false);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Нет свойства роли")});
    EXPECT_EQ(Stored(), before);

    // Loads everything again, which drops the extra nodes; the pointers to the old trees are
    // replaced with it.
    OpenRoles();
    admin = Root(wb->NewTree(), QStringLiteral("Admin:Администратор системы"));
    cur = Root(wb->CurTree(), QStringLiteral("ADMIN:Администратор"));
    const QString aside = curPath + QStringLiteral(".aside");
    for (int line : {0, 1, 2, -1}) {
        // With the installed file moved aside the save fails. It is moved back before the checks,
        // as Stored() reads it from its usual path.
        ASSERT_TRUE(QFile::rename(curPath, aside));
        EXPECT_ANY_THROW(wb->ReplaceNode(line < 0 ? admin : admin->Child(line), true, true)) << line;
        ASSERT_TRUE(QFile::rename(aside, curPath));
        // The role is found under its old designation and title, so the failed save has not
        // renamed the node either.
        cur = Root(wb->CurTree(), QStringLiteral("ADMIN:Администратор"));
        ASSERT_TRUE(cur) << line;
        ASSERT_EQ(cur->Count(), 3) << line;
        // Besides the file, the values held in memory must be the old ones. Otherwise the tree
        // would show a change that was not stored, and a later save could write it.
        EXPECT_EQ(wb->GetSecondaryValue(cur->Child(0)), QStringLiteral("ADMIN")) << line;
        EXPECT_EQ(wb->GetSecondaryValue(cur->Child(1)), QStringLiteral("Администратор")) << line;
        EXPECT_EQ(wb->GetSecondaryValue(cur->Child(2)), QStringLiteral("Да")) << line;
        EXPECT_EQ(Stored(), before) << line;
    }
    ASSERT_TRUE(QFile::rename(curPath, aside));
    EXPECT_ANY_THROW(wb->AddNode(Root(wb->NewTree(), QStringLiteral("NEWROLE:Новая роль")), true, true));
    ASSERT_TRUE(QFile::rename(aside, curPath));
    // The failed add leaves neither a list entry nor a node behind: both still count the three
    // installed roles.
    EXPECT_EQ(wb->CurObjects->Count(), 3);
    EXPECT_EQ(wb->CurTree().RootCount(), 3);
    // The same add goes through once the file is back.
    EXPECT_TRUE(wb->AddNode(Root(wb->NewTree(), QStringLiteral("NEWROLE:Новая роль")), true, true));
    // The three installed roles and NEWROLE make four, so the failed attempt does not block the
    // second one or store the role twice.
    EXPECT_EQ(Stored().size(), 4u);
}
