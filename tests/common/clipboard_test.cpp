/*
 * Sends text and a button's icon through the system clipboard and reads them back. The clipboard
 * is shared state, so a step sees what the one before left there.
 */
#include "common/Clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

TEST(Clipboard, TextGoesWithTheRussianLocale)
{
    CopyTextToClipboard(QStringLiteral("Справочник \"Контрагенты\""));
    EXPECT_EQ(PasteTextFromClipboard(), QStringLiteral("Справочник \"Контрагенты\""));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The explicit length of 4 keeps the zero bytes; without it the array would end before the
    // first one.
    EXPECT_EQ(data->data(kClipboardLocaleMime), QByteArray("\x19\0\0\0", 4));

    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(PasteTextFromClipboard(), QString());
    QGuiApplication::clipboard()->setImage(QImage(2, 2, QImage::Format_RGB32));
    EXPECT_EQ(PasteTextFromClipboard(), QString());  // an image is no text
}

TEST(Clipboard, GlyphRoundTrip)
{
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is used.
        QPainter p(&glyph);
        p.fillRect(2, 2, 8, 8, Qt::red);
    }
    QToolButton source;
    source.setIcon(QIcon(QPixmap::fromImage(glyph)));
    CopyGlyphToClipboard(&source);

    QToolButton target;
    CopyTextToClipboard("text");
    PasteGlyphFromClipboard(&target);      // text only: the icon stays empty
    EXPECT_TRUE(target.icon().isNull());

    CopyGlyphToClipboard(&source);
    PasteGlyphFromClipboard(&target);
    ASSERT_FALSE(target.icon().isNull());
    const QImage pasted = target.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // The square covers pixels 2 to 9, so (5, 5) is red and (14, 14) stays transparent.
    EXPECT_EQ(pasted.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(pasted.pixel(14, 14)), 0);

    // Nothing is checked after these two; they only have to return when given a null button.
    PasteGlyphFromClipboard(nullptr);
    CopyGlyphToClipboard(nullptr);
}
