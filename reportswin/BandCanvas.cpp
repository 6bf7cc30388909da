/*
 * Measures and draws band texts and black bars on a canvas it does not own; CalcText and DrawText
 * select the same font and wrap at the same width, so a measured height fits the text drawn later.
 */
#include "reportswin/BandCanvas.h"

#include "reportswin/RCanvas.h"

#include <QPainter>

bool TRBandCanvas::HasHandle() const
{
    return m_canvas.GetDC() != nullptr;
}

QRect TRBandCanvas::CalcText(const QString& text, const QRect& rect)
{
    m_canvas.SelectFont(FontType);
    QString wrapped;
    // Empty text is not wrapped and gives a rectangle of height 0.
    const int lines = text.isEmpty() ? 0 : m_canvas.WrapText(rect.width(), text, wrapped, false);
    QRect result = rect;
    result.setHeight(lines * m_canvas.LineHeight());
    return result;
}

void TRBandCanvas::DrawText(const QString& text, const QRect& rect)
{
    m_canvas.SelectFont(FontType);
    QString wrapped;
    const int lines = text.isEmpty() ? 0 : m_canvas.WrapText(rect.width(), text, wrapped, false);
    if (lines > 0)
        m_canvas.DrawText(rect, 0, wrapped, lines);
}

void TRBandCanvas::DrawBar(int x, int y, int width, int height)
{
    QPainter* dc = m_canvas.GetDC();
    if (!dc)
        return;
    // Keeps the black brush from leaking into later drawing.
    dc->save();
    dc->setBrush(Qt::black);
    m_canvas.Rule(x, y, width, height);
    dc->restore();
}
