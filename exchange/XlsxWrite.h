#pragma once
// The .xlsx file of a workbook in memory, written by libxlsxwriter.
#include <QString>

#include <memory>

class TWorkbookModel;
class TXlsxPackage;

// Writes the workbook whole (platform/WholeFile.h): into an unseen file
// beside the target, every result of the library checked and the finished
// archive read back before it takes the target's name, so that a failed
// save leaves an existing file as it was.
// One cell format per distinct style in use, each on the workbook's
// default font unless the style names its own. Raises Exception with the
// path and the reason when the file cannot be written.
void WriteXlsxFile(const TWorkbookModel& book, const QString& path);

// The same workbook written straight into the path, as the library writes
// it: no unseen file and no check of the archive. What the whole save costs
// is measured against it; a save for the user goes through WriteXlsxFile.
void WriteXlsxFileInPlace(const TWorkbookModel& book, const QString& path);

// The workbook's sheets this program filled (sheets known from an existing
// file by name only are left out) as the bytes of an .xlsx file, written
// in a private temporary folder. Raises Exception naming the file shown,
// the user's file that the bytes are for.
QByteArray WriteXlsxBytes(const TWorkbookModel& book, const QString& shown);

// The same as a package in memory, its sheet parts put in and not yet
// packed: for an existing workbook that takes the sheets (SpliceXlsxSheets).
std::unique_ptr<TXlsxPackage> WriteXlsxPackage(const TWorkbookModel& book, const QString& shown);

// An .xlsx archive's bytes written whole as the file, read back before
// they take its name. Raises Exception with the path and the reason.
void WriteWorkbookBytes(const QByteArray& bytes, const QString& path);
