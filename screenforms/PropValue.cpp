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

QByteArray TextBytes(const Variant& value)
{
    return ToCp1251(VarToString(value));
}

// Copies at most size bytes of the data into the target and fills the rest
// with zeros, so that a size that does not match the value never writes
// outside the target.
void CopyInto(char* target, int size, const char* data, qsizetype count)
{
    const qsizetype n = std::min<qsizetype>(std::max(size, 0), count);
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
        return int(TextBytes(value).size()) + 1;
    case pkLogical:
        return 1;
    case pkBinary:
        return int(VarToBytes(value).size());
    default:
        throw Exception(QStringLiteral("SizeOfPT(): неверный тип"));
    }
}

void VariantToData(int kind, const Variant& value, int size, char* target)
{
    switch (kind) {
    case pkInteger: {
        char bytes[4];
        qToLittleEndian<qint32>(VarToInteger(value), bytes);
        CopyInto(target, size, bytes, 4);
        break;
    }
    case pkReal: {
        const double d = VarToDouble(value);
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        char bytes[8];
        qToLittleEndian<quint64>(bits, bytes);
        CopyInto(target, size, bytes, 8);
        break;
    }
    case pkText:
    case pkControlName: {
        // The text keeps room for its zero byte whatever the size.
        const QByteArray text = TextBytes(value);
        CopyInto(target, size, text.constData(), std::min<qsizetype>(text.size(), size - 1));
        break;
    }
    case pkLogical: {
        const char byte = VarToBool(value) ? 1 : 0;
        CopyInto(target, size, &byte, 1);
        break;
    }
    case pkBinary: {
        const QByteArray bytes = VarToBytes(value);
        CopyInto(target, size, bytes.constData(), bytes.size());
        break;
    }
    default:
        throw Exception(QStringLiteral("VariantToData(): неверный тип"));
    }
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

QByteArray PropValueToData(const TPropValue& value)
{
    const int kind = GetPropKind(value.Code);
    const int size = SizeOfPT(kind, value.Value);
    QByteArray data(size, '\0');
    VariantToData(kind, value.Value, size, data.data());
    return data;
}
