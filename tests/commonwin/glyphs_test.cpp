/*
 * Checks that ProgramBitmap gives a 16 by 16 BMP for each of four built-in names, no two alike,
 * and empty data for names it does not know, a lower case spelling among them.
 */
#include "commonwin/Glyphs.h"

#include <QDir>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(ProgramBitmap, EachBuiltInButtonHasAPictureOfItsOwn)
{
    // Equal data would merge in the set and leave fewer than 4.
    QSet<QByteArray> seen;
    for (const char* name : {"BM_MEMO", "BM_XFILE", "BM_MOVE_TO", "BM_COND_DRAW"}) {
        const QByteArray data = ProgramBitmap(QString::fromLatin1(name));
        ASSERT_TRUE(data.startsWith("BM")) << name;  // bitmap data, as a button keeps
        QImage image;
        ASSERT_TRUE(image.loadFromData(data, "BMP")) << name;
        EXPECT_EQ(image.size(), QSize(16, 16)) << name;
        // A corner and the middle must differ, so a square of one colour fails.
        EXPECT_NE(image.pixel(0, 0), image.pixel(8, 8)) << name << ": something is drawn";
        seen.insert(data);
        const QString shots = qEnvironmentVariable("TALVEK_SCREENSHOTS");
        if (!shots.isEmpty())
            image.scaled(128, 128).save(QDir(shots).filePath(QStringLiteral("program_bitmap_%1.png").arg(name)));
    }
    EXPECT_EQ(seen.size(), 4);
}

TEST(ProgramBitmap, UnknownNamesGiveNothing)
{
    for (const char* name : {"", "BM_UNKNOWN", "bm_memo", "TYPE.BUTTON"})
        EXPECT_TRUE(ProgramBitmap(QString::fromLatin1(name)).isEmpty()) << name;
}

}  // namespace
