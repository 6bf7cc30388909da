#include "screenforms/PlaceFieldWrite.h"

#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "screenforms/MasOb.h"
#include "tables/XTable.h"

void WritePlaceValueToField(TMasOb& places, const TMesto& place, TDataSet* choice, const TMValue& value)
{
    (void)choice;
    TXTable* table = places.DataSet;
    TField* field = table && !place.Name.FieldName.isEmpty() ? table->FindField(place.Name.FieldName) : nullptr;
    if (!field)
        return;
    const bool started = table->State() == dsBrowse;
    const bool readOnly = field->ReadOnly;
    try {
        if (started)
            table->Edit();
        field->ReadOnly = false;
        SetFieldValue(field, value);
    } catch (...) {
        field->ReadOnly = readOnly;
        if (started && table->State() != dsBrowse)
            table->Cancel();
        throw;
    }
    field->ReadOnly = readOnly;
}
