#pragma once
// Header items multiplied by a query: an item naming a stored query and a
// key field of the source stands for one item per row of the query, each
// keyed by the row's first field so that its column shows only the source
// records with that key value.
#include "reports/XRHeader.h"

class TDataSet;
class TXReport;

// False when a query could not be used; the level is changed in place.
bool ExpandQueryColumns(TXRHeaderLevel& level, TXReport& report, TDataSet* source, const TXColumnKeys* parentKeys);
// A generated copy of the item, right after it in its level, without the
// generated items below it.
TXRHeaderItem* CloneHeaderItem(TXReport& report, TXRHeaderItem& item);
