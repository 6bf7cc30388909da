/*
 * Fills a place's value from a picker opened near its control: a date through the IDatePicker
 * service, a month through AskMonth. Both actions receive a TF7Info through the untyped context
 * pointer and set its Value only after a confirmed choice, with Apply as the sign to take it.
 * Registration ties them to names and also lends library actions a context record.
 */
#include "documentswin/DatePlaceAction.h"

#include "documentswin/AccountingMonthDialogs.h"

#include "commonwin/AppContext.h"
#include "controls/InputPickers.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QPoint DatePopupPosition(const QRect& control, const QSize& popup, const QRect& screen)
{
    int x = control.left();
    int y = control.bottom() + 1;
    // QRect's bottom is the last row inside, hence the + 1. A control at top 700, 20 high, on a
    // screen 768 high: 720 + 219 passes 768, so the popup goes to 700 - 219 = 481.
    if (y + popup.height() > screen.bottom() + 1)
        y = control.top() - popup.height();
    if (x + popup.width() > screen.right() + 1)
        x = screen.right() + 1 - popup.width();
    return {std::max(x, 0), std::max(y, 0)};
}

void TDateSpraction(TAppContextRec*, void* context, TMesto* place, TMasOb*)
{
    TF7Info& info = *static_cast<TF7Info*>(context);
    auto* edit = dynamic_cast<IMasEditControl*>(place->Control);
    QRect screen = edit ? edit->AvailableScreen() : QRect();
    if (screen.isNull() && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at = DatePopupPosition(edit ? edit->ScreenRect() : QRect(), DatePopupSize, screen);
    TNullDate date;
    // An empty place gives the picker a null date.
    if (!place->Value.IsEmpty())
        date = TNullDate(place->AsDate());
    if (!TService<IDatePicker>::Get().PickDate(nullptr, at, date))
        return;
    info.Value = TMValue(date);
    info.Apply = true;
}

void TGm_rasSpraction(TAppContextRec*, void* context, TMesto* place, TMasOb*)
{
    TF7Info& info = *static_cast<TF7Info*>(context);
    QString month = place->AsText();
    // The cast gives null when the control is no widget.
    info.Apply = AskMonth(month, dynamic_cast<QWidget*>(place->Control));
    if (info.Apply)
        info.Value = TMValue(month);
}

namespace {
// Library actions get the program's context record, filled afresh.
TFunctionHook<IActionAppContext> g_actionContext([]() -> TAppContextRec* {
    // Static, so the returned pointer outlives the call; each call refills the same record.
    static TAppContextRec record;
    return &InitAppContext(record);
});
}  // namespace

void RegisterDatePlaceAction()
{
    RegisterPlaceAction(QStringLiteral("TDateSpraction"), TDateSpraction);
    RegisterPlaceAction(QStringLiteral("TGm_rasSpraction"), TGm_rasSpraction);
    TService<IActionAppContext>::Register(&g_actionContext);
}

void ReleaseDatePlaceAction()
{
    TService<IActionAppContext>::Unregister(&g_actionContext);
    UnregisterPlaceAction(QStringLiteral("TDateSpraction"));
    UnregisterPlaceAction(QStringLiteral("TGm_rasSpraction"));
}
