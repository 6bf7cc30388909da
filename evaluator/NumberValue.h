#pragma once
// The value of every constant, operand, argument and result inside the
// formula evaluator: a TMValue with the evaluator's own type mark, the
// position in the formula it came from and a few compiler flags; plus the
// operations on values and the one table of type pairs they accept.
#include "common/MValue.h"
#include "common/NullDate.h"
#include "evaluator/CodePageText.h"

#include <QString>

#include <utility>

// Type marks of the evaluator. 4 and 5 only travel between compiler and
// executor: an argument whose default-value formula is still to be run, and
// an argument left empty in lenient mode.
constexpr quint8 evNumber = 0;
constexpr quint8 evText = 1;
constexpr quint8 evDate = 2;
constexpr quint8 evLogical = 3;
constexpr quint8 evDefaultText = 4;
constexpr quint8 evEmptyArg = 5;
constexpr quint8 evNone = 7;
constexpr quint8 evBinary = 9;

// Operation codes; the executor's item kinds use the same numbers.
enum TEvOperation : int {
    opAdd = 1,
    opSub = 2,
    opMul = 3,
    opDiv = 4,
    opMod = 5,
    opNeg = 6,
    opLess = 11,
    opGreater = 12,
    opLessEq = 13,
    opGreaterEq = 14,
    opEqual = 15,
    opNotEqual = 16,
    opAnd = 17,
    opNot = 18,
    opOr = 19,
};

class Calc_Value;

class Number_Value {
public:
    Number_Value() = default;
    explicit Number_Value(const QString& text);
    Number_Value(double value);
    Number_Value(const TNullDate& date);
    // The value's own type, an integer counting as a number.
    Number_Value(const TMValue& value);
    Number_Value(const Number_Value& other) = default;
    Number_Value(Number_Value&& other) noexcept = default;
    Number_Value& operator=(const Number_Value& other)
    {
        Assign(other);
        return *this;
    }
    Number_Value& operator=(Number_Value&& other) noexcept = default;
    virtual ~Number_Value() = default;

    QString AsString() const { return m_holder.AsString(); }
    void SetString(const QString& text) { m_holder = text; }
    double AsFloat() const { return m_holder.AsFloat(); }
    void SetFloat(double value) { m_holder = value; }
    TNullDate AsDate() const { return m_holder.AsDate(); }
    void SetDate(const TNullDate& date) { m_holder = date; }
    // The holder's own reading: a substring test over its word lists, then
    // the integer value; raises Exception for a text that is neither.
    bool AsBool() const { return m_holder.AsBool(); }
    void SetBool(bool value) { m_holder = value; }
    TMValue GetValue() const { return m_holder; }
    const TMValue& Holder() const { return m_holder; }
    // Replaces the datum; the type mark stays.
    void SetValue(const TMValue& value) { m_holder = value; }
    void SetValue(TMValue&& value) { m_holder = std::move(value); }
    void Assign(const Number_Value& other);

    quint8 GetType() const { return m_type; }
    void SetType(quint8 type) { m_type = type; }
    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    bool IsEmitted() const { return m_emitted; }
    void SetEmitted(bool emitted) { m_emitted = emitted; }
    bool IsOmitted() const { return m_omitted; }
    void SetOmitted(bool omitted) { m_omitted = omitted; }
    bool IsStar() const { return m_star; }
    void SetStar(bool star) { m_star = star; }

    Number_Value& operator+=(const Number_Value& right);
    Number_Value& operator-=(const Number_Value& right);
    Number_Value& operator*=(const Number_Value& right);
    Number_Value& operator/=(const Number_Value& right);
    Number_Value& operator%=(const Number_Value& right);

private:
    TMValue m_holder;
    bool m_emitted = false;
    quint8 m_type = evNone;
    int m_position = 0;
    bool m_omitted = false;
    bool m_star = false;
};

// The working value of a computation: a width hint for turning a number into
// text, -1000 while unset.
class Calc_Value : public Number_Value {
public:
    static constexpr qint16 NoWidth = -1000;

    Calc_Value() = default;
    Calc_Value(const Calc_Value& other) = default;
    Calc_Value(Calc_Value&& other) noexcept = default;
    Calc_Value(const Number_Value& value) : Number_Value(value) {}
    Calc_Value(const Number_Value& value, qint16 width) : Number_Value(value), m_width(width) {}
    // A value made for the result is taken over, not copied.
    Calc_Value(Number_Value&& value) noexcept : Number_Value(std::move(value)) {}
    Calc_Value(Number_Value&& value, qint16 width) noexcept : Number_Value(std::move(value)), m_width(width) {}
    Calc_Value& operator=(const Calc_Value& other)
    {
        Assign(other);
        m_width = other.m_width;
        return *this;
    }
    Calc_Value& operator=(Calc_Value&& other) noexcept = default;

    qint16 GetWidth() const { return m_width; }
    void SetWidth(qint16 width) { m_width = width; }

    Calc_Value& operator+=(const Number_Value& right);
    Calc_Value& operator-=(const Number_Value& right);
    Calc_Value& operator*=(const Number_Value& right);
    Calc_Value& operator/=(const Number_Value& right);
    Calc_Value& operator%=(const Number_Value& right);

private:
    qint16 m_width = NoWidth;
};

// The result type mark of an operation on operands of these marks, or 7 when
// the pair is not allowed. Unary operations pass 7 as the left mark.
quint8 OperationResultType(int code, quint8 left, quint8 right);

// Applies an operation (codes 1-19 above). Raises TEvError 1034 for a type
// pair the table refuses and 1009 for a zero divisor, at the right operand's
// position (the operand's for the unary ones). Unary operations ignore left.
Calc_Value ApplyOperation(int code, const Number_Value& left, const Number_Value& right);

// Comparison 11-16 of two values of one type (1034 otherwise). Texts compare
// by their bytes in code page 1251; the empty date sorts first.
bool CompareValues(int code, const Number_Value& left, const Number_Value& right);

Calc_Value operator+(const Number_Value& left, const Number_Value& right);
Calc_Value operator-(const Number_Value& left, const Number_Value& right);
Calc_Value operator*(const Number_Value& left, const Number_Value& right);
Calc_Value operator/(const Number_Value& left, const Number_Value& right);
Calc_Value operator%(const Number_Value& left, const Number_Value& right);
Calc_Value operator-(const Number_Value& operand);
Calc_Value operator<(const Number_Value& left, const Number_Value& right);
Calc_Value operator>(const Number_Value& left, const Number_Value& right);
Calc_Value operator<=(const Number_Value& left, const Number_Value& right);
Calc_Value operator>=(const Number_Value& left, const Number_Value& right);
Calc_Value operator==(const Number_Value& left, const Number_Value& right);
Calc_Value operator!=(const Number_Value& left, const Number_Value& right);
Calc_Value operator&&(const Number_Value& left, const Number_Value& right);
Calc_Value operator||(const Number_Value& left, const Number_Value& right);
Calc_Value operator!(const Number_Value& operand);
