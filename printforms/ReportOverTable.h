#pragma once
// A report template printed over a table form's table (its filter kept or
// lifted, the branch filter, the key restriction and the filter carried
// into the report) or over any data set, and the branch filter of reports.
#include <memory>

class TBranchFilter;
class TDataSet;
class TXReport;
class TXTable;

// None without a table, without the branch field in its description, with
// access by branches off, or when the working branch is "*" or no number.
std::unique_ptr<TBranchFilter> CreateBranchFilter(TXTable* table);

// Builds the report over the table (may be absent) and prints it.
void PrintReportOverTable(TXTable* table, TXReport& report);
// Builds the report over the data set, its position and controls kept, and
// prints it; a build error passes on.
void PrintReportOverDataSet(TDataSet* dataSet, TXReport* report);

// The question of a filtered table: 0 keep the filter, 1 lift it, −1
// cancelled; the choice dialog unless a test answers.
using TFilterQuestion = int (*)();
void SetReportFilterQuestion(TFilterQuestion question);
