#pragma once
// Where a choice window is to stand when it opens: the record whose key
// field holds the value.
#include "common/MValue.h"

#include <QString>

class TPositionParams {
public:
    TPositionParams() = default;
    TPositionParams(const QString& fieldAlias, const QString& keyField, const TMValue& keyValue)
        : FieldAlias(fieldAlias), KeyField(keyField), KeyValue(keyValue)
    {
    }
    // The alias is kept only when the source gave a value.
    TPositionParams(const TMValue& source, const QString& fieldAlias, bool integer);

    // The value of a control or field; with the integer flag its trimmed text
    // must read as an integer. False for no value or an empty one.
    bool SetValueFrom(const TMValue& source, bool integer);
    // The key field of the form's table, numeric or character; a numeric
    // one takes the value as an integer. False, shown, when the form, the
    // field or the value does not fit.
    bool SetKey(const TMValue& source, const QString& tfAlias, const QString& keyField);

    // The alias of the key field in the data set's table description; the
    // choice window sets KeyField from it.
    QString FieldAlias;
    // The physical key field.
    QString KeyField;
    TMValue KeyValue;
};
