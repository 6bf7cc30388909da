#pragma once
// The lock-objects master (kind 16): lock objects ("LOCKSOBJ") with their
// parameters ("LOCKSPRM"), each able to name a key parameter and a
// comparison function.
#include "masters/MasterRegistration.h"
#include "masters/LockMaster.h"

TLockMaster& LockObjMaster();
void UpgradeLockObj();
TKindList LockObjMasterKinds();
