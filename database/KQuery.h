#pragma once
// The framework's query and update object over the data-access layer; the
// table data set and the table query build on them.
#include "platform/db/DataSet.h"

// The query of every plain query of the system. Its cursor reads the whole
// result while it opens, so that a statement the server refuses fails in
// Open and never at a later move; an empty result opens at its beginning.
class TKQuery : public TQuery {
public:
    TKQuery() = default;
};

class TKUpdateSQL : public TUpdateSQL {
public:
    TKUpdateSQL() = default;
};
