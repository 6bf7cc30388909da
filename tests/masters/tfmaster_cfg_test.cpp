// The table-form master over a configuration as the installed version: the
// configuration's system and user "TFMAN.DAT" are read by priority, and
// every change lands in the file of the working priority.
#include "TfMasterFixture.h"

#include "workbench/ModalRun.h"
#include "workbench/VersionDialog.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "database/DatPathServices.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "tableforms/TableFormServices.h"
#include "tables/TableServices.h"

#include <QFile>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TfMasterCfgTest : public TfMasterTest {
public:
    void SetUp() override
    {
        TfMasterTest::SetUp();
        RegisterDatPathServices();
        RegisterTableServices();
        RegisterTableFormServices();
        savedDatFolder = DatFolder;
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        SetPrivateDirRoot(dir.filePath(QStringLiteral("tmp")));

        WriteText(QStringLiteral("inst/cfg/Main.CFG"), "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        WriteText(QStringLiteral("inst/paths/sys.ini"),
                  "[NAME]\r\nTFMAN.DAT=Мастер табличных форм\r\n[PATH]\r\nTFMAN.DAT=..\\SYSDAT\r\n");
        WriteText(QStringLiteral("inst/cfg/user.ini"),
                  "[NAME]\r\nTFMAN.DAT=Мастер табличных форм\r\n[PATH]\r\nTFMAN.DAT=..\\USER\\TFMAN.DAT\r\n");
        systemPath = dir.filePath(QStringLiteral("inst/sysdat/tfman.dat"));
        userPath = dir.filePath(QStringLiteral("inst/user/TfMan.dat"));
        cfgPath = dir.filePath(QStringLiteral("inst/cfg/Main.CFG"));

        // System file: A and B; user file: its own B and C.
        auto userB = MakeForm(QStringLiteral("TF_B"));
        userB->Caption = QStringLiteral("B пользователя");
        WriteFormCatalog(systemPath, {MakeForm(QStringLiteral("TF_A")), MakeForm(QStringLiteral("TF_B"))});
        WriteFormCatalog(userPath, {userB, MakeForm(QStringLiteral("TF_C"))});
        SetPriority(systemPath, 40);
        SetPriority(userPath, 50);
        TConfigBase priority;
        ASSERT_TRUE(priority.Create(dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT")), 512));
        priority.CloseCollection(priority.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        priority.Close();

        // The new version: A and C changed, D new.
        auto newA = MakeForm(QStringLiteral("TF_A"));
        newA->HelpId = QStringLiteral("HELP_A");
        auto newC = MakeForm(QStringLiteral("TF_C"));
        newC->HelpId = QStringLiteral("HELP_C");
        WriteFormCatalog(newPath, {newA, newC, MakeForm(QStringLiteral("TF_D"))});
        curPath = cfgPath;
    }

    void TearDown() override
    {
        TfMasterTest::TearDown();
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        ReleaseTableFormServices();
        ReleaseTableServices();
        ReleaseDatPathServices();
        DatFolder = savedDatFolder;
        DatPathLogon() = TDatPathLogon();
        SetPrivateDirRoot(QString());
    }

    void WriteText(const QString& rel, const QString& text)
    {
        QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }

    static void SetPriority(const QString& path, int priority)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.SetPriority(uint8_t(priority));
        base.Close();
    }

    // The master's own run: the version dialog filled as a user would.
    bool Run(int priority = -1)
    {
        Close();
        wb = std::make_unique<TWorkbench>(Tf);
        CurrentWorkbench = wb.get();
        TModalPresenterScope modal([priority](QDialog& d) {
            auto& dialog = static_cast<TKGDialog&>(d);
            dialog.geMasterFromCfg->SetValue(QStringLiteral("TFMAN.DAT"));
            if (priority >= 0)
                dialog.rseCurrentPriority->setValue(priority);
            dialog.gbOK->click();
            return d.result();
        });
        boxes.clear();
        return TableFormMaster().PrepareTf(*wb, newPath, cfgPath);
    }

    static QStringList RootTexts(TUpgradeTree& tree)
    {
        QStringList texts;
        for (int i = 0; i < tree.RootCount(); ++i)
            texts << tree.Root(i)->Text();
        return texts;
    }

    QString savedDatFolder;
    QString systemPath;
    QString userPath;
    QString cfgPath;
};

TEST_F(TfMasterCfgTest, UserChangesLandInTheFileOfWorkingPriority)
{
    const QByteArray systemBefore = FileBytes(systemPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"TF_A", "TF_B", "TF_C"}));
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"TF_A", "TF_C", "TF_D"}));
    // The system description of B counts: a user file never overrides it.
    EXPECT_EQ(TfOfNode(CurNode(QStringLiteral("TF_B")))->Caption, QStringLiteral("Форма TF_B"));
    EXPECT_EQ(CurNode(QStringLiteral("TF_A"))->State(), nsDiff);
    EXPECT_EQ(NewNode(QStringLiteral("TF_D"))->State(), nsNew);

    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_C")));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_A/Идентификатор справки")), true, true));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_C/Идентификатор справки")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("TF_D")), true, true), nullptr);
    Close();

    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    EXPECT_EQ(ReadForm(userPath, QStringLiteral("TF_A"))->HelpId, QStringLiteral("HELP_A"));
    EXPECT_EQ(ReadForm(userPath, QStringLiteral("TF_C"))->HelpId, QStringLiteral("HELP_C"));
    EXPECT_TRUE(ReadForm(userPath, QStringLiteral("TF_D")));
    EXPECT_EQ(ReadForm(userPath, QStringLiteral("TF_B"))->Caption, QStringLiteral("B пользователя"));

    ASSERT_TRUE(Run());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"TF_A", "TF_B", "TF_C", "TF_D"}));
    EXPECT_EQ(CurNode(QStringLiteral("TF_C"))->State(), nsNone);
    EXPECT_EQ(CurNode(QStringLiteral("TF_D"))->State(), nsNone);
}

// An administrator working at priority 40 changes the system file itself.
TEST_F(TfMasterCfgTest, AdministratorWorksInTheFileOfTheChosenPriority)
{
    UpgradeSettings->IsSupervisor = true;
    const QByteArray userBefore = FileBytes(userPath);
    ASSERT_TRUE(Run(40)) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"TF_A", "TF_B"}));
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_A/Идентификатор справки")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("TF_D")), true, true), nullptr);
    Close();
    EXPECT_EQ(FileBytes(userPath), userBefore);
    EXPECT_EQ(ReadForm(systemPath, QStringLiteral("TF_A"))->HelpId, QStringLiteral("HELP_A"));
    EXPECT_TRUE(ReadForm(systemPath, QStringLiteral("TF_D")));
}
