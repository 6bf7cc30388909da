// The text canvas on a known monospaced font: lines, alignment, turned text,
// clipping, wrapping and measuring, and its font table.
#include "reports/ReportTestUtil.h"

#include "reports/XReport.h"
#include "reportswin/BandCanvas.h"
#include "reportswin/RCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

class RCanvasTest : public ReportFixture {
protected:
    RCanvasTest() : image(400, 300, QImage::Format_RGB32), painter(&image), canvas(&image)
    {
        image.fill(Qt::white);
        painter.setPen(Qt::black);
        painter.setBackground(Qt::white);
        canvas.SetDC(&painter);
        TRepLogFont lf;
        lf.SetFace(QStringLiteral("DejaVu Sans Mono"));
        lf.Height = -16;
        canvas.AddFont(0, lf);
        canvas.CreateFonts();
        canvas.SelectFont(0);
        ch = canvas.TextWidth(u"0");
    }
    // The bounding box of the ink inside an area (empty when none).
    QRect Ink(const QRect& area) const
    {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    QImage image;
    QPainter painter;
    TRCanvas canvas;
    int ch = 0;
};

TEST_F(RCanvasTest, FontMeasuresAreTheSelectedFonts)
{
    EXPECT_GT(ch, 5);
    EXPECT_EQ(canvas.TextWidth(u"0000"), 4 * ch);  // monospaced
    EXPECT_EQ(canvas.CharWidth(), ch);
    EXPECT_EQ(canvas.SpaceWidth(), ch);
    EXPECT_GE(canvas.LineHeight(), 16);
}

TEST_F(RCanvasTest, LinesAndAlignmentInTheBox)
{
    const QRect rect(QPoint(20, 20), QPoint(219, 119));  // both edges drawn
    const int lh = canvas.LineHeight();
    const int quarter = ch / 4, half = ch / 2;
    struct Case {
        const char* text;
        int flags;
        int lines;            // ink bands expected from the top of the text
        int left, right;      // expected ink edge (-1: not checked), tolerance 3
        int top;              // expected first line top
    };
    const Case cases[] = {
        {"HH", 0, 1, 20 + quarter, -1, 20},
        {"HH", rtWideIndent, 1, 20 + half, -1, 20},
        {"HH", rtRight, 1, -1, 219 - quarter, 20},
        {"HH", rtRight | rtWideIndent, 1, -1, 219 - half, 20},
        {"HH", rtCenter, 1, 120 - ch, 120 + ch, 20},
        {"HH", rtVCenter, 1, -1, -1, 20 + (100 - lh) / 2},
        {"HH", rtBottom, 1, -1, -1, 20 + 100 - lh},
        {"HH;HH", rtBottom, 2, -1, -1, 20 + 100 - 2 * lh},
        {"H;;H", 0, 3, -1, -1, 20},
        {"H\nH;H;H;H;H;H;H;H", rtBottom, 9, -1, -1, 20},  // taller than the box: from the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.flags);
        image.fill(Qt::white);
        canvas.DrawText(rect, c.flags, QString::fromLatin1(c.text));
        const QRect ink = Ink(image.rect());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(rect.contains(ink));
        if (c.left >= 0)
            EXPECT_NEAR(ink.left(), c.left, 3);
        if (c.right >= 0)
            EXPECT_NEAR(ink.right(), c.right, 3);
        // Each line's band: ink where a line has text, none in an empty one.
        for (int i = 0; i < c.lines; ++i) {
            const int top = c.top + i * lh;
            if (top + lh > rect.bottom())
                break;
            const QRect band = Ink(QRect(rect.left(), top, rect.width(), lh));
            const bool empty = QByteArray(c.text).split(';').value(i).isEmpty() && c.text[0] == 'H' &&
                               QByteArray(c.text).contains(";;") && i == 1;
            EXPECT_EQ(band.isEmpty(), empty) << "line " << i;
        }
        EXPECT_TRUE(Ink(QRect(rect.left(), rect.top(), rect.width(), c.top - rect.top())).isEmpty());
    }
}

TEST_F(RCanvasTest, TurnedTextRunsUpFromTheBottom)
{
    const QRect rect(QPoint(50, 20), QPoint(89, 219));
    canvas.DrawText(rect, rtTurned, QStringLiteral("HHHH"));
    QRect ink = Ink(image.rect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_NEAR(ink.bottom(), 219 - ch / 4, 3);
    EXPECT_LT(ink.left(), 50 + canvas.LineHeight());

    image.fill(Qt::white);
    canvas.DrawText(rect, rtTurned | rtRight, QStringLiteral("HHHH"));
    ink = Ink(image.rect());
    EXPECT_NEAR(ink.top(), 20 + ch / 4, 3);
    image.fill(Qt::white);
    canvas.DrawText(rect, rtTurned | rtBottom, QStringLiteral("HHHH"));  // to the right edge
    ink = Ink(image.rect());
    EXPECT_GE(ink.right(), 89 - 6);  // "H" has no descent
    EXPECT_GT(ink.left(), 89 - canvas.LineHeight() - 2);
}

TEST_F(RCanvasTest, TextIsClippedToTheBoxAndTheClip)
{
    const QRect rect(QPoint(20, 20), QPoint(59, 59));
    painter.fillRect(0, 0, 400, 300, Qt::black);  // the box is filled with the background on screen
    canvas.DrawText(rect, 0, QStringLiteral("HHHHHHHHHHHHH;HHHHHHHHHHHHHHH;HHHHHHHHHH"));
    EXPECT_EQ(qGray(image.pixel(19, 19)), 0);
    EXPECT_EQ(qGray(image.pixel(60, 25)), 0);
    EXPECT_EQ(qGray(image.pixel(58, 58)), 255);

    image.fill(Qt::white);
    const QRect clip(QPoint(30, 0), QPoint(45, 299));
    canvas.DrawTextClipped(rect, 0, QStringLiteral("HHHHHHHHHHHH"), 1, clip);
    const QRect ink = Ink(image.rect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 30);
    EXPECT_LE(ink.right(), 45);

    image.fill(Qt::white);
    canvas.DrawTextClipped(rect, 0, QStringLiteral("HHH"), 1, QRect(100, 100, 10, 10));  // do not meet
    EXPECT_TRUE(Ink(image.rect()).isEmpty());

    // In printer mode the text is transparent: nothing else is painted.
    TPrtInfo settings;
    canvas.SetDC(&painter, &settings);
    EXPECT_TRUE(canvas.PrinterMode());
    painter.fillRect(0, 0, 400, 300, Qt::black);
    canvas.DrawText(rect, 0, QStringLiteral("HH"));
    EXPECT_TRUE(Ink(image.rect()) == image.rect());
    canvas.SetClipRect(QRect(1, 2, 3, 4));
    EXPECT_EQ(canvas.GetClipRect(), QRect(1, 2, 3, 4));
}

// Whether a text fits its box exactly, by a pixel, or not at all, upright or
// slanted (ink past the advance) and in any alignment: no ink outside the box.
TEST_F(RCanvasTest, InkNeverPassesTheBoxWhateverTheFit)
{
    TRepLogFont slanted;
    slanted.SetFace(QStringLiteral("DejaVu Sans"));
    slanted.Height = -16;
    slanted.Italic = true;
    canvas.AddFont(1, slanted);
    canvas.CreateFonts();
    for (const int font : {0, 1}) {
        canvas.SelectFont(font);
        const QString text = QStringLiteral("fWjW_;Wf");
        const int needed = canvas.TextWidth(u"fWjW_") + canvas.SpaceWidth() / 2;
        for (const int flags : {0, int(rtRight), int(rtCenter), int(rtVCenter)}) {
            for (int extra = -3; extra <= 3; ++extra) {
                SCOPED_TRACE(testing::Message() << "font " << font << " flags " << flags << " extra " << extra);
                const QRect rect(20, 20, needed + extra, 2 * canvas.LineHeight() + extra);
                painter.fillRect(image.rect(), Qt::white);
                canvas.DrawText(rect, flags, text);
                const QRect ink = Ink(image.rect());
                ASSERT_FALSE(ink.isEmpty());
                EXPECT_TRUE(rect.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                << ink.height();
            }
        }
    }
}

// On screen a line of Latin, Greek or Cyrillic is drawn from its glyphs
// without shaping (no kerning, no ligatures, as the widths are counted):
// the pixels are those of the painter's text drawing told not to shape,
// underlines and all; other texts take the painter's way.
TEST_F(RCanvasTest, PlainLinesLookAsThePainterDrawsThem)
{
    const struct {
        const char* Face;
        int Weight;
        bool Italic, Underline, StrikeOut;
    } fonts[] = {
        {"DejaVu Sans", 400, false, false, false},
        {"DejaVu Sans", 700, true, true, false},
        {"DejaVu Serif", 400, false, false, true},
        {"DejaVu Sans Mono", 400, false, true, false},
    };
    const struct {
        const char16_t* Text;
        bool Plain;  // else the painter's own way, shaped
    } texts[] = {
        {u"r123c4 Итого: 1 234,56 руб.", true},
        {u"ΑΒΓ fi ffl AV To Wa", true},
        {u"Ёлка й", true},
        {u"и\u0306 x\u0301", false},           // combining marks
        {u"\u0639\u0631\u0628\u064a", false},  // Arabic
        {u"\u4e2d\u6587 mixed", false},        // not in the font: a fallback font
    };
    QImage expected(image.size(), image.format());
    for (const auto& f : fonts) {
        TRepLogFont lf;
        lf.SetFace(QString::fromLatin1(f.Face));
        lf.Height = -15;
        lf.Weight = f.Weight;
        lf.Italic = f.Italic;
        lf.Underline = f.Underline;
        lf.StrikeOut = f.StrikeOut;
        canvas.AddFont(2, lf);
        canvas.CreateFonts();
        canvas.SelectFont(2);
        for (const auto& t : texts) {
            const QString text = QString::fromUtf16(t.Text);
            SCOPED_TRACE(testing::Message() << f.Face << " " << text.toStdString());
            const QRect rect(10, 10, 380, 40);
            painter.fillRect(image.rect(), Qt::white);
            canvas.DrawText(rect, 0, text);
            const QImage drawn = image.copy();
            QPainter other(&expected);
            other.fillRect(expected.rect(), Qt::white);
            QFont font = painter.font();
            if (t.Plain)
                font.setStyleStrategy(QFont::PreferNoShaping);
            other.setFont(font);
            other.setPen(painter.pen());
            other.setClipRect(rect);
            other.drawText(rect.left() + canvas.SpaceWidth() / 4, rect.top() + QFontMetrics(painter.font()).ascent(),
                           text);
            other.end();
            EXPECT_TRUE(drawn == expected);
            EXPECT_FALSE(Ink(image.rect()).isEmpty());
        }
    }
}

TEST_F(RCanvasTest, WrapTextCutsOrKeepsLongWords)
{
    struct Case {
        const char* text;
        int chars;  // width in characters
        bool keep;
        const char* out;
        int lines;
    };
    const Case cases[] = {
        {"", 5, false, "", 0},
        {"   ", 5, false, "", 0},
        {"  ab cd ef", 5, false, "ab cd\nef", 2},
        {"ab cd ef", 4, false, "ab\ncd\nef", 3},
        {"ab;cd", 10, false, "ab\ncd", 2},
        {"ab;;cd", 10, false, "ab\n\ncd", 3},           // empty line kept
        {"ab\n\n\ncd", 10, false, "ab\n\n\ncd", 4},
        {"abcdefgh ij", 3, false, "abc\ndef\ngh\nij", 4},  // cut to what fits
        {"abcdefgh ij", 3, true, "abcdefgh\nij", 2},       // kept whole
        {"x abcdefgh", 3, true, "x\nabcdefgh", 2},
        {"abc", 0, false, "a\nb\nc", 3},                 // never less than one character
        {"ab   ;cd", 10, false, "ab\ncd", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString out = QStringLiteral("old");
        EXPECT_EQ(canvas.WrapText(c.chars * ch, QString::fromLatin1(c.text), out, c.keep), c.lines);
        EXPECT_EQ(out, QString::fromLatin1(c.out));
    }
}

TEST_F(RCanvasTest, MeasureTextBothWays)
{
    const int lh = canvas.LineHeight();
    int w = 0, h = 0;
    EXPECT_EQ(canvas.MeasureText(QStringLiteral("ab;abcd\nx"), 0, &w, &h), 3);
    EXPECT_EQ(w, 4 * ch + 2 * (ch / 4));
    EXPECT_EQ(h, 3 * lh);
    EXPECT_EQ(canvas.MeasureText(QStringLiteral("abcd;"), rtTurned | rtWideIndent, &w, &h), 2);
    EXPECT_EQ(w, 2 * lh);
    EXPECT_EQ(h, 4 * ch + 2 * (ch / 2));
    EXPECT_EQ(canvas.MeasureText(QStringLiteral("a"), 0, nullptr, nullptr), 1);
}

TEST_F(RCanvasTest, FontTableKeepsItsFontsPastTheThirtieth)
{
    TRepLogFont lf = canvas.FontTable().Entries[0].LogFont;
    for (int type = 1; type < 30; ++type) {
        lf.Height = -10 - type;
        canvas.AddFont(type, lf);
    }
    EXPECT_TRUE(boxes.empty());
    lf.Height = -99;
    canvas.AddFont(0, lf);  // present: kept as it is
    EXPECT_EQ(canvas.FontTable().Entries[0].LogFont.Height, -16);
    canvas.AddFont(30, lf);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Module: ..\\reports\\RUTILS\nLine: 30");
    EXPECT_EQ(canvas.FontTable().Count, 30);

    canvas.CreateFonts();
    canvas.SelectFont(29);
    EXPECT_EQ(painter.font().pixelSize(), 39);
    const int before = canvas.LineHeight();
    canvas.SelectFont(30);  // unknown: reported, the font stays
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(painter.font().pixelSize(), 39);
    EXPECT_EQ(canvas.LineHeight(), before);

    // Preview line heights come from the printer fonts.
    TPrtInfo settings;
    settings.SetPreviewFlag();
    settings.Fonts.GetByType(0).TextHeight = 77;
    canvas.SetDC(&painter, &settings);
    canvas.SelectFont(0);
    EXPECT_EQ(canvas.LineHeight(), 77);
    canvas.ClearFonts();
    EXPECT_EQ(canvas.FontTable().Count, 0);
}

}  // namespace

// The report's default bands on the printout's canvas: measured word-wrapped
// in the band width, drawn where asked, a bar filled black.
TEST_F(RCanvasTest, DefaultBandsOnTheCanvas)
{
    TXReport report;
    TRBandCanvas bands(canvas);
    report.Canvas = &bands;
    report.BandWidth = 10 * ch;
    report.BandTexts[0] = QStringLiteral("один два три четыре пять");
    int height = 0;
    report.DefaultMeasureBand(0, height);
    EXPECT_EQ(height, 3 * canvas.LineHeight());  // "один два", "три", "четыре пять" in ten characters
    report.DrawText(QStringLiteral("ab"), QRect(20, 200, 10 * ch, 0));
    const QRect ink = Ink(QRect(0, 190, 400, 40));
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 20);
    report.DrawBar(300, 10, 20, 5);
    EXPECT_EQ(Ink(QRect(290, 0, 40, 30)), QRect(300, 10, 20, 5));
}

