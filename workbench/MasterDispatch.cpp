/*
 * Holds the program-wide pointer to the current upgrade, null at start-up.
 */
#include "workbench/MasterDispatch.h"

UUpgrade* CurrentUpgrade = nullptr;
