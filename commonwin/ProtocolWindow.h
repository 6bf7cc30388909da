#pragma once
// The protocol window: the protocol dialog prepared from a TProtocolView and
// its option bits, shown modally.
#include "common/ProtocolView.h"

class TCashBookProtocolDlg;

// Prepares the window as it is shown (also to look at it without showing it).
void PrepareProtocolWindow(TCashBookProtocolDlg& dlg, const TProtocolView& view, quint16 options, int width);
// True when closed with OK.
bool ShowProtocolWindow(const TProtocolView& view, quint16 options, int width);
