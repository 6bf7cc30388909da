#pragma once
// Small pictures of the tool buttons of the common windows, drawn in code.
#include <QIcon>

enum class TGlyph {
    Print, Save, Font, Find, Close, First, Prev, Next, Last,
    ZoomIn, ZoomOut, WholePage, PageWidth, MaxZoom, Help, Exit, Ok, Cancel, Word
};

QIcon MakeGlyph(TGlyph glyph);

// The program's own pictures of the built-in tool buttons of table types
// ("BM_MEMO", "BM_XFILE", "BM_MOVE_TO", "BM_COND_DRAW"), as 16 by 16 bitmap
// (BMP) data a button keeps; empty for a name the program has no picture of.
QByteArray ProgramBitmap(const QString& name);

// The shared window icon of table-form, query and lookup windows.
QIcon LoadTableFormIcon();
