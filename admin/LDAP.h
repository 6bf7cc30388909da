#pragma once
// The directory client over OpenLDAP: the domain controller found by DNS
// (or named in the workstation settings), a SASL bind (GSSAPI with the
// user's Kerberos ticket by default), one-shot and paged searches, a user's
// groups, the comparison of directory names and the two base units kept in
// "talvek.ini". Every search opens its own connection and closes it.
#include "admin/DirectoryClient.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TLDAPAttribute {
public:
    explicit TLDAPAttribute(QString name) : Name(std::move(name)) {}
    virtual ~TLDAPAttribute() = default;

    QString Name;
    QStringList Values;

    void AddValue(const QString& value) { Values << value; }
    void AddValuesOf(const TLDAPAttribute& other) { Values << other.Values; }
};

class TLDAPEntry {
public:
    explicit TLDAPEntry(QString dn) : DN(std::move(dn)) {}
    virtual ~TLDAPEntry() = default;

    QString DN;
    std::vector<std::unique_ptr<TLDAPAttribute>> Attributes;

    void AddAttribute(std::unique_ptr<TLDAPAttribute> attribute) { Attributes.push_back(std::move(attribute)); }
    // The first attribute of that name, case ignored; none when missing.
    TLDAPAttribute* FindAttribute(const QString& name) const;
    // The first value of the attribute; empty when it has none.
    QString FirstValue(const QString& name) const;
    // "userPrincipalName", or "sAMAccountName" when that is empty.
    QString AccountName() const;
};

using TLDAPEntries = std::vector<std::unique_ptr<TLDAPEntry>>;

// The first entry with a value of the attribute equal to the given one
// (case ignored); none when no entry has it.
TLDAPEntry* FindEntryByValue(const TLDAPEntries& entries, const QString& attribute, const QString& value);

// A value written into a search filter as itself (RFC 4515): *, (, ), \ and
// NUL become \2a, \28, \29, \5c and \00.
QString EscapeFilterValue(const QString& value);

// The components of a distinguished name with their types, through the
// library's parser; false when the text is no distinguished name.
bool SplitDN(const QString& dn, QStringList& components);

// Whether two directory names are one object: the same components, every
// one of them, case ignored. The logon and the roles granted by groups ask
// this, never the prefix match of TLDAP::CompareNames.
bool SameDirectoryName(const QString& a, const QString& b);

// Where the domain's controllers are published: DNS SRV records and the
// host's own DNS domain. Tests put a double in its place.
class IDcResolver {
public:
    virtual ~IDcResolver() = default;
    // The target host names of the SRV records of the name, in the order of
    // priority; empty when there are none.
    virtual QStringList LookupSrv(const QString& name) = 0;
    virtual QString HostDomain() = 0;
};
// The resolver new clients use: the system's, or the one a test set
// (nullptr brings the system's back).
IDcResolver& DcResolver();
void SetDcResolver(IDcResolver* resolver);

// "talvek.ini" beside the program unless a test names another file.
QString DirectoryIniPath();
void SetDirectoryIniPath(const QString& path);

// The logon name of the system user (the POSIX login).
QString GetWindowsUserName();
// The directory name of the system user: the person whose sAMAccountName is
// his login; empty when no directory can say.
QString GetCurrentUserDN();

class TLDAP {
public:
    enum TScope { Base = 0, OneLevel = 1, Subtree = 2 };

    TLDAP();
    virtual ~TLDAP();
    TLDAP(const TLDAP&) = delete;
    TLDAP& operator=(const TLDAP&) = delete;

    // Locates the controller and builds the domain base, once per object:
    // the address of the workstation settings when one is set, else the
    // SRV records "_gc._tcp." and then "_ldap._tcp.dc._msdcs." of the host's
    // domain.
    bool FindDomainController();
    // Opens and binds a connection; raises on every failure.
    bool Connect();
    void Disconnect();

    TLDAPEntries Search(const QString& filter, const QString& base, int scope);
    TLDAPEntries SearchPaged(const QString& filter, const QString& base, int scope);
    TLDAPEntries SearchFromBase(const QString& filter);
    static void FreeEntries(TLDAPEntries& entries) { entries.clear(); }

    QString GetSearchBase();
    void SetSearchBase(const QString& base) { m_searchBase = base; }
    QString GetUserContainer();
    // Appends the distinguished names of the user's groups ("CN=" ones);
    // the user is a common name or a distinguished name. Always 1.
    int GetUserGroups(const QString& user, QStringList* groups);
    // 0 when the name matches the distinguished name component by
    // component as far as the name goes (a prefix match), else 1.
    static int CompareNames(const QString& name, const QString& dn);

    QString GetUserBaseUnit();
    QString GetGroupBaseUnit();
    void SetUserBaseUnit(const QString& unit);
    void SetGroupBaseUnit(const QString& unit);

    // The system user's distinguished name, asked of this object's
    // controller once; empty when the directory cannot say.
    QString CurrentUserDN();

    const QString& ControllerName() const { return m_controllerName; }
    const QString& ControllerAddress() const { return m_controllerAddress; }
    const QString& DomainName() const { return m_domainName; }
    const QString& DomainBase() const { return m_domainBase; }
    bool GlobalCatalog() const { return m_globalCatalog; }
    // The address the connection is opened on.
    QString ServerUri() const;
    // The SASL mechanism of the bind.
    QString Mechanism() const;
    // The library's code of the last failure; 0 after none.
    int LastError() const { return m_lastError; }

    // Where the running count of a paged search goes: the shared wait
    // window's status line unless a test looks at it.
    std::function<void(const QString&)> OnStatus;

    // The domain base of a DNS domain name: DC= for every piece.
    static QString MakeDomainBase(const QString& domain);

private:
    TLDAPEntries ReadEntries(void* message);
    [[noreturn]] void Fail(const QString& text, int code);
    void Status(const QString& text);

    bool m_located = false;
    int m_lastError = 0;
    QString m_controllerAddress;
    QString m_controllerName;
    QString m_domainName;
    bool m_globalCatalog = false;
    bool m_explicitAddress = false;
    void* m_ld = nullptr;
    QString m_domainBase;
    QString m_searchBase;
    QString m_userBaseUnit;
    QString m_groupBaseUnit;
    QString m_mechanism;
    bool m_userDNKnown = false;
    QString m_userDN;
};

// The directory as the logon, the role check and the access report ask it;
// lent at start-up. A workstation without a domain controller answers no
// name and no groups.
class TLdapDirectory : public IDirectoryClient {
public:
    QString GetCurrentUserDN() override;
    QStringList GetUserGroups(const QString& name) override;
    // Whole names, every component, case ignored.
    bool CompareNames(const QString& a, const QString& b) override { return SameDirectoryName(a, b); }
};

void RegisterDirectoryClient();
void ReleaseDirectoryClient();
