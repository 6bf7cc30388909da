#pragma once
// The month calendar of the table-form window's calendar page: 7 columns
// and 7 rows, the day names on top; the period shown in navy, the days of
// the neighbouring months in grey, and a click on one of them moves there.
#include "tableforms/TfCalendar.h"

#include <QWidget>

#include <functional>

class TXCalendar : public QWidget, public TTfCalendar {
    Q_OBJECT
public:
    explicit TXCalendar(QWidget* parent = nullptr);

    // The date or the period changed.
    std::function<void(TXCalendar*)> OnChange;

    // The cell rectangle of a column and row.
    QRect CellRect(int column, int row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void Repaint() override { update(); }
    void Changed() override;

private:
    void DrawCell(QPainter& painter, int column, int row, const QRect& rect);
};
