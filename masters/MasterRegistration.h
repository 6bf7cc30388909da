#pragma once
// The masters of this build and the kinds they describe. A master adds its
// kinds here (one line in MasterRegistration.cpp); the frame, the main menu
// and the automatic mode take them from the registry.
#include "workbench/KindRegistry.h"

using TKindList = std::vector<TKindDescriptor>;

// Every master's kinds, in registration order.
TKindList MasterKindDescriptors();
// Registers the kinds; when one is refused none stays registered and the
// refusal goes on.
[[nodiscard]] TKindRegistrations RegisterKinds(TKindList kinds);

// The program's own registration of every master, held until ReleaseMasters.
void RegisterMasters();
void ReleaseMasters();
