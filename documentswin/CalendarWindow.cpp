/*
 * Runs the calendar modally and carries data around it: params and stored settings go into the
 * window before it opens, and the chosen day and changed settings come back after it closes.
 * Exceptions caught here are shown to the user.
 */
#include "documentswin/CalendarWindow.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "documentswin/CCalForm.h"

#include <QApplication>

int ShowCalendar(TCalendarParams* params)
{
    int result = 0;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TfrmCCalendar window;
        if (params) {
            // A zero start date means today.
            const QDate start = params->StartDate.Val == 0 ? QDate::currentDate()
                                                             : DateTimeToQDateTime(params->StartDate).date();
            window.SetDate(start);
            window.SetSelection(params->Selection);
            // Either coordinate being 0 leaves the window's placement alone.
            if (params->Left != 0 && params->Top != 0)
                window.move(params->Left, params->Top);
        } else {
            window.SetSelection(false);
        }
        LoadCalendarSettings();
        const int mode = params ? params->CountPanelMode : 0;
        // Mode 0 follows the stored setting and later stores a change; mode 1 shows the count
        // panel, other modes hide it, and neither writes the setting.
        const bool stored = mode == 0 ? CalendarDayCounts() : false;
        window.SetCountPanel(mode == 0 ? stored : mode == 1);
        window.Colors = CalendarColors();
        QApplication::restoreOverrideCursor();
        result = ExecModal(window) == QDialog::Accepted ? 1 : 0;
        if (result == 1 && params) {
            // Copied while the window still exists, as the reference points into it. After a
            // cancel params stays untouched.
            const TCalDay& day = window.CurrentDay();
            params->ChosenDate = TNullDate(DateTimeFromQDate(window.CurrentDate()));
            params->DayClass = day.Class;
            params->DayKind = day.Kind;
            params->PreHoliday = day.PreHoliday;
            params->WeekDay = day.WeekDay;
        }
        if (mode == 0 && window.CountPanelShown() != stored)
            StoreCalendarDayCounts(window.CountPanelShown());
        SaveCalendarSettings(window.Colors);
    } catch (const Exception& e) {
        // The exception may come before or after the wait cursor was taken off.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowExceptionMessage(&e);
    }
    return result;
}

// ---- the date picker of the value dialogs --------------------------------------------
