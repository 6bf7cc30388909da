#pragma once
// The library of built-in functions that every formula sees.
class TEvId;

// The definition of built-in function number index (0, 1, 2, ...), made anew;
// null past the last one.
TEvId* GetBuiltinFunction(int index);
