#pragma once
// The flag set that report records and cells carry (rules, styles, line and
// page marks), and the text measure the report builder sizes columns by.
#include <QString>

#include <array>
#include <cstdint>

// Flag n is bit n mod 8 of byte n div 8; flags 0..13 exist, others are ignored.
using TCellFlags = std::array<uint8_t, 2>;

enum TCellFlag : int {
    cfThinTop = 0,        // "t"
    cfThinBottom = 1,     // "b"
    cfThickTop = 2,       // "T"
    cfThickBottom = 3,    // "B"
    cfBold = 4,
    cfItalic = 5,
    cfUnderline = 6,
    cfMerged = 7,         // no inner vertical lines
    cfNoLines = 8,
    cfHeaderAbove = 9,    // no top rule
    cfGroupStart = 10,
    cfPageStart = 11,
    cfFormatGiven = 12,   // set by every "#" format
    cfSideRules = 13,     // "V"
};
constexpr int CellFlagCount = 14;

bool HasCellFlag(const TCellFlags& set, int n);
void IncludeCellFlag(TCellFlags& set, int n);
void ExcludeCellFlag(TCellFlags& set, int n);
void ClearCellFlags(TCellFlags& set);
void CopyCellFlags(TCellFlags& target, const TCellFlags& source);
TCellFlags JoinCellFlags(const TCellFlags& a, const TCellFlags& b);
// Reads the format after the first "#"; 1 when it asks for "W", else 0.
int ParseCellFlags(TCellFlags& set, const QString& text);

// Lines split at ";" and "\n": each counts its length plus half its capital
// letters. Answers the length of the whole text.
int TextSizeInChars(const QString& text, int* longest, int* lines);
