/*
 * Gives an editing window its facts and decisions, and moves text between it and the current
 * record. BLOB columns go through the table's own BLOB calls, other fields through their text.
 * Writing an ordinary field does not post the record; that is up to the caller.
 */
#include "tableforms/MemoEdit.h"

#include "platform/db/DataSet.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

TMemoFieldInfo MemoFieldInfo(const TTblInfoBase& info, const QString& name)
{
    TMemoFieldInfo result;
    result.Alias = name;
    const TTblField* field = info.Fields.FindByName(name);
    // A field name wins over an equal alias of another field; among aliases the first one does.
    if (!field) {
        for (int i = 0; i < info.Fields.Count() && !field; ++i)
            if (info.Fields.GetItem(i)->Alias.compare(name, Qt::CaseInsensitive) == 0)
                field = info.Fields.GetItem(i);
    }
    // The result then has the asked name, no caption and no limit.
    if (!field)
        return result;
    result.Caption = field->Caption;
    result.MaxLength = field->Length;
    if (field->FieldType == 4 && (field->SubType == 133 || field->SubType == 135))
        result.MaxLength = 0;
    return result;
}

QString MemoStatusText(int length, int maxLength)
{
    QString text = QStringLiteral("Количество символов: ") + QString::number(length);
    if (maxLength > 0)
        text += QStringLiteral(" из ") + QString::number(maxLength);
    return text;
}

TMemoEscape MemoEscapeAction(bool canUndo, const QString& text, const QString& loaded)
{
    if (!canUndo)
        return TMemoEscape::Close;
    // Typing a letter and deleting it again leaves the text equal but undoable, which gives Undo.
    return text == loaded ? TMemoEscape::Undo : TMemoEscape::Ask;
}

QString ReadMemoField(TXTable& table, TField* field)
{
    if (!field)
        return QString();
    if (table.IsBlobColumn(field))
        return table.ReadBlobText(field);
    return field->AsString();
}

void WriteMemoField(TXTable& table, TField* field, const QString& text)
{
    if (!field)
        return;
    if (table.IsBlobColumn(field)) {
        table.WriteBlobText(field, text);
        return;
    }
    // A record being inserted already takes values, so Edit is called just in the other states.
    if (table.State() != dsEdit && table.State() != dsInsert)
        table.Edit();
    field->SetAsString(text);
}
