#pragma once
// Automatic mode: "-a NEW INSTALLED" opens the workbench of the master that
// matches the files' DAT type code without the main window; "-a -t" runs the
// self-test of the text normaliser. The arguments are those after the
// program name.
#include <QStringList>

bool IsAutomaticMode(const QStringList& args);
bool IsAutomaticMode();
bool IsSelfTestMode(const QStringList& args);
bool IsSelfTestMode();
// Checks the arguments of an automatic update and reports what is wrong.
bool CheckAutomaticArguments(const QStringList& args);
// False when the run was refused (its message shown): the program's exit
// status tells a script so.
bool RunAutomaticMode(const QStringList& args);
bool RunAutomaticMode();

// The self-test of NormalizeText; writes its result lines to the standard
// error stream and tells whether it passed.
bool RunSelfTest();
