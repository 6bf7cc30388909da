/*
 * Supplies the print menu's default alias, template list and empty-list message from the
 * description GridInfo() returns; an owner without one gets empty strings for all three.
 */
#include "tableforms/GridOwner.h"

#include "tableforms/TfInfo.h"

QString IGridOwner::PrintAlias() const
{
    const TTfInfo* info = GridInfo();
    return info ? info->Alias : QString();
}

QString IGridOwner::PrintTemplates() const
{
    const TTfInfo* info = GridInfo();
    return info ? info->ReportTemplates : QString();
}

QString IGridOwner::PrintEmptyMessage() const
{
    const TTfInfo* info = GridInfo();
    if (!info)
        return QString();
    return QStringLiteral("В описании табличной формы ") + info->Alias +
           QStringLiteral("\nне указано ни одного шаблона отчета");
}
