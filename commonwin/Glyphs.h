#pragma once
// Small pictures of the tool buttons of the common windows, drawn in code.
#include <QIcon>

enum class TGlyph {
    Print, Save, Font, Find, Close, First, Prev, Next, Last,
    ZoomIn, ZoomOut, WholePage, PageWidth, MaxZoom, Help, Exit, Ok, Cancel, Word
};

QIcon MakeGlyph(TGlyph glyph);

// The shared window icon of table-form, query and lookup windows.
QIcon LoadTableFormIcon();
