#pragma once
// The parameter declarations the program carries, with their groups, lent to
// the configuration database at start-up so that they answer before and
// without the main window.
class TCfgDBdef;

void RegisterMainFormCfgDBdef();
void ReleaseMainFormCfgDBdef();
// The registered component; nullptr outside start-up and shut-down.
TCfgDBdef* MainFormCfgDBdef();
