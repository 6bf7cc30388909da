#pragma once
// Small shared services of the report engine: the table of fonts in use,
// keyed by font type, and the box through which a broken invariant of the
// engine is reported without stopping the program.
#include "reports/PrtInfo.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TCustomConfigBase;
// A font made for a font table entry; the window library makes and draws them.
class TRepFont;

// Shows the box "Internal error" naming the module and the line, and returns.
void ReportInternalError(const QString& module, int line);
// The module the font table's internal errors name.
QString RepFontTableModule();

constexpr int RepFontTableCapacity = 30;

struct TRepFontEntry {
    TRepLogFont LogFont;
    std::shared_ptr<TRepFont> Font;  // made by RepFontTableCreateFonts; shared by copies of the table
    uint8_t Type = 0;
};

struct TRepFontTable {
    std::array<TRepFontEntry, RepFontTableCapacity> Entries;
    int Count = 0;
};

void RepFontTableInit(TRepFontTable& table);
// The count and every entry; the fonts are shared, not made again.
void RepFontTableCopy(TRepFontTable& target, const TRepFontTable& source);
// The entry of the font type: the one present, else a new one. A full table
// reports the internal error and answers none (index -1).
TRepFontEntry* RepFontTableAdd(TRepFontTable& table, int fontType, const TRepLogFont& logFont, int* index = nullptr);
// Lets the fonts go and empties the table. Making and selecting the fonts
// is drawing: reportswin/ReportFonts.h.
void RepFontTableDeleteFonts(TRepFontTable& table);

// The font type of a styled cell: kind 1 is data (types 0, 15..21), any
// other kind a total band (types 6, 8..14).
int GetStyledFontType(bool bold, bool italic, bool underline, int kind);

// The number at the start of a text as the C library's atol reads it:
// leading blanks and a sign accepted, reading stops at the first other
// character, no digits give 0.
int32_t ReadLeadingNumber(const QString& text);
// Start, raised to one more than the number after the prefix (compared with
// case) in any of the names.
int32_t NextNameNumber(const QString& prefix, const QStringList& names, int32_t start = 1);
// The prefix followed by NextNameNumber: "TLINE11" after "TLINE2", "TLINE10".
QString NewNumberedName(const QString& prefix, const QStringList& names);

// Text keys of copies match when equal, or when both are empty.
inline bool SameTextKey(const QString& own, const QString& wanted)
{
    return own.isEmpty() ? wanted.isEmpty() : own == wanted;
}

// A byte value the report builder keeps per column or total item: the block
// grows to the largest length asked and is kept while shorter values come.
class TXRDataValue {
public:
    void Set(const void* bytes, int length);
    void Clear() { m_length = 0; }
    // The bytes copied: all, or at most maxLength when that is not negative.
    int Get(void* buffer, int maxLength) const;
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }

private:
    std::vector<uint8_t> m_block;
    int m_length = 0;
    int m_capacity = 0;
};

// 0 left, 1 right, 2 centre of a column or total item: the override when one
// was set, else by the alignment code (1 left, 2 right, 3 centre) and for
// code 0 by the value type.
int ReportAlignment(bool overrideSet, uint8_t overrideValue, uint8_t code, uint8_t valueType);

