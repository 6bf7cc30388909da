// The menu master over a configuration as the installed version: the menu
// files of the configuration are read by priority, and every change lands
// in the file of the working priority.
#include "SessionFolders.h"
#include "DatMasterFixture.h"
#include "CfgTestFiles.h"

#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "workbench/DatPathServices.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "commonwin/ModalRun.h"
#include "workbench/VersionDialog.h"
#include <QPushButton>

// Runs the menu master with a configuration file, not a single menu file, as the installed
// version. SetUp lays out a small installation in which Main.cfg names two path files, and both of
// those list an ADMIN.DAT. Run starts the master through its version dialog, and the test then
// looks at the merged menu in memory and at the separate files on disk. The path services and the
// logon live outside the fixture, so SetUp prepares them before building the files and TearDown
// gives them back.
class MenuMasterCfgTest : public DatMasterTest {
public:
    void SetUp() override
    {
        DatMasterTest::SetUp();
        RegisterDatPathServices();
        // Start from a blank logon, whatever an earlier test left in it.
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        folders.Private.Root = dir.filePath(QStringLiteral("tmp"));

        // Both names differ in letter case from the files written below, so the lookup has to work
        // without regard to case.
        WriteText(QStringLiteral("inst/cfg/Main.cfg"), "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        // This [PATH] entry is a folder and leads to inst/sysdat/admin.dat, while the one in
        // user.ini gives the file name as well.
        WriteText(QStringLiteral("inst/paths/sys.ini"),
                  "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\SYSDAT\r\n");
        WriteText(QStringLiteral("inst/cfg/user.ini"),
                  "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\USER\\ADMIN.DAT\r\n");
        systemPath = dir.filePath(QStringLiteral("inst/sysdat/admin.dat"));
        userPath = dir.filePath(QStringLiteral("inst/user/ADMIN.DAT"));
        cfgPath = dir.filePath(QStringLiteral("inst/cfg/Main.cfg"));
        // The system file: Документы with Счета; the user file: Выход.
        WriteMenu(systemPath, {MI(QStringLiteral("Документы"), QStringLiteral("d1"),
                                  {MI(QStringLiteral("Счета=ACC"), QStringLiteral("a1"))})});
        WriteMenu(userPath, {MI(QStringLiteral("Выход=EXIT"), QStringLiteral("x1"))});
        // The test expects the file at 50 to take the changes and the file at 40 to keep its
        // bytes.
        SetPriority(systemPath, 40);
        SetPriority(userPath, 50);
        TConfigBase priority;
        ASSERT_TRUE(priority.Create(dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT")), 512));
        priority.CloseCollection(priority.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        priority.Close();

        newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
        // The codes differ from the installed ones (D against d1), so equal items cannot be paired
        // by code. Новый alone has no counterpart.
        WriteMenu(newPath, {MI(QStringLiteral("Документы"), QStringLiteral("D"),
                               {MI(QStringLiteral("Счета=ACC"), QStringLiteral("A")),
                                MI(QStringLiteral("Новый=NEWF"), QStringLiteral("N"))}),
                            MI(QStringLiteral("Выход=EXIT"), QStringLiteral("X"))});
        curPath = cfgPath;
    }

    void TearDown() override
    {
        DatMasterTest::TearDown();
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        ReleaseDatPathServices();
        DatPathLogon() = TDatPathLogon();
    }

    void WriteText(const QString& rel, const QString& text) { WriteCfgText(QDir(dir.path()), rel, text); }

    static void SetPriority(const QString& path, int priority) { SetDatPriority(path, priority); }

    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The master's own run, the version dialog filled as a user would.
    bool Run()
    {
        // The test runs the master twice, so the previous run ends before its workbench is
        // replaced.
        Close();
        wb = std::make_unique<TWorkbench>(Menu);
        // Answers the dialog only while this object lives, so it has to outlast PrepareMenu.
        TModalPresenterScope modal([](QDialog& d) {
            auto& dialog = static_cast<TKGDialog&>(d);
            EXPECT_EQ(dialog.GetFileType(), 1);
            dialog.geMasterFromCfg->SetValue(QStringLiteral("ADMIN.DAT"));
            dialog.gbOK->click();
            return d.result();
        });
        boxes.clear();
        return MenuMaster().PrepareMenu(*wb, newPath, cfgPath);
    }

    TTestFolders folders;
    QString systemPath;
    QString userPath;
    QString cfgPath;
};

TEST_F(MenuMasterCfgTest, ChangesLandInTheFileOfWorkingPriority)
{
    const QByteArray systemBefore = FileBytes(systemPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(MenuShape(*MenuMaster().InstalledMenu()->GetItems()), QStringLiteral("Документы[Счета],Выход"));
    EXPECT_EQ(Root(wb->NewTree(), QStringLiteral("Новый"))->State(), nsNew);

    ASSERT_TRUE(wb->AddNode(Root(wb->NewTree(), QStringLiteral("Новый")), true, true));
    Close();

    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    // The user file holds the new item under its own copy of the parent.
    auto user = ReadMenu(userPath);
    // The user file held only x1 before, while d1 came from the system file.
    ASSERT_TRUE(user->GetItems()->FindByCode(QStringLiteral("d1")));
    EXPECT_EQ(MenuShape(*user->GetItems()->FindByCode(QStringLiteral("d1"))->SubItems), QStringLiteral("Новый"));

    // Read again through the configuration: both files make one menu.
    ASSERT_TRUE(Run());
    TCustMenuItem* documents = MenuMaster().InstalledMenu()->GetItems()->FindByCode(QStringLiteral("d1"));
    ASSERT_TRUE(documents);
    // Счета comes from the system file and Новый after it from the user file.
    EXPECT_EQ(MenuShape(*documents->SubItems), QStringLiteral("Счета,Новый"));
    EXPECT_EQ(Root(wb->NewTree(), QStringLiteral("Новый"))->State(), nsNone);
}
