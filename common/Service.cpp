/*
 * Keeps one process-wide list of service slots, built on first use because TService declares its
 * slots during static initialisation, before any fixed order holds.
 */
#include "common/Service.h"

namespace {
std::vector<TServiceSlot>& Slots()
{
    static std::vector<TServiceSlot> declared;
    return declared;
}
} // namespace

const std::vector<TServiceSlot>& DeclaredServices()
{
    return Slots();
}

bool DeclareService(const QString& name, bool (*filled)(), bool optional)
{
    for (const TServiceSlot& s : Slots())
        if (s.Name == name)
            return true;
    Slots().push_back({name, filled, optional});
    return true;
}
