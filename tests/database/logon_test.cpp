// The logon and the connection of logical databases on a real embedded
// Firebird: attempts, the failed-logon event, the end of the program, the
// main connection, further connections on it and the session settings.
#include "AliasTestUtil.h"
#include "ChildAnswer.h"

#include "../platform/FbTestDatabase.h"

#include "database/DatabaseServices.h"
#include "database/DatFilePath.h"
#include "database/MainConnection.h"
#include "database/Logon.h"
#include "database/ServerErrorView.h"
#include "platform/IniFile.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace {

// Drives the logon, single alias connections, temporary connections and the session settings
// against an embedded Firebird file, with the users part played by a script. A test writes an
// alias file where it needs one, then looks at the connections, the message boxes, the recorded
// calls and the count of program ends. The aliases and the main connection are shared state, so
// the fixture's TearDown clears both before the database file goes. This variable hands a file
// path to a child process that holds a database open for one of the tests.
const char* const HeldDatabaseVariable = "TALVEK_HELD_DB";

// The users part as the logon sees it, played by the test.
class TScriptedUsers : public ILogonUsers {
public:
    // One entry per dialog: the database chosen, or empty for a cancel.
    QStringList Dialogs;
    QList<bool> CheckResults;  // per CheckUser call; true when exhausted
    // Tells the logon that the user comes from a directory, which allows one attempt only.
    bool Directory = false;
    bool CheckPasswordResult = true;
    // One log for the dialog, the checks and the module call, so that a test can compare their
    // order as well as their number.
    QStringList Calls;
    // Kept apart from Calls, so comparing the call order does not depend on the failed-logon
    // event.
    QStringList FailedLogons;

    bool LogonDialog(TLogonInfo& info) override
    {
        Calls << "dialog";
        // A script that has run out also counts as a cancel, so a logon that asks more often than
        // expected ends instead of looping. An explicit empty entry is used up by its cancel.
        if (Dialogs.isEmpty() || Dialogs.first().isEmpty()) {
            if (!Dialogs.isEmpty())
                Dialogs.removeFirst();
            return false;
        }
        info.UserName = "ivan";
        info.Password = "secret";
        info.Database = Dialogs.takeFirst();
        return true;
    }
    bool CheckUser(const TLogonInfo& info) override
    {
        Calls << "check " + info.Database;
        // Runs after the call is logged and before an answer is taken, so a hook that throws still
        // leaves its trace in Calls and uses up no entry of CheckResults.
        if (OnCheck)
            OnCheck();
        return CheckResults.isEmpty() ? true : CheckResults.takeFirst();
    }
    // What the check meets besides its answer (an engine error, ...).
    std::function<void()> OnCheck;
    // Logs the database and the user but not the password. The answer is the same for each call
    // until a test changes CheckPasswordResult.
    bool CheckPassword(const QString& db, const QString& user, const QString&) override
    {
        Calls << "password " + db + " " + user;
        return CheckPasswordResult;
    }
    bool DirectoryLogon() override { return Directory; }
    bool PasswordExpired() override { return false; }
    void SetPasswordExpired(bool) override {}
    bool ChangePassword(const QString&) override { return false; }
    void StorePendingModuleAdm() override { Calls << "module"; }
    void WriteFailedLogon(const QString& user) override { FailedLogons << user; }
    // Gives the same pair that the dialog fills in, so a later connection is checked for the user
    // who logged on.
    void CurrentUser(QString& login, QString& password) override
    {
        login = "ivan";
        password = "secret";
    }
};

class Logon : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        // Also registers the engine alias FBMAIN, to which the logical databases of these tests
        // point.
        Fb = std::make_unique<TFbTestDatabase>("FBMAIN");
        // Our own connections only: the fixture's object would answer to the name.
        Fb->Db->DatabaseName = "FBMAIN_FIXTURE";
    }
    void TearDown() override
    {
        // Every connection goes before the file is dropped.
        AliasMan().Clear();
        // A main connection left over would keep the file open and carry its user name and
        // database into the next test.
        FreeMainConnection();
        Fb.reset();
        AliasFixture::TearDown();
    }

    // TALVEK and TalvekTMP on the test database, plus the given sections.
    void WriteAliases(const QString& more = QString())
    {
        // The extra text is appended after the TalvekTMP section, so it has to begin with a
        // section header of its own, or its keys would land in TalvekTMP. LP=0 connects without
        // the login dialog.
        WriteIni("[TALVEK]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\n[TalvekTMP]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\n" +
                 more);
    }

    std::unique_ptr<TFbTestDatabase> Fb;
    TScriptedUsers Users;
    // Holds a pointer to Users and therefore has to be declared after it: it is then destroyed
    // first and withdraws the service while the object still exists.
    TServiceScope<ILogonUsers> UsersScope{&Users};
    TBoxRecorder Boxes;
};

// The character set among a logical database's parameter lines is the one
// its connection speaks, over the engine alias's (WIN1251 when neither
// names one).
TEST_F(Logon, TheCharacterSetOfALogicalDatabaseIsThatOfItsConnection)
{
    // Params is a whole line with its line end, or empty, so that it can be pasted into the
    // section as it is.
    struct Case {
        const char* Section;
        const char* Params;
        const char* Spoken;
    } cases[] = {
        {"UNI", "Params=CHARACTER SET=UTF8\n", "UTF8"},
        {"DOS", "Params=USER NAME=SYSDBA;CHARACTER SET=DOS866\n", "DOS866"},
        {"PLAIN", "", "WIN1251"},
    };
    QString sections;
    for (const Case& c : cases)
        sections += QStringLiteral("[%1]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\n%2").arg(c.Section, c.Params);
    // The three sections go into one file, so the databases are connected side by side, and the
    // character set of one must not reach the next.
    WriteAliases(sections);
    AliasMan().LoadFromIni(IniPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Section);
        ASSERT_TRUE(ConnectAlias(c.Section, false, true));
        TQuery q;
        q.DatabaseName = c.Section;
        // Asks the server what this very attachment speaks instead of reading back the parameters
        // that were set. TRIM is needed because the system table pads its names with blanks.
        q.SetSQL("SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
                 "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.Open();
        EXPECT_EQ(q.Fields(0)->AsString(), QString::fromLatin1(c.Spoken));
    }
}

TEST_F(Logon, ConnectAliasOpensTheEmbeddedEngine)
{
    // ARCH shares the engine alias with TALVEK but differs in isolation and parameters, so the
    // checks below can tell its own settings from common ones.
    WriteAliases("[ARCH]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\nTI=2\nParams=LANGDRIVER=ancyrr\n");
    AliasMan().LoadFromIni(IniPath());
    ASSERT_TRUE(ConnectAlias("ARCH", false, true));
    TAliasInfo& arch = Info("ARCH");
    EXPECT_TRUE(arch.Connected);
    EXPECT_TRUE(arch.Database->Connected());
    EXPECT_EQ(arch.Database->DatabaseName, "ARCH");
    EXPECT_EQ(arch.Database->AliasName, "FBMAIN");
    // Comes from TI=2 in the section.
    EXPECT_EQ(arch.Database->TransIsolation, tiRepeatableRead);
    EXPECT_EQ(ParamValue(arch.Database->Params, "LANGDRIVER"), "ancyrr");
    // The section does not name this parameter; connecting supplies it beside the LANGDRIVER that
    // was given.
    EXPECT_EQ(ParamValue(arch.Database->Params, "ROWSET SIZE"), "70");
    EXPECT_TRUE(arch.OwnerIsUser) << "not on Oracle: the user owns the tables";
    EXPECT_EQ(MainConnection()->MainDatabase, nullptr) << "not the main logical database";
    EXPECT_EQ(MainConnection()->UserName, "SYSDBA") << "the first that connects";

    ASSERT_TRUE(ConnectAlias("TALVEK", false, true));
    TAliasInfo& main = Info("TALVEK");
    // Becomes the main database although ARCH connected first: the logical name decides this,
    // while the user name was taken from the first connection.
    EXPECT_EQ(MainConnection()->MainDatabase, main.Database.get());
    EXPECT_EQ(main.Database->DatabaseName, "TALVEK");
    EXPECT_TRUE(MainConnection()->IsMainDatabase(main.Database.get()));
    EXPECT_TRUE(IsMainDatabaseName("TALVEK"));
    EXPECT_TRUE(IsMainDatabaseName("ARCH")) << "the same engine alias";
    EXPECT_EQ(Terminated, 0);
    EXPECT_TRUE(Boxes.Boxes.empty());

    TQuery q;
    q.DatabaseName = "TALVEK";
    // RDB$DATABASE holds exactly one row, so a 1 shows that a query reaches the engine through the
    // logical name.
    q.SetSQL("select count(*) from RDB$DATABASE");
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
}

TEST_F(Logon, ConnectAliasFailures)
{
    // The alias is well formed but its file does not exist, so the failure comes from the engine
    // and not from the alias lookup.
    AddEngineAlias("BADDB", "INTRBASE", {"SERVER NAME=" + Dir.path() + "/missing.fdb", "USER NAME=SYSDBA"});
    WriteAliases("[BAD]\nBdeAlias=BADDB\nLP=0\nLogin=SYSDBA\n");
    AliasMan().LoadFromIni(IniPath());

    EXPECT_FALSE(ConnectAlias("NONE", true, true));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Псевдоним 'NONE' не найден в списке допустимых псевдонимов.");

    // The second argument asks for quiet, which spares the program's end but not the message: the
    // box appears in both modes.
    EXPECT_FALSE(ConnectAlias("BAD", true, true));
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    // The user's words first, the engine's English only as the details.
    const QString shown = Boxes.Boxes[1].text;
    EXPECT_TRUE(shown.startsWith("Не установить связь с 'BADDB'\nНе удалось подключиться к базе данных.\n\nДетали:\n"
                                 "Не удалось подключиться к базе данных BAD"))
        << shown.toStdString();
    EXPECT_FALSE(Info("BAD").Connected);
    EXPECT_FALSE(Info("BAD").OwnerIsUser);
    EXPECT_EQ(Terminated, 0) << "quiet";

    // Not quiet: without the settings window the program ends.
    EXPECT_FALSE(ConnectAlias("BAD", false, true));
    EXPECT_EQ(Terminated, 1);

    // A database another running program holds: the embedded engine lets
    // one process at a time, and the way out is named.
    {
        // Declared before the child, so it is destroyed after it and the file is removed once the
        // other process has gone.
        QTemporaryDir held;
        const QString path = held.path() + "/held.fdb";
        CreateFirebirdDatabase(path);
        QProcess child;
        // Starts this test program again for the one disabled case and passes the path through the
        // environment variable.
        StartOwnCase(child, "LogonChild.DISABLED_HoldsTheDatabase", HeldDatabaseVariable, path);
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        // The word may arrive in pieces and after the test runner's own lines, so the output is
        // collected until it appears. The loop also ends when 60 seconds bring nothing or the
        // child exits.
        while (!out.contains("held\n") && child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("held\n")) << out.toStdString();
        AddEngineAlias("HELDDB", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"});
        WriteAliases("[HELD]\nBdeAlias=HELDDB\nLP=0\nLogin=SYSDBA\n");
        AliasMan().LoadFromIni(IniPath());
        // Drops the boxes of the cases above, so the count below concerns this attempt alone.
        Boxes.Boxes.clear();
        EXPECT_FALSE(ConnectAlias("HELD", true, true));
        // End of input is the child's signal to let go of the database. It is sent before the
        // assertions on the boxes, so a failed one cannot leave the child waiting.
        child.closeWriteChannel();
        EXPECT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_TRUE(Boxes.Boxes[0].text.startsWith(
            "Не установить связь с 'HELDDB'\nБаза данных открыта другой программой. Встроенный сервер Firebird "
            "допускает к файлу базы данных только одну программу: закройте другую программу или подключайтесь к "
            "базе данных через сервер Firebird.\n\nДетали:\n"))
            << Boxes.Boxes[0].text.toStdString();
        // The engine's words name the file as it is called.
        EXPECT_TRUE(Boxes.Boxes[0].text.contains(path)) << Boxes.Boxes[0].text.toStdString();
        // The file was replaced for HELD, so BAD has to be written and loaded again for the last
        // case.
        WriteAliases("[BAD]\nBdeAlias=BADDB\nLP=0\nLogin=SYSDBA\n");
        AliasMan().LoadFromIni(IniPath());
    }

    // A login dialog that is cancelled is silent.
    Info("BAD").LP = true;
    // Returning false stands for the user's cancel. The handler belongs to the shared session, so
    // the earlier one is kept and put back below.
    auto saved = TSession::Default().SetLoginDialog([](const QString&, QString&, QString&) { return false; });
    const size_t before = Boxes.Boxes.size();
    EXPECT_FALSE(ConnectAlias("BAD", true, true));
    EXPECT_EQ(Boxes.Boxes.size(), before);
    TSession::Default().SetLoginDialog(saved);
}

// The child of ConnectAliasFailures: another program that holds a database
// open until its standard input closes.
TEST(LogonChild, DISABLED_HoldsTheDatabase)
{
    // Run by hand without the variable, the case fails here at once instead of waiting for input.
    const QString path = qEnvironmentVariable(HeldDatabaseVariable);
    ASSERT_FALSE(path.isEmpty());
    TFbConnection::TOptions options;
    options.Path = path;
    // The database is held for as long as this object lives, that is, until the read loop ends.
    TFbConnection connection(options);
    std::fputs("held\n", stdout);
    // Output to a pipe is buffered in full, so without the flush the parent would wait for a word
    // that is still in memory.
    std::fflush(stdout);
    char byte = 0;
    // read gives 0 when the parent closes the pipe and -1 on an error, and both end the loop. The
    // parent's death closes the pipe as well, so the child does not stay behind.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

TEST_F(Logon, StoredPasswordThatDoesNotDecryptIsNamedAndKept)
{
    WriteAliases("[ARCH]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\nPassword=0123\n");
    AliasMan().LoadFromIni(IniPath());
    // The file's text is taken beforehand to show that a failed connection does not rewrite it.
    const QString before = ReadIni();
    EXPECT_FALSE(ConnectAlias("ARCH", true, true));
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    // The message names the engine alias FBMAIN, not the logical name ARCH.
    EXPECT_TRUE(Boxes.Boxes[0].text.startsWith("Не установить связь с 'FBMAIN'\n"));
    // The stored password must not turn up in the message, not even in its encrypted form.
    EXPECT_FALSE(Boxes.Boxes[0].text.contains("0123"));
    EXPECT_EQ(Info("ARCH").Credentials.GetEncryptedPassword(), "0123");
    EXPECT_EQ(ReadIni(), before);
}

TEST_F(Logon, SuccessfulLogonConnectsAllButReserves)
{
    // RES works like the others except for Type=3, which marks it as a reserve.
    WriteAliases("[ARCH]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\n[RES]\nBdeAlias=FBMAIN\nType=3\n");
    const QString before = ReadIni();
    Users.Dialogs = {"TALVEK"};
    ASSERT_TRUE(LogonToDatabases(QString()));
    EXPECT_TRUE(Info("TALVEK").Connected);
    EXPECT_TRUE(Info("TalvekTMP").Connected);
    EXPECT_TRUE(Info("ARCH").Connected);
    EXPECT_FALSE(Info("RES").Connected);
    EXPECT_EQ(Info("RES").Database, nullptr) << "a reserve database is never connected by the logon";
    // The user is checked once, on the database chosen, although more are connected; the module
    // call comes last.
    EXPECT_EQ(Users.Calls, (QStringList{"dialog", "check TALVEK", "module"}));
    EXPECT_EQ(ReadIni(), before) << "choosing TALVEK leaves the alias file unchanged";
    EXPECT_EQ(Terminated, 0);
    EXPECT_TRUE(Users.FailedLogons.isEmpty());
}

// The users part's role-list report follows a successful logon, unless the
// logon component is switched off, and goes with the main connection.
TEST_F(Logon, RoleListReportFollowsASuccessfulLogon)
{
    // Records both calls in one list, so their order shows as well.
    struct TReport : IRoleListReport {
        void RegisterReport() override { Calls << "register"; }
        void FreeReport() override { Calls << "free"; }
        QStringList Calls;
    } report;
    TServiceScope<IRoleListReport> scope(&report);
    WriteAliases();
    struct Case {
        const char* Name;
        bool SwitchedOff;
        QList<bool> Checks;
        QStringList Calls;
    };
    // "free" is expected in all three cases because releasing the main connection reports it
    // whether or not a logon registered anything.
    const Case cases[] = {
        {"logged on", false, {true}, {"register", "free"}},
        {"logon component switched off", true, {true}, {"free"}},
        {"logon failed", false, {false, false, false}, {"free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        report.Calls.clear();
        DatPathLogon().NoCfgFileRequired = c.SwitchedOff;
        // Set anew on each pass, so names left unused by a successful case do not carry over. Only
        // the failed case needs all three.
        Users.Dialogs = {"TALVEK", "TALVEK", "TALVEK"};
        Users.CheckResults = c.Checks;
        LogonToDatabases(QString());
        // Brings the "free" entry and also lets the next pass begin without a main connection.
        FreeMainConnection();
        EXPECT_EQ(report.Calls, c.Calls);
    }
    // The setting outlives this test, so it goes back to its usual value.
    DatPathLogon().NoCfgFileRequired = false;
}

TEST_F(Logon, AliasFileIsWrittenWhenMissing)
{
    Users.Dialogs = {"TALVEK"};
    // No alias file is written here. The engine aliases bear the logical names themselves, so the
    // logon can build its sections from them.
    AddEngineAlias("TALVEK", "INTRBASE", {"SERVER NAME=" + Fb->Path, "USER NAME=SYSDBA"});
    AddEngineAlias("TalvekTMP", "INTRBASE", {"SERVER NAME=" + Fb->Path, "USER NAME=SYSDBA"});
    // The newly written sections hold no login, so the session asks for one, and this handler
    // answers in the user's place.
    auto saved = TSession::Default().SetLoginDialog([](const QString&, QString& user, QString& password) {
        user = "SYSDBA";
        password.clear();
        return true;
    });
    ASSERT_TRUE(LogonToDatabases(QString()));
    TSession::Default().SetLoginDialog(saved);
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadSections(), (QStringList{"TALVEK", "TalvekTMP"}));
    EXPECT_EQ(ini.ReadString("TALVEK", "BdeAlias", ""), "TALVEK");
}

TEST_F(Logon, ThreeFailedAttemptsWriteTheEventAndEndTheProgram)
{
    WriteAliases();
    // One name more than the logon may use: the count of three dialogs below shows that the fourth
    // is not asked for.
    Users.Dialogs = {"TALVEK", "TALVEK", "TALVEK", "TALVEK"};
    Users.CheckResults = {false, false, false};
    // The splash stands while each attempt connects and goes when it fails.
    struct TSplash : ILogonSplash {
        void ShowSplash(const QString& file, QObject*) override { Calls << "show " + file; }
        void HideSplash() override { Calls << "hide"; }
        QStringList Calls;
    } splash;
    TServiceScope<ILogonSplash> splashScope(&splash);
    LogonSplashPicture = "talvek.bmp";
    // The picture name is a global, and the guard clears it even if an assertion leaves the test
    // early.
    const auto noPicture = qScopeGuard([] { LogonSplashPicture.clear(); });
    EXPECT_FALSE(LogonToDatabases(QString()));
    EXPECT_EQ(splash.Calls, (QStringList{"show talvek.bmp", "hide", "show talvek.bmp", "hide", "show talvek.bmp",
                                         "hide"}));
    EXPECT_EQ(Users.Calls.count("dialog"), 3);
    // One event for the whole logon, not one for each refusal.
    EXPECT_EQ(Users.FailedLogons, QStringList{"ivan"});
    EXPECT_EQ(Terminated, 1);
}

// An error of an attempt is told in the user's words, the engine's own
// text only after them; an error this program worded is told as it stands.
TEST_F(Logon, AnAttemptsErrorIsToldInTheUsersWords)
{
    // The cases log on through the service interface, which has to be registered first.
    RegisterDatabaseServices();
    const auto release = qScopeGuard([] { ReleaseDatabaseServices(); });
    WriteAliases();
    const struct {
        const char* Name;
        // Runs inside CheckUser, when TALVEK is already connected, so its queries reach a real
        // engine and raise real errors.
        std::function<void()> Check;
        QString Shown;
    } cases[] = {
        {"a table not there",
         [] {
             TQuery q;
             q.DatabaseName = "TALVEK";
             q.SetSQL("select * from NO_SUCH_TABLE");
             q.Open();
         },
         "Вход в систему не выполнен\nТаблица или другой объект не найден в базе данных.\n\nДетали:\n"},
        {"an engine error of no everyday kind",
         [] {
             TQuery q;
             q.DatabaseName = "TALVEK";
             q.SetSQL("select from RDB$DATABASE");
             q.Open();
         },
         "Вход в систему не выполнен\nОшибка сервера базы данных.\n\nДетали:\n"},
        {"our own words", [] { throw Exception("Пользователь «Ёж» заблокирован"); },
         "Пользователь «Ёж» заблокирован."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Boxes.clear();
        // The first attempt meets the error and the second dialog is cancelled, which ends the
        // logon after one message.
        Users.Dialogs = {"TALVEK", ""};
        Users.OnCheck = c.Check;
        // As a command logs on: a failed logon leaves the program running.
        EXPECT_FALSE(TService<IDatabaseServices>::Get().LogonToDatabases(QString()));
        ASSERT_FALSE(Boxes.Boxes.empty()) << Users.Calls.join(' ').toStdString();
        const QString shown = Boxes.Boxes[0].text;
        EXPECT_TRUE(shown.startsWith(c.Shown)) << shown.toStdString();
        // An expected text that ends with the details heading is only a beginning, so something
        // has to follow it. The program's own words have no such part and merely gain a full stop.
        if (c.Shown.endsWith(":\n")) {
            EXPECT_GT(shown.size(), c.Shown.size()) << "the engine's own text follows";
        }
    }
    Users.OnCheck = {};
}

TEST_F(Logon, CancelEndsTheProgramWithoutEvent)
{
    WriteAliases();
    // One refusal, then a cancel in the second dialog.
    Users.Dialogs = {"TALVEK", ""};
    Users.CheckResults = {false};
    EXPECT_FALSE(LogonToDatabases(QString()));
    EXPECT_EQ(Users.Calls.count("dialog"), 2);
    // The event belongs to three refusals, and a user who gives up earlier leaves none. The
    // program ends all the same.
    EXPECT_TRUE(Users.FailedLogons.isEmpty());
    EXPECT_EQ(Terminated, 1);
}

TEST_F(Logon, ACommandsCancelledOrFailedLogonLeavesTheProgramRunning)
{
    RegisterDatabaseServices();
    WriteAliases();
    // The flag is compared with its earlier value instead of with false, so the check does not
    // depend on what ran before.
    const bool terminatingBefore = ApplicationTerminating();
    const struct {
        QStringList dialogs;
        QList<bool> checks;
    } cases[] = {
        {{"TALVEK", ""}, {false}},                      // "Выход" in the second dialog
        {{"TALVEK", "TALVEK", "TALVEK"}, {false, false, false}},  // three refusals
    };
    for (const auto& c : cases) {
        Users.Dialogs = c.dialogs;
        Users.CheckResults = c.checks;
        // Called through the service, as a command does. The same cancel or refusals end the
        // program when LogonToDatabases is called directly, as the tests above show.
        EXPECT_FALSE(TService<IDatabaseServices>::Get().LogonToDatabases(QString()));
        EXPECT_EQ(Terminated, 0) << "the main window stays";
        EXPECT_EQ(ApplicationTerminating(), terminatingBefore);
    }
    ReleaseDatabaseServices();
}

TEST_F(Logon, DirectoryLogonFailsAtOnce)
{
    // The connection itself fails here, so the log holds the dialog but no check.
    AddEngineAlias("BADDB", "INTRBASE", {"SERVER NAME=" + Dir.path() + "/missing.fdb"});
    WriteIni("[TALVEK]\nBdeAlias=BADDB\nLP=0\nLogin=SYSDBA\n");
    Users.Directory = true;
    // The second name would be taken if the logon tried again.
    Users.Dialogs = {"TALVEK", "TALVEK"};
    EXPECT_FALSE(LogonToDatabases(QString()));
    EXPECT_EQ(Users.Calls, QStringList{"dialog"}) << "no retry";
    // Written on the first failure, because there are no further attempts to wait for.
    EXPECT_EQ(Users.FailedLogons, QStringList{"ivan"});
    EXPECT_EQ(Terminated, 0) << "quiet: no settings window, no end";
}

TEST_F(Logon, ChoosingAReserveDatabaseSwitchesTheMainOne)
{
    // TALVEK points to an engine alias that does not exist, so the logon can succeed only by way
    // of the reserve RES.
    WriteIni("[TALVEK]\nBdeAlias=NOTHERE\nLP=0\n[TalvekTMP]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\n"
             "[RES]\nBdeAlias=FBMAIN\nType=3\nLP=0\nLogin=SYSDBA\n");
    Users.Dialogs = {"RES"};
    ASSERT_TRUE(LogonToDatabases(QString()));
    // TALVEK has taken over the engine alias of RES, both in memory and, as read below, in the
    // file.
    EXPECT_EQ(Info("TALVEK").BdeAlias, "FBMAIN");
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("TALVEK", "BdeAlias", ""), "FBMAIN");
    // The default of -1 would show that no type was written.
    EXPECT_EQ(ini.ReadInteger("TALVEK", "Type", -1), 2);
    // The check runs under the name the user chose, not under the main one.
    EXPECT_EQ(Users.Calls, (QStringList{"dialog", "check RES", "module"}));
}

TEST_F(Logon, TemporaryConnectionOnTheMainDatabase)
{
    WriteAliases();
    AliasMan().LoadFromIni(IniPath());
    ASSERT_TRUE(ConnectAlias("TALVEK", true, true));
    // An unknown source gives a null pointer, whereas a refused password, further down, raises an
    // exception.
    EXPECT_EQ(OpenTemporaryConnection("TMP1", "NONE", true, ""), nullptr);

    TDatabase* tmp = OpenTemporaryConnection("TMP1", "TALVEK", true, "");
    ASSERT_NE(tmp, nullptr);
    EXPECT_TRUE(tmp->Connected());
    EXPECT_EQ(Users.Calls, QStringList{"password TMP1 ivan"}) << "checked on the new connection";
    EXPECT_TRUE(IsMainDatabaseName("TMP1"));
    // The call log was compared before this line, so any check made for the second request would
    // go unnoticed here.
    EXPECT_EQ(OpenTemporaryConnection("TMP1", "TALVEK", true, ""), tmp) << "an existing one is returned";

    Users.CheckPasswordResult = false;
    try {
        OpenTemporaryConnection("TMP2", "TALVEK", true, "");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "При создании временного подключения не удалось пройти аутентификацию");
    }
    EXPECT_EQ(TSession::Default().FindDatabase("TMP2"), nullptr) << "freed on the error";
    // Frees the object as well as closing it: the session no longer knows the name, and tmp must
    // not be used afterwards.
    CloseTemporaryConnection(tmp);
    EXPECT_EQ(TSession::Default().FindDatabase("TMP1"), nullptr);
}

TEST_F(Logon, MainDatabaseChain)
{
    WriteAliases();
    AliasMan().LoadFromIni(IniPath());
    ASSERT_TRUE(ConnectAlias("TALVEK", true, true));
    TDatabase link;
    link.DatabaseName = "LINK";
    // The chain has two steps: LINK leads to the database object TALVEK, and that one leads to the
    // engine alias FBMAIN.
    link.AliasName = "TALVEK";  // a database object named like that, not an engine alias
    EXPECT_TRUE(MainConnection()->IsMainDatabase(&link));
    TDatabase byEngineName;  // opened by its name, the engine alias
    byEngineName.DatabaseName = "FBMAIN";
    EXPECT_TRUE(MainConnection()->IsMainDatabase(&byEngineName));
    EXPECT_TRUE(IsMainDatabaseName("FBMAIN"));
    TDatabase unnamed;
    unnamed.DatabaseName = "UNNAMED";
    EXPECT_FALSE(MainConnection()->IsMainDatabase(&unnamed)) << "on no engine alias";
    TDatabase dangling;
    dangling.DatabaseName = "DANGLING";
    // An alias name that leads nowhere is an error and not a "no", unlike the object above that
    // has no alias at all.
    dangling.AliasName = "NOWHERE";
    try {
        MainConnection()->IsMainDatabase(&dangling);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Псевдоним NOWHERE не найден");
    }
    try {
        IsMainDatabaseName("NO_DB");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "БД с именем 'NO_DB' не найдена");
    }
}

TEST_F(Logon, SessionSettingsByServer)
{
    // The driver name is all these two need: the texts are built without connecting to either
    // server.
    AddEngineAlias("ORA", "ORACLE");
    AddEngineAlias("MS", "MSSQL");
    TAliasInfo info;
    info.BdeAlias = "ORA";
    // On Oracle the statements are separated by a line holding only "/", with none after the last.
    EXPECT_EQ(BuildSessionSetupSql(info),
              "alter session set NLS_DATE_FORMAT=\"DD.MM.YYYY\"\n/\n"
              "alter session set NLS_DATE_LANGUAGE=\"AMERICAN\"\n/\n"
              "alter session set NLS_NUMERIC_CHARACTERS=\".,\"\n/\n"
              "alter session set NLS_SORT=BINARY");
    info.BdeAlias = "MS";
    EXPECT_EQ(BuildSessionSetupSql(info), "set dateformat dmy\nset ANSI_PADDING OFF");
    // For MSSQL the line break inside the text does not separate statements, so the list has a
    // single element.
    EXPECT_EQ(SessionSetupStatements("MSSQL", false), QStringList{"set dateformat dmy\nset ANSI_PADDING OFF"})
        << "one batch";
    // The flag changes only the last word of the MSSQL text.
    info.ANSIPadding = true;
    EXPECT_EQ(BuildSessionSetupSql(info), "set dateformat dmy\nset ANSI_PADDING ON");
    info.BdeAlias = "FBMAIN";
    EXPECT_EQ(BuildSessionSetupSql(info), "");
    // An empty database name gives false instead of an exception.
    EXPECT_FALSE(SetupSession("", ""));
    WriteAliases();
    AliasMan().LoadFromIni(IniPath());
    EXPECT_FALSE(SetupSession("TALVEK", "")) << "nothing to set on Firebird";
}

} // namespace
