#pragma once
// Shortcuts as stored settings keep them: a 16-bit code of a virtual key in
// the low byte and the modifiers in the high bits, and their text form
// ("Ctrl+N", "Shift+F9", "Esc").
#include <QString>

#include <cstdint>

constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// The modifiers followed by the key's name; empty for 0 or a key without one.
QString ShortCutToText(uint16_t shortCut);
// The reverse: 0 for a text that names no key or repeats a modifier.
// Letter case and blanks around "+" do not matter.
uint16_t TextToShortCut(const QString& text);
