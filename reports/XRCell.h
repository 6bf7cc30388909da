#pragma once
// The cell a report column or total item holds while one report line is
// assembled or read back: its text, typed value, cell attributes and whether
// it received a value at all.
#include "common/MValue.h"

#include <QString>

#include <cstdint>

// Cell and line attribute members as bits of a 16-bit set.
constexpr uint16_t xaBold = 1u << 4;
constexpr uint16_t xaItalic = 1u << 5;
constexpr uint16_t xaUnderline = 1u << 6;

struct TXRCell {
    QString Text;
    TMValue Value;
    uint16_t Attrs = 0;
    bool Empty = true;
    // The longest text seen (its length with the terminating zero).
    int32_t LongestText = 0;

    // A short text of its own keeps its buffer: reading a report back puts
    // a text into every cell of every line, and the buffer is reused then.
    static constexpr qsizetype KeptCapacity = 256;

    void Clear()
    {
        if (Text.isDetached() && Text.capacity() <= KeptCapacity)
            Text.resize(0);
        else
            Text.clear();
        if (Value.Defined || Value.Type != vtUnknown)
            Value = TMValue();
        Attrs = 0;
        Empty = true;
    }
};

// Build-wide counters the columns and groups read: the lines written so far
// and the base that numbering per table counts from.
struct TXRLineCounter {
    int32_t Lines = 0;
    int32_t NumberingBase = 0;
};

// The set of one line attribute member.
constexpr uint16_t LineAttrBit(int member) { return uint16_t(1u << member); }
// A data line that holds totals (the grand total, a caller's totals row):
// printed like any line, no point of a chart.
constexpr int kTotalsLineAttr = 14;

// Members 4, 5 and 6 from the styles.
inline uint16_t StyleAttrs(bool bold, bool italic, bool underline)
{
    return uint16_t((bold ? xaBold : 0) | (italic ? xaItalic : 0) | (underline ? xaUnderline : 0));
}
