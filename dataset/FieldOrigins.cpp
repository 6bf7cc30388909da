#include "dataset/FieldOrigins.h"

#include "platform/db/DataSet.h"

TFieldOrigin FieldOriginOf(const TField* field)
{
    if (!field)
        return TFieldOrigin::Data;
    const auto* origins = dynamic_cast<const IFieldOrigins*>(field->DataSet());
    return origins ? origins->FieldOrigin(field) : TFieldOrigin::Data;
}
