// Dates, periods and days of the month in words, directly and through the
// word functions of formulas.
#include "EvalTestUtils.h"

#include "evaluator/AmountInWords.h"
#include "evaluator/DateInWords.h"

#include <gtest/gtest.h>

namespace {
// The literals hold Cyrillic as UTF-8 bytes, so inputs and expected texts alike pass through this
// decoding before they are compared as QString.
QString Words(const char* text)
{
    return QString::fromUtf8(text);
}

// Fixture for the word functions. Registration runs in the constructor because an evaluator sees
// the word functions only if they were registered before it was made. globals is a member, so it
// is already built when the constructor body registers, and it is destroyed after the test body
// has ended.
class DateWords : public testing::Test {
protected:
    DateWords() { RegisterWordFunctions(); }
    TEvalGlobals globals;
};
}  // namespace

TEST_F(DateWords, DatesByFormat)
{
    // An empty format gives the long form. Both mmm and mmmm spell the month out, in the genitive
    // for Russian. The word for the year goes with yyyy but not with yy, and the flags shorten or
    // drop it. Capital letters are no codes, so "DD.MM.YYYY" comes back as it is. A second day
    // code is plain text too: "dd/mm, d" on 31 December gives "31/12, d". A null date gives an
    // empty text whatever the format.
    const struct {
        TNullDate date;
        const char* format;
        int flags;
        const char* expected;
    } cases[] = {
        {Ymd(2024, 1, 5), "", 0, "05 января 2024 года"},
        {Ymd(2024, 1, 5), "", dwEnglish | dwNoYearWord, "January 05, 2024"},
        {Ymd(2024, 1, 5), "d.m.yy", 0, "5.1.24"},
        {Ymd(2024, 1, 5), "d mmmm yyyy", dwShortYearWord, "5 января 2024 г."},
        {Ymd(2024, 1, 25), "d mmm yyyy", dwNoYearWord, "25 января 2024"},
        {Ymd(2024, 1, 5), "yyyy, d mmm", 0, "2024 года, 5 января"},
        {Ymd(2024, 1, 5), "yyyy mmm", dwEnglish, "year 2024 January"},
        {Ymd(2024, 1, 5), "DD.MM.YYYY", 0, "DD.MM.YYYY"},
        {Ymd(2024, 12, 31), "dd/mm, d", 0, "31/12, d"},
        {Ymd(2024, 3, 9), "mmmm d, yy", dwEnglish, "March 9, 24"},
        {Ymd(2024, 11, 30), "dd.mm.yyyy", dwNoYearWord, "30.11.2024"},
        {TNullDate(), "dd", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateInWords(c.date, Words(c.format), c.flags), Words(c.expected)) << c.format;
    // Runs of a code letter with a length that has no meaning are refused instead of being copied
    // through. The message ends with the format as it was given.
    for (const char* bad : {"ddd", "mmmmm", "yyy", "y"}) {
        try {
            DateInWords(Ymd(2024, 1, 5), Words(bad), 0);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), Words("Неверный формат даты в функции propis: ") + Words(bad));
        }
    }
}

TEST_F(DateWords, Periods)
{
    // A period is either six digits with the year first, or month, dot and year, where the month
    // may have one digit: "202401", "01.2024" and "1.2024" all mean January 2024. The month stands
    // in the nominative unless dwGenitiveMonth asks for "марта". Blanks alone are no error and
    // give an empty text.
    const struct {
        const char* period;
        int flags;
        const char* expected;
    } cases[] = {
        {"202401", 0, "январь 2024 года"},
        {"01.2024", 0, "январь 2024 года"},
        {"1.2024", 0, "январь 2024 года"},
        {"202403", dwGenitiveMonth | dwShortYearWord, "марта 2024 г."},
        {"202401", dwEnglish | dwNoYearWord, "January, 2024"},
        {"202401", dwEnglish | dwShortYearWord, "January, yr.2024"},
        {"  ", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthInWords(Words(c.period), c.flags), Words(c.expected)) << c.period;
    // Refused are month 13, a year without a month, month 00 and a full eight-digit date.
    for (const char* bad : {"202413", "2024", "00.2024", "20240101"})
        EXPECT_THROW(MonthInWords(Words(bad), 0), EConvertError) << bad;
}

TEST_F(DateWords, Days)
{
    // Codes are accepted in Cyrillic or Latin and in either letter case, as "m", "rd", "рус"
    // shows. Genders "A" and "С" both give the neuter ending. The day's range comes first: day 0
    // yields the underscores even though its other three arguments are all invalid.
    const struct {
        int day;
        const char* gender;
        const char* grammaticalCase;
        const char* language;
        const char* expected;
    } cases[] = {
        {1, "М", "ИМ", "РУС", "первый"},
        {25, "С", "РД", "RUS", "двадцать пятого"},
        {30, "A", "IM", "RUS", "тридцатое"},
        {30, "m", "rd", "рус", "тридцатого"},
        {11, "M", "RD", "RUS", "одинадцатого"},
        {20, "M", "IM", "RUS", "двадцатый"},
        {25, "M", "IM", "ENG", "twenty fifth "},
        {10, "M", "RD", "АНГ", "tenth"},
        {31, "С", "ИМ", "РУС", "тридцать первое"},
        {0, "X", "X", "X", "______"},
        {32, "M", "IM", "RUS", "______"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DayInWords(c.day, Words(c.gender), Words(c.grammaticalCase), Words(c.language)), Words(c.expected)) << c.day;
    // The parameters are checked from the last to the first, and the day counts as number 1. In
    // the first row both gender and language are wrong, and the message names parameter 4; in the
    // second, gender and case are wrong, and it names 3.
    const struct {
        const char* gender;
        const char* grammaticalCase;
        const char* language;
        const char* message;
    } bad[] = {
        {"Words", "IM", "X", "Неверный параметр 4 в функции ДЕНЬ_ПРОПИСЬЮ: X"},
        {"Words", "Words", "RUS", "Неверный параметр 3 в функции ДЕНЬ_ПРОПИСЬЮ: Words"},
        {"ж", "IM", "RUS", "Неверный параметр 2 в функции ДЕНЬ_ПРОПИСЬЮ: ж"},
    };
    for (const auto& c : bad) {
        try {
            DayInWords(5, Words(c.gender), Words(c.grammaticalCase), Words(c.language));
            ADD_FAILURE() << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), Words(c.message));
        }
    }
}

TEST_F(DateWords, ThroughFormulas)
{
    // Function names are found in any letter case and under Russian names as well, and the results
    // equal those of the direct calls above.
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"FULL_DATE([05.01.2024])", "05 января 2024 года"},
        {"full_date_eng([05.01.2024])", "January 05, 2024"},
        {"ДАТА_СТРОКОЙ([05.01.2024])", "05 января 2024 года"},
        {"FULL_MONTH(\"202401\")", "январь 2024 года"},
        {"FULL_MONTH(\"01.2024\")", "январь 2024 года"},
        {"FULL_MONTH_ENG(\"202401\")", "January, 2024"},
        {"DAY_PROPIS(1, \"М\", \"ИМ\", \"РУС\")", "первый"},
        {"DAY_PROPIS(25, \"M\", \"IM\", \"ENG\")", "twenty fifth "},
        {"ДЕНЬ_ПРОПИСЬЮ(32, \"M\", \"IM\", \"RUS\")", "______"},
    };
    for (const auto& c : cases) {
        const TEvalRun run = RunFormula(Words(c.formula));
        // The error is asserted first, since the result of a failed run says nothing about the
        // words.
        ASSERT_EQ(run.Error.Code, 0) << c.formula << ": " << run.Error.Message.toStdString();
        EXPECT_EQ(run.Result.GetType(), evText);
        EXPECT_EQ(run.Result.AsString(), Words(c.expected)) << c.formula;
    }
    // A conversion error becomes the formula's error.
    const TEvalRun bad = RunFormula(QStringLiteral("FULL_MONTH(\"202413\")"));
    // The code is left open and just has to differ from 0; the text is what must come through
    // unchanged from the conversion.
    EXPECT_NE(bad.Error.Code, 0);
    EXPECT_EQ(bad.Error.Message, QStringLiteral("Неверное значение даты в функции propis: 202413"));
}

// Evaluators made before the registration do not see the word functions;
// without it no formula knows them.
TEST(WordFunctionScope, ReachesOnlyLaterEvaluators)
{
    // This test does without the fixture, whose constructor would register the functions before an
    // evaluator could be made without them.
    TEvalGlobals globals;
    TEvaluate before;
    EXPECT_EQ(before.FindId(QStringLiteral("SUM_PROPIS")), nullptr);
    RegisterWordFunctions();
    TEvaluate after;
    // The lookup is repeated on the old evaluator to show that registering does not reach back
    // into it.
    EXPECT_EQ(before.FindId(QStringLiteral("SUM_PROPIS")), nullptr);
    TEvId* id = after.FindId(QStringLiteral("сумма_прописью"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetType(), evText);
    EXPECT_EQ(id->GetGroup().Kind, 4);
    TEvId* propis = after.FindId(QStringLiteral("PROPIS"));
    ASSERT_EQ(propis->GetArgCount(), 4);
    // Arguments count from 0, so index 3 is the last of the four. It carries a default text and
    // the MayOmit mark together.
    EXPECT_EQ(propis->GetArg(3).GetType(), evLogical);
    EXPECT_EQ(propis->GetArg(3).GetDefaultText(), QStringLiteral("1"));
    EXPECT_EQ(propis->GetArg(3).GetFlags(), TEvCallArg::MayOmit);
}
