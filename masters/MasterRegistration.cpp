/*
 * Gathers the kinds of the masters into one list, registers them and holds the resulting tokens
 * for the program. MasterKindDescriptors feeds RegisterKinds, RegisterMasters stores its tokens in
 * ProgramKinds, and ReleaseMasters drops them again, so a kind stays registered only as long as
 * its token lives.
 */
#include "masters/MasterRegistration.h"

#include "masters/BPMaster.h"
#include "masters/ConfMaster.h"
#include "masters/KindRules.h"
#include "masters/LActMaster.h"
#include "masters/LFunMaster.h"
#include "masters/LockListMaster.h"
#include "masters/LockObjMaster.h"
#include "masters/LockOperMaster.h"
#include "masters/MasObMasters.h"
#include "masters/MenuMaster.h"
#include "masters/PrnMaster.h"
#include "masters/QryMaster.h"
#include "masters/RepMaster.h"
#include "masters/RoleMaster.h"
#include "masters/ScrMaster.h"
#include "masters/TblMaster.h"
#include "masters/TfMaster.h"
#include "masters/TtMaster.h"
#include "masters/UpgrMirr.h"
#include "masters/UpgrTabTran.h"
#include "masters/VspActMaster.h"

namespace {

TKindRegistrations& ProgramKinds()
{
    static TKindRegistrations kinds;
    return kinds;
}

} // namespace

TKindList MasterKindDescriptors()
{
    TKindList kinds;
    for (TKindList (*describe)() :
         {TableMasterKinds, TableFormMasterKinds, TableTypeMasterKinds, RoleMasterKinds, MenuMasterKinds,
          ConfMasterKinds, VspActMasterKinds, QueryMasterKinds, BPMasterKinds, ScreenFormMasterKinds, ReportMasterKinds,
          LockOperMasterKinds, LockObjMasterKinds, LockListMasterKinds, LFunMasterKinds, LActMasterKinds,
          MirrorsMasterKinds, TabtranMasterKinds, PrintFormMasterKinds, MasObMasterKinds}) {
        for (TKindDescriptor& kind : describe())
            kinds.push_back(std::move(kind));
    }
    return kinds;
}

TKindRegistrations RegisterKinds(TKindList kinds)
{
    TKindRegistrations tokens;
    // If RegisterKind throws here, the tokens gathered so far are destroyed with the local list,
    // which takes the earlier kinds back.
    for (TKindDescriptor& kind : kinds)
        tokens.push_back(RegisterKind(std::move(kind)));
    return tokens;
}

void RegisterMasters()
{
    ProgramKinds() = RegisterKinds(MasterKindDescriptors());
}

void ReleaseMasters()
{
    // Taken back in the reverse order of registration.
    TKindRegistrations& kinds = ProgramKinds();
    // Popping from the end fixes the order; clearing the vector would not promise to destroy the
    // last token first.
    while (!kinds.empty())
        kinds.pop_back();
}
