#include "workbench/MasterDispatch.h"

#include <array>

UUpgrade* CurrentUpgrade = nullptr;

namespace {
std::array<TMasterOperations*, MasterKindCount>& Registry()
{
    static std::array<TMasterOperations*, MasterKindCount> r{};
    return r;
}
}  // namespace

void RegisterMasterOperations(MasterKind kind, TMasterOperations* operations)
{
    if (kind < MasterKindCount)
        Registry()[kind] = operations;
}

void UnregisterMasterOperations(MasterKind kind)
{
    if (kind < MasterKindCount)
        Registry()[kind] = nullptr;
}

TMasterOperations* MasterOperations(int kind)
{
    if (kind < 0 || kind >= MasterKindCount)
        return nullptr;
    // Kinds that share one implementation.
    TMasterOperations* ops = Registry()[static_cast<std::size_t>(kind)];
    if (ops)
        return ops;
    const int shared = KindTraits(kind).SharesOperationsOf;
    return shared >= 0 ? Registry()[static_cast<std::size_t>(shared)] : nullptr;
}
