#pragma once
// Names of fields, parameters, aliases and databases match without regard
// to case. A case-insensitive match folds character by character, so names
// of different lengths never match: they are told apart without folding,
// and a name written the same way without it either.
#include <QString>

inline bool NamesMatch(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}
