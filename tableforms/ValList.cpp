/*
 * Lets the user pick one line of a value list and puts its value into a holder text or a data-set
 * field. A described field's list is split into lines and takes the same route as a ready list:
 * the chosen line is reduced to its value, and a field gets it through the routine that checks the
 * length and opens the record. That routine throws on refusal; the two choosing functions turn an
 * exception into a message box and a "nothing chosen" answer.
 */
#include "tableforms/ValList.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "filters/CondGroup.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tables/DataSetUtils.h"
#include "tables/XTable.h"

#include <QRegularExpression>

#include <algorithm>

void WriteValListValue(TField& field, const QString& value)
{
    TDataSet* dataSet = field.DataSet();
    if (!dataSet)
        throw Exception(QStringLiteral("Поле '%1' не связано с набором данных").arg(field.FieldName()));
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (table) {
        const TTblField* described = table->GetTblField(&field);
        // Tested before the data set is touched, so a refusal leaves no appended record behind. A
        // value of 12 characters for a field of length 10 is refused, one of exactly 10 passes.
        if (described && described->FieldType == 1 && described->Length < value.size())
            throw Exception(QStringLiteral("Размер поля '") + described->Caption + QStringLiteral("' равен ") +
                            QString::number(described->Length) +
                            QStringLiteral(",\nчто недостаточно для выбранного значения.\n"
                                           "Размер поля следует увеличить до ") +
                            QString::number(value.size()));
    }
    // Bof and Eof together mean that there is no record to edit. The next test lets an inserting
    // data set through.
    if (dataSet->Bof() && dataSet->Eof() && dataSet->State() != dsInsert)
        dataSet->Append();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    if (!table) {
        field.SetAsString(value);
        return;
    }
    if (table->SetGridEditing(true, &field)) {
        field.SetAsString(value);
        table->SetGridEditing(false, nullptr);
    }
}

int SelectFromValueList(const QStringList& lines, TField* field, TSelVals* holder, const QString& header,
                        int widthHint)
{
    if (!field && !holder)
        return -1;
    try {
        TValListRequest request;
        request.Lines = lines;
        request.Header = ParseValListHeader(header);
        request.WidthHint = widthHint;
        // The holder goes before the field when both are given: its text decides the preselected
        // row, and it alone receives the value.
        request.Selected = ValListPreselected(lines, holder ? holder->Text : field->AsString());
        const int chosen = TService<IValListWindow>::Get().Choose(request);
        // A row outside the list counts as nothing chosen, which keeps the index below in range.
        if (chosen < 0 || chosen >= lines.size())
            return -1;
        const QString value = ValListValue(lines[chosen]);
        if (holder)
            holder->Text = value;
        else
            WriteValListValue(*field, value);
        return chosen;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return -1;
    }
}

bool SelectFieldValueFromList(const TTblField& described, TField* field, TSelVals* holder)
{
    if (!HasValueList(&described))
        return false;
    // Without a field the answer is only that a list exists; no window opens, even with a holder.
    if (!field)
        return true;
    try {
        static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
        return SelectFromValueList(described.ValueList.split(lineBreak), field, holder, QString(), 0) >= 0;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
