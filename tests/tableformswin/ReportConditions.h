#pragma once
// The condition a report asked for by a window writes for an author filter:
// prefixed with the table the window names.
#include "reports/XReport.h"
#include "tableforms/Authorization.h"

#include <QObject>
#include <QString>

inline QString AuthorConditionOfReportBy(QObject* owner)
{
    TXReport report(owner);
    TCodeFilters filters;
    TAutorizationFilter author(QStringLiteral("O'Neil"), {QStringLiteral("AUTHOR")});
    filters.Add(QStringLiteral("AutorizationFilter"), &author);
    const QString condition = report.BuildFilterCondition(&filters, nullptr);
    filters.Remove(&author);
    return condition;
}
