#pragma once
// The .xlsx file of a workbook in memory, written by libxlsxwriter.
#include <QString>

class TWorkbookModel;

// Writes the workbook into a temporary file beside the target and renames
// it over the target, so that a failed save leaves an existing file whole.
// One cell format per distinct style in use, each on the workbook's
// default font unless the style names its own. Raises Exception with the
// path and the reason when the file cannot be written.
void WriteXlsxFile(const TWorkbookModel& book, const QString& path);
