/*
 * Checks which texts count as digits, how class letters expand into a set of characters, and
 * whether a text is free of the characters in such a set.
 */
#include "common/CharClasses.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CharClasses, DigitText)
{
    // Outer whitespace is allowed, but a digit must remain; inner spaces, signs and full-width
    // digits fail.
    const struct { QString text; bool digits; } cases[] = {
        {" 123 ", true}, {"\t0\r\n", true}, {"", false}, {"   ", false}, {"12a", false},
        {"-1", false}, {"1 2", false}, {QStringLiteral("１２"), false}, {"+5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDigitText(c.text), c.digits) << c.text.toStdString();
}

TEST(CharClasses, ExpansionFollowsCodePage1251Order)
{
    QString set;
    ExpandCharClasses(set, "0_");
    EXPECT_EQ(set, "0123456789_");

    set.clear();
    ExpandCharClasses(set, "Re");
    // The Cyrillic class is exactly the letters of bytes 168, 184 and 192..255.
    QByteArray cp1251;
    cp1251.append(char(168));
    cp1251.append(char(184));
    for (int b = 192; b <= 255; ++b)
        cp1251.append(char(b));
    const QString latin = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(set, FromCp1251(cp1251) + latin);
    // 66 is bytes 168 and 184 plus the 64 of 192..255; 52 is two alphabets of 26.
    EXPECT_EQ(set.size(), 66 + 52);

    // Appending keeps what the set already held.
    ExpandCharClasses(set, "r");
    // Repeats are not dropped: 118 + 66 = 184.
    EXPECT_EQ(set.size(), 66 + 52 + 66);
}

TEST(CharClasses, NoneOfChars)
{
    QString digits;
    ExpandCharClasses(digits, "0");
    // An empty set or an empty text leaves nothing to match, which gives true.
    const struct { QString set; QString text; bool none; } cases[] = {
        {digits, "abc", true}, {digits, "a1", false}, {digits, "", true}, {"", "abc", true},
        {QStringLiteral("Ёё"), QStringLiteral("ЕЛЬ"), true}, {QStringLiteral("Ёё"), QStringLiteral("ёлка"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoneOfChars(c.set, c.text), c.none) << c.text.toStdString();
}
