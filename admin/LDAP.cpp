/*
 * Finds a domain controller, binds to it through SASL, and turns LDAP search results into owned
 * entry objects. The domain and controller address are worked out once per client object, then
 * ServerUri builds the address that Connect opens. Both kinds of search connect first, convert the
 * replies with ReadEntries while the handle is still open, and disconnect before returning.
 * Lookups of the current user, his container and his groups are built on those searches. Library
 * failures after the handle is open mostly pass through Fail, which stores the code, closes the
 * connection and throws. The lender at the end uses a fresh client per call and reads that stored
 * code to tell an unknown name from a real failure.
 */
#include "admin/LDAP.h"

#include "common/WaitBox.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <arpa/nameser.h>
#include <netdb.h>
#include <pwd.h>
#include <resolv.h>
#include <unistd.h>

#include <ldap.h>
#include <sasl/sasl.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kSection = u"User"_s;
constexpr int kPageSize = 500;

// The class keeps its handle as void*, so its header does not need the OpenLDAP types; this cast
// brings the type back.
LDAP* Handle(void* ld)
{
    return static_cast<LDAP*>(ld);
}

QString ErrorText(int code)
{
    return QString::fromUtf8(ldap_err2string(code));
}

// ---------------------------------------------------------------- DNS

class TSystemResolver : public IDcResolver {
public:
    // Asks DNS through a private resolver state, closed again before the return. A failed query,
    // an unparsable answer and a name with no records all give an empty list, so the caller cannot
    // tell them apart.
    QStringList LookupSrv(const QString& name) override
    {
        struct __res_state state {};
        if (res_ninit(&state) != 0)
            return {};
        unsigned char answer[NS_PACKETSZ * 4];
        const int length = res_nquery(&state, name.toUtf8().constData(), ns_c_in, ns_t_srv, answer, sizeof answer);
        QStringList hosts;
        if (length > 0) {
            ns_msg message;
            if (ns_initparse(answer, length, &message) == 0) {
                // The weight is stored negated, so one ascending comparison puts the heavier host
                // first within a priority.
                struct TSrv {
                    int priority;
                    int weight;
                    QString host;
                };
                std::vector<TSrv> found;
                // The answer section may also hold other record types, such as aliases; those and
                // records that do not parse are skipped without dropping the rest.
                for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
                    ns_rr rr;
                    if (ns_parserr(&message, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_srv)
                        continue;
                    const unsigned char* data = ns_rr_rdata(rr);
                    char target[NS_MAXDNAME];
                    // SRV data starts with priority, weight and port, two bytes each, so the
                    // target name begins at byte 6 and the data needs at least 7 bytes. The port
                    // is not kept; ServerUri chooses one itself.
                    if (ns_rr_rdlen(rr) < 7
                        || dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) < 0)
                        continue;
                    found.push_back({int(ns_get16(data)), -int(ns_get16(data + 2)), QString::fromUtf8(target)});
                }
                // Lower priority wins, then higher weight: (0, 100) is stored as (0, -100) and
                // comes before (0, 50), stored as (0, -50), and both come before (10, 100). Equal
                // records keep the order of the answer.
                std::stable_sort(found.begin(), found.end(), [](const TSrv& a, const TSrv& b) {
                    return a.priority != b.priority ? a.priority < b.priority : a.weight < b.weight;
                });
                for (const TSrv& s : found)
                    hosts << s.host;
            }
        }
        res_nclose(&state);
        return hosts;
    }

    // Tries the canonical name of the host first and the resolver configuration second. The result
    // is empty when neither gives a domain, and FindDomainController then has no SRV name to ask
    // for.
    QString HostDomain() override
    {
        char host[256] = {};
        // One byte less than the buffer is offered, so the zero fill leaves a terminator even when
        // the name is cut.
        if (gethostname(host, sizeof host - 1) == 0) {
            addrinfo hints{};
            hints.ai_flags = AI_CANONNAME;
            addrinfo* info = nullptr;
            if (getaddrinfo(host, nullptr, &hints, &info) == 0 && info) {
                const QString canonical = QString::fromUtf8(info->ai_canonname ? info->ai_canonname : host);
                freeaddrinfo(info);
                // Everything after the first dot is the domain: "ws1.corp.local" gives
                // "corp.local". A name without a dot, or one that begins with it, falls through to
                // the resolver's settings.
                const qsizetype dot = canonical.indexOf(u'.');
                if (dot > 0)
                    return canonical.mid(dot + 1);
            }
        }
        // The resolver's own domain (the "domain" or first "search" line).
        struct __res_state state {};
        QString domain;
        if (res_ninit(&state) == 0) {
            if (state.dnsrch[0])
                domain = QString::fromUtf8(state.dnsrch[0]);
            res_nclose(&state);
        }
        return domain;
    }
};

TSystemResolver g_systemResolver;
// A borrowed pointer; null selects the system resolver. Whoever sets it keeps ownership and must
// keep the object alive until it is replaced.
IDcResolver* g_resolver = nullptr;
QString g_iniPath;

// SASL asks for nothing a ticket or the socket does not already give.
int Interact(LDAP*, unsigned, void*, void* prompts)
{
    for (auto* p = static_cast<sasl_interact_t*>(prompts); p && p->id != SASL_CB_LIST_END; ++p) {
        p->result = "";
        p->len = 0;
    }
    return LDAP_SUCCESS;
}

// Builds the null-terminated array of char* that the search calls expect. The pointers lead into
// the byte arrays held beside them, so the object must live until the search call returns.
struct TAttributeList {
    std::vector<QByteArray> names;
    std::vector<char*> pointers;
    explicit TAttributeList(std::initializer_list<const char*> list)
    {
        for (const char* n : list)
            names.emplace_back(n);
        // A second pass, after the names are complete: the pointers are taken from the stored
        // elements, which no longer change.
        for (QByteArray& n : names)
            pointers.push_back(n.data());
        // The library finds the end of the list by this null pointer.
        pointers.push_back(nullptr);
    }
    char** data() { return pointers.data(); }
};

}  // namespace

// ---------------------------------------------------------------- entries

TLDAPAttribute* TLDAPEntry::FindAttribute(const QString& name) const
{
    for (const auto& a : Attributes)
        if (a->Name.compare(name, Qt::CaseInsensitive) == 0)
            return a.get();
    return nullptr;
}

QString TLDAPEntry::FirstValue(const QString& name) const
{
    const TLDAPAttribute* a = FindAttribute(name);
    return a && !a->Values.isEmpty() ? a->Values.first() : QString();
}

QString TLDAPEntry::AccountName() const
{
    const QString principal = FirstValue(u"userPrincipalName"_s);
    return principal.isEmpty() ? FirstValue(u"sAMAccountName"_s) : principal;
}

// Looks through every value of an attribute, not just the first, so multi-valued attributes match
// too. The returned pointer belongs to the list and dies with it.
TLDAPEntry* FindEntryByValue(const TLDAPEntries& entries, const QString& attribute, const QString& value)
{
    for (const auto& e : entries)
        if (const TLDAPAttribute* a = e->FindAttribute(attribute))
            for (const QString& v : a->Values)
                if (v.compare(value, Qt::CaseInsensitive) == 0)
                    return e.get();
    return nullptr;
}

// Must be applied to a value before it is joined into a filter, never to the whole filter, whose
// own brackets would be escaped too. The single pass keeps the added backslashes from being
// escaped again: "a*(b)" becomes "a\2a\28b\29".
QString EscapeFilterValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '*': out += u"\\2a"_s; break;
        case '(': out += u"\\28"_s; break;
        case ')': out += u"\\29"_s; break;
        case '\\': out += u"\\5c"_s; break;
        case 0: out += u"\\00"_s; break;
        default: out += c;
        }
    }
    return out;
}

// The output list is cleared first, and after a failure it may hold the components converted
// before the error, so it counts only when the result is true. "CN=Ann,OU=Sales,DC=corp" gives
// three components in that order.
bool SplitDN(const QString& dn, QStringList& components)
{
    components.clear();
    LDAPDN parsed = nullptr;
    const QByteArray text = dn.toUtf8();
    if (ldap_str2dn(text.constData(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS)
        return false;
    bool ok = true;
    // An empty name can parse to a null list, hence the test of the pointer before its elements.
    for (int i = 0; parsed && parsed[i]; ++i) {
        char* rdn = nullptr;
        if (ldap_rdn2str(parsed[i], &rdn, LDAP_DN_FORMAT_LDAPV3 | LDAP_DN_PRETTY) != LDAP_SUCCESS) {
            ok = false;
            break;
        }
        components << QString::fromUtf8(rdn);
        ldap_memfree(rdn);
    }
    ldap_dnfree(parsed);
    return ok;
}

bool SameDirectoryName(const QString& a, const QString& b)
{
    // A blank name equals nothing, not even another blank one, so two unknown users are not taken
    // for the same person.
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    QStringList x, y;
    // When either side does not parse, the raw texts are compared whole, ignoring case.
    if (!SplitDN(a, x) || !SplitDN(b, y))
        return a.compare(b, Qt::CaseInsensitive) == 0;
    // The count must agree, so "CN=Ann" is not the same as "CN=Ann,DC=corp", though CompareNames
    // accepts that pair.
    if (x.size() != y.size() || x.isEmpty())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i].compare(y[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

IDcResolver& DcResolver()
{
    return g_resolver ? *g_resolver : g_systemResolver;
}

void SetDcResolver(IDcResolver* resolver)
{
    g_resolver = resolver;
}

QString DirectoryIniPath()
{
    if (!g_iniPath.isEmpty())
        return g_iniPath;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"talvek.ini"_s);
}

void SetDirectoryIniPath(const QString& path)
{
    g_iniPath = path;
}

// Goes by the effective user of the process, and turns to the USER variable only when the account
// database has no entry. Either way at most 254 characters are returned.
QString GetWindowsUserName()
{
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name).left(254);
    return qEnvironmentVariable("USER").left(254);
}

// Makes a new client each time, so the answer remembered by TLDAP::CurrentUserDN does not carry
// over between calls.
QString GetCurrentUserDN()
{
    TLDAP ldap;
    return ldap.CurrentUserDN();
}

// ---------------------------------------------------------------- TLDAP

TLDAP::TLDAP() = default;

TLDAP::~TLDAP()
{
    // A search always closes its own connection; one left by an exception
    // of the caller is closed here.
    Disconnect();
}

// "corp.local" becomes "DC=corp,DC=local"; a blank domain gives an empty base rather than a lone
// "DC=".
QString TLDAP::MakeDomainBase(const QString& domain)
{
    const QString name = domain.trimmed();
    if (name.isEmpty())
        return QString();
    QStringList parts;
    for (const QString& piece : name.split(u'.'))
        parts << u"DC="_s + piece;
    return parts.join(u',');
}

// The result is true even when no controller was found; callers learn that from an empty ServerUri
// or ControllerAddress. Since the work is done once, later changes to the settings file or the
// resolver do not affect this object.
bool TLDAP::FindDomainController()
{
    if (m_located)
        return true;
    QString server, mechanism;
    // An unreadable settings file is no error: the server stays empty, which leads to the DNS
    // search, and the mechanism falls back to GSSAPI.
    try {
        const TIniFile ini(DirectoryIniPath());
        server = ini.ReadString(kSection, u"LDAPServer"_s, QString()).trimmed();
        mechanism = ini.ReadString(kSection, u"LDAPMechanism"_s, QString()).trimmed();
    } catch (const std::exception&) {
    }
    m_mechanism = mechanism.isEmpty() ? u"GSSAPI"_s : mechanism;
    IDcResolver& resolver = DcResolver();
    // Asked even when the settings name a server, because the domain base for searches is derived
    // from it.
    const QString domain = resolver.HostDomain().trimmed();
    if (!server.isEmpty()) {
        m_explicitAddress = true;
        m_controllerAddress = server;
        m_controllerName = server;
        m_domainName = domain;
        m_globalCatalog = false;
    } else if (!domain.isEmpty()) {
        // A global catalog is preferred; ordinary controllers are asked for only when none is
        // published. Which list answered decides the port later.
        QStringList hosts = resolver.LookupSrv(u"_gc._tcp."_s + domain);
        bool catalog = !hosts.isEmpty();
        if (hosts.isEmpty())
            hosts = resolver.LookupSrv(u"_ldap._tcp.dc._msdcs."_s + domain);
        if (!hosts.isEmpty()) {
            QString host = hosts.first();
            // A fully qualified DNS name may end in a dot, which is cut: "dc1.corp.local." becomes
            // "dc1.corp.local".
            if (host.endsWith(u'.'))
                host.chop(1);
            host.remove(u'\\');
            m_controllerName = host;
            m_controllerAddress = host;
            m_domainName = domain;
            m_globalCatalog = catalog;
        }
    }
    m_domainBase = MakeDomainBase(m_domainName);
    m_located = true;
    return true;
}

QString TLDAP::ServerUri() const
{
    if (m_controllerAddress.isEmpty())
        return QString();
    if (m_explicitAddress && m_controllerAddress.contains(u"://"_s))
        return m_controllerAddress;
    if (m_explicitAddress && m_controllerAddress.contains(u':'))
        return u"ldap://"_s + m_controllerAddress;
    return u"ldap://"_s + m_controllerAddress + u':' + QString::number(m_globalCatalog ? 3268 : 389);
}

QString TLDAP::Mechanism() const
{
    return m_mechanism.isEmpty() ? u"GSSAPI"_s : m_mechanism;
}

// The code is stored before the throw, since LastError is how a caller learns the cause. The
// connection is closed here, so callers need not do it, but they must free their own messages and
// controls first.
void TLDAP::Fail(const QString& text, int code)
{
    m_lastError = code;
    Disconnect();
    throw Exception(text + ErrorText(code));
}

// Starts by dropping any earlier connection, so the object holds one handle at most. An empty
// address or a failed initialisation throws directly and leaves LastError as it was.
bool TLDAP::Connect()
{
    Disconnect();
    FindDomainController();
    const QString uri = ServerUri();
    LDAP* ld = nullptr;
    if (uri.isEmpty() || ldap_initialize(&ld, uri.toUtf8().constData()) != LDAP_SUCCESS || !ld)
        throw Exception(u"Не могу инициализировать LDAP"_s);
    // Stored before the next steps, so that Disconnect can release the handle if one of them
    // fails.
    m_ld = ld;
    int version = LDAP_VERSION3;
    if (ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS) {
        Disconnect();
        throw Exception(u"Не удалось установить версию 3 LDAP."_s);
    }
    // The domain's referrals would be followed without the bind.
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // Opens the connection now instead of at the first request, so that an unreachable server and
    // a refused bind get different messages.
    int rc = ldap_connect(ld);
    if (rc != LDAP_SUCCESS) {
        int last = rc;
        ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &last);
        Fail(u"Не могу соединиться с сервером Active Directory:\n"_s, last ? last : rc);
    }
    rc = ldap_sasl_interactive_bind_s(ld, nullptr, Mechanism().toUtf8().constData(), nullptr, nullptr,
                                      LDAP_SASL_QUIET, Interact, nullptr);
    if (rc != LDAP_SUCCESS)
        Fail(u"Не могу авторизоваться в Active Directory:\n"_s, rc);
    return true;
}

// Can be called repeatedly: the unbind also frees the handle, and the null pointer turns the next
// call into nothing.
void TLDAP::Disconnect()
{
    if (m_ld) {
        ldap_unbind_ext_s(Handle(m_ld), nullptr, nullptr);
        m_ld = nullptr;
    }
}

void TLDAP::Status(const QString& text)
{
    if (OnStatus)
        OnStatus(text);
    else
        WaitMessage(text, WAIT_STATUS);
}

// Copies a search result into objects of its own. It needs the connection still open, and leaves
// the message itself to the caller to free. Attributes without values are left out, so a found
// attribute has at least one.
TLDAPEntries TLDAP::ReadEntries(void* message)
{
    LDAP* ld = Handle(m_ld);
    auto* res = static_cast<LDAPMessage*>(message);
    TLDAPEntries list;
    for (LDAPMessage* e = ldap_first_entry(ld, res); e; e = ldap_next_entry(ld, e)) {
        char* dn = ldap_get_dn(ld, e);
        auto entry = std::make_unique<TLDAPEntry>(QString::fromUtf8(dn ? dn : ""));
        ldap_memfree(dn);
        BerElement* ber = nullptr;
        for (char* name = ldap_first_attribute(ld, e, &ber); name; name = ldap_next_attribute(ld, e, ber)) {
            if (berval** values = ldap_get_values_len(ld, e, name)) {
                auto attribute = std::make_unique<TLDAPAttribute>(QString::fromUtf8(name));
                // The length is passed explicitly, so a value containing a zero byte is not cut
                // short.
                for (int i = 0; values[i]; ++i)
                    attribute->AddValue(QString::fromUtf8(values[i]->bv_val, qsizetype(values[i]->bv_len)));
                ldap_value_free_len(values);
                if (!attribute->Values.isEmpty())
                    entry->AddAttribute(std::move(attribute));
            }
            ldap_memfree(name);
        }
        // The 0 frees only the cursor structure; the buffer it walked belongs to the message.
        if (ber)
            ber_free(ber, 0);
        list.push_back(std::move(entry));
    }
    return list;
}

// Fetches the result in one request, for lookups that expect few entries. Of the two searches only
// this one asks for "memberOf", which GetUserGroups needs.
TLDAPEntries TLDAP::Search(const QString& filter, const QString& base, int scope)
{
    Connect();
    TAttributeList attributes{"name", "displayName", "userPrincipalName", "sAMAccountName", "memberOf"};
    LDAPMessage* res = nullptr;
    const int rc = ldap_search_ext_s(Handle(m_ld), base.toUtf8().constData(), scope, filter.toUtf8().constData(),
                                     attributes.data(), 0, nullptr, nullptr, nullptr, LDAP_NO_LIMIT, &res);
    if (rc != LDAP_SUCCESS) {
        // The library can hand back a message along with an error, and Fail does not return, so it
        // is freed first.
        if (res)
            ldap_msgfree(res);
        Fail(u"Ошибка поиска в каталоге: \n"_s, rc);
    }
    TLDAPEntries list;
    try {
        list = ReadEntries(res);
    } catch (...) {
        ldap_msgfree(res);
        Disconnect();
        throw;
    }
    ldap_msgfree(res);
    Disconnect();
    return list;
}

// Repeats the same request page by page, sending back the server's cookie until none comes. The
// connection stays open throughout, because the cookie belongs to the running search. After an
// error the pages already read are discarded.
TLDAPEntries TLDAP::SearchPaged(const QString& filter, const QString& base, int scope)
{
    Connect();
    TAttributeList attributes{"name", "displayName", "userPrincipalName", "sAMAccountName"};
    const QByteArray baseText = base.toUtf8();
    const QByteArray filterText = filter.toUtf8();
    TLDAPEntries list;
    int count = 0;
    berval* cookie = nullptr;
    auto cleanUp = [&] {
        if (cookie)
            ber_bvfree(cookie);
        cookie = nullptr;
    };
    try {
        LDAP* ld = Handle(m_ld);
        for (;;) {
            LDAPControl* page = nullptr;
            // The first request goes with a null cookie. The control is marked as not critical, so
            // a server that does not know it may ignore it and answer in one piece.
            int rc = ldap_create_page_control(ld, kPageSize, cookie, 0, &page);
            if (rc != LDAP_SUCCESS)
                Fail(u"Ошибка инициализации поиска в каталоге:\n"_s, rc);
            LDAPControl* controls[] = {page, nullptr};
            LDAPMessage* res = nullptr;
            rc = ldap_search_ext_s(ld, baseText.constData(), scope, filterText.constData(), attributes.data(), 0,
                                   controls, nullptr, nullptr, LDAP_NO_LIMIT, &res);
            ldap_control_free(page);
            LDAPControl** returned = nullptr;
            int result = rc;
            // The call can succeed while the server reports an error inside the message, so both
            // codes are checked below. The last argument 0 keeps the message, which ReadEntries
            // still has to read.
            if (rc == LDAP_SUCCESS && res)
                rc = ldap_parse_result(ld, res, &result, nullptr, nullptr, nullptr, &returned, 0);
            if (rc != LDAP_SUCCESS || result != LDAP_SUCCESS) {
                if (returned)
                    ldap_controls_free(returned);
                if (res)
                    ldap_msgfree(res);
                Fail(u"Ошибка поиска в каталоге:\n"_s, rc != LDAP_SUCCESS ? rc : result);
            }
            // The old cookie has been sent and is released before the new one takes its place.
            cleanUp();
            if (LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
                ber_int_t estimate = 0;
                berval next{};
                if (ldap_parse_pageresponse_control(ld, response, &estimate, &next) == LDAP_SUCCESS) {
                    // An empty cookie marks the last page. The variable then stays null, as it
                    // does when the reply has no paging control, and the loop ends after this page
                    // is stored.
                    if (next.bv_len > 0)
                        cookie = ber_bvdup(&next);
                    ber_memfree(next.bv_val);
                }
            }
            if (returned)
                ldap_controls_free(returned);
            count += kPageSize;
            // Space is reserved by whole pages, 500, 1000, 1500 and so on, which is an upper bound
            // when the last page is short.
            if (list.capacity() < size_t(count))
                list.reserve(size_t(count));
            Status(u"Получено объектов: "_s + QString::number(count));
            TLDAPEntries pageEntries;
            try {
                pageEntries = ReadEntries(res);
            } catch (...) {
                ldap_msgfree(res);
                throw;
            }
            ldap_msgfree(res);
            for (auto& e : pageEntries)
                list.push_back(std::move(e));
            if (!cookie)
                break;
        }
    } catch (...) {
        // Failures raised by Fail also arrive here; its Disconnect has already run, and the second
        // one does nothing. The empty status clears the running count.
        cleanUp();
        Status(QString());
        Disconnect();
        throw;
    }
    Disconnect();
    Status(QString());
    return list;
}

// Lists only the direct children of the search base, not the units below them.
TLDAPEntries TLDAP::SearchFromBase(const QString& filter)
{
    return SearchPaged(filter, GetSearchBase(), OneLevel);
}

// A base set by the caller wins; without one the current user's container is used, which may cost
// a directory search.
QString TLDAP::GetSearchBase()
{
    return m_searchBase.isEmpty() ? GetUserContainer() : m_searchBase;
}

QString TLDAP::CurrentUserDN()
{
    if (m_userDNKnown)
        return m_userDN;
    // Set before the question is asked, so a failure is remembered too, and an unreachable
    // directory is tried only once per object.
    m_userDNKnown = true;
    try {
        FindDomainController();
        const QString login = GetWindowsUserName();
        if (m_controllerAddress.isEmpty() || login.isEmpty())
            return m_userDN;
        // The login comes from outside the filter, so its special characters are escaped before it
        // is joined in.
        const TLDAPEntries found = Search(u"(&(objectCategory=person)(objectClass=user)(sAMAccountName="_s
                                              + EscapeFilterValue(login) + u"))"_s,
                                          m_domainBase, Subtree);
        if (!found.empty())
            m_userDN = found.front()->DN;
    } catch (const std::exception&) {
        // No directory to ask is as good as no answer.
    }
    return m_userDN;
}

QString TLDAP::GetUserContainer()
{
    FindDomainController();
    QStringList components;
    QString container;
    // Dropping the first component leaves the parent: "CN=Ann,OU=Sales,DC=corp" gives
    // "OU=Sales,DC=corp". An unknown user or a name with a single component gives the domain base.
    if (SplitDN(CurrentUserDN(), components) && components.size() > 1)
        container = components.mid(1).join(u',');
    return container.isEmpty() ? m_domainBase : container;
}

int TLDAP::GetUserGroups(const QString& user, QStringList* groups)
{
    if (user.isEmpty() || !groups)
        return 1;
    FindDomainController();
    TLDAPEntries found;
    // A text beginning with "CN=" is taken as a distinguished name and read directly as the base
    // of the search; anything else is looked up as a common name across the domain. An unknown
    // common name gives no entries, whereas an unknown distinguished name makes the server report
    // an error, which Search throws.
    if (!user.left(3).startsWith(u"CN="_s, Qt::CaseInsensitive))
        found = Search(u"(&(objectCategory=person)(objectClass=user)(cn="_s + EscapeFilterValue(user.trimmed()) + u"))"_s,
                       m_domainBase, Subtree);
    else
        found = Search(u"(&(objectClass=*))"_s, user, Base);
    if (found.empty())
        return 1;
    // Takes the groups listed on the entry itself and does not follow groups within groups. The
    // list is appended to, so what the caller already had in it stays.
    if (const TLDAPAttribute* memberOf = found.front()->FindAttribute(u"memberOf"_s))
        for (const QString& group : memberOf->Values)
            if (group.startsWith(u"CN="_s, Qt::CaseInsensitive))
                groups->append(group);
    return 1;
}

// A bare name is first given "CN=". "Ann" against "CN=Ann,OU=Sales" matches at the first
// component, then the name runs out and the result is 0; "CN=Ann,OU=Stock" differs at the second
// and gives 1.
int TLDAP::CompareNames(const QString& name, const QString& dn)
{
    if ((name.isEmpty() && dn.isEmpty()) || name.compare(dn, Qt::CaseInsensitive) == 0)
        return 0;
    QString full = name;
    if (!full.startsWith(u"CN="_s, Qt::CaseInsensitive))
        full.prepend(u"CN="_s);
    QStringList a, b;
    const bool okA = SplitDN(full, a);
    const bool okB = SplitDN(dn, b);
    if (!okA || !okB)
        return okA == okB ? 0 : 1;
    for (qsizetype i = 0;; ++i) {
        // The end of the name is tested before the end of the distinguished name; the other way
        // round, two names of equal length would come out as different.
        if (i >= a.size())
            return 0;
        if (i >= b.size() || a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return 1;
    }
}

// Reads the file on every call, passing the last known value as the default; that value also
// remains when reading throws.
QString TLDAP::GetUserBaseUnit()
{
    try {
        m_userBaseUnit = TIniFile(DirectoryIniPath()).ReadString(kSection, u"BaseOrganizationalUnitUser"_s, m_userBaseUnit);
    } catch (const std::exception&) {
    }
    return m_userBaseUnit;
}

QString TLDAP::GetGroupBaseUnit()
{
    try {
        m_groupBaseUnit = TIniFile(DirectoryIniPath()).ReadString(kSection, u"BaseOrganizationalUnitGroup"_s, m_groupBaseUnit);
    } catch (const std::exception&) {
    }
    return m_groupBaseUnit;
}

void TLDAP::SetUserBaseUnit(const QString& unit)
{
    m_userBaseUnit = unit;
    try {
        TIniFile(DirectoryIniPath()).WriteString(kSection, u"BaseOrganizationalUnitUser"_s, unit);
    } catch (const std::exception&) {
    }
}

void TLDAP::SetGroupBaseUnit(const QString& unit)
{
    m_groupBaseUnit = unit;
    try {
        TIniFile(DirectoryIniPath()).WriteString(kSection, u"BaseOrganizationalUnitGroup"_s, unit);
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- lender

QString TLdapDirectory::GetCurrentUserDN()
{
    // The leading "::" selects the free function; without it the method would call itself.
    return ::GetCurrentUserDN();
}

QStringList TLdapDirectory::GetUserGroups(const QString& name)
{
    QStringList groups;
    TLDAP ldap;
    ldap.FindDomainController();
    // Without a controller or a name the answer is an empty list, not an exception. The address
    // must be tested beforehand, because Connect throws when it is empty.
    if (ldap.ServerUri().isEmpty() || name.trimmed().isEmpty())
        return groups;
    try {
        ldap.GetUserGroups(name, &groups);
    } catch (const Exception&) {
        // A name the directory does not know has no groups; any other
        // failure is reported.
        if (ldap.LastError() != LDAP_NO_SUCH_OBJECT && ldap.LastError() != LDAP_INVALID_DN_SYNTAX)
            throw;
    }
    return groups;
}

namespace {
// A single static object is lent to the service, so the registered pointer stays valid while the
// program runs; the release passes the same address.
TLdapDirectory g_directory;
}

void RegisterDirectoryClient()
{
    TService<IDirectoryClient>::Register(&g_directory);
}

void ReleaseDirectoryClient()
{
    TService<IDirectoryClient>::Unregister(&g_directory);
}
