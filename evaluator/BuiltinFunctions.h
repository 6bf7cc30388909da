#pragma once
// The library of built-in functions that every formula sees.
#include <QString>

class TEvId;

constexpr int BuiltinFunctionCount = 45;

// The definition of built-in function number index (0, 1, 2, ...), made anew;
// null past the last one.
TEvId* GetBuiltinFunction(int index);

// A formula number used as a count or position: truncated toward zero and
// held to the 32-bit range (NaN gives 0).
int TruncToInt(double x);
// x in fixed-point notation with that many decimals, "." as the separator.
QString FormatFixed(double x, int decimals);
