/*
 * Brings the user from the logon dialog to a set of open databases. LogonToDatabases loads the
 * alias list and runs up to three attempts; in each, ConnectAlias opens the usable aliases that
 * are not yet connected, SetupSession prepares Oracle and MS SQL sessions, and the main alias may
 * also pass a user check before the configuration parameters are opened. A logon that is given up
 * ends in TerminateApplication, except under directory logon. The termination flag shared by these
 * functions stops further dialogs while the calls unwind.
 */
#include "database/Logon.h"

#include "database/AliasEdit.h"

#include "common/DatabaseConnectSave.h"
#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "database/AliasMan.h"
#include "database/ConfigParams.h"
#include "database/DatFilePath.h"
#include "database/MainConnection.h"
#include "database/ServerError.h"
#include "database/ServerErrorView.h"
#include "platform/Paths.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kOracle = QStringLiteral("ORACLE");
const QString kMsSql = QStringLiteral("MSSQL");

// Set by TerminateApplication and read through ApplicationTerminating. The two scope classes below
// reset or restore it, so it tells of a pending request, not of a finished one.
bool g_terminating = false;

// The user check on the main connection while the configuration database
// is active: the logged-on user first (before any logon, the connection's
// own login), then up to three tries of the dialog.
void CheckMainConnectionUser(const QString& aliasName, TDatabase& database)
{
    ILogonUsers& users = TService<ILogonUsers>::Get();
    // The connection's login is the engine's account, which the users'
    // passwords need not know: the session's user proves himself again.
    QString storedUser;
    QString storedPassword;
    users.CurrentUser(storedUser, storedPassword);
    // Nobody has logged on yet: fall back to the login that ConnectAlias stored in the main
    // connection. It must be stored before this check runs.
    if (storedUser.isEmpty()) {
        const TDBDop* dop = MainConnection();
        storedUser = dop ? dop->UserName : QString();
        storedPassword = dop ? dop->Password : QString();
    }
    // Cleared first, so that a set flag afterwards comes from the password check that follows.
    users.SetPasswordExpired(false);
    bool ok = false;
    try {
        ok = users.CheckPassword(aliasName, storedUser, storedPassword);
    } catch (const Exception& e) {
        // The dialog that follows never comes back without a word.
        ShowExceptionMessage(&e);
        ok = false;
    }
    if (ok) {
        // A declined password change does not stop the stored user: ok stays true and the expired
        // flag stays set. In the dialog loop below a declined change fails the attempt instead.
        if (users.PasswordExpired() && users.ChangePassword(storedUser))
            users.SetPasswordExpired(false);
    } else {
        for (int attempt = 1; attempt <= 3 && !ok; ++attempt) {
            TLogonInfo logon;
            if (!users.LogonDialog(logon)) {
                // Cancelling closes the database and aborts; ConnectAlias catches EAbort and
                // reports no connection without an error message.
                database.Close();
                throw EAbort();
            }
            try {
                ok = users.CheckPassword(aliasName, logon.UserName, logon.Password);
                if (ok && users.PasswordExpired()) {
                    ok = users.ChangePassword(logon.UserName);
                    if (ok)
                        users.SetPasswordExpired(false);
                }
            } catch (const Exception& e) {
                // Errors of the first two tries are shown here; that of the third goes to the
                // caller, which shows it, so it must not be shown twice.
                if (attempt == 3) {
                    database.Close();
                    throw;
                }
                ShowExceptionMessage(&e);
            }
        }
    }
    // Reached with ok false when the last try was refused without an exception.
    if (!ok) {
        database.Close();
        throw Exception(QStringLiteral("При подключении к БД не удалось пройти аутентификацию"));
    }
}

}  // namespace

// ---------------------------------------------------------------- ending the program

ITerminateAction& EventLoopsEnd()
{
    // QCoreApplication::exit asks the event loops to end and returns at once. Code after
    // TerminateApplication therefore still runs and has to return by itself.
    static TFunctionHook<ITerminateAction> end([] {
        if (QCoreApplication::instance())
            QCoreApplication::exit(0);
    });
    return end;
}

// Clears the flag on entry and again on exit, so a termination asked for inside the scope does not
// reach the code after it.
TTerminateActionScope::TTerminateActionScope(ITerminateAction::Function action) : m_hook(std::move(action))
{
    g_terminating = false;
}

TTerminateActionScope::~TTerminateActionScope()
{
    g_terminating = false;
}

void TerminateApplication()
{
    // Set before the action runs, so that whatever the action calls or unwinds already sees the
    // program as terminating.
    g_terminating = true;
    if (ITerminateAction* action = TService<ITerminateAction>::Find())
        action->Call();
    else
        EventLoopsEnd().Call();
}

bool ApplicationTerminating()
{
    return g_terminating;
}

// Remembers the flag and puts an empty action in place. The destructor removes that action and
// restores the flag, which drops a request made in between but keeps one that was there before.
TKeepApplicationRunning::TKeepApplicationRunning() : m_wasTerminating(g_terminating)
{
    m_nothing.emplace([] {});
}

TKeepApplicationRunning::~TKeepApplicationRunning()
{
    m_nothing.reset();
    g_terminating = m_wasTerminating;
}

// ---------------------------------------------------------------- alias file

QString AliasIniPath()
{
    // Prefers the path under which the file is found; when there is none, the plain path is
    // returned so that a first save has a target.
    const QString path = DatFolder() + AliasIniName;
    const QString existing = FindExistingPath(path, QString());
    return existing.isEmpty() ? path : existing;
}

void SaveAliasIni()
{
    AliasMan().SaveToIni(AliasIniPath());
}

// ---------------------------------------------------------------- session settings

QStringList SessionSetupStatements(const QString& serverKind, bool ansiPadding)
{
    // Fixes how the server reads dates and numbers as text, whatever its own defaults: day before
    // month and, on Oracle, a point as decimal sign, a comma as group sign and binary sort order.
    // ANSI_PADDING decides whether columns created in the session keep trailing blanks. Other
    // server kinds get an empty list.
    if (serverKind == kOracle)
        return {QStringLiteral("alter session set NLS_DATE_FORMAT=\"DD.MM.YYYY\""),
                QStringLiteral("alter session set NLS_DATE_LANGUAGE=\"AMERICAN\""),
                QStringLiteral("alter session set NLS_NUMERIC_CHARACTERS=\".,\""),
                QStringLiteral("alter session set NLS_SORT=BINARY")};
    if (serverKind == kMsSql)
        return {QStringLiteral("set dateformat dmy\n") +
                (ansiPadding ? QStringLiteral("set ANSI_PADDING ON") : QStringLiteral("set ANSI_PADDING OFF"))};
    return {};
}

QString BuildSessionSetupSql(const TAliasInfo& info)
{
    // Script form of the same statements, parted by a line holding a slash: Oracle gives four
    // statements with three separators, MS SQL one batch with none.
    return SessionSetupStatements(GetAliasDbmsName(info.BdeAlias), info.ANSIPadding).join(QStringLiteral("\n/\n"));
}

// False means there was nothing to set up, not that something failed; a refused statement raises.
// ConnectAlias ignores the result.
bool SetupSession(const QString& aliasName, const QString& databaseName)
{
    if (aliasName.isEmpty())
        return false;
    TAliasInfo* info = AliasMan().FindAlias(aliasName);
    const QString kind = AliasServerKind(aliasName);
    if (kind != kOracle && kind != kMsSql)
        return false;
    TQuery query;
    query.DatabaseName = databaseName.isEmpty() ? aliasName : databaseName;
    if (kind == kOracle && info) {
        // USER_TABLES lists the tables of the logged-on user, so a hit means that this login owns
        // the schema and its name becomes OwnerBase. ConnectAlias relies on the answer when it
        // decides about synonyms.
        query.SetSQL(QStringLiteral("select table_name, user from user_tables where table_name='X_VALUE'"));
        query.Open();
        if (!query.IsEmpty()) {
            info->OwnerIsUser = true;
            info->OwnerBase = query.Fields(1)->AsString();
        }
        query.Close();
    }
    // Sent one by one, as the separator of the script form is not SQL. An alias without an entry
    // in the list counts as padding off.
    for (const QString& statement : SessionSetupStatements(kind, info && info->ANSIPadding)) {
        query.SetSQL(statement);
        query.ExecSQL();
    }
    return true;
}

// ---------------------------------------------------------------- connection

bool ConnectAlias(const QString& name, bool quiet, bool checkVersion)
{
    TAliasInfo* info = AliasMan().FindAlias(name);
    if (!info) {
        ShowMessageBox(QStringLiteral("Псевдоним '") + name +
                           QStringLiteral("' не найден в списке допустимых псевдонимов."),
                       QString(), MB_OK);
        return false;
    }
    bool connected = false;
    try {
        const bool main = name == MainAliasName;
        // The database object is made once and kept in the alias, so a later attempt reopens the
        // same object. For the main alias the main connection gets a plain pointer to it;
        // ownership stays with the alias.
        if (!info->Database) {
            info->Database = std::make_unique<TDatabase>();
            if (main) {
                if (TDBDop* dop = MainConnection())
                    dop->MainDatabase = info->Database.get();
                info->Database->DatabaseName = MainAliasName;
                DATABASE_CONNECT_SAVE::CopyDatabaseConnection(info->Database.get(), nullptr);
            }
        }
        info->OpenDatabase();
        if (info->Connected) {
            TDBDop* dop = MainConnection();
            // The first alias that connects supplies the main login if none is set yet;
            // CheckMainConnectionUser may need it further down.
            if (dop && dop->UserName.isEmpty()) {
                dop->UserName = info->Credentials.UserName;
                dop->Password = info->Credentials.GetPassword();
            }
            SetupSession(name, QString());
            if (AliasServerKind(name) == kOracle) {
                // Needs SetupSession to have run, as that is where an owning login is recognised.
                // A login that does not own the tables reaches them through synonyms.
                if (!info->OwnerIsUser)
                    info->CreateOracleSynonyms();
            } else {
                info->OwnerIsUser = true;
            }
            if (main && ConfigDatabaseActive()) {
                CheckMainConnectionUser(name, *info->Database);
                if (!OpenConfigParams(checkVersion))
                    info->Database->Close();
            }
            DATABASE_CONNECT_SAVE::MarkDatabaseLoggedOn(info->Database.get());
        }
        // Asks the database itself, because it may have been closed again since OpenDatabase when
        // the configuration parameters did not open.
        connected = info->Database->Connected();
    } catch (const EAbort&) {
        connected = false;
    } catch (const Exception& e) {
        ShowEngineError(QStringLiteral("Не установить связь с '") + info->BdeAlias + u'\'', e);
        connected = false;
    }
    info->Connected = connected;
    if (connected)
        return true;
    info->OwnerIsUser = false;
    // The quiet caller gets no settings window and no termination, and must handle the failure
    // itself.
    if (quiet)
        return false;
    // The connection may be mended in the database settings window.
    if (OpenDbSettings(0, name, true))
        return true;
    // The settings window may have asked for termination already; the check keeps the action from
    // running twice.
    if (!ApplicationTerminating())
        TerminateApplication();
    return false;
}

// ---------------------------------------------------------------- logon

QString LogonSplashPicture;

// True once all usable aliases are connected and the user is accepted. A database name given by
// the caller replaces the one behind the main alias.
bool LogonToDatabases(const QString& databaseName)
{
    TAliasMan& man = AliasMan();
    // The alias base is the table-types base, a bare DAT name resolved
    // through the configuration.
    man.AliasBaseName = QStringLiteral("TBLTYPES.DAT");
    const QString iniPath = AliasIniPath();
    man.LoadFromIni(iniPath);

    ILogonUsers& users = TService<ILogonUsers>::Get();
    QString lastUser;
    int attempts = 0;
    bool loggedOn = false;
    while (attempts < 3) {
        TLogonInfo logon;
        logon.Clear();
        // Termination is checked on both sides of the dialog, since it may be requested by a
        // failed ConnectAlias before it or while it is open. Leaving here does not count as an
        // attempt, so no failed logon is recorded.
        if (ApplicationTerminating() || !users.LogonDialog(logon) || ApplicationTerminating())
            break;
        lastUser = logon.UserName;
        ILogonSplash* splash = LogonSplashPicture.isEmpty() ? nullptr : TService<ILogonSplash>::Find();
        if (splash)
            splash->ShowSplash(LogonSplashPicture, nullptr);
        // Declared before the guard, which holds a reference to it and reads its final value on
        // every way out of the round.
        bool ok = true;
        // A failed attempt takes the splash down; after a logon it stays for
        // the rest of the session start.
        const auto hideSplash = qScopeGuard([splash, &ok] {
            if (splash && !ok)
                splash->HideSplash();
        });
        try {
            if (logon.Database != MainAliasName)
                SwitchMainAlias(man, logon.Database);
            RegisterLogonDescripts();
            const bool directory = users.DirectoryLogon();
            std::vector<TAliasEntry>& list = man.GetList();
            const bool sqlServer = IsSqlServerVersion(man);
            for (size_t i = 0; i < list.size() && ok; ++i) {
                TAliasInfo* info = list[i].Info.get();
                if (!info)
                    continue;
                // Clearing Connected makes the main alias go through ConnectAlias in each attempt,
                // while other aliases connected in an earlier attempt are skipped.
                if (!databaseName.isEmpty() && info->Name == MainAliasName) {
                    info->BdeAlias = databaseName;
                    info->Connected = false;
                }
                if (info->IsUsable(sqlServer) && !info->Connected)
                    ok = ConnectAlias(info->Name, directory, true);
            }
            if (ok) {
                // The user is checked after the databases are open; the pending data is stored
                // only for an accepted user.
                ok = users.CheckUser(logon);
                if (ok)
                    users.StorePendingModuleAdm();
            }
        } catch (const Exception& e) {
            // The engine's own text only after the user's words.
            if (EngineErrorLead(e).isEmpty())
                ShowExceptionMessage(&e);
            else
                ShowEngineError(QStringLiteral("Вход в систему не выполнен"), e);
            ok = false;
        }
        if (ok) {
            loggedOn = true;
            break;
        }
        // With directory logon a failure is final: it is recorded at once, and the function
        // returns without asking for termination.
        if (users.DirectoryLogon()) {
            users.WriteFailedLogon(lastUser);
            return false;
        }
        ++attempts;
    }
    if (loggedOn) {
        // The alias file is written when it did not exist yet; an existing one is left as it is.
        if (!QFileInfo::exists(iniPath))
            SaveAliasIni();
        if (!DatPathLogon().NoCfgFileRequired)
            if (IRoleListReport* report = TService<IRoleListReport>::Find())
                report->RegisterReport();
        return true;
    }
    // Three failed attempts are recorded under the last name entered; a cancelled dialog is not.
    if (attempts >= 3)
        users.WriteFailedLogon(lastUser);
    if (!ApplicationTerminating())
        TerminateApplication();
    return false;
}
