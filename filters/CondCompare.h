#pragma once
// The comparison operators of condition items over an ordering, shared by
// the server text (for the null rows) and the client test.
#include "filters/CondGroup.h"

// Whether an ordering (-1, 0, 1 of the left against the right) satisfies
// the operator; false for operators that do not compare.
inline bool CondCompare(int op, int order)
{
    switch (op) {
    case coEqual: return order == 0;
    case coNotEqual: return order != 0;
    case coGreater: return order > 0;
    case coLess: return order < 0;
    case coGreaterEqual: return order >= 0;
    case coLessEqual: return order <= 0;
    default: return false;
    }
}

template <class T>
int CondOrder(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
