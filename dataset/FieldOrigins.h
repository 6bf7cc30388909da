#pragma once
// Where the value of a data-set field comes from, as the metadata-driven
// data set tells it: conditions over a field that the server does not
// compute can only be tested on the client. A data set that does not answer
// holds fields of its table only.
class TField;

enum class TFieldOrigin {
    Data,             // a column of the table
    ServerCalculated, // a calculated field computed in the query
    ClientComputed,   // a calculated or lookup field the client computes
};

class IFieldOrigins {
public:
    virtual ~IFieldOrigins() = default;
    virtual TFieldOrigin FieldOrigin(const TField* field) const = 0;
};

// The origin of a field of any data set.
TFieldOrigin FieldOriginOf(const TField* field);
