#pragma once
// The data-set field that a description field becomes, by the conversion
// row of its server: the platform's field type and size. The platform's
// data sets make their fields from the result's columns, so the field is
// given as its definition.
#include "platform/db/DataSet.h"

#include <QString>

class TServerStoredObject;
class TTblField;

struct TPlatformFieldDef {
    QString Name;
    TFieldType Type = ftUnknown;
    int Size = 0;
    bool Graphic = false;  // a picture column of a table data set
};

// The owner is the data set the field is for (may be none). Raises "Не
// задана длина поля " + name for a text or bytes field without length and
// "Не определён тип поля для конвертации" for a row of no field type.
TPlatformFieldDef CreatePlatformField(const TServerStoredObject& server, const TTblField& field,
                                      const TDataSet* owner);
