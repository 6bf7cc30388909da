#include "exchange/XlsxWrite.h"

#include "common/SysUtils.h"
#include "exchange/SheetModel.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include <sys/stat.h>

namespace {

class ESaveFailed : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void Fail(const QString& reason)
{
    throw ESaveFailed(reason);
}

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
        return QStringLiteral("ошибка записи (%1)").arg(QString::fromUtf8(lxw_strerror(error)));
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

// A header or footer part: "&" is the code sign there and doubles.
QString HeaderPart(const QString& code, const QString& text)
{
    return text.isEmpty() ? QString() : code + QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

class TXlsxWriter {
public:
    TXlsxWriter(const TWorkbookModel& book, lxw_workbook* wb)
        : m_book(book), m_wb(wb), m_formats(book.StyleCount(), nullptr)
    {
    }

    void WriteSheet(const TWorksheetModel& sheet, bool active)
    {
        lxw_worksheet* ws = workbook_add_worksheet(m_wb, Keep(sheet.Name.toUtf8()));
        if (!ws)
            Fail(QStringLiteral("недопустимое имя листа \"%1\"").arg(sheet.Name));
        if (active)
            worksheet_activate(ws);
        WriteColumns(sheet, ws);
        WritePage(sheet.Page, ws);
        const std::vector<TSheetRow>& rows = sheet.Rows();
        for (size_t r = 0; r < rows.size(); ++r)
            for (const TSheetCell& cell : rows[r].Cells)
                WriteCell(ws, lxw_row_t(r), cell);
    }

private:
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
        format_set_font_name(f, Keep((s.FontName ? m_book.Text(s.FontName) : m_book.DefaultFontName).toUtf8()));
        format_set_font_size(f, s.FontSize > 0 ? s.FontSize : m_book.DefaultFontSize);
        if (s.Bold)
            format_set_bold(f);
        if (s.Italic)
            format_set_italic(f);
        if (s.Underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.NumberFormat)
            format_set_num_format(f, Keep(m_book.Text(s.NumberFormat).toUtf8()));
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
            Check(worksheet_set_header(ws, Keep(header.toUtf8())));
        const QString footer = HeaderPart(QStringLiteral("&L"), page.LeftFooter) +
                               HeaderPart(QStringLiteral("&C"), page.CenterFooter);
        if (!footer.isEmpty())
            Check(worksheet_set_footer(ws, Keep(footer.toUtf8())));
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
            Check(worksheet_write_number(ws, row, col, cell.Number, Format(cell.Style)));
            return;
        case TCellKind::Text:
            Check(worksheet_write_string(ws, row, col, m_book.Text(cell.Text).toUtf8().constData(),
                                         Format(cell.Style)));
            return;
        case TCellKind::Date: {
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
    std::vector<lxw_format*> m_formats;
    std::deque<QByteArray> m_kept;
};

// The permissions a new file gets from the process's mask; an existing
// target keeps its own.
void TakePermissions(const QString& from, const QString& target)
{
    struct stat st {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(QFile::encodeName(from).constData(), mode);
}

}  // namespace

void WriteXlsxFile(const TWorkbookModel& book, const QString& path)
{
    const QFileInfo target(path);
    const QString where = QDir::toNativeSeparators(target.absoluteFilePath());
    try {
        if (!target.absoluteDir().exists())
            Fail(QStringLiteral("папка не найдена"));
        if (target.isDir())
            Fail(QStringLiteral("это папка"));
        QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        if (!temp.open())
            Fail(QStringLiteral("в папку нельзя записать (%1)").arg(temp.errorString()));
        const QString tempName = temp.fileName();
        temp.close();

        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        const QByteArray tempPath = QFile::encodeName(tempName);
        lxw_workbook* wb = workbook_new_opt(tempPath.constData(), &options);
        if (!wb)
            Fail(QStringLiteral("недостаточно памяти"));
        try {
            TXlsxWriter writer(book, wb);
            int index = 0;
            for (const auto& sheet : book.Sheets)
                writer.WriteSheet(*sheet, index++ == book.ActiveSheet);
        } catch (...) {
            workbook_close(wb);
            throw;
        }
        Check(workbook_close(wb));
        TakePermissions(tempName, target.absoluteFilePath());
        if (::rename(tempPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            Fail(QString::fromLocal8Bit(std::strerror(errno)));
        temp.setAutoRemove(false);
    } catch (const ESaveFailed& e) {
        throw Exception(QStringLiteral("Не удалось сохранить книгу Excel в файл \"%1\":\n%2").arg(where, e.Message()));
    }
}
