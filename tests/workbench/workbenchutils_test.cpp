#include "workbench/WorkbenchUtils.h"

#include <gtest/gtest.h>

namespace {

struct TNormalizeCase {
    const char* input;
    bool trimRight, trimLeft, pad;
    const char* expected;
};

class NormalizeTextTest : public ::testing::TestWithParam<TNormalizeCase> {};

TEST_P(NormalizeTextTest, SplitsPreparesAndJoinsLines)
{
    const TNormalizeCase& c = GetParam();
    EXPECT_EQ(NormalizeText(QString::fromUtf8(c.input), c.trimRight, c.trimLeft, c.pad, false),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeTextTest,
    ::testing::Values(
        // CR LF and a bare LF both end a line; the final break is dropped.
        TNormalizeCase{"a\r\nb\n", false, false, false, "a\nb"},
        // A lone CR stays inside its line.
        TNormalizeCase{"x\ry", false, false, false, "x\ry"},
        TNormalizeCase{"a\nb", false, false, true, " a \n b "},
        TNormalizeCase{"", false, false, false, ""},
        TNormalizeCase{"\n", false, false, false, ""},
        // Blank lines inside survive as empty lines.
        TNormalizeCase{"a\n\n\nb", false, false, false, "a\n\n\nb"},
        // Trimming drops control characters too (codes 0..32), not letters.
        TNormalizeCase{"\t a\x01 \nb\t", true, false, false, "\t a\nb"},
        TNormalizeCase{"\t a \n\x02Я", false, true, false, "a \nЯ"},
        // "\r\r\n": only the last CR belongs to the line end.
        TNormalizeCase{"a\r\r\nb", false, false, false, "a\r\nb"},
        // The self-test's text.
        TNormalizeCase{"123\n456  \n 7 8 9 \r\n10 11 12 \n   \n13 14 15\r\n  16 17 18  ", true, true, false,
                       "123\n456\n7 8 9\n10 11 12\n\n13 14 15\n16 17 18"}));

TEST(NormalizeText, TraceWritesEachPreparedLineToStandardError)
{
    ::testing::internal::CaptureStderr();
    NormalizeText(QStringLiteral(" a \nb"), true, false, false, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ":::[ a]\n:::[b]\n");
}

// Every pair of a set of texts that differ in line ends, blanks and
// lines: alike line by line exactly when alike normalised whole.
TEST(NormalizedTextsEqual, AgreesWithTheNormalisedTexts)
{
    const char* texts[] = {"",       "\n",       " ",       "\n\n",    "a",        "a\n",     "a\r\n",   "a  \r\n",
                           "a\n\n",  " a",        "a\rb",    "a\r\nb",  "a\nb",     "a\n\nb",  "a \n b ",  "a\r\r\nb",
                           "\ta\x01", "a\nb\n ", "Я\n",     "Я \nб",   "a\nb\nc", "a\nb\nd", "b\na",     "ab"};
    for (const char* x : texts)
        for (const char* y : texts)
            for (const bool right : {false, true})
                for (const bool left : {false, true}) {
                    const QString a = QString::fromUtf8(x), b = QString::fromUtf8(y);
                    const bool whole = NormalizeText(a, right, left, true, false) == NormalizeText(b, right, left, true, false);
                    EXPECT_EQ(NormalizedTextsEqual(a, b, right, left), whole)
                        << '[' << x << "] [" << y << "] right " << right << " left " << left;
                }
}

} // namespace
