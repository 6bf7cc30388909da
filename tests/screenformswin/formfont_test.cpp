// A stored font text drawn by Qt: the colour's byte order, the family, the
// size and the styles.
#include "screenformswin/FormFontQt.h"

#include <gtest/gtest.h>

namespace {

TEST(FormFontQt, TextOfTwelveFieldsAsQtDrawsIt)
{
    TFormFont font;
    FontFromText(QStringLiteral("255;10;1;0;0;0;204;;;;;Arial"), font);
    EXPECT_EQ(ToQColor(font), QColor(Qt::red));
    const QFont qfont = ToQFont(font);
    EXPECT_EQ(qfont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(qfont.pointSize(), 10);
    EXPECT_TRUE(qfont.bold());

    font.Color = 0xFF0000;
    EXPECT_EQ(ToQColor(font), QColor(Qt::blue));
}

} // namespace
