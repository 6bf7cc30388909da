// The user session without a display: the start's steps in order and each
// refusal, the actions of the four moments across a change of user, the
// steering texts, the change-of-user dialog, the titles and the session
// switches. The users live on a real Firebird file; the main window, the
// logon loop, the action runner and the parameters are doubles.
#include "ConfigParamsDouble.h"
#include "MenuItemBuilders.h"
#include "UsersFixture.h"

#include "admin/AdminRequests.h"
#include "admin/AdminServices.h"
#include "admin/BranchData.h"
#include "admin/MenuAdmin.h"
#include "admin/RoundSwitch.h"
#include "admin/Session.h"
#include "admin/VspAct.h"
#include "common/SysUtils.h"
#include "common/Version.h"
#include "configbase/ConfigBase.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"
#include "database/DatPathsEditor.h"
#include "database/AliasEdit.h"
#include "database/DatabaseServices.h"
#include "database/Logon.h"

#include <QRegularExpression>

#include <deque>
#include <map>

namespace {

// One object answers for both the main window and the paths window, so Calls keeps their calls in
// a single order.
class TSessionHostDouble : public ISessionHost, public IDatPathsWindow {
public:
    int OpenChildWindows() override { return ChildWindows; }
    TCloseQuery& CloseQuery() override { return Handler; }
    QString Caption() override { return WindowCaption; }
    void SetCaption(const QString& caption) override { WindowCaption = caption; }
    QString ApplicationTitle() override { return Title; }
    void SetApplicationTitle(const QString& title) override { Title = title; }
    void BuildMainMenu() override { Calls << "menu"; }
    // The paths window, opened by the logon's checks.
    void ShowPathsWindow(TDatFilePath&, bool, bool, bool) override { Calls << "dat paths window"; }
    void EditDatFilePaths(bool exitMode, bool noRestartQuestion, bool show) override
    {
        // Exactly one combination of arguments gives "dat paths". Any other gives "dat paths?",
        // which no test expects, so a wrong argument shows up as a failed comparison.
        Calls << (exitMode && !noRestartQuestion && show ? "dat paths" : "dat paths?");
    }
    IMainMenuView* MainMenuView() override { return View; }

    int ChildWindows = 0;
    // Handed out by reference, so the session can put its own handler here and Close() in the
    // fixture then runs it.
    TCloseQuery Handler;
    QString WindowCaption = "Талвек - Учёт";
    QString Title = "Талвек";
    QStringList Calls;
    // Null stands for a main window without a menu of the users'.
    IMainMenuView* View = nullptr;
};

// The connection loop: logs the given user on as the logon would.
class TLogonDouble : public IDatabaseServices {
public:
    bool LogonToDatabases(const QString&) override
    {
        // The global picture name is copied during the call, since the start clears it before it
        // returns.
        SplashPicture = LogonSplashPicture;
        // An empty login plays a logon that failed, without touching the current user.
        if (Login.isEmpty())
            return false;
        // The check itself is the real one against the users of the test database; just the
        // connection loop around it is replaced.
        const bool ok = AdmUser().CheckUser({Login, QStringLiteral("пароль"), "TALVEK"});
        // Set after CheckUser(), so that the test's value is the one the start finds.
        AdmUser().MustChangePassword = Expired;
        return ok;
    }
    bool OpenConfigDB() override { return true; }
    void CloseConfigDB() override {}
    QString ConfigCheckText() override { return {}; }
    void LoadSystemTblCatalog() override {}
    QString AliasFilePath() override { return {}; }
    void ShowBatchOperations() override {}
    void OpenDbSettings() override {}
    void ClearAliases() override {}

    QString Login = "Ivan";
    bool Expired = false;
    QString SplashPicture;  // the picture the logon was to keep up
};

using TParamsDouble = TConfigParamsDouble;

// The logon dialog of a change of user: each entry a name and a password;
// cancelled when they run ou
class TLogonAnswers : public ILogonRequest {
public:
    bool AskLogon(TLogonEntries& entries) override
    {
        // Recorded before the answer, so a cancelled dialog is listed too. "Ivan@TALVEK!" means
        // that Ivan was offered on TALVEK with the database fixed.
        Asked << entries.UserName + '@' + entries.ChosenDatabase() + (entries.DatabaseFixed ? "!" : "");
        // No answers left means that the dialog is cancelled and the entries stay untouched.
        if (Answers.empty())
            return false;
        entries.UserName = Answers.front().first;
        entries.Password = Answers.front().second;
        Answers.pop_front();
        return true;
    }
    std::deque<std::pair<QString, QString>> Answers;
    QStringList Asked;
};

// One row for SetActions(), which copies it into the real action list.
struct TAction {
    const char* Caption;
    // Goes into ChangeUserMode. As the tests show, 0 counts both for the program's start or exit
    // and for a change of user, 1 for the start or exit alone, 2 for the change of user alone, and
    // 5 for none of them.
    int Moment;
    bool Once;
};

// Brings the session up to the point where StartSession() succeeds: users, a menu file, table
// descriptions of the program's version and doubles for every service. A test then spoils one of
// these. Each double is declared before the scope that lends it, so the scope ends first.
class SessionTest : public CheckUserTest {
protected:
    void SetUp() override
    {
        CheckUserTest::SetUp();
        // Petr has the same password as the other users of the tests. He is the ordinary user
        // where Ivan is the administrator, and several cases turn on that difference.
        Fb->Exec("insert into CFG_USERACCS values ('Petr', '" + kHashOfPassword + "', null, 'Петров', '', '', 2)");
        MakeDat("u/USERACCS.DAT", "ME", -1);
        MakeDat("m/MENU.DAT", "ME", 50);
        GlobalMenuAdmin().SetMainFile(Path("m/MENU.DAT"), 50);
        // The last number is the version of the descriptions: 86 is reported as 10.86 and matches
        // the program, 85 as 10.85 is older, and 87 is newer.
        MakeDat("t/tblman.dat", "TB", 50, 86);
        RegisterDatFilePath("tblman.dat", Path("t/tblman.dat"));
        Reg->VerReg = "10.86";
        // This is the database that the change-of-user dialog offers.
        TIniFile(UserSettingsPath()).WriteString("User", "LastBase", "TALVEK");
        // Branches are off, so the start needs no working branch unless a test turns them on.
        TBranchData::Install(false);
        // Without this the parameter counts as on, and each start would overwrite the global date
        // format.
        Params.Values["cfg_ForceDateFm"] = "False";
    }
    void TearDown() override
    {
        // The action lists, the menu, the branches and the switches belong to the whole process;
        // whatever stayed in them would reach the next test. They go before the base fixture takes
        // its own parts down.
        FreeGlobalVspActions();
        FreeGlobalMenuAdmin();
        TBranchData::Finalize();
        SessionSwitches() = TSessionSwitches();
        CheckUserTest::TearDown();
    }

    // Replaces one of the two lists, the preparatory or the final actions, by the given rows.
    static void SetActions(bool preparatory, std::initializer_list<TAction> actions)
    {
        TVspActItems& list = GlobalVspActions(preparatory);
        list.Clear();
        for (const TAction& a : actions) {
            TVspActItem* item = list.Add();
            item->Caption = QString::fromUtf8(a.Caption);
            item->ChangeUserMode = a.Moment;
            item->RunOnce = a.Once;
        }
        // Marks the list as read, so that the session uses these rows and does not go to the menu
        // files for them. A test of the reading itself has to free the lists instead.
        list.Loaded = true;
    }
    // Closes the main window as the user would; whether it closed.
    bool Close()
    {
        // The handler refuses by setting this to false; a window without a handler just closes.
        bool canClose = true;
        if (Host.Handler)
            Host.Handler(nullptr, canClose);
        return canClose;
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& b : Boxes.Boxes)
            texts << b.text;
        return texts;
    }

    TSessionHostDouble Host;
    TServiceScope<ISessionHost> m_host{&Host};
    TServiceScope<IDatPathsWindow> m_paths{&Host};
    // The splash: each showing and taking down with the number of message
    // boxes shown by then; taking down a splash that is not up does nothing.
    struct TSplashDouble : ILogonSplash {
        explicit TSplashDouble(SessionTest* test) : Test(test) {}
        void ShowSplash(const QString& file, QObject*) override
        {
            // The number after "@" ties the splash to the messages: "hide@0" was taken down before
            // the first box, "hide@1" after one had been shown.
            Calls << "show " + file + "@" + QString::number(Test->Boxes.Boxes.size());
            Up = true;
        }
        void HideSplash() override
        {
            // The session may take the splash down more than once; just the call that finds it up
            // is recorded.
            if (Up)
                Calls << "hide@" + QString::number(Test->Boxes.Boxes.size());
            Up = false;
        }
        SessionTest* Test;
        QStringList Calls;
        bool Up = false;
    } Splash{this};
    TServiceScope<ILogonSplash> m_splash{&Splash};
    TLogonDouble Logon;
    TServiceScope<IDatabaseServices> m_logon{&Logon};
    TParamsDouble Params;
    TServiceScope<IConfigParams> m_params{&Params};
    TProgramVersion Version{"10.86"};
    TServiceScope<TProgramVersion> m_version{&Version};
    TLogonAnswers Dialog;
    TServiceScope<ILogonRequest> m_dialog{&Dialog};
    QStringList Ran;  // captions of the actions run
    std::map<QString, QString> Results;
    THookScope<IMenuActionRunner> m_runner{[this](TCustMenuItem& item) {
        // Noted before the result is looked up, so an action that stops the others is listed as
        // run. A caption without an entry in Results answers an empty text, which steers nothing.
        Ran << item.Caption;
        auto it = Results.find(item.Caption);
        return it == Results.end() ? QString() : it->second;
    }};
    // The index the administrator picks in a choice question; -1 stands for no choice.
    int Choice = -1;
    THookScope<IChoiceRequest> m_choice{[this](const TChoiceQuestion& q) {
        Choices << q.Question + '|' + q.Items.join(',');
        return Choice;
    }};
    QStringList Choices;
    // Counts the requests to end the program. Nothing really ends, so a test can go on and look at
    // the state afterwards.
    int Terminated = 0;
    TTerminateActionScope m_terminate{[this] { ++Terminated; }};
    TLogScope Log;
};

} // namespace

TEST_F(SessionTest, StartStepsAndRefusals)
{
    const QString impossible = "\nРабота программы невозможна...";
    const QString older = "Версия описаний таблиц (10.85)\nменьше версии программы (10.86).\n";
    // Each case changes one thing in a working setup and lists everything the start leaves behind:
    // the messages, the window calls, the version and the splash.
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        int BoxAnswer;
        bool Started;
        // Separate from Started: a start may fail after the users file has accepted the user, and
        // the logon event is then still logged.
        bool LogonEvent;  // the users file was accepted
        QStringList Boxes;
        QStringList HostCalls;
        QString VersionAfter;
        // The usual course: shown once and taken down before any message box.
        QStringList Splash = {"show talvek.png@0", "hide@0"};
    };
    // The administrator's choice is not a message box, so the counts stay at 0; the splash goes
    // down for the question and comes up again for the rest of the start.
    const QStringList againAfterTheQuestion{"show talvek.png@0", "hide@0", "show talvek.png@0", "hide@0"};
    const Case cases[] = {
        {"the logon fails", [this] { Logon.Login.clear(); }, IDOK, false, false, {}, {}, "10.86"},
        {"no menu file", [this] { GlobalMenuAdmin().MainFile = Path("m/NONE.DAT"); }, IDOK, false,
         false, {"Не могу открыть файл меню " + Path("m/NONE.DAT") + "." + impossible}, {}, "10.86"},
        {"a users file of another kind", [this] { MakeDat("u/USERACCS.DAT", "XX", -1); }, IDOK, false,
         false,
         {"Не могу открыть файл " + AdmUser().GetUsersFileName() + "\n\nФайл не содержит описания пунктов меню",
          "Не могу открыть файл настроек пользователей " + AdmUser().GetUsersFileName() + "." + impossible},
         {},
         "10.86",
         {"show talvek.png@0", "hide@1"}},
        {"older descriptions: the administrator is asked and the start still fails",
         [this] { MakeDat("t/tblman.dat", "TB", 50, 85); }, IDYES, false, true,
         {older + "Изменить настройку путей к DAT-файлам?"}, {"dat paths"}, "10.86"},
        {"older descriptions: a user is told",
         [this] {
             // Version 85 is below the program's 86. Petr gets a plain message, where the
             // administrator in the case before was asked about the paths.
             MakeDat("t/tblman.dat", "TB", 50, 85);
             Logon.Login = "Petr";
         },
         IDOK, false, true, {older + "Работа программы невозможна."}, {}, "10.86"},
        {"newer descriptions: a user cancels",
         [this] {
             MakeDat("t/tblman.dat", "TB", 50, 87);
             Logon.Login = "Petr";
         },
         IDCANCEL, false, true,
         {"Версия описаний таблиц (10.87) не соответствует версии программы (10.86).\nИмитировать режим новой версии?"},
         {}, "10.86"},
        {"newer descriptions: the administrator imitates the new version",
         [this] {
             MakeDat("t/tblman.dat", "TB", 50, 87);
             // Item 1 imitates the new version: the program goes on as 10.87, and no paths window
             // opens.
             Choice = 1;
         },
         IDOK, true, true, {}, {}, "10.87", againAfterTheQuestion},
        {"newer descriptions: the administrator sets the paths and goes on",
         [this] {
             MakeDat("t/tblman.dat", "TB", 50, 87);
             // Item 0 opens the paths window and the start goes on. The double changes no path, so
             // the newer file is still there and the program's version follows it to 10.87.
             Choice = 0;
         },
         IDOK, true, true, {}, {"dat paths"}, "10.87", againAfterTheQuestion},
        {"an expired password not changed", [this] { Logon.Expired = true; }, IDOK, false, true, {}, {},
         "10.86"},
        {"everything in order", [] {}, IDOK, true, true, {}, {}, "10.86"},
        {"no splash picture", [this] { Reg->SplashPicture.clear(); }, IDOK, true, true, {}, {}, "10.86", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The user object goes first, and with it the setup items of the previous case, which
        // refer to a local list that no longer exists.
        FreeAdmUser();
        MakeDat("u/USERACCS.DAT", "ME", -1);
        MakeDat("t/tblman.dat", "TB", 50, 86);
        GlobalMenuAdmin().MainFile = Path("m/MENU.DAT");
        Reg->VerReg = "10.86";
        SetProgramVersionText("10.86");
        // Assigned in place: the service scope keeps pointing to this same object.
        Logon = TLogonDouble();
        Choice = -1;
        Boxes.Boxes.clear();
        Ran.clear();
        Terminated = 0;
        Host.Calls.clear();
        Log.Log->Lines.clear();
        Splash.Calls.clear();
        Reg->SplashPicture = "talvek.png";
        // Comes after all the resets, which would otherwise undo what the case has spoiled.
        c.Arrange();
        Boxes.SetAnswer(c.BoxAnswer);
        // Stands in for a handler the window had before the start. The session has to keep it and
        // call it from its own.
        Host.Handler = [this](QObject*, bool&) { Host.Calls << "old close query"; };
        QStringList setup;
        AdmUser().SetupItems.push_back(std::make_unique<TAdmUserSetupItem>([&] { setup << "first"; }));
        AdmUser().SetupItems.push_back(std::make_unique<TAdmUserSetupItem>([&] { setup << "second"; }));
        bool afterReg = false;
        Reg->OnAfterReg = [&](QObject*) { afterReg = true; };
        SetActions(true, {{"подготовка", 0, false}});

        EXPECT_EQ(AdmUser().StartSession(*Reg), c.Started);
        // A failed start asks once for the program's end; a successful one does not ask.
        EXPECT_EQ(Terminated, c.Started ? 0 : 1);
        EXPECT_EQ(afterReg, c.Started);
        // The setup items run in the order they were added, and not at all when the start fails.
        EXPECT_EQ(setup, c.Started ? QStringList({"first", "second"}) : QStringList());
        EXPECT_EQ(Ran, c.Started ? QStringList({"подготовка"}) : QStringList());
        EXPECT_FALSE(AdmUser().MustChangePassword);
        // The version is kept in two places, the registration and the program's version text, and
        // both have to follow an imitation.
        EXPECT_EQ(Reg->VerReg, c.VersionAfter);
        EXPECT_EQ(ProgramVersionText(), c.VersionAfter);
        EXPECT_EQ(BoxTexts(), c.Boxes);
        // The splash stands from the start to its end, down before each
        // message of the start's own; the logon was to keep it up.
        EXPECT_EQ(Splash.Calls, c.Splash);
        EXPECT_EQ(Logon.SplashPicture, c.Splash.isEmpty() ? QString() : QStringLiteral("talvek.png"));
        // The picture name is lent just for the logon: the double saw it, and it is empty again
        // after the start, whether that worked or not.
        EXPECT_EQ(LogonSplashPicture, QString());
        // Log lines begin with the event number, and 0 is the logon.
        EXPECT_EQ(Log.Log->Lines.filter(QRegularExpression("^0\\|")).size(), c.LogonEvent ? 1 : 0)
            << Log.Log->Lines.join('\n').toStdString();
        // On success the exit hook stands before the old close query; a
        // failed start leaves none.
        Host.Calls.removeAll("old close query");
        // After a failed start no handler is left, so the window closes without a call.
        EXPECT_TRUE(Close());
        EXPECT_EQ(Host.Calls, c.HostCalls + (c.Started ? QStringList({"old close query"}) : QStringList()));
    }
}

TEST_F(SessionTest, AnOldDatFileOfTheConfigurationStopsTheStart)
{
    // The table descriptions are in order here; a single file of another kind is at 85, one behind
    // the program.
    MakeDat("b/BP.DAT", "BP", 50, 85);
    WriteText("cfg/sys.ini", "[NAME]\r\nUSERACCS.DAT=Пользователи\r\nBP.DAT=Процедуры\r\n[PATH]\r\n"
                             "USERACCS.DAT=..\\u\\USERACCS.DAT\r\nBP.DAT=..\\b\\BP.DAT\r\n");
    // The paths read earlier are dropped, so that the start reads the new sys.ini and finds BP.DAT
    // listed there.
    FreeDatFilePaths();
    Reg->SplashPicture = "talvek.png";
    EXPECT_FALSE(AdmUser().StartSession(*Reg));
    EXPECT_EQ(Terminated, 1);
    ASSERT_EQ(BoxTexts().size(), 1);
    // The text is checked in pieces around the file's name.
    EXPECT_TRUE(BoxTexts()[0].startsWith("Версия дат-файла '")) << BoxTexts()[0].toStdString();
    EXPECT_TRUE(BoxTexts()[0].contains("' (10.85)\nменьше версии программы (10.86).\nРабота программы невозможна"))
        << BoxTexts()[0].toStdString();
    // Taken down before the message.
    EXPECT_EQ(Splash.Calls, (QStringList{"show talvek.png@0", "hide@0"}));
}

TEST_F(SessionTest, AWorkingBranchIsNeeded)
{
    // Branches on, and the common queries cannot be read.
    TBranchData::Install(true);
    EXPECT_FALSE(AdmUser().StartSession(*Reg));
    EXPECT_EQ(Terminated, 1);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    // Just the frame of the message is compared, because its middle is the text of the underlying
    // error.
    EXPECT_TRUE(BoxTexts()[0].startsWith("Ошибка разграничения доступа к филиалам:\n")) << BoxTexts()[0].toStdString();
    EXPECT_TRUE(BoxTexts()[0].endsWith(".\nРабота программы невозможна...")) << BoxTexts()[0].toStdString();
    // The flags may hold other bits besides the icon, hence the mask.
    EXPECT_EQ(Boxes.Boxes[0].flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
}

TEST_F(SessionTest, ActionsOfTheFourMomentsAcrossAChangeOfUser)
{
    SetActions(true, {{"П1 однажды", 0, true}, {"П2 сеанс", 2, false}, {"П3 программа", 1, false},
                      {"П4 никогда", 5, false}});
    SetActions(false, {{"З1 однажды", 0, true}, {"З2 программа", 1, false}, {"З3 сеанс", 2, false}});
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    // At the start the moments 0 and 1 run. The action for a change of user waits, and the one
    // with moment 5 does not run anywhere in this test.
    EXPECT_EQ(Ran, (QStringList{"П1 однажды", "П3 программа"}));

    Ran.clear();
    Dialog.Answers = {{"Petr", QStringLiteral("пароль")}};
    TCountingView bound;
    GlobalMenuAdmin().MainForm = &bound;
    AdmUser().ChangeUser();
    EXPECT_EQ(AdmUser().Current.Login, "Petr");
    // The final actions close the old session before the preparatory ones open the new. П1 has
    // moment 0 and would run here too, but it is marked as done.
    EXPECT_EQ(Ran, (QStringList{"З1 однажды", "З3 сеанс", "П2 сеанс"})) << "the once-only preparatory action ran";
    EXPECT_EQ(Host.Calls, QStringList{"menu"});
    // Counts how often the menu was shown to the window: once for the change of user, and a second
    // time for the reload of the rights.
    EXPECT_EQ(bound.Shown, 1) << "the bound menu follows the new user";
    // So does it after the rights were read again.
    RegisterUserRightsReload();
    TService<IUserRightsReload>::Get().ReloadMenuRights();
    ReleaseUserRightsReload();
    EXPECT_EQ(bound.Shown, 2);
    // The view is local to this test, while the menu object outlives it.
    GlobalMenuAdmin().MainForm = nullptr;

    // The done flags of the final actions were cleared: the once-only one
    // runs again at the next change and at the exit.
    Ran.clear();
    Dialog.Answers = {{"Ivan", QStringLiteral("пароль")}};
    AdmUser().ChangeUser();
    // П1 stays out again: the done flags are cleared for the final actions, not for the
    // preparatory ones.
    EXPECT_EQ(Ran, (QStringList{"З1 однажды", "З3 сеанс", "П2 сеанс"}));
    Ran.clear();
    EXPECT_TRUE(Close());
    // The exit runs the moments 0 and 1. З3 belongs to the change of user and is left out.
    EXPECT_EQ(Ran, (QStringList{"З1 однажды", "З2 программа"}));
    EXPECT_EQ(Terminated, 0);
    EXPECT_EQ(Dialog.Asked, (QStringList{"Ivan@TALVEK!", "Petr@TALVEK!"})) << "the database cannot be changed";
}

TEST_F(SessionTest, SteeringTexts)
{
    SetActions(true, {{"выход", 0, true}, {"после", 0, false}});
    Results["выход"] = "EXIT_APPLICATION";
    // The start counts as successful although the action asked for the end; the request shows in
    // Terminated, and the action after it is not reached.
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    EXPECT_EQ(Terminated, 1);
    EXPECT_EQ(Ran, QStringList{"выход"});
    // The row is marked once-only, so a set flag would keep it from running again.
    EXPECT_FALSE(GlobalVspActions(true).GetItem(0)->HasRun) << "an action that ends the program is not done";

    // "BREAK" stops the actions; at the exit it keeps the window open, and
    // no exit is logged for a program that did not close.
    SetActions(false, {{"стоп", 0, false}, {"не дошло", 0, false}});
    Results["стоп"] = "BREAK";
    Ran.clear();
    Log.Log->Lines.clear();
    EXPECT_FALSE(Close());
    EXPECT_EQ(Ran, QStringList{"стоп"});
    EXPECT_TRUE(Log.Log->Lines.isEmpty()) << Log.Log->Lines.join('\n').toStdString();
    // With no steering text left the same window closes, which shows that the refusal left the
    // close handler in place.
    Results.clear();
    EXPECT_TRUE(Close());
    EXPECT_EQ(Log.Log->Lines, QStringList{TExitEvent().Caption + "|"});

    // "NOCHANGE_USER" at the end of a session keeps the user.
    Results["стоп"] = "NOCHANGE_USER";
    Dialog.Answers = {{"Petr", QStringLiteral("пароль")}};
    // The start of this test has already asked for the end once, so the count is compared with its
    // value here and not with 0.
    const int terminated = Terminated;
    AdmUser().ChangeUser();
    EXPECT_EQ(AdmUser().Current.Login, "Ivan");
    // The final actions run before the dialog, so the user is kept without being asked for a name.
    EXPECT_TRUE(Dialog.Asked.isEmpty());
    EXPECT_EQ(Terminated, terminated);

    // Windows still open: nothing happens.
    Host.ChildWindows = 1;
    Ran.clear();
    AdmUser().ChangeUser();
    EXPECT_TRUE(Ran.isEmpty());
    EXPECT_EQ(BoxTexts().last(), "Перед сменой пользователя надо закрыть все окна");
}

// The files of the actions are read after the logon, at the start and at
// the exit: one that cannot be read is told and the program ends in order,
// the start failed or the window closed; nothing leaves the start or the
// window's close query.
TEST_F(SessionTest, AnUnreadableFileOfTheActionsIsToldAndTheProgramEndsInOrder)
{
    const QString gone = Path("m/GONE.DAT");
    // GONE.DAT is listed but was not created. MENU.DAT is in order, so the menu itself is no
    // reason for a refusal.
    const QStringList files{DatFileLine(Path("m/MENU.DAT"), 50), DatFileLine(gone, 40)};
    // The lists must not be marked as read, otherwise the start would not go to the files at all.
    FreeGlobalVspActions();
    GlobalMenuAdmin().Files = files;
    // Starts as true, so that a start that throws cannot pass for one that answered false.
    bool started = true;
    EXPECT_NO_THROW(started = AdmUser().StartSession(*Reg));
    EXPECT_FALSE(started);
    EXPECT_EQ(Terminated, 1);
    EXPECT_TRUE(BoxTexts().join('|').contains("GONE.DAT", Qt::CaseInsensitive))
        << BoxTexts().join('|').toStdString();

    // Started with the files in order; the final actions' file goes before the exit.
    FreeGlobalVspActions();
    GlobalMenuAdmin().Files = QStringList{files[0]};
    Terminated = 0;
    Boxes.Boxes.clear();
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    // The start has read the preparatory actions already. The final ones are read when the window
    // closes, and by then the list names the missing file.
    GlobalMenuAdmin().Files = files;
    Log.Log->Lines.clear();
    bool closed = false;
    EXPECT_NO_THROW(closed = Close());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(BoxTexts().join('|').contains("GONE.DAT", Qt::CaseInsensitive))
        << BoxTexts().join('|').toStdString();
    // The error does not hold the window open, so the exit is logged as usual.
    EXPECT_EQ(Log.Log->Lines, QStringList{TExitEvent().Caption + "|"}) << "the program ended";

    // So does an action that reads the configuration by its priorities
    // while "PRIORITY.DAT" is missing.
    QFile::remove(Path("prog/PRIORITY.DAT"));
    // Paths read earlier are dropped, otherwise the priorities would come from memory and the
    // missing file would go unnoticed.
    FreeDatFilePaths();
    // Takes the place of the fixture's runner until the end of the test. The action itself fails
    // here, not the reading of the action files.
    THookScope<IMenuActionRunner> priorities{[](TCustMenuItem&) -> QString {
        return QString::number(GetDatFilePaths()->GetUserPriority());
    }};
    const QString missing = "Не найден файл " + Path("prog/PRIORITY.DAT") + ".\nРабота программы не возможна.";
    SetActions(true, {{"подготовка", 0, false}});
    GlobalMenuAdmin().Files = QStringList{files[0]};
    Terminated = 0;
    Boxes.Boxes.clear();
    EXPECT_NO_THROW(started = AdmUser().StartSession(*Reg));
    EXPECT_FALSE(started);
    EXPECT_EQ(Terminated, 1);
    EXPECT_EQ(BoxTexts(), QStringList{missing});
    SetActions(false, {{"итог", 0, false}});
    Boxes.Boxes.clear();
    // The same error in a final action is shown once, and the window still closes.
    EXPECT_NO_THROW(closed = Close());
    EXPECT_TRUE(closed);
    EXPECT_EQ(BoxTexts(), QStringList{missing});
}

// Descriptions older than the program, found at a change of user, end the
// program as they end a start.
TEST_F(SessionTest, OlderDescriptionsAtAChangeOfUserEndTheProgram)
{
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    // Changed after a successful start, so the difference can be found just because the change of
    // user checks the versions again.
    MakeDat("t/tblman.dat", "TB", 50, 85);
    // Petr is no administrator, so he gets the message without a question about the paths.
    Dialog.Answers = {{"Petr", QStringLiteral("пароль")}};
    Host.Calls.clear();
    AdmUser().ChangeUser();
    EXPECT_EQ(Terminated, 1);
    EXPECT_EQ(BoxTexts().last(),
              "Версия описаний таблиц (10.85)\nменьше версии программы (10.86).\nРабота программы невозможна.");
    EXPECT_FALSE(Host.Calls.contains("menu")) << "no menu is built for the new user";
}

TEST_F(SessionTest, ChangeOfUserDialog)
{
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    struct Case {
        const char* Name;
        std::deque<std::pair<QString, QString>> Answers;
        bool LoggedOn;
        QString User;
        QStringList Boxes;
        bool LimitEvent;
    };
    const QString wrong = "Неверный логин или пароль.";
    // Three failures end the dialog: the fourth answer would be right but is not asked for, and
    // the limit is logged as event 58. A withdrawn user ends it at the first try.
    const Case cases[] = {
        {"unknown, then a wrong password, then right",
         {{"nobody", "x"}, {"Petr", "x"}, {"Petr", QStringLiteral("пароль")}}, true, "Petr",
         {"Такого пользователя в системе нет", wrong}, false},
        {"withdrawn", {{"off", QStringLiteral("пароль")}}, false, "Ivan", {"Вы временно не допущены к работе с этой задачей"},
         false},
        {"three failures", {{"Petr", "1"}, {"Petr", "2"}, {"Petr", "3"}, {"Petr", QStringLiteral("пароль")}}, false,
         "Ivan", {wrong, wrong, wrong}, true},
        {"cancelled", {}, false, "Ivan", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each pass through the dialog empties the user list, so it is read again before
        // UserByLogin() looks for Ivan.
        AdmUser().ReloadUsers();
        // The first case leaves Petr logged on; each case has to start from Ivan.
        AdmUser().Current = *AdmUser().UserByLogin("Ivan");
        Dialog.Answers = c.Answers;
        Boxes.Boxes.clear();
        Log.Log->Lines.clear();
        QString name = "Ivan";
        EXPECT_EQ(AdmUser().ChangeUserDialog(name, true), c.LoggedOn);
        EXPECT_EQ(AdmUser().Current.Login, c.User);
        EXPECT_EQ(BoxTexts(), c.Boxes);
        // An exhausted limit is logged as event 58, while the logon event 0 appears just for a
        // user who got in.
        EXPECT_EQ(Log.Log->Lines.filter(QRegularExpression("^58\\|")).size(), c.LimitEvent ? 1 : 0);
        EXPECT_EQ(Log.Log->Lines.filter(QRegularExpression("^0\\|")).size(), c.LoggedOn ? 1 : 0);
        EXPECT_TRUE(AdmUser().Users.empty()) << "the user list is let go";
        if (c.LoggedOn)
            EXPECT_EQ(TIniFile(UserSettingsPath()).ReadString("User", "LastName", ""), c.User);
    }
    // A barred module ends the change with its error.
    Dialog.Answers = {{"barred", QStringLiteral("пароль")}};
    AdmUser().ReloadUsers();
    QString name;
    // This refusal comes as an exception and not as a false result, so the text is taken from the
    // error.
    EXPECT_EQ(ErrorOf([&] { AdmUser().ChangeUserDialog(name, true); }),
              "Пользователь не имеет права на запуск данного модуля");
}

TEST_F(SessionTest, TitlesFromTheHighestPriorityFileHoldingThem)
{
    auto titles = [&](const char* rel, int priority, const char* caption, const char* title) {
        MakeDat(rel, "ME", priority);
        if (!caption && !title)
            return;
        TConfigBase base;
        ASSERT_TRUE(base.OpenReadOnly(false, Path(rel), false, QString(), 0));
        const int c = base.OpenCollection(-1, "TITLES", true);
        if (caption)
            base.WriteString(c, 1, caption);
        if (title)
            base.WriteString(c, 2, title);
        base.CloseCollection(c);
        base.Close();
    };
    titles("m/A.DAT", 10, "Низший", "Низший заголовок");
    titles("m/B.DAT", 50, nullptr, nullptr);
    titles("m/C.DAT", 30, "Склад", nullptr);
    // From the highest priority down: NONE (60) does not exist, B (50) holds no titles, and C (30)
    // holds a caption and so is the one taken. Its missing title stays empty and is not filled
    // from A (10): the two texts come from one file.
    GlobalMenuAdmin().Files = QStringList{Path("m/A.DAT") + "=10", Path("m/B.DAT") + "=50", Path("m/C.DAT") + "=30",
                                          Path("m/NONE.DAT") + "=60"};
    QString caption, title;
    AdmUser().ReadTitles(caption, title);
    EXPECT_EQ(caption, "Склад");
    EXPECT_EQ(title, "");

    AdmUser().ConfiguredCaption = "Учёт";
    AdmUser().ConfiguredTitle = "Талвек";
    // The empty title leaves the configured "Талвек"; the caption part "Учёт" is replaced inside
    // the window's caption.
    AdmUser().ApplyTitles(caption, title);
    EXPECT_EQ(Host.WindowCaption, "Талвек - Склад");
    EXPECT_EQ(Host.Title, "Талвек");
    // The part to replace is now "Склад", the one shown last, and no longer the configured "Учёт".
    AdmUser().ApplyTitles("Касса", "Касса Талвек");
    EXPECT_EQ(Host.WindowCaption, "Талвек - Касса");
    EXPECT_EQ(Host.Title, "Касса Талвек");

    // The start reads them when the program has a caption part to replace.
    Host.WindowCaption = "Талвек - Учёт";
    // The window's caption was put back by hand, so the remembered part would no longer be found
    // in it.
    AdmUser().ShownCaption.clear();
    // An empty list marked as read keeps the start from looking for actions in the files above,
    // one of which does not exist.
    SetActions(true, {});
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    EXPECT_EQ(Host.WindowCaption, "Талвек - Склад");
}

TEST_F(SessionTest, SessionSwitchesAndTheDateFormat)
{
    const TFormatSettings saved = FormatSettings();
    // AutoStruct is "2" on purpose: a number other than 0 switches it on, while "0" leaves MS2000
    // off.
    Params.Values = {{"kfg_NewRights", "1"}, {"kfg_UseRoundN", "1"}, {"kfg_AutoStruct", "2"}, {"kfg_MS2000", "0"}};
    AdmUser().ReadSessionParameters();
    const TSessionSwitches& s = SessionSwitches();
    EXPECT_TRUE(s.NewRights);
    EXPECT_TRUE(s.UseRoundN);
    // The rounding switch is held in two places, the session's record and the one that
    // RoundValue() follows; the reading has to set both.
    EXPECT_TRUE(UseRoundNSwitch());
    EXPECT_TRUE(s.AutoStruct);
    EXPECT_FALSE(s.MS2000);
    EXPECT_FALSE(s.DopAudit);
    // "cfg_ForceDateFm" absent counts as on.
    EXPECT_TRUE(s.ForceDateFm);
    EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(FormatSettings().DateSeparator, u'.');
    // Put back before the second reading, which forces nothing: a format left from the first would
    // fail the comparison below.
    FormatSettings() = saved;
    // The whole map is replaced, so kfg_UseRoundN is absent now, and the reading has to turn the
    // rounding switch off again.
    Params.Values = {{"cfg_ForceDateFm", "False"}};
    AdmUser().ReadSessionParameters();
    EXPECT_FALSE(SessionSwitches().ForceDateFm);
    EXPECT_FALSE(UseRoundNSwitch());
    EXPECT_EQ(FormatSettings().ShortDateFormat, saved.ShortDateFormat);
    FormatSettings() = saved;
    SetUseRoundNSwitch(false);
}

// The database administrator may turn the menu administrator's rescue line
// on or off while the session runs: the rights reload reads it anew.
TEST_F(SessionTest, TheRightsReloadReadsTheMenuRescueSwitchAnew)
{
    SetActions(true, {});
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    // Off after the start, as the parameter is absent there; the values below then come from the
    // reloads alone.
    EXPECT_FALSE(SessionSwitches().MAAccess);
    RegisterUserRightsReload();
    Params.Values = {{"kfg_MAAccess", "1"}};
    TService<IUserRightsReload>::Get().ReloadMenuRights();
    EXPECT_TRUE(SessionSwitches().MAAccess);
    // Turned back within the same session, to show that the reload can withdraw the switch as well
    // as give it.
    Params.Values = {{"kfg_MAAccess", "0"}};
    TService<IUserRightsReload>::Get().ReloadMenuRights();
    EXPECT_FALSE(SessionSwitches().MAAccess);
    ReleaseUserRightsReload();
}

// The logon binds the menu to the main window once; a window without a
// menu of the users' leaves it to a later one.
TEST_F(SessionTest, TheLogonBindsTheMenuToTheMainWindowOnce)
{
    SetActions(true, {});
    ASSERT_TRUE(AdmUser().StartSession(*Reg));
    // The host has no menu view yet, so the start must not mark the binding as done; otherwise the
    // window that comes later would stay without a menu.
    EXPECT_FALSE(GlobalMenuAdmin().Initialized);
    EXPECT_EQ(GlobalMenuAdmin().MainForm, nullptr);

    // The catalogues this test has none of are reported; the binding goes on.
    TCountingView window;
    Host.View = &window;
    Boxes.Boxes.clear();
    AdmUser().ReadSessionParameters();
    EXPECT_TRUE(GlobalMenuAdmin().Initialized);
    EXPECT_EQ(GlobalMenuAdmin().MainForm, &window);
    EXPECT_EQ(window.Shown, 1);
    // One message each for the queries and the business procedures, in this order. Neither keeps
    // the menu from being bound.
    ASSERT_EQ(BoxTexts().size(), 2) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(BoxTexts()[0].startsWith("Ошибка загрузки перечня запросов:\n")) << BoxTexts()[0].toStdString();
    EXPECT_TRUE(BoxTexts()[1].startsWith("Ошибка загрузки бизнес-процедур:\n")) << BoxTexts()[1].toStdString();
    // MB_ICONEXCLAMATION is made of two bits that other icons use singly, so the masked value is
    // compared with the whole constant.
    EXPECT_EQ(Boxes.Boxes[0].flags & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
    Boxes.Boxes.clear();

    // The next logon (a change of user) finds it bound.
    TCountingView other;
    // The menu is marked as bound, so the second window is neither taken nor shown, and the
    // catalogues are not reported again.
    Host.View = &other;
    AdmUser().ReadSessionParameters();
    EXPECT_EQ(GlobalMenuAdmin().MainForm, &window);
    EXPECT_EQ(window.Shown, 1);
    EXPECT_EQ(other.Shown, 0);
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('\n').toStdString();
    // The window is a local of this test and must not stay referenced by the global menu object.
    GlobalMenuAdmin().MainForm = nullptr;
}
