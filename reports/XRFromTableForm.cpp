/*
 * Builds a report description from a stored table form. The form is loaded first, then the table
 * it names, and only after both loads are the report's own fields changed and one header cell with
 * one column added per form column. Captions, names and types come partly from the form and partly
 * from the matching table field, which may be absent. The columns are put in order at the end. A
 * std::exception on the way is shown in an error box and turned into a false result.
 */
#include "common/MiscUtils.h"
#include "reports/XRInfo.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

bool TXRInfo::CreateFromTableForm(const QString& formAlias, TTfMan* forms)
{
    try {
        TTfMan& man = forms ? *forms : GlobalTfMan();
        TTfInfo form;
        man.LoadTfInfo(formAlias, form, false, false, false);
        TTblInfo table;
        TTblMan& tables = man.Tables ? *man.Tables : GlobalTblMan();
        tables.LoadTblInfo(form.TblAlias, table, 0);

        Alias = form.Alias;
        Caption = form.Caption;
        SourceKind = 0;
        TableAlias = form.TblAlias;
        TableFormAlias = form.Alias;
        TXRHeaderItem* root = HeaderRoot();
        for (int i = 0; i < form.Columns.Count(); ++i) {
            const TTfColumn* source = form.Columns.GetItem(i);
            // The name is taken before the cell is added, while the header does not yet hold the
            // new unnamed cell.
            const QString name = NewItemName();
            TXRHeaderItem* item = root->AddSubItem();
            item->Name = name;
            const TTblField* field = table.FindField(source->FieldName);
            // With a blank title and caption, a field captioned "Sum" gives "Sum" as both
            // description and heading. A title "Total" changes only the heading and leaves the
            // description "Sum".
            QString caption = source->Caption;
            if (caption.isEmpty() && field)
                caption = field->Caption;
            item->Description = caption;
            item->Caption = source->Title.isEmpty() ? caption : source->Title;
            TXRColumn* column = item->GetColumn();
            column->Alias = field ? field->FieldName : source->FieldName;
            column->Width = source->Width;
            switch (source->ColumnKind) {
            case 1:
                column->SourceKind = 1;
                column->Expression = source->Formula;
                column->ValueType = source->ResultType;
                break;
            case 2:
                column->SourceKind = 2;
                // The names change sides here: the form's KeyFields become LookupFields, and its
                // LookupKeyFields become KeyFields.
                column->LookupFields = source->KeyFields;
                column->LookupTable = source->LookupTable;
                column->KeyFields = source->LookupKeyFields;
                column->ResultField = source->LookupResultField;
                column->ValueType = source->ResultType;
                break;
            case 3:
                column->SourceKind = 3;
                column->FieldName = field ? field->FieldName : source->FieldName;
                column->ValueType = xvtText;
                break;
            default:
                column->SourceKind = 0;
                column->FieldName = field ? field->FieldName : source->FieldName;
                column->ValueType = field ? field->FieldType : xvtText;
                column->Decimals = field ? field->Decimals : 0;
                break;
            }
        }
        ReorderColumns();
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), QString(), true);
        return false;
    }
}
