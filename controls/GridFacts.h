#pragma once
// The columns of a grid as its owner hands them to the print menu, the grid
// print and the exports.
#include "tableforms/GridOwner.h"

#include <vector>

class TXCustomDBGrid;

// In column order; the table-form column is known for a table-form grid.
std::vector<TGridColumnFacts> GridColumnFacts(TXCustomDBGrid& grid);
