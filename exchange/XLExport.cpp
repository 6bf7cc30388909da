/*
 * Turns a class text into a major version and guards sheet bounds: the checks return silently for
 * a position that fits and raise Exception otherwise.
 */
#include "exchange/XLExport.h"

#include "platform/Exception.h"

int ExcelVersionFromClassText(const QString& classText)
{
    if (classText.isEmpty())
        return 0;
    const QString tail = classText.right(3);
    const int point = tail.indexOf(QLatin1Char('.'));
    // "Excel.Application.16" leaves ".16" and gives 16; a text ending in "n.8" has its point
    // second and gives 8.
    const QString digits = point >= 0 ? tail.mid(point + 1, 2) : tail.left(2);
    bool ok = false;
    const int version = digits.toInt(&ok);
    return ok ? version : 0;
}

int GetExcelVersion()
{
    return WrittenExcelVersion;
}

void CheckExcelRow(bool oldFormat, int row)
{
    if (row < 1)
        throw Exception(QStringLiteral("Неверный номер строки (%1)").arg(row));
    // Tested before the wider limit, so row 2000000 in the old format is refused with 65536 in the
    // message, not 1048576.
    if (oldFormat && row > OldFormatRows)
        throw Exception(QStringLiteral("Количество строк должно быть меньше или равно %1").arg(OldFormatRows));
    if (row > XlsxRows)
        throw Exception(QStringLiteral("Количество строк должно быть меньше или равно %1").arg(XlsxRows));
}

void CheckExcelColumn(bool oldFormat, int column)
{
    if (column < 1)
        throw Exception(QStringLiteral("Неверный номер колонки (%1)").arg(column));
    if (oldFormat && column > OldFormatColumns)
        throw Exception(QStringLiteral("Количество колонок должно быть меньше или равно %1").arg(OldFormatColumns));
    if (column > XlsxColumns)
        throw Exception(QStringLiteral("Количество колонок должно быть меньше или равно %1").arg(XlsxColumns));
}
