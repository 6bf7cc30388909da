#pragma once
// Colours as descriptions and settings keep them: a number with red in the
// low byte (blue in the third), or a system colour (the top byte set, the
// low byte naming which). The one place a kept colour becomes a screen
// colour is TfColorToArgb.
#include <QString>

#include <cstdint>
#include <functional>

using TTfColor = uint32_t;

constexpr TTfColor TfSystemColor = 0xFF000000u;
constexpr TTfColor clTfBtnFace = TfSystemColor | 15u;
constexpr TTfColor clTfWindow = TfSystemColor | 5u;
constexpr TTfColor clTfWindowText = TfSystemColor | 8u;
constexpr TTfColor clTfHighlightText = TfSystemColor | 14u;
constexpr TTfColor clTfRed = 0x0000FFu;
constexpr TTfColor clTfNavy = 0x800000u;
constexpr TTfColor clTfGray = 0x808080u;

// The system colour's index (5 window, 8 window text, 14 highlighted text,
// 15 button face), -1 for a plain colour.
int TfSystemColorIndex(TTfColor color);

// 0xAARRGGBB on the screen; a system colour asks `system` for its index
// (opaque black without one).
uint32_t TfColorToArgb(TTfColor color, const std::function<uint32_t(int index)>& system = {});

// A non-empty text of decimal digits read as a kept colour; false, and the
// colour untouched, for anything else.
bool TfColorFromDigits(const QString& text, TTfColor& color);

// A screen colour 0xAARRGGBB as a kept colour (the grid's own colours
// handed to the painter's decisions).
TTfColor TfColorFromArgb(uint32_t argb);
