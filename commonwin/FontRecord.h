#pragma once
// Style, name and size of a font, and the text form in which window fonts
// are stored: one digit (0, plus 1 for bold, plus 2 for italic), the name,
// ";" and the size in points: "1Arial;10" is bold Arial of 10 points.
// Underline and strike-out are not part of the text.
#include <QString>

class QFont;

struct TFontRecord {
    enum : quint8 { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    static constexpr int MaxNameLength = 31;

    quint8 Style = 0;
    QString Name;  // at most 31 characters
    qint32 Size = 0;

    TFontRecord() = default;
    explicit TFontRecord(const QFont& font);
};

void FontRecordFromFont(TFontRecord& rec, const QFont& font);
void FontRecordToFont(const TFontRecord& rec, QFont& font);
QString FontRecordToText(const TFontRecord& rec);
// The text must not be empty. A size that is no integer becomes 8; a text
// without ";" at position 3 or later changes only bold and italic.
TFontRecord& FontRecordFromText(TFontRecord& rec, const QString& text);
