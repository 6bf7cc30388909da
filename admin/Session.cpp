/*
 * Runs a user's session from logon to exit. StartSession logs on, probes the menu and users files,
 * checks the description versions, reads the switches and the branch, calls the registered set-up
 * steps, installs ExitHook and runs the preparatory actions. ChangeUser takes much of the same
 * path for a new user once the old one's closing actions have run, and ExitHook runs the final
 * actions when the main window asks to close. The steps share Current, the session switches and
 * the action lists with their HasRun marks. A failed start or change ends the program instead of
 * leaving it half logged on.
 */
#include "admin/Session.h"

#include "admin/AdmUser.h"
#include "admin/AdminRequests.h"
#include "admin/BranchData.h"
#include "admin/ConfigAssignments.h"
#include "admin/DirectoryClient.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "admin/RoundSwitch.h"
#include "admin/UserReg.h"
#include "admin/VspAct.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "common/Version.h"
#include "common/WaitBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "database/AppConfiguration.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "database/ConfigVersion.h"
#include "database/DatabaseServices.h"
#include "database/DatFilePath.h"
#include "database/DatPathsEditor.h"
#include "database/Logon.h"
#include "database/MainConnection.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QObject>
#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kDeniedCaption = u"Отказано в доступе"_s;
const QString kImpossible = u"\nРабота программы невозможна..."_s;

// An Exception carries its text in Message(), so the cast is tried first; other exceptions give
// what(), read as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

ISessionHost* Host()
{
    return TService<ISessionHost>::Find();
}

// The logon's way to the paths window: closing it ends the program.
void OpenDatPathSettings()
{
    EditDatFilePaths(true, false, true);
}

// An integer switch: a missing parameter reads as off.
bool Switch(const char* designation)
{
    int value = 0;
    return ReadConfigInteger(QLatin1String(designation), value) && value != 0;
}

// Boolean parameters are stored as "True"/"False"; older rows hold numbers.
bool LogicalSwitch(const char* designation, bool defaultValue)
{
    QString text;
    if (!ReadConfigString(QLatin1String(designation), text))
        return defaultValue;
    text = text.trimmed();
    if (text.isEmpty())
        return defaultValue;
    if (text.compare(u"True"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False"_s, Qt::CaseInsensitive) == 0)
        return false;
    bool number = false;
    const int value = text.toInt(&number);
    return number ? value != 0 : defaultValue;
}

// Whether an action of the list is due in the mode.
bool ActionDue(const TVspActItem& item, int mode)
{
    // HasRun is set by RunActions after the call; ChangeUser clears it for the final list, which
    // makes run-once final actions due again.
    if (item.RunOnce && item.HasRun)
        return false;
    // 0 fits every session mode, 1 the program's start and exit, 2 a user's start and end. An
    // action with 2 is skipped at smProgramStart and runs at smUserStart; an unknown value is
    // never due.
    switch (item.ChangeUserMode) {
    case 0: return true;
    case 1: return mode == smProgramStart || mode == smProgramExit;
    case 2: return mode == smUserStart || mode == smUserEnd;
    default: return false;
    }
}

// The start's splash window, through the window library's lender; nothing
// without a picture or a lender.
class TSplash {
public:
    // Up already: the logon or the start put it up before.
    TSplash(const QString& picture, QObject* over, bool upAlready = false)
        : m_service(picture.isEmpty() ? nullptr : TService<ILogonSplash>::Find()), m_picture(picture), m_over(over)
    {
        if (m_service && !upAlready)
            m_service->ShowSplash(m_picture, m_over);
        // With upAlready nothing is shown, yet the object counts the splash as up, so its Hide can
        // take down a picture that another object put there.
        m_up = m_service != nullptr;
    }
    // Not copyable: each copy would keep its own idea of whether the splash is up and could hide
    // or show it a second time.
    TSplash(const TSplash&) = delete;
    TSplash& operator=(const TSplash&) = delete;

    bool Shown() const { return m_up; }
    void Hide()
    {
        // A repeated Hide does nothing, so error paths may call it freely before the common one at
        // the end of StartSession.
        if (!m_up)
            return;
        m_service->HideSplash();
        m_up = false;
        m_hidden = true;
    }
    // Up again when it was taken down here.
    void ShowAgain()
    {
        if (!m_hidden)
            return;
        m_service->ShowSplash(m_picture, m_over);
        m_up = true;
        m_hidden = false;
    }

private:
    // Null without a picture or a lender; m_up and m_hidden then stay false, which keeps Hide and
    // ShowAgain off the null pointer. There is no destructor that hides: a splash still up when
    // the object goes out of scope stays up.
    ILogonSplash* m_service;
    QString m_picture;
    QObject* m_over;
    bool m_up = false;
    bool m_hidden = false;
};

} // namespace

QString SessionModeText(int mode)
{
    switch (mode) {
    case smProgramStart: return u" после старта программы."_s;
    case smProgramExit: return u" перед завершением программы."_s;
    case smUserStart: return u" в начале сеанса нового пользователя."_s;
    case smUserEnd: return u" в конце сеанса перед сменой пользователя."_s;
    default: return {};
    }
}

// One shared set, created on first use and handed out by reference. ReadSessionParameters
// overwrites it at each logon, so code that copies a value keeps the old user's setting.
TSessionSwitches& SessionSwitches()
{
    static TSessionSwitches switches;
    return switches;
}

void WriteLogonEvent()
{
    WriteNumberedEvent(0, QString(), QString(), QString(), QString());
}

// ---------------------------------------------------------------- start

bool TAdmUser::StartSession(TUserReg& reg)
{
    // A suppressed start counts as a success, though no logon, check or action has run.
    if (reg.SuppressStart())
        return true;
    // The splash stands through the start; the logon keeps it up while it
    // connects.
    TSplash splash(reg.SplashPicture, reg.parent());
    const QString logonPicture = LogonSplashPicture;
    LogonSplashPicture = reg.SplashPicture;
    // The logon finds its picture in the shared LogonSplashPicture, so it is swapped for the
    // length of this call. The guard puts the former value back on every way out, exceptions
    // included.
    const auto restorePicture = qScopeGuard([&logonPicture] { LogonSplashPicture = logonPicture; });
    bool ok = false;
    try {
        ok = TService<IDatabaseServices>::Get().LogonToDatabases(QString());
        if (ok) {
            const QString menuFile = GlobalMenuAdmin().GetFileName();
            {
                TConfigBase menu;
                if (!menu.OpenReadOnly(true, menuFile, false, u"ME"_s, 0)) {
                    splash.Hide();
                    ShowMessageBox(u"Не могу открыть файл меню "_s + menuFile + u"."_s + kImpossible, QString(),
                                   MB_OK | MB_ICONEXCLAMATION);
                    ok = false;
                } else if (!ConfiguredCaption.isEmpty() || !ConfiguredTitle.isEmpty()) {
                    // The open above was a probe that the file can be read. ReadTitles opens the
                    // menu files itself, so this one is let go first.
                    menu.Close();
                    QString caption, title;
                    ReadTitles(caption, title);
                    if (!caption.isEmpty() || !title.isEmpty())
                        ApplyTitles(caption, title);
                }
            }
            if (ok) {
                const QString usersFile = GetUsersFileName();
                TConfigBase users;
                if (!users.OpenReadOnly(true, usersFile, false, u"ME"_s, 0)) {
                    splash.Hide();
                    ShowMessageBox(u"Не могу открыть файл настроек пользователей "_s + usersFile + u"."_s + kImpossible,
                                   QString(), MB_OK | MB_ICONEXCLAMATION);
                    ok = false;
                } else {
                    users.Close();
                    WriteLogonEvent();
                }
            }
        }
        if (ok)
            ok = CheckDatVersion(splash.Shown());
        // Refusing the new password fails the start. The flag is cleared in either case, so the
        // demand does not carry over to a later logon.
        if (ok && MustChangePassword) {
            ok = EditPassword(Current);
            MustChangePassword = false;
        }
    } catch (const std::exception& e) {
        splash.Hide();
        ShowExceptionMessage(&e);
        ok = false;
    }
    bool branchRefused = false;
    // What follows the logon reads more of the configuration (the menu, the
    // branches, the actions' files): a file it cannot read fails the start
    // with its message, as the logon's own do.
    auto afterLogon = [&splash](const std::function<void()>& step) {
        try {
            step();
            // True means that the step did not throw, not that its answer was favourable; a
            // refused branch is therefore carried out through branchRefused. An EAbort fails the
            // start without a message.
            return true;
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            splash.Hide();
            ShowExceptionMessage(&e);
        }
        return false;
    };
    if (ok)
        ok = afterLogon([&] {
            ReadSessionParameters();
            branchRefused = !CheckBranchAccess();
        }) && !branchRefused;
    if (ok)
        ok = afterLogon([&] {
            if (reg.OnAfterReg)
                reg.OnAfterReg(&reg);
            for (const auto& item : SetupItems)
                if (item->OnSetup)
                    item->OnSetup();
        });
    splash.Hide();
    HideWaitWindow();
    ISessionHost* host = Host();
    if (!ok) {
        // A failed start drops the window's close handler, so closing the window runs no final
        // actions and writes no exit event for a session that never began.
        if (host)
            host->CloseQuery() = nullptr;
        m_exitHookInstalled = false;
        // The branch check ends the program itself.
        if (!branchRefused)
            TerminateApplication();
        return false;
    }
    // The hook goes in once. A second installation would save the hook itself as m_oldCloseQuery,
    // and ExitHook would then call itself without end. The handler holds this, so the object must
    // live as long as the window may call it.
    if (host && !m_exitHookInstalled) {
        m_oldCloseQuery = host->CloseQuery();
        host->CloseQuery() = [this](QObject* sender, bool& canClose) { ExitHook(sender, canClose); };
        m_exitHookInstalled = true;
    }
    QString steer;
    // Run after the hook is in place and the splash is down. An action list that cannot be read
    // ends the program just as a failed logon does.
    if (!afterLogon([&] { steer = RunActions(smProgramStart); })) {
        TerminateApplication();
        return false;
    }
    // A requested exit ends the program, but the start itself still reports success; the other
    // steering texts have no effect here beyond cutting the list short.
    if (steer == QLatin1String(kExitApplication))
        TerminateApplication();
    return true;
}

bool TAdmUser::CheckDatVersion(bool splashShown)
{
    TUserReg* reg = CurrentUserReg();
    // Taken down for a question, put up again when the session goes on.
    TSplash splash(splashShown ? LogonSplashPicture : QString(), reg ? reg->parent() : nullptr, true);
    // VerReg goes before the program's own version. It may hold a version accepted further down,
    // so a check at a later change of user compares with that one and does not ask again.
    const QString programText = reg && !reg->VerReg.isEmpty() ? reg->VerReg : ProgramVersionText();
    // Every configured DAT file first: an old one stops the session.
    const bool recorded = ConfigDatabaseActive();
    // Without an active configuration database there are no recorded versions to compare with, and
    // zeros are passed instead.
    GetDatFilePaths()->CheckFileVersions(programText, recorded ? DecodeVer(1) : 0, recorded ? DecodeVer(2) : 0);
    uint8_t datVersion = 0;
    {
        // The inner block destroys the base and its opener before any question below can lead to
        // the paths window.
        TConfigBase base;
        TCfgBaseOpen open(base, u"tblman.dat"_s, false, QString());
        if (!open)
            throw Exception(u"Не могу открыть файл tblman.dat"_s);
        QString typeCode;
        base.GetVersion(datVersion, typeCode);
    }
    const int program = ParseVersion(programText);
    // The parsed version is major * 256 + minor, and the DAT file stores just the low byte. For
    // 276 the minor is 20; a stored 19 is shown as 275 and stops the session, a stored 22 is shown
    // as 278 and leads to a question.
    const int minor = program % 256;
    const QString datText = VersionToText((program / 256) * 256 + datVersion);
    const bool administrator = Current.UserType == utAdministrator;
    if (datVersion < minor) {
        splash.Hide();
        const QString message = u"Версия описаний таблиц ("_s + datText + u")\nменьше версии программы ("_s +
                                programText + u").\n"_s;
        // Older descriptions stop the session whatever is answered. The administrator's question
        // merely offers the way to the paths window.
        if (administrator) {
            if (ShowMessageBox(message + u"Изменить настройку путей к DAT-файлам?"_s, QString(),
                               MB_YESNO | MB_ICONQUESTION) == IDYES)
                OpenDatPathSettings();
        } else {
            ShowMessageBox(message + u"Работа программы невозможна."_s, QString(), MB_OK | MB_ICONHAND);
        }
        return false;
    }
    if (datVersion > minor) {
        splash.Hide();
        const QString message = u"Версия описаний таблиц ("_s + datText + u") не соответствует версии программы ("_s +
                                programText + u")"_s;
        if (administrator) {
            TChoiceQuestion question;
            question.Caption = Host() ? Host()->ApplicationTitle() : QString();
            question.Question = message;
            question.Items = QStringList{u"Настраивать пути к DAT-файлам"_s, u"Имитировать режим новой версии"_s};
            const int choice = RequestChoice(question);
            // A negative choice means that the question was dismissed, which refuses the session.
            if (choice < 0)
                return false;
            if (choice == 0)
                OpenDatPathSettings();
        } else if (ShowMessageBox(message + u".\nИмитировать режим новой версии?"_s, QString(),
                                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            return false;
        }
        // Imitating the newer version means taking the DAT file's version as the program's own: in
        // VerReg for later checks and, where the version service is registered, in the program's
        // version text.
        if (reg)
            reg->VerReg = datText;
        if (TService<TProgramVersion>::Find())
            SetProgramVersionText(datText);
    }
    // Brings the splash back if a question took it down here; otherwise nothing happens. The
    // refusing returns above leave it hidden.
    splash.ShowAgain();
    return true;
}

bool TAdmUser::CheckConfiguration()
{
    return TService<IDatabaseServices>::Get().OpenConfigDB();
}

// ---------------------------------------------------------------- titles

void TAdmUser::ReadTitles(QString& caption, QString& title)
{
    // Titles are decoration: an error is shown and the caller goes on with whatever was read
    // before it.
    try {
        struct TFile {
            QString Name;
            int Priority;
        };
        std::vector<TFile> files;
        for (const QString& line : GlobalMenuAdmin().Files) {
            // A line is "name=priority", split at the last "=" so that the name may contain one:
            // "a=b=3" gives "a=b" with 3. No "=" or no number after it gives priority 0.
            const qsizetype eq = line.lastIndexOf(u'=');
            files.push_back({eq < 0 ? line : line.left(eq), eq < 0 ? 0 : line.mid(eq + 1).trimmed().toInt()});
        }
        // Highest priority first; the stable sort keeps files of equal priority in their listed
        // order.
        std::stable_sort(files.begin(), files.end(),
                         [](const TFile& a, const TFile& b) { return a.Priority > b.Priority; });
        for (const TFile& file : files) {
            // The first file that gives a caption or a title ends the search, so the two are never
            // mixed from different files.
            if (!caption.isEmpty() || !title.isEmpty())
                break;
            TConfigBase base;
            if (!base.OpenReadOnly(true, file.Name, false, QString(), 0))
                continue;
            const int titles = base.OpenCollection(-1, u"TITLES"_s, false);
            if (titles >= 0) {
                base.ReadString(titles, 1, caption);
                base.ReadString(titles, 2, title);
                base.CloseCollection(titles);
            }
            base.Close();
        }
    } catch (const std::exception& e) {
        ShowMessageBox(u"Ошибка при считывании заголовков:\n"_s + ErrorText(e), QString(),
                       MB_OK | MB_ICONHAND);
    }
}

void TAdmUser::ApplyTitles(const QString& caption, const QString& title)
{
    ISessionHost* host = Host();
    // ShownCaption remembers which text now stands in the window. The first call starts from the
    // configured one, a later call replaces what the previous one put in.
    if (ShownCaption.isEmpty())
        ShownCaption = ConfiguredCaption;
    if (ShownTitle.isEmpty())
        ShownTitle = ConfiguredTitle;
    // Just the known part of the window caption is replaced and the rest stays. The part must not
    // be empty, since QString::replace would insert the new caption around each character.
    if (!caption.isEmpty() && !ShownCaption.isEmpty()) {
        if (host)
            host->SetCaption(host->Caption().replace(ShownCaption, caption));
        ShownCaption = caption;
    }
    if (!title.isEmpty() && !ShownTitle.isEmpty()) {
        if (host)
            host->SetApplicationTitle(title);
        ShownTitle = title;
    }
}

// ---------------------------------------------------------------- switches

void ReadMenuRescueSwitch()
{
    SessionSwitches().MAAccess = Switch("kfg_MAAccess");
}

void TAdmUser::ReadSessionParameters()
{
    TSessionSwitches& s = SessionSwitches();
    s.NewRights = Switch("kfg_NewRights");
    ReadMenuRescueSwitch();
    // The menu is bound to the main window once; a window without a menu
    // of the users' leaves it unbound, so a later window can still take it.
    if (ISessionHost* host = Host())
        if (IMainMenuView* view = host->MainMenuView())
            GlobalMenuAdmin().Init(view);
    s.UseRoundN = Switch("kfg_UseRoundN");
    // The rounding switch lives in two places, here and in the process-wide atomic; both must be
    // set together or readers of each would disagree.
    SetUseRoundNSwitch(s.UseRoundN);
    s.DopAudit = Switch("kfg_DopAudit");
    s.RepExelNum = Switch("kfg_RepExelNum");
    s.RepSlow2007 = Switch("kfg_RepSlow2007");
    s.BPRefresh = Switch("cfg_BPRefresh");
    s.MNRefresh = Switch("cfg_MNRefresh");
    s.MS2000 = Switch("kfg_MS2000");
    s.AutoCreate = Switch("kfg_AutoCreate");
    s.AutoStruct = Switch("kfg_AutoStruct");
    s.ForceDateFm = LogicalSwitch("cfg_ForceDateFm", true);
    if (s.ForceDateFm) {
        FormatSettings().DateSeparator = u'.';
        FormatSettings().ShortDateFormat = u"dd/mm/yyyy"_s;
    }
}

// Chooses the working branch for Current, so it must run after the logon has set it. A refusal is
// final: it shows the reason, ends the program and hides the wait window, and callers must not end
// the program again.
bool TAdmUser::CheckBranchAccess()
{
    QString message;
    bool chosen = false;
    try {
        chosen = TBranchData::GetInstance().ChooseBranch(Current.Login, message, false);
    } catch (const Exception& e) {
        // A branch table that cannot be read stops the start.
        message = e.Message();
    }
    if (chosen)
        return true;
    if (message.isEmpty())
        message = u"Ошибка разграничения доступа к филиалам"_s;
    ShowMessageBox(message + u".\nРабота программы невозможна..."_s, QString(), MB_OK | MB_ICONINFORMATION);
    TerminateApplication();
    HideWaitWindow();
    return false;
}

// Looks up a configuration by computer, module, login and joined roles, and registers its DAT
// files. A negative id means that none fits: the paths stay and the result is false. Errors are
// shown here and do not reach the logon.
bool TAdmUser::ApplyRoleConfiguration()
{
    TUserReg* reg = CurrentUserReg();
    try {
        TAppConfiguration configuration(TAppConfiguration::ThisComputer(), reg ? reg->SCodReg : QString(),
                                        Current.Login);
        const int id = configuration.FindConfiguration(Current.JoinRoles());
        if (id < 0)
            return false;
        TDBDop* main = MainConnection();
        RegisterDatabaseDatFiles(id, main ? main->MainDatabase : nullptr);
    } catch (const std::exception& e) {
        // The paths stay as they are; the logon goes on.
        ShowMessageBox(u"Ошибка при считывании путей к метаданным:\n"_s + ErrorText(e), QString(),
                       MB_OK | MB_ICONHAND);
        ShowConfigBaseDBForm();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- actions

QString TAdmUser::RunActions(int mode)
{
    const bool preparatory = mode == smProgramStart || mode == smUserStart;
    TVspActItems& list = GlobalVspActions(preparatory);
    // Loaded on first use and before the runner is looked up, so an error in reading the list
    // reaches the caller even where no runner exists.
    if (!list.Loaded)
        LoadVspActions(list);
    IMenuActionRunner* runner = TService<IMenuActionRunner>::Find();
    if (!runner)
        return {};
    TWaitBox box;
    bool first = true;
    for (const TVspActItemPtr& item : list.Items()) {
        if (!ActionDue(*item, mode))
            continue;
        // The wait box gets its heading at the first action that is due, so a list with nothing to
        // run shows none.
        if (first) {
            box.Push(u"Подготовительная операция "_s + SessionModeText(mode));
            first = false;
        }
        box.SetStatus(item->Caption);
        item->Result = runner->Call(*item);
        // An exit request returns before HasRun is set; a break or a refused change of user marks
        // the action as run and then stops the list.
        if (item->Result == QLatin1String(kExitApplication))
            return item->Result;
        item->HasRun = true;
        if (item->Result == QLatin1String(kBreakActions) || item->Result == QLatin1String(kNoChangeUser))
            return item->Result;
    }
    return {};
}

// ---------------------------------------------------------------- change of user

void TAdmUser::ChangeUser()
{
    ISessionHost* host = Host();
    if (host && host->OpenChildWindows() > 0) {
        ShowMessageBox(u"Перед сменой пользователя надо закрыть все окна"_s, QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    bool ok = false;
    try {
        // The old user's closing actions come first, while Current is still that user, and may
        // call the change off before anything has been altered.
        if (RunActions(smUserEnd) == QLatin1String(kNoChangeUser))
            return;
        // Automatic logon and the directory name and groups belong to the old user and must not
        // carry over to the next logon.
        AutoLogon = false;
        DirectoryGroupsStale = true;
        DirectoryName.clear();
        DirectoryGroups.clear();
        ReloadUsers();
        QString userName = Current.Login;
        ok = ChangeUserDialog(userName, true);
        if (ok) {
            ConfigDB().Invalidate();
            // Descriptions the new user cannot work with end the change as
            // they end a start.
            ok = CheckDatVersion(false);
        }
        if (ok) {
            if (MustChangePassword) {
                const bool waitShown = IsWaitWindowShown();
                // ChangeUserDialog empties the user list when it finishes, so the list is loaded
                // again for the password editor. A wait window is hidden meanwhile and shown again
                // afterwards.
                ReloadUsers();
                if (waitShown)
                    HideWaitWindow();
                ok = EditPassword(Current);
                MustChangePassword = false;
                if (waitShown)
                    ShowWaitWindow(true);
            }
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        ok = false;
    }
    if (ok) {
        ReadSessionParameters();
        if (!CheckBranchAccess())
            return;
        // The menus are rebuilt after the switches and the branch are settled and before the new
        // user's own actions run.
        if (host)
            host->BuildMainMenu();
        // The menu bound to the main window follows the new user's rights.
        GlobalMenuAdmin().BuildMainMenu();
        TUserReg* reg = CurrentUserReg();
        if (reg && reg->OnAfterChange)
            reg->OnAfterChange(reg);
        if (RunActions(smUserStart) == QLatin1String(kExitApplication))
            TerminateApplication();
        // Run-once final actions become due again for the new user: one that ran at smUserEnd just
        // now can run at that user's end too.
        for (const TVspActItemPtr& item : GlobalVspActions(false).Items())
            item->HasRun = false;
    } else {
        // A cancelled or failed change cannot fall back to the old user, whose closing actions
        // have already run.
        TerminateApplication();
    }
    HideWaitWindow();
}

// Asks for a name and password until a logon succeeds, the user cancels or three tries are used
// up. Success replaces Current; userName returns the last name entered even on failure. The user
// list must be loaded before the call.
bool TAdmUser::ChangeUserDialog(QString& userName, bool /*loggedOn*/)
{
    TIniFile ini(UserSettingsPath());
    const QString lastBase = ini.ReadString(u"User"_s, u"LastBase"_s, QString());
    TLogonEntries entries;
    entries.UserName = userName;
    entries.Databases = QStringList{lastBase};
    entries.DatabaseFixed = true;
    const TUserReg* reg = CurrentUserReg();
    const QString module = reg ? reg->SCodReg : QString();
    bool logged = false;
    int attempts = 0;
    while (!logged) {
        // Three answered requests are allowed, unknown names and withdrawn users included. After
        // the third failure the next round finds attempts at 3, writes the event with the last
        // name and leaves; a cancel writes none.
        if (attempts >= 3) {
            WriteChangeAttemptLimitEvent(userName);
            break;
        }
        entries.Password.clear();
        if (!RequestLogon(entries))
            break;
        userName = entries.UserName;
        ++attempts;
        TDescUser* user = UserByLogin(userName);
        if (!user) {
            ShowMessageBox(u"Такого пользователя в системе нет"_s, kDeniedCaption, MB_OK | MB_ICONHAND);
            continue;
        }
        // A banned module is not asked about again: the exception leaves the loop, and ChangeUser
        // shows it and ends the program.
        if (!module.isEmpty() && user->BannedModules.contains(module))
            throw Exception(u"Пользователь не имеет права на запуск данного модуля"_s);
        if (user->UserType == utWithdrawn) {
            ShowMessageBox(u"Вы временно не допущены к работе с этой задачей"_s, kDeniedCaption, MB_OK | MB_ICONHAND);
            MustChangePassword = false;
            continue;
        }
        // A wrong password asks again on every server, also where the
        // check raises.
        bool passed = false;
        try {
            passed = CheckPassword(lastBase.isEmpty() ? MainAliasName : lastBase, userName, entries.Password);
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
        if (!passed)
            continue;
        // The password is stored before the assignment so that Current carries it. Current takes
        // the whole record now because ClearUsers below empties the list that user points into.
        user->Password = entries.Password;
        Current = *user;
        WriteLogonEvent();
        ini.WriteString(u"User"_s, u"LastName"_s, Current.Login);
        logged = true;
    }
    ClearUsers();
    LoadMenuRights();
    return logged;
}

// ---------------------------------------------------------------- exit

void TAdmUser::ExitHook(QObject* sender, bool& canClose)
{
    // The window's former handler speaks first. If it refuses to close, no final action runs and
    // no exit event is written.
    if (m_oldCloseQuery)
        m_oldCloseQuery(sender, canClose);
    // The close query is the window's event: nothing may leave it. Final
    // actions that cannot be read are told, and the program ends.
    if (canClose) {
        try {
            // A break keeps the window open. If an exception is thrown instead, canClose keeps its
            // true and the program closes.
            canClose = RunActions(smProgramExit) != QLatin1String(kBreakActions);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    // Only a program that really closes has exited.
    if (!canClose)
        return;
    const TExitEvent event;
    GlobalEventLog().WriteEvent(&event);
}

// ---------------------------------------------------------------- services

namespace {

class TSessionStart : public ISessionStart {
public:
    // The result can be dropped, as a failed start has already asked for the program's end.
    void StartSession(TUserReg& reg) override { AdmUser().StartSession(reg); }
};
TSessionStart g_sessionStart;

class TRoleConfiguration : public IRoleConfiguration {
public:
    // The user passed in is not used; the lookup goes by Current, which must therefore be set
    // before the logon calls this.
    void ApplyRoleConfiguration(const TDescUser&) override { AdmUser().ApplyRoleConfiguration(); }
};
TRoleConfiguration g_roleConfiguration;

} // namespace

void RegisterSessionServices()
{
    // The addresses of static objects are lent, so they stay valid while registered;
    // ReleaseSessionServices must pass the same ones.
    TService<ISessionStart>::Register(&g_sessionStart);
    TService<IRoleConfiguration>::Register(&g_roleConfiguration);
}

void ReleaseSessionServices()
{
    TService<ISessionStart>::Unregister(&g_sessionStart);
    TService<IRoleConfiguration>::Unregister(&g_roleConfiguration);
}
