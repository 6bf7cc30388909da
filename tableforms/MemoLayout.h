#pragma once
// Where a text field's editing window stood and which font it used, per
// form and field, in "CONFIG.DAT" under "TFORMS\<form>\<field>": "LAYOUT"
// (30..60 for a window among the main window's children, 35..65 for a
// modal one) and "FONT" (80 name, 81 size).
#include <QRect>
#include <QSize>
#include <QString>

struct TMemoLayout {
    bool HasPlace = false;
    QRect Place;
    bool HasFont = false;
    QString FontName;
    int FontSize = 0;
};

// Nothing is read when the file or the path is missing.
TMemoLayout LoadMemoLayout(const QString& formAlias, const QString& fieldAlias, bool child);
// The file and path are made when missing; the place is not stored for a
// minimized window, the font only when it was changed.
void SaveMemoLayout(const QString& formAlias, const QString& fieldAlias, bool child, const QRect* place,
                    const QString* fontName, int fontSize);

// The place a stored layout gives a window: a child takes it whenever its
// size is above 0; a modal window only when it starts on the screen (left
// within its width, top within nine tenths of its height), a size beyond
// the screen keeping the window's own.
bool MemoPlaceOnScreen(const TMemoLayout& layout, bool child, const QSize& screen, const QSize& current, QRect& place);
