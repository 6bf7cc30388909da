/*
 * Drives the clipboard helpers against the application's real QGuiApplication::clipboard(), which
 * is the state these tests share. The checks put text, a glyph, a value or an image there, then
 * read it back through the paste helpers or straight from Qt. A new copy replaces what was there
 * before, so the order of copies and pastes inside a test matters.
 */
#include "commonwin/Clipboard.h"

#include "common/SysUtils.h"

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
    // The length is given because the bytes contain zeros; built from a bare char pointer, the
    // array would end after 0x19.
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
        // The inner block ends the painter before the image is turned into a pixmap. The rectangle
        // covers pixels 2 to 9 both ways, so (5, 5) is red and (14, 14) stays transparent.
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
    EXPECT_EQ(pasted.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(pasted.pixel(14, 14)), 0);

    PasteGlyphFromClipboard(nullptr);
    CopyGlyphToClipboard(nullptr);
}

namespace {
TNullDate Ymd(int y, int m, int d)
{
    return TNullDate(EncodeDate(y, m, d));
}
}  // namespace

TEST(Clipboard, ValuesKeepTheirTypeAndBytes)
{
    const QByteArray bytes("\x00\x01\xFFzz", 5);
    TMValue binary{TBlobValue(QVariant(bytes))};
    CopyValueToClipboard(binary, QString());
    TMValue out;
    // With false the empty target takes the type found on the clipboard; with true, as below, the
    // target keeps its own type and the value is converted to it.
    ASSERT_TRUE(PasteValueFromClipboard(out, false));
    EXPECT_EQ(out.GetType(), vtBinary);
    EXPECT_EQ(out.AsBlob().Data(), bytes);

    struct Case {
        double number;
        int integer;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {0.5, 0}};
    // Fractions are cut toward zero: -2.9 gives -2, where rounding or flooring would give -3.
    for (const Case& c : cases) {
        CopyValueToClipboard(TMValue(c.number), QString());
        TMValue target(0);
        ASSERT_TRUE(PasteValueFromClipboard(target, true));
        EXPECT_EQ(target.GetType(), vtInteger);
        EXPECT_EQ(target.AsInteger(), c.integer);
    }

    CopyValueToClipboard(TMValue(Ymd(2024, 3, 5)), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("05.03.2024"));
    TMValue text(QStringLiteral("old"));
    ASSERT_TRUE(PasteValueFromClipboard(text, true));
    EXPECT_EQ(text.GetType(), vtText);
    EXPECT_EQ(text.AsString(), QStringLiteral("05.03.2024"));
    TMValue flag(false);
    EXPECT_FALSE(PasteValueFromClipboard(flag, true));  // a date does not fit a logical control
    TMValue any;
    ASSERT_TRUE(PasteValueFromClipboard(any, false));
    EXPECT_EQ(any.AsDate(), Ymd(2024, 3, 5));

    CopyValueToClipboard(TMValue(TNullDate()), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    // Starts as a real date, so a paste that did nothing would fail the null check.
    TMValue emptyDate(Ymd(2000, 1, 1));
    ASSERT_TRUE(PasteValueFromClipboard(emptyDate, true));
    EXPECT_TRUE(emptyDate.AsDate().IsNull());

    CopyValueToClipboard(TMValue(QStringLiteral("Ёлка")), QString());
    TMValue t;
    ASSERT_TRUE(PasteValueFromClipboard(t, false));
    EXPECT_EQ(t.AsString(), QStringLiteral("Ёлка"));

    // Plain text from another program is parsed by the value's type.
    QGuiApplication::clipboard()->setText(QStringLiteral("12,5"));
    TMValue n(0.0);
    ASSERT_TRUE(PasteValueFromClipboard(n, true));
    EXPECT_EQ(n.AsFloat(), 12.5);
    // Braces are needed: with parentheses this would declare a function b.
    TMValue b{TBlobValue()};
    EXPECT_FALSE(PasteValueFromClipboard(b, true));
}

