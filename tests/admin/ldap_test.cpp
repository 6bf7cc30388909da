// The directory client on a slapd of its own: the controller by DNS, the
// bind, both searches, a user's groups, names compared, the base units of
// "talvek.ini" and the messages of each failure.
#include "TestSlapd.h"

#include "admin/LDAP.h"
#include "platform/Exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testslapd;

namespace {

// Turns a failure into a value that can be compared. A call that unexpectedly succeeds yields a
// marker no real message equals, so the check fails with a readable text; exceptions of other
// types pass through and fail the test themselves.
QString FailureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

QStringList Names(const TLDAPEntries& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e->DN;
    return out;
}

TEST(DirectoryNames, DomainBasesAndFilterValues)
{
    // The name is trimmed and split at its dots, one DC= for each part. An empty domain must give
    // an empty base, not a lone "DC=".
    const struct {
        const char* domain;
        const char* base;
    } bases[] = {
        {"corp.example.com", "DC=corp,DC=example,DC=com"},
        {"corp", "DC=corp"},
        {"", ""},
        {"  corp.example ", "DC=corp,DC=example"},
    };
    for (const auto& c : bases)
        EXPECT_EQ(TLDAP::MakeDomainBase(QString::fromUtf8(c.domain)), QString::fromUtf8(c.base)) << c.domain;

    // Characters with a meaning in a search filter become a backslash and two hex digits: "*" is
    // 2a, the brackets 28 and 29, the backslash 5c, the zero character 00. Commas and Cyrillic
    // letters stay as they are. The zero is joined in as a QChar because a string literal would
    // end at it.
    const struct {
        QString value;
        const char* escaped;
    } values[] = {
        {"Ivanov", "Ivanov"},
        {"*", "\\2a"},
        {"a(b)c", "a\\28b\\29c"},
        {"CN=Ivanov\\, Ivan,OU=x", "CN=Ivanov\\5c, Ivan,OU=x"},
        {QString("a") + QChar(0) + "b", "a\\00b"},
        {"Иванов", "Иванов"},
    };
    for (const auto& c : values)
        EXPECT_EQ(EscapeFilterValue(c.value), QString::fromUtf8(c.escaped)) << c.escaped;
}

TEST(DirectoryNames, CompareNamesPrefixAndWholeNames)
{
    const struct {
        const char* name;
        const char* dn;
        // 0 means a match and 1 none, as with strcmp. The name has to match the beginning of the
        // DN, ignoring case, blanks after commas and a missing "CN=". "Ivanov" therefore matches,
        // while "Ivanova" or a name longer than the DN does not.
        int prefix;   // TLDAP::CompareNames
        // Needs both names to agree from first part to last. The Admins row shows the difference:
        // with one more DC at the end the prefix still matches, but the names are not the same.
        // Two empty names are not the same either.
        bool whole;   // SameDirectoryName
    } cases[] = {
        {"ivanov", "CN=Ivanov,OU=Staff,DC=x", 0, false},
        {"CN=Ivanov,OU=Staff,DC=x,DC=y", "CN=Ivanov,OU=Staff", 1, false},
        {"", "", 0, false},
        {"Ivanov", "CN=Ivanov,OU=Staff,DC=corp,DC=example", 0, false},
        {"CN=Ivanov,OU=Staff", "CN=Ivanov,OU=Staff,DC=corp,DC=example", 0, false},
        {"cn=ivanov, ou=STAFF,dc=corp,dc=example", "CN=Ivanov,OU=Staff,DC=corp,DC=example", 0, true},
        {"CN=Ivanova,OU=Staff", "CN=Ivanov,OU=Staff", 1, false},
        {"Petrov", "CN=Ivanov,OU=Staff", 1, false},
        {"CN=Ivanov,OU=Staff", "", 1, false},
        {"CN=Admins,OU=Groups,DC=corp,DC=example", "CN=Admins,OU=Groups,DC=corp,DC=example,DC=evil", 0, false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name), dn = QString::fromUtf8(c.dn);
        EXPECT_EQ(TLDAP::CompareNames(name, dn), c.prefix) << c.name << " / " << c.dn;
        EXPECT_EQ(SameDirectoryName(name, dn), c.whole) << c.name << " / " << c.dn;
        // Same method name, opposite sense: TLdapDirectory answers true for equal names and
        // compares them whole, whereas TLDAP returns 0 for a matching prefix. Swapping one for the
        // other inverts the result.
        EXPECT_EQ(TLdapDirectory().CompareNames(name, dn), c.whole) << c.name;
    }
}

TEST(DirectoryNames, EntriesAndAttributes)
{
    TLDAPEntries list;
    for (const char* dn : {"CN=A", "CN=B"}) {
        auto e = std::make_unique<TLDAPEntry>(QString::fromUtf8(dn));
        auto a = std::make_unique<TLDAPAttribute>(QStringLiteral("sAMAccountName"));
        // "CN=A" without its first three characters, in lower case, gives "a". Both entries then
        // also receive "second", which the search by value below makes use of.
        a->AddValue(QString::fromUtf8(dn).mid(3).toLower());
        TLDAPAttribute more(QStringLiteral("x"));
        a->AddValuesOf(more);  // none to add
        more.AddValue(QStringLiteral("second"));
        a->AddValuesOf(more);
        // The attribute passes to the entry here and a is null afterwards, so its values have to
        // be added before.
        e->AddAttribute(std::move(a));
        list.push_back(std::move(e));
    }
    EXPECT_EQ(list[0]->FindAttribute("SAMACCOUNTNAME")->Values, QStringList({"a", "second"}));
    EXPECT_EQ(list[0]->FindAttribute("displayName"), nullptr);
    // Attribute names and values are both compared without regard to case: "B" finds the stored
    // "b". When several entries hold the value, as with "second", the first in the list is
    // returned.
    EXPECT_EQ(FindEntryByValue(list, "samaccountname", "B"), list[1].get());
    EXPECT_EQ(FindEntryByValue(list, "samaccountname", "second"), list[0].get());
    EXPECT_EQ(FindEntryByValue(list, "name", "a"), nullptr);
    // The list owns its entries, so pointers got from FindEntryByValue or FindAttribute are dead
    // after this call.
    TLDAP::FreeEntries(list);
    EXPECT_TRUE(list.empty());
}

// Which controller the SRV records name, and the port that follows.
TEST(DirectoryController, FoundThroughTheResolver)
{
    // With both records present the global catalogue wins, on port 3268; otherwise the domain
    // controller is taken, on port 389. The dot that ends a DNS name is cut from the address. In
    // the last row a record exists, but without a domain nothing is chosen.
    const struct {
        const char* gc;
        const char* dc;
        const char* domain;
        const char* uri;
        bool catalog;
        const char* base;
    } cases[] = {
        {"gc1.corp.example.", "dc1.corp.example", "corp.example", "ldap://gc1.corp.example:3268", true,
         "DC=corp,DC=example"},
        {"", "dc1.corp.example", "corp.example", "ldap://dc1.corp.example:389", false, "DC=corp,DC=example"},
        {"", "", "corp.example", "", false, ""},
        {"gc1", "", "", "", false, ""},
    };
    for (const auto& c : cases) {
        TDirectoryScope scope(QString(), QStringLiteral("GSSAPI"));
        const QString domain = QString::fromUtf8(c.domain);
        scope.Resolver.Domain = domain;
        if (*c.gc)
            scope.Resolver.Records["_gc._tcp." + domain] = QStringList{QString::fromUtf8(c.gc)};
        if (*c.dc)
            scope.Resolver.Records["_ldap._tcp.dc._msdcs." + domain] = QStringList{QString::fromUtf8(c.dc)};
        TLDAP ldap;
        // True even when no controller was found, so the result does not tell success. An empty
        // ServerUri() does, and Connect() is where the failure is raised.
        EXPECT_TRUE(ldap.FindDomainController());
        EXPECT_EQ(ldap.ServerUri(), QString::fromUtf8(c.uri)) << c.uri;
        EXPECT_EQ(ldap.GlobalCatalog(), c.catalog) << c.uri;
        EXPECT_EQ(ldap.DomainBase(), QString::fromUtf8(c.base)) << c.uri;
        EXPECT_EQ(ldap.Mechanism(), "GSSAPI");
        // Once per object.
        const int asked = scope.Resolver.Asked.size();
        ldap.FindDomainController();
        EXPECT_EQ(scope.Resolver.Asked.size(), asked);
        if (!*c.uri)
            EXPECT_EQ(FailureOf([&] { ldap.Connect(); }), "Не могу инициализировать LDAP");
    }
}

// The server is shared between the tests, while the scope that points the client at it is made
// anew for each one. The scope also carries the ini path and a folder of its own, so settings
// written by one test do not reach the next.
class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SLAPD(Shared());
        Scope = std::make_unique<TDirectoryScope>(Shared().Uri);
    }
    std::unique_ptr<TDirectoryScope> Scope;
};

TEST_F(DirectoryTest, OneShotSearchReadsItsAttributes)
{
    TLDAP ldap;
    const TLDAPEntries found =
        ldap.Search("(&(objectCategory=person)(objectClass=user)(cn=Ivanov))", kBase, TLDAP::Subtree);
    ASSERT_EQ(found.size(), 1u);
    const TLDAPEntry& e = *found.front();
    EXPECT_EQ(e.DN, "cn=Ivanov," + kStaff);
    QStringList names;
    for (const auto& a : e.Attributes)
        names << a->Name;
    // A directory server may return attributes in any order, so they are sorted before the
    // comparison.
    names.sort(Qt::CaseInsensitive);
    // "name" brings its subtypes cn and sn; the object classes are not asked for.
    EXPECT_EQ(names, QStringList({"cn", "displayName", "memberOf", "sAMAccountName", "sn", "userPrincipalName"}));
    EXPECT_EQ(e.FirstValue("displayname"), "Иванов Иван Иванович");
    // Three raw values, although GetUserGroups reports two groups for the same user: the third is
    // an organizational unit, which that method leaves out.
    EXPECT_EQ(e.FindAttribute("memberOf")->Values.size(), 3);

    // Attributes without values are not recorded.
    const TLDAPEntries sidorov = ldap.Search("(cn=Sidorov)", kStaff, TLDAP::OneLevel);
    ASSERT_EQ(sidorov.size(), 1u);
    EXPECT_EQ(sidorov.front()->FindAttribute("userPrincipalName"), nullptr);
    // A missing attribute is a null pointer from FindAttribute but an empty string from
    // AccountName(), so the latter can be used without a check.
    EXPECT_EQ(sidorov.front()->AccountName(), "");
    for (const auto& a : sidorov.front()->Attributes)
        EXPECT_FALSE(a->Values.isEmpty()) << a->Name.toStdString();

    // Scope 0 reads the object itself.
    EXPECT_EQ(Names(ldap.Search("(&(objectClass=*))", "cn=Petrov," + kStaff, TLDAP::Base)),
              QStringList({"cn=Petrov," + kStaff}));
}

TEST_F(DirectoryTest, PagedSearchCountsFiveHundredAPage)
{
    TLDAP ldap;
    QStringList status;
    ldap.OnStatus = [&](const QString& s) { status << s; };
    const TLDAPEntries found = ldap.SearchPaged("(&(objectCategory=person)(objectClass=user)(cn=*))", kBig, 1);
    EXPECT_EQ(found.size(), 1180u);
    // The status adds a full 500 for each page, whatever the page holds: 1180 entries come as 500,
    // 500 and 180, and the last figure still reads 1500. The closing empty string clears the line.
    EXPECT_EQ(status, QStringList({"Получено объектов: 500", "Получено объектов: 1000", "Получено объектов: 1500", ""}));
    // The paged list does not ask for the groups.
    EXPECT_EQ(found.front()->FindAttribute("memberOf"), nullptr);
    EXPECT_FALSE(found.front()->FirstValue("userPrincipalName").isEmpty());

    // SearchFromBase: one level below the set base, or below the container
    // of the system user (CN=Operator in OU=Staff) when none is set.
    ldap.SetSearchBase(kGroups);
    EXPECT_EQ(ldap.SearchFromBase("(&(objectCategory=group)(objectClass=group)(cn=*))").size(), 3u);
    // A second object, because the first keeps the base set above and would not fall back to the
    // user's container.
    TLDAP own;
    own.OnStatus = [](const QString&) {};
    EXPECT_EQ(own.CurrentUserDN(), "cn=Operator," + kStaff);
    EXPECT_EQ(GetCurrentUserDN(), "cn=Operator," + kStaff);
    EXPECT_EQ(own.GetUserContainer(), kStaff);
    // With no base set, the container is the current user's DN without its first part:
    // "cn=Operator," is cut off and kStaff remains.
    EXPECT_EQ(own.GetSearchBase(), kStaff);
    EXPECT_EQ(own.SearchFromBase("(&(objectCategory=person)(objectClass=user)(cn=*))").size(),
              size_t(StaffPeople().size()));
}

TEST_F(DirectoryTest, GroupsOfAShortNameAndOfADistinguishedName)
{
    const QString accountants = "cn=Accountants," + kGroups, admins = "cn=Admins," + kGroups;
    const struct {
        QString user;
        QStringList groups;
    } cases[] = {
        {"Ivanov", {accountants, admins}},  // OU=Weird is no group
        {" Ivanov ", {accountants, admins}},
        {"cn=Petrov," + kStaff, {accountants}},
        {"cn=Ivanov," + kStaff, {accountants, admins}},
        {"Star*(x)", {admins}},  // the name as itself, not a pattern
        {"*", {}},
        {"Iv*", {}},
        {"Nobody", {}},
    };
    for (const auto& c : cases) {
        TLDAP ldap;
        // The groups are appended to what the list already holds, so a caller who wants only this
        // user's groups must pass an empty list. The TLdapDirectory version returns a list of its
        // own.
        QStringList groups{"kept"};
        // Returns 1 for an unknown user too, and below for an empty name and a null list. Whether
        // the user exists cannot be read from it.
        EXPECT_EQ(ldap.GetUserGroups(c.user, &groups), 1);
        EXPECT_EQ(groups, QStringList{"kept"} + c.groups) << c.user.toStdString();
        EXPECT_EQ(TLdapDirectory().GetUserGroups(c.user), c.groups) << c.user.toStdString();
    }
    TLDAP ldap;
    QStringList none;
    EXPECT_EQ(ldap.GetUserGroups(QString(), &none), 1);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(ldap.GetUserGroups("Ivanov", nullptr), 1);
}

TEST_F(DirectoryTest, EachFailureHasItsMessage)
{
    {
        TLDAP ldap;
        // The two searches word their failure slightly differently: Search has a blank before the
        // line break, SearchPaged has none. The second line is the LDAP library's own error text.
        EXPECT_EQ(FailureOf([&] { ldap.Search("(cn=Ivanov", kBase, 2); }),
                  "Ошибка поиска в каталоге: \nBad search filter");
        EXPECT_EQ(FailureOf([&] { ldap.SearchPaged("(cn=Ivanov", kBase, 2); }),
                  "Ошибка поиска в каталоге:\nBad search filter");
        QStringList status;
        ldap.OnStatus = [&](const QString& s) { status << s; };
        EXPECT_EQ(FailureOf([&] { ldap.SearchPaged("(cn=*)", "OU=Missing," + kBase, 1); }),
                  "Ошибка поиска в каталоге:\nNo such object");
        // No page arrived, so no count is shown, yet the status is still cleared on the way out of
        // a failed search.
        EXPECT_EQ(status, QStringList{""});
        // Still usable after the failures: each search has its own connection.
        EXPECT_EQ(ldap.Search("(cn=Petrov)", kStaff, 1).size(), 1u);
    }
    {
        // Overrides the fixture's scope until the block ends. Just the beginning of the message is
        // compared, as the rest depends on the library that refuses the mechanism.
        TDirectoryScope refused(Shared().Uri, QStringLiteral("NO-SUCH-MECHANISM"));
        TLDAP ldap;
        EXPECT_TRUE(FailureOf([&] { ldap.Connect(); }).startsWith("Не могу авторизоваться в Active Directory:\n"));
    }
    {
        QTemporaryDir dir;
        // An ldapi address carries the socket's path in the host part, so its slashes must be
        // percent-encoded. No socket exists at this path in the new folder, and connecting fails.
        const QString uri = "ldapi://" + QUrl::toPercentEncoding(dir.filePath("none"));
        TDirectoryScope nobody(uri);
        TLDAP ldap;
        EXPECT_EQ(FailureOf([&] { ldap.Search("(cn=*)", kBase, 2); }),
                  "Не могу соединиться с сервером Active Directory:\nCan't contact LDAP server");
    }
    {
        // The braces matter: with round brackets this line would declare a function. With neither
        // an address nor a domain for DNS to search, the client has no server to turn to.
        TDirectoryScope none{QString()};
        none.Resolver.Domain.clear();
        TLDAP ldap;
        EXPECT_EQ(FailureOf([&] { ldap.Search("(cn=*)", kBase, 2); }), "Не могу инициализировать LDAP");
        // No directory: no name, no groups, and no error for the logon.
        EXPECT_EQ(GetCurrentUserDN(), "");
        EXPECT_EQ(TLdapDirectory().GetUserGroups("Ivanov"), QStringList());
        EXPECT_EQ(TLdapDirectory().GetCurrentUserDN(), "");
    }
}

TEST_F(DirectoryTest, BaseUnitsRoundTripTheIniFile)
{
    {
        TLDAP ldap;
        EXPECT_EQ(ldap.GetUserBaseUnit(), "");
        EXPECT_EQ(ldap.GetGroupBaseUnit(), "");
        ldap.SetUserBaseUnit(kStaff);
        ldap.SetGroupBaseUnit(kGroups);
    }
    // Read twice: directly, to fix the section and key names in the file, and then through a new
    // TLDAP, which has nothing in memory and must take the values from there.
    TIniFile ini(Scope->IniPath);
    EXPECT_EQ(ini.ReadString("User", "BaseOrganizationalUnitUser", ""), kStaff);
    EXPECT_EQ(ini.ReadString("User", "BaseOrganizationalUnitGroup", ""), kGroups);
    TLDAP next;
    EXPECT_EQ(next.GetUserBaseUnit(), kStaff);
    EXPECT_EQ(next.GetGroupBaseUnit(), kGroups);

    // A failed write is ignored; the object keeps what it was given, and an
    // unreadable file leaves the field as it was.
    SetDirectoryIniPath(Scope->Dir.filePath("missing/folder/talvek.ini"));
    TLDAP failing;
    failing.SetUserBaseUnit("OU=Kept");
    failing.SetGroupBaseUnit("OU=Also");
    EXPECT_EQ(failing.GetUserBaseUnit(), "OU=Kept");
    EXPECT_EQ(failing.GetGroupBaseUnit(), "OU=Also");
    // The setters do not create the missing folders, so no file may appear.
    EXPECT_FALSE(QFile::exists(Scope->Dir.filePath("missing/folder/talvek.ini")));
}

}  // namespace
