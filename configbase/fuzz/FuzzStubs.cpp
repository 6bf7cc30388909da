// The fuzzer builds the DAT store alone: message boxes show nothing and base
// names are taken as given.
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"

int ShowMessageBox(const QString&, const QString&, quint16) { return IDOK; }
int ShowMessageBoxRequest(TMessageBoxRequest) { return IDOK; }

QString ResolveDatFileName(const QString& name) { return name; }

#include "common/Version.h"

// A created CONFIG.DAT takes the version byte of the program.
QString ProgramVersionText() { return QString(); }
int ParseVersion(const QString&) { return 10 * 256 + 86; }
