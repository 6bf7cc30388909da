/*
 * Gives formula values their typed arithmetic, comparisons and logic. The operators lead to
 * ApplyOperation, which asks OperationResultType whether the operand types fit and what type
 * results, then builds a new value; a refused pair raises TEvError. Types are judged by the mark
 * GetType returns, which is stored beside the datum and can differ from the datum's own type.
 * Compound operators compute the new value first and then write it over the left side.
 */
#include "evaluator/NumberValue.h"

#include "evaluator/EvError.h"

#include <algorithm>
#include <cmath>

Number_Value::Number_Value(const QString& text) : m_holder(text), m_type(evText) {}

Number_Value::Number_Value(double value) : m_holder(value), m_type(evNumber) {}

Number_Value::Number_Value(const TNullDate& date) : m_holder(date), m_type(evDate) {}

// Integers share the mark evNumber with other numbers, while the holder keeps the original value.
// Other vt codes are taken over as ev codes, so the two numberings must agree.
Number_Value::Number_Value(const TMValue& value)
    : m_holder(value), m_type(value.GetType() == vtInteger ? evNumber : quint8(value.GetType()))
{
}

void Number_Value::Assign(const Number_Value& other)
{
    if (this == &other)
        return;
    m_holder = other.m_holder;
    m_emitted = other.m_emitted;
    m_type = other.m_type;
    m_position = other.m_position;
    m_omitted = other.m_omitted;
    m_star = other.m_star;
}

Number_Value& Number_Value::operator+=(const Number_Value& right)
{
    // The sum is complete before Assign changes this value, so a += a reads both operands intact.
    // Position and flags come from the new result as well, so those of the left side are lost.
    Assign(ApplyOperation(opAdd, *this, right));
    return *this;
}

Number_Value& Number_Value::operator-=(const Number_Value& right)
{
    Assign(ApplyOperation(opSub, *this, right));
    return *this;
}

Number_Value& Number_Value::operator*=(const Number_Value& right)
{
    Assign(ApplyOperation(opMul, *this, right));
    return *this;
}

Number_Value& Number_Value::operator/=(const Number_Value& right)
{
    Assign(ApplyOperation(opDiv, *this, right));
    return *this;
}

Number_Value& Number_Value::operator%=(const Number_Value& right)
{
    Assign(ApplyOperation(opMod, *this, right));
    return *this;
}

Calc_Value& Calc_Value::operator+=(const Number_Value& right)
{
    // Assigns the whole Calc_Value, not just the members that Number_Value::Assign copies.
    return *this = ApplyOperation(opAdd, *this, right);
}

Calc_Value& Calc_Value::operator-=(const Number_Value& right)
{
    return *this = ApplyOperation(opSub, *this, right);
}

Calc_Value& Calc_Value::operator*=(const Number_Value& right)
{
    return *this = ApplyOperation(opMul, *this, right);
}

Calc_Value& Calc_Value::operator/=(const Number_Value& right)
{
    return *this = ApplyOperation(opDiv, *this, right);
}

Calc_Value& Calc_Value::operator%=(const Number_Value& right)
{
    return *this = ApplyOperation(opMod, *this, right);
}

quint8 OperationResultType(int code, quint8 left, quint8 right)
{
    // The one table of permitted type pairs; evNone means that the operation is refused.
    switch (code) {
    case opAdd:
        if (left == evNumber && right == evNumber)
            return evNumber;
        // Number and date add in either order, but two dates do not.
        if ((left == evNumber && right == evDate) || (left == evDate && right == evNumber))
            return evDate;
        if (left == evText && right == evText)
            return evText;
        return evNone;
    case opSub:
        if (left == evNumber && right == evNumber)
            return evNumber;
        // Only the date may stand on the left here: a number minus a date is refused. Two dates
        // give their distance as a number.
        if (left == evDate && right == evNumber)
            return evDate;
        if (left == evDate && right == evDate)
            return evNumber;
        return evNone;
    case opMul:
    case opDiv:
    case opMod:
        return left == evNumber && right == evNumber ? evNumber : evNone;
    case opNeg:
        // Unary codes want evNone on the left, which ApplyOperation passes in place of the left
        // operand's type.
        return left == evNone && right == evNumber ? evNumber : evNone;
    case opLess:
    case opGreater:
    case opLessEq:
    case opGreaterEq:
        // Logicals have no order, so they are accepted only by the equality codes below.
        return left == right && (left == evNumber || left == evText || left == evDate) ? evLogical : evNone;
    case opEqual:
    case opNotEqual:
        return left == right && (left == evNumber || left == evText || left == evDate || left == evLogical)
                   ? evLogical
                   : evNone;
    case opAnd:
    case opOr:
        return left == evLogical && right == evLogical ? evLogical : evNone;
    case opNot:
        return left == evNone && right == evLogical ? evLogical : evNone;
    default:
        return evNone;
    }
}

namespace {
[[noreturn]] void BadTypes(const Number_Value& right)
{
    // The error points at the right operand even when the left one has the unsuitable type.
    throw TEvError(1034, right.GetPosition(), QString());
}

// Turns a three-way order, negative, zero or positive, into the answer for the code; a code not
// listed is treated as opNotEqual.
bool CompareOrdered(int code, int order)
{
    switch (code) {
    case opLess:
        return order < 0;
    case opGreater:
        return order > 0;
    case opLessEq:
        return order <= 0;
    case opGreaterEq:
        return order >= 0;
    case opEqual:
        return order == 0;
    default:
        return order != 0;
    }
}

int CompareDates(const TNullDate& a, const TNullDate& b)
{
    if (a < b)
        return -1;
    return a > b ? 1 : 0;
}

// A new value with the datum and mark only: no position, flags or width.
template <class T>
Calc_Value Fresh(const T& datum, quint8 type)
{
    Calc_Value result;
    result.SetValue(TMValue(datum));
    result.SetType(type);
    return result;
}

// a + b as QString's own sum gives it (a null side gives the other side
// itself), with the joined text made at its final length.
QString JoinTexts(const QString& a, const QString& b)
{
    // With a non-null, an empty b changes nothing and a is returned. With a null and b empty but
    // not null, b is returned, so the sum is empty rather than null.
    if (b.isNull() || (!a.isNull() && b.isEmpty()))
        return a;
    if (a.isNull())
        return b;
    QString sum(a.size() + b.size(), Qt::Uninitialized);
    // The inner copy returns the place behind a's last character, where b begins: "ab" and "cd"
    // fill positions 0 to 1 and 2 to 3. The buffer starts uninitialized, so the two copies must
    // fill it completely.
    std::copy(b.cbegin(), b.cend(), std::copy(a.cbegin(), a.cend(), sum.data()));
    return sum;
}

Calc_Value Logical(bool value)
{
    return Fresh(value, evLogical);
}
}  // namespace

bool CompareValues(int code, const Number_Value& left, const Number_Value& right)
{
    // Checked here as well because the function can be called without ApplyOperation. Once a
    // comparison passes, both sides have the same type and the left one can pick the branch.
    if (OperationResultType(code, left.GetType(), right.GetType()) == evNone)
        BadTypes(right);
    switch (left.GetType()) {
    case evNumber: {
        const double a = left.AsFloat();
        const double b = right.AsFloat();
        return CompareOrdered(code, a < b ? -1 : (a > b ? 1 : 0));
    }
    case evText:
        return CompareOrdered(code, CompareTextBytes(left.AsString(), right.AsString()));
    case evDate:
        return CompareOrdered(code, CompareDates(left.AsDate(), right.AsDate()));
    default:
        // Unequal logicals give 1 without meaning "greater"; only the equality codes reach this
        // point for them.
        return CompareOrdered(code, left.AsBool() == right.AsBool() ? 0 : 1);
    }
}

Calc_Value ApplyOperation(int code, const Number_Value& left, const Number_Value& right)
{
    // For a unary code the left operand's own type is ignored, so any value may fill its place.
    const quint8 type = code == opNeg || code == opNot ? OperationResultType(code, evNone, right.GetType())
                                                      : OperationResultType(code, left.GetType(), right.GetType());
    if (type == evNone)
        BadTypes(right);
    switch (code) {
    case opAdd:
        if (type == evNumber)
            return Fresh(left.AsFloat() + right.AsFloat(), type);
        if (type == evText)
            return Fresh(JoinTexts(left.AsString(), right.AsString()), type);
        // One side is a date here. The date is always the one added to, so 5 + date is computed as
        // date + 5.
        if (left.GetType() == evDate)
            return Fresh(left.AsDate() + right.AsFloat(), type);
        return Fresh(right.AsDate() + left.AsFloat(), type);
    case opSub:
        // The result type does not settle the case, since evNumber comes from two numbers and from
        // two dates alike; the operand types do.
        if (left.GetType() == evNumber)
            return Fresh(left.AsFloat() - right.AsFloat(), type);
        if (right.GetType() == evNumber)
            return Fresh(left.AsDate() - right.AsFloat(), type);
        return Fresh(left.AsDate() - right.AsDate(), type);
    case opMul:
        return Fresh(left.AsFloat() * right.AsFloat(), type);
    case opDiv:
    case opMod: {
        const double divisor = right.AsFloat();
        // Refused before the division, because floating-point division by zero would give an
        // infinity or NaN instead of an error.
        if (divisor == 0)
            throw TEvError(1009, right.GetPosition(), QString());
        const double a = left.AsFloat();
        // std::fmod keeps the fraction and the sign of the dividend: 7.5 % 2 gives 1.5 and -7 % 3
        // gives -1.
        return Fresh(code == opDiv ? a / divisor : std::fmod(a, divisor), type);
    }
    case opNeg:
        return Fresh(-right.AsFloat(), type);
    case opNot:
        // The result holds the number 1 or 0; both read back as logicals.
        return Fresh(right.AsFloat() == 0 ? 1.0 : 0.0, type);
    case opAnd:
        return Logical(left.AsBool() && right.AsBool());
    case opOr:
        return Logical(left.AsBool() || right.AsBool());
    default:
        // Only the six comparison codes get here; unknown codes were refused above with evNone.
        return Logical(CompareValues(code, left, right));
    }
}

Calc_Value operator+(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opAdd, left, right);
}

Calc_Value operator-(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opSub, left, right);
}

Calc_Value operator*(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opMul, left, right);
}

Calc_Value operator/(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opDiv, left, right);
}

Calc_Value operator%(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opMod, left, right);
}

Calc_Value operator-(const Number_Value& operand)
{
    // The empty value merely fills the left place.
    return ApplyOperation(opNeg, Number_Value(), operand);
}

Calc_Value operator<(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opLess, left, right);
}

Calc_Value operator>(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opGreater, left, right);
}

Calc_Value operator<=(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opLessEq, left, right);
}

Calc_Value operator>=(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opGreaterEq, left, right);
}

// The answer is a formula value, not a bool, and operands of different types raise an error
// instead of comparing unequal.
Calc_Value operator==(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opEqual, left, right);
}

Calc_Value operator!=(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opNotEqual, left, right);
}

// An overloaded && has both operands computed before the call, so there is no short circuit: a
// false left side still raises an error when the right side is not logical.
Calc_Value operator&&(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opAnd, left, right);
}

Calc_Value operator||(const Number_Value& left, const Number_Value& right)
{
    return ApplyOperation(opOr, left, right);
}

Calc_Value operator!(const Number_Value& operand)
{
    return ApplyOperation(opNot, Number_Value(), operand);
}
