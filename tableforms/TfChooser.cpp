/*
 * Collects table forms for a choice list and finds the captions and fields a form offers.
 * SelectTableForm passes the rows gathered by TfChooserRows to the chooser service.
 * GetTfFieldCaption asks its sources one after another and stops at the first that knows the
 * field, while BuildTfFieldTable adds columns of the form to the table's own fields.
 */
#include "tableforms/TfMan.h"

#include "common/MessageBox.h"
#include "tableforms/TfInfo.h"
#include "tables/TblMan.h"

#include <exception>

TTfChooserRows TfChooserRows(TTfMan& man, const QString& excludedOrFilter, bool onlyLookup,
                             const QString& currentAlias)
{
    // The text parameter has two meanings, told apart by this prefix: "TblType=DOC" keeps the
    // forms whose table is of type DOC, a text without the prefix is the alias of the form to
    // leave out, and an empty one filters nothing.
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
            // A form whose table is unknown cannot match a type and is left out. The type ignores
            // letter case, the excluded alias below does not.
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
    // Gathering the rows and the choice share one try, so a standard exception from either is
    // shown here and comes back as null.
    try {
        const TTfChooserRows rows = TfChooserRows(*this, excludedOrFilter, onlyLookup, currentAlias);
        return TService<ITableFormChooser>::Get().Choose(owner, rows);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return nullptr;
    }
}

bool GetTfFieldCaption(const TTfItemPtr& item, const QString& fieldName, QString& caption, TTfMan* man,
                       const TTblInfoBase* table)
{
    caption = QStringLiteral("???");
    if (fieldName.isEmpty())
        return false;
    // The caller's table is asked first and can spare the reading below; if it lacks the field,
    // the search goes on with the item.
    if (table)
        if (const TTblField* f = table->FindField(fieldName)) {
            caption = f->Caption;
            return true;
        }
    if (!item)
        return false;
    try {
        TTblInfo read;
        TTblMan& tables = man && man->Tables ? *man->Tables : GlobalTblMan();
        if (tables.FillTblInfo(item->TblAlias, read, 0))
            if (const TTblField* f = read.FindField(fieldName)) {
                caption = f->Caption;
                return true;
            }
        // Reached when the table could not be filled or lacks the field, as with a column that
        // exists in the form alone. An exception while reading the table skips this step, too.
        TTfInfo info;
        (man ? *man : GlobalTfMan()).LoadTfInfoFromItem(item, info, false, false, false);
        if (const TTfColumn* column = info.FindColumn(fieldName)) {
            caption = column->Title;
            return true;
        }
    } catch (const std::exception&) {
        // a form or table that cannot be read names nothing
    }
    caption = QStringLiteral("???");
    return false;
}

void BuildTfFieldTable(const TTfItemPtr& item, TTblInfo& table, bool withLookup, TTfMan* man)
{
    if (!item)
        return;
    TTblInfo own;
    GlobalTblMan().FillTblInfo(item->TblAlias, own, 0);
    TTfInfo info;
    (man ? *man : GlobalTfMan()).LoadTfInfoFromItem(item, info, false, false, false);
    BuildTfFieldTable(own, info, table, withLookup);
}

void BuildTfFieldTable(const TTblInfo& own, const TTfInfoBase& info, TTblInfo& table, bool withLookup)
{
    table.Assign(own);
    for (int i = 0; i < info.Columns.Count(); ++i) {
        const TTfColumn* column = info.Columns.GetItem(i);
        // Kind 1 is taken in any case, kind 2 on request, and both go by CalcName. Columns of
        // other kinds add nothing.
        const bool wanted = column->ColumnKind == 1 || (withLookup && column->ColumnKind == 2);
        const QString name = column->ColumnKind == 1 || column->ColumnKind == 2 ? column->CalcName : column->FieldName;
        // A name the table already has is skipped, so its own field keeps its caption and type.
        if (!wanted || name.isEmpty() || table.FindField(name))
            continue;
        TTblField* f = table.Fields.Add();
        f->FieldName = f->Alias = name;
        f->Caption = column->Title;
        // A column of kind 2 gets no type or length here and keeps what Fields.Add gave it.
        if (column->ColumnKind == 1) {
            f->FieldType = column->ResultType;
            f->Length = column->ResultLength;
        }
    }
}
