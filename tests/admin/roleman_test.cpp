// The role catalogue over "ROLES.DAT": reading, converting the earlier
// layout, finding, saving, renaming and deleting roles, and files that do
// not open or may not be written.
#include "admin/RoleManFixture.h"

#include "admin/RoleMan.h"

namespace {

TEST_F(RoleManTest, EarlierLayoutIsConvertedToParts)
{
    const QString file = MakeRoles("r/ROLES.DAT", {{"NEW1", "в части"},
                                                   {"OLD1", "в коллекции", false, true},
                                                   {"OLD2", "тоже", true, true}});
    // A collection beside the part of the same role stays as it is.
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        const int part = base.OpenPart(-1, "Roles", false);
        TRoleInfo twin;
        twin.RoleName = "new1";
        twin.RoleDesc = "двойник";
        twin.WriteTo(base, part);
        base.ClosePart(part);
        base.Close();
    }
    TRoleMan man;
    man.FileName = file;
    EXPECT_EQ(Listed(man), (QStringList{"NEW1 - [в части]", "OLD1 - [в коллекции]", "OLD2 - [тоже]"}));

    // Each converted role is a part holding its collection with the same values.
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, file, false, QString(), 0));
    const int roles = base.OpenPart(-1, "Roles", false);
    for (const QString& name : {QStringLiteral("OLD1"), QStringLiteral("OLD2")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_LT(base.OpenCollection(roles, name, false), 0);
        const int part = base.OpenPart(roles, name, false);
        ASSERT_GE(part, 0);
        TRoleInfo info;
        ASSERT_TRUE(info.ReadFrom(base, part, name));
        EXPECT_EQ(info.ADGroup, "AD_" + name);
        EXPECT_EQ(info.ChangedBy, "admin");
        EXPECT_EQ(info.Enabled, name == "OLD2");
        base.ClosePart(part);
    }
    const int twin = base.OpenCollection(roles, "NEW1", false);
    EXPECT_GE(twin, 0);
    base.CloseCollection(twin);
    base.ClosePart(roles);
    base.Close();

    // Loading again changes nothing.
    const QByteArray before = Bytes(file);
    TRoleMan again;
    again.FileName = file;
    again.Load();
    EXPECT_EQ(Listed(again), Listed(man));
    EXPECT_EQ(Bytes(file), before);
}

TEST_F(RoleManTest, FileWithoutRolesAndPartWithoutCollection)
{
    MakeDat("r/empty.dat", "RO", -1);
    TRoleMan man;
    man.FileName = Path("r/empty.dat");
    EXPECT_EQ(man.GetItems().Count(), 0);
    EXPECT_EQ(Children(man.FileName, ""), QStringList{"Roles"});

    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(man.FileName, false, QString(), 0));
        base.OpenPath(-1, "Roles\\BARE", false, true);
        base.Close();
    }
    man.Load();
    const TRoleItemPtr bare = man.FindRole("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->Info.IsNew);
    EXPECT_EQ(Listed(man), QStringList{"BARE - []"});
}

TEST_F(RoleManTest, FindReadSaveRenameAndDelete)
{
    const QString file = MakeRoles("r/ROLES.DAT", {{"Бухгалтер", "учет"}, {"KASSA", "касса"}});
    TRoleMan man;
    man.FileName = file;
    ASSERT_NE(man.FindRole("БУХГАЛТЕР"), nullptr);
    try {
        TRoleInfo info;
        man.ReadRole("НЕТ", info);
        FAIL();
    } catch (const EXRoleError& e) {
        EXPECT_EQ(e.Message(), "Нет описания роли с именем 'НЕТ'");
    }

    TRoleInfo info;
    man.ReadRole("kassa", info);
    EXPECT_EQ(info.RoleName, "KASSA");
    EXPECT_EQ(info.Item, man.FindRole("KASSA"));
    info.RoleName = "KASSA2";
    info.RoleDesc = "касса 2";
    info.Enabled = false;
    int refreshed = 0;
    man.OnSaved = [&refreshed] { ++refreshed; };
    man.SaveRole(info);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(Children(file, "Roles"), (QStringList{"Бухгалтер", "KASSA2"}));
    EXPECT_EQ(man.FindRole("kassa"), nullptr);
    EXPECT_FALSE(man.FindRole("kassa2")->Info.Enabled);

    // A new role never deletes anything, even under a stored name.
    const TRoleItemPtr added = man.GetItems().Add();
    TRoleInfo fresh;
    man.LoadRoleInfo(added, fresh);
    EXPECT_TRUE(fresh.IsNew);
    EXPECT_TRUE(fresh.Enabled);
    fresh.RoleName = "НОВАЯ";
    man.SaveRole(fresh);
    EXPECT_EQ(Children(file, "Roles"), (QStringList{"Бухгалтер", "KASSA2", "НОВАЯ"}));

    // A new entry carrying a stored designation reads that role and stays new.
    const TRoleItemPtr copy = man.GetItems().Add();
    copy->Info.RoleName = "KASSA2";
    TRoleInfo copied;
    man.LoadRoleInfo(copy, copied);
    EXPECT_TRUE(copied.IsNew);
    EXPECT_EQ(copied.RoleDesc, "касса 2");

    // Deleting a new entry leaves the file as it is.
    const QByteArray before = Bytes(file);
    man.DeleteRole(copy);
    EXPECT_EQ(Bytes(file), before);
    man.DeleteRole(man.FindRole("Бухгалтер"));
    EXPECT_EQ(Children(file, "Roles"), (QStringList{"KASSA2", "НОВАЯ"}));

    TRoleMan reopened;
    reopened.FileName = file;
    EXPECT_EQ(Listed(reopened), (QStringList{"KASSA2 - [касса 2]", "НОВАЯ - []"}));
}

TEST_F(RoleManTest, FilesThatDoNotOpenOrMayNotBeWritten)
{
    // Another kind of file: the store names it, and the catalogue is not
    // taken for an empty one: the next use tries again.
    MakeDat("r/menu.dat", "ME", 50);
    TRoleMan man;
    man.FileName = Path("r/menu.dat");
    EXPECT_THROW(man.Load(), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(Path("r/menu.dat")));
    EXPECT_FALSE(man.IsLoaded());
    EXPECT_THROW(man.GetItems(), EAbort);

    // A file opened read-only lists the earlier layout without converting it
    // and refuses a save.
    const QString file = MakeRoles("r/ro.dat", {{"OLD", "старая", true, true}});
    const QByteArray before = Bytes(file);
    TReadOnlyFile readOnly(file);
    if (!readOnly.Ok())
        GTEST_SKIP() << "the file cannot be made read-only here";
    TRoleMan ro;
    ro.FileName = file;
    EXPECT_EQ(Listed(ro), QStringList{"OLD - [старая]"});
    EXPECT_TRUE(ro.ReadOnly);
    TRoleInfo info;
    ro.ReadRole("OLD", info);  // from the earlier layout
    EXPECT_EQ(info.RoleDesc, "старая");
    info.RoleDesc = "новая";
    try {
        ro.SaveRole(info);
        FAIL();
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Невозможно записать изменения в файл " + file + "\n Файл доступен только для чтения");
    }
    EXPECT_EQ(Bytes(file), before);
    EXPECT_EQ(ro.FindRole("OLD")->Info.RoleDesc, "старая");
}

} // namespace
