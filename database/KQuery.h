#pragma once
// The framework's query and update object over the data-access layer; the
// table data set and the table query build on them.
#include "platform/db/DataSet.h"

class TKQuery : public TQuery {
public:
    TKQuery() = default;
};

class TKUpdateSQL : public TUpdateSQL {
public:
    TKUpdateSQL() = default;
};
