// The table master over a configuration as the installed version: the
// configuration's system and user table catalogues are read by priority, and
// every change lands in the file of the working priority.
#include "TblMasterFixture.h"
#include "PriorityRefusalChecks.h"

#include "commonwin/ModalRun.h"
#include "workbench/VersionDialog.h"
#include "workbench/fmUpgrade.h"
#include "Screenshots.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "workbench/DatPathServices.h"
#include "database/PrivateDir.h"
#include "masters/TblMasterNodes.h"
#include "platform/CodePage.h"
#include "tables/TableServices.h"

#include <QFile>
#include <QPushButton>

class TblMasterCfgTest : public TblMasterTest {
public:
    void SetUp() override
    {
        TblMasterTest::SetUp();
        cfg.emplace(dir, QStringLiteral("TBLMAN.DAT"), QStringLiteral("Мастер таблиц"));
        RegisterTableServices();
        systemPath = cfg->SystemPath;
        userPath = cfg->UserPath;
        cfgPath = cfg->CfgPath;

        // System file: A and B; user file: its own B and C.
        auto userB = MakeTable(QStringLiteral("B"));
        userB->Caption = QStringLiteral("B пользователя");
        WriteCatalog(systemPath, {MakeTable(QStringLiteral("A")), MakeTable(QStringLiteral("B"))});
        WriteCatalog(userPath, {userB, MakeTable(QStringLiteral("C"))});
        // System 40, working 50 under the empty "PRIORITY.DAT".
        TCfgInstallation::SetPriority(systemPath, 40);
        TCfgInstallation::SetPriority(userPath, 50);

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
        ReleaseTableServices();
        cfg.reset();
    }

    // The master's own run, the configuration's table catalogue as the
    // master file; an administrator also chooses the priority to work at.
    bool Run(int priority = -1)
    {
        return RunOverConfiguration(Tbl, cfgPath, QStringLiteral("TBLMAN.DAT"), priority, &shownPriority);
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

    std::optional<TCfgInstallation> cfg;
    int shownPriority = -1;
    QString systemPath;
    QString userPath;
    QString cfgPath;
};

// A system table (priority 40 under the defaults) is never replaced by the
// user file's copy; a changed one is saved into the user file.
TEST_F(TblMasterCfgTest, UserChangesLandInTheFileOfWorkingPriority)
{
    const QByteArray systemBefore = TCfgInstallation::FileBytes(systemPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(wb->VersionPath(true), cfgPath);
    // The priority of the configuration's own PRIORITY.DAT, in the dialog
    // and beside the installed path alike.
    EXPECT_EQ(shownPriority, 50);
    EXPECT_TRUE(wb->CurPathShown.endsWith(cfgPath + "  Текущий приоритет: 50")) << wb->CurPathShown.toStdString();
    EXPECT_EQ(wb->ConfigurationMasterFile(), QStringLiteral("TBLMAN.DAT"));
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

    EXPECT_EQ(TCfgInstallation::FileBytes(systemPath), systemBefore);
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
    UpgradeSettings()->IsSupervisor = true;
    const QByteArray userBefore = TCfgInstallation::FileBytes(userPath);
    ASSERT_TRUE(Run(40)) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A", "B"}));

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("A/Поля/F1/Длина")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("D")), true, true), nullptr);
    Close();

    EXPECT_EQ(TCfgInstallation::FileBytes(userPath), userBefore);
    EXPECT_EQ(TableIn(systemPath, QStringLiteral("A"))->FindField(QStringLiteral("F1"))->Length, 20);
    EXPECT_TRUE(TableIn(systemPath, QStringLiteral("D")));
}

// A user whose catalogues all lie below the writable priority (a user file
// made new has priority 0): the commands that would write are not offered,
// and a write reached past them says why by the rules' own numbers.
TEST_F(TblMasterCfgTest, NoWriteIsOfferedOverFilesThePrioritiesOpenReadOnly)
{
    TCfgInstallation::SetPriority(userPath, 0);
    const QByteArray systemBefore = TCfgInstallation::FileBytes(systemPath);
    const QByteArray userBefore = TCfgInstallation::FileBytes(userPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    ASSERT_EQ(NewNode(QStringLiteral("D"))->State(), nsNew);
    ASSERT_EQ(NewNode(QStringLiteral("A"))->State(), nsDiff);

    ASSERT_EQ(CurNode(QStringLiteral("B"))->State(), nsNew);
    ExpectNoWriteOffered(*wb, {QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("A/Поля/F1/Длина"),
                               QStringLiteral("C/Поля/F1")},
                         QStringLiteral("B"));

    ExpectAddRefusedByPriorities(*wb, boxes, QStringLiteral("D"), 40, 50);
    Close();
    EXPECT_EQ(TCfgInstallation::FileBytes(systemPath), systemBefore);
    EXPECT_EQ(TCfgInstallation::FileBytes(userPath), userBefore);

    // Over a user file of the working priority they are offered, but the
    // system table B still cannot go from the system file.
    TCfgInstallation::SetPriority(userPath, 50);
    ASSERT_TRUE(Run());
    wb->NewTreeEntered();
    wb->NewTree().Select(NewNode(QStringLiteral("D")));
    EXPECT_TRUE(wb->Commands.Enabled(WbCmd::Add));
    EXPECT_TRUE(wb->Commands.State(WbCmd::Add).Hint.isEmpty());
    wb->NewTree().Select(NewNode(QStringLiteral("A/Поля/F1/Длина")));
    EXPECT_TRUE(wb->Commands.Enabled(WbCmd::Replace));
    wb->CurTreeEntered();
    wb->CurTree().Select(CurNode(QStringLiteral("B")));
    EXPECT_FALSE(wb->Commands.Enabled(WbCmd::Delete));
}

// The window the user meets: over such files its buttons that would write
// stay grey, whichever node he chooses.
TEST_F(TblMasterCfgTest, TheWindowsWriteButtonsStayGreyOverFilesThePrioritiesOpenReadOnly)
{
    const QString kWhy =
        QStringLiteral("Файл доступен только для чтения по приоритетам: приоритет файла 40 ниже приоритета записи 50.");
    TCfgInstallation::SetPriority(userPath, 0);
    Close();
    TfmUpgrade window(nullptr, Tbl);
    TWorkbench& bench = window.Bench();
    TModalPresenterScope modal([](QDialog& d) {
        auto& dialog = static_cast<TKGDialog&>(d);
        dialog.geMasterFromCfg->SetValue(QStringLiteral("TBLMAN.DAT"));
        dialog.gbOK->click();
        return d.result();
    });
    ASSERT_TRUE(bench.PrepareRun(newPath, cfgPath));
    window.resize(1200, 800);
    window.show();
    window.Refresh();
    for (const char* path : {"D", "A"}) {
        bench.NewTreeEntered();
        bench.NewTree().Select(Find(bench.NewTree(), QString::fromUtf8(path)));
        window.Refresh();
        for (QPushButton* button : {window.buAdd, window.buReplace, window.buMerge, window.buRaise, window.buMove}) {
            EXPECT_FALSE(button->isEnabled()) << path << " " << button->text().toStdString();
            EXPECT_EQ(button->toolTip(), kWhy) << path << " " << button->text().toStdString();
        }
    }
    SaveScreenshot(&window, "tblmaster_cfg_priorities_read_only");
    bench.CurTreeEntered();
    bench.CurTree().Select(Find(bench.CurTree(), QStringLiteral("B")));
    window.Refresh();
    EXPECT_FALSE(window.buDelete->isEnabled());
    EXPECT_EQ(window.buDelete->toolTip(), kWhy);
}
