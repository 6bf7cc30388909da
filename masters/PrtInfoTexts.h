#pragma once
// How the masters show the fonts of a printer and page setup.
#include "reports/PrtInfo.h"
#include "masters/DisplayTexts.h"

TPrinterFontEntry FontEntry(const TPrnFontBlock& block);
// The stored printer fonts, one line each, without trailing blanks.
QString PrinterFonts(const TPrtInfo& info);
