// The built-in function library, run through whole formulas.
#include "EvalTestUtils.h"

#include "common/FieldAccess.h"
#include "common/NumUtils.h"
#include "evaluator/BuiltinFunctions.h"

#include <gtest/gtest.h>

namespace {
// Pins the rounding switch to one answer, so the expected values do not depend on a setting of the
// program.
class TNoRounding : public IRoundingSwitch {
public:
    bool UseRoundN() override { return false; }
};

// The switch is declared before the scope that registers it, so it outlives the registration. The
// function scopes are made anew for each test, and formulas run without a scope of their own, so
// names resolve among the global functions alone.
class Builtins : public testing::Test {
protected:
    TNoRounding rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    TEvalRun Run(const QString& formula) { return RunFormula(formula); }
    TEvalGlobals globals;
};

// The formulas hold Cyrillic names and texts, so the literals must be read as UTF-8 for lengths
// and letter case to come out right.
QString Q(const char* text)
{
    return QString::fromUtf8(text);
}
}  // namespace

TEST_F(Builtins, TextResults)
{
    // Positions count from 1, and negative ones from the end: substr("abcdef", -3, 2) starts at
    // "d" and gives "de", while -5 in "abc" is held at the first letter. Without a width, str pads
    // to 10 characters, so 2.5 gets seven blanks; a number too wide for its field becomes
    // asterisks. strtran does not search its own replacements again: "aaa" with "a" turned into
    // "aa" ends at six letters.
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"substr(\"abcdef\", 2, 3)", "bcd"},
        {"substr(\"abcdef\", 3)", "cdef"},
        {"substr(\"abcdef\", -2)", "ef"},
        {"substr(\"abcdef\", -3, 2)", "de"},
        {"substr(\"abcdef\", 0, 2)", ""},
        {"substr(\"abc\", -5, 2)", "ab"},
        {"left(\"abcdef\", 2)", "ab"},
        {"left(\"abc\", -1)", ""},
        {"left(\"abc\", 10)", "abc"},
        {"LEFT(\"abc\", 1) + Left(\"abc\", 1) + left(\"abc\", 1)", "aaa"},
        {"right(\"abcdef\", 2)", "ef"},
        {"right(\"abc\", 0)", ""},
        {"cr(\"abc\", -1)", "c"},
        {"cr(\"abc\", 5, \"xyz\")", "x"},
        {"cr(\"abc\", 5)", ""},
        {"cr(\"abc\", 0, \"xyz\")", ""},
        {"crn(125, 2)", "2"},
        {"parsedelim(\"a;b;;c\", \";\", 4)", "c"},
        {"parsedelim(\"a;b;;c\", \";\", 3)", ""},
        {"parsedelim(\"a;b\", \";\", 0)", ""},
        {"parsedelim(\"a;b\", \";\", 0.5)", "a"},
        {"parsedelim(\"a;b\", \"\", 1)", "a;b"},
        {"str(2.5)", "       2.5"},
        {"str(12345.678, 3)", "***"},
        {"str(1.5, 6)", "   1.5"},
        {"str(1, 0)", ""},
        {"str(100)", "       100"},
        {"str(year([05.01.2024]))", " 2024"},
        {"str(2, 6, )", "     2"},
        {"str(2.5, , 2)", "      2.50"},
        {"stuff(\"abcdef\", 2, 3, \"X\")", "aXef"},
        {"stuff(\"abc\", 0, 1, \"X\")", "Xabc"},
        {"stuff(\"abc\", 9, 1, \"X\")", "abcX"},
        {"strtran(\"aaa\", \"a\", \"aa\")", "aaaaaa"},
        {"strtran(\"abc\", \"\", \"x\")", "abc"},
        {"padl(\"abc\", 5)", "  abc"},
        {"padl(\"abcdef\", 3)", "def"},
        {"padr(\"abcdef\", 3)", "abc"},
        {"padl(\"abc\", 0)", ""},
        {"trim(\"  a b \")", "a b"},
        {"ltrim(\"  a \")", "a "},
        {"rtrim(\"  a \")", "  a"},
        {"upper(\"абвabc\")", "АБВABC"},
        {"proper(\"иВАН\")", "Иван"},
        {"с_загл(\"abc\")", "Abc"},
        {"space(3)", "   "},
        {"space(-1)", ""},
        {"replicate(\"ab\", 3)", "ababab"},
        {"repl(\"ab\", 0)", ""},
        {"dtos([05.01.2024])", "20240105"},
        {"dper([05.01.2024])", "202401"},
        {"гм_из_даты([05.01.2024])", "202401"},
        {"gm_from_date(ctod(\"\"))", "000000"},
        {"dtos(ctod(\"\"))", "        "},
        {"dper(ctod(\"\"))", "      "},
        {"cdow(ctod(\"\"))", ""},
        {"cmonth(ctod(\"\"))", ""},
        {"dtos(ctod(\"31.02.2024\"))", "        "},
        {"dtos(ctod(\"abc\"))", "        "},
        {"ver()", "V3.00 "},
        {"вер()", "V3.00 "},
    };
    for (const auto& c : cases) {
        const TEvalRun run = Run(Q(c.formula));
        // A failed evaluation ends the test here, because its result would mean nothing to the
        // checks below; a wrong value lets the remaining formulas run.
        ASSERT_EQ(run.Error.Code, 0) << c.formula << ": " << run.Error.Message.toStdString();
        EXPECT_EQ(run.Result.GetType(), evText) << c.formula;
        EXPECT_EQ(run.Result.AsString(), Q(c.expected)) << c.formula;
    }
}

TEST_F(Builtins, NumberResults)
{
    // Days of the week count from Sunday as 1, so Sunday 07.01.2024 gives 1 and the Saturday
    // before it 7. An empty date has year, month and day 0, yet weekday 1 and quarter 1. Halves
    // round away from zero: -2.5 becomes -3, and 1250 to hundreds becomes 1300.
    const struct {
        const char* formula;
        double expected;
    } cases[] = {
        {"at(\"b\", \"abcb\")", 2},
        {"rat(\"b\", \"abcb\")", 4},
        {"at(\"\", \"abc\")", 0},
        {"rat(\"bc\", \"abcbc\")", 4},
        {"len(\"абв\")", 3},
        {"year(ctod(\"\"))", 0},
        {"month(ctod(\"\"))", 0},
        {"day(ctod(\"\"))", 0},
        {"dow(ctod(\"\"))", 1},
        {"квартал(ctod(\"\"))", 1},
        {"year([05.01.2024])", 2024},
        {"month([05.11.2024])", 11},
        {"квартал([05.11.2024])", 4},
        {"dow([07.01.2024])", 1},
        {"dow([06.01.2024])", 7},
        {"val(\"12.5abc\")", 12.5},
        {"val(\"abc\")", 0},
        {"val(\"  -3\")", -3},
        {"abs(-2.5)", 2.5},
        {"round(2.345, 2)", 2.35},
        {"round(1250, -2)", 1300},
        {"округ(-2.5, 0)", -3},
    };
    for (const auto& c : cases) {
        const TEvalRun run = Run(Q(c.formula));
        ASSERT_EQ(run.Error.Code, 0) << c.formula << ": " << run.Error.Message.toStdString();
        EXPECT_EQ(run.Result.GetType(), evNumber) << c.formula;
        EXPECT_DOUBLE_EQ(run.Result.AsFloat(), c.expected) << c.formula;
    }
}

// Counts and positions far beyond 32 bits are held at the range's ends, so
// nothing wraps into a small or negative number.
TEST_F(Builtins, HugeCountsAndPositionsAreClamped)
{
    // The large numbers are chosen to look harmless once cut to 32 bits. 4294967297 is 2^32 + 1
    // and would wrap to 1, making left give "a" instead of "abc"; -4294967291 would wrap to 5,
    // making padl give two blanks and "abc" instead of nothing.
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"left(\"abc\", 1e12)", "abc"},
        {"left(\"abc\", 4294967297)", "abc"},
        {"right(\"abc\", -1e12)", ""},
        {"substr(\"abcdef\", 4294967298, 2)", ""},
        {"substr(\"abcdef\", -1e15)", "abcdef"},
        {"cr(\"abc\", 4294967297, \"z\")", "z"},
        {"padl(\"abc\", -4294967291)", ""},
        {"str(2.5, -4294967299)", ""},
        {"str(2.5, 6, 1e10)", "******"},
    };
    for (const auto& c : cases) {
        const TEvalRun run = Run(Q(c.formula));
        ASSERT_EQ(run.Error.Code, 0) << c.formula << ": " << run.Error.Message.toStdString();
        EXPECT_EQ(run.Result.AsString(), Q(c.expected)) << c.formula;
    }
    // Width and decimals together: rounded, in the platform's number format.
    const QString sep(FormatSettings().DecimalSeparator);
    EXPECT_EQ(Run(QStringLiteral("str(1.25, 8, 1)")).Result.AsString(), QStringLiteral("     1") + sep + u'3');
    // A negative count of decimals works by its size: -3 gives three decimals, and "2.500" is then
    // padded to the width of 6.
    EXPECT_EQ(Run(QStringLiteral("str(2.5, 6, -3)")).Result.AsString(), QStringLiteral(" 2") + sep + QStringLiteral("500"));
    // Converting a double outside the range of int is undefined in C++, so the limits must be
    // applied before the cast. Within the range the fraction is dropped towards zero, hence -2 for
    // -2.9.
    EXPECT_EQ(TruncToInt(1e300), INT_MAX);
    EXPECT_EQ(TruncToInt(-1e300), INT_MIN);
    EXPECT_EQ(TruncToInt(-2.9), -2);
}

// "str" with many decimals formats the number itself: no format text made
// from the formula and no fixed buffer, whatever the precision asked.
TEST_F(Builtins, StrWithManyDecimalsHasNoLimit)
{
    // 1e300 alone has 301 digits before the separator, so a text longer than 700 shows that the
    // decimals were written too. The width is left out between the commas.
    const TEvalRun run = Run(QStringLiteral("str(1e300, , 2000)"));
    ASSERT_EQ(run.Error.Code, 0) << run.Error.Message.toStdString();
    const QString text = run.Result.AsString();
    EXPECT_GT(text.size(), 700);
    EXPECT_TRUE(text.startsWith(u'1')) << text.left(20).toStdString();
    EXPECT_FALSE(text.contains(u'%'));
}

TEST_F(Builtins, DeclarationsAndLookUp)
{
    int count = 0;
    // Indexes run from 0 until a null ends the list. Each call hands over an object that the
    // caller must delete.
    while (TEvId* id = GetBuiltinFunction(count)) {
        delete id;
        ++count;
    }
    // Adding or removing a built-in function changes this number and the index checked after it.
    EXPECT_EQ(count, 45);
    EXPECT_EQ(GetBuiltinFunction(45), nullptr);

    TEvaluate ev;
    // Names are found whatever their letter case, Cyrillic ones included.
    for (const char* name : {"LEFT", "Left", "left", "гм_из_даты", "GM_FROM_DATE", "КВАРТАЛ"})
        EXPECT_NE(ev.FindId(Q(name)), nullptr) << name;
    TEvId* str = ev.FindId(QStringLiteral("str"));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->GetArgCount(), 3);
    // Arguments are numbered from 0, so this is the width, the one left empty in "str(2.5, , 2)".
    EXPECT_EQ(str->GetArg(1).GetFlags(), TEvCallArg::MayOmit);
    EXPECT_EQ(str->GetGroup().Kind, 1);
    EXPECT_EQ(ev.FindId(QStringLiteral("ver"))->GetGroup().Kind, 4);

    // Wrong argument counts and types are the compiler's errors.
    EXPECT_EQ(Run(QStringLiteral("left(\"abc\")")).Error.Code, 1044);
    // The three codes differ by cause: 1044 for too few arguments, 1028 for a wrong type, 1027 for
    // too many.
    EXPECT_EQ(Run(QStringLiteral("left(1, 2)")).Error.Code, 1028);
    EXPECT_EQ(Run(QStringLiteral("left(\"a\", 1, 2)")).Error.Code, 1027);
}

TEST_F(Builtins, ValueRequests)
{
    int asked = 0;
    TMValue answer(7.0);
    bool confirm = true;
    // The hook answers in place of an input window and captures by reference, so changing confirm
    // later switches the following requests to a cancel.
    THookScope<IValueInputPresenter> input(
        [&](const QString& prompt, TMValue& value, const QString& caption, bool) {
            ++asked;
            EXPECT_EQ(prompt, QStringLiteral("Сколько?"));
            EXPECT_TRUE(caption.isEmpty());
            if (confirm)
                value = answer;
            return confirm;
        });
    // The presenter's 7 must win over the default of 5 given in the formula.
    EXPECT_DOUBLE_EQ(Run(QStringLiteral("?n(\"Сколько?\", 5)")).Result.AsFloat(), 7);
    confirm = false;
    EXPECT_DOUBLE_EQ(Run(QStringLiteral("?n(\"Сколько?\", 5)")).Result.AsFloat(), 0) << "cancel gives 0, not the default";
    EXPECT_EQ(Run(QStringLiteral("?s(\"Сколько?\", \"x\")")).Result.AsString(), QString());
    // A cancelled request gives the empty value of its own type: 0, an empty text or a null date.
    EXPECT_TRUE(Run(QStringLiteral("?d(\"Сколько?\")")).Result.AsDate().IsNull());
    // Four formulas ran, so each asked exactly once, the cancelled ones included.
    EXPECT_EQ(asked, 4);
}
