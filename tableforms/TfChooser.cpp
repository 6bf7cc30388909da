#include "tableforms/TfMan.h"

#include "common/MessageBox.h"

#include <exception>

TTfChooserRows TfChooserRows(TTfMan& man, const QString& excludedOrFilter, bool onlyLookup,
                             const QString& currentAlias)
{
    static const QString kFilter = QStringLiteral("TblType=");
    TTfChooserRows rows;
    rows.Caption = onlyLookup ? QStringLiteral("Табличные формы-справочники") : QStringLiteral("Табличные формы");
    rows.CurrentAlias = currentAlias;
    const bool byType = excludedOrFilter.startsWith(kFilter);
    const QString type = byType ? excludedOrFilter.mid(kFilter.size()) : QString();
    if (byType)
        rows.Caption += QStringLiteral(" для таблиц типа ") + type;
    TTblMan& tables = man.Tables ? *man.Tables : GlobalTblMan();
    TTfList list;
    man.ListAliases(list);
    for (const TTfListEntry& entry : list) {
        const TTfItemPtr& item = entry.Item;
        if (!item)
            continue;
        if (byType) {
            const TTblItemPtr table = tables.FindItem(item->TblAlias);
            if (!table || table->TblInfo->TableType.compare(type, Qt::CaseInsensitive) != 0)
                continue;
        } else if (!excludedOrFilter.isEmpty() && item->Alias == excludedOrFilter) {
            continue;
        }
        if (onlyLookup && !item->CanLookup)
            continue;
        rows.Items.push_back(item);
    }
    return rows;
}

TTfItemPtr TTfMan::SelectTableForm(QObject* owner, const QString& excludedOrFilter, bool onlyLookup,
                                   const QString& currentAlias)
{
    try {
        const TTfChooserRows rows = TfChooserRows(*this, excludedOrFilter, onlyLookup, currentAlias);
        return TService<ITableFormChooser>::Get().Choose(owner, rows);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return nullptr;
    }
}
