#include "tableforms/LookupTfMan.h"

#include "tableforms/TfInfo.h"
#include "tables/TblMan.h"

void TLookupTfMan::Build(const TTfInfo& form, const TTblInfo* table, bool calculated, bool lookups)
{
    Build(form, table, calculated, lookups, GlobalTblMan());
}

void TLookupTfMan::Build(const TTfInfo& form, const TTblInfo* table, bool calculated, bool lookups, TTblMan& tables)
{
    if (table) {
        Info.Assign(*table);
    } else if (Info.Alias.compare(form.TblAlias, Qt::CaseInsensitive) != 0) {
        TTblInfo read;
        tables.FillTblInfo(form.TblAlias, read, 0);
        Info.Assign(read);
    }
    if (!calculated && !lookups)
        return;
    int calculatedNumber = 0;
    for (const auto& column : form.Columns) {
        if (column->ColumnKind == 1)
            ++calculatedNumber;
        const bool wanted = (column->ColumnKind == 1 && calculated) || (column->ColumnKind == 2 && lookups);
        if (!wanted)
            continue;
        const QString name = column->GetColumnName(calculatedNumber);
        if (name.isEmpty() || Info.Fields.FindByName(name))
            continue;
        TTblField* field = Info.Fields.Add();
        field->FieldName = field->Alias = name;
        field->Caption = column->Title;
        field->ColumnKind = column->ColumnKind;
        field->Described = false;
        if (column->ColumnKind == 1) {
            field->FieldType = column->ResultType;
            field->Length = column->ResultLength;
        }
    }
}

bool GetTfFieldCaption(const TTfItemPtr& item, const QString& fieldName, TTfMan* forms, const TTblInfo* table,
                       QString& caption)
{
    caption = QStringLiteral("???");
    if (table) {
        if (const TTblField* field = table->Fields.FindByName(fieldName)) {
            caption = field->Caption;
            return true;
        }
    }
    if (!item)
        return false;
    try {
        TTblInfo own;
        if (GlobalTblMan().FillTblInfo(item->TblAlias, own, 0))
            if (const TTblField* field = own.Fields.FindByName(fieldName)) {
                caption = field->Caption;
                return true;
            }
        TTfInfo form;
        (forms ? *forms : GlobalTfMan()).LoadTfInfoFromItem(item, form, false, false, false);
        if (const TTfColumn* column = form.FindColumn(fieldName)) {
            caption = column->Title;
            return true;
        }
    } catch (const std::exception&) {
        caption = QStringLiteral("???");
    }
    return false;
}
