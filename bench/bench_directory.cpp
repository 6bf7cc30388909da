// The directory import's presence check of 5,000 entries against 5,000
// users (the index against the Part's walk over every user), and a paged
// search of 5,000 entries on a slapd of its own, against the same pages
// fetched by bare libldap calls.
#include "BenchMain.h"

#include "admin/TestSlapdServer.h"

#include "admin/ADImport.h"
#include "admin/AdmUser.h"
#include "admin/UserList.h"

#include <benchmark/benchmark.h>

#include <ldap.h>

namespace {

// Sizes the user list, the entries and the slapd's directory alike; BM_ImportCheckWalk500 indexes
// the first 500 entries, so it must not drop below that.
constexpr int kCount = 5000;

// Fills the global user list and returns the matching entries, which the caller owns. The users
// outlive the call, so both callers end with FreeAdmUser.
TLDAPEntries MakeUsersAndEntries()
{
    // The list is global and a repetition calls this again; without the reset another 5,000 users
    // would be appended to the old ones.
    FreeAdmUser();
    // Odd users get a distinguished name and even ones an empty string, so a match by name can hit
    // odd numbers only.
    for (int i = 0; i < kCount; ++i)
        AdmUser().Users.push_back(TUserListModel::MakeUser(
            QStringLiteral("user%1").arg(i), i % 2 ? QStringLiteral("CN=User%1,OU=Staff,DC=corp,DC=example").arg(i) : QString(),
            3, QStringLiteral("Пользователь %1").arg(i)));
    TLDAPEntries entries;
    // For a name match, i | 1 turns an even number into the next odd one, which has a name: entry
    // 4 points at User5, entry 7 at User7. The largest such i is 4999, so the result stays inside
    // the list.
    for (int i = 0; i < kCount; ++i) {
        // A third known by login, a third by name, a third new.
        const QString dn = i % 3 == 1 ? QStringLiteral("CN=User%1,OU=Staff,DC=corp,DC=example").arg(i | 1)
                                      : QStringLiteral("CN=Person%1,OU=Import,DC=corp,DC=example").arg(i);
        entries.push_back(std::make_unique<TLDAPEntry>(dn));
        auto login = std::make_unique<TLDAPAttribute>(QStringLiteral("sAMAccountName"));
        // USER3 differs from the stored user3 in letter case, so the login third is found only if
        // the check ignores case. Entry 5 gets new5 and Person5, which match nobody.
        login->AddValue(i % 3 == 0 ? QStringLiteral("USER%1").arg(i) : QStringLiteral("new%1").arg(i));
        entries.back()->AddAttribute(std::move(login));
    }
    return entries;
}

void BM_ImportCheck5000(benchmark::State& state)
{
    const TLDAPEntries entries = MakeUsersAndEntries();
    int present = 0;
    for (auto _ : state) {
        present = 0;
        // Constructed inside the timed loop, so the cost of setting it up counts in each pass
        // along with the 5,000 lookups.
        const TUserPresence presence;
        QString reason;
        for (const auto& e : entries)
            present += presence.IsUserPresent(e->FirstValue(QStringLiteral("sAMAccountName")), e->DN, reason);
    }
    // Holds the last pass's count, as present restarts at zero. With 1,667 login matches and 1,667
    // name matches it should read 3,334; another figure means the two sides no longer fit
    // together.
    state.counters["present"] = present;
    FreeAdmUser();
}
BENCHMARK(BM_ImportCheck5000)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The walk over every user for each entry, for 500 of the entries.
void BM_ImportCheckWalk500(benchmark::State& state)
{
    // The full 5,000 users are still needed, since they set the length of each walk. Multiply the
    // time by ten to set it beside BM_ImportCheck5000.
    const TLDAPEntries entries = MakeUsersAndEntries();
    for (auto _ : state) {
        QString reason;
        for (int i = 0; i < 500; ++i)
            benchmark::DoNotOptimize(
                TADImport::IsUserPresent(entries[i]->FirstValue(QStringLiteral("sAMAccountName")), entries[i]->DN, reason));
    }
    FreeAdmUser();
}
BENCHMARK(BM_ImportCheckWalk500)->Unit(benchmark::kMillisecond)->Iterations(1);

// Starts the server on the first call and shares it between both search benchmarks until the
// process exits. Starting can fail, so callers test Ok() before using Uri.
testslapd::TSlapd& Server()
{
    static testslapd::TSlapd server(kCount);
    return server;
}

const char* kFilter = "(&(objectCategory=person)(objectClass=user)(cn=*))";

void BM_PagedSearch5000(benchmark::State& state)
{
    if (!Server().Ok()) {
        state.SkipWithError(Server().Error.toUtf8().constData());
        return;
    }
    // The TLDAP below is handed no address; the scope takes the server's and has to stay alive for
    // the whole loop.
    testslapd::TDirectoryScope scope(Server().Uri);
    size_t found = 0;
    for (auto _ : state) {
        // A new object per pass, to match the bare version, which connects and binds anew each
        // time.
        TLDAP ldap;
        ldap.OnStatus = [](const QString&) {};
        found = ldap.SearchPaged(QString::fromUtf8(kFilter), testslapd::kBig, TLDAP::OneLevel).size();
    }
    state.counters["entries"] = double(found);
}
BENCHMARK(BM_PagedSearch5000)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_BareLibldapPages5000(benchmark::State& state)
{
    if (!Server().Ok()) {
        state.SkipWithError(Server().Error.toUtf8().constData());
        return;
    }
    const QByteArray uri = Server().Uri.toUtf8(), base = testslapd::kBig.toUtf8();
    char* attrs[] = {const_cast<char*>("name"), const_cast<char*>("displayName"),
                     const_cast<char*>("userPrincipalName"), const_cast<char*>("sAMAccountName"), nullptr};
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        LDAP* ld = nullptr;
        ldap_initialize(&ld, uri.constData());
        int version = LDAP_VERSION3;
        // A SASL bind needs protocol version 3, so this has to come before it.
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        // EXTERNAL takes the identity from the connection itself, so the callback has nothing to
        // fill in and just reports success.
        ldap_sasl_interactive_bind_s(ld, nullptr, "EXTERNAL", nullptr, nullptr, LDAP_SASL_QUIET,
                                     [](LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }, nullptr);
        // A null cookie asks for the first page. At 500 entries a page, 5,000 entries take at
        // least ten rounds.
        berval* cookie = nullptr;
        do {
            LDAPControl* page = nullptr;
            ldap_create_page_control(ld, 500, cookie, 0, &page);
            LDAPControl* controls[] = {page, nullptr};
            LDAPMessage* res = nullptr;
            ldap_search_ext_s(ld, base.constData(), LDAP_SCOPE_ONELEVEL, kFilter, attrs, 0, controls, nullptr,
                              nullptr, LDAP_NO_LIMIT, &res);
            ldap_control_free(page);
            for (LDAPMessage* e = ldap_first_entry(ld, res); e; e = ldap_next_entry(ld, e)) {
                ++found;
                char* dn = ldap_get_dn(ld, e);
                ldap_memfree(dn);
                BerElement* ber = nullptr;
                for (char* a = ldap_first_attribute(ld, e, &ber); a; a = ldap_next_attribute(ld, e, ber)) {
                    berval** v = ldap_get_values_len(ld, e, a);
                    benchmark::DoNotOptimize(v);
                    ldap_value_free_len(v);
                    ldap_memfree(a);
                }
                // The zero keeps the buffer, which belongs to the message; only the BerElement is
                // freed.
                ber_free(ber, 0);
            }
            LDAPControl** returned = nullptr;
            int result = 0;
            // The final 1 frees res as well, so the entries must be walked before this call.
            ldap_parse_result(ld, res, &result, nullptr, nullptr, nullptr, &returned, 1);
            if (cookie)
                ber_bvfree(cookie);
            // Also ends the loop when the reply carries no paging control.
            cookie = nullptr;
            if (LDAPControl* r = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
                ber_int_t estimate = 0;
                berval next{};
                ldap_parse_pageresponse_control(ld, r, &estimate, &next);
                // An empty cookie marks the last page. Otherwise it is copied, because next.bv_val
                // is freed just below.
                if (next.bv_len)
                    cookie = ber_bvdup(&next);
                ber_memfree(next.bv_val);
            }
            ldap_controls_free(returned);
        } while (cookie);
        ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
    state.counters["entries"] = double(found);
}
BENCHMARK(BM_BareLibldapPages5000)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
