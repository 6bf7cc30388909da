// The cell flag set of report records and cells, its "#" format and the
// character measure of texts.
#include "reports/CellFlags.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Probes 0 to 15, two numbers past the last valid flag, so a wrongly reported 14 or 15 would show
// up in the comparison. The result is ascending, so expected lists must be written in that order.
std::vector<int> FlagsOf(const TCellFlags& set)
{
    std::vector<int> on;
    for (int n = 0; n < 16; ++n)
        if (HasCellFlag(set, n))
            on.push_back(n);
    return on;
}

TEST(CellFlagsTest, OperationsKeepToFlagsZeroToThirteen)
{
    TCellFlags set{};
    IncludeCellFlag(set, 0);
    IncludeCellFlag(set, 9);
    IncludeCellFlag(set, 13);
    IncludeCellFlag(set, 14);  // ignored
    IncludeCellFlag(set, -1);
    EXPECT_EQ(set[0], 0x01);
    // Flags 9 and 13 are bits 1 and 5 of the second byte: 0x02 + 0x20 = 0x22. An accepted flag 14
    // would have added 0x40.
    EXPECT_EQ(set[1], 0x22);
    EXPECT_EQ(FlagsOf(set), (std::vector<int>{0, 9, 13}));
    set[1] |= 0x40;  // a stray bit 14 is never reported
    EXPECT_FALSE(HasCellFlag(set, 14));
    ExcludeCellFlag(set, 14);
    // 0x22 with the stray 0x40 is 0x62. Excluding 14 is ignored just as including it is, so the
    // stray bit stays in the byte.
    EXPECT_EQ(set[1], 0x62);
    ExcludeCellFlag(set, 9);
    EXPECT_EQ(FlagsOf(set), (std::vector<int>{0, 13}));

    TCellFlags other{};
    IncludeCellFlag(other, 4);
    const TCellFlags joined = JoinCellFlags(set, other);
    EXPECT_EQ(FlagsOf(joined), (std::vector<int>{0, 4, 13}));
    TCellFlags copy{};
    CopyCellFlags(copy, joined);
    EXPECT_EQ(copy, joined);
    ClearCellFlags(copy);
    EXPECT_TRUE(FlagsOf(copy).empty());
}

TEST(CellFlagsTest, FormatLettersAfterTheHash)
{
    struct Case {
        const char* text;
        std::initializer_list<int> start;
        std::vector<int> flags;
        int result;
    };
    // The third column is the whole set after parsing, not only what the letters add. Start flags
    // 7 and 8 are gone after "V" or "v", while 4 and 5 survive, and flag 12 is on in each row that
    // has a "#".
    const Case cases[] = {
        {"tB", {}, {}, 0},                    // no "#": unchanged
        {"#tB", {}, {0, 3, 12}, 0},
        {"#Tb", {}, {1, 2, 12}, 0},
        {"#V", {7, 8}, {12, 13}, 0},
        {"#v", {7, 8, 4}, {4, 12, 13}, 0},
        {"#W", {}, {12}, 1},
        {"#b t", {}, {1, 12}, 0},             // a blank ends the format
        {"x#q!t", {}, {0, 12}, 0},            // other letters ignored
        {"#", {5}, {5, 12}, 0},
        {"a#t#B", {}, {0, 3, 12}, 0},         // read from the first "#" on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TCellFlags set{};
        for (int n : c.start)
            IncludeCellFlag(set, n);
        std::vector<int> expected = c.flags;
        // Without a "#" the set must come out as it went in, so the start flags replace the flags
        // column as the expectation.
        if (QString::fromLatin1(c.text).indexOf('#') < 0)
            expected.assign(c.start.begin(), c.start.end());
        EXPECT_EQ(ParseCellFlags(set, QString::fromLatin1(c.text)), c.result);
        EXPECT_EQ(FlagsOf(set), expected);
    }
}

TEST(CellFlagsTest, TextSizeInCharsCountsCapitalsHalf)
{
    struct Case {
        QString text;
        int length, longest, lines;
    };
    // In "ab;ABCD\nx" both ";" and the line break split the text: the pieces measure 2, 4 + 4/2 =
    // 6 and 1, hence longest 6 and 3 lines, while the length 9 counts the separators too. The
    // empty piece in "a;;b" is a line of its own.
    const Case cases[] = {
        {"", 0, 0, 1},
        {"abc", 3, 3, 1},
        {"ABC", 3, 4, 1},                     // 3 + 3/2
        {"ab;ABCD\nx", 9, 6, 3},
        {"a;;b", 4, 1, 3},
        {QStringLiteral("Итог;сумма"), 10, 5, 2},  // 4 + 1/2, 5
        {"12-+", 4, 4, 1},                    // signs and digits are no capitals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starting at -1 shows that both outputs are written even for the empty text, where
        // longest is 0.
        int longest = -1, lines = -1;
        EXPECT_EQ(TextSizeInChars(c.text, &longest, &lines), c.length);
        EXPECT_EQ(longest, c.longest);
        EXPECT_EQ(lines, c.lines);
        // Both output pointers are optional, and leaving them out does not change the returned
        // length.
        EXPECT_EQ(TextSizeInChars(c.text, nullptr, nullptr), c.length);
    }
}

}  // namespace
