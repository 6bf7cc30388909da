/*
 * Checks number, date and variant conversions against fixed texts, with a decimal comma and
 * day.month.year dates unless a call names its own separator. Rounding to fifteen digits and the
 * decoding of day numbers are also compared with independent references, std::to_chars and QDate,
 * over wide ranges. Dates are doubles that count days from 30 December 1899, with the time of day
 * as the fraction. One table of formats runs a second time under another locale, because the texts
 * must not depend on the settings of the C library or Qt.
 */
#include "common/SysUtils.h"
#include "common/Variant.h"
#include "platform/Exception.h"

#include "../CommaLocale.h"

#include <QDate>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

TEST(SysUtils, GeneralNumberText)
{
    // At most fifteen significant digits are written and trailing zeros dropped, so 0.1 + 0.2
    // reads 0,3. Plain notation covers 0.0001 up to just below 1e15: 999999999999999 stays plain,
    // 1e15 becomes 1E15. The last literal is already -100 once stored as a double.
    struct Case {
        double v;
        const char* text;
    } cases[] = {{0, "0"},           {1.5, "1,5"},        {-3, "-3"},         {0.1 + 0.2, "0,3"},
                 {1e15, "1E15"}, {999999999999999.0, "999999999999999"}, {1e16, "1E16"}, {0.0001, "0,0001"}, {0.00001, "1E-5"},
                 {-1.25e-7, "-1,25E-7"}, {123456789012345.0, "123456789012345"}, {2.0 / 3, "0,666666666666667"},
                 {1234.5, "1234,5"}, {-0.001, "-0,001"}, {1e100, "1E100"}, {5e-324, "4,94065645841247E-324"},
                 {1.7976931348623157e308, "1,79769313486232E308"}, {0.5e-3, "0,0005"}, {-99.999999999999999, "-100"}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.v), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(FloatToStrSep(1.5, u'.'), QStringLiteral("1.5"));
}

namespace {

// The digits and decimal exponent of a general number text.
void ReadGeneralText(const QString& text, std::string& digits, int& exponent)
{
    // Brings plain and exponent notation to one form; it expects a point and a capital E, and
    // drops the sign. "-0.00120" gives the digits "12" and the exponent -3: one digit before the
    // point, less 1, less three leading zeros.
    std::string s = text.toStdString();
    if (!s.empty() && s[0] == '-')
        s.erase(0, 1);
    const std::size_t e = s.find('E');
    const std::string mantissa = s.substr(0, e);
    const std::size_t dot = mantissa.find('.');
    std::string all = mantissa;
    if (dot != std::string::npos)
        all.erase(dot, 1);
    const int before = int(dot == std::string::npos ? mantissa.size() : dot);
    const std::size_t first = all.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : all.substr(first);
    // The reference text always has fifteen digits while the tested one drops trailing zeros, so
    // both are cut to the same length. A lone zero is kept.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    exponent = before - 1 - int(first == std::string::npos ? 0 : first);
    if (e != std::string::npos)
        exponent += std::stoi(s.substr(e + 1));
}

}  // namespace

TEST(SysUtils, GeneralNumberTextRoundsAsPrintfDoes)
{
    // Boundaries of the whole-number reading and halves at the fifteenth
    // digit, then a fixed spread of magnitudes and digits.
    std::vector<double> values = {1e14 + 0.5, 1e14 + 1.5, 999999999999999.5, 1e-8, std::nextafter(1e-8, 0.0),
                                  std::nextafter(1e15, 0.0), 1e15, 0.1 + 0.2, 2.675, 1.0 / 3, 123456.7890123455,
                                  4503599627370495.5, 0.000123456789012345};
    // A fixed start value gives the same numbers on each run, so a failure can be repeated.
    quint64 state = 12345;
    // The shift keeps the upper 53 bits, as many as a double holds exactly, so dividing by 2^53
    // gives a value from 0 to below 1.
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        const double mantissa = double(next()) / double(1ULL << 53);
        // Powers run from -11 to 16. The cast comes before the subtraction, since an unsigned 3 -
        // 11 would wrap round.
        values.push_back(mantissa * std::pow(10.0, int(next() % 28) - 11));
        values.push_back(double(qint64(next() % 2000000000)) / std::pow(10.0, int(next() % 9)));
        // Whole numbers below 1e15 plus a half: those with fifteen digits are exact ties, where
        // rounding rules differ.
        values.push_back(double(next() % 1000000000000000ULL) + 0.5);
    }
    for (double v : values) {
        for (double x : {v, -v}) {
            // printf's "%.14e" in the C locale, whatever the process's is.
            char reference[64];
            *std::to_chars(reference, reference + sizeof reference - 1, x, std::chars_format::scientific, 14).ptr = 0;
            std::string expectedDigits;
            int expectedExponent = 0;
            // The reference has one digit before the point and fourteen after it, fifteen in all.
            ReadGeneralText(QString::fromLatin1(reference).replace(u'e', u'E'), expectedDigits, expectedExponent);
            const QString text = FloatToStrSep(x, u'.');
            std::string digits;
            int exponent = 0;
            ReadGeneralText(text, digits, exponent);
            ASSERT_EQ(digits, expectedDigits) << reference << " " << text.toStdString();
            ASSERT_EQ(exponent, expectedExponent) << reference << " " << text.toStdString();
            // The reader above drops the sign, so it is checked on the text itself.
            ASSERT_EQ(text.startsWith(u'-'), x < 0) << reference;
        }
    }
    // Added to a text already there.
    QString text = QStringLiteral("x=");
    AppendFloatText(text, -1234.5, u',');
    EXPECT_EQ(text, QStringLiteral("x=-1234,5"));
}

TEST(SysUtils, StrictNumberReading)
{
    // The whole text must be a number, with blanks allowed only around it. A point is refused
    // because the separator is a comma, and an exponent needs digits on both sides.
    struct Case {
        const char* text;
        bool ok;
        double v;
    } cases[] = {{"1,5", true, 1.5}, {" -2 ", true, -2}, {"1e3", true, 1000}, {",5", true, 0.5},
                 {"1.5", false, 0},  {"", false, 0},     {"1,5x", false, 0}, {"e3", false, 0}, {"1e", false, 0}};
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.v) << c.text;
    }
    EXPECT_THROW(StrToFloat(QStringLiteral("abc")), EConvertError);
    EXPECT_EQ(StrToInt(QStringLiteral(" 42")), 42);
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    EXPECT_THROW(StrToInt(QStringLiteral("4 2")), EConvertError);
    // Too large for an int: this throws, unlike TextToLong, which stops at INT_MAX.
    EXPECT_THROW(StrToInt(QStringLiteral("99999999999")), EConvertError);
}

TEST(SysUtils, NumberAndDateFormats)
{
    // "0" forces a digit and "#" shows one only when needed. Semicolons part the formats for
    // positive, negative and zero values; the negative one gets the number without its sign, so
    // -3.5 gives "(3,50)". Thousands are parted by a no-break space, and -0.4 rounded to 0 loses
    // its minus.
    struct Case {
        const char* format;
        double v;
        const char* text;
    } cases[] = {
        {"0.00", 1234.5, "1234,50"},     {"#,##0.00", 1234567.891, "1\u00A0234\u00A0567,89"},
        {"0.##", 2.5, "2,5"},            {"0.##", 2, "2"},
        {"000", 7, "007"},               {"0.00;(0.00)", -3.5, "(3,50)"},
        {"0.00;;\"ноль\"", 0, "ноль"},  {"0", -0.4, "0"},
        {"0.00 руб.", 12, "12,00 руб."}, {"0.0E+00", 12345, "1,2E+04"},
        {"", 1.5, "1,5"},                {"#", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.v), QString::fromUtf8(c.text)) << c.format;
    {
        // The same texts when the C library has a decimal comma of its own
        // and Qt another country's settings.
        const TCommaLocale comma;
        // Stops here when the locale is not installed, since the checks below would then prove
        // nothing.
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        for (const Case& c : cases)
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.v), QString::fromUtf8(c.text)) << c.format;
        EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1234,5"));
    }

    const TDateTime d(EncodeDate(2024, 3, 5).Val + EncodeTime(14, 7, 9, 0).Val);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), d), QStringLiteral("05.03.2024 14:07:09"));
    // "m" means the month, but minutes right after an hour: "h:mm" gives 07 here. The slash stands
    // for the date separator, a point.
    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m/yy h:mm"), d), QStringLiteral("5.3.24 14:07"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd, d mmmm \"года\" yyyy"), d),
              QStringLiteral("вторник, 5 Март года 2024"));
    EXPECT_EQ(DateTimeToStr(d), QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(DateToStr(EncodeDate(1899, 12, 30)), QStringLiteral("30.12.1899"));
    EXPECT_EQ(EncodeDate(1899, 12, 30).Val, 0.0);
    EXPECT_EQ(EncodeDate(1, 1, 1).Val, -693593.0);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    quint16 y, m, dd;
    DecodeDate(TDateTime(EmptyDateValue), y, m, dd);
    // The three parts are unsigned, so a sum of 0 means that each is 0.
    EXPECT_EQ(y + m + dd, 0);
    EXPECT_EQ(DateTimeFromQDate(QDate(2024, 3, 5)).Val, EncodeDate(2024, 3, 5).Val);
    EXPECT_EQ(StrToDateTime(QStringLiteral("5.3.2024 14:07:09")).Val, d.Val);
    EXPECT_THROW(StrToDateTime(QStringLiteral("31.2.2024")), EConvertError);
    // "L" takes a letter, "0" a digit, and ">" turns letters into capitals. The 0 after the
    // semicolon says that the value comes without the hyphen. The next mask lacks that part, so
    // its value brings the hyphen along, and the missing digit becomes a blank.
    EXPECT_EQ(FormatMaskText(QStringLiteral(">LL-00;0; "), QStringLiteral("ab12")), QStringLiteral("AB-12"));
    EXPECT_EQ(FormatMaskText(QStringLiteral("00-00"), QStringLiteral("12-3")), QStringLiteral("12-3 "));
}

TEST(SysUtils, DaysDecodeAsTheCalendarCountsThem)
{
    // Every fifth day from 1 January of year 1 to 31 December 9999, the
    // turns of the centuries and leap days among them.
    std::vector<qint64> days;
    // The last step falls three days short of 31 December 9999, so that date is added below.
    for (qint64 day = -693593; day <= 2958465; day += 5)
        days.push_back(day);
    // 2415019 is the Julian day of 30 December 1899, day 0 of this count; subtracting it turns a
    // Julian day into a day number.
    for (const QDate date : {QDate(1600, 2, 29), QDate(1700, 3, 1), QDate(1900, 2, 28), QDate(2000, 2, 29),
                             QDate(2000, 12, 31), QDate(9999, 12, 31)})
        days.push_back(date.toJulianDay() - 2415019);
    for (const qint64 day : days) {
        // Before day 0 the time is subtracted: day -2 at 18:00 is -2.75. Cutting toward zero gives
        // -2 again, while rounding down would give the day before.
        quint16 y = 0, m = 0, d = 0;
        // A time of day: its fraction counts away from zero.
        DecodeDate(TDateTime(double(day) + (day < 0 ? -0.75 : 0.75)), y, m, d);
        const QDate expected = QDate::fromJulianDay(day + 2415019);
        ASSERT_EQ(QDate(y, m, d), expected) << day;
    }
    // Before 1 January of year 1, after 31 December 9999, and no number.
    for (const double outside : {-693594.0, -693594.5, 2958466.0, 1e300, std::nan("")}) {
        // Starting from 1 shows that DecodeDate itself writes the zeros.
        quint16 y = 1, m = 1, d = 1;
        DecodeDate(TDateTime(outside), y, m, d);
        EXPECT_EQ(y + m + d, 0) << outside;
    }
}

TEST(SysUtils, VariantConversionsAndEquality)
{
    EXPECT_EQ(VarToString(QVariant(true)), QStringLiteral("-1"));
    EXPECT_EQ(VarToString(QVariant(false)), QStringLiteral("0"));
    EXPECT_EQ(VarToString(VarFromDate(EncodeDate(2024, 3, 5))), QStringLiteral("05.03.2024"));
    EXPECT_EQ(VarToString(QVariant(QByteArray("\xC0", 1))), QStringLiteral("А"));
    // Halves go to the even neighbour in both rows: 3.5 to 4 and -0.5 to 0.
    EXPECT_EQ(VarToInteger(QVariant(QStringLiteral("3,5"))), 4);
    EXPECT_EQ(VarToInteger(QVariant(-0.5)), 0);
    EXPECT_THROW(VarToInteger(QVariant(3e10)), EVariantError);
    // Null is refused, while an empty variant counts as 0.
    EXPECT_THROW(VarToDouble(VarNull()), EVariantError);
    EXPECT_EQ(VarToDouble(QVariant()), 0.0);
    EXPECT_TRUE(VarToBool(QVariant(QStringLiteral("TRUE"))));
    EXPECT_THROW(VarToBool(QVariant(QStringLiteral("maybe"))), EVariantError);
    EXPECT_EQ(VarToDate(QVariant(QStringLiteral("05.03.2024"))).Val, EncodeDate(2024, 3, 5).Val);
    EXPECT_EQ(VarToCurrency(QVariant(1.5)).Val, 15000);
    // 2.00007 is 20000.7 ten-thousandths, rounded to 20001.
    EXPECT_EQ(VarToCurrency(QVariant(QStringLiteral("2,00007"))).Val, 20001);
    // A text as bytes is code page 1251: a character it lacks as its nearest
    // one, one without refused rather than written as a control byte.
    EXPECT_EQ(VarToBytes(QVariant(QStringLiteral("Аб Café"))), QByteArray("\xC0\xE1 Cafe"));
    // Bytes pass through unchanged, so a control byte is fine here though a text may not produce
    // one.
    EXPECT_EQ(VarToBytes(QVariant(QByteArray("\x1A", 1))), QByteArray("\x1A", 1));
    EXPECT_THROW(VarToBytes(QVariant(QStringLiteral("名"))), Exception);

    EXPECT_TRUE(VarEquals(QVariant(), QVariant()));
    EXPECT_TRUE(VarEquals(VarNull(), VarNull()));
    // Null and empty each equal their own kind but not 0, even though an empty variant converts to
    // 0.
    EXPECT_FALSE(VarEquals(VarNull(), QVariant(0)));
    EXPECT_FALSE(VarEquals(QVariant(), QVariant(0)));
    EXPECT_TRUE(VarEquals(QVariant(5), QVariant(5.0)));
    // A text and a number compare by value; two texts compare with their case.
    EXPECT_TRUE(VarEquals(QVariant(QStringLiteral("5")), QVariant(5)));
    EXPECT_FALSE(VarEquals(QVariant(QStringLiteral("a")), QVariant(QStringLiteral("A"))));
    EXPECT_TRUE(VarEquals(QVariant(QDate(2024, 3, 5)), VarFromDate(EncodeDate(2024, 3, 5))));
    // A variant with a type but no value counts as null, not as the integer 0.
    EXPECT_EQ(VarType(QVariant(QMetaType(QMetaType::Int))), int(varNull));
}
