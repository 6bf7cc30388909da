#pragma once
// A form element's font and colour as Qt draws them.
#include "screenforms/FormFont.h"

#include <QColor>
#include <QFont>

QFont ToQFont(const TFormFont& font);
// The stored colour is 0x00BBGGRR.
QColor ToQColor(const TFormFont& font);
