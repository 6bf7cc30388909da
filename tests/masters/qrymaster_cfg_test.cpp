// The query and business-procedure masters over a configuration as the
// installed version: every file of the kind is read by its priority, and
// changes land in the file the priorities choose, never in the system file.
#include "SessionFolders.h"
#include "QryMasterFixture.h"
#include "CfgTestFiles.h"
#include "ConfigurationRun.h"
#include "PriorityRefusalChecks.h"

#include "database/DatFilePath.h"
#include "workbench/DatPathServices.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "procedures/BPServices.h"
#include "queries/QueryServices.h"

#include <QFile>

// Builds a small installation in the test folder: a configuration that names a system and a user
// path file, each giving a place for QUERIES.DAT and BP.DAT, with a priority file beside it. A
// test writes the data files for both places and for the new version, opens a workbench over the
// configuration with Run and gives commands through the trees. It then calls Close, compares the
// raw bytes of the files and reads the user file back. Registered services, the logon and cached
// paths live outside the fixture, so setup and teardown must stay matched.
class MasterCfgTest : public MasterTest {
public:
    void SetUp() override
    {
        MasterTest::SetUp();
        // The three services are registered in this order and released in the reverse one by
        // TearDown; a service added here needs its release there.
        RegisterDatPathServices();
        RegisterQueryServices();
        RegisterBPServices();
        // The logon is reached through a free function and is no member of the fixture, so it is
        // put back to its default here and again in TearDown. Otherwise one test's logon would
        // carry over into the next.
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        folders.Private.Root = dir.filePath(QStringLiteral("tmp"));

        // Windows paths as the system writes them, letter case unlike the disk.
        WriteText(QStringLiteral("inst/cfg/Main.Cfg"), "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        // The system path file names only a folder, the user one below a full file name, so both
        // forms are covered. One level up from inst/paths and from inst/cfg is inst, which gives
        // inst/sysdat and inst/user, where the tests put their files.
        WriteText(QStringLiteral("inst/paths/sys.ini"),
                  "[NAME]\r\nQUERIES.DAT=Запросы\r\nBP.DAT=Бизнес-процедуры\r\n"
                  "[PATH]\r\nQUERIES.DAT=..\\SYSDAT\r\nBP.DAT=..\\SYSDAT\r\n");
        WriteText(QStringLiteral("inst/cfg/user.ini"),
                  "[NAME]\r\nQUERIES.DAT=Запросы\r\nBP.DAT=Бизнес-процедуры\r\n"
                  "[PATH]\r\nQUERIES.DAT=..\\USER\\QUERIES.DAT\r\nBP.DAT=..\\USER\\BP.DAT\r\n");
        cfgPath = dir.filePath(QStringLiteral("inst/cfg/Main.Cfg"));
        TConfigBase priority;
        ASSERT_TRUE(priority.Create(dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT")), 512));
        // The collection is opened in a file created just before and closed again with nothing put
        // in it, so a test that needs certain priorities has to set them itself.
        priority.CloseCollection(priority.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        priority.Close();
    }

    void TearDown() override
    {
        // The base fixture is taken down while the services are still registered; the paths and
        // the private folder are freed before the services are released.
        MasterTest::TearDown();
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        ReleaseBPServices();
        ReleaseQueryServices();
        ReleaseDatPathServices();
        DatPathLogon() = TDatPathLogon();
    }

    void WriteText(const QString& rel, const QString& text)
    {
        // QFile::open does not create folders, so the missing ones are made first. The text goes
        // out in code page 1251 without text mode, so the \r\n in the literals reaches the disk as
        // written.
        QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }

    // The master's own run, the configuration as the installed version.
    bool Run(MasterKind kind, const QString& masterFile)
    {
        // The previous workbench is closed before the next is made, so a test may call Run twice.
        // Clearing the boxes makes boxes.front() the first message of this run. newPath must be
        // set before the call.
        Close();
        wb = std::make_unique<TWorkbench>(kind);
        boxes.clear();
        curPath = cfgPath;
        return RunOverConfiguration(*wb, newPath, cfgPath, masterFile);
    }

    TTestFolders folders;
    QString cfgPath;
};

// A is only in the system file, B in both and C only in the user file, so the merged tree shows A,
// B and C once each. Replacing a property of A has to put A into the user file, because the system
// file must not change.
TEST_F(MasterCfgTest, QueriesAreReadByPriorityAndChangedInTheWorkingFile)
{
    const QString systemPath = dir.filePath(QStringLiteral("inst/sysdat/queries.dat"));
    const QString userPath = dir.filePath(QStringLiteral("inst/user/Queries.dat"));
    auto userB = MakeQuery(QStringLiteral("G"), QStringLiteral("B"));
    userB->Caption = QStringLiteral("B пользователя");
    // The last argument is the file's priority: 40 for the system file against 50 for the user
    // file, which makes the user file the one that takes the changes.
    WriteQueries(systemPath, {MakeQuery(QStringLiteral("G"), QStringLiteral("A")), MakeQuery(QStringLiteral("G"), QStringLiteral("B"))}, 40);
    WriteQueries(userPath, {userB, MakeQuery(QStringLiteral("G"), QStringLiteral("C"))}, 50);
    auto newA = MakeQuery(QStringLiteral("G"), QStringLiteral("A"));
    newA->Caption = QStringLiteral("A новое");
    newPath = dir.filePath(QStringLiteral("new/queries.dat"));
    WriteQueries(newPath, {newA, MakeQuery(QStringLiteral("G"), QStringLiteral("D"))});
    // The bytes are taken after the file is written and before the run opens it, so the later
    // comparison covers everything the run does.
    const QByteArray systemBefore = FileBytes(systemPath);

    // The first message box goes into the failure text; the test for empty is needed because
    // front() must not be called on an empty vector.
    ASSERT_TRUE(Run(Qry, QStringLiteral("QUERIES.DAT"))) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"G.A", "G.B", "G.C"}));
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"G.A", "G.D"}));
    EXPECT_EQ(CurNode(QStringLiteral("G.A"))->State(), nsDiff);
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("G.A/Описание")), true, true));
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("G.D")), true, true));
    Close();

    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    auto user = ReadQueries(userPath);
    // A was not in the user file when the run began, so finding it here shows that the replaced
    // query was stored in the working file.
    ASSERT_TRUE(user->FindItem(QStringLiteral("G.A")));
    EXPECT_EQ(user->FindItem(QStringLiteral("G.A"))->Info->Caption, QStringLiteral("A новое"));
    EXPECT_TRUE(user->FindItem(QStringLiteral("G.D")));

    // The second run reads both files again: D now comes from the user file and equals the new
    // version's D, so its mark is nsNone.
    ASSERT_TRUE(Run(Qry, QStringLiteral("QUERIES.DAT")));
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"G.A", "G.B", "G.C", "G.D"}));
    EXPECT_EQ(CurNode(QStringLiteral("G.D"))->State(), nsNone);
}

// The procedures follow the same route as the queries, with a delete added. U.OLD is the only
// procedure of group U and lies in the user file, so deleting it must remove the group as well.
TEST_F(MasterCfgTest, ProceduresAreReadByPriorityAndChangedInTheWorkingFile)
{
    const QString systemPath = dir.filePath(QStringLiteral("inst/sysdat/bp.dat"));
    const QString userPath = dir.filePath(QStringLiteral("inst/user/Bp.dat"));
    WriteProcedures(systemPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("A")), MakeProcedure(QStringLiteral("G"), QStringLiteral("B"))}, 40);
    WriteProcedures(userPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("C")), MakeProcedure(QStringLiteral("U"), QStringLiteral("OLD"))}, 50);
    newPath = dir.filePath(QStringLiteral("new/bp.dat"));
    WriteProcedures(newPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("A"), QStringLiteral("X = 9")),
                              MakeProcedure(QStringLiteral("G"), QStringLiteral("D"))});
    const QByteArray systemBefore = FileBytes(systemPath);

    ASSERT_TRUE(Run(BP, QStringLiteral("BP.DAT"))) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"G.A", "G.B", "G.C", "U.OLD"}));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("G.A/Текст процедуры")), true, true));
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("G.D")), true, true));
    // Deleted from the file that holds it, the group's part with it.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("U.OLD"))));
    Close();

    EXPECT_EQ(FileBytes(systemPath), systemBefore);
    auto user = ReadProcedures(userPath);
    ASSERT_TRUE(user->FindItem(QStringLiteral("G.A")));
    EXPECT_EQ(user->FindItem(QStringLiteral("G.A"))->Info->Text, QStringLiteral("X = 9"));
    EXPECT_TRUE(user->FindItem(QStringLiteral("G.D")));
    EXPECT_FALSE(user->FindItem(QStringLiteral("U.OLD")));
    EXPECT_FALSE(user->GroupExists(QStringLiteral("U")));
}

// Over files the priority rules open read-only the commands that would write
// are not offered, and a write reached past them says why by the rules' own
// numbers. Queries: the writable priority (the configuration's own file)
// raised to 60 above the working file's 50, where a query below the working
// priority is kept. Procedures: a user file made new has priority 0, so the
// main file is the system one, below the writable 50.
TEST_F(MasterCfgTest, NoWriteIsOfferedOverFilesThePrioritiesOpenReadOnly)
{
    const QString priorityPath = dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT"));
    struct TCase {
        MasterKind kind;
        const char* masterFile;
        const char* system;
        const char* user;
        const char* property;
        bool raiseWritable;  // else the user file goes down to 0
        // The two numbers expected in the refusal. For queries it is the user file's 50 under a
        // writable 60, for procedures the system file's 40 under a writable 50.
        int filePriority;
        int writable;
    } cases[] = {
        {Qry, "QUERIES.DAT", "inst/sysdat/queries.dat", "inst/user/Queries.dat", "G.A/Описание", true, 50, 60},
        {BP, "BP.DAT", "inst/sysdat/bp.dat", "inst/user/Bp.dat", "G.A/Текст процедуры", false, 40, 50},
    };
    for (const TCase& c : cases) {
        // Both cases run through the same assertions, so the trace names the data file whose case
        // failed.
        SCOPED_TRACE(c.masterFile);
        const QString systemPath = dir.filePath(QString::fromUtf8(c.system));
        const QString userPath = dir.filePath(QString::fromUtf8(c.user));
        // The file whose priority is set to 50 for the second run. For queries the configuration's
        // priority file comes down from 60, for procedures the user file goes up from 0; either
        // way the user file then stands at 50 with 50 writable.
        const QString lowered = c.raiseWritable ? priorityPath : userPath;
        const int userPriority = c.raiseWritable ? 50 : 0;
        newPath = dir.filePath(QStringLiteral("new/") + QString::fromUtf8(c.masterFile).toLower());
        // The system file: A and B; the user's: its own U.OLD; the new version: A changed, D new.
        if (c.kind == Qry) {
            WriteQueries(systemPath, {MakeQuery(QStringLiteral("G"), QStringLiteral("A")), MakeQuery(QStringLiteral("G"), QStringLiteral("B"))}, 40);
            WriteQueries(userPath, {MakeQuery(QStringLiteral("U"), QStringLiteral("OLD"))}, userPriority);
            auto newA = MakeQuery(QStringLiteral("G"), QStringLiteral("A"));
            newA->Caption = QStringLiteral("A новое");
            WriteQueries(newPath, {newA, MakeQuery(QStringLiteral("G"), QStringLiteral("D"))});
        } else {
            WriteProcedures(systemPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("A")), MakeProcedure(QStringLiteral("G"), QStringLiteral("B"))}, 40);
            WriteProcedures(userPath, {MakeProcedure(QStringLiteral("U"), QStringLiteral("OLD"))}, userPriority);
            WriteProcedures(newPath, {MakeProcedure(QStringLiteral("G"), QStringLiteral("A"), QStringLiteral("X = 9")),
                                      MakeProcedure(QStringLiteral("G"), QStringLiteral("D"))});
        }
        SetDatPriority(priorityPath, c.raiseWritable ? 60 : 50);
        const QByteArray systemBefore = FileBytes(systemPath);
        const QByteArray userBefore = FileBytes(userPath);

        ASSERT_TRUE(Run(c.kind, QString::fromUtf8(c.masterFile)))
            << (boxes.empty() ? std::string() : boxes.front().toStdString());
        ASSERT_EQ(NewNode(QStringLiteral("G.D"))->State(), nsNew);
        ASSERT_EQ(NewNode(QStringLiteral("G.A"))->State(), nsDiff);
        ExpectNoWriteOffered(*wb, {QStringLiteral("G.D"), QStringLiteral("G.A"), QString::fromUtf8(c.property)},
                             QStringLiteral("U.OLD"));
            ExpectAddRefusedByPriorities(*wb, boxes, QStringLiteral("G.D"), c.filePriority, c.writable);
        // The run is closed before the bytes are compared and before the priorities are changed
        // under it.
        Close();
        EXPECT_EQ(FileBytes(systemPath), systemBefore);
        EXPECT_EQ(FileBytes(userPath), userBefore);

        // With the user file at the writable priority Add is offered.
        SetDatPriority(lowered, 50);
        ASSERT_TRUE(Run(c.kind, QString::fromUtf8(c.masterFile)));
        // The new tree is entered and the node selected before the command is asked about, since
        // whether Add is offered depends on where the user stands.
        wb->NewTreeEntered();
        wb->NewTree().Select(NewNode(QStringLiteral("G.D")));
        EXPECT_TRUE(wb->Commands.Enabled(WbCmd::Add));
        Close();
    }
}
