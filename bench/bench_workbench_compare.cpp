// Matching and comparing two workbench trees of a full DAT file's size:
// 2,000 objects of about 50 nodes each per side.
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "workbench/Workbench.h"

#include <QHash>

#include <benchmark/benchmark.h>

namespace {
// Stands in for a master on both sides of the comparison: it supplies the node values and the
// matching rules. Values are keyed by node address, so they are valid only while the trees built
// from them live.
class TBenchKind : public TMasterOperations, public TCompareServices {
public:
    QHash<const TUpgradeNode*, QString> Values;
    bool Keys = true;

    // Objects and sections have no entry in Values and so return an empty string, not an absent
    // value.
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* n) override { return Values.value(n); }
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b) override
    {
        return a->Text().compare(b->Text(), Qt::CaseInsensitive) == 0;
    }
    // Folding case here agrees with the case-insensitive SyncNode; keys stricter than that test
    // would keep apart nodes it accepts as equal. Without Keys no key is offered.
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* n) override
    {
        if (!Keys)
            return std::nullopt;
        return n->Text().toCaseFolded();
    }

    // Four sections of twelve properties under each object; every fiftieth
    // object differs in one value, and each side has objects of its own.
    void Build(TUpgradeTree& tree, int objects, bool installed)
    {
        // Only the address is used, as one non-null data pointer shared by every object node.
        static int data = 0;
        for (int i = 0; i < objects; ++i) {
            // With 2,000 objects, 20 on each side get a name of their own: number 3 is NEW00003
            // against OBJ00003 installed, number 7 is OBJ00007 against OLD00007. That leaves 1,960
            // names in common.
            const bool ownObject = (i % 100) == (installed ? 7 : 3);
            const QString name = (ownObject ? (installed ? QStringLiteral("OLD%1") : QStringLiteral("NEW%1"))
                                            : QStringLiteral("OBJ%1"))
                                     .arg(i, 5, 10, QLatin1Char('0'));
            TUpgradeNode* o = tree.AddChild(nullptr, name, &data);
            if (installed)
                o->SetState(nsNew);
            // An object makes 1 + 4 + 48 = 53 nodes, so 2,000 objects give 106,000 per side.
            for (int s = 0; s < 4; ++s) {
                TUpgradeNode* section = tree.AddChild(o, QStringLiteral("Раздел %1").arg(s));
                for (int p = 0; p < 12; ++p) {
                    TUpgradeNode* leaf = tree.AddChild(section, QStringLiteral("Свойство %1").arg(p));
                    // Objects 0, 50, 100 and so on differ in their very last leaf. None of them is
                    // an own object, so 2,000 objects give 40 differing values between matched
                    // names.
                    const bool differs = installed && i % 50 == 0 && s == 3 && p == 11;
                    Values.insert(leaf, differs ? QStringLiteral("иное") : QStringLiteral("значение %1").arg(p));
                }
            }
        }
    }
};

void CompareTrees(benchmark::State& state)
{
    TBenchKind kind;
    kind.Keys = state.range(1) != 0;
    const MasterKind k = state.range(2) ? Tbl : Tt;
    // The landed kind's descriptor, with this bench's master and rules.
    TKindDescriptor descriptor;
    for (TKindDescriptor& d : MasterKindDescriptors())
        if (d.Id == k)
            descriptor = std::move(d);
    // The descriptor keeps pointers to kind, which is declared first and so outlives the
    // registration.
    descriptor.Operations = &kind;
    descriptor.Services = &kind;
    TKindRegistration registration = RegisterKind(std::move(descriptor));
    {
        // The inner block destroys the workbench before the registration ends.
        TWorkbench wb(k);
        const int objects = static_cast<int>(state.range(0));
        kind.Build(*wb.TreeOf(false), objects, false);
        kind.Build(*wb.TreeOf(true), objects, true);
        for (auto _ : state) {
            // Comparing works on node states, so every pass starts again from those Build set,
            // with the clock stopped: nsNew on installed top-level objects, nsNone elsewhere.
            state.PauseTiming();
            wb.TreeOf(false)->Walk([](TUpgradeNode* n) { n->SetState(nsNone); return true; });
            wb.TreeOf(true)->Walk([](TUpgradeNode* n) { n->SetState(n->Level() == 0 ? nsNew : nsNone); return true; });
            state.ResumeTiming();
            wb.CompareNodes(wb.TreeOf(false), nullptr, false, KindTraits(k).ObjectLevel, false, nullptr, wb.TreeOf(true));
            wb.ClearNewSubtrees(wb.TreeOf(true), nullptr);
            wb.UpdateCounters();
        }
        state.counters["nodes"] = wb.TreeOf(false)->Count() + wb.TreeOf(true)->Count();
        // Read after the loop, so it shows the last pass; toInt gives 0 if the text is not a
        // number.
        state.counters["diff"] = wb.DiffCount.Text.toInt();
    }
}
}  // namespace

// objects, match keys (1) or the plain occurrence search (0), object-level kind
BENCHMARK(CompareTrees)->Args({2000, 1, 0})->Args({2000, 0, 0})->Args({2000, 1, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
