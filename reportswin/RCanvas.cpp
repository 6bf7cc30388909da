/*
 * Measures, wraps and draws report text through a QPainter, which is either lent by SetDC or
 * opened on the surface when first needed. SelectFont must come before measuring or drawing, as it
 * sets the line height and the space width that the layout uses. Character widths, ascent and
 * overhang are cached for the current font and dropped by ResetWidths. Measuring, wrapping and
 * drawing share the same line separators and TextWidth, so their results agree.
 */
#include "reportswin/RCanvas.h"

#include "reportswin/ReportFonts.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// A semicolon breaks a line just like a newline, so "a;b" is two lines throughout this code.
bool IsLineBreak(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('\n');
}

// One more line than separators.
QList<QStringView> SplitTextLines(QStringView text)
{
    // The views point into the caller's text, which must outlive the list.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when it is empty: "a;" gives "a" and an empty line, and an empty text
    // gives one empty line.
    lines.append(text.mid(start));
    return lines;
}

// The lines of SplitTextLines, without a list.
template <class F>
void ForEachTextLine(QStringView text, F&& f)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsLineBreak(text[i])) {
            f(text.mid(start, i - start));
            start = i + 1;
        }
    }
    f(text.mid(start));
}

}  // namespace

int CountTextLines(QStringView text)
{
    return 1 + static_cast<int>(std::count_if(text.begin(), text.end(), IsLineBreak));
}

TRCanvas::TRCanvas(QPaintDevice* surface) : m_surface(surface)
{
    RepFontTableInit(m_fonts);
    ResetWidths();
}

TRCanvas::~TRCanvas()
{
    RepFontTableDeleteFonts(m_fonts);
}

// Returns null when there is neither a lent painter nor a surface, and callers check for that. A
// painter opened here stays active until ReleaseDC, and Qt allows only one active painter on a
// device at a time.
QPainter* TRCanvas::GetDC()
{
    if (!m_dc && m_surface) {
        m_ownDC = std::make_unique<QPainter>(m_surface);
        m_dc = m_ownDC.get();
    }
    return m_dc;
}

// A painter opened by GetDC is ended here, while a lent one is only forgotten. The next painter
// starts without the selected font, so SelectFont is needed again.
void TRCanvas::ReleaseDC()
{
    m_dc = nullptr;
    m_ownDC.reset();
}

// An open painter keeps drawing on the old surface. Call ReleaseDC as well to make the next GetDC
// use the new one.
void TRCanvas::SetSurface(QPaintDevice* surface)
{
    m_surface = surface;
}

void TRCanvas::SetDC(QPainter* dc, const TPrtInfo* settings)
{
    // The comparison protects the canvas's own painter when it is passed back in: resetting it
    // then would destroy the very painter being set.
    if (m_dc != dc)
        m_ownDC.reset();
    m_dc = dc;
    m_settings = settings;
    // The mere presence of settings means printing or preview. The pointer is kept, so the
    // settings must stay alive as long as the canvas uses them.
    m_printerMode = settings != nullptr;
    m_preview = settings && settings->PreviewFlag;
    ResetWidths();
}

QRect TRCanvas::GetClipRect()
{
    if (m_printerMode)
        return m_clipRect;
    QPainter* dc = GetDC();
    if (!dc)
        return {};
    // The painter's own clip comes first, widened to whole pixels. Without one the whole device
    // counts as visible.
    if (dc->hasClipping())
        return dc->clipBoundingRect().toAlignedRect();
    return dc->device() ? QRect(0, 0, dc->device()->width(), dc->device()->height()) : QRect();
}

void TRCanvas::AddFont(int fontType, const TRepLogFont& logFont)
{
    RepFontTableAdd(m_fonts, fontType, logFont);
}

std::shared_ptr<TRepFont> TRCanvas::CreateFonts()
{
    return RepFontTableCreateFonts(m_fonts);
}

void TRCanvas::ClearFonts()
{
    RepFontTableDeleteFonts(m_fonts);
}

// Replaces the table only. The painter's font and the cached widths stay as they were until
// SelectFont is called.
void TRCanvas::SetFontTable(const TRepFontTable& table)
{
    RepFontTableCopy(m_fonts, table);
}

// If there is no painter or the table cannot select the type, the previous font and its
// measurements stay in force.
void TRCanvas::SelectFont(int fontType)
{
    QPainter* dc = GetDC();
    if (!dc || !RepFontTableSelect(m_fonts, *dc, fontType))
        return;
    ResetWidths();
    const QFontMetrics metrics(dc->font(), dc->device());
    m_spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    // In preview the line height comes from the settings instead of being measured from the font
    // on the screen.
    if (m_preview && m_settings && fontType >= 0 && fontType < PrnFontCount)
        m_lineHeight = m_settings->Fonts.GetByType(fontType).TextHeight;
    else
        m_lineHeight = metrics.height();  // the height of "Wg"
}

void TRCanvas::ResetWidths()
{
    // -1 means "not measured yet", because 0 is a valid width. Clearing the ascent also makes Draw
    // compute the overhang again, which depends on the line height.
    m_widths.fill(-1);
    m_ascent = -1;
}

int TRCanvas::CharWidth()
{
    return TextWidth(u"0");
}

// Adds up the advances of single characters, without kerning. The width of a text is therefore the
// sum of the widths of its parts, and WrapText counts on that when it extends a line piece by
// piece. Characters beyond the table are measured each time.
int TRCanvas::TextWidth(QStringView text)
{
    QPainter* dc = GetDC();
    if (!dc || text.isEmpty())
        return 0;
    int width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < m_widths.size()) {
            int& known = m_widths[code];
            if (known < 0)
                known = QFontMetrics(dc->font(), dc->device()).horizontalAdvance(c);
            width += known;
        } else {
            width += QFontMetrics(dc->font(), dc->device()).horizontalAdvance(c);
        }
    }
    return width;
}

int TRCanvas::Indent(int flags) const
{
    // Whole-number division: with a space 6 wide the wide indent is 3 and the normal one 1.
    return (flags & rtWideIndent) ? m_spaceWidth / 2 : m_spaceWidth / 4;
}

void TRCanvas::Rule(int x, int y, int width, int height)
{
    // The line is a filled rectangle in the painter's current brush, not its pen, so the brush
    // sets its colour.
    if (QPainter* dc = GetDC())
        dc->fillRect(x, y, width, height, dc->brush());
}

void TRCanvas::DrawText(const QRect& rect, int flags, const QString& text, int lines)
{
    Draw(rect, flags, text, lines, nullptr);
}

void TRCanvas::DrawTextClipped(const QRect& rect, int flags, const QString& text, int lines, const QRect& clip)
{
    Draw(rect, flags, text, lines, &clip);
}

// Lays the lines out along the direction of reading, then draws those that reach the visible area.
// The clip only limits what is painted: alignment always uses the full rect, so a partly visible
// cell keeps its text in place.
void TRCanvas::Draw(const QRect& rect, int flags, const QString& text, int lines, const QRect* clip)
{
    QPainter* dc = GetDC();
    if (!dc)
        return;
    QRect area = rect;
    if (clip) {
        area = rect & *clip;
        if (area.isEmpty())
            return;
    }
    const bool turned = (flags & rtTurned) != 0;
    // Turned text runs along the height of the rect, so the two sides change roles for the
    // alignment below.
    const int boxWidth = turned ? rect.height() : rect.width();
    const int boxHeight = turned ? rect.width() : rect.height();
    // The count only serves the vertical alignment. All lines of the text are laid out, whatever
    // number the caller gives.
    if (lines < 1)
        lines = CountTextLines(text);
    int offset = 0;
    if (flags & rtVCenter)
        offset = (boxHeight - lines * m_lineHeight) / 2;
    else if (flags & rtBottom)
        offset = boxHeight - lines * m_lineHeight;
    // For a box 50 high and a line height of 16, two centred lines start at (50 - 32) / 2 = 9.
    // Four lines would start at -7, which becomes 0, so text that is too tall keeps its first
    // lines visible.
    offset = std::max(offset, 0);
    const int indent = Indent(flags);
    if (m_ascent < 0) {
        const QFontMetrics metrics(dc->font(), dc->device());
        m_ascent = metrics.ascent();
        // How far glyphs may reach outside their line box. With ascent 12, descent 4 and line
        // height 14, the bottom overhang is 4 - (14 - 12) = 2.
        m_overhang = QMargins(std::max(-metrics.minLeftBearing(), 0), 0, std::max(-metrics.minRightBearing(), 0),
                              std::max(metrics.descent() - (m_lineHeight - m_ascent), 0));
    }
    const int ascent = m_ascent;

    // The boxes of the lines first: a clip (and the painter state that keeps
    // it) is set only when some line passes the area, which in a browse
    // with its hundreds of cells a repaint is seldom.
    struct TPlaced {
        QStringView Text;
        int X;
        QRect Box;
    };
    QVarLengthArray<TPlaced, 4> placed;
    bool fits = true;
    ForEachTextLine(text, [&](QStringView line) {
        const int lineWidth = TextWidth(line);
        int x = indent;
        if (flags & rtCenter)
            x = (boxWidth - lineWidth) / 2;
        else if (flags & rtRight)
            x = boxWidth - lineWidth - indent;
        x = std::max(x, 0);
        // Turned text reads upwards, so its start is measured from the bottom edge. With bottom
        // 99, x 5 and width 40 the box covers 55 to 94. The next line goes to the right of it.
        const QRect lineBox = turned
                                  ? QRect(rect.left() + offset, rect.bottom() - x - lineWidth + 1, m_lineHeight, lineWidth)
                                  : QRect(rect.left() + x, rect.top() + offset, lineWidth, m_lineHeight);
        if (!turned && fits && !line.isEmpty() && !area.contains(lineBox.marginsAdded(m_overhang)))
            fits = false;
        placed.append({line, x, lineBox});
        offset += m_lineHeight;
    });
    const bool clipped = !fits;
    if (clipped) {
        dc->save();
        // Intersecting keeps a clip the painter already has; replacing it could let text spill
        // outside the caller's area.
        dc->setClipRect(area, Qt::IntersectClip);
    }
    // On the screen the old contents are erased first. With settings in force nothing is filled,
    // so whatever lies under the text stays.
    if (!m_printerMode)
        dc->fillRect(area, dc->background());
    for (const TPlaced& p : placed) {
        const bool outside = clip && !p.Box.intersects(area);
        if (outside || p.Text.isEmpty())
            continue;
        // A single line is the caller's text itself: no copy.
        const QString line = placed.size() == 1 ? text : p.Text.toString();
        if (turned) {
            dc->save();
            // The origin moves to the start of the line, at the bottom of its box. After the
            // quarter turn the ascent counts from the left edge of the box.
            dc->translate(p.Box.left(), rect.bottom() - p.X);
            dc->rotate(-90);
            dc->drawText(0, ascent, line);
            dc->restore();
        } else {
            if (!DrawPlainLine(*dc, p.Box.left(), p.Box.top() + ascent, p.Text))
                dc->drawText(p.Box.left(), p.Box.top() + ascent, line);
        }
    }
    if (clipped)
        dc->restore();
}

// Draws the line straight from cached glyphs, skipping the text layout of drawText. It returns
// false before anything is painted, so the caller can then draw the same line in the usual way.
bool TRCanvas::DrawPlainLine(QPainter& dc, int x, int baseline, QStringView line)
{
    // Printed and previewed texts keep the painter's path: it carries the
    // characters into the PDF, glyphs alone do not.
    if (m_printerMode || m_preview || line.size() > 256)
        return false;
    // The upper limit also bounds the index into the glyph tables below.
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        // Latin, Greek and Cyrillic without combining marks.
        if (code >= 0x0590 || code < 0x20 || (code >= 0x0300 && code < 0x0370) || (code >= 0x0483 && code < 0x048A))
            return false;
    }
    const QFont& font = dc.font();
    if (!m_rawFont.isValid() || font != m_glyphFont) {
        m_glyphFont = font;
        m_rawFont = QRawFont::fromFont(font);
        // UINT32_MAX marks a character not looked up yet and 0 one that this font cannot draw as a
        // single glyph. The advances need no clearing, since they are read only after a successful
        // lookup.
        m_glyphs.fill(UINT32_MAX);
        if (!m_rawFont.isValid())
            return false;
    }
    QVarLengthArray<quint32, 64> glyphs(line.size());
    QVarLengthArray<QPointF, 64> positions(line.size());
    qreal advance = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t code = line[i].unicode();
        quint32& glyph = m_glyphs[code];
        if (glyph == UINT32_MAX) {
            const QList<quint32> found = m_rawFont.glyphIndexesForString(QString(QChar(code)));
            glyph = found.size() == 1 ? found[0] : 0;
            if (glyph != 0) {
                const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(found);
                m_glyphAdvances[code] = advances.isEmpty() ? 0 : advances[0].x();
            }
        }
        if (glyph == 0)
            return false;  // not in this font: the painter finds a fallback
        glyphs[i] = glyph;
        // Each glyph starts where the advances before it end: advances of 7, 8 and 6 give
        // positions 0, 7 and 15.
        positions[i] = QPointF(advance, 0);
        advance += m_glyphAdvances[code];
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    // setRawData does not copy the arrays, so both must stay alive until drawGlyphRun has
    // finished.
    run.setRawData(glyphs.constData(), positions.constData(), int(line.size()));
    run.setUnderline(font.underline());
    run.setStrikeOut(font.strikeOut());
    run.setOverline(font.overline());
    dc.drawGlyphRun(QPointF(x, baseline), run);
    return true;
}

// Fills each line with as many words as fit, joins the lines with newlines in out and returns
// their number. Separators in the text still end a line, but a trailing one adds no empty line:
// "a;" gives 1. Empty or blank text gives 0 and an empty out.
int TRCanvas::WrapText(int width, const QString& text, QString& out, bool keepLongWords)
{
    out.clear();
    const QStringView all(text);
    const qsizetype size = all.size();
    qsizetype pos = 0;
    while (pos < size && all[pos] == QLatin1Char(' '))
        ++pos;
    int lines = 0;
    auto addLine = [&](QStringView line) {
        if (lines > 0)
            out += QLatin1Char('\n');
        out += line;
        ++lines;
    };
    while (pos < size) {
        const qsizetype lineStart = pos;
        qsizetype lineEnd = pos;  // end of the last word taken
        int lineWidth = 0;        // width of lineStart .. lineEnd
        bool hasWord = false;
        bool ended = false;
        while (pos < size && !ended) {
            if (IsLineBreak(all[pos])) {
                ++pos;
                ended = true;
                break;
            }
            qsizetype wordEnd = pos;
            while (wordEnd < size && all[wordEnd] != QLatin1Char(' ') && !IsLineBreak(all[wordEnd]))
                ++wordEnd;
            // Measures from the end of the last word taken, so the spaces between count too. With
            // characters 10 wide and a width of 50, "aa bbb cc" takes "aa" at 20, finds 60 with "
            // bbb", and ends as three lines.
            const int through = lineWidth + TextWidth(all.mid(lineEnd, wordEnd - lineEnd));
            if (through <= width) {
                lineEnd = wordEnd;
                lineWidth = through;
                hasWord = true;
                pos = wordEnd;
                while (pos < size && all[pos] == QLatin1Char(' '))
                    ++pos;
                continue;
            }
            if (hasWord) {
                // pos stays at the start of this word, and lineEnd stops before the spaces, so the
                // finished line has none at its end.
                ended = true;  // the word starts the next line
                break;
            }
            if (keepLongWords) {
                lineEnd = wordEnd;
                pos = wordEnd;
            } else {
                // The longest prefix that fits, never less than one character.
                qsizetype cut = pos + 1;
                // Starting with one character makes pos advance even when the width is smaller
                // than any character; otherwise the loop would not end. At 10 per character and a
                // width of 35, "abcdefgh" becomes "abc", "def" and "gh".
                int cutWidth = lineWidth + TextWidth(all.mid(lineEnd, cut - lineEnd));
                while (cut < wordEnd) {
                    const int next = cutWidth + TextWidth(all.mid(cut, 1));
                    if (next > width)
                        break;
                    cutWidth = next;
                    ++cut;
                }
                lineEnd = cut;
                pos = cut;
            }
            while (pos < size && all[pos] == QLatin1Char(' '))
                ++pos;
            // A separator right after the long word belongs to the line just ended. Left in place,
            // it would add an empty line: with keepLongWords, "abcdef;x" should give two lines,
            // not three.
            if (pos < size && IsLineBreak(all[pos]))
                ++pos;
            ended = true;
        }
        addLine(all.mid(lineStart, lineEnd - lineStart));
    }
    return lines;
}

int TRCanvas::MeasureText(const QString& text, int flags, int* width, int* height)
{
    const QList<QStringView> split = SplitTextLines(text);
    const int lines = static_cast<int>(split.size());
    int widest = 0;
    for (const QStringView line : split)
        widest = std::max(widest, TextWidth(line));
    int w = widest + 2 * Indent(flags);
    int h = lines * m_lineHeight;
    if (flags & rtTurned)
        std::swap(w, h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return lines;
}
