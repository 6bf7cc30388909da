#pragma once
// Numbers in formulas are read as the C library's decimal conversion reads
// them, always with a point as the decimal separator.
#include <QString>

// Reads the longest decimal number (digits, an optional point with
// decimals, an optional exponent; a sign first when allowSign) of at most
// 1023 characters from the 0-based index start. Returns the number of
// characters read, 0 when none form a number.
int ReadDecimalNumber(const QString& text, int start, bool allowSign, double& value);
