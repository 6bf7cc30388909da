#pragma once
// The lock-operations master (kind 15): exclusive operations ("LOCKOPER")
// with their parameters ("LOCKOPRM").
#include "masters/MasterRegistration.h"
#include "masters/LockMaster.h"

TLockMaster& LockOperMaster();
void UpgradeLockOper();
TKindList LockOperMasterKinds();
