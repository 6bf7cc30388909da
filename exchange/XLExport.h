#pragma once
// The workbook format that every Excel output writes and the sheet limits of
// both formats. No spreadsheet program is asked: the version is the one of
// the format this program writes.
#include <QString>

// The format version written: 16, the .xlsx workbook.
constexpr int WrittenExcelVersion = 16;

// The major version in a spreadsheet class text such as
// "Excel.Application.16": of its last three characters, the (at most) two
// after the first point, or the first two when there is no point; 0 when
// the text is empty or no number.
int ExcelVersionFromClassText(const QString& classText);
// The version of the format written (WrittenExcelVersion).
int GetExcelVersion();

// Raise Exception when the row (column) lies outside the sheet: 65536 rows
// and 256 columns in the old format, 1048576 and 16384 otherwise.
void CheckExcelRow(bool oldFormat, int row);
void CheckExcelColumn(bool oldFormat, int column);

constexpr int OldFormatRows = 65536;
constexpr int OldFormatColumns = 256;
constexpr int XlsxRows = 1048576;
constexpr int XlsxColumns = 16384;
