/*
 * Works out what a table-form window should show or do and returns it as plain values. Export
 * rights come from the description's mode and user list, button places and menu plans from its
 * tool bar, and the sort text from the orders. A calendar choice passes through CalendarPeriodOf
 * into BuildCalendarClause, and ApplyCalendarClause then puts the result on a server filter. Most
 * functions leave their input alone, but PlaceToolButtons marks items, SortStateOf recounts the
 * orders and ApplyCalendarClause changes the filter.
 */
#include "tableforms/TfWindowLogic.h"

#include "common/Service.h"
#include "database/RecordSql.h"
#include "dataset/Orders.h"
#include "filters/ServFilters.h"
#include "platform/ShortCut.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfInfo.h"

bool TfExportAllowed(int mode, const QString& users, const QString& login)
{
    if (mode != 0 && mode != 1)
        return true;
    // The added separators make the search match whole logins: "op" is not found in ";op1;op2;".
    // Blanks around a login in the list are not trimmed.
    const QString list = u';' + users + u';';
    // An empty login counts as not listed, so mode 0 lets it through and mode 1 refuses it.
    const bool listed = !login.isEmpty() && list.contains(u';' + login + u';', Qt::CaseInsensitive);
    return mode == 0 ? !listed : listed;
}

bool TfMayExport(const TTfInfo* info, TfExportKind kind)
{
    if (!info)
        return true;
    // Without a login service the login is empty, and the form's mode alone decides.
    ICurrentLogin* logins = TService<ICurrentLogin>::Find();
    const QString login = logins ? logins->Login() : QString();
    switch (kind) {
    case TfExportKind::Excel:
        return TfExportAllowed(info->ExcelAccess, info->ExcelAccessList, login);
    case TfExportKind::Dbf:
        return TfExportAllowed(info->DbfAccess, info->DbfAccessList, login);
    case TfExportKind::Csv:
        return TfExportAllowed(info->CsvAccess, info->CsvAccessList, login);
    }
    return false;
}

QString TfExportRefusal(TfExportKind kind)
{
    // Indexed by the value of TfExportKind, so the order must follow that enum and a new kind
    // needs its text here.
    static const char* const ways[] = {"в MS Excel", "в DBF", "в CSV"};
    return QStringLiteral("Выгрузка данных табличной формы ") + QString::fromUtf8(ways[int(kind)]) +
           QStringLiteral(" Вам запрещена");
}

TTfToolLayout PlaceToolButtons(TTfInfo& info, bool readOnly, bool chartsOffered)
{
    TTfToolLayout layout;
    layout.ChartShift = chartsOffered ? 0 : TfToolStep;
    const bool hasConds = info.Conds.Count() > 0;
    for (const auto& itemPtr : info.ToolBar) {
        TTfToolItem* item = itemPtr.get();
        // Done before the skips below, so an item that gets no button still passes read-only on.
        if (item->InheritReadOnly && readOnly)
            item->DetailReadOnly = true;
        if (item->Hidden || (item->HideWhenReadOnly && readOnly))
            continue;
        if (item->ButtonId.compare(QLatin1String("COND_DRAW"), Qt::CaseInsensitive) == 0 && !hasConds)
            continue;
        TTfButtonPlace place;
        place.Item = item;
        // Only items that get a button are counted, so numbers and places have no gaps.
        place.Number = int(layout.Buttons.size()) + 1;
        place.Name = QStringLiteral("Tool%1Btn").arg(place.Number);
        place.Designed = place.Number <= TfToolSlotCount;
        // The third button stands at 414 + 2 * 25 = 464, or at 439 when the chart button is
        // hidden.
        place.Left = TfTool1Left - layout.ChartShift + TfToolStep * (place.Number - 1);
        layout.Buttons.push_back(place);
    }
    const int n = int(layout.Buttons.size());
    // 275 is eleven steps of 25, the full row of designed slots. Three buttons count as five and
    // give 275 - 125 = 150; eleven give 0; thirteen give -50, which moves the tail right. A hidden
    // chart button adds 25.
    layout.TailShift = 275 + layout.ChartShift - TfToolStep * std::max(n, 5);
    return layout;
}

std::vector<TTfMenuPlan> PlanToolMenu(const TTfInfo& info, bool readOnly,
                                      const std::function<QString(const QString&)>& findCommand)
{
    std::vector<TTfMenuPlan> plans;
    const bool hasConds = info.Conds.Count() > 0;
    for (const auto& itemPtr : info.ToolBar) {
        TTfToolItem* item = itemPtr.get();
        // Hidden is not looked at: an item without a button can still have a menu item.
        if (!item->LocalMenu || (item->HideWhenReadOnly && readOnly))
            continue;
        const bool condDraw = item->ButtonId.compare(QLatin1String("COND_DRAW"), Qt::CaseInsensitive) == 0;
        if (condDraw && !hasConds)
            continue;
        TTfMenuPlan plan;
        plan.Item = item;
        plan.Shortcut = ShortCutToText(item->HotKey);
        if (!plan.Shortcut.isEmpty() && findCommand)
            plan.TakenCommand = findCommand(plan.Shortcut);
        // The default key is given after the search, so Ctrl+D is not checked against the designed
        // commands. A COND_DRAW item whose own key took over a command keeps that command's place.
        if (plan.TakenCommand.isEmpty() && condDraw) {
            plan.BeforeSeparator = true;
            if (plan.Shortcut.isEmpty())
                plan.Shortcut = QStringLiteral("Ctrl+D");
        }
        plans.push_back(plan);
    }
    return plans;
}

TTfSortState SortStateOf(TOrders& orders)
{
    TTfSortState state;
    // The recount comes before the counts are read, which is why the orders are not const.
    orders.Recount(false);
    state.SortEnabled = orders.UsableCount > 1;
    if (const TOrder* current = orders.Current) {
        if (current->Name == OrderTempSort) {
            state.Text = QStringLiteral("Сортировка: указана значками в заголовке");
            // A temporary sort can be managed even when there are no user sorts. With no current
            // order the text stays empty and managing stays off.
            state.ManageEnabled = true;
        } else {
            state.Text = QStringLiteral("Сортировка: ") + current->Caption;
            state.ManageEnabled = orders.UserSortCount > 0;
        }
    }
    return state;
}

void CalendarPeriodOf(const QDate& date, int mode, QDate& start, QDate& end)
{
    switch (mode) {
    case 1:
    case 2:
        // Qt numbers Monday 1 and Sunday 7, so a Thursday goes back three days. In mode 1 a
        // Saturday gives the Monday to Friday before it, a period without the date itself.
        start = date.addDays(1 - date.dayOfWeek());
        end = start.addDays(mode == 1 ? 4 : 6);
        break;
    case 3:
        start = QDate(date.year(), date.month(), 1);
        // Going to the next month and back one day gives the right end for months of any length.
        end = start.addMonths(1).addDays(-1);
        break;
    default: start = end = date; break;
    }
}

TCalendarClause BuildCalendarClause(const TCalendarChoice& choice)
{
    TCalendarClause clause;
    // Empty wins over the other choices. From and To stay invalid, which tells ApplyCalendarClause
    // that there are no parameters to fill.
    if (choice.Empty) {
        // "= NULL" matches nothing: a row without a date is tested so.
        clause.Condition = choice.DateField + QStringLiteral(" IS NULL");
        clause.PageCaption = QStringLiteral("Календарь (пусто)");
        return clause;
    }
    QDate start1, end1;
    CalendarPeriodOf(choice.First, choice.FirstMode, start1, end1);
    if (choice.Custom) {
        QDate start2, end2;
        CalendarPeriodOf(choice.Second, choice.SecondMode, start2, end2);
        // Dates picked in reverse are swapped: single days 20 and then 10 of one month give 10 to
        // 20. The outer ends of both periods are kept.
        if (start1 > end2) {
            clause.From = start2;
            clause.To = end1;
        } else {
            clause.From = start1;
            clause.To = end2;
        }
    } else {
        clause.From = start1;
        clause.To = end1;
    }
    clause.Condition = choice.DateField + QStringLiteral(" >= :CAL_FROM and ") + choice.DateField +
                       QStringLiteral(" <= :CAL_TO");
    const QString from = clause.From.toString(QStringLiteral("dd.MM.yy"));
    const QString to = clause.To.toString(QStringLiteral("dd.MM.yy"));
    clause.PageCaption = clause.From == clause.To ? QStringLiteral("Календарь (") + from + u')'
                                                  : QStringLiteral("Календарь (") + from + QStringLiteral(" - ") + to + u')';
    return clause;
}

void ApplyCalendarClause(TServFilter& filter, const TCalendarClause& clause)
{
    filter.Condition = clause.Condition;
    // The handler of an earlier choice must go, since the "IS NULL" condition has neither
    // parameter.
    if (!clause.From.isValid()) {
        filter.OnBeforeQuery = nullptr;
        return;
    }
    // The handler runs later, when the clause may be gone, so it keeps its own copies of the
    // dates.
    const QDate from = clause.From;
    const QDate to = clause.To;
    filter.OnBeforeQuery = [from, to](TQuery* query) {
        // A date field holding a time of day still falls within its last day.
        query->ParamByName(QStringLiteral("CAL_FROM"))->SetValue(QDateTime(from, QTime(0, 0)));
        query->ParamByName(QStringLiteral("CAL_TO"))->SetValue(QDateTime(to, QTime(23, 59, 59, 999)));
    };
}

TTfDeleteStep DeleteStepOf(bool empty, bool inserting, bool modified, bool hasHandler, int handlerAnswer)
{
    // This comes before the handler's answer: with no record, or a new one not yet modified, there
    // is nothing to delete. A modified new record goes on to the answer.
    if ((empty || inserting) && !modified)
        return TTfDeleteStep::Beep;
    if (hasHandler && handlerAnswer == 2)
        return TTfDeleteStep::Stop;
    if (hasHandler && handlerAnswer == 1)
        return TTfDeleteStep::Delete;
    // Reached without a handler, whatever handlerAnswer holds, and for any answer other than 1 or
    // 2.
    return TTfDeleteStep::Ask;
}

QString TfWindowCaption(const QString& componentCaption, const QString& formCaption, const QString& firstKeyValue,
                        bool hasKeyValues)
{
    // The component's own caption is returned as it is, even if it contains "@".
    if (!componentCaption.isEmpty())
        return componentCaption;
    if (!hasKeyValues)
        return formCaption;
    QString caption = formCaption;
    // Each "@" is replaced: "№ @" with key 15 becomes "№ 15", and an empty first value just
    // removes the sign.
    return caption.replace(u'@', firstKeyValue);
}
