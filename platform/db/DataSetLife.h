#pragma once
// Whether a data set still exists, for holders that only point at it (the
// objects of a running procedure): the token expires when the data set is
// destroyed. The data set keeps no token until one is asked for.
#include <memory>

class TDataSet;

std::weak_ptr<const void> DataSetLifeToken(const TDataSet* dataSet);
// Called by the data set as it dies.
void ExpireDataSetLifeToken(const TDataSet* dataSet);
