#pragma once
// Accounting months ("yyyymm") and quarters ("yyyyq"): checks, conversions
// and the dialogs that ask for a month, a quarter or a year.
#include "common/NullDate.h"

#include <QString>

class QWidget;

// A blank text passes unless required ("Какой-то месяц задать надо.");
// otherwise six digits whose month part lies in 01..12 ("Здесь формат
// \"ггггмм\""). The year is not checked. Quiet: no messages.
bool ValidateMonthText(const QString& text, bool required, bool quiet);
// "200911" -> "20094"; anything else -> "".
QString MonthToQuarterText(const QString& text);
// "20093" -> "200907"; anything else (a quarter digit 5 included) -> "".
QString QuarterToMonthText(const QString& text);
// The first (or with lastDay the last) day of a month text; raises
// "Неверный формат месяца, надо: ггггмм" for a text that fails the check.
TNullDate MonthTextToDate(const QString& text, bool lastDay);
// "kfg_perm", the current calculation month.
QString GetCurrentCalcMonth();

// The dialogs; true when confirmed. Errors are shown and give false, except
// an unknown period parameter, which raises before any dialog.
bool AskMonth(QString& month, QWidget* control);
bool AskQuarter(QString& firstMonth, QString& lastMonth, QWidget* control);
bool AskYear(QString& firstMonth, QString& lastMonth, QWidget* control);

// The dialog's place: below the control (above it when it would leave the
// screen), its left edges aligned, kept on the screen.
void PositionDialogNear(QWidget* dialog, QWidget* control);
// The same on numbers: the dialog's top-left for a dialog of the size under
// a control at the rectangle, on a screen of the available rectangle.
QPoint DialogPlaceNear(const QSize& dialog, const QRect& control, const QRect& screen);

// Declares "kfg_perm" and lends the month and quarter pickers to the value
// dialogs of the input controls.
void RegisterAccountingMonth();
void ReleaseAccountingMonth();
