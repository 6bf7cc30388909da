#pragma once
// What the external core module's bridge lends the rest of the program.
void RegisterCoreModuleServices();
void ReleaseCoreModuleServices();
