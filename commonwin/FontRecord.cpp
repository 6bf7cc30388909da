/*
 * Carries the basic look of a QFont through a small record to a one-line text and back. Writing
 * goes from font to record to text, reading from text to record to font. Reading changes an
 * existing record in place, so whatever the text leaves out keeps the value the record had before.
 */
#include "commonwin/FontRecord.h"

#include <QFont>

TFontRecord::TFontRecord(const QFont& font)
{
    FontRecordFromFont(*this, font);
}

void FontRecordFromFont(TFontRecord& rec, const QFont& font)
{
    rec.Style = 0;
    if (font.bold())
        rec.Style |= TFontRecord::Bold;
    if (font.italic())
        rec.Style |= TFontRecord::Italic;
    if (font.underline())
        rec.Style |= TFontRecord::Underline;
    if (font.strikeOut())
        rec.Style |= TFontRecord::StrikeOut;
    rec.Name = font.family().left(TFontRecord::MaxNameLength);
    // A font sized in pixels reports -1 points and is stored as 0; FontRecordToFont then leaves
    // the target font's size alone.
    rec.Size = font.pointSizeF() > 0 ? qRound(font.pointSizeF()) : 0;
}

void FontRecordToFont(const TFontRecord& rec, QFont& font)
{
    font.setBold(rec.Style & TFontRecord::Bold);
    font.setItalic(rec.Style & TFontRecord::Italic);
    font.setUnderline(rec.Style & TFontRecord::Underline);
    font.setStrikeOut(rec.Style & TFontRecord::StrikeOut);
    font.setFamily(rec.Name);
    if (rec.Size > 0)  // QFont refuses sizes below 1 point
        font.setPointSize(rec.Size);
}

QString FontRecordToText(const TFontRecord& rec)
{
    const int digit = ((rec.Style & TFontRecord::Bold) ? 1 : 0) + ((rec.Style & TFontRecord::Italic) ? 2 : 0);
    return QString::number(digit) + rec.Name.left(TFontRecord::MaxNameLength) + QLatin1Char(';')
        + QString::number(rec.Size);
}

TFontRecord& FontRecordFromText(TFontRecord& rec, const QString& text)
{
    if (text.isEmpty())
        return rec;
    const QChar first = text[0];
    const qsizetype semi = text.indexOf(QLatin1Char(';'));  // 0-based: position 3 is index 2
    // In "1Arial;10" the semicolon is at 6, so the name is the 5 characters from index 1. In
    // "1;10" it is at 1: there is no name, and name and size stay as they were.
    if (semi >= 2) {
        rec.Name = text.mid(1, semi - 1).left(TFontRecord::MaxNameLength);
        bool ok = false;
        const int size = text.mid(semi + 1).toInt(&ok);
        rec.Size = ok ? size : 8;
    }
    // Only these two bits are cleared, so underline and strike-out survive. A first character
    // other than 1, 2 or 3 leaves the font neither bold nor italic.
    rec.Style &= ~(TFontRecord::Bold | TFontRecord::Italic);
    if (first == QLatin1Char('1') || first == QLatin1Char('3'))
        rec.Style |= TFontRecord::Bold;
    if (first == QLatin1Char('2') || first == QLatin1Char('3'))
        rec.Style |= TFontRecord::Italic;
    return rec;
}
