#pragma once
// The grid's standard report: the header and columns from the column
// choice, one report record per row of the data set, a totals row.
#include "printforms/GridPrintSetup.h"

#include <functional>

class TDataSet;
class TXReport;

// The header's top line (the user filter's readable text, or empty), the
// number column "N;п/п" when rows are numbered, one column per included
// entry; false (nothing added) when no column is chosen. The data set's
// position and controls are restored also after an error, which passes on.
// Progress hears the rows read every 50 rows.
bool FillGridReport(TXReport& report, TGridPrintSetup& setup, TDataSet& data, const QString& topLine,
                    const std::function<void(int rows)>& progress = {});

// "Не выбрано ни одной колонки для печати"
QString NoColumnMessage();
