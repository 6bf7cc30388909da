/*
 * Implements the variable of the procedure language: an xVar owns one value object whose class
 * stands for its type, and passes operations on to it. The base class VarValue plays the empty
 * value and fails the operations that a type does not override. Arithmetic goes through xVar
 * first, which turns an integer into a double when the other side is no integer. Values come from
 * a fixed pool, while empty variables share a single value that is never deleted.
 */
#include "procedures/BPVar.h"

#include "common/NullDate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {
// The value pool: values are made and freed for every intermediate result,
// so they come from fixed cells with a free chain. Cell 0 is the head; 0
// ends the chain. A value that does not fit a cell never comes from here.
constexpr std::size_t kCellSize =
    std::max({sizeof(IntValue), sizeof(DoubleValue), sizeof(BoolValue), sizeof(StringValue),
              sizeof(DateTimeValue), sizeof(ObjectValue), sizeof(ArrayValue)});

// A free list kept in indexes: Allocate takes the cell the head names and Release puts a cell back
// at the head, so the last one freed is used first. At the start cell 1023 is handed out and the
// head moves to 1022; freeing that cell makes the head 1023 again.
class TValuePool {
public:
    constexpr TValuePool()
    {
        // Cells 1023 down to 1 chained: the head names 1023, cell k names k-1.
        for (int k = 1; k <= ValuePoolCells; ++k)
            m_next[k] = quint16(k - 1);
        m_next[0] = ValuePoolCells;
    }

    void* Allocate(std::size_t size)
    {
        const quint16 cell = m_next[0];
        // An exhausted pool and an oversized object both fall back to the ordinary heap.
        if (cell == 0 || size > kCellSize)
            return ::operator new(size);
        m_next[0] = m_next[cell];
        --m_free;
        return m_cells[cell].bytes;
    }

    void Release(void* p)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        const auto first = reinterpret_cast<std::uintptr_t>(&m_cells[0]);
        // The address alone tells where the memory came from, so heap blocks made by the fallback,
        // and null, go to the ordinary delete.
        if (address < first || address >= first + sizeof(m_cells)) {
            ::operator delete(p);
            return;
        }
        // The division uses sizeof(TCell), which alignment can make larger than kCellSize.
        const auto cell = quint16((address - first) / sizeof(TCell));
        m_next[cell] = m_next[0];
        m_next[0] = cell;
        ++m_free;
    }

    int FreeCells() const { return m_free; }

private:
    struct TCell {
        alignas(std::max_align_t) unsigned char bytes[kCellSize];
    };
    TCell m_cells[ValuePoolCells + 1]{};
    quint16 m_next[ValuePoolCells + 1]{};
    int m_free = ValuePoolCells;
};

// Constant-initialized, so that variables built during the start of other files already find a
// filled chain.
constinit TValuePool g_pool;
// The shared empty value lives outside the pool and is never freed through
// a variable.
constinit VarValue g_emptyValue;

VarValue* EmptyValue()
{
    return &g_emptyValue;
}

template <class T>
bool CompareBy(TCompareOp op, const T& a, const T& b)
{
    switch (op) {
    case TCompareOp::Less:
        return a < b;
    case TCompareOp::LessOrEqual:
        return a <= b;
    case TCompareOp::GreaterOrEqual:
        return a >= b;
    case TCompareOp::Greater:
        return a > b;
    case TCompareOp::Equal:
        return a == b;
    case TCompareOp::NotEqual:
        return a != b;
    }
    return false;
}

bool IsEquality(TCompareOp op)
{
    return op == TCompareOp::Equal || op == TCompareOp::NotEqual;
}

// A whole number of the double, truncated toward zero; one outside the
// 32-bit range does not convert.
int TruncToInt(double value)
{
    // Truncating comes before the range test: 2147483647.9 becomes 2147483647 and passes,
    // 2147483648.0 fails. The negated condition makes NaN fail too.
    const double t = std::trunc(value);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        throw FuncCastError();
    return int(t);
}

// Texts compare as code page 1251 bytes, unsigned.
int CompareCp1251(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(Cp1251Code(a[i])) - int(Cp1251Code(b[i]));
        if (d)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// "h:nn" or "h:nn:ss" with the user's time separator.
bool TryStrToTime(const QString& text, TDateTime& result)
{
    // With ":" as the separator "9:05" gives 9, 5 and 0 seconds, while "9:" fails because its
    // second part is empty. Only digits are checked here; TryEncodeTime decides on the numbers.
    const QStringList parts = text.trimmed().split(FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int hms[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        bool ok = !part.isEmpty();
        for (QChar c : part)
            ok = ok && c >= u'0' && c <= u'9';
        if (!ok)
            return false;
        hms[i] = part.toInt();
    }
    return TryEncodeTime(hms[0], hms[1], hms[2], 0, result);
}
}  // namespace

// ---- VarValue

void* VarValue::operator new(std::size_t size)
{
    return g_pool.Allocate(size);
}

void VarValue::operator delete(void* cell)
{
    g_pool.Release(cell);
}

int ValuePoolFreeCells()
{
    return g_pool.FreeCells();
}

bool VarValue::IsEmptyValue() const
{
    return this == EmptyValue();
}

// Both ways throw, so the callers need no return; an empty variable and a wrong type give
// different errors.
void VarValue::Fail() const
{
    if (IsEmptyValue())
        throw FuncEmptyError();
    throw FuncCastError();
}

VarValue* VarValue::Clone() const
{
    // Copying an empty variable allocates nothing: the copy points at the same shared value.
    return EmptyValue();
}

void VarValue::GetItem(const xVar&, xVar&) const
{
    Fail();
}

int VarValue::SetItem(const xVar&, const xVar&)
{
    Fail();
}

void VarValue::DeleteItem(const xVar&)
{
    Fail();
}

int VarValue::AsInt() const
{
    Fail();
}

double VarValue::AsDouble() const
{
    Fail();
}

bool VarValue::AsBool() const
{
    Fail();
}

QString VarValue::AsString() const
{
    Fail();
}

TDateTime VarValue::AsDate() const
{
    Fail();
}

PBPObject VarValue::AsObject() const
{
    Fail();
}

bool VarValue::Compare(TCompareOp op, const VarValue& other) const
{
    // An empty value equals only another empty value, whatever the type of the other side;
    // ordering it fails.
    if (op == TCompareOp::Equal)
        return other.IsEmptyValue();
    if (op == TCompareOp::NotEqual)
        return !other.IsEmptyValue();
    Fail();
}

void VarValue::Add(const VarValue&)
{
    Fail();
}

void VarValue::Subtract(const VarValue&)
{
    Fail();
}

void VarValue::Multiply(const VarValue&)
{
    Fail();
}

void VarValue::Divide(const VarValue&)
{
    Fail();
}

void VarValue::Modulo(const VarValue&)
{
    Fail();
}

void VarValue::Power(const VarValue&)
{
    Fail();
}

void VarValue::Negate()
{
    Fail();
}

// ---- IntValue

bool IntValue::Compare(TCompareOp op, const VarValue& other) const
{
    // Two integers compare exactly as integers; otherwise both sides are read as doubles, so 3 is
    // less than 3.5.
    if (other.IsInt())
        return CompareBy(op, m_value, other.AsInt());
    return CompareBy(op, double(m_value), other.AsDouble());
}

// Addition and subtraction wrap around in 32 bits; stored procedures may
// rely on it.
void IntValue::Add(const VarValue& other)
{
    if (!other.IsInt())
        Fail();
    // The unsigned sum gives the wrap without signed overflow, which C++ leaves undefined:
    // 2147483647 + 1 is -2147483648.
    m_value = int(quint32(m_value) + quint32(other.AsInt()));
}

void IntValue::Subtract(const VarValue& other)
{
    if (!other.IsInt())
        Fail();
    m_value = int(quint32(m_value) - quint32(other.AsInt()));
}

void IntValue::Multiply(const VarValue& other)
{
    if (!other.IsInt())
        Fail();
    const int right = other.AsInt();
    if (m_value == 1) {
        m_value = right;
        return;
    }
    if (right == 1)
        return;
    // Unlike addition, a product outside 32 bits raises: 65536 * 65536 is 4294967296 in 64 bits,
    // above INT_MAX.
    const qint64 product = qint64(m_value) * right;
    if (product < INT_MIN || product > INT_MAX)
        throw FuncIntOverflowError();
    m_value = int(product);
}

void IntValue::Modulo(const VarValue& other)
{
    if (!other.IsInt())
        Fail();
    const int right = other.AsInt();
    if (right == 0)
        throw FuncDivByZeroError();
    // The smallest integer by -1 would trap; its remainder is 0.
    m_value = right == -1 ? 0 : m_value % right;
}

void IntValue::Negate()
{
    m_value = int(0u - quint32(m_value));
}

// ---- DoubleValue

int DoubleValue::AsInt() const
{
    return TruncToInt(m_value);
}

QString DoubleValue::AsString() const
{
    return FloatToStr(m_value);
}

bool DoubleValue::Compare(TCompareOp op, const VarValue& other) const
{
    return CompareBy(op, m_value, other.AsDouble());
}

namespace {
// Addition, subtraction and multiplication of finite numbers that leave the
// range of doubles fail like the platform's floating-point overflow.
double CheckedResult(double result, double a, double b)
{
    // An infinity or NaN raises only when both operands were finite; one that already came in is
    // carried on.
    if (!std::isfinite(result) && std::isfinite(a) && std::isfinite(b))
        throw FuncError(QStringLiteral("Переполнение при операции с плавающей точкой"));
    return result;
}
}  // namespace

void DoubleValue::Add(const VarValue& other)
{
    const double b = other.AsDouble();
    m_value = CheckedResult(m_value + b, m_value, b);
}

void DoubleValue::Subtract(const VarValue& other)
{
    const double b = other.AsDouble();
    m_value = CheckedResult(m_value - b, m_value, b);
}

void DoubleValue::Multiply(const VarValue& other)
{
    const double b = other.AsDouble();
    m_value = CheckedResult(m_value * b, m_value, b);
}

void DoubleValue::Divide(const VarValue& other)
{
    const double b = other.AsDouble();
    const double result = m_value / b;
    // Division by zero and a quotient too large for a double raise the same error: 1e300 / 1e-300
    // would be 1e600.
    if (b == 0 || (!std::isfinite(result) && std::isfinite(m_value)))
        throw FuncDivByZeroError();
    m_value = result;
}

void DoubleValue::Modulo(const VarValue& other)
{
    const double b = other.AsDouble();
    if (b == 0)
        throw FuncDivByZeroError();
    m_value = std::fmod(m_value, b);
}

void DoubleValue::Power(const VarValue& other)
{
    const double b = other.AsDouble();
    const double result = std::pow(m_value, b);
    // NaN from two numbers means no real result, as for -8 to the power 0.5; infinity from finite
    // numbers, as for 10 to the power 400, is a range error.
    if (std::isnan(result) && !std::isnan(m_value) && !std::isnan(b))
        throw FuncPowDomainError();
    if (std::isinf(result) && std::isfinite(m_value) && std::isfinite(b))
        throw FuncPowRangeError();
    m_value = result;
}

// ---- BoolValue

QString BoolValue::AsString() const
{
    return m_value ? QStringLiteral("да") : QStringLiteral("нет");
}

bool BoolValue::Compare(TCompareOp op, const VarValue& other) const
{
    // Booleans have no order. The other side is read as a boolean, so true equals the text "yes".
    if (!IsEquality(op))
        Fail();
    return CompareBy(op, m_value, other.AsBool());
}

// ---- StringValue

int StringValue::AsInt() const
{
    int value = 0;
    if (!TryStrToInt(m_text, value))
        throw FuncCastError();
    return value;
}

double StringValue::AsDouble() const
{
    double value = 0;
    if (!TryStrToFloat(m_text, value))
        throw FuncCastError();
    return value;
}

bool StringValue::AsBool() const
{
    // Each row holds a true word and a false word. The whole text must match, letter case aside;
    // blanks around it are not cut off, so " yes" fails.
    static const char16_t* const words[][2] = {
        {u"true", u"false"}, {u"yes", u"no"}, {u"да", u"нет"}, {u"истина", u"ложь"},
        {u"t", u"f"},        {u"д", u"н"},    {u"y", u"n"},    {u"+", u"-"},
    };
    for (const auto& pair : words) {
        if (m_text.compare(QString::fromUtf16(pair[0]), Qt::CaseInsensitive) == 0)
            return true;
        if (m_text.compare(QString::fromUtf16(pair[1]), Qt::CaseInsensitive) == 0)
            return false;
    }
    throw FuncCastError();
}

// A date with a time, a date alone, then a time alone; when none reads, the
// failure of the time reading is what the user sees.
TDateTime StringValue::AsDate() const
{
    TDateTime value;
    if (TryStrToDateTime(m_text, value) || TryStrToTime(m_text, value))
        return value;
    throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(m_text));
}

bool StringValue::Compare(TCompareOp op, const VarValue& other) const
{
    // The other side is read as text and the order goes by characters, not by number: "10" is less
    // than "9".
    return CompareBy(op, CompareCp1251(m_text, other.AsString()), 0);
}

// ---- DateTimeValue

int DateTimeValue::AsInt() const
{
    return TruncToInt(m_value);
}

QString DateTimeValue::AsString() const
{
    // A value under 1 shows as a time, a whole number as a date, anything else as both: 0.5 is a
    // time, 45000 a date, 45000.25 a date with time.
    if (m_value < 1)
        return TimeToText(m_value);
    if (m_value == std::trunc(m_value))
        return DateToText(m_value);
    return DateTimeToText(m_value);
}

bool DateTimeValue::Compare(TCompareOp op, const VarValue& other) const
{
    return CompareBy(op, m_value.Val, other.AsDate().Val);
}

// ---- ObjectValue

ObjectValue::ObjectValue(const PBPObject& object) : m_object(object) {}

ObjectValue::~ObjectValue() = default;

PBPObject ObjectValue::AsObject() const
{
    return m_object;
}

bool ObjectValue::Compare(TCompareOp op, const VarValue& other) const
{
    if (!IsEquality(op))
        Fail();
    return CompareBy(op, m_object.Get(), other.AsObject().Get());
}

// ---- ArrayValue

ArrayValue::ArrayValue() : m_table(new TArrayTable(false, xVar())) {}

ArrayValue::~ArrayValue() = default;

void ArrayValue::GetItem(const xVar& key, xVar& entry) const
{
    // Entries are found by the text of the key, so an empty key fails in AsString and keys with
    // equal texts share an entry.
    entry.Assign(m_table->Lookup(key.AsString()));
}

int ArrayValue::SetItem(const xVar& key, const xVar& value)
{
    return m_table->Insert(key.AsString(), value) ? 1 : 0;
}

void ArrayValue::DeleteItem(const xVar& key)
{
    m_table->Remove(key.AsString());
}

int ArrayValue::Count() const
{
    return m_table->Count();
}

bool ArrayValue::Compare(TCompareOp op, const VarValue&) const
{
    if (!IsEquality(op))
        Fail();
    // Arrays are never equal, not even one to itself: Equal gives false and NotEqual true, without
    // looking at the contents.
    return op == TCompareOp::NotEqual;
}

// ---- xVar

xVar::xVar() : m_value(EmptyValue()) {}

xVar::xVar(const xVar& other) : m_value(other.m_value->Clone()) {}

xVar::xVar(const VarValue& value) : m_value(value.Clone()) {}

xVar::xVar(int value) : m_value(new IntValue(value)) {}

xVar::xVar(double value) : m_value(new DoubleValue(value)) {}

xVar::xVar(const char* text) : m_value(new StringValue(QString::fromUtf8(text))) {}

xVar::xVar(const QString& text) : m_value(new StringValue(text)) {}

xVar::xVar(TDateTime value) : m_value(new DateTimeValue(value)) {}

xVar::xVar(const PBPObject& object) : m_value(new ObjectValue(object)) {}

xVar::xVar(TClsObject* object) : m_value(new ObjectValue(PBPObject(object))) {}

xVar::~xVar()
{
    if (!m_value->IsEmptyValue())
        delete m_value;
}

// The new value is made before the old one goes, so that a variable can take
// a value that its old value holds (an element of its own array).
void xVar::Take(VarValue* value)
{
    VarValue* old = m_value;
    m_value = value;
    if (!old->IsEmptyValue())
        delete old;
}

void xVar::Assign(const xVar& other)
{
    if (&other != this)
        Take(other.m_value->Clone());
}

void xVar::AssignInt(int value)
{
    Take(new IntValue(value));
}

void xVar::AssignDouble(double value)
{
    Take(new DoubleValue(value));
}

void xVar::AssignBool(bool value)
{
    Take(new BoolValue(value));
}

void xVar::AssignText(const QString& text)
{
    Take(new StringValue(text));
}

void xVar::AssignText(const char* text)
{
    Take(new StringValue(QString::fromUtf8(text)));
}

void xVar::AssignDate(TDateTime value)
{
    Take(new DateTimeValue(value));
}

void xVar::AssignObject(const PBPObject& object)
{
    Take(new ObjectValue(object));
}

PBPObject xVar::AsObject() const
{
    return m_value->AsObject();
}

int xVar::SetItem(const xVar& key, const xVar& value)
{
    // The copy comes first: the value may be this variable or an entry of its array, and both can
    // change below. A variable that held something else becomes an array and loses its old value.
    const xVar copy(value);
    if (!IsArray())
        Take(new ArrayValue());
    return m_value->SetItem(key, copy);
}

// The operators call this when the other side is not an integer: 5 plus 2.5 becomes 5.0 plus 2.5.
// Variables of other types are left alone.
void xVar::PromoteInt()
{
    if (IsInt())
        Take(new DoubleValue(m_value->AsDouble()));
}

void xVar::Add(const xVar& other)
{
    if (!other.IsInt())
        PromoteInt();
    m_value->Add(*other.m_value);
}

void xVar::Subtract(const xVar& other)
{
    if (!other.IsInt())
        PromoteInt();
    m_value->Subtract(*other.m_value);
}

void xVar::Multiply(const xVar& other)
{
    if (!other.IsInt())
        PromoteInt();
    m_value->Multiply(*other.m_value);
}

void xVar::Modulo(const xVar& other)
{
    if (!other.IsInt())
        PromoteInt();
    m_value->Modulo(*other.m_value);
}

// An integer is divided as a double; it keeps its integer when that fails.
void xVar::Divide(const xVar& other)
{
    if (IsInt()) {
        // The quotient is built aside: 7 / 2 gives 3.5 and replaces the integer, while 7 / 0
        // throws, frees the new value and leaves 7.
        auto* quotient = new DoubleValue(m_value->AsInt());
        try {
            quotient->Divide(*other.m_value);
        } catch (...) {
            delete quotient;
            throw;
        }
        Take(quotient);
        return;
    }
    m_value->Divide(*other.m_value);
}

void xVar::Power(const xVar& other)
{
    // A power is computed in doubles even for two integers, so 2 to the power 3 is the double 8.
    PromoteInt();
    m_value->Power(*other.m_value);
}
