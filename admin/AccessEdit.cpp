#include "admin/AccessEdit.h"

#include "admin/EventLog.h"

using namespace Qt::StringLiterals;

void ClearAccessRecordUsers(TAccessMenuIt& record)
{
    record.Users.clear();
}

void CopyAccessRecord(const TAccessMenuIt& source, TAccessMenuIt& target)
{
    ClearAccessRecordUsers(target);
    target.Code = source.Code;
    target.ListKind = source.ListKind;
    target.DefaultParam = source.DefaultParam;
    target.Level = source.Level;
    for (const auto& user : source.Users)
        target.Users.push_back(std::make_unique<TAcsUser>(*user));
}

// ---------------------------------------------------------------- the item

TAccessEdit::TAccessEdit() : Record(std::make_unique<TAccessMenuIt>()) {}

void TAccessEdit::SelectFirst()
{
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    SelIndex = SelUsers.isEmpty() ? -1 : 0;
}

void TAccessEdit::Show()
{
    if (ActivatorItem) {
        ActivatorIndex = static_cast<int>(Activators.indexOf(Record->DefaultParam));
        if (ActivatorIndex < 0 && !Activators.isEmpty()) {
            ActivatorIndex = 0;
            Record->DefaultParam = Activators[0];
        }
    }
    SetListKind(Record->ListKind);
    AllUsers.clear();
    SelUsers.clear();
    // The users the users file knows; a listed one goes to the list.
    for (const auto& user : AdmUser().Users)
        if (user->Origin != uoDatabase)
            AllUsers << user->Login;
    for (const auto& entry : Record->Users) {
        for (const auto& user : AdmUser().Users) {
            if (user->Origin == uoDatabase || user->GUID != entry->GUID)
                continue;
            if (AllUsers.removeOne(user->Login))
                SelUsers << user->Login;
            break;
        }
    }
    SelectFirst();
    const bool admins = Record->ListKind == alkAdmins;
    AddEnabled = !admins && !AllUsers.isEmpty();
    RemoveEnabled = !admins && !SelUsers.isEmpty();
    Shown = true;
}

void TAccessEdit::SetListKind(int kind)
{
    Record->ListKind = static_cast<uint8_t>(kind);
    switch (kind) {
    case alkBlack:
        ListCaption = u"\"Черный\" список"_s;
        ActivatorShown = ActivatorItem;
        break;
    case alkWhite:
        ListCaption = u"\"Белый\" список"_s;
        ActivatorShown = false;
        break;
    default:
        ListCaption = u"Администраторы"_s;
        ActivatorShown = ActivatorItem;
        break;
    }
    if (!Shown)
        return;
    ClearAccessRecordUsers(*Record);
    AllUsers.clear();
    SelUsers.clear();
    if (kind != alkAdmins) {
        for (const auto& user : AdmUser().Users)
            AllUsers << user->Login;
        AddEnabled = !AllUsers.isEmpty();
        RemoveEnabled = false;
    } else {
        for (const auto& user : AdmUser().Users) {
            if (user->UserType == utAdministrator && !user->GUID.isNull()) {
                auto entry = std::make_unique<TAcsUser>();
                entry->GUID = user->GUID;
                entry->Level = aclFull;
                if (ActivatorItem)
                    entry->AccessParam = Record->DefaultParam;
                Record->Users.push_back(std::move(entry));
                SelUsers << user->Login;
            } else {
                AllUsers << user->Login;
            }
        }
        AddEnabled = false;
        RemoveEnabled = false;
    }
    SelectFirst();
}

void TAccessEdit::ChangeEvent(const QString& login)
{
    const TChangeUserEvent event(u"Изменен доступ пользователя "_s + login + u" к объекту "_s + Record->Code + u"."_s,
                                 QString());
    Events.WriteEvent(&event);
}

void TAccessEdit::Add()
{
    if (AllIndex < 0 || AllIndex >= AllUsers.size())
        return;
    const QString login = AllUsers[AllIndex];
    const TDescUser* user = AdmUser().UserByLogin(login);
    if (!user)
        return;
    auto entry = std::make_unique<TAcsUser>();
    entry->GUID = user->GUID;
    entry->Level = ActivatorItem || Record->ListKind == alkWhite ? aclFull : aclNone;
    entry->AccessParam = Record->DefaultParam;
    Record->Users.push_back(std::move(entry));
    AllUsers.removeAt(AllIndex);
    SelUsers << login;
    SelIndex = static_cast<int>(SelUsers.size()) - 1;
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    AddEnabled = !AllUsers.isEmpty();
    RemoveEnabled = true;
    ChangeEvent(login);
}

TAcsUser* TAccessEdit::SelectedEntry() const
{
    if (SelIndex < 0 || SelIndex >= SelUsers.size())
        return nullptr;
    const TDescUser* user = AdmUser().UserByLogin(SelUsers[SelIndex]);
    if (!user)
        return nullptr;
    for (const auto& entry : Record->Users)
        if (entry->GUID == user->GUID)
            return entry.get();
    return nullptr;
}

void TAccessEdit::Remove()
{
    TAcsUser* entry = SelectedEntry();
    if (!entry)
        return;
    const QString login = SelUsers[SelIndex];
    std::erase_if(Record->Users, [entry](const auto& e) { return e.get() == entry; });
    SelUsers.removeAt(SelIndex);
    AllUsers << login;
    SelIndex = SelUsers.isEmpty() ? -1 : 0;
    RemoveEnabled = !SelUsers.isEmpty();
    AddEnabled = true;
    ChangeEvent(login);
}

void TAccessEdit::SetActivator(int index)
{
    if (index < 0 || index >= Activators.size())
        return;
    ActivatorIndex = index;
    Record->DefaultParam = Activators[index];
}

// ---------------------------------------------------------------- one user

void TAcsUserEdit::Show()
{
    if (ActivatorItem) {
        ActivatorShown = true;
        HalfShown = false;
        ActivatorIndex = Entry ? static_cast<int>(Activators.indexOf(Entry->AccessParam)) : -1;
    } else {
        ActivatorShown = false;
        if (BlackList)
            FullShown = false;
        else
            VetoShown = false;
    }
    if (AuthAllowed && BlackList)
        FullShown = true;
    if (AdmList)
        VetoShown = true;
    if (NotTableForm) {
        HalfShown = false;
        FullCaption = u"Открыт"_s;
    }
    AuthEnabled = AuthAllowed && Entry && Entry->Level != aclNone;
}

void TAcsUserEdit::SetLevel(int level)
{
    if (Entry)
        Entry->Level = static_cast<int8_t>(level);
    AuthEnabled = AuthAllowed && level != aclNone;
}

void TAcsUserEdit::SetActivator(const QString& text)
{
    if (Entry)
        Entry->AccessParam = text;
}

void TAcsUserEdit::SetRecordAuth(bool on)
{
    if (Entry)
        Entry->RecordAuth = on;
}
