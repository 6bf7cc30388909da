// The screen-form fuzzer builds the description without the window library:
// boxes show nothing, and image sums are not compared.
#include "common/MessageBox.h"

#include <QByteArray>

#include <cstdint>

int ShowMessageBox(const QString&, const QString&, quint16) { return IDOK; }
void ShowExceptionMessage(const std::exception*) {}

std::uint32_t ComputeStreamCrc(const QByteArray&) { return 0; }
