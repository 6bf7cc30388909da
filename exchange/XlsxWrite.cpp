#include "exchange/XlsxWrite.h"

#include "common/SysUtils.h"
#include "exchange/SheetModel.h"
#include "exchange/XlsxCheck.h"
#include "exchange/XlsxPackage.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

class ESaveFailed : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void Fail(const QString& reason)
{
    throw ESaveFailed(reason);
}

// A written book that cannot be read back, when the system names no reason.
const QString UnreadBook = QStringLiteral("записанная книга не читается");

QString LibraryReason(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("файл не создаётся");
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("не создаётся временный файл");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("недостаточно памяти");
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("колонтитул длиннее 255 знаков");
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
        return QStringLiteral("недопустимое имя листа");
    default:
        // The library's own words are English: they go to the log.
        qWarning("libxlsxwriter: %s", lxw_strerror(error));
        return QStringLiteral("ошибка записи файла (код библиотеки %1)").arg(int(error));
    }
}

void Check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        Fail(LibraryReason(error));
}

uint8_t BorderStyle(int8_t weight)
{
    switch (weight) {
    case bwHairline:
        return LXW_BORDER_HAIR;
    case bwThin:
        return LXW_BORDER_THIN;
    case bwMedium:
        return LXW_BORDER_MEDIUM;
    case bwThick:
        return LXW_BORDER_THICK;
    default:
        return LXW_BORDER_NONE;
    }
}

uint8_t HorizontalAlign(int code)
{
    switch (code) {
    case -4131:
        return LXW_ALIGN_LEFT;
    case -4108:
        return LXW_ALIGN_CENTER;
    case -4152:
        return LXW_ALIGN_RIGHT;
    case 5:
        return LXW_ALIGN_FILL;
    case -4130:
        return LXW_ALIGN_JUSTIFY;
    case 7:
        return LXW_ALIGN_CENTER_ACROSS;
    case -4117:
        return LXW_ALIGN_DISTRIBUTED;
    default:
        return LXW_ALIGN_NONE;
    }
}

uint8_t VerticalAlign(int code)
{
    switch (code) {
    case -4160:
        return LXW_ALIGN_VERTICAL_TOP;
    case -4108:
        return LXW_ALIGN_VERTICAL_CENTER;
    case -4107:
        return LXW_ALIGN_VERTICAL_BOTTOM;
    case -4130:
        return LXW_ALIGN_VERTICAL_JUSTIFY;
    case -4117:
        return LXW_ALIGN_VERTICAL_DISTRIBUTED;
    default:
        return LXW_ALIGN_NONE;
    }
}

// The text as XML 1.0 can hold it: the control characters other than tab
// and line breaks, U+FFFE, U+FFFF and halves of surrogate pairs are dropped,
// else the part that holds them is no XML a spreadsheet program reads.
QByteArray XmlText(const QString& text)
{
    auto allowed = [](char16_t c) {
        return (c >= 0x20 && c < 0xD800) || c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0xE000 && c < 0xFFFE);
    };
    qsizetype i = 0;
    while (i < text.size() && allowed(text.at(i).unicode()))
        ++i;
    if (i == text.size())
        return text.toUtf8();
    QString kept = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            kept += text.mid(i, 2);
            ++i;
        } else if (allowed(c)) {
            kept += QChar(c);
        }
    }
    return kept.toUtf8();
}

// A header or footer part: "&" is the code sign there and doubles, but
// "&P", the page number a report's page header asks for, stays a code.
QString HeaderPart(const QString& code, const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString part = code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        part += text[i];
        if (text[i] == u'&' && (i + 1 >= text.size() || text[i + 1] != u'P'))
            part += u'&';
    }
    return part;
}

// The rows of a sheet as the library writes them, kept in memory by a
// stream of ours that stands in for the library's file of rows: the cells
// are then packed once, after their numbers are mended, instead of packed
// by the library, unpacked and packed again.
struct TRowsCapture {
    QByteArray Rows;
    FILE* Stream = nullptr;  // none: the library kept its own file
    bool Closed = false;
    // A write that failed, remembered past the library's close of the
    // stream: it writes its last row and closes without looking.
    bool Failed = false;
};

ssize_t CaptureWrite(void* cookie, const char* data, size_t size)
{
    try {
        static_cast<TRowsCapture*>(cookie)->Rows.append(data, qsizetype(size));
        return ssize_t(size);
    } catch (...) {
        static_cast<TRowsCapture*>(cookie)->Failed = true;
        errno = ENOMEM;
        return -1;
    }
}

// The library copies its file of rows into the sheet part: it finds
// nothing there, the rows go in afterwards.
ssize_t CaptureRead(void*, char*, size_t)
{
    return 0;
}

// Only the library's rewind before the copy.
int CaptureSeek(void*, off64_t* offset, int whence)
{
    if (whence == SEEK_SET && *offset == 0)
        return 0;
    errno = EINVAL;
    return -1;
}

int CaptureClose(void* cookie)
{
    static_cast<TRowsCapture*>(cookie)->Closed = true;
    return 0;
}

class TXlsxWriter {
public:
    TXlsxWriter(const TWorkbookModel& book, lxw_workbook* wb, const QString& folder,
                std::deque<TRowsCapture>* captures = nullptr)
        : m_book(book), m_wb(wb), m_folder(folder), m_formats(book.StyleCount(), nullptr), m_captures(captures)
    {
    }

    void WriteSheet(const TWorksheetModel& sheet, bool active)
    {
        lxw_worksheet* ws = workbook_add_worksheet(m_wb, Keep(XmlText(sheet.Name)));
        if (!ws)
            Fail(QStringLiteral("недопустимое имя листа \"%1\"").arg(sheet.Name));
        m_sheets.push_back(ws);
        if (m_captures)
            Capture(ws, m_captures->emplace_back());
        if (active)
            worksheet_activate(ws);
        WriteColumns(sheet, ws);
        WritePage(sheet.Page, ws);
        if (sheet.DefaultRowHeight > 0)
            worksheet_set_default_row(ws, sheet.DefaultRowHeight, LXW_FALSE);
        const std::vector<TSheetRow>& rows = sheet.Rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            // A row's height goes before its cells: rows leave the library
            // one after another.
            if (rows[r].Height > 0)
                Check(worksheet_set_row(ws, lxw_row_t(r), rows[r].Height, nullptr));
            for (const TSheetCell& cell : rows[r].Cells)
                WriteCell(ws, lxw_row_t(r), cell);
        }
    }

    // The first fault met by the library's files of rows, 0 when none.
    int RowFilesError() const
    {
        for (lxw_worksheet* ws : m_sheets)
            for (FILE* f : {ws->optimize_tmpfile, ws->file})
                if (f) {
                    errno = 0;
                    if (std::fflush(f) != 0 || std::ferror(f))
                        return errno ? errno : LikelyWriteError(m_folder);
                }
        return 0;
    }

private:
    // The sheet's rows into the capture, where the library keeps them in a
    // file of its own that also takes its writes, as its versions do.
    static void Capture(lxw_worksheet* ws, TRowsCapture& capture)
    {
        if (!ws->optimize_tmpfile || ws->file != ws->optimize_tmpfile)
            return;
        const cookie_io_functions_t io{CaptureRead, CaptureWrite, CaptureSeek, CaptureClose};
        capture.Stream = fopencookie(&capture, "w+", io);
        if (!capture.Stream)
            Fail(QStringLiteral("недостаточно памяти"));
        std::fclose(ws->optimize_tmpfile);
        ws->optimize_tmpfile = ws->file = capture.Stream;
    }

    const char* Keep(QByteArray bytes)
    {
        m_kept.push_back(std::move(bytes));
        return m_kept.back().constData();
    }

    lxw_format* Format(uint32_t index)
    {
        lxw_format*& f = m_formats[index];
        if (f)
            return f;
        const TCellStyle& s = m_book.Style(index);
        f = workbook_add_format(m_wb);
        format_set_font_name(f, Keep(XmlText(s.FontName ? m_book.Text(s.FontName) : m_book.DefaultFontName)));
        format_set_font_size(f, s.FontSize > 0 ? s.FontSize : m_book.DefaultFontSize);
        if (s.Bold)
            format_set_bold(f);
        if (s.Italic)
            format_set_italic(f);
        if (s.Underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.NumberFormat)
            format_set_num_format(f, Keep(XmlText(m_book.Text(s.NumberFormat))));
        format_set_left(f, BorderStyle(s.Border[0]));
        format_set_right(f, BorderStyle(s.Border[1]));
        format_set_top(f, BorderStyle(s.Border[2]));
        format_set_bottom(f, BorderStyle(s.Border[3]));
        if (s.Color >= 0) {
            // The spreadsheet's colour numbers run blue-green-red.
            const uint32_t c = uint32_t(s.Color);
            const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb ? rgb : uint32_t(LXW_COLOR_BLACK));
        }
        if (const uint8_t h = HorizontalAlign(s.HorizontalAlignment))
            format_set_align(f, h);
        if (const uint8_t v = VerticalAlign(s.VerticalAlignment))
            format_set_align(f, v);
        if (s.Wrap)
            format_set_text_wrap(f);
        if (s.Rotation)
            format_set_rotation(f, s.Rotation);
        return f;
    }

    void WriteColumns(const TWorksheetModel& sheet, lxw_worksheet* ws)
    {
        QList<int> columns = sheet.ColumnWidths.keys();
        std::sort(columns.begin(), columns.end());
        for (int col : columns)
            Check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), sheet.ColumnWidths.value(col),
                                       nullptr));
    }

    void WritePage(const TPageSetup& page, lxw_worksheet* ws)
    {
        if (page.OrientationSet) {
            if (page.Landscape)
                worksheet_set_landscape(ws);
            else
                worksheet_set_portrait(ws);
        }
        auto inches = [](double points) { return points < 0 ? -1.0 : points / 72.0; };
        if (page.LeftMargin >= 0 || page.RightMargin >= 0 || page.TopMargin >= 0 || page.BottomMargin >= 0)
            worksheet_set_margins(ws, inches(page.LeftMargin), inches(page.RightMargin), inches(page.TopMargin),
                                  inches(page.BottomMargin));
        worksheet_gridlines(ws, page.PrintGridlines ? LXW_SHOW_ALL_GRIDLINES : LXW_SHOW_SCREEN_GRIDLINES);
        const QString header = HeaderPart(QStringLiteral("&L"), page.LeftHeader) +
                               HeaderPart(QStringLiteral("&C"), page.CenterHeader);
        if (!header.isEmpty())
            Check(worksheet_set_header(ws, Keep(XmlText(header))));
        const QString footer = HeaderPart(QStringLiteral("&L"), page.LeftFooter) +
                               HeaderPart(QStringLiteral("&C"), page.CenterFooter);
        if (!footer.isEmpty())
            Check(worksheet_set_footer(ws, Keep(XmlText(footer))));
        std::vector<lxw_row_t> breaks;
        for (int row : page.RowBreaks)
            if (row > 1)
                breaks.push_back(lxw_row_t(row - 1));
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        if (!breaks.empty()) {
            breaks.push_back(0);
            Check(worksheet_set_h_pagebreaks(ws, breaks.data()));
        }
    }

    void WriteCell(lxw_worksheet* ws, lxw_row_t row, const TSheetCell& cell)
    {
        const auto col = lxw_col_t(cell.Col - 1);
        switch (cell.Kind) {
        case TCellKind::Empty:
            if (cell.Style != 0)
                Check(worksheet_write_blank(ws, row, col, Format(cell.Style)));
            return;
        case TCellKind::Number:
            // No number of the file is NaN or infinite: such a cell stays empty.
            if (!std::isfinite(cell.Number)) {
                if (cell.Style != 0)
                    Check(worksheet_write_blank(ws, row, col, Format(cell.Style)));
                return;
            }
            Check(worksheet_write_number(ws, row, col, cell.Number, Format(cell.Style)));
            return;
        case TCellKind::Text:
            Check(worksheet_write_string(ws, row, col, XmlText(m_book.Text(cell.Text)).constData(),
                                         Format(cell.Style)));
            return;
        case TCellKind::Date: {
            if (!std::isfinite(cell.Number)) {
                if (cell.Style != 0)
                    Check(worksheet_write_blank(ws, row, col, Format(cell.Style)));
                return;
            }
            quint16 y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
            DecodeDate(cell.Number, y, m, d);
            DecodeTime(cell.Number, h, n, s, ms);
            lxw_datetime dt{int(y), int(m), int(d), int(h), int(n), s + ms / 1000.0};
            Check(worksheet_write_datetime(ws, row, col, &dt, Format(cell.Style)));
            return;
        }
        }
    }

    const TWorkbookModel& m_book;
    lxw_workbook* m_wb;
    QString m_folder;
    std::vector<lxw_format*> m_formats;
    std::deque<QByteArray> m_kept;
    std::vector<lxw_worksheet*> m_sheets;
    std::deque<TRowsCapture>* m_captures;
};

}  // namespace

namespace {

// The library's writing of the workbook into the named file, its own
// temporary files in the folder.
void WriteWorkbook(const TWorkbookModel& book, const QByteArray& fileName, const QString& folder,
                   std::deque<TRowsCapture>* captures = nullptr)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // Its temporary files hold the sheets' rows: beside the target they meet
    // the same disk and the same limits.
    QByteArray tmpdir = QFile::encodeName(folder);
    options.tmpdir = tmpdir.data();
    lxw_workbook* wb = workbook_new_opt(fileName.constData(), &options);
    if (!wb)
        Fail(QStringLiteral("недостаточно памяти"));
    // The library closes a stream of rows once it has copied it; one it
    // never copied (a sheet without cells, a failed save) is closed here.
    auto closeStreams = [captures] {
        if (captures)
            for (TRowsCapture& c : *captures)
                if (c.Stream && !c.Closed)
                    std::fclose(c.Stream);
    };
    try {
        TXlsxWriter writer(book, wb, folder, captures);
        int index = 0;
        for (const auto& sheet : book.Sheets)
            if (!sheet->FromFile)
                writer.WriteSheet(*sheet, index++ == book.ActiveSheet);
            else
                ++index;
        // Rows the library could not keep in its files it drops without a
        // word: its files' error flags tell.
        if (const int error = writer.RowFilesError())
            Fail(FileWriteFaultText(error));
    } catch (...) {
        workbook_close(wb);
        closeStreams();
        throw;
    }
    const lxw_error closed = workbook_close(wb);
    closeStreams();
    // The library names its archive's failure, not the disk's or the limit's.
    if (closed != LXW_NO_ERROR)
        if (const int error = LikelyWriteError(folder))
            Fail(FileWriteFaultText(error));
    Check(closed);
    if (captures && std::any_of(captures->begin(), captures->end(), [](const TRowsCapture& c) { return c.Failed; }))
        Fail(QStringLiteral("недостаточно памяти"));
}

// The library writes numbers with 16 digits: 89.9 comes out as
// 89.90000000000001, and a number that needs 17 reads back as another one.
bool NeedsShorterNumbers(const TWorksheetModel& sheet)
{
    char shortest[32], library[32];
    for (const TSheetRow& row : sheet.Rows())
        for (const TSheetCell& cell : row.Cells) {
            if (cell.Kind != TCellKind::Number || !std::isfinite(cell.Number))
                continue;
            const auto a = std::to_chars(shortest, shortest + sizeof shortest, cell.Number);
            const auto b = std::to_chars(library, library + sizeof library, cell.Number, std::chars_format::general, 16);
            if (a.ptr - shortest != b.ptr - library || std::memcmp(shortest, library, size_t(a.ptr - shortest)) != 0)
                return true;
        }
    return false;
}

// A column width in characters as the library writes it into the file:
// whole pixels of a 7-pixel digit, 5 pixels of padding, in 256ths of a
// digit. 0 for no width.
double FileColumnWidth(double width)
{
    constexpr double digit = 7, padding = 5;
    if (!(width > 0))
        return 0;
    const double pixels = width < 1 ? double(uint16_t(width * (digit + padding) + 0.5))
                                    : double(uint16_t(width * digit + 0.5)) + padding;
    return double(uint16_t(pixels / digit * 256.0)) / 256.0;
}

// The sheets this program filled, in the order the library wrote them.
std::vector<const TWorksheetModel*> WrittenSheets(const TWorkbookModel& book)
{
    std::vector<const TWorksheetModel*> written;
    for (const auto& sheet : book.Sheets)
        if (!sheet->FromFile)
            written.push_back(sheet.get());
    return written;
}

// What the library cannot write into the sheets put in afterwards: their
// rows kept apart, every number as the shortest text that reads back the
// same, each sheet's default column width. Each sheet part changed is put
// into the package; false when none changed.
bool MendPackage(const TWorkbookModel& book, TXlsxPackage& zip, std::deque<TRowsCapture>& captures)
{
    const std::vector<const TWorksheetModel*> written = WrittenSheets(book);
    bool changed = false;
    for (size_t i = 0; i < written.size(); ++i) {
        const TWorksheetModel& sheet = *written[i];
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        const bool captured = i < captures.size() && captures[i].Stream;
        const double width = FileColumnWidth(sheet.DefaultColumnWidth);
        const QByteArray widthText = width > 0 ? QByteArray::number(width, 'g', 16) : QByteArray();
        if (!captured && widthText.isEmpty() && !NeedsShorterNumbers(sheet))
            continue;
        if (!zip.Has(part))
            Fail(QStringLiteral("нет части %1").arg(part));
        auto numberAt = [&sheet](int row, int col, double& number) {
            const TSheetCell* cell = sheet.FindCell(row, col);
            if (!cell || cell->Kind != TCellKind::Number)
                return false;
            number = cell->Number;
            return true;
        };
        const QByteArray before = zip.Read(part);
        const QByteArray after = MendWrittenSheet(before, captured ? captures[i].Rows : QByteArray(), numberAt, widthText);
        if (captured)
            captures[i].Rows = QByteArray();
        if (after == before)
            continue;
        zip.Put(part, after);
        changed = true;
    }
    return changed;
}

// The library's file made whole in place.
void MendSheets(const TWorkbookModel& book, TWholeFile& file, std::deque<TRowsCapture>& captures)
{
    const std::vector<const TWorksheetModel*> written = WrittenSheets(book);
    const bool anyCaptured =
        std::any_of(captures.begin(), captures.end(), [](const TRowsCapture& c) { return c.Stream != nullptr; });
    const bool widths = std::any_of(written.begin(), written.end(),
                                    [](const TWorksheetModel* sheet) { return sheet->DefaultColumnWidth > 0; });
    if (!anyCaptured && !widths &&
        std::none_of(written.begin(), written.end(), [](const TWorksheetModel* sheet) { return NeedsShorterNumbers(*sheet); }))
        return;
    QFile library(file.LibraryPath());
    errno = 0;
    if (!library.open(QIODevice::ReadOnly))
        Fail(DeviceFaultText(library, errno, QStringLiteral("файл книги не читается")));
    const QByteArray bytes = library.readAll();
    library.close();
    QByteArray fixed;
    try {
        TXlsxPackage zip(bytes);
        if (!MendPackage(book, zip, captures))
            return;
        fixed = zip.Finish();
    } catch (const ESaveFailed&) {
        throw;
    } catch (const Exception& e) {
        Fail(e.Message());
    }
    auto* device = qobject_cast<QFileDevice*>(&file.Device());
    errno = 0;
    if (!device || !device->resize(0) || !device->seek(0))
        Fail(device ? DeviceFaultText(*device, errno, QStringLiteral("файл не перезаписывается"))
                    : QStringLiteral("файл не перезаписывается"));
    file.Write(fixed);
    file.Flush();
}

[[noreturn]] void SaveFailed(const QString& path, const QString& cause)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Не удалось сохранить книгу Excel:\n") + cause);
    throw Exception(QStringLiteral("Не удалось сохранить книгу Excel в файл \"%1\":\n%2")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), cause));
}

// The workbook written whole as the file; a fault names the file shown.
void WriteXlsx(const TWorkbookModel& book, const QString& path, const QString& shown)
{
    try {
        WriteFileWholeBy(path, [&](TWholeFile& file) {
            const QString folder = QFileInfo(path).absolutePath();
            std::deque<TRowsCapture> captures;
            WriteWorkbook(book, QFile::encodeName(file.LibraryPath()), folder, &captures);
            MendSheets(book, file, captures);
            // The disk takes the file while it is read back: the commit's
            // sync then finds nothing left to write.
            const int written = ::open(QFile::encodeName(file.LibraryPath()).constData(), O_RDONLY | O_CLOEXEC);
            std::thread sync([written] {
                if (written >= 0)
                    ::fdatasync(written);
            });
            // A part cut short by a failed write of the library still makes
            // a valid archive: every part is read back before the rename.
            const QString damaged = CheckXlsxArchive(file.LibraryPath());
            sync.join();
            if (written >= 0)
                ::close(written);
            if (!damaged.isEmpty()) {
                const int error = LikelyWriteError(folder);
                Fail(error ? FileWriteFaultText(error) : damaged);
            }
        });
    } catch (const ESaveFailed& e) {
        SaveFailed(shown, e.Message());
    } catch (const EFileWrite& e) {
        SaveFailed(shown, e.Cause());
    }
}

}  // namespace

void WriteXlsxFile(const TWorkbookModel& book, const QString& path)
{
    WriteXlsx(book, path, path);
}

void WriteXlsxFileInPlace(const TWorkbookModel& book, const QString& path)
{
    try {
        WriteWorkbook(book, QFile::encodeName(path), QFileInfo(path).absolutePath());
    } catch (const ESaveFailed& e) {
        SaveFailed(path, e.Message());
    }
}

QByteArray WriteXlsxBytes(const TWorkbookModel& book, const QString& shown)
{
    TWorkFolder work;
    if (!work.isValid())
        SaveFailed(shown, QStringLiteral("не удалось создать временную папку: ") + work.FaultText());
    const QString path = work.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(book, path, shown);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        SaveFailed(shown, DeviceFaultText(file, errno, UnreadBook));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        SaveFailed(shown, DeviceFaultText(file, errno, UnreadBook));
    return bytes;
}

std::unique_ptr<TXlsxPackage> WriteXlsxPackage(const TWorkbookModel& book, const QString& shown)
{
    TWorkFolder work;
    if (!work.isValid())
        SaveFailed(shown, QStringLiteral("не удалось создать временную папку: ") + work.FaultText());
    const QString path = work.filePath(QStringLiteral("book.xlsx"));
    try {
        std::deque<TRowsCapture> captures;
        WriteWorkbook(book, QFile::encodeName(path), work.path(), &captures);
        // A part cut short by a failed write of the library still makes a
        // valid archive: every part is read back.
        if (const QString damaged = CheckXlsxArchive(path); !damaged.isEmpty()) {
            const int error = LikelyWriteError(work.path());
            Fail(error ? FileWriteFaultText(error) : damaged);
        }
        QFile file(path);
        errno = 0;
        if (!file.open(QIODevice::ReadOnly))
            Fail(DeviceFaultText(file, errno, UnreadBook));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            Fail(DeviceFaultText(file, errno, UnreadBook));
        auto package = std::make_unique<TXlsxPackage>(bytes);
        MendPackage(book, *package, captures);
        return package;
    } catch (const Exception& e) {
        SaveFailed(shown, e.Message());
    }
}

void WriteWorkbookBytes(const QByteArray& bytes, const QString& path)
{
    try {
        WriteFileWholeBy(path, [&](TWholeFile& file) {
            file.Write(bytes);
            file.Flush();
            const QString damaged = CheckXlsxArchive(file.LibraryPath());
            if (!damaged.isEmpty()) {
                const int error = LikelyWriteError(QFileInfo(path).absolutePath());
                Fail(error ? FileWriteFaultText(error) : damaged);
            }
        });
    } catch (const ESaveFailed& e) {
        SaveFailed(path, e.Message());
    } catch (const EFileWrite& e) {
        SaveFailed(path, e.Cause());
    }
}
