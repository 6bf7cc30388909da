/*
 * Copies the records of a grid's data set into a worksheet held in memory, and works out the file
 * and sheet names for such exports. ExportGridToExcel opens or creates the workbook and picks the
 * sheet, WriteGridSheet empties and fills it, and the workbook is then saved and shown. Records
 * pass through a buffer of 500 rows: CellValue makes typed cells, FormatRows sets the number
 * formats, and the block goes to the sheet at once. The reading moves the data set's own cursor,
 * so its controls are disabled meanwhile and its bookmark is restored after a finished run.
 */
#include "exchange/GridExcel.h"

#include "common/SysUtils.h"
#include "database/ConfigDB.h"
#include "database/DatFilePath.h"
#include "exchange/OleSheet.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// The buffer, the row arithmetic and the progress count in WriteGridSheet all rest on this block
// size.
constexpr int BlockRows = 500;
// Characters.
constexpr double ColumnWidth = 8.33;
// Points.
constexpr double RowHeight = 12.75;
constexpr double CaptionRowHeight = 35;
// Day 0 of the sheet's serial numbers: 1 January 1900 becomes 2 and 1 March 1900 becomes 61.
const QDate SerialEpoch(1899, 12, 30);

// The sheet column's number format: numbers stay numbers and dates dates,
// in the grid's own format where the column has one. Empty: none is set
// (a date-time cell then takes a date format by its value).
QString NumberFormatOf(TFieldType type, const QString& display, const QString& thousands, const QString& decimal)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        return display.isEmpty() ? QStringLiteral("0") : display;
    case ftFloat:
    case ftCurrency:
        // With a comma and a point as separators this gives #,##0.00.
        return display.isEmpty() ? QStringLiteral("#") + thousands + QStringLiteral("##0") + decimal + QStringLiteral("00")
                                 : display;
    case ftBCD:
        // Shown in full, as the grid shows it.
        return display;
    case ftDate:
        return display.isEmpty() ? ShownDateFormat(false) : SheetDateFormat(display);
    case ftTime:
        return display.isEmpty() ? QStringLiteral("hh:mm:ss") : SheetDateFormat(display);
    case ftDateTime:
        return display.isEmpty() ? QString() : SheetDateFormat(display);
    default:
        return QStringLiteral("@");
    }
}

// Smallint to currency: the number types.
static_assert(ftInteger == ftSmallint + 1 && ftLargeint == ftSmallint + 2 && ftFloat == ftSmallint + 3 &&
              ftBCD == ftSmallint + 4 && ftCurrency == ftSmallint + 5);
// The range test holds because the assertion above fixes the six number types as neighbours.
bool IsNumberField(TFieldType type)
{
    return type >= ftSmallint && type <= ftCurrency;
}

// Whole days from the epoch plus the time as a fraction of a day's 86400000 milliseconds: noon on
// 2 January 1900 gives 3 + 0.5 = 3.5.
double Serial(const QDateTime& at)
{
    return double(SerialEpoch.daysTo(at.date())) + double(at.time().msecsSinceStartOfDay()) / 86400000.0;
}

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The value kinds the sheet takes as numbers.
bool IsNumberValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Whether the field's edit text would be empty, told from its value where
// that is certain without formatting it: numbers and logicals always show
// a text, a text is its own.
bool EditTextEmpty(TFieldType type, const QVariant& v)
{
    // Null comes first, since the type checks below would call a null number or logical non-empty.
    if (v.isNull())
        return true;
    switch (type) {
    case ftFloat:
    case ftBCD:
    case ftCurrency:
    case ftBoolean:
        return false;
    case ftDate:
        if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
            return false;
        break;
    case ftTime:
        if (v.typeId() == QMetaType::QTime && v.toTime().isValid())
            return false;
        break;
    case ftDateTime:
        if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
            return false;
        break;
    default:
        if (v.typeId() == QMetaType::QString)
            return static_cast<const QString*>(v.constData())->isEmpty();
        if (IsNumberValue(v) || v.typeId() == QMetaType::Bool)
            return false;
    }
    return FieldValueText(type, v).isEmpty();
}

// The sheet's calendar starts in 1900: an earlier day goes as the text the
// grid shows, a date-time with its time of day. The sheet's false 29
// February 1900 is the writer's to step over: it takes calendar dates, so
// January and February 1900 need no shift.
bool BeforeSheetCalendar(const QDate& day)
{
    return day.isValid() && day < QDate(1900, 1, 1);
}

// Text for a day the sheet cannot hold as a number. The column's own format wins, and withTime
// then has no say. Otherwise the day comes first: with a dot as separator, 5 March 1812 at 08:30
// becomes 05.03.1812 08:30:00.
TSheetValue EarlyText(const QDateTime& at, bool withTime, const QString& display, const QString& dateSeparator)
{
    if (!display.isEmpty())
        return TSheetValue::OfText(FormatDateTime(display, DateTimeFromQDateTime(at)));
    const QDate day = at.date();
    QString text = TwoDigits(day.day()) + dateSeparator + TwoDigits(day.month()) + dateSeparator +
                   QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0'));
    // The grid leaves out midnight, as it does for any date-time.
    if (withTime && at.time() != QTime(0, 0))
        text += u' ' + at.time().toString(QStringLiteral("hh:mm:ss"));
    return TSheetValue::OfText(text);
}

// Chooses the cell's kind from the field type and the value. The column must have a field, which
// WriteGridSheet checks before the call. The order of tests matters: date-time fields come first,
// so that the 1900 limit applies to them whatever kind of value arrives, then null, then numbers,
// and the rest goes by the value's own kind.
TSheetValue CellValue(const TGridExcelColumn& column, const QVariant& v, const QString& dateSeparator)
{
    const TField& field = *column.Field;
    if (field.DataType() == ftDateTime && !v.isNull()) {
        const QDateTime at = v.toDateTime();
        if (BeforeSheetCalendar(at.date()))
            return EarlyText(at, true, column.DisplayFormat, dateSeparator);
        return TSheetValue::OfDate(Serial(at));
    }
    if (v.isNull())
        return {};
    if (IsNumberValue(v))
        return TSheetValue::OfNumber(v.toDouble());
    // A decimal the driver hands over as its text is still a number.
    if (IsNumberField(field.DataType())) {
        bool ok = false;
        const double number = v.toDouble(&ok);
        // Texts such as "nan" and "inf" also convert to a double; this test sends them on to be
        // written as text.
        if (ok && std::isfinite(number))
            return TSheetValue::OfNumber(number);
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        if (BeforeSheetCalendar(v.toDate()))
            return EarlyText(QDateTime(v.toDate(), QTime(0, 0)), false, column.DisplayFormat, dateSeparator);
        return TSheetValue::OfDate(double(SerialEpoch.daysTo(v.toDate())));
    case QMetaType::QDateTime:
        if (BeforeSheetCalendar(v.toDateTime().date()))
            return EarlyText(v.toDateTime(), true, column.DisplayFormat, dateSeparator);
        return TSheetValue::OfDate(Serial(v.toDateTime()));
    case QMetaType::QTime:
        // A time alone is a fraction of a day: 06:00 gives 0.25.
        return TSheetValue::OfDate(double(v.toTime().msecsSinceStartOfDay()) / 86400000.0);
    default:
        return TSheetValue::OfText(FieldValueText(field.DataType(), v));
    }
}

// Every line of the area in the weight, then the inner lines in their own.
void DrawBorders(TWorksheetModel& sheet, const TSheetArea& a, TBorderWeight outer, bool innerColumns,
                 bool innerRows, TBorderWeight inner)
{
    // The outer weight goes on all four edges of the cells first, so that the inner calls can
    // overwrite what lies between them.
    for (TCellProperty p : {TCellProperty::BorderLeft, TCellProperty::BorderRight, TCellProperty::BorderTop,
                            TCellProperty::BorderBottom})
        sheet.SetProperty({a}, p, outer);
    // A line between two cells is the right edge of one and the left edge of the other, so both
    // are set. For columns 2 to 4 that is the left edges of 3 and 4 and the right edges of 2 and
    // 3.
    if (innerColumns && a.Col2 > a.Col1) {
        sheet.SetProperty({{a.Row1, a.Col1 + 1, a.Row2, a.Col2}}, TCellProperty::BorderLeft, inner);
        sheet.SetProperty({{a.Row1, a.Col1, a.Row2, a.Col2 - 1}}, TCellProperty::BorderRight, inner);
    }
    if (innerRows && a.Row2 > a.Row1) {
        sheet.SetProperty({{a.Row1 + 1, a.Col1, a.Row2, a.Col2}}, TCellProperty::BorderTop, inner);
        sheet.SetProperty({{a.Row1, a.Col1, a.Row2 - 1, a.Col2}}, TCellProperty::BorderBottom, inner);
    }
}

// The type formats over rows of the output columns: the spreadsheet sets
// them on whole columns; here the rows written carry them, set before the
// values so that texts stay texts.
void FormatRows(TWorksheetModel& sheet, const std::vector<QString>& formats, int column, int row1, int row2)
{
    for (size_t i = 0; i < formats.size(); ++i)
        if (!formats[i].isEmpty())
            sheet.SetTextProperty({{row1, column + int(i), row2, column + int(i)}}, TCellProperty::NumberFormat,
                                  formats[i]);
}

}  // namespace

// Lays out title, captions and records from the chosen cell. j is the index of the current record,
// k the records in the unfinished block and d the blocks already written, so a record sits at
// buffer row j - 500 * d. The data set ends past its last record, or on the one where the callback
// stopped the run; restoring its position is the caller's part.
bool WriteGridSheet(const TGridExcelSource& source, const TGridExcelChoice& choice, TOleSheet& ole,
                    const TGridExcelProgress& progress, const TGridExcelRowsDone& rowsDone)
{
    TWorksheetModel& sheet = *ole.Worksheet;
    const int n = int(source.Columns.size());
    const int r0 = std::max(choice.Row, 1);
    const int c0 = std::max(choice.Column, 1);
    const bool title = !choice.Title.isEmpty();
    // b counts the heading rows, 0 to 2; the first record goes to row r0 + b.
    const int b = (title ? 1 : 0) + (choice.ColumnHeads ? 1 : 0);
    const bool old = ole.OldFormat;
    const QChar localSeparator = FormatSettings().DateSeparator;
    const QString dateSeparator = localSeparator.isNull() ? QStringLiteral("/") : QString(localSeparator);

    // Emptied before the limits are checked, so a refusal leaves an empty sheet in memory. The
    // file is untouched, as ExportGridToExcel saves later.
    sheet.Clear();
    CheckExcelRow(old, r0);
    CheckExcelRow(old, r0 + b);
    CheckExcelColumn(old, c0);
    CheckExcelColumn(old, c0 + n - 1);

    if (title) {
        sheet.SetProperty({{r0, c0, r0, c0 + n - 1}}, TCellProperty::HorizontalAlignment, -4131);
    }
    // Heading rows hold texts as they stand.
    if (b > 0)
        sheet.SetTextProperty({{r0, c0, r0 + b - 1, c0 + n - 1}}, TCellProperty::NumberFormat,
                              QStringLiteral("@"));
    if (title)
        sheet.SetValue({r0, c0, r0, c0}, TSheetValue::OfText(choice.Title));
    std::vector<TSheetValue> block;
    // Refilling the buffer wipes the previous block, whose values would otherwise show again in
    // cells that are skipped as blank. Without columns it still holds one cell per row.
    auto freshBlock = [&] { block.assign(size_t(BlockRows) * size_t(std::max(n, 1)), TSheetValue()); };
    freshBlock();
    if (choice.ColumnHeads) {
        // The captions borrow the buffer's first row. Hidden columns keep their place with an
        // empty caption.
        for (int i = 0; i < n; ++i)
            if (source.Columns[i].Width > 1)
                block[i] = TSheetValue::OfText(QString(source.Columns[i].Title).replace(u';', u' '));
        sheet.SetValues({r0 + b - 1, c0, r0 + b - 1, c0 + n - 1}, block.data(), n, 1);
        freshBlock();
    }
    // Every column of the sheet first, then the output's own.
    sheet.DefaultColumnWidth = ColumnWidth;
    sheet.ColumnWidths.clear();
    sheet.DefaultRowHeight = RowHeight;
    // Pixels to characters: 65 pixels give 65 * 2 / 13 = 10. A hidden column stays in the sheet,
    // close to zero wide.
    for (int i = 0; i < n; ++i)
        sheet.ColumnWidths.insert(c0 + i, double(float(source.Columns[i].Width)) * 2.0 / 13.0);
    std::vector<QString> formats;
    for (const TGridExcelColumn& column : source.Columns)
        formats.push_back(column.Field ? NumberFormatOf(column.Field->DataType(), column.DisplayFormat,
                                                        ole.ThousandsSeparator, ole.DecimalSeparator)
                                       : QStringLiteral("@"));

    TDataSet* data = source.DataSet;
    int j = 0, k = 0, d = 0;
    bool cancelled = false;
    if (data) {
        data->First();
        while (!data->Eof()) {
            ++k;
            for (int i = 0; i < n; ++i) {
                const TGridExcelColumn& column = source.Columns[i];
                if (column.Width < 2 || !column.Field)
                    continue;
                // TextOf decides here whether the cell stays blank; the value written below still
                // comes from the field.
                if (column.TextOf ? column.TextOf(column.Field).isEmpty()
                                  : EditTextEmpty(column.Field->DataType(), column.Field->CurrentCell()))
                    continue;
                block[size_t(j - BlockRows * d) * size_t(n) + size_t(i)] =
                    CellValue(column, column.Field->CurrentCell(), dateSeparator);
            }
            // The callback gets the number of records already in the sheet, 0 for the first block
            // and 500 for the second. Stopping here drops the block that was just filled.
            if (k == BlockRows) {
                if (progress && !progress(BlockRows * d)) {
                    cancelled = true;
                    break;
                }
                // The block's last row: with r0 = 1 and b = 2 the first block fills rows 3 to 502.
                CheckExcelRow(old, BlockRows * (d + 1) + r0 + b - 1);
                const int first = BlockRows * d + r0 + b;
                FormatRows(sheet, formats, c0, first, first + BlockRows - 1);
                sheet.SetValues({first, c0, first + BlockRows - 1, c0 + n - 1}, block.data(), n, BlockRows);
                sheet.SetRowHeight(first, first + BlockRows - 1, RowHeight);
                // d and k change before j moves on, so record index 500 lands at buffer row 500 -
                // 500 * 1 = 0.
                ++d;
                k = 0;
                freshBlock();
            }
            data->Next();
            ++j;
        }
    }
    if (cancelled)
        return false;
    if (k > 0) {
        const int first = BlockRows * d + r0 + b;
        CheckExcelRow(old, first + k - 1);
        FormatRows(sheet, formats, c0, first, first + k - 1);
        sheet.SetValues({first, c0, first + k - 1, c0 + n - 1}, block.data(), n, k);
    }
    if (rowsDone)
        rowsDone();
    // For 1200 records under a title and captions from row 1: 500 * 2 + 1 + 2 + 200 - 1 = 1202.
    // Without headings and records the result is r0 - 1, and there is nothing to format.
    const int last = BlockRows * d + r0 + b + k - 1;
    if (n == 0 || last < r0)
        return true;

    const TSheetArea whole{r0, c0, last, c0 + n - 1};
    // Vertical alignment 2 is the centre.
    sheet.SetProperty({whole}, TCellProperty::VerticalAlignment, -4108);
    sheet.SetFontSize({whole}, 9);
    sheet.SetTextProperty({whole}, TCellProperty::FontName, QStringLiteral("MS Sans Serif"));
    sheet.SetRowHeight(r0, last, RowHeight);
    const int t = title ? 1 : 0;
    // The frame starts below the title, so a title alone gets none. Thin lines between rows need
    // more than one record.
    if (r0 + t <= last)
        DrawBorders(sheet, {r0 + t, c0, last, c0 + n - 1}, bwMedium, n > 1, j > 1, bwThin);
    if (choice.ColumnHeads) {
        const TSheetArea heads{r0 + b - 1, c0, r0 + b - 1, c0 + n - 1};
        DrawBorders(sheet, heads, bwMedium, n > 1, false, bwMedium);
        sheet.SetProperty({heads}, TCellProperty::Wrap, 1);
        sheet.SetProperty({heads}, TCellProperty::HorizontalAlignment, -4108);
        sheet.SetProperty({heads}, TCellProperty::Color, 12648447);
        // Has to follow the height set for the whole area above, which would otherwise shrink this
        // row again.
        sheet.SetRowHeight(heads.Row1, heads.Row1, CaptionRowHeight);
    }
    sheet.ActiveRow = sheet.ActiveColumn = 1;
    return true;
}

// Saving comes after the filling has finished, so a cancelled or failed filling never reaches the
// file. The caller owns the returned workbook.
std::unique_ptr<TOleSheet> ExportGridToExcel(const TGridExcelSource& source, const TGridExcelChoice& choice,
                                             const TGridExcelProgress& progress, bool show,
                                             const TGridExcelRowsDone& rowsDone)
{
    auto ole = std::make_unique<TOleSheet>();
    const QString path = choice.FileName.isEmpty() ? QString() : ExcelFilePath(choice.FileName);
    if (!path.isEmpty() && QFileInfo::exists(path) && !choice.ReplaceFile) {
        ole->OpenWorkbook(path);
        const int count = ole->GetSheetCount();
        int found = 0;
        for (int i = 1; i <= count && !found; ++i)
            if (ole->GetSheetName(i) == choice.SheetName)
                found = i;
        if (!found) {
            ole->AddSheets(count + 1, 1);
            found = count + 1;
            ole->RenameSheet(found, choice.SheetName);
        }
        // The filling goes to the active sheet, so the choice is made before WriteGridSheet runs.
        ole->ActivateSheet(found);
    } else if (!choice.SheetName.isEmpty()) {
        ole->RenameSheet(1, choice.SheetName);
    }
    TWorkbookModel& book = *ole->Workbook;
    book.DefaultFontName = QStringLiteral("MS Sans Serif");
    book.DefaultFontSize = 9;
    TDataSet* data = source.DataSet;
    if (data)
        data->DisableControls();
    const TBookmark mark = data ? data->GetBookmark() : 0;
    bool finished = false;
    try {
        finished = WriteGridSheet(source, choice, *ole, progress, rowsDone);
    } catch (...) {
        // Each way out enables the controls once, to match the single call that disabled them.
        if (data)
            data->EnableControls();
        throw;
    }
    // After a cancelled run the cursor stays where the reading stopped.
    if (finished && data && data->RecordCount() > 0)
        data->GotoBookmark(mark);
    if (data)
        data->EnableControls();
    if (!finished)
        return {};
    if (!path.isEmpty()) {
        // The event tells of a file that exists.
        if (ole->SaveWorkbook(path) && !source.SourceName.isEmpty())
            if (IConfigOperator* op = TService<IConfigOperator>::Find())
                op->WriteEvent(QStringLiteral("Выгрузка в Excel"), source.SourceKind + source.SourceName);
    }
    // Also reached when the save answered false: the workbook is still shown and returned.
    if (show)
        ole->SetVisible(true);
    return ole;
}

// ---- file rules

QString EnsureExcelExtension(const QString& text, int version)
{
    // The suffix is what follows the last dot: "book.XLS" stays as it is, while "sales.2024"
    // becomes "sales.2024.xlsx" from version 12 on.
    const QString ext = QFileInfo(text).suffix().toUpper();
    if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
        return text;
    return text + (version >= 12 ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}

QString SheetNamePrefix(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) >= u'0' && text.at(i) <= u'9')
            return text.left(i);
    return text;
}

// A prefix that differs from the name means a digit was found: "Лист3" gives "Лист 1", while
// "Итоги" leaves the current text.
QString ProposedSheetName(const QString& firstSheet, const QString& current)
{
    const QString prefix = SheetNamePrefix(firstSheet);
    return prefix != firstSheet ? prefix.trimmed() + QStringLiteral(" 1") : current;
}

// Each quote is handled by itself, so a name with just one of them works too. A lone quote gives
// an empty name.
QString StripFileQuotes(const QString& name)
{
    QString s = name;
    if (s.startsWith(u'"'))
        s.remove(0, 1);
    if (s.endsWith(u'"'))
        s.chop(1);
    return s;
}

// A colon anywhere counts as a drive and two backslashes in a row anywhere as a network name; the
// rest is left to the platform's own rule.
bool IsRelativeFileName(const QString& name)
{
    return !name.contains(u':') && !name.contains(QLatin1String("\\\\")) && !QDir::isAbsolutePath(name);
}

// The export folder is joined as it stands, so it has to end in a separator: "/out/" and "a.xlsx"
// give "/out/a.xlsx". A relative export folder is then placed after the current one. An empty name
// stays empty.
QString PlaceExportFile(const QString& name, const QString& exportDir, const QString& currentDir)
{
    QString s = name;
    if (s.isEmpty())
        return s;
    if (!s.contains(u'\\') && !s.contains(u'/') && !exportDir.isEmpty())
        s = exportDir + s;
    if (IsRelativeFileName(s))
        s = QDir(currentDir).filePath(s);
    return s;
}

TExistingExcelFile ExistingExcelFileAction(int mode)
{
    switch (mode) {
    case 0:
        return TExistingExcelFile::Use;
    case 1:
        return TExistingExcelFile::Renumber;
    case 2:
        return TExistingExcelFile::Replace;
    default:
        return TExistingExcelFile::Keep;
    }
}

QString ExcelFilePath(const QString& name)
{
    return IsRelativeFileName(name) ? QDir(DatFolder()).absoluteFilePath(name) : name;
}

namespace {
// Shared by the two functions below, so that one drops what the other registered.
const QString kModule = QStringLiteral("XLExport");
}

// The default "0" is the mode that ExistingExcelFileAction turns into Use.
void DeclareExcelExportParams()
{
    TConfigDB& db = ConfigDB();
    db.RegisterOnce(db.ModuleDescripts(kModule, [](TDescriptList& list) {
        list.Add(std::make_unique<TDescript>(QStringLiteral("cfg_ExcExpMode"),
                                             QStringLiteral("Режим выгрузки в существующий файл Excel"), cfgInteger,
                                             false, QStringLiteral("0")));
    }));
}

void ReleaseExcelExportParams()
{
    ConfigDB().DropModuleDescripts(kModule);
}
