#include "exchange/XlsxWrite.h"

#include "common/SysUtils.h"
#include "exchange/SheetModel.h"
#include "exchange/XlsxCheck.h"
#include "exchange/XlsxPackage.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/ProgramLocale.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "platform/XmlChars.h"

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

// Whether the text at i reads as an escape of a cell text, "_xHHHH_": its
// "_" is then written "_x005F_", else the text reads back changed.
bool EscapeLikeAt(const char16_t* text, qsizetype size, qsizetype i)
{
    if (text[i] != u'_' || size - i < 7 || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t c = text[k];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The text as XML 1.0 can hold it (platform/XmlChars.h): what it cannot
// hold is dropped, a part holding it being no XML a spreadsheet program
// reads. A cell's text (cellText) has the "_" of its escape-like runs
// written "_x005F_" too.
QByteArray XmlText(const QString& text, bool cellText = false)
{
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && XmlHolds(u[i]) && !(cellText && EscapeLikeAt(u, size, i)))
        ++i;
    if (i == size)
        return text.toUtf8();
    QString kept = text.left(i);
    while (i < size) {
        if (cellText && EscapeLikeAt(u, size, i)) {
            kept += QLatin1String("_x005F_");
            ++i;
            continue;
        }
        const int units = XmlCharacterAt(text, i);
        kept += QStringView(text).mid(i, units);
        i += std::max(units, 1);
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

// What the rows of the written sheets need once the library has closed
// the workbook: the cells are written here, not by the library, straight
// into the sheet part it leaves them room in (TSheetRows).
struct TRowsPlan {
    // The library's format index of each style of the book, -1 while no
    // cell took it: given out by the library in the order the cells take
    // them, as when it writes them itself.
    std::vector<int32_t> Formats;
    // By written sheet: whether it has rows, that is cell data to fill.
    std::vector<bool> HasRows;
};

// Whether the library writes an element for the cell: a value always (an
// empty text as a blank cell, as the texts go with a format), a blank cell
// or a number the file cannot hold only with a style of its own.
bool CellWritten(const TSheetCell& cell)
{
    switch (cell.Kind) {
    case TCellKind::Text:
        return true;
    case TCellKind::Number:
    case TCellKind::Date:
        if (std::isfinite(cell.Number))
            return true;
        [[fallthrough]];
    case TCellKind::Empty:
        break;
    }
    return cell.Style != 0;
}

// The rows of a sheet as the library writes them into its file of rows,
// made here: the library formats every value through printf, which with
// the mending of its 16-digit numbers afterwards cost more than the whole
// rest of the save. Byte for byte its rows (the row tags, inline texts with
// their escapes, dates as its day numbers), but every number as the
// shortest text that reads back as the same number. They go at the end of
// out, written through a cursor: a call of the array's own per byte would
// cost as much as the rest.
class TSheetRows {
public:
    TSheetRows(const TWorkbookModel& book, const std::vector<int32_t>& formats, QByteArray& out)
        : m_book(book), m_formats(formats), m_out(out), m_used(out.size())
    {
    }
    ~TSheetRows() { m_out.truncate(m_used); }
    TSheetRows(const TSheetRows&) = delete;
    TSheetRows& operator=(const TSheetRows&) = delete;

    void Append(const TWorksheetModel& sheet)
    {
        // A row without its own height has the sheet's until a row is given
        // one; from then on the library's 15 points, which it leaves unsaid.
        const double sheetHeight = sheet.DefaultRowHeight > 0 ? sheet.DefaultRowHeight : LXW_DEF_ROW_HEIGHT;
        bool heightGiven = false;
        const std::vector<TSheetRow>& rows = sheet.Rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            const TSheetRow& row = rows[r];
            const auto first = std::find_if(row.Cells.begin(), row.Cells.end(), CellWritten);
            if (row.Height <= 0 && first == row.Cells.end())
                continue;
            heightGiven = heightGiven || row.Height > 0;
            const double height = row.Height > 0 ? row.Height : heightGiven ? LXW_DEF_ROW_HEIGHT : sheetHeight;
            char number[24];
            const QByteArrayView rowNumber(number, std::to_chars(number, number + sizeof number, r + 1).ptr - number);
            Put("<row r=\"");
            Put(rowNumber);
            Put("\"");
            if (height != LXW_DEF_ROW_HEIGHT) {
                Put(" ht=\"");
                Put(HeightText(height));
                Put("\" customHeight=\"1\"");
            }
            if (first == row.Cells.end()) {
                Put("/>");
                continue;
            }
            Put(">");
            for (auto cell = first; cell != row.Cells.end(); ++cell)
                if (CellWritten(*cell))
                    PutCell(*cell, rowNumber);
            Put("</row>");
        }
    }

private:
    // Room for n more bytes at the cursor, the array grown in place by
    // doubling.
    char* Room(qsizetype n)
    {
        if (m_out.size() - m_used < n)
            m_out.resize(std::max(2 * m_out.size(), m_used + n + 65536));
        return m_out.data() + m_used;
    }
    void Put(QByteArrayView bytes)
    {
        std::memcpy(Room(bytes.size()), bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }

    // A number as the library prints it ("%.16G" of the C locale).
    static QByteArrayView Printed(double value, char (&text)[40])
    {
        const auto [end, failed] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16);
        if (failed != std::errc())
            return QByteArrayView();
        for (char* c = text; c != end; ++c)
            if (*c == 'e')
                *c = 'E';
        return QByteArrayView(text, end - text);
    }

    // Rows mostly share their height: its text is kept.
    QByteArrayView HeightText(double height)
    {
        if (height != m_height || m_heightText.isEmpty()) {
            char text[40];
            m_height = height;
            m_heightText = Printed(height, text).toByteArray();
        }
        return m_heightText;
    }

    void PutCell(const TSheetCell& cell, QByteArrayView rowNumber)
    {
        Put("<c r=\"");
        char letters[4];
        int n = 0;
        for (int col = cell.Col; col > 0 && n < 4; col = (col - 1) / 26)
            letters[n++] = char('A' + (col - 1) % 26);
        char* at = Room(n);
        for (int i = 0; i < n; ++i)
            at[i] = letters[n - 1 - i];
        m_used += n;
        Put(rowNumber);
        Put("\"");
        if (const int32_t format = m_formats[cell.Style]; format != 0) {
            char text[16];
            Put(" s=\"");
            Put(QByteArrayView(text, std::to_chars(text, text + sizeof text, format).ptr - text));
            Put("\"");
        }
        switch (cell.Kind) {
        case TCellKind::Number:
            if (std::isfinite(cell.Number)) {
                char text[32];
                Put("><v>");
                Put(QByteArrayView(text, std::to_chars(text, text + sizeof text, cell.Number).ptr - text));
                Put("</v></c>");
                return;
            }
            break;
        case TCellKind::Date:
            if (std::isfinite(cell.Number)) {
                char text[40];
                Put("><v>");
                Put(Printed(LibraryDate(cell.Number), text));
                Put("</v></c>");
                return;
            }
            break;
        case TCellKind::Text:
            if (PutText(m_book.Text(cell.Text)))
                return;
            break;
        case TCellKind::Empty:
            break;
        }
        Put("/>");
    }

    // The library's day number of a date, taken from the calendar date and
    // time of day it is given. A value below 1 is a time alone: its day
    // number is the fraction, not a day before the sheet's first.
    static double LibraryDate(double serial)
    {
        if (serial >= 0 && serial < 1)
            return serial;
        quint16 y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDate(serial, y, m, d);
        DecodeTime(serial, h, n, s, ms);
        lxw_datetime dt{int(y), int(m), int(d), int(h), int(n), s + ms / 1000.0};
        return lxw_datetime_to_excel_datetime(&dt);
    }

    // A text cell's value and end: the text as XML holds it (XmlText of a
    // cell's text), in UTF-8 with "&", "<" and ">" as entities and a carriage
    // return as "_x000D_", blanks at either end kept by xml:space. False for
    // a text with nothing left: the library makes that a blank cell.
    bool PutText(const QString& text)
    {
        static constexpr QByteArrayView open(" t=\"inlineStr\"><is><t>");
        static constexpr QByteArrayView preserve(" xml:space=\"preserve\"");
        const qsizetype tag = m_used;
        Put(open);
        const qsizetype begin = m_used;
        // At most 7 bytes for a unit ("_x000D_"), 4 for a pair of them.
        char* const start = Room(text.size() * 7 + preserve.size());
        char* o = start;
        const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = u[i];
            if (c < 0x80) {
                if (c == u'_' && EscapeLikeAt(u, size, i)) {
                    std::memcpy(o, "_x005F_", 7);
                    o += 7;
                } else if (c == u'&') {
                    std::memcpy(o, "&amp;", 5);
                    o += 5;
                } else if (c == u'<' || c == u'>') {
                    std::memcpy(o, c == u'<' ? "&lt;" : "&gt;", 4);
                    o += 4;
                } else if (c == 0x0D) {
                    std::memcpy(o, "_x000D_", 7);
                    o += 7;
                } else if (XmlHolds(c)) {
                    *o++ = char(c);
                }
            } else if (c < 0x800) {
                *o++ = char(0xC0 | c >> 6);
                *o++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(u[i + 1])) {
                const char32_t p = QChar::surrogateToUcs4(c, u[++i]);
                *o++ = char(0xF0 | p >> 18);
                *o++ = char(0x80 | (p >> 12 & 0x3F));
                *o++ = char(0x80 | (p >> 6 & 0x3F));
                *o++ = char(0x80 | (p & 0x3F));
            } else if (XmlHolds(c)) {
                *o++ = char(0xE0 | c >> 12);
                *o++ = char(0x80 | (c >> 6 & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            }
        }
        if (o == start) {
            m_used = tag;
            return false;
        }
        if (std::isspace(uchar(start[0])) || std::isspace(uchar(o[-1]))) {
            std::memmove(start + preserve.size() - 1, start - 1, size_t(o - start + 1));
            std::memcpy(start - 1, preserve.data(), size_t(preserve.size()));
            o += preserve.size();
        }
        m_used = begin + (o - start);
        Put("</t></is></c>");
        return true;
    }

    const TWorkbookModel& m_book;
    const std::vector<int32_t>& m_formats;
    QByteArray& m_out;
    qsizetype m_used;
    double m_height = 0;
    QByteArray m_heightText;
};

class TXlsxWriter {
public:
    // With a plan, the cells are left to TSheetRows: the library is told
    // the formats they take and the area they cover.
    TXlsxWriter(const TWorkbookModel& book, lxw_workbook* wb, const QString& folder, TRowsPlan* plan = nullptr)
        : m_book(book), m_wb(wb), m_folder(folder), m_formats(book.StyleCount(), nullptr), m_plan(plan)
    {
        if (m_plan)
            m_plan->Formats.assign(book.StyleCount(), -1);
    }

    void WriteSheet(const TWorksheetModel& sheet, bool active)
    {
        lxw_worksheet* ws = workbook_add_worksheet(m_wb, Keep(XmlText(sheet.Name)));
        if (!ws)
            Fail(QStringLiteral("недопустимое имя листа \"%1\"").arg(sheet.Name));
        m_sheets.push_back(ws);
        if (active)
            worksheet_activate(ws);
        WriteColumns(sheet, ws);
        WritePage(sheet.Page, ws);
        if (sheet.DefaultRowHeight > 0)
            worksheet_set_default_row(ws, sheet.DefaultRowHeight, LXW_FALSE);
        if (m_plan) {
            PlanRows(sheet, ws);
            return;
        }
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
    // What the library would learn from the cells written through it: each
    // format's index, given out in the order the cells take them, and the
    // area of the sheet in use (a row of its own height counts as a cell in
    // its first column), which decides whether it leaves room for rows.
    void PlanRows(const TWorksheetModel& sheet, lxw_worksheet* ws)
    {
        lxw_row_t rowMin = LXW_ROW_MAX, rowMax = 0;
        lxw_col_t colMin = LXW_COL_MAX, colMax = 0;
        auto take = [&](size_t row, int col) {
            rowMin = std::min(rowMin, lxw_row_t(row));
            rowMax = std::max(rowMax, lxw_row_t(row));
            colMin = std::min(colMin, lxw_col_t(col));
            colMax = std::max(colMax, lxw_col_t(col));
        };
        const std::vector<TSheetRow>& rows = sheet.Rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].Height > 0)
                take(r, 0);
            for (const TSheetCell& cell : rows[r].Cells) {
                if (!CellWritten(cell))
                    continue;
                take(r, cell.Col - 1);
                int32_t& format = m_plan->Formats[cell.Style];
                if (format < 0)
                    format = lxw_format_get_xf_index(Format(cell.Style));
            }
        }
        const bool hasRows = rowMin != LXW_ROW_MAX;
        m_plan->HasRows.push_back(hasRows);
        if (!hasRows)
            return;
        ws->dim_rowmin = std::min(ws->dim_rowmin, rowMin);
        ws->dim_rowmax = std::max(ws->dim_rowmax, rowMax);
        ws->dim_colmin = std::min(ws->dim_colmin, colMin);
        ws->dim_colmax = std::max(ws->dim_colmax, colMax);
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
            Check(worksheet_write_string(ws, row, col, XmlText(m_book.Text(cell.Text), true).constData(),
                                         Format(cell.Style)));
            return;
        case TCellKind::Date: {
            if (!std::isfinite(cell.Number)) {
                if (cell.Style != 0)
                    Check(worksheet_write_blank(ws, row, col, Format(cell.Style)));
                return;
            }
            // A time alone is its fraction of a day; the library would count
            // it from the day before its first.
            if (cell.Number >= 0 && cell.Number < 1) {
                Check(worksheet_write_number(ws, row, col, cell.Number, Format(cell.Style)));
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
    TRowsPlan* m_plan;
};

}  // namespace

namespace {

// The library's writing of the workbook into the named file (the target
// lies in `folder`), its own temporary files in a work folder of the run's
// own: the library makes and removes them by name, following any link,
// so never in a folder another may swap or write. With a plan, the cells
// are not written: TSheetRows writes them into the parts afterwards.
void WriteWorkbook(const TWorkbookModel& book, const QByteArray& fileName, const QString& folder,
                   TRowsPlan* plan = nullptr)
{
    // The library prints its numbers (widths, heights, margins) through
    // printf: a point whatever the process's locale.
    const TClassicNumbers classic;
    const TWorkFolder rows;
    if (!rows.isValid())
        Fail(QStringLiteral("не удалось создать временную папку: ") + rows.FaultText());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    QByteArray tmpdir = QFile::encodeName(rows.path());
    options.tmpdir = tmpdir.data();
    lxw_workbook* wb = workbook_new_opt(fileName.constData(), &options);
    if (!wb)
        Fail(QStringLiteral("недостаточно памяти"));
    try {
        TXlsxWriter writer(book, wb, rows.path(), plan);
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
        throw;
    }
    const lxw_error closed = workbook_close(wb);
    // The library names its archive's failure, not the disk's or the limit's.
    if (closed != LXW_NO_ERROR)
        for (const QString& disk : {folder, rows.path()})
            if (const int error = LikelyWriteError(disk))
                Fail(FileWriteFaultText(error));
    Check(closed);
}

// The archive made under the name in the work folder, the very file made
// there (opened as it stands, the user's own, one name): read back part by
// part unless it was (`checked`), and whole. Raises through Fail.
QByteArray MadeWorkbook(const TWorkFolder& work, const QByteArray& name, bool checked = false)
{
    const int fd = OpenMadeFile(work.Folder(), name);
    if (fd < 0)
        Fail(UnreadBook + QStringLiteral(": ") + FileReadFaultText(errno));
    const QString made = QStringLiteral("/proc/self/fd/%1").arg(fd);
    QString damaged;
    QByteArray bytes;
    try {
        if (!checked)
            damaged = CheckXlsxArchive(made);
        if (damaged.isEmpty())
            bytes = ReadPlainFileBytes(made);
    } catch (const EFileRead& e) {
        ::close(fd);
        Fail(UnreadBook + QStringLiteral(": ") + e.Cause());
    }
    ::close(fd);
    if (!damaged.isEmpty()) {
        const int error = LikelyWriteError(work.path());
        Fail(error ? FileWriteFaultText(error) : damaged);
    }
    return bytes;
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

// What the library does not write into the sheets put in afterwards:
// their rows (TSheetRows) and each sheet's default column width. Each sheet
// part changed is put into the package; false when none changed.
bool MendPackage(const TWorkbookModel& book, TXlsxPackage& zip, const TRowsPlan& plan)
{
    const std::vector<const TWorksheetModel*> written = WrittenSheets(book);
    bool changed = false;
    for (size_t i = 0; i < written.size(); ++i) {
        const TWorksheetModel& sheet = *written[i];
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        const bool hasRows = i < plan.HasRows.size() && plan.HasRows[i];
        const double width = FileColumnWidth(sheet.DefaultColumnWidth);
        const QByteArray widthText = width > 0 ? QByteArray::number(width, 'g', 16) : QByteArray();
        if (!hasRows && widthText.isEmpty())
            continue;
        if (!zip.Has(part))
            Fail(QStringLiteral("нет части %1").arg(part));
        const auto rows = [&](QByteArray& out) { TSheetRows(book, plan.Formats, out).Append(sheet); };
        const QByteArray before = zip.Read(part);
        const QByteArray after = MendWrittenSheet(before, hasRows ? rows : std::function<void(QByteArray&)>(), widthText);
        if (after == before)
            continue;
        zip.Put(part, after);
        changed = true;
    }
    return changed;
}

// The library's file made whole in place.
void MendSheets(const TWorkbookModel& book, TWholeFile& file, const TRowsPlan& plan)
{
    const std::vector<const TWorksheetModel*> written = WrittenSheets(book);
    const bool widths = std::any_of(written.begin(), written.end(),
                                    [](const TWorksheetModel* sheet) { return sheet->DefaultColumnWidth > 0; });
    if (!widths && std::none_of(plan.HasRows.begin(), plan.HasRows.end(), [](bool rows) { return rows; }))
        return;
    QByteArray bytes;
    try {
        bytes = ReadPlainFileBytes(file.LibraryPath());
    } catch (const EFileRead& e) {
        Fail(QStringLiteral("файл книги не читается: ") + e.Cause());
    }
    QByteArray fixed;
    try {
        TXlsxPackage zip(bytes);
        if (!MendPackage(book, zip, plan))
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
            TRowsPlan plan;
            WriteWorkbook(book, QFile::encodeName(file.LibraryPath()), folder, &plan);
            MendSheets(book, file, plan);
            // The disk takes the file while it is read back: the commit's
            // sync then finds nothing left to write.
            const int written = OpenPlainFile(QFile::encodeName(file.LibraryPath()), O_RDONLY);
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
    try {
        return MadeWorkbook(work, "book.xlsx", true);
    } catch (const ESaveFailed& e) {
        SaveFailed(shown, e.Message());
    }
}

std::unique_ptr<TXlsxPackage> WriteXlsxPackage(const TWorkbookModel& book, const QString& shown)
{
    TWorkFolder work;
    if (!work.isValid())
        SaveFailed(shown, QStringLiteral("не удалось создать временную папку: ") + work.FaultText());
    const QString path = work.filePath(QStringLiteral("book.xlsx"));
    try {
        TRowsPlan plan;
        WriteWorkbook(book, QFile::encodeName(path), work.path(), &plan);
        // A part cut short by a failed write of the library still makes a
        // valid archive: every part is read back.
        const QByteArray bytes = MadeWorkbook(work, "book.xlsx");
        auto package = std::make_unique<TXlsxPackage>(bytes);
        MendPackage(book, *package, plan);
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
