/*
 * Pins down how a variable that can hold any kind of value behaves in arithmetic, comparison,
 * conversion, use as an array and storage in a limited pool of cells. The tests are mostly tables
 * of cases that reduce an outcome to one string, either a result or the message of the error
 * raised, so successes and failures sit side by side. Describe and Apply do that reduction for the
 * operators. The expected texts with fractions, such as "7,5", hold because the fixture makes the
 * comma the decimal separator while a test runs.
 */
#include "procedures/BPVar.h"

#include "common/Guards.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// The kind and the text of a value, or the message of the error it raised.
QString Describe(const std::function<xVar()>& make)
{
    // The value is made and turned into text inside the try, so an error from either step comes
    // back as its message. An error that is not an Exception passes through and fails the test.
    try {
        const xVar v = make();
        // The chain below calls whatever matches none of its tests an object, so an unassigned
        // value has to be answered first.
        if (!v.IsAssigned())
            return QStringLiteral("empty");
        const char* kind = v.IsInt()      ? "int"
                           : v.IsDouble() ? "double"
                           : v.IsBool()   ? "bool"
                           : v.IsString() ? "text"
                           : v.IsDate()   ? "date"
                           : v.IsArray()  ? "array"
                                          : "object";
        // An integer 6 gives "int 6". Arrays and objects are not asked for a text; they give their
        // kind and a trailing space.
        return QString::fromLatin1(kind) + u' ' + (v.IsArray() || v.IsObject() ? QString() : v.AsString());
    } catch (const Exception& e) {
        return e.Message();
    }
}

enum class Op { Add, Subtract, Multiply, Divide, Modulo, Power };

// The operators change their left operand in place, so it is taken by value: the case row stays as
// it was and can still be printed when a check fails.
xVar Apply(xVar left, Op op, const xVar& right)
{
    switch (op) {
    case Op::Add:
        left.Add(right);
        break;
    case Op::Subtract:
        left.Subtract(right);
        break;
    case Op::Multiply:
        left.Multiply(right);
        break;
    case Op::Divide:
        left.Divide(right);
        break;
    case Op::Modulo:
        left.Modulo(right);
        break;
    case Op::Power:
        left.Power(right);
        break;
    }
    return left;
}

// Keeps the process-wide separator as the user's one: the cases read ",".
class Values : public ::testing::Test {
protected:
    // As a member it is set up with the fixture, before the test body builds its first value.
    TLocal_DecimalSeparator comma{u','};
};
}  // namespace

TEST_F(Values, OperatorsFollowTheLeftOperandsKind)
{
    // A date counts in whole days here: 01.01.2005 is day 38353, and taking 1.9 from it gives
    // 31.12.2004, so the 1.9 is cut to 1 first.
    const TDateTime jan1 = EncodeDate(2005, 1, 1);
    // The left operand picks the operation: text "5" plus 1 joins to "51", while integer 5 plus
    // "1" converts the text and gives a double. Integer division and power give doubles even for
    // whole results. Integer multiplication is checked against 32 bits: 65536 * 65536 is 2^32 and
    // raises, -65536 * 32768 is exactly the smallest integer and passes. Modulo takes the sign of
    // the left operand, so -7 modulo 2 is -1. The smallest integer modulo -1 needs its own row
    // because the plain C++ operator has no defined result there.
    struct Case {
        xVar left;
        Op op;
        xVar right;
        QString expected;
    } cases[] = {
        {"5", Op::Add, 1, u"text 51"_qs},
        {5, Op::Add, "1", u"double 6"_qs},
        {7, Op::Add, 0.5, u"double 7,5"_qs},
        {5, Op::Divide, 5, u"double 1"_qs},
        {7, Op::Divide, 2, u"double 3,5"_qs},
        {2, Op::Power, 3, u"double 8"_qs},
        {2147483647, Op::Multiply, 2, u"Целочисленное переполнение"_qs},
        {65536, Op::Multiply, 65536, u"Целочисленное переполнение"_qs},
        {-65536, Op::Multiply, 32768, u"int -2147483648"_qs},
        {1, Op::Multiply, 2147483647, u"int 2147483647"_qs},
        // Addition and subtraction wrap around in 32 bits.
        {2147483647, Op::Add, 1, u"int -2147483648"_qs},
        {-2147483647 - 1, Op::Subtract, 1, u"int 2147483647"_qs},
        {7, Op::Modulo, 0, u"Попытка деления на ноль"_qs},
        {-7, Op::Modulo, 2, u"int -1"_qs},
        {-2147483647 - 1, Op::Modulo, -1, u"int 0"_qs},
        {7.5, Op::Modulo, 2, u"double 1,5"_qs},
        {7.5, Op::Modulo, 0, u"Попытка деления на ноль"_qs},
        {1, Op::Divide, 0, u"Попытка деления на ноль"_qs},
        {1.5, Op::Divide, 0, u"Попытка деления на ноль"_qs},
        {1e300, Op::Divide, 1e-300, u"Попытка деления на ноль"_qs},
        {-8, Op::Power, 0.5, u"Неправильные аргументы при возведении в степень"_qs},
        {10, Op::Power, 400, u"Слишком большой результат при возведении в степень"_qs},
        {1e300, Op::Multiply, 1e300, u"Переполнение при операции с плавающей точкой"_qs},
        {jan1, Op::Add, 3, u"date 04.01.2005"_qs},
        {jan1, Op::Subtract, 1.9, u"date 31.12.2004"_qs},
        {xVar(), Op::Add, 1, u"Значение не присвоено"_qs},
        {1, Op::Add, xVar(), u"Значение не присвоено"_qs},
        {7, Op::Add, "x", u"Ошибка преобразования типа"_qs},
        {true, Op::Add, 1, u"Ошибка преобразования типа"_qs},
        {"a", Op::Multiply, 2, u"Ошибка преобразования типа"_qs},
        {"a", Op::Add, true, u"text aда"_qs},
        {5, Op::Subtract, 0.5, u"double 4,5"_qs},
    };
    for (const Case& c : cases) {
        // Apply runs inside Describe through the lambda; called outside it, a row that expects an
        // error would end the whole test.
        const QString got = Describe([&] { return Apply(c.left, c.op, c.right); });
        // What follows << is evaluated only when the check fails, so the left operand's text is
        // not asked for in passing rows.
        EXPECT_EQ(got, c.expected) << c.left.Value().AsString().toStdString() << " op " << int(c.op);
    }
}

TEST_F(Values, FailedIntegerDivisionKeepsTheInteger)
{
    // Dividing an integer makes the variable a double. The right operand must be converted before
    // that change, or a failed conversion would leave 7 in the wrong kind.
    xVar x = 7;
    EXPECT_THROW(x.Divide(xVar("abc")), FuncCastError);
    EXPECT_TRUE(x.IsInt());
    EXPECT_EQ(x.AsInt(), 7);
    // The smallest 32-bit integer has no positive counterpart, so negation wraps back to the same
    // number. It is written as a subtraction because 2147483648 does not fit an int literal.
    xVar y = -2147483647 - 1;
    y.Negate();
    EXPECT_EQ(y.AsInt(), -2147483647 - 1);
}

TEST_F(Values, ComparisonsConvertTheRightValue)
{
    xVar object(new TClsObject);
    xVar array;
    array.SetItem(1, 1);
    // Even a copy of an array compares as not equal to it, while one object on both sides compares
    // as equal.
    const xVar sameArray(array);
    // The right value is converted to the left one's kind, so order matters: 5 against "abc"
    // raises, but "abc" against 5 compares two texts and is simply false. An unassigned left side
    // can be tested for equality but not ordered; an unassigned right side raises against a number
    // or an object, yet merely differs from an array. Booleans have no order. Texts compare by
    // character code with case counted: "B" (0x42) is below "a" (0x61), and a text is below a
    // longer one that begins with it.
    struct Case {
        xVar left;
        TCompareOp op;
        xVar right;
        QString expected;  // "1", "0" or the error
    } cases[] = {
        {5, TCompareOp::Equal, "abc", u"Ошибка преобразования типа"_qs},
        {"abc", TCompareOp::Equal, 5, u"0"_qs},
        {xVar(), TCompareOp::Equal, xVar(), u"1"_qs},
        {xVar(), TCompareOp::Equal, 5, u"0"_qs},
        {xVar(), TCompareOp::NotEqual, 5, u"1"_qs},
        {xVar(), TCompareOp::Less, 5, u"Значение не присвоено"_qs},
        {5, TCompareOp::Equal, xVar(), u"Значение не присвоено"_qs},
        {object, TCompareOp::Equal, xVar(), u"Значение не присвоено"_qs},
        {object, TCompareOp::Equal, object, u"1"_qs},
        {object, TCompareOp::Less, object, u"Ошибка преобразования типа"_qs},
        {array, TCompareOp::Equal, sameArray, u"0"_qs},
        {array, TCompareOp::NotEqual, xVar(), u"1"_qs},
        {array, TCompareOp::Less, 1, u"Ошибка преобразования типа"_qs},
        {1, TCompareOp::Equal, 1.0, u"1"_qs},
        {2, TCompareOp::Greater, 1.5, u"1"_qs},
        {1.5, TCompareOp::LessOrEqual, 2, u"1"_qs},
        {true, TCompareOp::Equal, "да", u"1"_qs},
        {true, TCompareOp::Equal, 0, u"0"_qs},
        {true, TCompareOp::Less, false, u"Ошибка преобразования типа"_qs},
        {"B", TCompareOp::Less, "a", u"1"_qs},
        {"ab", TCompareOp::Less, "abc", u"1"_qs},
        {"я", TCompareOp::Greater, "z", u"1"_qs},
        // Code page order: "№" is 0xB9, below every Cyrillic capital.
        {"№", TCompareOp::Less, "А", u"1"_qs},
        {TDateTime(EncodeDate(2005, 1, 1)), TCompareOp::Equal, "01.01.2005", u"1"_qs},
        {TDateTime(EncodeDate(2005, 1, 1)), TCompareOp::GreaterOrEqual, 38353, u"1"_qs},
    };
    for (const Case& c : cases) {
        QString got;
        try {
            // The four ordering operators are called on the values inside the variables, equality
            // and inequality on the variables themselves. Both routes stay within the try, since
            // either may raise.
            const VarValue& l = c.left.Value();
            const VarValue& r = c.right.Value();
            bool result = false;
            switch (c.op) {
            case TCompareOp::Less:
                result = l.Less(r);
                break;
            case TCompareOp::LessOrEqual:
                result = l.LessOrEqual(r);
                break;
            case TCompareOp::GreaterOrEqual:
                result = l.GreaterOrEqual(r);
                break;
            case TCompareOp::Greater:
                result = l.Greater(r);
                break;
            case TCompareOp::Equal:
                result = c.left.Equal(c.right);
                break;
            case TCompareOp::NotEqual:
                result = c.left.NotEqual(c.right);
                break;
            }
            got = result ? u"1"_qs : u"0"_qs;
        } catch (const Exception& e) {
            got = e.Message();
        }
        // c refers into the array, so the pointer difference is the row number. Iterating by copy
        // would break this.
        EXPECT_EQ(got, c.expected) << int(&c - cases);
    }
}

TEST_F(Values, ConversionsBetweenKinds)
{
    struct Case {
        // Rows hold functions, not values, so that a conversion which raises does so inside
        // Describe and not while the table is being built.
        std::function<xVar()> make;
        // Fractions are cut towards zero: -2.7 becomes -2. 3e9 lies beyond 32 bits and raises. A
        // date's text leaves out an empty part: 0.5 has no day and gives "12:00:00", 38353 has no
        // time and gives "01.01.2005", and 38353.5 gives both. Count is the length of a text and 0
        // for a number.
        QString expected;
    } cases[] = {
        {[] { return xVar(xVar().AsInt()); }, u"Значение не присвоено"_qs},
        {[] { return xVar(xVar("12").AsInt()); }, u"int 12"_qs},
        {[] { return xVar(xVar(" -12").AsInt()); }, u"int -12"_qs},
        {[] { return xVar(xVar("1,5").AsDouble()); }, u"double 1,5"_qs},
        {[] { return xVar(xVar("1.5").AsDouble()); }, u"Ошибка преобразования типа"_qs},
        {[] { return xVar(xVar(-2.7).AsInt()); }, u"int -2"_qs},
        {[] { return xVar(xVar(3e9).AsInt()); }, u"Ошибка преобразования типа"_qs},
        {[] { return xVar(xVar(true).AsDouble()); }, u"double 1"_qs},
        {[] { return xVar(xVar(false).AsString()); }, u"text нет"_qs},
        {[] { return xVar(xVar(TDateTime(38353.75)).AsInt()); }, u"int 38353"_qs},
        {[] { return xVar(xVar(38353).AsDate()); }, u"date 01.01.2005"_qs},
        {[] { return xVar(xVar(TDateTime(EncodeDate(2005, 1, 1))).AsString()); }, u"text 01.01.2005"_qs},
        {[] { return xVar(TDateTime(0.5)); }, u"date 12:00:00"_qs},
        {[] { return xVar(TDateTime(38353.5)); }, u"date 01.01.2005 12:00:00"_qs},
        {[] { return xVar(xVar("01.01.2005 12:00").AsDate()); }, u"date 01.01.2005 12:00:00"_qs},
        {[] { return xVar(xVar("01.01.2005").AsDate()); }, u"date 01.01.2005"_qs},
        {[] { return xVar(xVar("12:30").AsDate()); }, u"date 12:30:00"_qs},
        {[] { return xVar(xVar("завтра").AsDate()); }, u"'завтра' is not a valid time"_qs},
        {[] { return xVar(xVar(1).AsObject()); }, u"Ошибка преобразования типа"_qs},
        {[] { return xVar(xVar("abc").Count()); }, u"int 3"_qs},
        {[] { return xVar(xVar(123).Count()); }, u"int 0"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.make), c.expected) << int(&c - cases);
}

TEST_F(Values, LogicalWordsInAnyCase)
{
    // Words match whole and without regard to case. A leading blank is refused here, though the
    // number " -12" converts with one, and the text "1" is not a logical word.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"true", "1"},   {"FALSE", "0"}, {"Yes", "1"}, {"no", "0"},  {"ДА", "1"}, {"Нет", "0"},
        {"ИСТИНА", "1"}, {"ложь", "0"},  {"T", "1"},   {"f", "0"},   {"Д", "1"},  {"н", "0"},
        {"y", "1"},      {"N", "0"},     {"+", "1"},   {"-", "0"},   {" да", "Ошибка преобразования типа"},
        {"", "Ошибка преобразования типа"},            {"1", "Ошибка преобразования типа"},
    };
    for (const Case& c : cases) {
        QString got;
        try {
            got = xVar(c.text).AsBool() ? u"1"_qs : u"0"_qs;
        } catch (const FuncError& e) {
            // Narrower than the other tables: only a FuncError counts as the expected refusal.
            got = e.Message();
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST_F(Values, ArraysShareTheirTableAndFoldKeys)
{
    xVar a;
    EXPECT_FALSE(a.IsAssigned());
    // SetItem turns an unassigned variable into an array and returns 1 for a new key, 0 when it
    // replaced an element.
    EXPECT_EQ(a.SetItem(1, "one"), 1);
    EXPECT_EQ(a.SetItem("1", "uno"), 0);  // 1 and "1" name one element
    EXPECT_EQ(a.SetItem(1.0, "eins"), 0);
    EXPECT_EQ(a.SetItem("Key", 5), 1);
    EXPECT_EQ(a.SetItem("KEY", 6), 0);
    EXPECT_EQ(a.Count(), 2);

    xVar b;
    // Assignment shares the table, so changes through b show in a. The count goes from 2 to 3 with
    // the new key and back to 2 after the deletion below.
    b = a;
    b.SetItem("новый", 7);
    xVar entry;
    a.Value().GetItem(xVar("НОВЫЙ"), entry);
    EXPECT_EQ(entry.AsInt(), 7);
    a.Value().GetItem(xVar("key"), entry);
    EXPECT_EQ(entry.AsInt(), 6);
    // entry still holds 6 from the lookup before; a missing key must clear it, not leave the old
    // value.
    a.Value().GetItem(xVar("missing"), entry);
    EXPECT_FALSE(entry.IsAssigned());
    b.DeleteItem(xVar("Key"));
    EXPECT_EQ(a.Count(), 2);

    // Storing a variable into itself stores its old value.
    xVar x = 5;
    // The stored value is the very variable that becomes the array, so its 5 has to outlive that
    // change.
    x.SetItem("k", x);
    x.Value().GetItem(xVar("k"), entry);
    EXPECT_TRUE(x.IsArray());
    EXPECT_EQ(entry.AsInt(), 5);

    // A variable takes an element of its own array.
    xVar y;
    y.SetItem(1, "inner");
    y.Value().GetItem(xVar(1), entry);
    // The assignment replaces the array the element came from; the text must live on after it.
    y = entry;
    EXPECT_EQ(y.AsString(), u"inner"_qs);

    // Reading an element of a number is a kind error. Deleting from an unassigned variable is an
    // error too, unlike SetItem, which would start an array.
    EXPECT_THROW(xVar(3).Value().GetItem(xVar(1), entry), FuncCastError);
    EXPECT_THROW(xVar().DeleteItem(xVar(1)), FuncEmptyError);
}

TEST_F(Values, ValuesBeyondThePoolStillWork)
{
    // Values made elsewhere may already occupy cells, so the checks are relative to the count
    // found here.
    const int freeBefore = ValuePoolFreeCells();
    {
        std::vector<xVar> many;
        // Reserving first keeps the vector from moving its values while the cells are being
        // counted.
        many.reserve(size_t(freeBefore) + 100);
        for (int i = 0; i < freeBefore + 100; ++i)
            many.emplace_back(i);
        EXPECT_EQ(ValuePoolFreeCells(), 0);
        for (int i = 0; i < int(many.size()); ++i)
            ASSERT_EQ(many[size_t(i)].AsInt(), i);
        // Free heap values first, then pool ones, then reuse.
        many.resize(size_t(freeBefore));
        // The last 100 values came after the pool ran out, so destroying them returns no cells to
        // it.
        EXPECT_EQ(ValuePoolFreeCells(), 0);
        many.resize(10);
        // The ten values left are among the first made and still occupy one pool cell each.
        EXPECT_EQ(ValuePoolFreeCells(), freeBefore - 10);
        many.emplace_back("text beyond");
        EXPECT_EQ(many.back().AsString(), u"text beyond"_qs);
    }
    // The block has ended and destroyed the vector, so every cell it took must be back.
    EXPECT_EQ(ValuePoolFreeCells(), freeBefore);
}
