#pragma once
// The administrator's list of the module's users without widgets: the
// grid's rows, the checks of a new or edited user card, deletion, the type,
// the roles and the deferred stores made when the list is left. The window
// library shows it ("Список пользователей") and forwards the clicks.
#include "admin/AdmUser.h"
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <memory>

// What a user card holds.
struct TUserCard {
    QString Login;
    QString FullName;
    QString ADIdent;
    int TypeIndex = 1;  // the radio index: type − 1
};

class TUserListModel {
public:
    // The users module's list, reloaded on activation.
    int Count() const { return static_cast<int>(AdmUser().Users.size()); }
    TDescUser* User(int row) const;
    TDescUser* CurrentUser() const { return User(Current); }

    int Current = -1;
    bool TypeFocused = false;
    bool SaveTableOnlyUsers = false;
    bool SaveModuleKinds = false;
    // Shown for the current row.
    int TypeIndex = -1;
    QStringList RoleLines;  // "role - [description]"
    QStringList RoleNames;
    bool RolesEditable = false;

    void Activate();
    // Notes the users of the table only and those without a module type or
    // an expiry date; shows the warnings.
    void FillGrid();
    void Select(int row);

    // A new user from the card; the error text ("Ошибка ввода") when the
    // login is taken, else empty.
    QString AddUser(const TUserCard& card);
    // The card of the current row stored; the error text when another user
    // has the login, empty otherwise. A changed login is asked about.
    QString EditUser(const TUserCard& card);
    // Asks and deletes the user of the current row; the logged-on user is
    // refused. True when deleted.
    bool DeleteCurrent();
    // The radio group changed (counts only while TypeFocused).
    void SetTypeIndex(int index);
    // "По модулям": the user's types per module in their table form; a
    // changed type of this module is stored and logged as the radio
    // group's own change.
    void ByModules();
    void SortByLogin();
    void SortByName();
    // The role added to the current user; false when it was not (already
    // there, or too long).
    bool AddRole(const QString& role);
    void DeleteRole(int line);
    // The deferred stores of leaving the list.
    void Leave();

    static std::unique_ptr<TDescUser> MakeUser(const QString& login, const QString& adIdent, int generalType,
                                               const QString& fullName);
    // The card's text for a user found by login.
    static QString ExistsText(const QString& login, const TDescUser* user);

private:
    void StoreRoles();
    int RowOf(const QString& login) const;
};

// The table form "CFG_USERACCS_M" of one login, shown modally; lent by the
// table-form windows. Without it the types are not shown.
class IModuleTypesForm : public IHook<void, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Типы пользователя по модулям"); }
    static constexpr bool Optional = true;
};

// The window of the user list; registered by the window library. The
// parameter "Частичный доступ" hides the options page.
class IUserListWindow {
public:
    static QString ServiceName() { return QStringLiteral("Список пользователей"); }
    static constexpr bool Optional = true;
    virtual ~IUserListWindow() = default;
    virtual void ShowUserList(const QString& parameter) = 0;
};
