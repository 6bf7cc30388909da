// The table-form rights of 1,000 forms over a menu of 3,000 items shaped as
// the menu benchmark's (60 sections of 49 table-form items), every item with
// a rights record of the classic model. Target: under 0.5 s for all forms.
#include "BenchMain.h"

#include "admin/Access.h"
#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/MenuAdmin.h"
#include "common/ConfigAccess.h"
#include "common/Service.h"

#include <QUuid>

#include <benchmark/benchmark.h>

namespace {
// The same GUID goes into the current user and into every rights record, so all records concern
// the user being asked about.
const QUuid BenchUser = QUuid::fromString(QStringLiteral("{01010101-0202-0303-0404-050505050505}"));

class TClassicRights : public IConfigParams {
public:
    // Answers 0 for any integer parameter and reports it as found, so the rights code runs on
    // fixed settings, not on a real configuration.
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

// Sections and items share the counter n: section 0 takes 0 and its items 1 to 49, section 1 takes
// 50 and its items 51 to 99. No form therefore has a number divisible by 50.
void BuildMenu(TCustMenuItems& root)
{
    TAdmUser& adm = AdmUser();
    adm.Current.GUID = BenchUser;
    int n = 0;
    auto rights = [&adm](const QString& code, int level) {
        TAccessMenuIt* record = adm.AddMenuAccessItem(code);
        record->ListKind = alkWhite;
        record->Users.push_back(std::make_unique<TAcsUser>());
        record->Users.back()->GUID = BenchUser;
        record->Users.back()->Level = int8_t(level);
    };
    for (int s = 0; s < 60; ++s) {
        TCustMenuItem* sub = root.AddItem(QStringLiteral("m.dat"), false);
        sub->Code = QStringLiteral("S%1").arg(s);
        sub->SubItems = std::make_unique<TCustMenuItems>(sub);
        // Sections 0, 7, 14 and so on to 56 get level 1, the other 51 get 0.
        rights(sub->Code, s % 7 == 0 ? 1 : 0);
        ++n;
        for (int i = 0; i < 49; ++i, ++n) {
            TCustMenuItem* item = sub->SubItems->AddItem(QStringLiteral("m.dat"), false);
            item->Code = QStringLiteral("I%1").arg(n);
            item->ActionKind = makTableForm;
            item->TableFormAlias = QStringLiteral("FORM%1").arg(n);
            rights(item->Code, n % 11 == 0 ? 2 : 0);
        }
    }
}

void BM_TableFormAccess1000Forms(benchmark::State& state)
{
    TClassicRights params;
    TServiceScope<IConfigParams> scope{&params};
    TBranchData::Install(false);
    TCustMenuItems root;
    BuildMenu(root);
    for (auto _ : state) {
        // Form f asks for FORM(3f), so f = 1 gives FORM3. The 20 multiples of 50 are moved past
        // the menu, f = 50 giving FORM100150; the other 980 are found.
        int sum = 0;
        // Spread over the menu, a few in no item at all.
        for (int f = 0; f < 1000; ++f)
            sum += GetTableFormAccess(QStringLiteral("FORM%1").arg(f * 3 + (f % 50 == 0 ? 100000 : 0)), nullptr, &root);
        benchmark::DoNotOptimize(sum);
    }
    // The user data is global and BuildMenu adds to it; without this the next repetition would
    // pile another 3,000 records on top.
    FreeAdmUser();
    TBranchData::Finalize();
}
BENCHMARK(BM_TableFormAccess1000Forms)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
