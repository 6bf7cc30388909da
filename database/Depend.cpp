/*
 * Sorts items by weight after a depth-first search has found no cycle among their names. That
 * search also fills each item's DependIndexes, which the weighing then follows, so it must run
 * first.
 */
#include "database/Depend.h"

#include <algorithm>

bool TDepend::CheckCycles()
{
    CycleStart = CycleEnd = -1;
    bool cycle = false;
    for (int k = 0; k < Count() && !cycle; ++k) {
        Path.clear();
        cycle = Search(k);
    }
    return !cycle;
}

bool TDepend::Search(int k)
{
    TBaseDependItem* item = Items(k);
    if (item->Visited)
        return false;
    const QString name = item->GetName();
    if (!name.trimmed().isEmpty() && item->DependsOn(name)) {
        CycleStart = CycleEnd = k;
        item->Visited = true;
        return true;
    }
    bool cycle = false;
    for (int i = 0; i < Count() && !cycle; ++i) {
        if (i == k)
            continue;
        const QString other = Items(i)->GetName();
        if (other.trimmed().isEmpty() || !item->DependsOn(other))
            continue;
        // The starting item is not in Path, so a loop through it shows one step later: if 0 and 1
        // refer to each other, Path grows to 1, 0 and then meets 1 again.
        if (std::find(Path.begin(), Path.end(), i) != Path.end()) {
            CycleStart = Path.front();
            CycleEnd = Path.back();
            cycle = true;
            break;
        }
        item->DependIndexes.push_back(i);
        Path.push_back(i);
        cycle = Search(i);
        if (!cycle)
            Path.pop_back();
    }
    // Set only after the descent: set earlier, an item still on the path would be skipped as done
    // and its cycle missed.
    item->Visited = true;
    return cycle;
}

int TDepend::WeightOf(TBaseDependItem* item)
{
    if (item->Weight >= 0 || !item->DependsOn(QString()))
        return item->Weight;
    // The recursion ends only because Order has already ruled out cycles.
    int weight = int(item->DependIndexes.size());
    for (const int i : item->DependIndexes)
        weight += WeightOf(Items(i));
    item->Weight = weight;
    return weight;
}

bool TDepend::Order()
{
    Ordered.clear();
    if (!CheckCycles())
        return false;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        TBaseDependItem* item = Items(i);
        Ordered.push_back(item);
        item->OrigIndex = i;
        // Negative means not yet weighed; three items get -3, -2, -1, and those that refer to
        // nothing keep these, staying in their original order among themselves.
        item->Weight = i - n;
        item->Owner = this;
    }
    for (TBaseDependItem* item : Ordered)
        WeightOf(item);
    std::sort(Ordered.begin(), Ordered.end(),
              [](const TBaseDependItem* a, const TBaseDependItem* b) { return a->Weight < b->Weight; });
    return true;
}
