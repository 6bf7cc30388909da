#pragma once
// The stored property values of a designed form: a property code (number and
// value kind) with its value, the page lists of containers, and the
// conversions of a value to and from the bytes of the form stream.
#include "common/Variant.h"

#include <QString>

#include <memory>
#include <vector>

// Value kinds: the low four bits of a property code.
enum TPropKind : int {
    pkInteger = 1,      // 32-bit signed
    pkReal = 2,         // double
    pkText = 3,         // text with its zero byte
    pkLogical = 4,      // one byte
    pkControlName = 5,  // text naming another element of the form
    pkBinary = 6,       // bytes as they are
    pkEmpty = 7,        // the end marker of a property list, never stored
};

// Property number * 16 + value kind.
using TPropCode = quint16;

inline TPropCode MakePropCode(quint16 value) { return value; }
inline TPropCode MakePropCode(int number, int kind) { return TPropCode((number << 4) | (kind & 0x0F)); }
inline int GetPropKind(TPropCode code) { return code & 0x0F; }
inline int GetPropNumber(TPropCode code) { return code >> 4; }

class TPropValue {
public:
    // The end marker: code 7, no value.
    TPropValue() = default;
    TPropValue(TPropCode code, const Variant& value) : Code(code), Value(value) {}

    bool IsEmpty() const { return GetPropKind(Code) == pkEmpty; }
    void Assign(const TPropValue& other)
    {
        Code = other.Code;
        Value = other.Value;
    }

    TPropCode Code = pkEmpty;
    Variant Value;
};

// One page of a container: its name and caption.
class TParentProp {
public:
    TParentProp() = default;
    TParentProp(const QString& name, const QString& title) : Name(name), Title(title) {}

    // An empty page ends a stored page list.
    bool IsEmpty() const { return Name.isEmpty(); }
    void Assign(const TParentProp& other)
    {
        Name = other.Name;
        Title = other.Title;
    }
    // Pages match by name; titles are not compared.
    bool SameName(const TParentProp& other) const { return Name == other.Name; }

    QString Name;
    QString Title;
};

// The page list of one group of a form stream. An element names its page by
// index into the list of its group; a negative index means no page.
class TParentsProps {
public:
    void Add(std::unique_ptr<TParentProp> prop) { m_items.push_back(std::move(prop)); }
    void Add(const TParentProp& prop) { Add(std::make_unique<TParentProp>(prop)); }
    // A copy of the entry; an empty page outside the list.
    TParentProp Get(int index) const;
    // The first entry with the same name, -1 when none.
    int IndexOf(const TParentProp& prop) const;
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TParentProp>> m_items;
};

// Payload size of a value of the kind: 4, 8, the text's bytes + 1, 1, or the
// byte count. Raises "SizeOfPT(): неверный тип" for another kind.
int SizeOfPT(int kind, const Variant& value);
// The value converted to the kind's type and written into the target, which
// holds size bytes (as SizeOfPT gives). A value that does not convert raises
// the variant's conversion error; another kind "VariantToData(): неверный тип".
void VariantToData(int kind, const Variant& value, int size, char* target);
// The payload bytes as a value of the kind. The payload must fit the kind
// (4 bytes of an integer, 8 of a real, 1 of a logical, a text ending in its
// zero byte): anything else is refused with EFWException; another kind raises
// "DataToVariant(): неверный тип".
Variant DataToVariant(int kind, const char* source, int size);
// The payload of a value as one block.
QByteArray PropValueToData(const TPropValue& value);
// The payload of an integer, real or logical value held in its own type,
// written into the target (room for 8 bytes): its size; -1, nothing written,
// for any other value, which PropValueToData converts.
int ScalarPropToData(const TPropValue& value, char* target);
// The text of a text or control-name value held as a text; none otherwise.
const QString* PropTextOf(const TPropValue& value);

// A value as VarToInteger, VarToBool and VarToString give it; a value held
// in the asked type is taken as it is.
qint32 PropInt(const Variant& value);
bool PropBool(const Variant& value);
QString PropString(const Variant& value);
