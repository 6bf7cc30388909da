#pragma once
// A master's operations, its comparison rules and its entry, registered
// for its kind at start-up, and taken back at shut-down.
#include "workbench/MasterKinds.h"
#include "workbench/ToolServices.h"

class TMasterOperations;
class TCompareServices;

void RegisterMasterKind(MasterKind kind, TMasterOperations* operations, TCompareServices* services,
                        TMasterEntry entry);
void UnregisterMasterKind(MasterKind kind);
