/*
 * Turns cell selections and values into changes of a workbook model in memory, and that model into
 * xlsx or xls files. A selection sets Row1 to Col2, and the value calls that follow put their
 * value either into Buffer or straight into the sheet. Buffered rows reach the sheet when a
 * selected row falls past the block or in Finish, so with buffering on Finish has to run before
 * the workbook is saved or shown. A new workbook is written whole, while an opened one is merged
 * into the file's content at that moment. The Send calls beside the changes only note them in the
 * journal.
 */
#include "exchange/OleSheet.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "exchange/OfficeConvert.h"
#include "exchange/XlsxEdits.h"
#include "exchange/XlsxPackage.h"
#include "exchange/XlsxWrite.h"
#include "platform/FolderSteps.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/StandardFault.h"
#include "platform/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// The days of 1 January 1900 in the day count of dates.
constexpr double FirstSheetDay = 2.0;

// AddPageBreak refuses a further break once a sheet holds this many.
constexpr int MaxRowBreaks = 1023;
// Counted after "&" is doubled and with two characters added for the position code, so plain text
// may have at most 253.
constexpr int MaxHeaderLength = 255;

// Stands in the journal for the values of a whole buffer, which are not listed one by one.
const QString BlockText = QStringLiteral("<block>");

// The desktop's program for the file's type; false when the desktop names
// none, so that the user hears of it instead of waiting for a window.
bool OpenWithDesktop(const QString& path)
{
    // Without the opener nothing can be started, so the caller is told at once.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // The query for a default program is an extra check: where xdg-mime is absent it is skipped
    // and the opener is tried anyway.
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!mime.isEmpty()) {
        const bool old = QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
        QProcess query;
        query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                           old ? QStringLiteral("application/vnd.ms-excel")
                               : QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
        // Only a query that ended well with an empty answer proves that no program is set. A
        // timeout, a crash or an error code proves nothing, so the file is still handed to the
        // opener.
        if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
            query.readAllStandardOutput().trimmed().isEmpty())
            return false;
    }
    // The opener runs detached: true means that it was started, not that a window has appeared.
    return QProcess::startDetached(opener, {path});
}

// A name the spreadsheet takes for a sheet: 1 to 31 characters, none of
// []:*?/\ and no apostrophe at either end.
bool IsSheetName(const QString& name)
{
    // The length is counted in UTF-16 units, so a character outside the basic plane takes two of
    // the 31.
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\'')))
        return false;
    for (QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            return false;
    return true;
}

}  // namespace

// The version fixes the limits and habits of the object for its whole life, except that
// OpenWorkbook sets OldFormat anew from the file's extension.
TOleSheet::TOleSheet(int excelVersion) : ExcelVersion(excelVersion)
{
    ExcelApp = true;
    // Hiding returns before the workbook is touched, so it may run here while Workbook is still
    // null.
    SetVisible(false);
    Workbook = std::make_unique<TWorkbookModel>();
    Workbook->Sheets.push_back(Workbook->NewSheet());
    Worksheet = Workbook->Sheets.front();
    Workbook->DefaultFontName = DefaultFontName;
    Workbook->DefaultFontSize = DefaultFontSize;
    BufferFirstRow = 1;
    // The file's own notation: numbers written with "." and ",", addresses
    // listed with ";"; dates before the sheet's first day as the user
    // writes them.
    DecimalSeparator = QStringLiteral(".");
    ThousandsSeparator = QStringLiteral(",");
    DateSeparator = FormatSettings().DateSeparator;
    ListSeparator = QStringLiteral(";");
    if (ThousandsSeparator.startsWith(QChar(0xA0)))
        ThousandsSeparator[0] = u' ';
    // Handed to CheckExcelRow and CheckExcelColumn, which test rows and columns against the limits
    // of the old or the new format.
    OldFormat = excelVersion < 12;
    Excel2007Or2010 = excelVersion == 12 || excelVersion == 14;
    if (excelVersion == 12) {
        int slow = 0;
        // Version 12 alone reads this setting, and it counts when the read succeeds and gives a
        // value other than 0. SelectRange then keeps CurrentRange up to date even while values are
        // buffered.
        SlowBorders = ReadConfigInteger(QStringLiteral("kfg_RepSlow2007"), slow) && slow != 0;
    }
    CurrentRange = {};
    Row1 = Col1 = Row2 = Col2 = 0;
    Shown = false;
    // Counted once here: at zero the page setup calls return without a change for as long as the
    // object lives.
    PrinterCount = TService<IPrinterCount>::Get().Call();
}

TOleSheet::~TOleSheet() = default;

// Records the call and does nothing else. The caller has to change the model itself, so a new
// operation needs both steps, and without a journal the text is dropped.
void TOleSheet::Send(const QString& call)
{
    if (Journal)
        Journal->append(call);
}

// Each use of the workbook goes through here, or tests the pointer itself, because QuitExcel
// leaves it null.
TWorkbookModel& TOleSheet::Book()
{
    if (!Workbook)
        throw Exception(QStringLiteral("Книга Excel уже закрыта"));
    return *Workbook;
}

// Worksheet shares ownership of its sheet, so the pointer outlives DeleteSheets; the Deleted mark
// is what tells that the sheet has left the workbook. Book() comes first so that a closed workbook
// is reported as closed and not as a deleted sheet.
TWorksheetModel& TOleSheet::Sheet()
{
    Book();
    if (!Worksheet || Worksheet->Deleted)
        throw Exception(QStringLiteral("Лист удалён из книги Excel"));
    return *Worksheet;
}

// Positions count from 1 as in Excel, while Sheets and ActiveSheet count from 0. With three
// sheets, 1 to 3 pass, and 0 or 4 raises an exception.
std::shared_ptr<TWorksheetModel> TOleSheet::SheetAt(int position)
{
    TWorkbookModel& book = Book();
    if (position < 1 || position > int(book.Sheets.size()))
        throw Exception(QStringLiteral("Неверный номер листа (%1)").arg(position));
    return book.Sheets[position - 1];
}

// --- lifetime and visibility ---

void TOleSheet::SetVisible(bool show)
{
    const QString value = show ? QStringLiteral("True") : QStringLiteral("False");
    Send(QStringLiteral("DisplayAlerts = ") + value);
    Send(QStringLiteral("ScreenUpdating = ") + value);
    Send(QStringLiteral("Visible = ") + value);
    if (!show)
        return;
    // The lender is optional, so a null result is expected here and leads to the desktop's own
    // opener.
    IWorkbookOpener* opener = TService<IWorkbookOpener>::Find();
    auto open = [opener](const QString& path) { return opener ? opener->Call(path) : OpenWithDesktop(path); };
    // A saved workbook is shown from its file; without a program for it the
    // user is told once where it lies.
    if (!m_saved.isEmpty() && QFileInfo(m_saved).isFile()) {
        // Having no program is no failure here: the file exists and the user learns its path, so
        // the workbook counts as shown either way.
        if (!open(m_saved))
            ShowMessageBox(QStringLiteral("Книга Excel сохранена в файл:\n%1\n\nПрограмма электронных таблиц, "
                                          "которая открыла бы её, не найдена.")
                               .arg(QDir::toNativeSeparators(m_saved)),
                           QString(), MB_OK | MB_ICONINFORMATION);
        Shown = true;
        return;
    }
    // Built before the temporary file is created, so a fault in building leaves no file behind.
    const QByteArray bytes = BookBytes(m_opened);
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("Excel-XXXXXX.xlsx")));
    // The spreadsheet program reads the file after this method has returned, so the file must
    // outlive the QTemporaryFile object.
    file.setAutoRemove(false);
    // Cleared so that the message cannot pick up an error left by an earlier call.
    errno = 0;
    if (!file.open())
        throw Exception(QStringLiteral("Не удалось создать временный файл книги Excel:\n%1")
                            .arg(DeviceFaultText(file, errno, QStringLiteral("файл не создаётся"))));
    // The X's of the template get their final characters when the file is opened, so the name is
    // taken after that. The handle is then closed, as the bytes are written by path.
    const QString path = file.fileName();
    file.close();
    bool shown = false;
    try {
        WriteWorkbookBytes(bytes, path);
        shown = open(path);
    } catch (...) {
        // A copy that could not be written or opened is removed before the fault goes on to the
        // caller.
        RemoveFileNamed(path);
        throw;
    }
    if (!shown) {
        // Nobody reads the copy: it goes.
        RemoveFileNamed(path);
        throw Exception(QStringLiteral("Не удалось открыть книгу Excel программой электронных таблиц:\nпрограмма "
                                       "для файлов xlsx не найдена, книга не сохранена."));
    }
    Shown = true;
}

// Drops just the flag. The model stays usable, and a later QuitExcel returns at once without
// freeing it.
void TOleSheet::ReleaseExcel()
{
    ExcelApp = false;
}

// Does nothing after a release or an earlier quit. Otherwise the model is freed unsaved, and later
// calls that need the workbook raise the exception of Book().
void TOleSheet::QuitExcel()
{
    if (!ExcelApp)
        return;
    Send(QStringLiteral("DisplayAlerts = False"));
    Send(QStringLiteral("Quit"));
    ExcelApp = false;
    Worksheet.reset();
    Workbook.reset();
}

// Sends what still waits: queued properties first, then the buffered rows. The block ends at Row1,
// the row selected last, and not at the buffer's full height: with BufferFirstRow 501 and Row1
// 620, 120 rows go to the sheet.
void TOleSheet::Finish()
{
    ApplyAllPendingProperties();
    if (Buffering) {
        TSheetArea block{BufferFirstRow, BufferFirstColumn, Row1, BufferFirstColumn + BufferColumns - 1};
        Send(QStringLiteral("Range(\"%1\").Value = ").arg(AreaAddress(block)) + BlockText);
        if (block.Row2 < block.Row1)
            std::swap(block.Row1, block.Row2);
        // The buffer's own dimensions go along with the block, because the array holds more rows
        // than the part being written.
        Sheet().SetValues(block, Buffer.data(), m_bufferColumns, m_bufferRows);
    }
    TWorksheetModel& sheet = Sheet();
    Send(QStringLiteral("Cells(1, 1).Activate"));
    sheet.ActiveRow = sheet.ActiveColumn = 1;
    Send(QStringLiteral("ActiveWindow.ScrollRow = 1"));
    Send(QStringLiteral("ActiveWindow.ScrollColumn = 1"));
    if (PrinterCount > 0) {
        Send(QStringLiteral("ActiveSheet.DisplayPageBreaks = False"));
        // This is the workbook's active sheet, which can differ from Worksheet: AddSheets moves
        // the one and leaves the other.
        TWorkbookModel& book = Book();
        book.Sheets[book.ActiveSheet]->DisplayPageBreaks = false;
    }
}

// --- workbook files and sheets ---

namespace {

// Decided by the extension alone, in either letter case; the content is not looked at.
bool IsOldFormatFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
}

// An existing workbook as .xlsx bytes: an .xls one through LibreOffice.
QByteArray ReadWorkbookFile(const QString& path)
{
    // A folder or a device in its place is told as the writers tell it.
    if (!QFileInfo(path).isFile())
        CheckPlainFileTarget(path);
    // It is held whole, with the workbook written from it.
    const qint64 bound = ZipFileBound();
    // Receives the whole file or nothing: passing the bound is reported with the size in
    // megabytes, other read faults with their cause.
    QByteArray bytes;
    try {
        bytes = ReadPlainFileBytes(path, bound);
    } catch (const EFileRead& e) {
        if (e.Error() == EFBIG)
            throw Exception(QStringLiteral("Книга Excel \"%1\" слишком велика: она больше %2 МБ, которые программа "
                                           "может сейчас отвести на книгу.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(Megabytes(bound)));
        throw Exception(QStringLiteral("Файл \"%1\" не читается: %2").arg(QDir::toNativeSeparators(path), e.Cause()));
    }
    if (!IsOldFormatFile(path))
        return bytes;
    // Asked before the conversion, so the user reads that the program is missing and not that a
    // conversion failed.
    if (SpreadsheetOffice().isEmpty())
        throw Exception(QStringLiteral("Книгу Excel в формате xls открывает программа LibreOffice, а она на этом "
                                       "компьютере не установлена."));
    return ConvertWithOffice(bytes, QStringLiteral("xls"), QStringLiteral("xlsx"), path);
}

}  // namespace

QStringList WritableWorkbookSheets(const QString& path)
{
    // Whether the file may be written is settled first, before the possibly long read and
    // conversion.
    CheckWorkbookWritable(path);
    // The second function gets the cause of a standard fault and raises it as an Exception that
    // names the file, so callers meet one kind of error.
    const QStringList names = RefusingStandardFaults(
        [&] { return XlsxSheetNames(ReadWorkbookFile(path), path); },
        [&](const QString& cause) {
            throw Exception(QStringLiteral("Файл \"%1\" не читается: %2").arg(QDir::toNativeSeparators(path), cause));
        });
    if (names.isEmpty())
        throw Exception(QStringLiteral("В книге Excel \"%1\" нет листов").arg(QDir::toNativeSeparators(path)));
    return names;
}

void TOleSheet::OpenWorkbook(const QString& name)
{
    // Made absolute because the path is kept in m_opened and read again on saving, when the
    // current folder may be another one.
    const QString path = QFileInfo(name).isRelative() ? QDir::current().absoluteFilePath(name) : name;
    Send(QStringLiteral("Workbook.Close"));
    Send(QStringLiteral("Workbooks.Open(\"%1\")").arg(path));
    // May raise an exception, so it runs before any member changes; the workbook in use then stays
    // as it was.
    const QStringList names = WritableWorkbookSheets(path);
    auto book = std::make_unique<TWorkbookModel>();
    book->DefaultFontName = DefaultFontName;
    book->DefaultFontSize = DefaultFontSize;
    for (const QString& sheetName : names) {
        auto sheet = std::make_shared<TWorksheetModel>(*book, sheetName);
        // The model knows just the name of such a sheet, not its cells. While the mark is set,
        // BookBytes does not write the sheet and DeleteSheets refuses to remove it.
        sheet->FromFile = true;
        // Keeps the name used in the file, which BookBytes compares with Name to find renamed
        // sheets.
        sheet->NameInFile = sheetName;
        book->Sheets.push_back(sheet);
    }
    Workbook = std::move(book);
    Worksheet = Workbook->Sheets.front();
    OldFormat = IsOldFormatFile(path);
    m_opened = path;
    // A file saved from the previous workbook must not be what SetVisible shows for this one.
    m_saved.clear();
}

namespace {

// What was set on a sheet besides its cells and widths.
TSheetSettingsSet SettingsSetOn(const TWorksheetModel& sheet)
{
    const TPageSetup& page = sheet.Page;
    TSheetSettingsSet set;
    set.Margins[0] = page.LeftMargin >= 0;
    set.Margins[1] = page.RightMargin >= 0;
    set.Margins[2] = page.TopMargin >= 0;
    set.Margins[3] = page.BottomMargin >= 0;
    set.Orientation = page.OrientationSet;
    set.PrintGridlines = page.PrintGridlinesSet;
    set.Header = !page.LeftHeader.isEmpty() || !page.CenterHeader.isEmpty();
    set.Footer = !page.LeftFooter.isEmpty() || !page.CenterFooter.isEmpty();
    set.DefaultRowHeight = sheet.DefaultRowHeight > 0;
    set.DefaultColumnWidth = sheet.DefaultColumnWidth > 0;
    set.RowBreaks = !page.RowBreaks.empty();
    return set;
}

}  // namespace

// Merges the model into the opened file. For example, if sheet A is renamed to C and a sheet D is
// added, the list of renames holds A to C and the written set holds D; the other sheets come from
// the file unchanged.
QByteArray TOleSheet::BookBytes(const QString& shown)
{
    TWorkbookModel& book = Book();
    if (m_opened.isEmpty())
        return WriteXlsxBytes(book, shown);
    // The file as it is now: what another program saved meanwhile stays.
    const QByteArray base = ReadWorkbookFile(m_opened);
    QList<QPair<QString, QString>> renamed;
    // Keyed by the present name and not by the one in the file. A sheet that was both renamed and
    // rewritten stands in both lists.
    QHash<QString, TSheetSettingsSet> written;
    for (const auto& sheet : book.Sheets) {
        if (!sheet->NameInFile.isEmpty() && sheet->NameInFile != sheet->Name)
            renamed.append({sheet->NameInFile, sheet->Name});
        if (!sheet->FromFile)
            written.insert(sheet->Name, SettingsSetOn(*sheet));
    }
    // With nothing renamed or written the file's bytes go back as they were read, so a mere change
    // of the active sheet is not stored.
    if (renamed.isEmpty() && written.isEmpty())
        return base;
    // Renaming goes first, because the later steps look sheets up by their new names.
    const QByteArray bytes = renamed.isEmpty() ? base : RenameXlsxSheets(base, renamed, m_opened);
    // The workbook opens on the sheet the export made current.
    const QString current = book.Sheets[size_t(book.ActiveSheet)]->Name;
    if (written.isEmpty())
        return SelectXlsxSheet(bytes, current, m_opened);
    // The written sheets go in as they are in memory: packed once, with the
    // workbook.
    const std::unique_ptr<TXlsxPackage> made = WriteXlsxPackage(book, shown);
    return SpliceXlsxSheets(bytes, *made, m_opened, written, current);
}

// Returns false for a name without a file part and for a refused format; other failures raise an
// exception. The format follows from the extension, and each way out after alerts are switched off
// switches them on again.
bool TOleSheet::SaveWorkbook(const QString& name)
{
    const QString fileName = QFileInfo(name).fileName();
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')) || fileName.isEmpty())
        return false;
    // Raises an exception for a closed workbook before the alerts are touched.
    TWorkbookModel& book = Book();
    const QString path = QFileInfo(name).isRelative() ? QDir::current().absoluteFilePath(name) : name;
    // The last point counts, and it stays in the extension: "report.v2.xlsx" gives ".XLSX". A name
    // without a point gives an empty extension and is refused below.
    const qsizetype point = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = point >= 0 ? fileName.mid(point).toUpper() : QString();
    Send(QStringLiteral("DisplayAlerts = False"));
    // Returns the exception instead of throwing it, so that each place that fails throws it itself
    // with its own cause.
    const auto saveFailed = [&path](const QString& cause) {
        return Exception(QStringLiteral("Не удалось сохранить книгу Excel в файл \"%1\":\n%2")
                             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), cause));
    };
    bool saved = false;
    QString refusal;
    try {
        if (ext == QLatin1String(".XLS")) {
            if (SpreadsheetOffice().isEmpty()) {
                refusal = NoSpreadsheetOfficeText(QStringLiteral("xls"));
            } else {
                Send(QStringLiteral("SaveAs(\"%1\", %2)").arg(path).arg(ExcelVersion > 11 ? 56 : -4143));
                if (QFileInfo::exists(path))
                    CheckWorkbookWritable(path);
                // The workbook is first built as xlsx in memory and converted from there; the
                // target is written after the conversion has succeeded.
                const QByteArray xls =
                    ConvertWithOffice(BookBytes(path), QStringLiteral("xlsx"), QStringLiteral("xls"), path);
                try {
                    WriteFileWhole(path, xls);
                } catch (const EFileWrite& e) {
                    // A write fault is given the message with the path here. The outer handler
                    // then lets it through and only restores the alerts.
                    throw saveFailed(e.Cause());
                }
                saved = true;
            }
        } else if (ext == QLatin1String(".XLSX")) {
            if (ExcelVersion > 11) {
                Send(QStringLiteral("SaveAs(\"%1\", 51)").arg(path));
                if (QFileInfo::exists(path))
                    CheckWorkbookWritable(path);
                // A new workbook goes straight to the file. An opened one has to be merged first,
                // even when it is saved under another name.
                if (m_opened.isEmpty())
                    WriteXlsxFile(book, path);
                else
                    WriteWorkbookBytes(BookBytes(path), path);
                saved = true;
            } else {
                refusal = QStringLiteral("Текущая версия MS Office не поддерживает сохранение в формате xlsx.");
            }
        } else {
            refusal = QStringLiteral("Выбранное расширение (") + ext + QStringLiteral(") не поддерживается");
        }
    } catch (const Exception&) {
        Send(QStringLiteral("DisplayAlerts = True"));
        throw;
    } catch (const std::exception& fault) {
        // Memory running out is refused as any other fault.
        Send(QStringLiteral("DisplayAlerts = True"));
        throw saveFailed(StandardFaultText(fault));
    } catch (...) {
        Send(QStringLiteral("DisplayAlerts = True"));
        throw;
    }
    // A refused format is told once the work is over and raises nothing; the caller sees false.
    if (!refusal.isEmpty())
        ShowMessageBox(refusal, QString(), MB_OK);
    Send(QStringLiteral("DisplayAlerts = True"));
    // Remembered after a success alone, since SetVisible opens this file in place of a temporary
    // copy.
    if (saved)
        m_saved = path;
    return saved;
}

int TOleSheet::GetSheetCount()
{
    return int(Book().Sheets.size());
}

QString TOleSheet::GetSheetName(int position)
{
    return SheetAt(position)->Name;
}

// The name is checked in full before the model changes. NameInFile stays as it is, and that
// difference makes BookBytes rename the sheet in an opened file.
void TOleSheet::RenameSheet(int position, const QString& name)
{
    const auto sheet = SheetAt(position);
    if (!IsSheetName(name))
        throw Exception(QStringLiteral("Недопустимое имя листа: \"%1\"\nИмя листа - от 1 до 31 знака, без знаков "
                                       "[ ] : * ? / \\ и без апострофа в начале и в конце.")
                            .arg(name));
    // Sheet names that differ just in letter case count as equal. The sheet itself is left out, so
    // "total" can become "Total".
    for (const auto& other : Book().Sheets)
        if (other != sheet && other->Name.compare(name, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Лист с именем \"%1\" в книге уже есть").arg(name));
    Send(QStringLiteral("Worksheets(%1).Name = \"%2\"").arg(position).arg(name));
    sheet->Name = name;
}

void TOleSheet::ActivateSheet(int position)
{
    // Looked up first, so a wrong position raises an exception with the former sheet still
    // current.
    Worksheet = SheetAt(position);
    Send(QStringLiteral("Worksheets(%1).Activate").arg(position));
    Book().ActiveSheet = position - 1;
}

// Puts the new sheets in front of the given position. It must be at least 2, as the sheet before
// it serves as the anchor.
void TOleSheet::AddSheets(int position, int count)
{
    TWorkbookModel& book = Book();
    for (int i = 0; i < count; ++i) {
        // The anchor stays the same in each round, so a later sheet lands before an earlier one.
        // With A, B, C, position 3 and count 2, the first round gives A, B, N1, C and the second
        // A, B, N2, N1, C.
        const auto after = SheetAt(position - 1);
        const auto at = std::find(book.Sheets.begin(), book.Sheets.end(), after) + 1;
        Send(QStringLiteral("Worksheets.Add(After:=Worksheets(%1))").arg(position - 1));
        const int index = int(at - book.Sheets.begin());
        book.Sheets.insert(at, book.NewSheet());
        // The active index moves to the new sheet, but Worksheet still points to the one in use;
        // ActivateSheet is what sets both.
        book.ActiveSheet = index;
    }
}

// The same position is deleted again in each round, as the following sheets move up. An exception
// in a later round leaves the earlier deletions done.
void TOleSheet::DeleteSheets(int position, int count)
{
    TWorkbookModel& book = Book();
    for (int i = 0; i < count; ++i) {
        const auto sheet = SheetAt(position);
        if (sheet->FromFile)
            throw Exception(QStringLiteral("Лист \"%1\" существующей книги Excel не удаляется").arg(sheet->Name));
        if (book.Sheets.size() == 1)
            throw Exception(QStringLiteral("Последний лист книги Excel удалить нельзя"));
        Send(QStringLiteral("Worksheets(%1).Delete").arg(position));
        // Worksheet may still hold this sheet; the mark makes Sheet() refuse it from now on.
        sheet->Deleted = true;
        book.Sheets.erase(book.Sheets.begin() + (position - 1));
        // Keeps the index on the same sheet, or inside the list when the last one goes. Of three
        // sheets with index 2 active, deleting position 2 gives index 1, the same sheet; deleting
        // position 3 also gives 1, now its neighbour.
        if (book.ActiveSheet > position - 1 || book.ActiveSheet >= int(book.Sheets.size()))
            --book.ActiveSheet;
    }
}

int TOleSheet::GetActiveSheetIndex()
{
    return Book().ActiveSheet + 1;
}

void TOleSheet::ClearSheet()
{
    TWorksheetModel& sheet = Sheet();
    Send(QStringLiteral("Cells.Clear"));
    sheet.Clear();
    Send(QStringLiteral("Cells.Activate"));
    sheet.ActiveRow = sheet.ActiveColumn = 1;
}

int TOleSheet::GetLastRow()
{
    return Sheet().LastRow();
}

int TOleSheet::GetLastColumn()
{
    return Sheet().LastColumn();
}

// --- current range ---

QString TOleSheet::ColumnLetters(int n)
{
    // The letters are digits in base 26 without a zero, hence n - 1 in both steps, filled in from
    // the right. For 28, 27 % 26 = 1 gives B and 27 / 26 = 1 gives A, so the result is "AB"; 702
    // gives "ZZ". A number below 1 gives an empty text.
    char16_t letters[8];
    int at = 8;
    while (n >= 1 && at > 0) {
        letters[--at] = char16_t(u'A' + (n - 1) % 26);
        n = (n - 1) / 26;
    }
    return QString(reinterpret_cast<const QChar*>(letters + at), 8 - at);
}

// Both corners are written even for a single cell, as in "B3:B3".
QString TOleSheet::AreaAddress(const TSheetArea& area) const
{
    return ColumnLetters(area.Col1) + QString::number(area.Row1) + QLatin1Char(':') + ColumnLetters(area.Col2) +
           QString::number(area.Row2);
}

TSheetArea TOleSheet::FirstColumnRange() const
{
    return {Row1, Col1, Row2, Col1};
}

// All four bounds are checked before a member changes, so a refused range leaves the former
// selection in place.
void TOleSheet::SelectRange(int row1, int col1, int row2, int col2)
{
    CheckExcelRow(OldFormat, row1);
    CheckExcelRow(OldFormat, row2);
    CheckExcelColumn(OldFormat, col1);
    CheckExcelColumn(OldFormat, col2);
    // While buffering, Row1 to Col2 lead and CurrentRange stays behind, unless slow borders are
    // on.
    if (!Buffering || SlowBorders)
        CurrentRange = {row1, col1, row2, col2};
    Row1 = row1;
    Col1 = col1;
    Row2 = row2;
    Col2 = col2;
    // The first selection with BufferColumns above 0 starts the buffer, and its row becomes the
    // top of the first block. The size is copied into m_bufferRows and m_bufferColumns, which give
    // the array's real bounds from then on.
    if (!Buffering && BufferColumns > 0) {
        m_bufferRows = std::max(BufferRows, 1);
        m_bufferColumns = BufferColumns;
        Buffer.assign(size_t(m_bufferRows) * size_t(m_bufferColumns), TSheetValue());
        Buffering = true;
        BufferFirstRow = row1;
    }
    // A selection within one row or one column is remembered for SelectRow and SelectColumn. The
    // row is kept from zero, so row 7 is stored as 6, while the column is kept from one.
    if (row1 == row2) {
        RowRemembered = true;
        RememberedRow = row1 - 1;
    }
    if (col1 == col2) {
        ColumnRemembered = true;
        RememberedColumn = col1;
    }
}

// Takes a row counted from zero, unlike SelectRange: 6 selects row 7.
void TOleSheet::SelectRow(int n)
{
    RememberedRow = n;
    RowRemembered = true;
    Row1 = Row2 = n + 1;
    SelectCell();
}

// Takes a column counted from one. Together with the remembered row it picks a cell.
void TOleSheet::SelectColumn(int col)
{
    RememberedColumn = col;
    ColumnRemembered = true;
    Col1 = Col2 = col;
    SelectCell();
}

void TOleSheet::SelectCell()
{
    // A cell needs both parts, so the first of the two calls ends here and the second completes
    // the selection.
    if (!RowRemembered || !ColumnRemembered)
        return;
    CheckExcelRow(OldFormat, RememberedRow + 1);
    CheckExcelColumn(OldFormat, RememberedColumn);
    if (!Buffering)
        CurrentRange = {RememberedRow + 1, RememberedColumn, RememberedRow + 1, RememberedColumn};
    Row1 = Row2 = RememberedRow + 1;
    Col1 = Col2 = RememberedColumn;
}

// --- values ---

void TOleSheet::StoreInBuffer(TSheetValue value, bool arrayHelper)
{
    // The array keeps the bounds it was made with.
    if (Row1 >= BufferFirstRow + m_bufferRows)
        FlushBuffer();
    // Worked out after the possible flush, which moves BufferFirstRow to Row1. With first row 1
    // and 500 rows, row 500 has index 499; row 501 empties the buffer and gets index 0. A row
    // above the block triggers no flush and is refused below.
    const int r = Row1 - BufferFirstRow;
    const int c = Col1 - BufferFirstColumn;
    if (r < 0 || r >= m_bufferRows || c < 0 || c >= m_bufferColumns)
        throw Exception(arrayHelper ? QStringLiteral("Не удалось изменить массив.\nНеверный индекс")
                                    : QStringLiteral("Индекс массива вне допустимых границ"));
    // The array lies row by row: with 10 columns, row index 2 and column index 3 give element 23.
    Buffer[size_t(r) * size_t(m_bufferColumns) + size_t(c)] = std::move(value);
}

void TOleSheet::WriteDirect(const TSheetArea& area, const TSheetValue& value)
{
    TWorksheetModel& sheet = Sheet();
    // The value is turned into text for the journal alone, so this work is skipped when there is
    // none.
    if (Journal) {
        const QString shown = value.Kind == TCellKind::Text ? QLatin1Char('"') + value.Text + QLatin1Char('"')
                              : value.Kind == TCellKind::Empty ? QStringLiteral("Empty")
                                                               : QString::number(value.Number, 'g', 15);
        Send(QStringLiteral("Range(\"%1\").Value = %2").arg(AreaAddress(area), shown));
    }
    sheet.SetValue(area, value);
}

void TOleSheet::PutValue(const QString& value, const QString& format)
{
    // The format is queued for the selection before the value is placed, in both modes.
    SetNumberFormat(format);
    if (Buffering) {
        StoreInBuffer(TSheetValue::OfText(value), true);
        return;
    }
    // Without a buffer the queued properties, the format among them, are sent before the value.
    ApplyPendingProperties();
    // In a selection of several columns the value goes into the first column alone, on each of its
    // rows.
    WriteDirect(Col1 == Col2 ? CurrentRange : FirstColumnRange(), TSheetValue::OfText(value));
}

// Sets no cell format, and without a buffer fills the whole selection, where PutValue and PutDate
// keep to the first column.
void TOleSheet::PutTypedValue(TMValue v)
{
    TSheetValue value;
    switch (v.GetType()) {
    case vtNumber:
        value = TSheetValue::OfNumber(v.AsFloat());
        break;
    case vtDate: {
        // An empty date leaves the cell empty; one before the sheet's first
        // day goes in as its text, which the sheet can hold.
        const TNullDate date = v.AsDate();
        if (date.IsNull())
            value = TSheetValue::OfText(QString());
        else if (date.AsDateTime().Val < FirstSheetDay)
            value = TSheetValue::OfText(DateText(date, DateSeparator));
        else
            value = TSheetValue::OfDate(date.AsDateTime().Val);
        break;
    }
    case vtInteger:
        value = TSheetValue::OfNumber(v.AsInteger());
        break;
    case vtUnknown:
        // An unknown value leaves the sheet alone when writing directly. In the buffer it stores
        // an empty text, which replaces a value put there before.
        if (!Buffering)
            return;
        value = TSheetValue::OfText(QString());
        break;
    default:
        value = TSheetValue::OfText(v.GetText());
        break;
    }
    if (Buffering)
        StoreInBuffer(std::move(value), false);
    else
        WriteDirect({Row1, Col1, Row2, Col2}, value);
}

// Day and month take two digits and the year four: 5 March 1899 with "." gives "05.03.1899".
QString TOleSheet::DateText(const TNullDate& date, const QString& separator)
{
    quint16 y = 0, m = 0, d = 0;
    date.DecodeDate(y, m, d);
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(d) + separator + two(m) + separator + QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
}

void TOleSheet::PutDate(TNullDate date, const QString& given)
{
    // An empty date changes neither the value nor the format, while PutTypedValue stores an empty
    // text for it.
    if (date.IsNull())
        return;
    // The program's notation ("hh:nn") in the sheet's ("hh:mm"); a report
    // puts one format row after row.
    if (given != m_dateFormatOf) {
        // The converted format is kept with its source, so a run of dates in one format converts
        // it once.
        m_dateFormatOf = given;
        m_dateFormat = SheetDateFormat(given);
    }
    const QString format = m_dateFormat;
    const TSheetArea range = Col1 == Col2 ? CurrentRange : FirstColumnRange();
    if (date.AsDateTime().Val < FirstSheetDay) {
        const QString text = DateText(date, DateSeparator);
        if (Buffering)
            StoreInBuffer(TSheetValue::OfText(text), true);
        else
            WriteDirect(range, TSheetValue::OfText(text));
        // The date was stored as text, so its cell gets the text format in place of the one asked
        // for.
        SetProperty(QStringLiteral("DateFormat"), QStringLiteral("@"));
        return;
    }
    // The day goes in as it is: the file's day numbers carry the sheet's own
    // count of early 1900 already.
    if (Buffering) {
        // In the buffer the value waits for the block and the format waits in the property queue;
        // without a buffer both go to the sheet at once below.
        StoreInBuffer(TSheetValue::OfDate(date.AsDateTime().Val), false);
        SetProperty(QStringLiteral("DateFormat"), format);
        return;
    }
    TWorksheetModel& sheet = Sheet();
    const TSheetAreas areas{range};
    Send(QStringLiteral("Range(\"%1\").NumberFormat[1033] = \"%2\"").arg(AreaAddress(range), format));
    sheet.SetTextProperty(areas, TCellProperty::NumberFormat, format);
    WriteDirect(range, TSheetValue::OfDate(date.AsDateTime().Val));
}

// Writes the block and begins a new one at Row1, so the next row has to be selected before the
// call. Rows between the old block and Row1 belong to neither block.
void TOleSheet::FlushBuffer()
{
    const TSheetArea block{BufferFirstRow, BufferFirstColumn, BufferFirstRow + BufferRows - 1,
                           BufferFirstColumn + BufferColumns - 1};
    // Queued properties go out ahead of the values, while BufferFirstRow still names the old
    // block.
    ApplyPendingProperties();
    Send(QStringLiteral("Range(\"%1\").Value = ").arg(AreaAddress(block)) + BlockText);
    Sheet().SetValues(block, Buffer.data(), m_bufferColumns, m_bufferRows);
    BufferFirstRow = Row1;
    // Emptied so that cells not filled in the next block do not repeat the values of this one.
    Buffer.assign(size_t(m_bufferRows) * size_t(m_bufferColumns), TSheetValue());
}

void TOleSheet::SetColumnWidth(int column, double width)
{
    if (column <= 0)
        return;
    int w = int(std::trunc(width));
    // Widths from 255 up are taken to be in a finer unit and scaled by about 0.00393, then cut to
    // a whole number: 10000 becomes 39, and 255 becomes 1. Smaller widths just lose their
    // fraction.
    if (width >= 255)
        w = int(std::trunc(width * 0.003125 * 44 * (1.0 / 35)));
    try {
        CheckExcelColumn(OldFormat, column);
        if (w < 0 || w > 255)
            throw Exception(QStringLiteral("Ширина колонки должна быть от 0 до 255"));
        TWorksheetModel& sheet = Sheet();
        Send(QStringLiteral("Columns(%1).ColumnWidth = %2").arg(column).arg(w));
        sheet.ColumnWidths.insert(column, w);
    } catch (const Exception& e) {
        // Any refusal from the block above is raised again with the width and the column added, so
        // the user can tell which column failed.
        throw Exception(QStringLiteral("Не удалось установить ширину %1 для колонки %2\n\n%3")
                            .arg(w)
                            .arg(column)
                            .arg(e.Message()));
    }
}

double TOleSheet::GetColumnWidth(int column)
{
    // A column past the last used one has width 0. Others give their own width, then the sheet's
    // default, then 8.43.
    if (column > GetLastColumn())
        return 0;
    const TWorksheetModel& sheet = Sheet();
    return sheet.ColumnWidths.value(column, sheet.DefaultColumnWidth > 0 ? sheet.DefaultColumnWidth : 8.43);
}

// --- page setup ---

void TOleSheet::SetOrientation(bool landscape)
{
    // Fetched before the printer test, so a deleted sheet raises an exception even where no
    // printer is known.
    TWorksheetModel& sheet = Sheet();
    if (PrinterCount == 0)
        return;
    Send(QStringLiteral("PageSetup.Orientation = %1").arg(landscape ? 2 : 1));
    sheet.Page.OrientationSet = true;
    sheet.Page.Landscape = landscape;
}

// The margin is a reference into the sheet's page setup. Storing zero or more there is what later
// marks it as set, so without a printer it keeps its former value.
void TOleSheet::SetPageMargin(double& margin, const char* name, double inches)
{
    if (PrinterCount == 0)
        return;
    const double points = inches * 25 * 3;
    Send(QStringLiteral("PageSetup.%1 = %2").arg(QLatin1String(name)).arg(points));
    margin = points;
}

void TOleSheet::SetLeftMargin(double inches)
{
    SetPageMargin(Sheet().Page.LeftMargin, "LeftMargin", inches);
}

void TOleSheet::SetRightMargin(double inches)
{
    SetPageMargin(Sheet().Page.RightMargin, "RightMargin", inches);
}

void TOleSheet::SetTopMargin(double inches)
{
    SetPageMargin(Sheet().Page.TopMargin, "TopMargin", inches);
}

void TOleSheet::SetBottomMargin(double inches)
{
    SetPageMargin(Sheet().Page.BottomMargin, "BottomMargin", inches);
}

void TOleSheet::SetPrintGridlines(bool print)
{
    TWorksheetModel& sheet = Sheet();
    if (PrinterCount == 0)
        return;
    Send(QStringLiteral("PageSetup.PrintGridlines = %1").arg(print ? QLatin1String("True") : QLatin1String("False")));
    sheet.Page.PrintGridlines = print;
    // Set for false as well, so that switching the gridlines off counts as a choice and is carried
    // into an opened file.
    sheet.Page.PrintGridlinesSet = true;
}

void TOleSheet::SetHeaderFooter(QString& left, QString& center, const char* which, const QString& text)
{
    if (PrinterCount == 0)
        return;
    // A blank text returns early and leaves an earlier header or footer in place. For the length
    // each "&" counts twice: 252 characters with two "&" make 254, plus 2 is 256, and are refused.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // The file keeps a header with its codes in 255 characters; "&" doubles.
    if (QString(trimmed).replace(QLatin1Char('&'), QLatin1String("&&")).size() + 2 > MaxHeaderLength)
        throw Exception(QStringLiteral("Колонтитул длиннее %1 знаков не помещается на страницу:\n%2")
                            .arg(MaxHeaderLength - 2)
                            .arg(trimmed));
    Send(QStringLiteral("PageSetup.Center%1 = \"\"").arg(QLatin1String(which)));
    Send(QStringLiteral("PageSetup.Left%1 = \"\"").arg(QLatin1String(which)));
    Send(QStringLiteral("PageSetup.Center%1 = \"%2\"").arg(QLatin1String(which), trimmed));
    // The text stands in the centre alone, so a left part set before is dropped.
    left.clear();
    center = trimmed;
}

void TOleSheet::SetPageHeader(const QString& text)
{
    TPageSetup& page = Sheet().Page;
    SetHeaderFooter(page.LeftHeader, page.CenterHeader, "Header", text);
}

void TOleSheet::SetPageFooter(const QString& text)
{
    TPageSetup& page = Sheet().Page;
    SetHeaderFooter(page.LeftFooter, page.CenterFooter, "Footer", text);
}

// The break comes before the given row, and rows are kept in the order of the calls. No printer is
// needed for it, unlike the other page settings.
void TOleSheet::AddPageBreak(int row)
{
    CheckExcelRow(OldFormat, row);
    TWorksheetModel& sheet = Sheet();
    std::vector<int>& breaks = sheet.Page.RowBreaks;
    // A repeated row is passed over before the limit is tested, so it raises nothing even on a
    // sheet that already has the full number of breaks.
    if (std::find(breaks.begin(), breaks.end(), row) != breaks.end())
        return;
    if (int(breaks.size()) >= MaxRowBreaks)
        throw Exception(QStringLiteral("На листе Excel не может быть больше %1 разрывов страниц").arg(MaxRowBreaks));
    Send(QStringLiteral("HPageBreaks.Add(Before:=Range(\"A%1:A%1\"))").arg(row));
    breaks.push_back(row);
}
