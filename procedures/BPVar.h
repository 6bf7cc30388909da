#pragma once
// Values of business procedures. Every variable, argument, array element and
// constant is an xVar owning one value object; the value classes decide every
// conversion between kinds and the meaning of every operator of the language.
// One shared empty value stands for "no value": a new variable holds it and
// most operations on it fail with "Значение не присвоено".
#include "common/SysUtils.h"
#include "procedures/HashTable.h"

#include <QString>

#include <cstddef>
#include <type_traits>

class TClsObject;
class xVar;

// The counted holder of one object of the language and the reference to it.
using TMCRefForPObject = T_MCRef<TClsObject>;
using PBPObject = T_HRef<TClsObject>;

// The elements of an array value, keyed by text without regard to case.
using TArrayTable = T_StrHashTable<xVar>;

enum class TCompareOp { Less, LessOrEqual, GreaterOrEqual, Greater, Equal, NotEqual };

// The base class is also the kind of the shared empty value. Value objects
// come from a fixed pool of cells, and from the heap once the pool is used up.
class VarValue {
public:
    constexpr VarValue() = default;
    virtual ~VarValue() = default;
    VarValue(const VarValue&) = delete;
    VarValue& operator=(const VarValue&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* cell);

    // The shared empty value clones to itself.
    virtual VarValue* Clone() const;
    virtual void GetItem(const xVar& key, xVar& entry) const;
    // 1 when the key was new, 0 when its entry was replaced.
    virtual int SetItem(const xVar& key, const xVar& value);
    virtual void DeleteItem(const xVar& key);
    virtual int Count() const { return 0; }

    virtual int AsInt() const;
    virtual double AsDouble() const;
    virtual bool AsBool() const;
    virtual QString AsString() const;
    virtual TDateTime AsDate() const;
    virtual PBPObject AsObject() const;

    virtual bool IsInt() const { return false; }
    virtual bool IsDouble() const { return false; }
    virtual bool IsNumber() const { return false; }
    virtual bool IsBool() const { return false; }
    virtual bool IsString() const { return false; }
    virtual bool IsDate() const { return false; }
    virtual bool IsObject() const { return false; }
    virtual bool IsArray() const { return false; }

    bool Less(const VarValue& other) const { return Compare(TCompareOp::Less, other); }
    bool LessOrEqual(const VarValue& other) const { return Compare(TCompareOp::LessOrEqual, other); }
    bool GreaterOrEqual(const VarValue& other) const { return Compare(TCompareOp::GreaterOrEqual, other); }
    bool Greater(const VarValue& other) const { return Compare(TCompareOp::Greater, other); }
    bool Equal(const VarValue& other) const { return Compare(TCompareOp::Equal, other); }
    bool NotEqual(const VarValue& other) const { return Compare(TCompareOp::NotEqual, other); }

    // The operators change this value in place.
    virtual void Add(const VarValue& other);
    virtual void Subtract(const VarValue& other);
    virtual void Multiply(const VarValue& other);
    virtual void Divide(const VarValue& other);
    virtual void Modulo(const VarValue& other);
    virtual void Power(const VarValue& other);
    virtual void Negate();

    bool IsEmptyValue() const;

protected:
    // Equal and NotEqual of the base tell the empty value from the others;
    // ordering fails.
    virtual bool Compare(TCompareOp op, const VarValue& other) const;
    // "Значение не присвоено" on the empty value, else "Ошибка преобразования типа".
    [[noreturn]] void Fail() const;
};

// Free cells of the value pool, for checks of the pool's bookkeeping.
int ValuePoolFreeCells();
constexpr int ValuePoolCells = 1023;

class IntValue : public VarValue {
public:
    explicit IntValue(int value) : m_value(value) {}
    VarValue* Clone() const override { return new IntValue(m_value); }
    int AsInt() const override { return m_value; }
    double AsDouble() const override { return m_value; }
    bool AsBool() const override { return m_value != 0; }
    QString AsString() const override { return QString::number(m_value); }
    TDateTime AsDate() const override { return TDateTime(m_value); }
    bool IsInt() const override { return true; }
    bool IsNumber() const override { return true; }
    void Add(const VarValue& other) override;
    void Subtract(const VarValue& other) override;
    void Multiply(const VarValue& other) override;
    void Modulo(const VarValue& other) override;
    void Negate() override;

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    int m_value;
};

class DoubleValue : public VarValue {
public:
    explicit DoubleValue(double value) : m_value(value) {}
    VarValue* Clone() const override { return new DoubleValue(m_value); }
    int AsInt() const override;
    double AsDouble() const override { return m_value; }
    bool AsBool() const override { return m_value != 0; }
    QString AsString() const override;
    TDateTime AsDate() const override { return TDateTime(m_value); }
    bool IsDouble() const override { return true; }
    bool IsNumber() const override { return true; }
    void Add(const VarValue& other) override;
    void Subtract(const VarValue& other) override;
    void Multiply(const VarValue& other) override;
    void Divide(const VarValue& other) override;
    void Modulo(const VarValue& other) override;
    void Power(const VarValue& other) override;
    void Negate() override { m_value = -m_value; }

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    double m_value;
};

class BoolValue : public VarValue {
public:
    explicit BoolValue(bool value) : m_value(value) {}
    VarValue* Clone() const override { return new BoolValue(m_value); }
    int AsInt() const override { return m_value ? 1 : 0; }
    double AsDouble() const override { return m_value ? 1 : 0; }
    bool AsBool() const override { return m_value; }
    QString AsString() const override;
    bool IsBool() const override { return true; }

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    bool m_value;
};

class StringValue : public VarValue {
public:
    explicit StringValue(const QString& text) : m_text(text) {}
    VarValue* Clone() const override { return new StringValue(m_text); }
    int Count() const override { return int(m_text.size()); }
    int AsInt() const override;
    double AsDouble() const override;
    bool AsBool() const override;
    QString AsString() const override { return m_text; }
    TDateTime AsDate() const override;
    bool IsString() const override { return true; }
    void Add(const VarValue& other) override { m_text += other.AsString(); }

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    QString m_text;
};

class DateTimeValue : public VarValue {
public:
    explicit DateTimeValue(TDateTime value) : m_value(value) {}
    VarValue* Clone() const override { return new DateTimeValue(m_value); }
    int AsInt() const override;
    double AsDouble() const override { return m_value; }
    QString AsString() const override;
    TDateTime AsDate() const override { return m_value; }
    bool IsDate() const override { return true; }
    void Add(const VarValue& other) override { m_value = TDateTime(m_value + other.AsInt()); }
    void Subtract(const VarValue& other) override { m_value = TDateTime(m_value - other.AsInt()); }

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    TDateTime m_value;
};

class ObjectValue : public VarValue {
public:
    explicit ObjectValue(const PBPObject& object);
    ~ObjectValue() override;
    VarValue* Clone() const override { return new ObjectValue(m_object); }
    PBPObject AsObject() const override;
    bool IsObject() const override { return true; }

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    PBPObject m_object;
};

// Clones share the element table: arrays have reference semantics.
class ArrayValue : public VarValue {
public:
    // A new empty array.
    ArrayValue();
    ~ArrayValue() override;
    VarValue* Clone() const override { return new ArrayValue(*this); }
    void GetItem(const xVar& key, xVar& entry) const override;
    int SetItem(const xVar& key, const xVar& value) override;
    void DeleteItem(const xVar& key) override;
    int Count() const override;
    bool IsArray() const override { return true; }
    bool SharesTableWith(const ArrayValue& other) const { return m_table.SharesWith(other.m_table); }

protected:
    bool Compare(TCompareOp op, const VarValue& other) const override;

private:
    ArrayValue(const ArrayValue& other) : VarValue(), m_table(other.m_table) {}
    T_HRef<TArrayTable> m_table;
};

class xVar {
public:
    xVar();
    xVar(const xVar& other);
    explicit xVar(const VarValue& value);
    xVar(int value);
    xVar(double value);
    template <class B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    xVar(B value) : xVar()
    {
        AssignBool(value);
    }
    xVar(const char* text);
    xVar(const QString& text);
    xVar(TDateTime value);
    explicit xVar(const PBPObject& object);
    // Makes a new reference that takes a share of the object: an object is
    // handed over this way once.
    explicit xVar(TClsObject* object);
    virtual ~xVar();

    xVar& operator=(const xVar& other)
    {
        Assign(other);
        return *this;
    }

    void Assign(const xVar& other);
    void AssignInt(int value);
    void AssignDouble(double value);
    void AssignBool(bool value);
    void AssignText(const QString& text);
    void AssignText(const char* text);
    void AssignDate(TDateTime value);
    void AssignObject(const PBPObject& object);

    // Stores a copy of the value under the key, turning this variable into a
    // new empty array first when it holds none.
    int SetItem(const xVar& key, const xVar& value);
    void DeleteItem(const xVar& key) { m_value->DeleteItem(key); }
    int Count() const { return m_value->Count(); }

    int AsInt() const { return m_value->AsInt(); }
    double AsDouble() const { return m_value->AsDouble(); }
    bool AsBool() const { return m_value->AsBool(); }
    QString AsString() const { return m_value->AsString(); }
    TDateTime AsDate() const { return m_value->AsDate(); }
    PBPObject AsObject() const;

    bool IsInt() const { return m_value->IsInt(); }
    bool IsDouble() const { return m_value->IsDouble(); }
    bool IsNumber() const { return m_value->IsNumber(); }
    bool IsBool() const { return m_value->IsBool(); }
    bool IsString() const { return m_value->IsString(); }
    bool IsDate() const { return m_value->IsDate(); }
    bool IsObject() const { return m_value->IsObject(); }
    bool IsArray() const { return m_value->IsArray(); }
    bool IsAssigned() const { return !m_value->IsEmptyValue(); }

    bool Less(const xVar& other) const { return m_value->Less(*other.m_value); }
    bool LessOrEqual(const xVar& other) const { return m_value->LessOrEqual(*other.m_value); }
    bool GreaterOrEqual(const xVar& other) const { return m_value->GreaterOrEqual(*other.m_value); }
    bool Greater(const xVar& other) const { return m_value->Greater(*other.m_value); }
    bool Equal(const xVar& other) const { return m_value->Equal(*other.m_value); }
    bool NotEqual(const xVar& other) const { return m_value->NotEqual(*other.m_value); }

    // The operators of the language; the left operand takes the result, and
    // its kind decides the kind of the result.
    void Add(const xVar& other);
    void Subtract(const xVar& other);
    void Multiply(const xVar& other);
    void Divide(const xVar& other);
    void Modulo(const xVar& other);
    void Power(const xVar& other);
    void Negate() { m_value->Negate(); }

    // Element access: missing keys give the empty value.
    const VarValue& Value() const { return *m_value; }

private:
    // Frees the own value (never the shared empty one) and takes the new one.
    void Take(VarValue* value);
    // An integer left operand becomes a double first.
    void PromoteInt();

    VarValue* m_value;
};

// Values refer to objects of the language; the object model completes them.
#include "procedures/BPObject.h"
