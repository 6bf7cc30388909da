/*
 * Checks a date type with an explicit empty state: parsing of typed dates, ordering, arithmetic
 * and printing. Parsing a two-digit year asks the registered configuration for a pivot, so those
 * tests first install a scope object that supplies one. The empty date is a legal value
 * throughout, which is why success is reported through a separate flag and not by the date itself.
 */
#include "common/ConfigAccess.h"
#include "common/NullDate.h"

#include <gtest/gtest.h>

namespace {
TNullDate DateYmd(int y, int m, int d)
{
    return TNullDate(EncodeDate(y, m, d));
}

// A configuration answering the two-digit-year pivot, installed for one test.
class TPivotScope {
public:
    // Answers only the pivot's name and returns false for others, so the code under test sees
    // those settings as not configured.
    struct TParams : IConfigParams {
        int pivot = 0;
        bool GetInteger(const QString& d, int& v) override
        {
            if (d != QLatin1String("cfg_inp_year"))
                return false;
            v = pivot;
            return true;
        }
        bool GetString(const QString&, QString&) override { return false; }
    };
    // The pivot is stored before registration. The service receives a plain pointer; the object
    // stays owned by this scope.
    explicit TPivotScope(int pivot)
    {
        m_params = std::make_unique<TParams>();
        static_cast<TParams&>(*m_params).pivot = pivot;
        TService<IConfigParams>::Register(m_params.get());
    }
    // Runs before the member is destroyed, so the service does not keep a pointer to a dead
    // object. It registers nothing in its place and does not bring back an earlier configuration,
    // so nested scopes would leave the outer one without its pivot.
    ~TPivotScope() { TService<IConfigParams>::Register(nullptr); }

private:
    std::unique_ptr<IConfigParams> m_params;
};
}  // namespace

TEST(NullDate, ParsesUsersDateTexts)
{
    // With pivot 50 the year 50 is still 2050, and 51 is already 1951.
    TPivotScope pivot(50);
    struct Case {
        const char* text;
        bool ok;
        int y, m, d;  // 0 = empty date
    } cases[] = {
        {"01.02.2024", true, 2024, 2, 1},
        {"1.2.24", true, 2024, 2, 1},
        {"01/02/2024", true, 2024, 2, 1},
        {"1.2.2024 ", true, 2024, 2, 1},  // blank before the terminator
        {" 5 . 3 . 1999", true, 1999, 3, 5},
        {"1.1.50", true, 2050, 1, 1},
        {"1.1.51", true, 1951, 1, 1},
        {"29.02.2024", true, 2024, 2, 29},
        {"  .  .    ", true, 0, 0, 0},  // the display text of the empty date
        {"1-2-24", false, 0, 0, 0},
        {"01.02.202", false, 0, 0, 0},
        {"01.02.", false, 0, 0, 0},
        {"31.04.2024", false, 0, 0, 0},
        {"29.02.2023", false, 0, 0, 0},
        {"13.13.2024", false, 0, 0, 0},
        {"1.2", false, 0, 0, 0},
        {"1..2024", false, 0, 0, 0},
        {"a.b.c", false, 0, 0, 0},
        {"99999999999999999999.1.2024", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"   ", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of what is expected, so a parser that never writes the flag fails
        // in either case.
        bool ok = !c.ok;
        const TNullDate d = StrToNullDate(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok);
        // Covers failures and the blank display text alike: both give the empty date, and only the
        // flag separates them.
        if (c.y == 0) {
            EXPECT_TRUE(d.IsNull());
        } else {
            EXPECT_EQ(d, DateYmd(c.y, c.m, c.d));
        }
    }
}

TEST(NullDate, TwoDigitYearFollowsTheConfiguredPivot)
{
    TPivotScope pivot(30);
    EXPECT_EQ(StrToNullDate(QStringLiteral("1.1.31")), DateYmd(1931, 1, 1));
    EXPECT_EQ(StrToNullDate(QStringLiteral("1.1.30")), DateYmd(2030, 1, 1));
    // A year written with four digits is not touched by the pivot.
    EXPECT_EQ(StrToNullDate(QStringLiteral("1.1.1930")), DateYmd(1930, 1, 1));
}

TEST(NullDate, RaisingParseTellsMissingTerminatorAndReportsPosition)
{
    TPivotScope pivot(50);
    try {
        // The raising form expects a "]" after the date. Without it the error has code 1; with it,
        // but followed by an unexpected character, code 0.
        ParseNullDate(QStringLiteral("1.2.24"), true);
        FAIL() << "no error";
    } catch (const ENullDateParse& e) {
        EXPECT_EQ(e.Code(), 1);
    }
    try {
        ParseNullDate(QStringLiteral("1.2.24]x"), true);
        FAIL() << "no error";
    } catch (const ENullDateParse& e) {
        EXPECT_EQ(e.Code(), 0);
    }
    int position = 0;
    const TNullDate d =
        ParseNullDate(QStringLiteral("1.2.24]+5"), true, &position, [](QChar c) { return c == u'+'; });
    EXPECT_EQ(d, DateYmd(2024, 2, 1));
    EXPECT_EQ(position, 8);  // the "+" after "]"

    bool ok = true;
    EXPECT_TRUE(ParseNullDate(QStringLiteral("1.2.24]x"), false, nullptr, {}, &ok).IsNull());
    EXPECT_FALSE(ok);
}

TEST(NullDate, EmptyDateSortsFirstAndStaysEmptyInArithmetic)
{
    const TNullDate empty;
    // The earliest date used here, to show that the empty date sorts even before it.
    const TNullDate first = DateYmd(1, 1, 1);
    const TNullDate d = DateYmd(2024, 3, 5);
    EXPECT_TRUE(empty < first);
    EXPECT_FALSE(first < empty);
    EXPECT_TRUE(d > empty);
    EXPECT_FALSE(empty > d);
    EXPECT_TRUE(empty <= d);
    EXPECT_TRUE(empty <= empty);
    EXPECT_FALSE(d <= empty);
    EXPECT_TRUE(d >= empty);
    EXPECT_FALSE(empty >= d);
    EXPECT_FALSE(empty < empty);
    EXPECT_EQ(empty, TNullDate());
    EXPECT_NE(empty, d);
    // A difference with an empty side is 0.0, the same as for two equal dates, so a caller must
    // test for empty separately.
    EXPECT_EQ(empty - d, 0.0);
    EXPECT_EQ(d - empty, 0.0);
    EXPECT_EQ(d - DateYmd(2024, 3, 1), 4.0);
    EXPECT_TRUE((empty + 5).IsNull());
    EXPECT_EQ(d + 1, DateYmd(2024, 3, 6));
    EXPECT_EQ(2 + d, DateYmd(2024, 3, 7));
    // Crosses a leap-year February: 5 March 2024 less five days is the 29th.
    EXPECT_EQ(d - 5, DateYmd(2024, 2, 29));

    TNullDate e;
    e += 3;
    ++e;
    EXPECT_TRUE(e.IsNull());
    TNullDate x = d;
    const TNullDate before = x++;
    EXPECT_EQ(before, d);
    EXPECT_EQ(x, DateYmd(2024, 3, 6));
    --x;
    x -= 1.0;
    EXPECT_EQ(x, DateYmd(2024, 3, 4));
    // Outside this type the empty state is carried by a reserved value.
    EXPECT_EQ(empty.AsDateTime().Val, EmptyDateValue);
    EXPECT_EQ(d.AsDateTime().Val, d.GetValue().Val);
}

TEST(NullDate, PrintsDisplayCompactAndNames)
{
    const TNullDate empty;
    const TNullDate d = DateYmd(2024, 3, 5);
    // Eight blanks, as wide as "20240305", so columns of fixed width stay aligned.
    EXPECT_EQ(NullDateToYmd(empty), QString(8, u' '));
    EXPECT_EQ(NullDateToYmd(d), QStringLiteral("20240305"));
    EXPECT_EQ(NullDateToDisplayText(d), QStringLiteral("05.03.2024"));
    EXPECT_EQ(NullDateToDisplayText(empty), QStringLiteral("  .  .    "));

    // The format settings are shared by the process, so the old format is kept and put back before
    // the later checks. The "/" in a format stands for the date separator, which is why the output
    // still has dots.
    const QString saved = FormatSettings().ShortDateFormat;
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    EXPECT_EQ(NullDateToDisplayText(d), QStringLiteral("05.03.2024"));
    const QString emptyText = NullDateToDisplayText(empty);
    FormatSettings().ShortDateFormat = saved;
    EXPECT_EQ(emptyText, QStringLiteral("  .  .    "));
    bool ok = false;
    // The blank display text must parse back as a successful empty date, or an untouched field
    // would be an error.
    EXPECT_TRUE(StrToNullDate(emptyText, &ok).IsNull());
    EXPECT_TRUE(ok);

    EXPECT_EQ(DayNameOf(empty), QString());
    EXPECT_EQ(DayNameOf(d), QStringLiteral("Вторник"));
    EXPECT_EQ(MonthNameOf(d), QStringLiteral("Март"));
    // Days count from Sunday as 1, so Tuesday is 3.
    EXPECT_EQ(d.DayOfWeek(), 3);
    EXPECT_EQ(FormatDateText(d, QStringLiteral("d mmm yy")), QStringLiteral("5 мар 24"));
    EXPECT_EQ(YearOfDate(d), 2024);
    EXPECT_EQ(MonthOfDate(d), 3);
    EXPECT_EQ(DayOfDate(d), 5);
    // The packed DOS date: years since 1980 (2024 gives 44) from bit 25, the month from bit 21,
    // the day from bit 16, and the time half left zero. Years before 1980 or from 2100 on give 0.
    EXPECT_EQ(d.ToFileDate(), (44u << 25) | (3u << 21) | (5u << 16));
    EXPECT_EQ(DateYmd(1979, 12, 31).ToFileDate(), 0u);
    EXPECT_EQ(DateYmd(2100, 1, 1).ToFileDate(), 0u);
    EXPECT_TRUE(IsEmptyValue(empty));
    EXPECT_FALSE(IsEmptyValue(d));
    EXPECT_TRUE(TNullDate(QStringLiteral("нет даты")).IsNull());
}
