#pragma once
// Texts and button glyphs on the clipboard. Text the system puts there is
// always marked as Russian by a locale entry beside it.
#include "common/MValue.h"

#include <QString>

class QAbstractButton;
class QMimeData;

// MIME type of the locale entry: a 4-byte little-endian language id.
inline constexpr char kClipboardLocaleMime[] = "application/x-talvek-locale";
inline constexpr quint32 kRussianLanguageId = 0x19;

// Adds the locale entry (Russian) to data that goes to the clipboard.
void SetClipboardLocaleRussian(QMimeData* data);
void CopyTextToClipboard(const QString& text);
// The clipboard's plain text, or the empty text when it holds none.
QString PasteTextFromClipboard();
// The button's icon as an image on the clipboard.
void CopyGlyphToClipboard(QAbstractButton* button);
// When the clipboard holds an image, it becomes the button's icon.
void PasteGlyphFromClipboard(QAbstractButton* button);

// Puts the value on the clipboard with its type, and its text (formatted by
// the edit mask or format given) for other programs; binary values carry no
// text. Values of type 7 are not copied.
void CopyValueToClipboard(const TMValue& value, const QString& format);
// Takes a value from the clipboard; with typed set a value of a fixed type
// keeps its type. False when nothing fitting was there.
bool PasteValueFromClipboard(TMValue& value, bool typed);
