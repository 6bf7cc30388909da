// The table master over a configuration as the installed version: the
// configuration's system and user table catalogues are read by priority, and
// every change lands in the file of the working priority.
#include "TblMasterFixture.h"
#include "CfgTestFiles.h"

#include "workbench/ModalRun.h"
#include "workbench/VersionDialog.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "database/DatPathServices.h"
#include "database/PrivateDir.h"
#include "masters/TblMasterNodes.h"
#include "platform/CodePage.h"
#include "tables/TableServices.h"

#include <QFile>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TblMasterCfgTest : public TblMasterTest {
public:
    void SetUp() override
    {
        TblMasterTest::SetUp();
        RegisterDatPathServices();
        RegisterTableServices();
        savedDatFolder = DatFolder;
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        SetPrivateDirRoot(dir.filePath(QStringLiteral("tmp")));

        // Windows paths as the system writes them, letter case unlike the disk.
        WriteText(QStringLiteral("inst/cfg/Main.cfg"), "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        WriteText(QStringLiteral("inst/paths/sys.ini"),
                  "[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\n[PATH]\r\nTBLMAN.DAT=..\\SYSDAT\r\n");
        WriteText(QStringLiteral("inst/cfg/user.ini"),
                  "[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\n[PATH]\r\nTBLMAN.DAT=..\\USER\\TBLMAN.DAT\r\n");
        systemPath = dir.filePath(QStringLiteral("inst/sysdat/tblman.dat"));
        userPath = dir.filePath(QStringLiteral("inst/user/TblMan.dat"));
        cfgPath = dir.filePath(QStringLiteral("inst/cfg/Main.cfg"));
        QDir().mkpath(dir.filePath(QStringLiteral("inst/sysdat")));
        QDir().mkpath(dir.filePath(QStringLiteral("inst/user")));

        // System file: A and B; user file: its own B and C.
        auto userB = MakeTable(QStringLiteral("B"));
        userB->Caption = QStringLiteral("B пользователя");
        WriteCatalog(systemPath, {MakeTable(QStringLiteral("A")), MakeTable(QStringLiteral("B"))});
        WriteCatalog(userPath, {userB, MakeTable(QStringLiteral("C"))});
        SetPriority(systemPath, 40);
        SetPriority(userPath, 50);
        // An empty "PRIORITY.DAT" beside the configuration: system 40, working 50.
        TConfigBase priority;
        ASSERT_TRUE(priority.Create(dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT")), 512));
        priority.CloseCollection(priority.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        priority.Close();

        // The new version: A and C changed, D new.
        auto newA = MakeTable(QStringLiteral("A"));
        newA->FindField(QStringLiteral("F1"))->Length = 20;
        auto newC = MakeTable(QStringLiteral("C"));
        newC->FindField(QStringLiteral("F1"))->Length = 30;
        newPath = dir.filePath(QStringLiteral("new/TBLMAN.DAT"));
        QDir().mkpath(dir.filePath(QStringLiteral("new")));
        WriteCatalog(newPath, {newA, newC, MakeTable(QStringLiteral("D"))});
        curPath = cfgPath;
    }

    void TearDown() override
    {
        TblMasterTest::TearDown();
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        ReleaseTableServices();
        ReleaseDatPathServices();
        DatFolder = savedDatFolder;
        DatPathLogon() = TDatPathLogon();
        SetPrivateDirRoot(QString());
    }

    void WriteText(const QString& rel, const QString& text) { WriteCfgText(QDir(dir.path()), rel, text); }

    static void SetPriority(const QString& path, int priority) { SetDatPriority(path, priority); }

    // The master's own run: the version dialog filled as a user would
    // (configuration as the installed version, its table catalogue as the
    // master file), then both versions loaded and compared.
    // An administrator also chooses the priority to work at.
    bool Run(int priority = -1)
    {
        Close();
        wb = std::make_unique<TWorkbench>(Tbl);
        CurrentWorkbench = wb.get();
        TModalPresenterScope modal([priority](QDialog& d) {
            auto& dialog = static_cast<TKGDialog&>(d);
            EXPECT_EQ(dialog.GetFileType(), 1);
            dialog.geMasterFromCfg->SetValue(QStringLiteral("TBLMAN.DAT"));
            if (priority >= 0)
                dialog.rseCurrentPriority->setValue(priority);
            dialog.gbOK->click();
            return d.result();
        });
        boxes.clear();
        return TableMaster().PrepareTbl(*wb, newPath, cfgPath);
    }

    QStringList RootTexts(TUpgradeTree& tree)
    {
        QStringList texts;
        for (int i = 0; i < tree.RootCount(); ++i)
            texts << tree.Root(i)->Text();
        return texts;
    }

    std::shared_ptr<TTblInfo> TableIn(const QString& path, const QString& alias)
    {
        auto man = ReadCatalog(path);
        if (!man->FindItem(alias))
            return nullptr;
        auto info = std::make_shared<TTblInfo>();
        man->LoadTblInfo(alias, *info, TBL_READ_NO_TRANSLATE);
        return info;
    }

    QString savedDatFolder;
    QString systemPath;
    QString userPath;
    QString cfgPath;
};

// A system table (priority 40 under the defaults) is never replaced by the
// user file's copy; a changed one is saved into the user file.
TEST_F(TblMasterCfgTest, UserChangesLandInTheFileOfWorkingPriority)
{
    const QByteArray systemBefore = FileBytes(systemPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(wb->CurPath, cfgPath);
    EXPECT_EQ(wb->MasterFromCfg, QStringLiteral("TBLMAN.DAT"));
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(TblOfNode(CurNode(QStringLiteral("B")))->Caption, QStringLiteral("Таблица B"));
    EXPECT_EQ(CurNode(QStringLiteral("A"))->State(), nsDiff);
    EXPECT_EQ(NewNode(QStringLiteral("D"))->State(), nsNew);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("C/Поля/F1/Длина")), true, true));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("A/Поля/F1/Длина")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("D")), true, true), nullptr);
    Close();

    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    const auto a = TableIn(userPath, QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->FindField(QStringLiteral("F1"))->Length, 20);
    EXPECT_EQ(TableIn(userPath, QStringLiteral("C"))->FindField(QStringLiteral("F1"))->Length, 30);
    EXPECT_TRUE(TableIn(userPath, QStringLiteral("D")));
    EXPECT_EQ(TableIn(userPath, QStringLiteral("B"))->Caption, QStringLiteral("B пользователя"));

    // Read again through the configuration: C and D as changed, the system
    // copy of A still the one that counts.
    ASSERT_TRUE(Run());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(CurNode(QStringLiteral("C"))->State(), nsNone);
    EXPECT_EQ(CurNode(QStringLiteral("D"))->State(), nsNone);
    EXPECT_EQ(CurNode(QStringLiteral("A"))->State(), nsDiff);
}

// An administrator working at priority 40 updates the system file itself;
// the user file (50) is above that priority and is neither read nor written.
TEST_F(TblMasterCfgTest, AdministratorWorksInTheFileOfTheChosenPriority)
{
    UpgradeSettings->IsSupervisor = true;
    const QByteArray userBefore = FileBytes(userPath);
    ASSERT_TRUE(Run(40)) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A", "B"}));

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("A/Поля/F1/Длина")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("D")), true, true), nullptr);
    Close();

    EXPECT_EQ(FileBytes(userPath), userBefore);
    EXPECT_EQ(TableIn(systemPath, QStringLiteral("A"))->FindField(QStringLiteral("F1"))->Length, 20);
    EXPECT_TRUE(TableIn(systemPath, QStringLiteral("D")));
}
