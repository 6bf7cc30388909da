// The report master over a configuration as the installed version: every
// report DAT file of the configuration is read by its priority, and changes
// land in the file of the working priority.
#include "SessionFolders.h"
#include "RepMasterFixture.h"
#include "CfgTestFiles.h"
#include "ConfigurationRun.h"
#include "PriorityRefusalChecks.h"

#include "database/DatFilePath.h"
#include "workbench/DatPathServices.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "reports/ReportServices.h"
#include "tables/TableServices.h"

#include <QFileInfo>

class RepMasterCfgTest : public RepMasterTest {
public:
    void SetUp() override
    {
        RepMasterTest::SetUp();
        RegisterDatPathServices();
        RegisterTableServices();
        RegisterReportServices();
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        folders.Private.Root = dir.filePath(QStringLiteral("tmp"));

        // The configuration's name in lower case, its paths as the system writes them.
        WriteText(QStringLiteral("inst/cfg/main.cfg"), "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        WriteText(QStringLiteral("inst/paths/sys.ini"),
                  "[NAME]\r\nREPMAN.DAT=Мастер отчетов\r\n[PATH]\r\nREPMAN.DAT=..\\SYSDAT\r\n");
        WriteText(QStringLiteral("inst/cfg/user.ini"),
                  "[NAME]\r\nREPMAN.DAT=Мастер отчетов\r\n[PATH]\r\nREPMAN.DAT=..\\USER\\REPMAN.DAT\r\n");
        systemPath = dir.filePath(QStringLiteral("inst/sysdat/repman.dat"));
        userPath = dir.filePath(QStringLiteral("inst/user/RepMan.dat"));
        cfgPath = dir.filePath(QStringLiteral("inst/cfg/main.cfg"));
        QDir().mkpath(dir.filePath(QStringLiteral("inst/sysdat")));
        QDir().mkpath(dir.filePath(QStringLiteral("inst/user")));

        // System file: A and B; user file: its own B and C.
        TReportPtr userB = MakeReport(QStringLiteral("B"));
        userB->Caption = QStringLiteral("B пользователя");
        WriteReports(systemPath, {MakeReport(QStringLiteral("A")), MakeReport(QStringLiteral("B"))}, 40);
        WriteReports(userPath, {userB, MakeReport(QStringLiteral("C"))}, 50);
        TConfigBase priority;
        ASSERT_TRUE(priority.Create(dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT")), 512));
        priority.CloseCollection(priority.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        priority.Close();

        // The new version: A and C changed, D new.
        TReportPtr newA = MakeReport(QStringLiteral("A"));
        newA->Params.GetItem(0)->Value = QStringLiteral("20");
        TReportPtr newC = MakeReport(QStringLiteral("C"));
        newC->Params.GetItem(0)->Value = QStringLiteral("30");
        newPath = dir.filePath(QStringLiteral("new/REPMAN.DAT"));
        QDir().mkpath(dir.filePath(QStringLiteral("new")));
        WriteReports(newPath, {newA, newC, MakeReport(QStringLiteral("D"))});
        curPath = cfgPath;
    }

    void TearDown() override
    {
        RepMasterTest::TearDown();
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        ReleaseReportServices();
        ReleaseTableServices();
        ReleaseDatPathServices();
        DatPathLogon() = TDatPathLogon();
    }

    void WriteText(const QString& rel, const QString& text)
    {
        QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }

    // The master's own run with the version dialog filled as a user would.
    bool Run()
    {
        Close();
        wb = std::make_unique<TWorkbench>(Rep);
        boxes.clear();
        return RunOverConfiguration(*wb, newPath, cfgPath, QStringLiteral("REPMAN.DAT"));
    }

    static QStringList RootTexts(TUpgradeTree& tree)
    {
        QStringList texts;
        for (int i = 0; i < tree.RootCount(); ++i)
            texts << tree.Root(i)->Text();
        return texts;
    }

    TTestFolders folders;
    QString systemPath;
    QString userPath;
    QString cfgPath;
};

TEST_F(RepMasterCfgTest, EveryReportFileOfTheConfigurationIsReadByPriority)
{
    const QByteArray systemBefore = FileBytes(systemPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    // The system copy of B (priority 40) is never replaced by the user's.
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A:Отчет A", "B:Отчет B", "C:Отчет C"}));
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"A:Отчет A", "C:Отчет C", "D:Отчет D"}));
    EXPECT_EQ(NewNode(QStringLiteral("D:Отчет D"))->State(), nsNew);

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("C:Отчет C/Параметры/P1/Значение")), true, true));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("A:Отчет A/Параметры/P1/Значение")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("D:Отчет D")), true, true), nullptr);
    Close();

    // The system file stays; every change is in the user file.
    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    ASSERT_TRUE(ReadReport(userPath, QStringLiteral("A")));
    EXPECT_EQ(ReadReport(userPath, QStringLiteral("A"))->Params.GetItem(0)->Value, QStringLiteral("20"));
    EXPECT_EQ(ReadReport(userPath, QStringLiteral("C"))->Params.GetItem(0)->Value, QStringLiteral("30"));
    EXPECT_TRUE(ReadReport(userPath, QStringLiteral("D")));
}

// A user whose report files all lie below the writable priority (a user file
// made new has priority 0): the commands that would write are not offered,
// and a write reached past them says why by the rules' own numbers.
TEST_F(RepMasterCfgTest, NoWriteIsOfferedOverFilesThePrioritiesOpenReadOnly)
{
    SetDatPriority(userPath, 0);
    const QByteArray systemBefore = FileBytes(systemPath);
    const QByteArray userBefore = FileBytes(userPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    ASSERT_EQ(NewNode(QStringLiteral("D:Отчет D"))->State(), nsNew);
    ASSERT_EQ(NewNode(QStringLiteral("A:Отчет A"))->State(), nsDiff);
    ExpectNoWriteOffered(*wb, {QStringLiteral("D:Отчет D"), QStringLiteral("A:Отчет A"),
                          QStringLiteral("A:Отчет A/Параметры/P1/Значение"), QStringLiteral("C:Отчет C")},
                         QStringLiteral("B:Отчет B"));

    ExpectAddRefusedByPriorities(*wb, boxes, QStringLiteral("D:Отчет D"), 40, 50);
    Close();
    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    EXPECT_EQ(FileBytes(userPath), userBefore);

    SetDatPriority(userPath, 50);
    ASSERT_TRUE(Run());
    wb->NewTreeEntered();
    wb->NewTree().Select(NewNode(QStringLiteral("D:Отчет D")));
    EXPECT_TRUE(wb->Commands.Enabled(WbCmd::Add));
}
