/*
 * Draws a 7 by 7 month grid and turns mouse and keyboard input into date changes. Painting and hit
 * testing share CellRect, so a click lands on the cell that was drawn there, while the texts, the
 * period and the date itself come from the calendar base class.
 */
#include "tableformswin/XCalendar.h"

#include "controls/TfCellPainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TXCalendar::TXCalendar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

QSize TXCalendar::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {7 * (metrics.horizontalAdvance(QStringLiteral("000")) + 8), 7 * (metrics.height() + 6)};
}

QRect TXCalendar::CellRect(int column, int row) const
{
    // Both edges are computed from the full size, so the rounding remainder is spread and
    // neighbours meet without gaps. At width 100, column 1 spans 14 to 28 and column 6 spans 85 to
    // 100.
    const int left = column * width() / 7;
    const int top = row * height() / 7;
    return QRect(left, top, (column + 1) * width() / 7 - left, (row + 1) * height() / 7 - top);
}

void TXCalendar::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TXCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column)
            DrawCell(painter, column, row, CellRect(column, row));
}

void TXCalendar::DrawCell(QPainter& painter, int column, int row, const QRect& rect)
{
    const QString text = CellText(column, row);
    const QPalette& p = palette();
    QColor font = p.color(QPalette::Text);
    if (row == 0) {
        painter.fillRect(rect, p.color(QPalette::Button));
        font = p.color(QPalette::ButtonText);
    } else {
        const bool selected = column == CurrentColumn() && row == CurrentRow();
        // The selected cell takes precedence over the period colour, and turns to the duller Mid
        // shade when the calendar loses focus.
        if (selected) {
            painter.fillRect(rect, p.color(hasFocus() ? QPalette::Highlight : QPalette::Mid));
            font = p.color(QPalette::HighlightedText);
        } else if (PeriodMode() > 0 && InPeriod(column, row)) {
            painter.fillRect(rect, TfScreenColor(clTfNavy, p));
            font = TfScreenColor(clTfHighlightText, p);
        }
        // Tested last, so a day outside the shown month gets grey text even when it is selected or
        // in the period.
        if (!InShownMonth(column, row))
            font = TfScreenColor(clTfGray, p);
    }
    painter.save();
    painter.setClipRect(rect);
    painter.setPen(font);
    const QFontMetrics metrics(painter.font());
    const int x = rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2;
    const int y = rect.top() + (rect.height() - metrics.height()) / 2;
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    painter.restore();
}

void TXCalendar::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Starts at row 1: a press on the day names goes to the base class.
    for (int row = 1; row < 7; ++row)
        for (int column = 0; column < 7; ++column)
            if (CellRect(column, row).contains(at)) {
                Click(column, row);
                return;
            }
    QWidget::mousePressEvent(event);
}

void TXCalendar::keyPressEvent(QKeyEvent* event)
{
    int days = 0;
    switch (event->key()) {
    case Qt::Key_Left: days = -1; break;
    case Qt::Key_Right: days = 1; break;
    case Qt::Key_Up: days = -7; break;
    case Qt::Key_Down: days = 7; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Date arithmetic carries over month ends: Right on 31 January asks for 1 February.
    SetCalendarDate(CalendarDate().addDays(days));
    event->accept();
}
