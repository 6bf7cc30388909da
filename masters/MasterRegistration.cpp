#include "masters/MasterRegistration.h"

#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"

void RegisterMasterKind(MasterKind kind, TMasterOperations* operations, TCompareServices* services,
                        TMasterEntry entry)
{
    RegisterMasterOperations(kind, operations);
    RegisterCompareServices(kind, services);
    RegisterMasterEntry(kind, std::move(entry));
}

void UnregisterMasterKind(MasterKind kind)
{
    RegisterMasterEntry(kind, nullptr);
    UnregisterCompareServices(kind);
    UnregisterMasterOperations(kind);
}
