// The masters' tests run with the program's kinds standing registered; a
// test that registers a kind itself stands in for it until it is done.
#include "masters/MasterRegistration.h"
#include "workbench/StandingCommands.h"
#include "workbench/TestKinds.h"

namespace {

const bool Registered = [] {
    for (TKindDescriptor& d : MasterKindDescriptors())
        AddStandingKind(std::move(d));
    return true;
}();

} // namespace
