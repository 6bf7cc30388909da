/*
 * Runs a real LDAP server and points the program's directory client at it. TSlapd writes schema,
 * configuration and LDIF into its folder, loads the data with slapadd, starts slapd and waits
 * until it accepts a connection; Ok() and Error then tell the outcome. TDirectoryScope hands the
 * server's Uri to the client through an ini file and puts a resolver double in place of DNS. A
 * test should check Ok() before it uses Uri, which is empty after a failure.
 */
#pragma once
// A directory for the tests and benchmarks: slapd on a temporary folder,
// reached through ldapi:// with SASL EXTERNAL, with a small schema of the
// directory's own attributes and an LDIF built here. One server per program,
// started on first use and stopped at exit.
#include "admin/LDAP.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <ldap.h>
#include <signal.h>

#include <memory>

namespace testslapd {

inline const QString kSlapd = QStringLiteral("/usr/sbin/slapd");
inline const QString kDomain = QStringLiteral("corp.example");
inline const QString kBase = QStringLiteral("dc=corp,dc=example");
inline const QString kStaff = QStringLiteral("ou=Staff,dc=corp,dc=example");
inline const QString kGroups = QStringLiteral("ou=Groups,dc=corp,dc=example");
inline const QString kBig = QStringLiteral("ou=Big,dc=corp,dc=example");
inline const QString kEmpty = QStringLiteral("ou=Empty,dc=corp,dc=example");

// "user" is auxiliary, so an entry can combine it with the structural class "person". memberOf is
// an ordinary attribute with many values here: the LDIF states it directly, and the server does
// not derive it from group members.
inline const char* kSchema = R"(
attributetype ( 1.3.6.1.4.1.99999.1.1 NAME 'sAMAccountName' EQUALITY caseIgnoreMatch SUBSTR caseIgnoreSubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.99999.1.2 NAME 'userPrincipalName' EQUALITY caseIgnoreMatch SUBSTR caseIgnoreSubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.99999.1.3 NAME 'memberOf' EQUALITY distinguishedNameMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 )
attributetype ( 1.3.6.1.4.1.99999.1.4 NAME 'objectCategory' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.99999.1.5 NAME 'displayName' EQUALITY caseIgnoreMatch SUBSTR caseIgnoreSubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
objectclass ( 1.3.6.1.4.1.99999.2.1 NAME 'user' SUP top AUXILIARY MAY ( sAMAccountName $ userPrincipalName $ memberOf $ objectCategory $ displayName ) )
objectclass ( 1.3.6.1.4.1.99999.2.2 NAME 'group' SUP top STRUCTURAL MUST cn MAY ( sAMAccountName $ memberOf $ objectCategory $ displayName $ member ) )
)";

// An empty upn, sam or display means that the entry lacks the attribute altogether.
struct TPerson {
    QString cn;
    QString upn;
    QString sam;
    QString display;
    QStringList memberOf;
};

// The people of OU=Staff: the cases of the look-ups and of the import.
inline QList<TPerson> StaffPeople()
{
    // Edge cases among the people: Ivanov's third group starts with "ou=" and has no entry;
    // Sidorov has no login name at all; "Star*(x)" holds characters that an LDAP filter must
    // escape, with Stark sharing its prefix; Service has a principal name without "@"; Longname
    // has 36 characters before the "@"; Operator carries the login of whoever runs the tests.
    const QString accountants = QStringLiteral("cn=Accountants,") + kGroups;
    const QString admins = QStringLiteral("cn=Admins,") + kGroups;
    return {
        {"Ivanov", "ivanov@corp.example", "ivanov", "Иванов Иван Иванович",
         {accountants, admins, QStringLiteral("ou=Weird,") + kBase}},
        {"Petrov", "", "petrov", "Петров Пётр", {accountants}},
        {"Sidorov", "", "", "Сидоров", {}},
        {"Star*(x)", "", "star", "Звезда", {admins}},
        {"Stark", "", "stark", "", {}},
        {"Service", "TALVEK", "talvek", "", {}},
        {"Longname", "averyveryverylongloginname_exceeding@corp.example", "longname", "Длинный", {}},
        {"Operator", "", GetWindowsUserName(), "Оператор", {admins}},
    };
}

inline QString Ldif(int bigUsers)
{
    QString t;
    auto entry = [&t](const QString& dn, const QStringList& lines) {
        t += QStringLiteral("dn: ") + dn + u'\n';
        for (const QString& l : lines)
            t += l + u'\n';
        // The blank line ends an LDIF record; without it the next entry would run into this one.
        t += u'\n';
    };
    // Parents come before their children: first the base, then the units, then the groups and
    // people below them.
    entry(kBase, {"objectClass: dcObject", "objectClass: organization", "dc: corp", "o: corp"});
    for (const char* ou : {"Staff", "Groups", "Big", "Empty"})
        entry(QStringLiteral("ou=%1,").arg(ou) + kBase,
              {"objectClass: organizationalUnit", QStringLiteral("ou: ") + ou});
    for (const char* g : {"Accountants", "Admins", "Star*(x)"})
        entry(QStringLiteral("cn=%1,").arg(g) + kGroups,
              {"objectClass: group", QStringLiteral("cn: ") + g, "objectCategory: group",
               QStringLiteral("sAMAccountName: ") + QString(g).toLower()});
    // The double colon marks a base64 value, which LDIF needs for text outside ASCII. The dn line
    // is written plainly, so a cn must be ASCII and free of characters special in a DN, such as a
    // comma. The sn drops the filter characters: "Star*(x)" gives "Starx".
    auto person = [&](const TPerson& p, const QString& ou) {
        QStringList lines{"objectClass: person", "objectClass: user", "cn:: " + p.cn.toUtf8().toBase64(),
                          "sn: " + QString(p.cn).remove('*').remove('(').remove(')'), "objectCategory: person"};
        // Directory strings may not be empty, so an absent value means no line instead of a blank
        // one.
        if (!p.upn.isEmpty())
            lines << "userPrincipalName: " + p.upn;
        if (!p.sam.isEmpty())
            lines << "sAMAccountName: " + p.sam;
        if (!p.display.isEmpty())
            lines << "displayName:: " + p.display.toUtf8().toBase64();
        for (const QString& m : p.memberOf)
            lines << "memberOf: " + m;
        entry(QStringLiteral("cn=") + p.cn + u',' + ou, lines);
    };
    for (const TPerson& p : StaffPeople())
        person(p, kStaff);
    for (int i = 1; i <= bigUsers; ++i) {
        // Padded to four digits, so the names sort in number order: 1 gives "user0001", 1180 gives
        // "user1180".
        const QString n = QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0'));
        person({n, n + QStringLiteral("@corp.example"), n, QStringLiteral("Пользователь ") + QString::number(i), {}},
               kBig);
    }
    return t;
}

class TSlapd {
public:
    QString Uri;
    QString Error;

    explicit TSlapd(int bigUsers)
    {
        // Leaves Uri empty and m_pid at 0, so Ok() is false and the destructor has nothing to
        // stop.
        if (!QFile::exists(kSlapd)) {
            Error = QStringLiteral("slapd is not installed (") + kSlapd + QStringLiteral("): scripts/install-deps");
            return;
        }
        const QString root = m_dir.path();
        // The mdb backend does not create its directory; slapadd would fail without it.
        QDir(root).mkdir(QStringLiteral("db"));
        Write(root + "/schema", kSchema);
        // core.schema comes first and supplies classes the LDIF uses, such as organizationalUnit
        // and person. Without "sizelimit unlimited" slapd stops a search at 500 entries, fewer
        // than OU=Big may hold. The map size of 104857600 bytes is 100 MB, and the access rule
        // lets clients read but not write.
        Write(root + "/slapd.conf",
              QStringLiteral("include /etc/ldap/schema/core.schema\ninclude %1/schema\npidfile %1/pid\n"
                             "modulepath /usr/lib/ldap\nmoduleload back_mdb\nsizelimit unlimited\n"
                             "database mdb\nsuffix \"dc=corp,dc=example\"\ndirectory %1/db\n"
                             "maxsize 104857600\naccess to * by * read\n")
                  .arg(root)
                  .toUtf8());
        Write(root + "/data.ldif", Ldif(bigUsers).toUtf8());
        QProcess add;
        // slapadd writes the database files directly, so it has to finish before the server opens
        // them; -q skips checks to load faster.
        add.start(QStringLiteral("/usr/sbin/slapadd"),
                  {"-q", "-f", root + "/slapd.conf", "-l", root + "/data.ldif"});
        if (!add.waitForFinished(60000) || add.exitCode() != 0) {
            Error = QStringLiteral("slapadd: ") + QString::fromUtf8(add.readAllStandardError());
            return;
        }
        const QString socket = root + "/ldapi";
        Uri = QStringLiteral("ldapi://") + QString::fromUtf8(QUrl::toPercentEncoding(socket));
        // Detached, so that stopping it at exit needs no event loop.
        QProcess server;
        server.setProgram(kSlapd);
        // With -d, even at level 0, slapd stays in the foreground and does not fork, so m_pid
        // remains the number of the server itself.
        server.setArguments({"-d", "0", "-f", root + "/slapd.conf", "-h", Uri});
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        if (server.startDetached(&m_pid)) {
            // Up within seconds; the bound is for a server that never comes.
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 30000) {
                // The socket file can exist before the server accepts connections, so a trial
                // connection is needed as well.
                if (QFile::exists(socket) && Answers())
                    return;
                // Signal 0 is not delivered and only tells whether the process exists; a server
                // that has died ends the wait early.
                if (::kill(pid_t(m_pid), 0) != 0)
                    break;
                QThread::msleep(10);
            }
        }
        // Reached when the start fails, the process dies or 30 seconds pass. m_pid is kept, so the
        // destructor still stops a server that was merely slow.
        Error = QStringLiteral("slapd did not start on ") + Uri;
        Uri.clear();
    }

    ~TSlapd()
    {
        if (m_pid <= 0)
            return;
        ::kill(pid_t(m_pid), SIGTERM);
        // The wait keeps the folder in place until the server has gone, since m_dir is removed
        // only after this body. After 30 seconds SIGKILL ends a server that ignores SIGTERM.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && ::kill(pid_t(m_pid), 0) == 0)
            QThread::msleep(10);
        if (::kill(pid_t(m_pid), 0) == 0)
            ::kill(pid_t(m_pid), SIGKILL);
    }

    bool Ok() const { return !Uri.isEmpty(); }

private:
    static void Write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

    // ldap_initialize() only prepares a handle; ldap_connect() opens the connection, with no bind.
    // The handle is released whether or not that succeeds.
    bool Answers() const
    {
        LDAP* ld = nullptr;
        if (ldap_initialize(&ld, Uri.toUtf8().constData()) != LDAP_SUCCESS)
            return false;
        int version = LDAP_VERSION3;
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        const bool ok = ldap_connect(ld) == LDAP_SUCCESS;
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return ok;
    }

    QTemporaryDir m_dir;
    qint64 m_pid = 0;
};

// The program's one server: 1,180 people in OU=Big, three pages.
inline TSlapd& Shared()
{
    // A failed start is not tried again: later calls get the same object with its Error.
    static TSlapd server(1180);
    return server;
}

// The domain as the host sees it, SRV answers included, for a test.
class TResolverDouble : public IDcResolver {
public:
    QString Domain = kDomain;
    QHash<QString, QStringList> Records;
    QStringList Asked;
    QStringList LookupSrv(const QString& name) override
    {
        // The name is noted even when Records has no answer for it, in which case the list
        // returned is empty.
        Asked << name;
        return Records.value(name);
    }
    QString HostDomain() override { return Domain; }
};

// Points every new client at the server (or another address) for the
// lifetime of the scope, through the workstation settings of a temporary
// "talvek.ini".
class TDirectoryScope {
public:
    TResolverDouble Resolver;
    QTemporaryDir Dir;
    QString IniPath;

    explicit TDirectoryScope(const QString& uri, const QString& mechanism = QStringLiteral("EXTERNAL"))
    {
        // An empty uri leaves the LDAPServer key out of the file, so a test can have a workstation
        // without a configured server.
        IniPath = Dir.filePath(QStringLiteral("talvek.ini"));
        TIniFile ini(IniPath);
        if (!uri.isEmpty())
            ini.WriteString(QStringLiteral("User"), QStringLiteral("LDAPServer"), uri);
        ini.WriteString(QStringLiteral("User"), QStringLiteral("LDAPMechanism"), mechanism);
        SetDirectoryIniPath(IniPath);
        SetDcResolver(&Resolver);
    }
    // Resets both settings to empty instead of restoring former ones, so scopes must not be
    // nested. It runs before Resolver and Dir are destroyed, while the global pointer is still
    // valid.
    ~TDirectoryScope()
    {
        SetDirectoryIniPath(QString());
        SetDcResolver(nullptr);
    }
};

}  // namespace testslapd

