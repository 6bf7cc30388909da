/*
 * Works directly on the shared vector AdmUser().Users, so additions, deletions and sorts here
 * change that list itself. The model keeps only a row number and values derived from that row's
 * user: the type index and two parallel role lists. Most edits go through AdmUser().SaveUser at
 * once, and those that alter the list end in FillGrid, which refreshes the derived values through
 * Select. Users that need a later store are marked by FillGrid in their Origin and SaveState
 * fields, and Leave looks for those marks, so Activate or another call of FillGrid has to come
 * before it.
 */
#include "admin/UserList.h"

#include "admin/BranchData.h"
#include "admin/EventLog.h"
#include "admin/RoleMan.h"
#include "common/MessageBox.h"
#include "platform/Exception.h"

#include <algorithm>

using namespace Qt::StringLiterals;

TDescUser* TUserListModel::User(int row) const
{
    // The pointer belongs to the shared list and dies with its entry. Null covers both "no
    // selection" (-1) and a row past the end, so callers test only for null.
    const auto& users = AdmUser().Users;
    return row >= 0 && row < static_cast<int>(users.size()) ? users[row].get() : nullptr;
}

int TUserListModel::RowOf(const QString& login) const
{
    for (int i = 0; i < Count(); ++i)
        if (User(i)->Login == login)
            return i;
    return -1;
}

void TUserListModel::Activate()
{
    // FillGrid selects the old row number in the reloaded list, which may now be another user,
    // hence the explicit move to the first row, or to -1 in an empty list.
    AdmUser().ReloadUsers();
    FillGrid();
    Select(Count() > 0 ? 0 : -1);
}

void TUserListModel::FillGrid()
{
    bool tableOnly = false;
    bool untyped = false;
    bool moduleKinds = false;
    QString noExpiry;
    for (const auto& user : AdmUser().Users) {
        if (user->Origin == uoDatabase) {
            tableOnly = true;
            if (user->UserType == utModuleUnset)
                untyped = true;
            // Replacing uoDatabase by 3 marks the user for Leave and keeps this branch from
            // running again on the next FillGrid, so the GUID is not renewed and the warning not
            // repeated.
            TAdmUser::NewGuid(user->GUID);
            user->Origin = 3;
        }
        // Must follow the block above: a user just marked with Origin 3 is left out here, so
        // table-only users are not counted again under the second warning.
        if (user->Origin != 3 && user->SaveState == 1) {
            moduleKinds = true;
            user->SaveState = 3;
        }
        if (user->ExpiryDate.isNull())
            noExpiry += user->Login + u' ';
    }
    Select(Current);
    if (tableOnly) {
        SaveTableOnlyUsers = true;
        QString text = u"Внимание! В списке есть пользователи, которые присутствуют только в таблице пользователей.\n"_s;
        if (untyped)
            text += u"По умолчанию для них установлен признак \"Доступ закрыт\". При необходимости, этот признак и\n"
                    u"другие атрибуты пользователя могут быть изменены.\n"_s;
        text += u"После выхода из формы эти пользователи будут сохранены в файле настроек пользователей."_s;
        ShowMessageBox(text, u" "_s, MB_OK | MB_ICONEXCLAMATION);
    }
    if (moduleKinds && AdmUser().HasModuleTable()) {
        SaveModuleKinds = true;
        ShowMessageBox(u"В списке есть пользователи, признак которых не сохранен в таблице пользователей.\nПосле "
                       u"выхода из формы признаки для этих пользователей будут сохранены в таблице пользователей."_s,
                       u" "_s, MB_OK | MB_ICONEXCLAMATION);
    }
    if (!noExpiry.isEmpty())
        ShowMessageBox(u"У пользователей "_s + noExpiry + u"не указана дата окончания действия пароля"_s, u" "_s,
                       MB_OK | MB_ICONEXCLAMATION);
}

void TUserListModel::Select(int row)
{
    Current = row;
    // Cleared before the null test, so an invalid row leaves no roles of the previous user behind.
    RoleLines.clear();
    RoleNames.clear();
    const TDescUser* user = User(row);
    if (!user) {
        TypeIndex = -1;
        RolesEditable = false;
        return;
    }
    // Turns a type into the radio index, which is one less: mapped type 3 gives index 2. An unset
    // type is shown as withdrawn, while the user's own field stays unset.
    TypeIndex = (user->UserType == utModuleUnset ? int(utWithdrawn) : int(MapUserType(user->UserType))) - 1;
    RolesEditable = user->ADIdent.isEmpty();
    for (const QString& name : user->Roles) {
        // A role the role manager does not find enters neither list, which keeps line n of both
        // lists the same role. StoreRoles writes RoleNames back whole, so such a role leaves the
        // user at the next store.
        const auto role = GlobalRoleMan().FindRole(name);
        if (!role)
            continue;
        RoleNames << name;
        RoleLines << name + u" - ["_s + role->Info.RoleDesc + u']';
    }
}

std::unique_ptr<TDescUser> TUserListModel::MakeUser(const QString& login, const QString& adIdent, int generalType,
                                                    const QString& fullName)
{
    auto user = std::make_unique<TDescUser>(uoFile);
    TAdmUser::NewGuid(user->GUID);
    user->Login = login;
    user->ADIdent = adIdent;
    user->FullName = fullName;
    user->UserType = utSimple;
    user->GeneralType = static_cast<uint8_t>(generalType);
    // The stored hash is that of an empty password: it starts expired, so
    // the first logon asks for a new one.
    user->ExpiryDate = QDateTime(QDate::currentDate().addDays(-1), QTime());
    return user;
}

QString TUserListModel::ExistsText(const QString& login, const TDescUser* user)
{
    QString text = u"Пользователь с идентификатором "_s + login + u" уже есть в списке"_s;
    if (user)
        text += u"\nНаименование:     "_s + user->FullName + u"\nИдентификатор AD: "_s + user->ADIdent;
    return text;
}

QString TUserListModel::AddUser(const TUserCard& card)
{
    TAdmUser& adm = AdmUser();
    const int found = adm.FindUser(card.Login);
    if (found >= 0)
        return ExistsText(card.Login, adm.Users[found].get());
    if (card.Login == u"TALVEK"_s)
        return ExistsText(card.Login, nullptr);
    // The type chosen on the card goes into GeneralType; UserType starts as utSimple whatever the
    // card says.
    adm.Users.push_back(MakeUser(card.Login, card.ADIdent, MapUserType(card.TypeIndex + 1), card.FullName));
    TDescUser& user = *adm.Users.back();
    adm.SaveUser(user, false);
    const TNewUserEvent event(card.Login);
    GlobalEventLog().WriteEvent(&event);
    FillGrid();
    // FillGrid keeps the old row, so the new user is looked up by login and selected afterwards.
    Select(RowOf(card.Login));
    return {};
}

QString TUserListModel::EditUser(const TUserCard& card)
{
    TDescUser* user = CurrentUser();
    if (!user)
        return {};
    const QUuid guid = user->GUID;
    const QString oldLogin = user->Login;
    // The GUID excludes the edited user, whose unchanged login would otherwise count as a
    // duplicate.
    for (const auto& other : AdmUser().Users)
        if (other->GUID != guid && other->Login == card.Login)
            return ExistsText(card.Login, nullptr);
    if (user->Login != card.Login &&
        ShowMessageBox(u"Изменение login существующего пользователя не допускается."_s, u" "_s,
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return {};
    TAdmUser& adm = AdmUser();
    // Has to be determined before the login is overwritten, as the comparison uses the old one.
    const bool current = user->Login == adm.Current.Login;
    user->Login = card.Login;
    user->FullName = card.FullName;
    // Only a new, non-empty identifier drops the roles: going from "" to "x" clears them, from "x"
    // to "" keeps them.
    if (!card.ADIdent.isEmpty() && card.ADIdent != user->ADIdent)
        user->Roles.clear();
    user->ADIdent = card.ADIdent;
    user->GeneralType = MapUserType(card.TypeIndex + 1);
    adm.SaveUser(*user, false);
    if (current) {
        adm.Current.Login = user->Login;
        adm.Current.FullName = user->FullName;
    }
    if (oldLogin != user->Login)
        TBranchData::GetInstance().CopyUserBranches(oldLogin, user->Login);
    FillGrid();
    return {};
}

bool TUserListModel::DeleteCurrent()
{
    TDescUser* user = CurrentUser();
    if (!user)
        return false;
    if (user->GUID == AdmUser().Current.GUID) {
        ShowMessageBox(u"Пользователь, в настоящее время работающий в системе, не может быть удалён"_s, u"Ошибка"_s,
                       MB_OK | MB_ICONHAND);
        return false;
    }
    if (ShowMessageBox(u"Вы действительно хотите удалить пользователя "_s + user->Login + u"?"_s,
                       u"Удаление пользователя"_s, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return false;
    // A copy, because erasing the entry destroys the object that user points to while the
    // predicate still compares.
    const QUuid guid = user->GUID;
    AdmUser().DeleteUser(guid);
    std::erase_if(AdmUser().Users, [&](const auto& u) { return u->GUID == guid; });
    // Deleting the last of five rows leaves Current at 4 with Count 4, so it moves to 3; deleting
    // the only user gives -1, which Select treats as no selection.
    if (Current >= Count())
        Current = Count() - 1;
    FillGrid();
    return true;
}

void TUserListModel::SetTypeIndex(int index)
{
    TDescUser* user = CurrentUser();
    if (!TypeFocused || !user)
        return;
    const uint8_t type = MapUserType(index + 1);
    if (type == user->UserType)
        return;
    // Built before the assignment below, since its text needs the old type; written only after
    // SaveUser has returned.
    const TChangeUserEvent event(u"Изменен признак пользователя "_s + user->Login,
                                 u"\""_s + UserTypeText(user->UserType) + u"\"=>\""_s + UserTypeText(type) + u'"');
    user->UserType = type;
    TypeIndex = index;
    AdmUser().SaveUser(*user, false);
    GlobalEventLog().WriteEvent(&event);
}

void TUserListModel::ByModules()
{
    TDescUser* user = CurrentUser();
    if (!user)
        return;
    const QString login = user->Login;
    const int before = AdmUser().GetModuleType(login);
    if (IModuleTypesForm* form = TService<IModuleTypesForm>::Find())
        form->Call(login);
    const int after = AdmUser().GetModuleType(login);
    if (after == before)
        return;
    // With a type of 3, TypeIndex becomes 2 and SetTypeIndex maps 3 again. With 0 the shown index
    // stays, and clearing UserType makes SetTypeIndex compare that index's type with 0 instead of
    // the former type.
    if (after != 0)
        TypeIndex = after - 1;
    else
        user->UserType = 0;
    const bool focused = TypeFocused;
    // SetTypeIndex ignores calls without focus, so the flag is forced for this one call and
    // restored even when storing throws.
    TypeFocused = true;
    try {
        SetTypeIndex(TypeIndex);
    } catch (...) {
        TypeFocused = focused;
        throw;
    }
    TypeFocused = focused;
}

void TUserListModel::SortByLogin()
{
    // Only the owning pointers move, so user objects stay where they are. Current remains a row
    // number: after the sort FillGrid shows whichever user now stands there. Equal logins keep
    // their previous relative order.
    std::stable_sort(AdmUser().Users.begin(), AdmUser().Users.end(),
                     [](const auto& a, const auto& b) { return CompareUsersByLogin(*a, *b) < 0; });
    FillGrid();
}

void TUserListModel::SortByName()
{
    std::stable_sort(AdmUser().Users.begin(), AdmUser().Users.end(),
                     [](const auto& a, const auto& b) { return CompareUsersByFullName(*a, *b) < 0; });
    FillGrid();
}

void TUserListModel::StoreRoles()
{
    TDescUser* user = CurrentUser();
    if (!user)
        return;
    user->Roles = RoleNames;
    AdmUser().SaveUser(*user, false);
}

bool TUserListModel::AddRole(const QString& role)
{
    const auto item = GlobalRoleMan().FindRole(role);
    // The duplicate test and the stored name use the role manager's own RoleName, not the
    // argument.
    if (!CurrentUser() || !RolesEditable || !item || RoleNames.contains(item->Info.RoleName))
        return false;
    const int limit = AdmUser().GetRoleNameLimit();
    // A name exactly at the limit passes: with a limit of 30, 30 characters are accepted and 31
    // refused.
    if (item->Info.RoleName.size() > limit) {
        ShowMessageBox(u"Роль не может быть назначена пользователю, так как длина имени роли превышает "_s +
                           QString::number(limit) + u" символов."_s,
                       u" "_s, MB_OK);
        return false;
    }
    RoleNames << item->Info.RoleName;
    RoleLines << item->Info.RoleName + u" - ["_s + item->Info.RoleDesc + u']';
    StoreRoles();
    return true;
}

void TUserListModel::DeleteRole(int line)
{
    if (line < 0 || line >= RoleNames.size() || !RolesEditable)
        return;
    if (ShowMessageBox(u"Удалить роль для данного пользователя?"_s, u"Внимание"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Both lists lose the same index, otherwise later deletions would hit the wrong role.
    RoleNames.removeAt(line);
    RoleLines.removeAt(line);
    StoreRoles();
}

void TUserListModel::Leave()
{
    TAdmUser& adm = AdmUser();
    if (SaveTableOnlyUsers)
        for (const auto& user : adm.Users)
            if (user->Origin == 3)
                adm.SaveUser(*user, false);
    // State 3 becomes 2 after the store, so a second Leave does not write the same type again.
    if (SaveModuleKinds)
        for (const auto& user : adm.Users)
            if (user->SaveState == 3) {
                adm.SetModuleType(user->Login, user->UserType);
                user->SaveState = 2;
            }
}

void TAdmUser::ShowUserList(const QString& parameter)
{
    // Does nothing when no window is registered, as the service is optional.
    if (IUserListWindow* window = TService<IUserListWindow>::Find())
        window->ShowUserList(parameter);
}
