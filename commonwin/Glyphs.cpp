/*
 * Supplies the small pictures of the program's buttons, drawn in code on a 16 by 16 grid instead
 * of loaded from files. MakeGlyph takes a few icons from the application's style and paints the
 * others with the helpers Page, Triangle and Magnifier. ProgramBitmap uses the same helpers but
 * answers by name with the bytes of a BMP image. The helpers paint with the caller's painter and
 * may leave its pen or brush changed, so the order of the drawing steps matters.
 */
#include "commonwin/Glyphs.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace {

// The outline is drawn in whatever pen the caller has set, and the brush stays white afterwards:
// the next filled shape needs its own brush.
void Page(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// fillPath uses neither the painter's pen nor its brush, so a triangle looks the same whatever was
// drawn before and disturbs nothing after it.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, QColor(20, 60, 150));
}

void Magnifier(QPainter& p, const QString& sign)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QRectF(2, 2, 10, 10));
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.drawLine(QPointF(11, 11), QPointF(15, 15));
    p.setPen(QPen(Qt::black, 1.5));
    // An empty sign leaves the lens blank. Any other sign gets the horizontal stroke, and "+" adds
    // the vertical one, so "-" is the horizontal stroke alone.
    if (!sign.isEmpty()) {
        p.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
        if (sign == QLatin1String("+"))
            p.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
    }
}

} // namespace

QIcon MakeGlyph(TGlyph glyph)
{
    QStyle* st = QApplication::style();
    switch (glyph) {
    case TGlyph::Save: return st->standardIcon(QStyle::SP_DialogSaveButton);
    case TGlyph::Ok: return st->standardIcon(QStyle::SP_DialogOkButton);
    case TGlyph::Cancel: return st->standardIcon(QStyle::SP_DialogCancelButton);
    case TGlyph::Exit: return st->standardIcon(QStyle::SP_DialogCloseButton);
    default: break;
    }

    QPixmap pm(16, 16);
    // A new pixmap has undefined contents; the parts not painted below must be made transparent
    // first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (glyph) {
    case TGlyph::Print:
        // Coordinates ending in .5 put the 1-pixel outline on whole pixels: a line at 4.5 covers 4
        // to 5. At whole numbers antialiasing would smear it over two.
        Page(p, QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        // The lower sheet comes after the grey body because it has to lie over it; the upper one
        // is partly covered by nothing but the body's edge.
        Page(p, QRectF(4.5, 10.5, 7, 4));
        p.fillRect(QRectF(11.5, 8, 1.5, 1.5), Qt::green);
        break;
    case TGlyph::Font: {
        QFont f(QStringLiteral("DejaVu Serif"));
        // The size is in pixels, not points, so the letter fits the 16-pixel square whatever the
        // screen's resolution.
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(20, 20, 120));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case TGlyph::Find: Magnifier(p, QString()); break;
    case TGlyph::ZoomIn: Magnifier(p, QStringLiteral("+")); break;
    case TGlyph::ZoomOut: Magnifier(p, QStringLiteral("-")); break;
    case TGlyph::Close:
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TGlyph::First:
        // The bar covers x 3 to 5 and the triangle's tip stands at 6, leaving a gap of one pixel.
        // Last is the mirror image: tip at 10, bar from 11.
        p.fillRect(QRectF(3, 3, 2, 10), QColor(20, 60, 150));
        Triangle(p, {13, 3}, {13, 13}, {6, 8});
        break;
    case TGlyph::Prev: Triangle(p, {11, 3}, {11, 13}, {4, 8}); break;
    case TGlyph::Next: Triangle(p, {5, 3}, {5, 13}, {12, 8}); break;
    case TGlyph::Last:
        p.fillRect(QRectF(11, 3, 2, 10), QColor(20, 60, 150));
        Triangle(p, {3, 3}, {3, 13}, {10, 8});
        break;
    case TGlyph::WholePage:
        Page(p, QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5, 5), QPointF(11, 5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        p.drawLine(QPointF(5, 11), QPointF(9, 11));
        break;
    case TGlyph::PageWidth:
        Page(p, QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(QColor(20, 60, 150), 1.5));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        // The tips lie on the picture's edges, 0 and 16, beyond the ends of the line, so the
        // arrows reach past both sides of the page.
        Triangle(p, {0, 8}, {3, 5.5}, {3, 10.5});
        Triangle(p, {16, 8}, {13, 5.5}, {13, 10.5});
        break;
    case TGlyph::MaxZoom: {
        Magnifier(p, QStringLiteral("+"));
        QFont f;
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::darkRed);
        // Drawn after the magnifier, so the digit lies over its handle in the lower right corner.
        p.drawText(QRectF(8, 9, 8, 7), Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    case TGlyph::Help: {
        p.setBrush(QColor(30, 90, 190));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        // Text is drawn with the pen, which was switched off to give the disc no outline; without
        // a new one the question mark would not appear.
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case TGlyph::Word: {
        QFont f;
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.fillRect(QRectF(1, 1, 14, 14), QColor(40, 80, 170));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("W"));
        break;
    }
    // A glyph without a drawing of its own ends as a fully transparent icon, not a null one.
    default: break;
    }
    // The painter has to let go of the pixmap before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

// The icon is painted on the first call and shared by later ones. It is kept inside the function
// because a QPixmap needs the GUI application to exist, which isn't so while globals are set up.
QIcon LoadTableFormIcon()
{
    // A small table: a navy title row over white cells.
    static const QIcon icon = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.fillRect(1, 2, 14, 12, Qt::white);
        p.fillRect(1, 2, 14, 3, QColor(0, 0, 128));
        p.setPen(QColor(96, 96, 96));
        // An outline reaches one pixel beyond the given size, so 13 by 11 here frames exactly the
        // 14 by 12 area filled above.
        p.drawRect(1, 2, 13, 11);
        for (int y : {8, 11})
            p.drawLine(1, y, 14, y);
        // The column lines begin at 5, just under the title row, which takes rows 2 to 4.
        for (int x : {5, 10})
            p.drawLine(x, 5, x, 13);
        p.end();
        return QIcon(picture);
    }();
    return icon;
}

QByteArray ProgramBitmap(const QString& name)
{
    enum { Memo, XFile, MoveTo, CondDraw } kind;
    // The names are compared exactly, case included. An unknown one returns an empty array, so
    // past this chain kind has a value.
    if (name == QLatin1String("BM_MEMO"))
        kind = Memo;
    else if (name == QLatin1String("BM_XFILE"))
        kind = XFile;
    else if (name == QLatin1String("BM_MOVE_TO"))
        kind = MoveTo;
    else if (name == QLatin1String("BM_COND_DRAW"))
        kind = CondDraw;
    else
        return {};
    // Bitmaps of buttons have no alpha: the grey of a button face stands behind.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (kind) {
    case Memo:
        Page(p, QRectF(2.5, 1.5, 11, 13));
        // Five text lines, at 4, 6, 8, 10 and 12; the last stops at 8.5 instead of 11.5, like the
        // end of a paragraph.
        for (int y = 4; y <= 12; y += 2)
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(y == 12 ? 8.5 : 11.5, y + 0.5));
        break;
    case XFile:
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case MoveTo:
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(7.5, 5.5, 7, 8));
        p.fillRect(QRectF(0, 8, 3, 2), QColor(20, 60, 150));
        // The arrowhead begins at 2.5, inside the shaft that ends at 3, so no gap shows between
        // them. Its tip at 6.5 stops short of the box at 7.5.
        Triangle(p, {2.5, 5}, {2.5, 13}, {6.5, 9});
        break;
    case CondDraw:
        // Three bands of 4 pixels each fill rows 2 to 13 without a gap; the frame goes on last,
        // with no brush, so it doesn't cover them.
        p.fillRect(QRectF(1, 2, 14, 4), QColor(230, 80, 80));
        p.fillRect(QRectF(1, 6, 14, 4), QColor(250, 250, 250));
        p.fillRect(QRectF(1, 10, 14, 4), QColor(90, 180, 90));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 1.5, 15, 13));
        break;
    }
    p.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into data, which then holds a complete BMP file image, headers
    // included.
    image.save(&buffer, "BMP");
    return data;
}
