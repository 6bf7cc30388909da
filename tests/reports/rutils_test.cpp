// The report font table (its fonts are made and drawn in reportswin), the
// internal-error box, the styled font types and the numbering of new element
// names.
#include "ReportTestUtil.h"

#include "reports/RUtils.h"

namespace {

using RUtilsTest = ReportFixture;

TEST_F(RUtilsTest, StyledFontTypeMatchesTheDerivedTypes)
{
    struct Case {
        bool bold, italic, underline;
        int data, totals;
    };
    // Styled types follow a sum: bold adds 1, italic 2, underline 4, on top of 14 for data and 7
    // for totals. Bold and underlined is 14 + 5 = 19 and 7 + 5 = 12. The plain types 0 and 6 stand
    // outside this rule.
    const Case cases[] = {
        {false, false, false, 0, 6},  {true, false, false, 15, 8}, {false, true, false, 16, 9},
        {true, true, false, 17, 10},  {false, false, true, 18, 11}, {true, false, true, 19, 12},
        {false, true, true, 20, 13},  {true, true, true, 21, 14},
    };
    TPrnFonts fonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(GetStyledFontType(c.bold, c.italic, c.underline, 1), c.data);
        EXPECT_EQ(GetStyledFontType(c.bold, c.italic, c.underline, 2), c.totals);
        // The type's derived font carries exactly those styles.
        const TRepLogFont& lf = fonts.GetByType(c.data).Font.LogFont;
        EXPECT_EQ(lf.Weight == 700, c.bold);
        EXPECT_EQ(lf.Italic != 0, c.italic);
        EXPECT_EQ(lf.Underline != 0, c.underline);
    }
}

TEST_F(RUtilsTest, FontTableKeepsThirtyTypesAndReportsTheThirtyFirst)
{
    // The table starts full, so any type it does not hold yet has to be refused.
    TRepFontTable table = ThirtyFonts();
    ASSERT_EQ(table.Count, 30);
    const TRepLogFont lf = table.Entries[0].LogFont;
    int index = 0;
    EXPECT_EQ(RepFontTableAdd(table, 5, lf, &index), &table.Entries[5]);  // present: the same entry
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(boxes.empty());

    // A refused type gives a null pointer and index -1, leaves the count as it was and shows the
    // internal-error box.
    EXPECT_EQ(RepFontTableAdd(table, 30, lf, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(table.Count, 30);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Internal error");
    EXPECT_EQ(boxes[0].Text, "Module: ..\\reports\\RUTILS\nLine: 30");

    TRepFontTable copy;
    RepFontTableCopy(copy, table);
    EXPECT_EQ(copy.Count, 30);
    EXPECT_EQ(copy.Entries[29].Type, 29);
    EXPECT_EQ(copy.Entries[3].LogFont.Height, -12);
    // Emptying the copy leaves the original with its 30 entries.
    RepFontTableDeleteFonts(copy);
    EXPECT_EQ(copy.Count, 0);
    EXPECT_EQ(table.Count, 30);
}

TEST_F(RUtilsTest, NumbersReadAsAtolReadsThem)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading blanks and one sign are taken, and reading stops at the first other character. A
    // blank after the sign ends it with 0, and a number too large is held at the 32-bit maximum.
    const Case cases[] = {{"12", 12},  {"  7x", 7},  {"+3", 3}, {"-5", -5},  {"a1", 0},
                          {"", 0},     {"\t 9", 9},  {"99999999999", INT32_MAX}, {"- 4", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadLeadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;

    // The new number is one above the highest found after the exact prefix: 2 and 10 give 11, and
    // "LINE5" does not count.
    EXPECT_EQ(NewNumberedName("TLINE", {"TLINE2", "TLINE10", "LINE5"}), "TLINE11");
    EXPECT_EQ(NewNumberedName("TLINE", {}), "TLINE1");
    // The prefix is case-sensitive, and -9 is below the starting 0, so numbering begins at 1.
    EXPECT_EQ(NewNumberedName("TLINE", {"tline40", "TLINE-9"}), "TLINE1");
    EXPECT_EQ(NewNumberedName("GROUP", {"GROUP 4"}), "GROUP5");
}

TEST_F(RUtilsTest, DataValueKeepsItsBlockAndCopiesWhatIsAsked)
{
    TXRDataValue value;
    char buffer[8] = {};
    // A length of -1 asks for the whole value, which is still empty here.
    EXPECT_EQ(value.Get(buffer, -1), 0);
    value.Set("abcdef", 6);
    EXPECT_EQ(value.Get(buffer, -1), 6);
    EXPECT_EQ(QByteArray(buffer, 6), "abcdef");
    EXPECT_EQ(value.Get(buffer, 2), 2);
    value.Set("xy", 2);
    // A shorter value reuses the block of six; asking for ten bytes then gives the two that are
    // set.
    EXPECT_EQ(value.Capacity(), 6);
    EXPECT_EQ(value.Get(buffer, 10), 2);
    EXPECT_EQ(QByteArray(buffer, 2), "xy");
    // A negative length is taken as an empty value.
    value.Set("z", -4);
    EXPECT_EQ(value.Length(), 0);
}

} // namespace
