#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsCyrillicThroughBothCodePages)
{
    const QString text = QStringLiteral("Мастер таблиц ЁёЖж 10.86");
    const QByteArray cp1251 = ToCp1251(text);
    EXPECT_EQ(cp1251.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xCC); // М
    EXPECT_EQ(FromCp1251(cp1251), text);
    const QByteArray cp866 = ToCp866(text);
    EXPECT_EQ(static_cast<unsigned char>(cp866[0]), 0x8C); // М
    EXPECT_EQ(FromCp866(cp866), text);
}
