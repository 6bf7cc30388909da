#include "documentswin/DocumentsWindows.h"

#include "common/MessageBox.h"
#include "controls/InputPickers.h"
#include "documentswin/AccountingMonthDialogs.h"
#include "documentswin/CalendarWindow.h"
#include "documentswin/DatePlaceAction.h"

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
        QString last;
        try {
            return AskQuarter(firstMonth, last, owner);
        } catch (const Exception& e) {
            ShowExceptionMessage(owner, &e);
            return false;
        }
    }
    bool PickDate(QWidget*, const QPoint& at, TNullDate& date) override
    {
        TCalendarParams params;
        InitCalendarParams(params);
        if (!date.IsNull())
            params.StartDate = date.GetValue();
        params.Left = at.x();
        params.Top = at.y();
        if (ShowCalendar(&params) != 1)
            return false;
        date = params.ChosenDate;
        return true;
    }
};

TDocumentsPickers g_pickers;

}  // namespace

void RegisterDocumentsWindows()
{
    TService<IPeriodPicker>::Register(&g_pickers);
    TService<IDatePicker>::Register(&g_pickers);
    RegisterDatePlaceAction();
}

void ReleaseDocumentsWindows()
{
    TService<IPeriodPicker>::Unregister(&g_pickers);
    TService<IDatePicker>::Unregister(&g_pickers);
    ReleaseDatePlaceAction();
}
