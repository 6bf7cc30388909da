// What the tokeniser reads and refuses, seen through whole formulas.
#include "EvalTestUtils.h"

#include "common/ConfigAccess.h"

#include <gtest/gtest.h>

namespace {
// Runs whole formulas through RunFormula and judges the tokeniser by the result's text or by the
// error's code and position. Names come from a TTestScope of constants, each test filling its own.
// Dates are also read under a configured two-digit year pivot. The last test leaves formulas aside
// and asks ScanName and IsValidName directly what may be a name. Positions count characters from 1
// throughout.
class Tokens : public testing::Test {
protected:
    // A fixture member, so it exists before a test body starts and outlives the scopes declared
    // there.
    TEvalGlobals globals;
};
}  // namespace

TEST_F(Tokens, ValuesOfFormulas)
{
    TTestScope scope;
    // Nearly every name has a value of its own, so the result shows which one was read: "a.b"
    // gives 8, where "ab" gives 7. The long name has 32 characters, the most a name may have.
    scope.Const(QStringLiteral("ab"), Number_Value(7.0))
        .Const(QStringLiteral("a.b"), Number_Value(8.0))
        .Const(QStringLiteral("x"), Number_Value(2.0))
        .Const(QStringLiteral("abcdefghijabcdefghijabcdefghij12"), Number_Value(32.0))
        .Const(QStringLiteral("my field"), Number_Value(9.0))
        .Const(QStringLiteral("имя_1"), Number_Value(11.0))
        .Const(QStringLiteral("?@_"), Number_Value(12.0));
    // A comparison gives -1 when it holds and 0 when it does not, while negating a false one gives
    // 1. Doubled quotes inside a string stay doubled in the result. A line feed ends the formula,
    // so what follows it is not read.
    struct Case {
        const char* formula;
        const char* text;  // the result's text
    } cases[] = {
        {"1.5e3", "1500"},
        {"2E-1 * 10", "2"},
        {"12.", "12"},
        {"1 != 2", "-1"},
        {"1 <> 1", "0"},
        {"1 # 2", "-1"},
        {"1<=1", "-1"},
        {"2>=3", "0"},
        {"!(1 > 2)", "1"},
        {"'it''s'", "it''s"},
        {"\"say \"\"hi\"\"\"", "say \"\"hi\"\""},
        {"'a,b'+'c'", "a,bc"},
        {"''", ""},
        {"ab", "7"},
        {"AB + Ab", "14"},
        {"[ab]", "7"},
        {"a.b", "8"},
        {"[my field]", "9"},
        {"ИМЯ_1", "11"},
        {"?@_", "12"},
        {"abcdefghijabcdefghijabcdefghij12", "32"},
        {"1\n this line is never read", "1"},
        {" \t x*3", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const TEvalRun run = RunFormula(QString::fromUtf8(c.formula), &scope);
        ASSERT_EQ(run.Error.Code, 0) << run.Error.GetMessage().toStdString();
        EXPECT_EQ(run.Result.AsString(), QString::fromUtf8(c.text));
    }
}

TEST_F(Tokens, DateConstants)
{
    const TEvalRun date = RunFormula(QStringLiteral("[01.02.2003]"));
    ASSERT_EQ(date.Error.Code, 0);
    EXPECT_EQ(date.Result.GetType(), evDate);
    // The constant is written day first, so 01.02 is the first of February; Ymd takes the year
    // first.
    EXPECT_EQ(date.Result.AsDate(), Ymd(2003, 2, 1));

    // No dot anywhere in the formula: slashes separate.
    EXPECT_EQ(RunFormula(QStringLiteral("[01/02/2003] + 1")).Result.AsDate(), Ymd(2003, 2, 2));

    // Dots with only blanks between them are a valid constant: a date by type, but a null one.
    const TEvalRun empty = RunFormula(QStringLiteral("[ . . ]"));
    ASSERT_EQ(empty.Error.Code, 0);
    EXPECT_EQ(empty.Result.GetType(), evDate);
    EXPECT_TRUE(empty.Result.AsDate().IsNull());
    // A null date sorts before a real one, so the comparison holds.
    EXPECT_EQ(RunFormula(QStringLiteral("[ . . ] < [01.01.1900]")).Result.AsString(), "-1");
}

TEST_F(Tokens, RefusedTextsGiveCodeAndPosition)
{
    TTestScope scope;
    scope.Const(QStringLiteral("a"), Number_Value(1.0)).Const(QStringLiteral("a.b"), Number_Value(1.0));
    // The position is that of the character that cannot be accepted: in "12abc" the digits take 1
    // and 2, and the letter at 3 is reported. Text that stops too early is reported one past its
    // end, as 5 for the four characters of "'abc". A bad date is reported at 2, just after its
    // bracket, wherever the wrong part stands. The 33rd character makes a name too long, and an
    // opening bracket moves that to 34.
    struct Case {
        const char* formula;
        int code;
        int position;
    } cases[] = {
        {"12abc", 1012, 3},
        {"0x10", 1012, 2},
        {".5", 1011, 1},
        {"2 ; 3", 1011, 3},
        {"1\r\n", 1011, 2},
        {"a.b.c", 1011, 4},
        {"a.", 1011, 3},
        {"a]", 1011, 2},
        {"[ab", 1011, 4},
        {"abcdefghijabcdefghijabcdefghij123", 1089, 33},
        {"[abcdefghijabcdefghijabcdefghij123]", 1089, 34},
        {"'abc", 1036, 5},
        {"'a'b", 1035, 5},
        {"'a'b'c", 1036, 7},
        {"[01.02.2003", 1040, 2},
        {"[", 1040, 2},
        {"[  ", 1040, 2},
        {"[32.01.2003]", 1041, 2},
        {"[01.02.203]", 1041, 2},
        {"[01.02.2003]x", 1041, 2},
        {"   ", 1008, 1},
        {"", 1008, 1},
        {"\r\n", 1008, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const TEvalRun run = RunFormula(QString::fromUtf8(c.formula), &scope);
        EXPECT_EQ(run.Error.Code, c.code) << run.Error.GetMessage().toStdString();
        EXPECT_EQ(run.Error.Position, c.position);
    }
}

TEST_F(Tokens, TwoDigitYearsFollowThePivot)
{
    struct TParams : IConfigParams {
        bool GetInteger(const QString& d, int& v) override
        {
            // The value is written for any name asked, so the return value alone says that only
            // cfg_inp_year is configured.
            v = 30;
            return d == QLatin1String("cfg_inp_year");
        }
        bool GetString(const QString&, QString&) override { return false; }
    };
    TParams params;
    TServiceScope<IConfigParams> scope(&params);
    // With the pivot at 30, year 31 is above it and falls in the 1900s, while 30 itself still
    // belongs to the 2000s.
    EXPECT_EQ(RunFormula(QStringLiteral("[01.01.31]")).Result.AsDate(), Ymd(1931, 1, 1));
    EXPECT_EQ(RunFormula(QStringLiteral("[01.01.30]")).Result.AsDate(), Ymd(2030, 1, 1));
}

TEST_F(Tokens, ScanNameAndIsValidName)
{
    TEvaluate ev;
    // Lets a name hold a dot, but only one: the second dot of "a.b.c" is refused below.
    ev.SetFlags(TEvaluate::efDotInNames);
    int index = 0;
    EXPECT_TRUE(ev.ScanName(QStringLiteral("DOC.NOM_D"), index));
    EXPECT_TRUE(ev.ScanName(QStringLiteral("сумма"), index));
    EXPECT_FALSE(ev.ScanName(QStringLiteral("a b"), index));
    // On refusal the index gives the place of the offending character, here the blank.
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(ev.ScanName(QStringLiteral("a.b.c"), index));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(ev.ScanName(QStringLiteral("1a"), index));
    EXPECT_EQ(index, 1);

    // Brackets allow blanks inside a name, and a single dot passes without any flag being set.
    EXPECT_TRUE(IsValidName(QStringLiteral("[любое имя]")));
    EXPECT_TRUE(IsValidName(QStringLiteral("_a.b1")));
    EXPECT_TRUE(IsValidName(QStringLiteral("Сумма")));
    EXPECT_FALSE(IsValidName(QStringLiteral("1a")));
    EXPECT_FALSE(IsValidName(QStringLiteral("a-b")));
    EXPECT_FALSE(IsValidName(QString()));
}
