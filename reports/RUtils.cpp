/*
 * Supplies the report engine with its font table, style-to-type arithmetic, name numbering,
 * reusable value buffers and alignment choice. The table is a fixed array searched by font type,
 * with its count marking where the next entry goes; GetStyledFontType yields type numbers that can
 * serve as its keys. NewNumberedName builds on NextNameNumber, which reads each suffix through
 * ReadLeadingNumber.
 */
#include "reports/RUtils.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "configbase/CustomConfigBase.h"

#include <cstring>


void ReportInternalError(const QString& module, int line)
{
    ShowMessageBox(QStringLiteral("Module: ") + module + QStringLiteral("\nLine: ") + QString::number(line),
                   QStringLiteral("Internal error"), MB_OK);
}

QString RepFontTableModule()
{
    return QStringLiteral("..\\reports\\RUTILS");
}

void RepFontTableInit(TRepFontTable& table)
{
    table = TRepFontTable();
}

void RepFontTableCopy(TRepFontTable& target, const TRepFontTable& source)
{
    if (&target != &source)
        target = source;
}

TRepFontEntry* RepFontTableAdd(TRepFontTable& table, int fontType, const TRepLogFont& logFont, int* index)
{
    // An entry already present is returned with its own description; the logFont passed in is then
    // ignored.
    for (int i = 0; i < table.Count; ++i) {
        if (table.Entries[static_cast<size_t>(i)].Type == fontType) {
            if (index)
                *index = i;
            return &table.Entries[static_cast<size_t>(i)];
        }
    }
    if (table.Count >= RepFontTableCapacity) {
        ReportInternalError(RepFontTableModule(), 30);
        if (index)
            *index = -1;
        return nullptr;
    }
    TRepFontEntry& entry = table.Entries[static_cast<size_t>(table.Count)];
    // Resetting the slot first drops whatever it held, including a font, before the new
    // description goes in.
    entry = TRepFontEntry();
    entry.LogFont = logFont;
    entry.Type = static_cast<uint8_t>(fontType);
    if (index)
        *index = table.Count;
    ++table.Count;
    return &entry;
}

void RepFontTableDeleteFonts(TRepFontTable& table)
{
    RepFontTableInit(table);
}

int GetStyledFontType(bool bold, bool italic, bool underline, int kind)
{
    const int styles = (bold ? 1 : 0) + (italic ? 2 : 0) + (underline ? 4 : 0);
    if (styles == 0)
        return kind == 1 ? pftData : pftTotals;
    // Styles run from 1 to 7 here. Bold and underlined data gives 1 + 4 = 5 and so type 19; an
    // italic total gives 7 + 2 = 9.
    return (kind == 1 ? 14 : 7) + styles;
}

int32_t ReadLeadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    // The cap is one above INT32_MAX so that a minus sign can still reach INT32_MIN, while long
    // digit runs cannot overflow the 64-bit value.
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i].unicode() - u'0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t NextNameNumber(const QString& prefix, const QStringList& names, int32_t start)
{
    int32_t result = start;
    for (const QString& name : names) {
        if (!name.startsWith(prefix, Qt::CaseSensitive))
            continue;
        const int32_t number = ReadLeadingNumber(name.mid(prefix.size()));
        // A name equal to the prefix reads as 0 and so asks for at least 1. INT32_MAX is passed
        // over because adding 1 would overflow.
        if (number < INT32_MAX && number + 1 > result)
            result = number + 1;
    }
    return result;
}

QString NewNumberedName(const QString& prefix, const QStringList& names)
{
    return prefix + QString::number(NextNameNumber(prefix, names));
}

void TXRDataValue::Set(const void* bytes, int length)
{
    if (length < 0)
        length = 0;
    if (length > m_capacity) {
        // Emptying the block makes the resize below run with the new capacity; the old bytes need
        // not survive, as the new value replaces them.
        m_block.clear();
        m_capacity = length;
    }
    m_length = length;
    // Returning before the copy lets an empty value come with a null pointer.
    if (length == 0)
        return;
    if (m_block.empty())
        m_block.resize(static_cast<size_t>(m_capacity));
    std::memcpy(m_block.data(), bytes, static_cast<size_t>(length));
}

int TXRDataValue::Get(void* buffer, int maxLength) const
{
    if (m_length == 0)
        return 0;
    const int count = maxLength >= 0 && maxLength < m_length ? maxLength : m_length;
    std::memcpy(buffer, m_block.data(), static_cast<size_t>(count));
    return count;
}

int ReportAlignment(bool overrideSet, uint8_t overrideValue, uint8_t code, uint8_t valueType)
{
    if (overrideSet)
        return overrideValue;
    const Qt::Alignment a = AlignmentFromReportCode(code, valueType);
    // Any flag other than right or centre, justified included, ends as 0, left.
    return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
}

