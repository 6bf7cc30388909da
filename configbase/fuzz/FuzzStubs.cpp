// The fuzzer builds the DAT store alone: message boxes show nothing and base
// names are taken as given.
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"

int ShowMessageBox(const QString&, const QString&, quint16) { return IDOK; }

QString ResolveDatFileName(const QString& name) { return name; }
