#include "documentswin/AccountingMonthDialogs.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "documents/AccountingMonth.h"
#include "documentswin/FAskRgm.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

bool RunDialog(TFAskRgm& dialog, QWidget* control)
{
    PositionDialogNear(&dialog, control);
    return ExecModal(dialog) == QDialog::Accepted;
}

}  // namespace

bool AskMonth(QString& month, QWidget* control)
{
    try {
        QString text = month;
        if (text.isEmpty())
            text = GetCurrentCalcMonth();
        TFAskRgm dialog(nullptr, TAskRgmMode::Month);
        if (const int m = NumberIn(text, 4, 2, 1, 12))
            dialog.SetPosition(m - 1);
        if (const int y = NumberIn(text, 0, 4, 1997, 2100))
            dialog.SetYear(y);
        if (!RunDialog(dialog, control))
            return false;
        const int position = dialog.Position();
        month = Padded(dialog.Year(), 4) + (position < 0 ? QStringLiteral("00") : Padded(position + 1, 2));
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

bool AskQuarter(QString& firstMonth, QString& lastMonth, QWidget* control)
{
    int year = 0;
    int quarter = 0;
    if (firstMonth.isEmpty()) {
        // Unknown period parameters raise here, before any dialog.
        const QString period = ReadPeriodText(QStringLiteral("kfg_perd"));
        const int kind = ReadPeriodInteger(QStringLiteral("kfg_ot_p"));
        year = NumberIn(period, 0, 4, 1997, 2100);
        if (kind != 0)
            quarter = NumberIn(period, 4, 1, 0, 9);
        else if (const int m = NumberIn(period, 4, 2, 1, 12))
            quarter = (m - 1) / 3 + 1;
    } else {
        year = NumberIn(firstMonth, 0, 4, 1997, 2100);
        if (const int m = NumberIn(firstMonth, 4, 2, 1, 12))
            quarter = (m - 1) / 3 + 1;
    }
    try {
        TFAskRgm dialog(nullptr, TAskRgmMode::Quarter);
        if (quarter >= 1 && quarter <= 4)
            dialog.SetPosition(quarter - 1);
        if (year)
            dialog.SetYear(year);
        if (!RunDialog(dialog, control))
            return false;
        const int q = dialog.Position();
        const QString y = Padded(dialog.Year(), 4);
        firstMonth = y + Padded(q * 3 + 1, 2);
        lastMonth = y + Padded(q * 3 + 3, 2);
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

bool AskYear(QString& firstMonth, QString& lastMonth, QWidget* control)
{
    QString yearText = firstMonth.left(4);
    if (yearText.trimmed().isEmpty())
        yearText = ReadPeriodText(QStringLiteral("kfg_perd")).left(4);
    try {
        TFAskRgm dialog(nullptr, TAskRgmMode::Year);
        if (const int y = NumberIn(yearText, 0, 4, 1997, 2100))
            dialog.SetYear(y);
        if (!RunDialog(dialog, control))
            return false;
        const QString y = Padded(dialog.Year(), 4);
        firstMonth = y + QStringLiteral("01");
        lastMonth = y + QStringLiteral("12");
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

QPoint DialogPlaceNear(const QSize& dialog, const QRect& control, const QRect& screen)
{
    int top = control.bottom() + 1;
    if (top + dialog.height() > screen.bottom() + 1)
        top = control.top() - dialog.height();
    top = std::max(top, screen.top());
    // Kept on the screen: moved left when it would end beyond its right edge.
    int left = std::min(control.left(), screen.right() + 1 - dialog.width());
    left = std::max(left, screen.left());
    return {left, top};
}

void PositionDialogNear(QWidget* dialog, QWidget* control)
{
    if (!control || !dialog)
        return;
    const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
    QScreen* screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    dialog->move(DialogPlaceNear(dialog->size(), rect, available));
}
