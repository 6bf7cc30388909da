// What the table files' code reaches beyond the fuzzed reader: no user to
// tell anything.
#include "common/MessageBox.h"

void ShowWarningMessage(const QString&) {}
