#pragma once
// The user session of a program with an armed logon component: its start
// (logon, checks of the menu file, the users file and the description
// version, the session switches, the working branch, the preparatory
// actions), the change of user and the exit hook that runs the final
// actions. The main window and the parts built later are reached through
// services; a missing one skips its step and grants nothing.
#include "common/Service.h"

#include <QString>

#include <functional>

class IMainMenuView;

class QObject;
class TCustMenuItem;

// Session modes of the preparatory and final actions.
enum : int {
    smProgramStart = 0,
    smProgramExit = 1,
    smUserStart = 2,
    smUserEnd = 3,
};
// Texts an action leaves that steer the session.
inline constexpr const char* kExitApplication = "EXIT_APPLICATION";
inline constexpr const char* kBreakActions = "BREAK";
inline constexpr const char* kNoChangeUser = "NOCHANGE_USER";

// The text after "Подготовительная операция " for a mode.
QString SessionModeText(int mode);

// The session switches, read after every logon.
struct TSessionSwitches {
    bool NewRights = false;
    bool MAAccess = false;
    bool UseRoundN = false;
    bool DopAudit = false;
    bool RepExelNum = false;
    bool RepSlow2007 = false;
    bool BPRefresh = false;
    bool MNRefresh = false;
    bool MS2000 = false;
    bool AutoCreate = false;
    bool AutoStruct = false;
    bool ForceDateFm = true;
};
TSessionSwitches& SessionSwitches();
// "kfg_MAAccess" read anew: the database administrator may change it while
// the session runs, and the menu's rights follow it at once.
void ReadMenuRescueSwitch();

// The main window's close query: sets canClose false to keep it open.
using TCloseQuery = std::function<void(QObject* sender, bool& canClose)>;

// What the session needs of the program's main window.
class ISessionHost {
public:
    static QString ServiceName() { return QStringLiteral("Главное окно сеанса"); }
    static constexpr bool Optional = true;
    virtual ~ISessionHost() = default;
    // Windows still open inside the main window.
    virtual int OpenChildWindows() = 0;
    // The main window's close-query handler, which the session replaces.
    virtual TCloseQuery& CloseQuery() = 0;
    virtual QString Caption() = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual QString ApplicationTitle() = 0;
    virtual void SetApplicationTitle(const QString& title) = 0;
    // Builds the main menu anew (after a change of user).
    virtual void BuildMainMenu() = 0;
    // The main window's menu bar and tool panels for the menu to be bound
    // to at logon; null when the window shows no menu of the users'.
    virtual IMainMenuView* MainMenuView() { return nullptr; }
};

// Runs one preparatory or final action as a menu item; the text it leaves.
// Without a runner no action runs.
class IMenuActionRunner : public IHook<QString, TCustMenuItem&> {
public:
    static QString ServiceName() { return QStringLiteral("Выполнение пункта меню"); }
    static constexpr bool Optional = true;
};

// A set-up step other modules register; called after each successful start.
class TAdmUserSetupItem {
public:
    explicit TAdmUserSetupItem(std::function<void()> event) : OnSetup(std::move(event)) {}
    virtual ~TAdmUserSetupItem() = default;
    std::function<void()> OnSetup;
};

// Audit event 0: the logon.
void WriteLogonEvent();

// Lends the session start to the logon component and the role
// configuration to the logon.
void RegisterSessionServices();
void ReleaseSessionServices();
