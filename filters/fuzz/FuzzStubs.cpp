// The filter fuzzer builds the data-access layer without the engine's signal
// guard (a moc'd object): its data set never connects, and nothing ends it.
#include "platform/db/Termination.h"

bool TTerminationWatch::Requested() { return false; }
void TTerminationWatch::Reinstall() {}
int TTerminationWatch::ExitStatus(int otherwise) { return otherwise; }
TEngineCall::TEngineCall() : m_mask() {}
TEngineCall::~TEngineCall() = default;
