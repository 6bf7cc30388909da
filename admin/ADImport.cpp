#include "admin/ADImport.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "admin/UserList.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

using namespace Qt::StringLiterals;

int TADImport::LoginLength()
{
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(u"CFG_USERACCS"_s);
    const TTblField* field = info ? info->FindFieldC("LOGIN") : nullptr;
    return field && field->Length > 0 ? field->Length : 30;
}

QString TADImport::SearchFilter(const QString& group)
{
    const QString member = group.isEmpty() ? QString() : u"(memberOf="_s + EscapeFilterValue(group) + u')';
    return u"(&(objectCategory=person)(objectClass=user)(cn=*)"_s + member + u')';
}

bool TADImport::IsUserPresent(const QString& login, const QString& dn, QString& reason)
{
    reason.clear();
    for (const auto& user : AdmUser().Users) {
        const bool sameLogin = user->Login.compare(login, Qt::CaseInsensitive) == 0;
        if (sameLogin)
            reason = u"присутствует в списке"_s;
        const bool sameName = !user->ADIdent.isEmpty() && TLDAP::CompareNames(user->ADIdent, dn) == 0;
        if (sameName) {
            if (!sameLogin)
                reason = u"идентификатор AD \""_s + dn + u"\" используется пользователем \""_s + user->Login + u'"';
            return true;
        }
        if (sameLogin) {
            reason = u"идентификатор AD \""_s + dn + u"\" отличается от сохраненного в списке \""_s + user->ADIdent
                     + u'"';
            return true;
        }
    }
    return false;
}

void TADImport::Begin(const QString& base, const QString& group, int found)
{
    Found = found;
    Protocol << u"Результаты импорта пользователей из AD."_s << u"Организационная единица пользователей: "_s + base
             << u"Группа AD: "_s + group << QString() << u"Найдено пользователей: "_s + QString::number(found);
    if (found > 0)
        Protocol << QString() << QString() << QString() << QString();
}

void TADImport::AddEntry(const TLDAPEntry& entry, int loginLength)
{
    QString login = entry.FirstValue(u"userPrincipalName"_s).left(loginLength);
    if (login.isEmpty())
        login = entry.FirstValue(u"sAMAccountName"_s).left(loginLength);
    if (login.isEmpty() || login == u"TALVEK"_s) {
        ++Skipped;
        return;
    }
    const QString& ident = entry.DN;
    QString name = entry.FirstValue(u"displayName"_s);
    if (name.isEmpty())
        name = login;
    QString reason;
    if (IsUserPresent(login, ident, reason)) {
        Protocol << login + u": "_s + reason;
        ++Present;
        return;
    }
    TAdmUser& adm = AdmUser();
    adm.Users.push_back(TUserListModel::MakeUser(login, ident, utWithdrawn, name));
    try {
        adm.SaveUser(*adm.Users.back(), false);
    } catch (...) {
        // A user that could not be stored is not in the list either.
        adm.Users.pop_back();
        throw;
    }
    ++Added;
    Protocol << login + u": добавлен"_s;
    const TNewUserEvent event(login);
    GlobalEventLog().WriteEvent(&event);
}

void TADImport::Finish()
{
    if (Protocol.size() > 8) {
        Protocol[5] = u"Добавлено пользователей: "_s + QString::number(Added);
        Protocol[6] = u"Присутствуют в списке: "_s + QString::number(Present);
        Protocol[7] = u"Пропущено записей: "_s + QString::number(Skipped);
    }
}

void TADImport::Run(TLDAP& ldap, const QString& group, int loginLength)
{
    const QString filter = SearchFilter(group);
    TLDAPEntries entries = ldap.SearchFromBase(filter);
    Begin(ldap.GetSearchBase(), group, int(entries.size()));
    for (const auto& entry : entries)
        AddEntry(*entry, loginLength);
    TLDAP::FreeEntries(entries);
}
