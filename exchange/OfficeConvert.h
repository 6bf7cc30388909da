#pragma once
// Workbook formats this program does not write itself (.xls) go through
// LibreOffice run headless: the file converted in a folder of its own,
// with a profile of its own, the result read whole.
#include <QByteArray>
#include <QString>

// "soffice" (else "libreoffice") on the search path; empty when none.
QString SpreadsheetOffice();

// The message for a format that needs LibreOffice where there is none.
QString NoSpreadsheetOfficeText(const QString& format);

// The bytes of the file converted into the format ("xls", "xlsx", "csv"; the
// format may carry LibreOffice's filter options after a ":").
// Raises Exception when LibreOffice is missing, fails or makes no file,
// naming the user's file shown when given; what LibreOffice said goes to
// the log.
QByteArray ConvertWithOffice(const QByteArray& bytes, const QString& fromExtension, const QString& format,
                             const QString& shown = QString());
