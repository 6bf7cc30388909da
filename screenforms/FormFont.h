#pragma once
// The font of a form element as its properties keep it: one text of twelve
// fields separated by ";": colour, size in points, bold, italic, underline,
// strikeout ("1" or "0"), character set, four empty fields and the name,
// such as "0;8;0;0;0;0;204;;;;;Arial".
#include <QString>

struct TFormFont {
    qint32 Color = 0;    // 0x00BBGGRR
    qint32 Size = 8;     // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    qint32 Charset = 1;  // 0..255
    QString Name;

    bool operator==(const TFormFont&) const = default;
};

// Sets the font from its text; an empty text changes nothing. A field that
// should be a number and is none raises EConvertError.
void FontFromText(const QString& text, TFormFont& font);
QString FontToText(const TFormFont& font);
