#include "dataset/FieldOrigins.h"

#include "platform/db/DataSet.h"

#include <typeinfo>

namespace {
// Asked for every field of every record a filter tries: the cast is kept
// for the last data set asked, and taken again when the address holds an
// object of another class.
const IFieldOrigins* OriginsOf(const TDataSet* dataSet)
{
    if (!dataSet)
        return nullptr;
    struct TLast {
        const TDataSet* DataSet = nullptr;
        const std::type_info* Type = nullptr;
        const IFieldOrigins* Origins = nullptr;
    };
    thread_local TLast last;
    const std::type_info& type = typeid(*dataSet);
    if (last.DataSet != dataSet || last.Type != &type)
        last = {dataSet, &type, dynamic_cast<const IFieldOrigins*>(dataSet)};
    return last.Origins;
}
}  // namespace

TFieldOrigin FieldOriginOf(const TField* field)
{
    if (!field)
        return TFieldOrigin::Data;
    const IFieldOrigins* origins = OriginsOf(field->DataSet());
    return origins ? origins->FieldOrigin(field) : TFieldOrigin::Data;
}

const TField* ValueFieldOf(const TField* field)
{
    if (!field)
        return nullptr;
    const IFieldOrigins* origins = OriginsOf(field->DataSet());
    const TField* value = origins ? origins->ValueField(field) : field;
    return value ? value : field;
}
