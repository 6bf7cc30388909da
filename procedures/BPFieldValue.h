#pragma once
// A data set field's value as a procedure variable holds it.
#include "common/SysUtils.h"
#include "platform/db/DataSet.h"
#include "procedures/BPVar.h"

// Numbers, logicals and dates by their kind; false, with the variable
// untouched, for a field of another kind, which each caller reads its own way.
inline bool ReadTypedFieldValue(TField& field, xVar& result)
{
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: result.AssignInt(field.AsInteger()); return true;
    case ftBoolean: result.AssignBool(field.AsBoolean()); return true;
    case ftFloat:
    case ftBCD:
    case ftCurrency: result.AssignDouble(field.AsFloat()); return true;
    case ftDate:
    case ftTime:
    case ftDateTime:
        result.AssignDate(field.IsNull() ? TDateTime(0) : DateTimeFromQDateTime(field.AsDateTime()));
        return true;
    default: return false;
    }
}
