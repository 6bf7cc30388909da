#include "controls/EditMask.h"

#include <gtest/gtest.h>

TEST(EditMask, OurDigitsAndLettersBecomeQtOnes)
{
    struct Case {
        const char* ours;
        const char* qt;
    };
    const Case cases[] = {
        {"", ""},
        {"##.##.####", "##.##.####;_"},
        {"!99.99.9999 99:99:99;1;_", "00.00.0000 00:00:00;_"},
        {"00.00.0000", "99.99.9999;_"},
        {"LlAaCc", "AaNnXx;_"},
        {">LL<ll", ">AA<aa;_"},
        {"<>cc", "!xx;_"},
        {"\\0\\9", "\\0\\9;_"},  // escaped digits stay literals, escaped for Qt
        {"99/99", "00.00;_"},     // the date separator
        {"00:00", "99:99;_"},
        {"NX-0", "\\N\\X-9;_"}, // our literal letters that Qt would read
        {"000;0; ", "999; "},
        {"a_a", "n n;_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtInputMask(QString::fromUtf8(c.ours)), QString::fromUtf8(c.qt)) << c.ours;
}
