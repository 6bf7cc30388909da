#pragma once
// Helpers of the report build that columns and total items share.
#include <QString>

// The report value type of a data-set field type: 0 number, 1 text, 2 date,
// 3 logical.
int ReportValueType(int fieldType);
// A cell's number text: the general 15-digit form for the format ";;",
// otherwise the format's sections (positive;negative;zero).
QString FormatReportNumber(const QString& format, double number);
