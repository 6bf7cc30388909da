/*
 * Turns the value of a control or field into the key value a choice window positions on. The
 * constructor and SetKey both go through SetValueFrom, which turns away empty input and converts
 * text to an integer on request; SetKey first looks up the key field's type to decide on that
 * conversion. Exceptions raised in either setter are shown and come back as false.
 */
#include "tableforms/PositionParams.h"

#include "common/MessageBox.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

TPositionParams::TPositionParams(const TMValue& source, const QString& fieldAlias, bool integer)
{
    if (SetValueFrom(source, integer))
        FieldAlias = fieldAlias;
}

bool TPositionParams::SetValueFrom(const TMValue& source, bool integer)
{
    try {
        if (source.IsEmptyOrNull() || source.AsString().trimmed().isEmpty())
            return false;
        if (integer && source.GetType() != vtInteger) {
            bool ok = false;
            // The text " 42 " gives 42, while "4.5" fails and leaves KeyValue as it was.
            const int value = source.AsString().trimmed().toInt(&ok);
            if (!ok)
                return false;
            KeyValue = TMValue(value);
        } else {
            KeyValue = source;
        }
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

bool TPositionParams::SetKey(const TMValue& source, const QString& tfAlias, const QString& keyField)
{
    try {
        const TTfItemPtr item = GlobalTfMan().FindItem(tfAlias);
        if (!item)
            throw ETfError::ResFmt(TFS_NoTfInfo, tfAlias);
        TTblInfo table;
        if (!GlobalTblMan().FillTblInfo(item->TblAlias, table, 0))
            return false;
        const TTblField* field = static_cast<const TTblInfoBase&>(table).FindField(keyField);
        if (!field || (field->FieldType != 0 && field->FieldType != 1))
            return false;
        if (!SetValueFrom(source, field->FieldType == 0))
            return false;
        // Set last, so a refused value leaves the former key field in place.
        KeyField = keyField;
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
