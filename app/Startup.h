#pragma once
// The start-up and shut-down lists of the program: the one place that fixes
// the order in which the program-wide objects of the framework are made and
// released, and in which the later folders lend their services to the
// earlier ones. main() runs them; a test runs them without a window.
#include "app/Program.h"

// The memory-fill hook lives in the program's own main.cpp (it replaces the
// process's allocation operators), which hands its installer in.
TProgramSteps StartupSteps(std::function<void()> installMemoryFill = {});
TProgramSteps ShutdownSteps();
