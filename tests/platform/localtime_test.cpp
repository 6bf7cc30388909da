/*
 * Checks that PinLocalTimeZone() puts the system's zone file into an unset TZ without shifting any
 * sampled local time, and leaves a TZ that is already set alone.
 */
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <ctime>
#include <optional>
#include <vector>

namespace {

// The process's TZ as it was, put back after each case.
class LocalTimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("TZ"))
            m_saved = qgetenv("TZ");
    }
    void TearDown() override
    {
        if (m_saved)
            qputenv("TZ", *m_saved);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it last read, so the restored TZ counts only once it is
        // read again.
        tzset();
    }
    // Local wall-clock times across a year, both ways of a summer-time change
    // where the zone has one.
    static std::vector<qint64> Instants()
    {
        std::vector<qint64> out;
        // Days 0 to 363 by threes, five times each: 610 instants, the last on 30 December.
        for (int day = 0; day < 366; day += 3)
            for (int hour : {0, 2, 3, 12, 23})
                out.push_back(QDateTime(QDate(2026, 1, 1).addDays(day), QTime(hour, 30)).toMSecsSinceEpoch());
        return out;
    }

private:
    // Holds no value when TZ was unset, which differs from a TZ set to an empty string.
    std::optional<QByteArray> m_saved;
};

TEST_F(LocalTimeZone, TheSystemsZoneIsNamedAndEveryValueStays)
{
    qunsetenv("TZ");
    tzset();
    // Taken before the pin, as the values to compare with afterwards.
    const std::vector<qint64> before = Instants();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    PinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(Instants(), before);
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zone);
}

TEST_F(LocalTimeZone, AZoneTheUserSetIsKept)
{
    qputenv("TZ", "Europe/Moscow");
    tzset();
    PinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), "Europe/Moscow");
    // Moscow keeps UTC+3 in July too, hence 10800 seconds.
    EXPECT_EQ(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 3 * 3600);
}

}  // namespace
