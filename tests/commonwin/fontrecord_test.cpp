/*
 * Checks the text form of a font record, a style digit, the name, a semicolon and the size, both
 * as written and as read back. Writing starts from a QFont or a record filled by hand; reading
 * changes an existing record, so a name left out keeps its former value. The last case takes text
 * through a record into a QFont and back.
 */
#include "commonwin/FontRecord.h"

#include <gtest/gtest.h>

#include <QFont>

TEST(FontRecord, TextForm)
{
    QFont courier("Courier New", 9);
    courier.setBold(true);
    courier.setItalic(true);
    courier.setUnderline(true);
    const TFontRecord rec(courier);
    EXPECT_EQ(rec.Style, TFontRecord::Bold | TFontRecord::Italic | TFontRecord::Underline);
    // The digit adds 1 for bold and 2 for italic, so both give 3; underline has no part in it.
    EXPECT_EQ(FontRecordToText(rec), "3Courier New;9");

    TFontRecord plain;
    plain.Name = "Arial";
    plain.Size = 10;
    plain.Style = TFontRecord::StrikeOut;
    EXPECT_EQ(FontRecordToText(plain), "0Arial;10");
}

TEST(FontRecord, ReadingText)
{
    struct TCase {
        const char* text;
        quint8 style;
        const char* name;
        int size;
    };
    // Each read starts from bold underlined Tahoma of 12 points.
    const TCase cases[] = {
        {"1Arial;10", TFontRecord::Bold | TFontRecord::Underline, "Arial", 10},
        {"0Arial;x", TFontRecord::Underline, "Arial", 8},     // bad size: 8, bold off
        {"2;12", TFontRecord::Italic | TFontRecord::Underline, "Tahoma", 12},  // only the style
        {"3", TFontRecord::Bold | TFontRecord::Italic | TFontRecord::Underline, "Tahoma", 12},
        {"1A;", TFontRecord::Bold | TFontRecord::Underline, "A", 8},
        {"9Times;-3", TFontRecord::Underline, "Times", -3},
    };
    // The digit 9 sets neither bold nor italic, yet it is not taken into the name, and underline
    // outlives each read.
    for (const TCase& c : cases) {
        TFontRecord rec;
        rec.Style = TFontRecord::Bold | TFontRecord::Underline;
        rec.Name = "Tahoma";
        rec.Size = 12;
        FontRecordFromText(rec, QString::fromUtf8(c.text));
        EXPECT_EQ(rec.Style, c.style) << c.text;
        EXPECT_EQ(rec.Name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(rec.Size, c.size) << c.text;
    }

    TFontRecord longName;
    FontRecordFromText(longName, "0" + QString(40, 'N') + ";10");
    EXPECT_EQ(longName.Name.size(), 31);
}

TEST(FontRecord, RoundTripThroughAFont)
{
    TFontRecord rec;
    FontRecordFromText(rec, QStringLiteral("2DejaVu Sans;11"));
    QFont font;
    FontRecordToFont(rec, font);
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.bold());
    EXPECT_EQ(font.family(), "DejaVu Sans");
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_EQ(FontRecordToText(TFontRecord(font)), "2DejaVu Sans;11");
}
