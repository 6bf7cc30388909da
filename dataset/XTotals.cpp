/*
 * Copies, loads and stores the totals of a table form and builds their number formats. One
 * property table drives all three, so a field added there is copied, read and written alike.
 * Number is the storage key outside that table: reading takes it from the collection's name,
 * writing names the collection by it.
 */
#include "dataset/XTotals.h"

void TXTotal::Assign(const TXTotal& other)
{
    if (&other != this)
        AssignRecord(Props(), *this, other);
}

QString TXTotal::NumberFormat() const
{
    // Negative comes before zero here, although the property numbers have them the other way
    // round. With only the main format "0.00" set, the result is "0.00;;".
    const QString format = MainFormat + QLatin1Char(';') + NegativeFormat + QLatin1Char(';') + ZeroFormat;
    return format == QLatin1String(";;") ? QStringLiteral("#.####") : format;
}

const TCfgRecordTable<TXTotal>& TXTotal::Props()
{
    using S = TCfgStore;
    using T = TXTotal;
    static const TCfgRecordTable<T> table{
        {1, S::Str, &T::Name},       {2, S::Str, &T::Expression},     {3, S::Str, &T::MainFormat},
        {4, S::Str, &T::ZeroFormat}, {5, S::Str, &T::NegativeFormat},
    };
    return table;
}

void TXTotals::Assign(const TXTotals& other)
{
    if (&other == this)
        return;
    TCfgItems<TXTotal>::Assign(other);
    // Closes gaps and keeps the keys distinct: the numbers 3 and 7 become 0 and 1.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->Number = i;
}

void TXTotals::ReadFrom(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& collectionName)
{
    Clear();
    TCfgHandle part(base, base.OpenPart(parentPart, collectionName, false), false);
    if (!part.IsValid())
        return;
    for (const QString& name : ListChildren(base, part.Get(), true)) {
        TXTotal* total = Add();
        total->Number = LeadingNumber(name);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        // A total whose collection cannot be opened stays in the list with its number and empty
        // texts.
        if (!coll.IsValid())
            continue;
        if (keepRaw)
            total->RawData = ReadRawCollection(base, coll.Get());
        TCfgProps p(base, coll.Get());
        ReadRecord(TXTotal::Props(), p, *total);
    }
}

void TXTotals::WriteTo(TCustomConfigBase& base, int parentPart, const QString& collectionName) const
{
    // Removes the collections of totals that are no longer in the list. Numbers must be unique, as
    // two equal ones would share a collection.
    base.DeletePart(parentPart, collectionName);
    TCfgHandle part(base, base.OpenPart(parentPart, collectionName, true), false);
    if (!part.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось создать '") + collectionName + QLatin1Char('\''));
    for (const auto& total : m_items) {
        const QString name = QString::number(total->Number);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, true), true);
        if (!coll.IsValid())
            throw EConfigBase(QStringLiteral("Не удалось создать '") + name + QLatin1Char('\''));
        TCfgProps p(base, coll.Get());
        WriteRecord(TXTotal::Props(), p, *total);
    }
}

int32_t LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Tested after every digit, so the 64-bit value cannot overflow however long the text is.
        // "  -12ab" gives -12, "2147483648" gives 0.
        if (value > INT32_MAX)
            return 0; // not a number the key can hold
    }
    return static_cast<int32_t>(negative ? -value : value);
}
