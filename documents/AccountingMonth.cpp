#include "documents/AccountingMonth.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "controls/InputPickers.h"
#include "database/ConfigDB.h"
#include "documents/FAskRgm.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace {

bool AllDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

// A number of the digits at [from, from + count) within min..max, or 0.
int NumberIn(const QString& text, int from, int count, int min, int max)
{
    const QString part = text.mid(from, count);
    if (part.size() != count || !AllDigits(part))
        return 0;
    const int n = part.toInt();
    return n >= min && n <= max ? n : 0;
}

QString Padded(int number, int width)
{
    return QString::number(number).rightJustified(width, u'0', true);
}

void ShowWarning(const QString& text)
{
    ShowMessageBox(text, QApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

TDescript& CalcMonthDescript()
{
    // Kept for the whole run: the registry never frees it.
    static TDescript* d = new TDescript(QStringLiteral("kfg_perm"), QStringLiteral("Текущий расчетный месяц (ггггмм)"),
                                        cfgText, false, QStringLiteral("199901"), false, 3, 0);
    return *d;
}

QString ReadText(const QString& designation)
{
    QString value;
    ReadConfigString(designation, value);
    return value;
}

int ReadInteger(const QString& designation)
{
    int value = 0;
    ReadConfigInteger(designation, value);
    return value;
}

bool RunDialog(TFAskRgm& dialog, QWidget* control)
{
    PositionDialogNear(&dialog, control);
    return ExecModal(dialog) == QDialog::Accepted;
}

}  // namespace

bool ValidateMonthText(const QString& text, bool required, bool quiet)
{
    if (IsBlank(text)) {
        if (required && !quiet)
            ShowWarning(QStringLiteral("Какой-то месяц задать надо."));
        return !required;
    }
    const QString month = text.mid(4, 2);
    const bool ok = text.size() == 6 && AllDigits(text) && month > QLatin1String("00") && month < QLatin1String("13");
    if (!ok && !quiet)
        ShowWarning(QStringLiteral("Здесь формат \"ггггмм\""));
    return ok;
}

QString MonthToQuarterText(const QString& text)
{
    if (text.size() != 6 || !AllDigits(text.left(4)))
        return QString();
    const QString m = text.mid(4, 2);
    static const char* const kMonths[4][3] = {
        {"01", "02", "03"}, {"04", "05", "06"}, {"07", "08", "09"}, {"10", "11", "12"}};
    for (int q = 0; q < 4; ++q)
        for (const char* candidate : kMonths[q])
            if (m == QLatin1String(candidate))
                return text.left(4) + QString::number(q + 1);
    return QString();
}

QString QuarterToMonthText(const QString& text)
{
    if (text.size() != 5 || !AllDigits(text.left(4)))
        return QString();
    static const char* const kFirst[] = {"01", "04", "07", "10"};
    const QChar q = text.at(4);
    if (q < u'1' || q > u'4')
        return QString();
    return text.left(4) + QLatin1String(kFirst[q.unicode() - u'1']);
}

TNullDate MonthTextToDate(const QString& text, bool lastDay)
{
    if (!ValidateMonthText(text, true, true))
        throw Exception(QStringLiteral("Неверный формат месяца, надо: ггггмм"));
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    TDateTime first;
    if (!TryEncodeDate(year, month, 1, first))
        throw Exception(QStringLiteral("Неверный формат месяца, надо: ггггмм"));
    if (!lastDay)
        return TNullDate(first);
    // 31 days on, back to that month's first day, and one day before it.
    quint16 y, m, d;
    TNullDate(TDateTime(first.Val + 31)).DecodeDate(y, m, d);
    return TNullDate(TDateTime(EncodeDate(y, m, 1).Val - 1));
}

QString GetCurrentCalcMonth()
{
    return ReadText(QStringLiteral("kfg_perm"));
}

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
        const QString period = ReadText(QStringLiteral("kfg_perd"));
        const int kind = ReadInteger(QStringLiteral("kfg_ot_p"));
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
        yearText = ReadText(QStringLiteral("kfg_perd")).left(4);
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

namespace {

class TAccountingPeriodPicker : public IPeriodPicker {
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
};

TAccountingPeriodPicker g_periodPicker;

}  // namespace

void RegisterAccountingMonth()
{
    TConfigDB& db = ConfigDB();
    TDescript* d = &CalcMonthDescript();
    if (std::find(db.Registered.begin(), db.Registered.end(), d) == db.Registered.end())
        db.Registered.push_back(d);
    TService<IPeriodPicker>::Register(&g_periodPicker);
}

void ReleaseAccountingMonth()
{
    TService<IPeriodPicker>::Unregister(&g_periodPicker);
}
