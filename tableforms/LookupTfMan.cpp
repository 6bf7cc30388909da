/*
 * Builds one field list out of a form's table and its computed columns. The table description
 * comes first, from the argument, from what is already held, or from the catalogue; the asked
 * columns are then added as fields unless their name is taken.
 */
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
        // Reading into a local first leaves Info as it was if the catalogue read raises.
        tables.FillTblInfo(form.TblAlias, read, 0);
        Info.Assign(read);
    }
    if (!calculated && !lookups)
        return;
    int calculatedNumber = 0;
    for (const auto& column : form.Columns) {
        // Counted even when calculated columns are not asked for, so a column's number does not
        // depend on the flags.
        if (column->ColumnKind == 1)
            ++calculatedNumber;
        const bool wanted = (column->ColumnKind == 1 && calculated) || (column->ColumnKind == 2 && lookups);
        if (!wanted)
            continue;
        const QString name = column->GetColumnName(calculatedNumber);
        // A description kept from an earlier call may already have its pseudo fields; this test
        // keeps them from being added again.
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
