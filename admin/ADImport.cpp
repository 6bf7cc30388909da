/*
 * Turns the entries of a directory search into users of the module and keeps a text protocol of
 * the outcome. Run builds the filter, searches, has Begin write the protocol's head and passes the
 * entries one by one to AddEntry, which skips, reports or stores a user and counts the result.
 * Presence is looked up in an index that grows with the users added, so entries of one search are
 * checked against each other too. Finish writes the counts into lines that Begin reserved; it must
 * follow the last entry, and Run leaves that call to its caller.
 */
#include "admin/ADImport.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "admin/UserList.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <algorithm>

using namespace Qt::StringLiterals;

int TADImport::LoginLength()
{
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(u"CFG_USERACCS"_s);
    const TTblField* field = info ? info->FindFieldC("LOGIN") : nullptr;
    return field && field->Length > 0 ? field->Length : 30;
}

QString TADImport::SearchFilter(const QString& group)
{
    // The group name is escaped because characters such as parentheses would otherwise change the
    // filter's structure. An empty group adds no condition. memberOf matches direct membership, so
    // members of nested groups are not found.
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
        // A name match ends the walk even when the login differs; a login match ends it even when
        // the stored name is another or empty.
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

namespace {

const QChar kSeparator(0x1);

// The key of a directory name as CompareNames sees it: its components with
// "CN=" put before a bare name, case folded; the first n components only.
QStringList NameComponents(const QString& name, bool prefixed)
{
    QString full = name;
    if (prefixed && !full.startsWith(u"CN="_s, Qt::CaseInsensitive))
        full.prepend(u"CN="_s);
    QStringList parts;
    if (!SplitDN(full, parts))
        return {};
    for (QString& p : parts)
        p = p.toCaseFolded();
    return parts;
}

QString RawKey(const QString& name)
{
    // The leading separator keeps whole-name keys apart from component keys in the shared index,
    // and equal names match even where SplitDN fails.
    return kSeparator + name.toCaseFolded();
}

void Keep(QHash<QString, int>& index, const QString& key, int at)
{
    // Positions arrive in rising order, so refusing to overwrite keeps the first user of the list
    // for each key.
    if (!index.contains(key))
        index.insert(key, at);
}

}  // namespace

TUserPresence::TUserPresence()
{
    for (const auto& user : AdmUser().Users)
        Add(*user);
}

void TUserPresence::Add(const TDescUser& user)
{
    const int at = int(m_users.size());
    // Keeps the address, not a copy, so the user must outlive the index.
    m_users.push_back(&user);
    Keep(m_logins, user.Login.toCaseFolded(), at);
    if (user.ADIdent.isEmpty())
        return;
    Keep(m_names, RawKey(user.ADIdent), at);
    const QStringList parts = NameComponents(user.ADIdent, true);
    if (!parts.isEmpty())
        Keep(m_names, parts.join(kSeparator), at);
}

bool TUserPresence::IsUserPresent(const QString& login, const QString& dn, QString& reason) const
{
    reason.clear();
    // The first user, in list order, that matches by login or by name
    // decides, as in the walk over the list.
    const int byLogin = m_logins.value(login.toCaseFolded(), -1);
    int byName = m_names.value(RawKey(dn), -1);
    const QStringList parts = NameComponents(dn, false);
    QString prefix;
    // Tries each leading run of components: for CN=Ivanov,OU=Sales first cn=ivanov, then both
    // joined. A stored name that equals just the start of dn therefore matches, and the lowest
    // list position wins.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        prefix += (i ? QString(kSeparator) : QString()) + parts[i];
        const int at = m_names.value(prefix, -1);
        if (at >= 0 && (byName < 0 || at < byName))
            byName = at;
    }
    if (byLogin < 0 && byName < 0)
        return false;
    // A -1 means no match and must stay out of the minimum. With login at 4 and name at 2, user 2
    // decides and the identity is reported as taken; with login at 1 and name at 2, user 1 decides
    // and its stored identity is reported as different.
    const int first = byLogin < 0 ? byName : byName < 0 ? byLogin : std::min(byLogin, byName);
    const TDescUser& user = *m_users[size_t(first)];
    if (first == byName) {
        reason = first == byLogin ? u"присутствует в списке"_s
                                  : u"идентификатор AD \""_s + dn + u"\" используется пользователем \""_s
                                        + user.Login + u'"';
        return true;
    }
    reason = u"идентификатор AD \""_s + dn + u"\" отличается от сохраненного в списке \""_s + user.ADIdent + u'"';
    return true;
}

void TADImport::Begin(const QString& base, const QString& group, int found)
{
    Found = found;
    Protocol << u"Результаты импорта пользователей из AD."_s << u"Организационная единица пользователей: "_s + base
             << u"Группа AD: "_s + group << QString() << u"Найдено пользователей: "_s + QString::number(found);
    // The head fills indexes 0 to 4; these blanks reserve 5 to 7 for Finish and leave 8 as a gap.
    // This holds only if Protocol was empty before.
    if (found > 0)
        Protocol << QString() << QString() << QString() << QString();
}

void TADImport::AddEntry(const TLDAPEntry& entry, int loginLength)
{
    TUserPresence presence;
    AddEntry(entry, loginLength, presence);
}

void TADImport::AddEntry(const TLDAPEntry& entry, int loginLength, TUserPresence& presence)
{
    // Cut to length before the look-up, so that the login compared is the one that would be
    // stored.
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
    if (presence.IsUserPresent(login, ident, reason)) {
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
    // Indexed only after the save succeeded, so the index holds no address of a user popped above.
    presence.Add(*adm.Users.back());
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
    TUserPresence presence;
    for (const auto& entry : entries)
        AddEntry(*entry, loginLength, presence);
    TLDAP::FreeEntries(entries);
}
