#include "documents/WorkingDays.h"

#include "documents/Calendar.h"

#include "platform/Exception.h"

#include <functional>

namespace {

bool KnownKind(int kind)
{
    return kind == 0 || kind == 5 || kind == 6 || kind == 7;
}

// Walks the days from five days before start, so that holidays of the
// weekend before still move their day off into the period. The step is
// told each counted day's counters; it stops the walk by returning false.
class TDayWalk {
public:
    explicit TDayWalk(const std::vector<TKalDay>& rows) : m_rows(rows) {}

    // counts: all days, 5-, 6- and 7-day working days up to the day.
    void Run(const TNullDate& start, const std::function<bool(const TNullDate&, const int (&)[4])>& step)
    {
        std::size_t i = 0;
        int sundayPending = 0, saturdayPending = 0;
        int counts[4] = {0, 0, 0, 0};
        for (TNullDate d = start - 5;; ++d) {
            quint16 y, m, dd;
            d.DecodeDate(y, m, dd);
            const QString t = NullDateToDisplayText(d);
            // Monday 1 .. Sunday 7.
            const int w = (d.DayOfWeek() + 5) % 7 + 1;
            if (dd == 1)
                i = 0;
            int type = -1;
            while (i < m_rows.size()) {
                const TKalDay& row = m_rows[i];
                if (row.DT > t)
                    break;
                if ((!row.DATE_N.IsNull() && row.DATE_N > d) || (!row.DATE_K.IsNull() && row.DATE_K < d)) {
                    ++i;
                    continue;
                }
                if (row.DT == t) {
                    type = row.PR_PR;
                    break;
                }
                if (row.DT.trimmed() == t.left(5))
                    type = 3;
                ++i;
            }
            const int counted = d >= start ? 1 : 0;
            counts[0] += counted;
            if (type != 3)
                counts[3] += counted;
            if (type != 3 && type != 0) {
                if (type >= 0 || (w != 7 && sundayPending <= 0)) {
                    counts[2] += counted;
                    if (type != 2 && (type >= 0 || (w != 6 && saturdayPending <= 0)))
                        counts[1] += counted;
                }
            }
            if (type == 3) {
                if (w == 7)
                    ++sundayPending;
                if (w == 6)
                    ++saturdayPending;
            } else if (w < 7 && sundayPending > 0) {
                --sundayPending;
                if (w == 6)
                    ++saturdayPending;
            } else if (w < 6 && saturdayPending > 0) {
                --saturdayPending;
            }
            if (!step(d, counts))
                return;
        }
    }

private:
    const std::vector<TKalDay>& m_rows;
};

int CounterOf(int kind)
{
    return kind == 0 ? 0 : kind - 4;
}

}  // namespace

int CountDaysInPeriod(int kind, const TNullDate& start, const TNullDate& end, const std::vector<TKalDay>& rows)
{
    if (!KnownKind(kind))
        throw Exception(QStringLiteral("Функция DaysInPeriod: задано неверное число дней в неделю"));
    // An empty date would walk the calendar from its very beginning.
    if (start.IsNull() || end.IsNull())
        throw Exception(QStringLiteral("Функция DaysInPeriod: не задана дата начала или окончания периода"));
    int result = 0;
    TDayWalk(rows).Run(start, [&](const TNullDate& d, const int (&counts)[4]) {
        if (d >= end) {
            result = counts[CounterOf(kind)];
            return false;
        }
        return true;
    });
    return result;
}

int CountDaysInPeriod(int kind, const TNullDate& start, const TNullDate& end)
{
    if (!KnownKind(kind))
        throw Exception(QStringLiteral("Функция DaysInPeriod: задано неверное число дней в неделю"));
    // Read per call: a calendar edited meanwhile counts at once.
    return CountDaysInPeriod(kind, start, end, KalendMaster().ReadDays());
}

TNullDate PeriodEndDate(const TNullDate& start, int days, int kind, const std::vector<TKalDay>& rows)
{
    if (days < 1)
        throw Exception(QStringLiteral("Функция PeriodEnd: длина периода должна быть больше нуля"));
    if (!KnownKind(kind))
        throw Exception(QStringLiteral("Функция PeriodEnd: задано неверное число дней в неделю"));
    if (start.IsNull())
        throw Exception(QStringLiteral("Функция PeriodEnd: не задана дата начала периода"));
    // One walk: the counts only grow with the end, so the first candidate
    // from start + days - 1 on whose count reaches days is the end.
    const TNullDate first = start + (days - 1);
    TNullDate result;
    TDayWalk(rows).Run(start, [&](const TNullDate& d, const int (&counts)[4]) {
        if (d >= first && counts[CounterOf(kind)] >= days) {
            result = d;
            return false;
        }
        return true;
    });
    return result;
}

TNullDate PeriodEndDate(const TNullDate& start, int days, int kind)
{
    if (days >= 1 && KnownKind(kind) && !start.IsNull())
        return PeriodEndDate(start, days, kind, KalendMaster().ReadDays());
    return PeriodEndDate(start, days, kind, {});
}
