/*
 * Checks how a text is split into words by a set of separator characters, words and positions both
 * counted from one.
 */
#include "queries/QueryWords.h"

#include <gtest/gtest.h>

TEST(QueryWords, PositionsAndWords)
{
    const TCharSet blank = CharSetOfText(" ");
    EXPECT_TRUE(CharInSet(blank, u' '));
    EXPECT_FALSE(CharInSet(blank, u'a'));
    // Two blanks in a row separate only once, so the second word starts at character 4.
    EXPECT_EQ(WordPosition(2, "a  b", blank), 4);
    EXPECT_EQ(WordPosition(1, "  a", blank), 3);
    EXPECT_EQ(WordPosition(3, "a b", blank), 0);
    EXPECT_EQ(ExtractWord(3, "a b", blank), "");
    EXPECT_EQ(ExtractWord(2, "a  bc d", blank), "bc");
    const TCharSet brackets = CharSetOfText("[]");
    EXPECT_EQ(ExtractWord(1, "REFQ [Справочник]", brackets), "REFQ ");
    EXPECT_EQ(ExtractWord(2, "REFQ [Справочник]", brackets), "Справочник");
    EXPECT_EQ(WordPosition(1, "", blank), 0);
}
