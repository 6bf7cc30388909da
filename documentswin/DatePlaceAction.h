#pragma once
// The date place's reference-book action: the calendar pops up beside the
// place's edit.
#include <QPoint>
#include <QRect>
#include <QSize>

struct TAppContextRec;
class TMasOb;
class TMesto;

// The calendar's size.
constexpr QSize DatePopupSize{192, 219};

// Below the control at its left edge; above it when it would leave the
// screen at the bottom; moved left when it would leave it at the right;
// never at negative coordinates.
QPoint DatePopupPosition(const QRect& control, const QSize& popup, const QRect& screen);

void TDateSpraction(TAppContextRec* context, void* info, TMesto* place, TMasOb* masOb);

// The calculation month picked near the place's control.
void TGm_rasSpraction(TAppContextRec* context, void* info, TMesto* place, TMasOb* masOb);

void RegisterDatePlaceAction();
void ReleaseDatePlaceAction();
