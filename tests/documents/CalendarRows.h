#pragma once
// Holiday rows for the calendar tests.
#include "documents/Calendar.h"

#include <algorithm>
#include <vector>

inline TKalDay Row(const char* dt, int kind, const char* pre = "")
{
    TKalDay r;
    r.DT = QString::fromLatin1(dt);
    r.PR_PR = kind;
    r.PREDPR = QString::fromLatin1(pre);
    r.DATE_N.Clear();
    r.DATE_K.Clear();
    return r;
}

// The rows as the table gives them: ordered by DT as text.
inline std::vector<TKalDay> Sorted(std::vector<TKalDay> rows)
{
    std::sort(rows.begin(), rows.end(), [](const TKalDay& a, const TKalDay& b) { return a.DT < b.DT; });
    return rows;
}

inline const TCalDay& DayOf(const TCalendarMonth& m, int day)
{
    return m.Day[std::size_t(day - 1)];
}
