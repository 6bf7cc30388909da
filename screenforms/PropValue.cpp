/*
 * Turns property values into the little-endian payload bytes of the form stream and back, the
 * value kind choosing the layout. PayloadOf is the one encoder behind VariantToData and
 * PropValueToData, and DataToVariant reads the same layouts. ScalarPropToData, PropTextOf,
 * PropInt, PropBool and PropString first look whether the variant already holds the wanted type
 * and read it in place; otherwise they report that or convert. The page list lookups stand apart
 * from this and share nothing with it.
 */
#include "screenforms/PropValue.h"

#include "platform/CodePage.h"
#include "screenforms/WizRW.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

TParentProp TParentsProps::Get(int index) const
{
    if (index < 0 || index >= Count())
        return TParentProp();
    return *m_items[size_t(index)];
}

int TParentsProps::IndexOf(const TParentProp& prop) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->SameName(prop))
            return i;
    return -1;
}

namespace {

// Copies at most size bytes of the data into the target and fills the rest
// with zeros, so that a size that does not match the value never writes
// outside the target.
void CopyInto(char* target, int size, const char* data, qsizetype count)
{
    // Both numbers are raised to 0 first, so a negative one copies nothing. With size 8 and 4
    // bytes of data, 4 are copied and the other 4 zeroed.
    const qsizetype n = std::min<qsizetype>(std::max(size, 0), std::max<qsizetype>(count, 0));
    if (n > 0)
        std::memcpy(target, data, size_t(n));
    if (size > n)
        std::memset(target + n, 0, size_t(size - n));
}

[[noreturn]] void BadPayload()
{
    throw EFWException(QStringLiteral("Ошибка чтения потока"));
}

} // namespace

int SizeOfPT(int kind, const Variant& value)
{
    switch (kind) {
    case pkInteger:
        return 4;
    case pkReal:
        return 8;
    case pkText:
    case pkControlName:
        // The size is counted in code page bytes, one per character, plus the zero byte: "abc"
        // takes 4. The text must be encoded here as PayloadOf does it, or buffer and payload would
        // differ.
        return int(TextToCodePageOrRefuse(VarToString(value), TCodePage::Cp1251).size()) + 1;
    case pkLogical:
        return 1;
    case pkBinary:
        return int(VarToBytes(value).size());
    default:
        throw Exception(QStringLiteral("SizeOfPT(): неверный тип"));
    }
}

namespace {

// The payload of a value of the kind, a text with its zero byte; another
// kind raises "<function>(): неверный тип".
QByteArray PayloadOf(int kind, const Variant& value, const char* function)
{
    switch (kind) {
    case pkInteger: {
        QByteArray bytes(4, Qt::Uninitialized);
        qToLittleEndian<qint32>(VarToInteger(value), bytes.data());
        return bytes;
    }
    case pkReal: {
        const double d = VarToDouble(value);
        quint64 bits;
        // The double goes through an integer of the same bits, so its byte order can be fixed like
        // that of the integers.
        std::memcpy(&bits, &d, 8);
        QByteArray bytes(8, Qt::Uninitialized);
        qToLittleEndian<quint64>(bits, bytes.data());
        return bytes;
    }
    case pkText:
    case pkControlName: {
        // A character the code page lacks as its nearest one, or refused.
        QByteArray text = TextToCodePageOrRefuse(VarToString(value), TCodePage::Cp1251);
        text.append('\0');
        return text;
    }
    case pkLogical:
        return QByteArray(1, VarToBool(value) ? 1 : 0);
    case pkBinary:
        return VarToBytes(value);
    default:
        throw Exception(QString::fromLatin1(function) + QStringLiteral("(): неверный тип"));
    }
}

} // namespace

void VariantToData(int kind, const Variant& value, int size, char* target)
{
    const QByteArray data = PayloadOf(kind, value, "VariantToData");
    // A text keeps room for its zero byte whatever the size.
    const bool text = kind == pkText || kind == pkControlName;
    // The zero byte of the payload is left out of the count and supplied by the fill in CopyInto.
    // "abc" into 3 bytes copies min(3, 2) = 2 and ends as "ab" and a zero; with size 0 the count
    // is -1 and nothing is written.
    CopyInto(target, size, data.constData(), text ? std::min<qsizetype>(data.size() - 1, size - 1) : data.size());
}

Variant DataToVariant(int kind, const char* source, int size)
{
    switch (kind) {
    case pkInteger:
        if (size != 4)
            BadPayload();
        return Variant(qFromLittleEndian<qint32>(source));
    case pkReal: {
        if (size != 8)
            BadPayload();
        const quint64 bits = qFromLittleEndian<quint64>(source);
        double d;
        std::memcpy(&d, &bits, 8);
        return Variant(d);
    }
    case pkText:
    case pkControlName: {
        // The text ends at the first zero byte and what follows it in the payload is ignored; a
        // size of 0 or less is refused.
        const void* zero = size > 0 ? std::memchr(source, 0, size_t(size)) : nullptr;
        if (!zero)
            BadPayload();
        return Variant(FromCp1251(QByteArrayView(source, static_cast<const char*>(zero) - source)));
    }
    case pkLogical:
        if (size != 1)
            BadPayload();
        return Variant(source[0] != 0);
    case pkBinary:
        return Variant(QByteArray(source, std::max(size, 0)));
    default:
        throw EFWException(QStringLiteral("DataToVariant(): неверный тип"));
    }
}

int ScalarPropToData(const TPropValue& value, char* target)
{
    const Variant& v = value.Value;
    const int id = v.metaType().id();
    switch (GetPropKind(value.Code)) {
    case pkInteger:
        // The exact type check is what makes the cast of constData valid; a null or differently
        // typed value gets -1.
        if (id != QMetaType::Int || v.isNull())
            return -1;
        qToLittleEndian<qint32>(*static_cast<const int*>(v.constData()), target);
        return 4;
    case pkReal: {
        if (id != QMetaType::Double || v.isNull())
            return -1;
        quint64 bits;
        std::memcpy(&bits, v.constData(), 8);
        qToLittleEndian<quint64>(bits, target);
        return 8;
    }
    case pkLogical:
        if (id != QMetaType::Bool || v.isNull())
            return -1;
        target[0] = *static_cast<const bool*>(v.constData()) ? 1 : 0;
        return 1;
    default:
        return -1;
    }
}

const QString* PropTextOf(const TPropValue& value)
{
    const int kind = GetPropKind(value.Code);
    if ((kind != pkText && kind != pkControlName) || value.Value.metaType().id() != QMetaType::QString ||
        value.Value.isNull())
        return nullptr;
    // Points into the variant itself, so it holds only while the value lives and is not changed.
    return static_cast<const QString*>(value.Value.constData());
}

QByteArray PropValueToData(const TPropValue& value)
{
    return PayloadOf(GetPropKind(value.Code), value.Value, "PropValueToData");
}

qint32 PropInt(const Variant& value)
{
    // A null value of the right type also goes to VarToInteger, whose conversion rules decide what
    // null gives.
    if (value.metaType().id() == QMetaType::Int && !value.isNull())
        return *static_cast<const int*>(value.constData());
    return VarToInteger(value);
}

bool PropBool(const Variant& value)
{
    if (value.metaType().id() == QMetaType::Bool && !value.isNull())
        return *static_cast<const bool*>(value.constData());
    return VarToBool(value);
}

QString PropString(const Variant& value)
{
    if (value.metaType().id() == QMetaType::QString && !value.isNull())
        return *static_cast<const QString*>(value.constData());
    return VarToString(value);
}
