#pragma once
// The import of the users of a directory unit (optionally the members of one
// group) into the module's users: existing users are recognised by login and
// by directory name and left alone, every new one is stored at once, closed,
// and the result is a protocol of text lines.
#include "admin/LDAP.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TDescUser;

// The answers of TADImport::IsUserPresent for many entries at once: the
// users' logins and directory names indexed, so that an entry costs a few
// look-ups instead of a walk over every user. Users appended to the list
// after it was built are added with Add.
class TUserPresence {
public:
    TUserPresence();
    void Add(const TDescUser& user);
    bool IsUserPresent(const QString& login, const QString& dn, QString& reason) const;

private:
    std::vector<const TDescUser*> m_users;
    QHash<QString, int> m_logins;
    QHash<QString, int> m_names;
};

class TADImport {
public:
    // The declared length of "LOGIN" of the table description
    // "CFG_USERACCS", 30 when not positive.
    static int LoginLength();
    // The search filter with the group's members only when a group is given.
    static QString SearchFilter(const QString& group);
    // Whether a user of the list has the login (case ignored) or the
    // directory name; the reason names what was found.
    static bool IsUserPresent(const QString& login, const QString& dn, QString& reason);

    // Searches one level below the client's search base and adds the
    // entries; a failure is passed on with the users added so far kept and
    // listed in the protocol.
    void Run(TLDAP& ldap, const QString& group, int loginLength);
    // The protocol's head for the entries found.
    void Begin(const QString& base, const QString& group, int found);
    // One found entry: skipped, present or added.
    void AddEntry(const TLDAPEntry& entry, int loginLength);
    void AddEntry(const TLDAPEntry& entry, int loginLength, TUserPresence& presence);
    // The summary lines, when the protocol has entry lines.
    void Finish();

    QStringList Protocol;
    int Found = 0;
    int Added = 0;
    int Present = 0;
    int Skipped = 0;
};
