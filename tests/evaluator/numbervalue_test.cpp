/*
 * Checks the evaluator's values: how a value gets its type mark, which pairs of types an operation
 * accepts, and what the operators then compute. An operation can be reached as a C++ operator or
 * by its code through ApplyOperation, and a refused pair or a zero divisor throws TEvError. Two
 * helpers keep the tables short: At gives an operand its position, and ErrorOf turns the exception
 * into a value that can be compared. Texts are ordered by code page bytes, dates with the empty
 * one first, and logicals are read from words. The tests share no state, so their order does not
 * matter.
 */
#include "EvalTestUtils.h"

#include "evaluator/NumberValue.h"

#include <gtest/gtest.h>

namespace {
Number_Value At(Number_Value v, int position)
{
    v.SetPosition(position);
    return v;
}

TEvError ErrorOf(int code, const Number_Value& left, const Number_Value& right)
{
    try {
        ApplyOperation(code, left, right);
    } catch (const TEvError& e) {
        return e;
    }
    // Nothing was thrown: a default TEvError, whose Code is 0, stands for success.
    return TEvError();
}
}  // namespace

TEST(NumberValue, ConstructorsMarkTheirType)
{
    EXPECT_EQ(Number_Value().GetType(), evNone);
    EXPECT_EQ(Number_Value(QStringLiteral("x")).GetType(), evText);
    EXPECT_EQ(Number_Value(2.5).GetType(), evNumber);
    EXPECT_EQ(Number_Value(Ymd(2000, 1, 1)).GetType(), evDate);
    // An integer counts as a number, and keeps its value.
    const Number_Value fromInt{TMValue(7)};
    EXPECT_EQ(fromInt.GetType(), evNumber);
    EXPECT_EQ(fromInt.AsFloat(), 7.0);
    EXPECT_EQ(Number_Value(TMValue(true)).GetType(), evLogical);

    // Setters change the datum, never the mark.
    Number_Value v(1.0);
    // The text 12 goes into a value marked as a number; the mark stays, and AsFloat still reads 12
    // from the text.
    v.SetString(QStringLiteral("12"));
    EXPECT_EQ(v.GetType(), evNumber);
    EXPECT_EQ(v.AsFloat(), 12.0);

    // The empty date is held as the day before year 1 and reads back empty.
    const Number_Value empty{TNullDate()};
    EXPECT_TRUE(empty.AsDate().IsNull());
    EXPECT_EQ(VarToDouble(empty.Holder().Value), EmptyDateValue);
    EXPECT_TRUE(empty.Holder().Null);
    EXPECT_EQ(empty.AsString(), QString());

    Calc_Value c;
    EXPECT_EQ(c.GetWidth(), Calc_Value::NoWidth);
    EXPECT_EQ(Calc_Value(Number_Value(1.0), 12).GetWidth(), 12);
}

TEST(NumberValue, TypeTableOfOperations)
{
    // evNone as a result means that the pair is refused, and as a left type it goes with the unary
    // operations. Order matters for dates: date - number is a date but number - date is refused,
    // while a date and a number add either way round. Logicals can be tested for equality but not
    // ordered. The codes 0, 7 and 10 give evNone even for two numbers.
    struct Case {
        int code;
        quint8 left, right, result;
    } cases[] = {
        {opAdd, evNumber, evNumber, evNumber},   {opAdd, evNumber, evDate, evDate},
        {opAdd, evDate, evNumber, evDate},       {opAdd, evText, evText, evText},
        {opAdd, evDate, evDate, evNone},         {opAdd, evText, evNumber, evNone},
        {opSub, evNumber, evNumber, evNumber},   {opSub, evDate, evNumber, evDate},
        {opSub, evDate, evDate, evNumber},       {opSub, evNumber, evDate, evNone},
        {opSub, evText, evText, evNone},         {opMul, evNumber, evNumber, evNumber},
        {opDiv, evNumber, evDate, evNone},       {opMod, evNumber, evNumber, evNumber},
        {opNeg, evNone, evNumber, evNumber},     {opNeg, evNone, evText, evNone},
        {opLess, evText, evText, evLogical},     {opGreaterEq, evDate, evDate, evLogical},
        {opLess, evLogical, evLogical, evNone},  {opLess, evNumber, evText, evNone},
        {opEqual, evLogical, evLogical, evLogical}, {opNotEqual, evDate, evDate, evLogical},
        {opEqual, evNumber, evText, evNone},     {opAnd, evLogical, evLogical, evLogical},
        {opOr, evLogical, evNumber, evNone},     {opNot, evNone, evLogical, evLogical},
        {opNot, evNone, evNumber, evNone},       {0, evNumber, evNumber, evNone},
        {7, evNumber, evNumber, evNone},         {10, evNumber, evNumber, evNone},
    };
    for (const Case& c : cases) {
        // The casts make the types print as numbers; a quint8 would be streamed as a character.
        SCOPED_TRACE(testing::Message() << c.code << " " << int(c.left) << " " << int(c.right));
        EXPECT_EQ(OperationResultType(c.code, c.left, c.right), c.result);
    }
}

TEST(NumberValue, ArithmeticOnNumbersDatesAndTexts)
{
    EXPECT_EQ((Number_Value(2.0) + Number_Value(3.0)).AsFloat(), 5.0);
    EXPECT_EQ((Number_Value(QStringLiteral("ab")) + Number_Value(QStringLiteral("cd"))).AsString(), "abcd");
    // The remainder takes the sign of the left operand: -7 = -2 * 3 - 1 gives -1, and 7 = -2 * -3
    // + 1 gives 1.
    EXPECT_EQ((Number_Value(-7.0) % Number_Value(3.0)).AsFloat(), -1.0);
    EXPECT_EQ((Number_Value(7.0) % Number_Value(-3.0)).AsFloat(), 1.0);
    EXPECT_EQ((-Number_Value(4.0)).AsFloat(), -4.0);

    const Number_Value jan1(Ymd(2000, 1, 1));
    const Number_Value jan10(Ymd(2000, 1, 10));
    const Number_Value empty{TNullDate()};
    const Calc_Value plus = jan1 + Number_Value(1.0);
    EXPECT_EQ(plus.GetType(), evDate);
    EXPECT_EQ(plus.AsDate(), Ymd(2000, 1, 2));
    EXPECT_EQ((Number_Value(1.0) + jan1).AsDate(), Ymd(2000, 1, 2));
    EXPECT_EQ((jan10 - Number_Value(9.0)).AsDate(), Ymd(2000, 1, 1));
    const Calc_Value days = jan10 - jan1;
    EXPECT_EQ(days.GetType(), evNumber);
    EXPECT_EQ(days.AsFloat(), 9.0);
    // An empty date swallows the arithmetic: adding or taking away days leaves it empty, and jan1
    // taken from it gives 0 rather than a huge negative count of days.
    EXPECT_TRUE((empty + Number_Value(5.0)).AsDate().IsNull());
    EXPECT_TRUE((empty - Number_Value(5.0)).AsDate().IsNull());
    EXPECT_EQ((empty - jan1).AsFloat(), 0.0);

    // The result is fresh: no position, no width.
    Calc_Value left(At(Number_Value(1.0), 4), 9);
    left += At(Number_Value(2.0), 8);
    EXPECT_EQ(left.AsFloat(), 3.0);
    EXPECT_EQ(left.GetPosition(), 0);
    EXPECT_EQ(left.GetWidth(), Calc_Value::NoWidth);
}

TEST(NumberValue, RefusedPairsAndZeroDivisorsFailAtTheRightOperand)
{
    // 1009 is the zero divisor, 1034 a pair of types the operation does not take. In each row just
    // the right operand is given a position, 6, so an error reported at the left one would not
    // match.
    struct Case {
        int code;
        Number_Value left, right;
        int error;
    } cases[] = {
        {opDiv, Number_Value(7.0), At(Number_Value(0.0), 6), 1009},
        {opMod, Number_Value(7.0), At(Number_Value(0.0), 6), 1009},
        {opAdd, Number_Value(QStringLiteral("a")), At(Number_Value(1.0), 6), 1034},
        {opAnd, Logical(true), At(Number_Value(5.0), 6), 1034},
        {opNeg, Number_Value(), At(Number_Value(QStringLiteral("a")), 6), 1034},
        {opNot, Number_Value(), At(Number_Value(1.0), 6), 1034},
        {opLess, Logical(true), At(Logical(false), 6), 1034},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TEvError e = ErrorOf(c.code, c.left, c.right);
        EXPECT_EQ(e.Code, c.error);
        EXPECT_EQ(e.Position, 6);
        EXPECT_EQ(e.Name, QString());
    }
    // A tiny divisor is not taken for zero: 7 / 1e-300 is about 7e300, which a double still holds,
    // so no error comes and the code is 0.
    EXPECT_EQ(ErrorOf(opDiv, Number_Value(7.0), Number_Value(1e-300)).Code, 0);
}

TEST(NumberValue, TextsCompareByTheirBytesInCodePage1251)
{
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a against b
    } cases[] = {
        {"B", "a", -1},   // upper case Latin first
        {"ab", "abc", -1},
        {"a ", "a", 1},   // trailing blanks count
        {"abc", "abc", 0},
        {"z", "А", -1},   // Latin before Cyrillic
        {"Ё", "А", -1},   // 0xA8 before 0xC0
        {"ё", "А", -1},   // 0xB8 before 0xC0
        {"ё", "я", -1},   // Unicode puts ё after я
        {"Я", "а", -1},   // 0xDF before 0xE0
        {"Ж", "Е", 1},
        {"№", "Ё", 1},    // 0xB9 after 0xA8
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(a, b).toStdString());
        const int order = CompareTextBytes(a, b);
        // Reduced to its sign, so the size of the number CompareTextBytes returns does not matter.
        EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), c.order);
        EXPECT_EQ((Number_Value(a) < Number_Value(b)).AsBool(), c.order < 0);
        EXPECT_EQ((Number_Value(a) == Number_Value(b)).AsBool(), c.order == 0);
        EXPECT_EQ((Number_Value(a) >= Number_Value(b)).AsBool(), c.order >= 0);
    }
    // A character the code page lacks stays distinct from "?".
    EXPECT_NE(CompareTextBytes(QStringLiteral("a漢"), QStringLiteral("a?")), 0);
}

TEST(NumberValue, DatesCompareWithTheEmptyDateFirst)
{
    const Number_Value empty{TNullDate()};
    const Number_Value jan1(Ymd(2000, 1, 1));
    // The empty date takes part in comparisons like a real one: it is less than jan1 and equal to
    // another empty date, not unknown as a SQL NULL would be.
    EXPECT_TRUE((empty < jan1).AsBool());
    EXPECT_FALSE((empty > jan1).AsBool());
    EXPECT_TRUE((empty == Number_Value(TNullDate())).AsBool());
    EXPECT_TRUE((empty <= Number_Value(TNullDate())).AsBool());
    EXPECT_TRUE((empty >= Number_Value(TNullDate())).AsBool());
    EXPECT_TRUE((jan1 != empty).AsBool());
    const Calc_Value r = jan1 > empty;
    EXPECT_EQ(r.GetType(), evLogical);
    EXPECT_TRUE(r.AsBool());
}

TEST(NumberValue, LogicalsFollowTheHoldersWordLists)
{
    // Not gives a number marked logical: its text is "0" or "1".
    const Calc_Value notTrue = !Logical(true);
    EXPECT_EQ(notTrue.GetType(), evLogical);
    EXPECT_EQ(notTrue.AsString(), "0");
    EXPECT_FALSE(notTrue.AsBool());
    EXPECT_EQ((!Logical(false)).AsString(), "1");
    EXPECT_TRUE((Logical(true) == Logical(true)).AsBool());
    EXPECT_TRUE((Logical(true) != Logical(false)).AsBool());
    EXPECT_FALSE((Logical(true) && Logical(false)).AsBool());
    EXPECT_TRUE((Logical(true) || Logical(false)).AsBool());

    // The reading is a substring test over the word lists: stored formulas
    // may rely on single letters and ";" reading true.
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"1", true}, {"Да", true},  {"yes", true}, {"e", true},   {"r", true},
        {";", true}, {"ue", true},  {"0", false},  {"Нет", false}, {"al", false},
        {"5", true}, {"-1", true},  {"", false},
    };
    // "al" reads false by the same substring test, 5 and -1 read true, and an empty text is false,
    // not an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Number_Value(QString::fromUtf8(c.text)).AsBool(), c.value);
    }
    try {
        // A text that matches neither word list is an error instead of false, and the message
        // quotes it.
        Number_Value(QStringLiteral("x")).AsBool();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Значение 'x'\n не является логическим!"));
    }
}
