#pragma once
// The kinds of this build's masters, registered with entries the test
// chooses (none: every master says it is not in this build).
#include "masters/MasterRegistration.h"

#include <functional>

inline TKindRegistrations RegisterLandedKinds(const std::function<TMasterEntry(MasterKind)>& entry = {})
{
    TKindList kinds = MasterKindDescriptors();
    for (TKindDescriptor& d : kinds)
        d.Entry = entry ? entry(d.Id) : TMasterEntry();
    return RegisterKinds(std::move(kinds));
}
