#pragma once
// The search of a data set's records on the client: from the first record
// (or the one after the current) to the first that the group accepts.
#include "filters/CondGroup.h"

// True when a record matched (the data set stands on it); otherwise the data
// set is back on the record it started from.
bool SearchRecords(TDataSet& dataSet, TCondGroup& group, bool first);
