/*
 * Puts the documents' dialogs behind service interfaces, so that callers reach them without
 * knowing the windows. One object without state serves both the period and the date requests,
 * another the choice of a document type. They are registered by address and withdrawn one by one
 * in the release.
 */
#include "documentswin/DocumentsWindows.h"

#include "documentswin/InpPeriod.h"
#include "common/MessageBox.h"
#include "controls/InputPickers.h"
#include "documents/DocNumberAssign.h"
#include "documents/DocType.h"
#include "documentswin/AccountingMonthDialogs.h"
#include "documentswin/CalendarWindow.h"
#include "documentswin/FCheckItems.h"
#include "documentswin/DatePlaceAction.h"
#include "documentswin/RegisterChoice.h"
#include "documentswin/SelecTip.h"

#include <QPoint>

namespace {

class TDocumentsPickers : public IPeriodPicker, public IDatePicker {
public:
    bool PickMonth(QWidget* owner, QString& month) override
    {
        return AskMonth(month, owner);
    }
    bool PickQuarter(QWidget* owner, QString& firstMonth) override
    {
        // The interface hands back only the quarter's first month, so the last one is dropped.
        QString last;
        try {
            return AskQuarter(firstMonth, last, owner);
        } catch (const Exception& e) {
            // AskQuarter can raise before it shows a dialog; the caller then sees the same false
            // as after a cancel.
            ShowExceptionMessage(owner, &e);
            return false;
        }
    }
    bool PickDate(QWidget*, const QPoint& at, TNullDate& date) override
    {
        TCalendarParams params;
        InitCalendarParams(params);
        // A null date keeps the start that InitCalendarParams set.
        if (!date.IsNull())
            params.StartDate = date.GetValue();
        params.Left = at.x();
        params.Top = at.y();
        if (ShowCalendar(&params) != 1)
            return false;
        // Reached only after a choice, so a cancel leaves the caller's date as it was.
        date = params.ChosenDate;
        return true;
    }
};

TDocumentsPickers g_pickers;

class TDocTypeSelect : public IDocTypeSelect {
public:
    int SelectDocType(const QStringList& rows, int current) override { return SelectDocTypeRow(rows, current); }
};

TDocTypeSelect g_docTypeSelect;

}  // namespace

void RegisterDocumentsWindows()
{
    TService<IPeriodPicker>::Register(&g_pickers);
    // The same object under its second interface; each registration needs its own withdrawal.
    TService<IDatePicker>::Register(&g_pickers);
    TService<IDocTypeSelect>::Register(&g_docTypeSelect);
    RegisterDatePlaceAction();
    RegisterRegisterChoice();
    RegisterPeriodRequest();
    RegisterCheckItemsRequest();
}

void ReleaseDocumentsWindows()
{
    TService<IPeriodPicker>::Unregister(&g_pickers);
    TService<IDatePicker>::Unregister(&g_pickers);
    TService<IDocTypeSelect>::Unregister(&g_docTypeSelect);
    ReleaseDatePlaceAction();
    ReleaseRegisterChoice();
    ReleasePeriodRequest();
    ReleaseCheckItemsRequest();
}
