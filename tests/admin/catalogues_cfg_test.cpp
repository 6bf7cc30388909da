// A configuration hands each catalogue its files: the table types and the
// menu every file with its priority, the roles their one file.
#include "AdminTestUtil.h"

#include "admin/MenuAdmin.h"
#include "admin/MenuServices.h"
#include "admin/RoleMan.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TableTypeServices.h"

namespace {

class CataloguesCfgTest : public AdminFixture {};

TEST_F(CataloguesCfgTest, RegisterDatFilesHandsEachCatalogueItsFiles)
{
    WriteText("cfg/main.cfg", "[DATPATH]\r\nDB1=sys.ini\r\nDB2=mid.ini\r\nDB3=user.ini\r\n");
    QStringList types;
    QStringList menus;
    for (const auto& [name, priority] : {std::pair{"sys", 40}, {"mid", 45}, {"user", 50}}) {
        const QString folder = QString(name) + "dat";
        // Only the working store names the roles file: a name without a path
        // would mean "ROLES.DAT" beside the store itself.
        const bool roles = priority == 50;
        WriteText(QString("cfg/%1.ini").arg(name),
                  "[NAME]\r\nTBLTYPES.DAT=Типы таблиц\r\nADMIN.DAT=Меню\r\n" +
                      (roles ? QString("ROLES.DAT=Роли\r\n") : QString()) +
                      "[PATH]\r\nTBLTYPES.DAT=..\\" + folder + "\r\nADMIN.DAT=..\\" + folder + "\\ADMIN.DAT\r\n" +
                      (roles ? "ROLES.DAT=..\\" + folder + "\\ROLES.DAT\r\n" : QString()));
        MakeDat(folder + "/TBLTYPES.DAT", "TT", priority);
        MakeDat(folder + "/ADMIN.DAT", "ME", priority);
        types << Path(folder + "/TBLTYPES.DAT") + "=" + QString::number(priority);
        menus << Path(folder + "/ADMIN.DAT") + "=" + QString::number(priority);
    }
    MakeDat("userdat/ROLES.DAT", "RO", -1);
    DatPathLogon().DataFile = "ADMIN.DAT";

    RegisterTableTypeServices();
    RegisterMenuServices();
    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles()) << messages.join("\n").toStdString();
    EXPECT_EQ(GlobalTTypeMan().DatFiles, types);
    EXPECT_TRUE(GlobalTTypeMan().IsLoaded());
    EXPECT_EQ(GlobalMenuAdmin().Files, menus);
    EXPECT_EQ(GlobalMenuAdmin().GetFileName(), Path("userdat/ADMIN.DAT"));
    EXPECT_EQ(GlobalRoleMan().FileName, Path("userdat/ROLES.DAT"));
    EXPECT_TRUE(GlobalRoleMan().IsLoaded());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    ReleaseMenuServices();
    ReleaseTableTypeServices();
    EXPECT_EQ(TService<IMenuCatalogue>::Find(), nullptr);
    EXPECT_EQ(TService<IDatCatalogue<TTTypeMan>>::Find(), nullptr);
    EXPECT_EQ(TService<IDatCatalogue<TRoleMan>>::Find(), nullptr);
}

// A master that loads the configuration into its own menu gets the menu
// files for that registration only: the program's menu keeps none of them,
// and the next registration fills the program's menu again.
TEST_F(CataloguesCfgTest, AnOwnCatalogueTakesItsFilesForThatRegistrationOnly)
{
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\sysdat\\ADMIN.DAT\r\n");
    MakeDat("sysdat/ADMIN.DAT", "ME", 40);
    DatPathLogon().DataFile = "ADMIN.DAT";
    const QStringList files{Path("sysdat/ADMIN.DAT") + "=40"};
    RegisterMenuServices();

    TMenuAdmin own;
    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles(OwnCatalogue(&own))) << messages.join("\n").toStdString();
    EXPECT_EQ(own.Files, files);
    EXPECT_TRUE(GlobalMenuAdmin().Files.isEmpty());

    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles()) << messages.join("\n").toStdString();
    EXPECT_EQ(own.Files, files);
    EXPECT_EQ(GlobalMenuAdmin().Files, files);
    ReleaseMenuServices();
}

} // namespace
