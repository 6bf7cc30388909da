#include "dataset/FieldOrigins.h"

#include "platform/db/DataSet.h"

TFieldOrigin FieldOriginOf(const TField* field)
{
    if (!field)
        return TFieldOrigin::Data;
    const auto* origins = dynamic_cast<const IFieldOrigins*>(field->DataSet());
    return origins ? origins->FieldOrigin(field) : TFieldOrigin::Data;
}

const TField* ValueFieldOf(const TField* field)
{
    if (!field)
        return nullptr;
    const auto* origins = dynamic_cast<const IFieldOrigins*>(field->DataSet());
    const TField* value = origins ? origins->ValueField(field) : field;
    return value ? value : field;
}
