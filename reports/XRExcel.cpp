// The Excel side of the record store: with output format 1 the report goes
// line by line onto a worksheet instead of into the store. The sheet is the
// export library's (TXRSheet); the export dialog is the window library's.
#include "reports/XReport.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "platform/Exception.h"
#include "reports/BandText.h"
#include "reports/CellFlags.h"
#include "reports/PrtInfo.h"
#include "reports/RUtils.h"
#include "reports/ReportOutput.h"
#include "reports/XRInfo.h"

#include <algorithm>
#include <cmath>

namespace {


// A format that is blank or consists only of ";;" counts as missing, and WriteExcelCell then falls
// back to the default of the value's type.
bool IsBlankExcelFormat(const QString& format)
{
    const QString trimmed = format.trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral(";;");
}

// Rounds to hundredths of an inch: 20 mm is 0.787, so the sheet gets 0.79.
double Inches(double millimetres) { return std::round(millimetres / 25.4 * 100.0) / 100.0; }

// Main, negative and zero formats as one format text.
QString JoinFormats(const QString& main, QString negative, QString zero)
{
    // Without a main format the negative and zero formats are dropped too, and the caller sees a
    // blank format.
    if (main.trimmed().isEmpty())
        return main;
    // Excel reads the sections by position, so a zero format can't stand without a negative one
    // before it. Main "0.00" with zero "-" gives "0.00;-0.00;-".
    if (negative.trimmed().isEmpty() && !zero.trimmed().isEmpty())
        negative = u'-' + main;
    // The mirror case: with only a negative format, zero is printed like a positive number. "0.00"
    // with "(0.00)" gives "0.00;(0.00);0.00".
    if (zero.trimmed().isEmpty() && !negative.trimmed().isEmpty())
        zero = main;
    if (!negative.trimmed().isEmpty() && !zero.trimmed().isEmpty())
        return main + u';' + negative + u';' + zero;
    return main;
}

// Cuts only the right side, because leading spaces are the indentation of a band line.
QString TrimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// The lines of a built band text.
QStringList BandLines(const QString& text)
{
    // Splitting an empty text would give one empty line, and the band would then take a row it has
    // no text for.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A line break at the end of the text leaves one empty piece after the split. Just that one is
    // dropped: "A\n\n" still gives "A" and an empty line.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Excel keeps a page header or footer with its position code in 255
// characters: the text itself gets 253.
constexpr int kHeaderLength = 253;

// The widest column a sheet takes: 255 characters, in 1/320 of one
// (x 44/35).
constexpr double kWidestColumn = 255.0 * 320.0 * 35.0 / 44.0;

// Translates the report's alignment codes to the sheet's: 1 becomes 4, 2 becomes 3, and anything
// else is treated like 0 and becomes 2.
int SheetAlignment(int alignment) { return alignment == 1 ? 4 : alignment == 2 ? 3 : 2; }

}  // namespace

// The page-number part of the page header goes into Excel's own header, as
// "&P"; the rest of the page header joins the title.
QString TakePageNumberSegment(QStringList& lines, QChar open, QChar close)
{
    // The marks are in capitals because they are looked up in an upper-cased copy of the line; the
    // cutting is done on the line itself, at the same positions.
    static const QString marks[] = {QStringLiteral("НОМЕР_СТР"), QStringLiteral("PAGE_NUM")};
    for (QString& line : lines) {
        const QString upper = line.toUpper();
        qsizetype at = -1;
        for (const QString& mark : marks)
            if ((at = upper.indexOf(mark)) >= 0)
                break;
        if (at < 0)
            continue;
        // Two spaces in a row separate the parts of a header line. The test for at > 0 matters
        // because Qt takes a start of -1 as "search from the last character", which would find a
        // gap behind the mark.
        const qsizetype before = at > 0 ? line.lastIndexOf(QStringLiteral("  "), at - 1) : -1;
        const qsizetype start = before < 0 ? 0 : before + 2;
        const qsizetype after = line.indexOf(QStringLiteral("  "), at);
        const qsizetype end = after < 0 ? line.size() : after;
        QString segment = line.mid(start, end - start);
        // The part is overwritten with as many spaces as it had characters, so the rest of the
        // line keeps its columns when it is printed with the title.
        line.replace(start, end - start, QString(end - start, u' '));
        const qsizetype opening = open.isNull() ? -1 : segment.lastIndexOf(open);
        qsizetype closing = close.isNull() ? -1 : segment.lastIndexOf(close);
        // Without a closing marker behind the opening one, everything to the end of the part is
        // replaced. With markers "[" and "]", "Стр. [PAGE_NUM]" becomes "Стр. &P"; without an
        // opening marker the part is returned as it stands.
        if (closing < 0 || closing < opening)
            closing = segment.size() - 1;
        if (opening >= 0)
            segment.replace(opening, closing - opening + 1, QStringLiteral("&P"));
        return segment.left(kHeaderLength);
    }
    return {};
}

// Gets the sheet, collects the user's or the preset's choices into one TXRExcelChoice, then
// prepares workbook, worksheet and page setup from it. False means there is nothing to write to:
// no preset, no dialog, a refusal in the dialog, or an exception that has already been shown. A
// missing export factory throws instead, since that happens outside the try block.
bool TXReport::StartExcelOutput()
{
    if (!m_sheet) {
        IReportSheetFactory* factory = TService<IReportSheetFactory>::Find();
        if (!factory)
            throw Exception(QStringLiteral("Нет выгрузки в MS Excel"));
        SetSheet(factory->Call().release(), true);
    }
    TXRSheet& sheet = *m_sheet;
    TXRInfo& info = Template();
    TXRExcelChoice choice;
    if (SheetState.UsePreset) {
        if (!SheetState.HasPreset)
            return false;
        const TXRSheetPreset& p = SheetState.Preset;
        choice.Title = p.ShowTitle;
        choice.Footer = p.ShowFooter;
        choice.PageHeader = p.ShowPageHeader;
        choice.PageFooter = p.ShowPageFooter;
        choice.Row = p.StartRow;
        // The preset counts the column from 0, the choice from 1. Below it is turned back into an
        // offset, so a preset offset of 2 becomes column 3 and then offset 2 again.
        choice.Column = p.StartColumnOffset + 1;
        choice.ColumnHeadings = p.ShowColumnHeadings;
        choice.SheetName = p.SheetName;
        choice.FileName = sheet.OutputFileName();
    } else {
        IReportExcelDialog* dialog = TService<IReportExcelDialog>::Find();
        if (!dialog) {
            ShowMessageBox(QStringLiteral("Окно выгрузки отчета в MS Excel не подключено.\nОтчет не выгружен."),
                           QString(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        choice.Title = info.HasTitle();
        choice.Footer = info.HasFooter();
        choice.PageHeader = info.HasPageHead() && !info.BandSwitches[bsNoPageHeadBeforeTitle];
        choice.PageFooter = info.HasPageFooter();
        choice.FileName = info.Alias;
        // The wait window is hidden while the dialog is open and shown again before the answer is
        // looked at, so a refusal leaves it as it was too.
        ShowWaitWindow(false);
        const bool ok = dialog->Ask(*this, sheet, choice);
        ShowWaitWindow(true);
        if (!ok)
            return false;
    }
    // The choices overwrite the switches of the template itself, so code that reads these bands
    // later follows the user's choice and not the original template.
    info.BandSwitches[bsHasTitle] = choice.Title;
    info.BandSwitches[bsHasFooter] = choice.Footer;
    info.BandSwitches[bsHasPageHead] = choice.PageHeader;
    info.BandSwitches[bsHasPageFooter] = choice.PageFooter;
    // Rows and columns below 1 are raised to 1. CurrentRow moves on with each written line, while
    // FirstRow keeps the place where the report starts.
    SheetState.CurrentRow = SheetState.FirstRow = std::max(choice.Row, 1);
    SheetState.ColumnOffset = std::max(choice.Column, 1) - 1;
    SheetState.ShowColumnHeadings = choice.ColumnHeadings;
    SheetState.SheetName = choice.SheetName;
    // The dialog has named the sheet's file and opened an existing one.
    if (SheetState.UsePreset)
        sheet.SetOutputFileName(choice.FileName);

    try {
        // Read once: every number cell asks.
        int amountsOnly = 0;
        // True only when the parameter can be read and isn't zero. Without a configuration service
        // the columns' own number formats apply.
        if (IConfigParams* config = TService<IConfigParams>::Find())
            ExcelAmountFormatOnly = config->GetInteger(QStringLiteral("kfg_RepExelNum"), amountsOnly) && amountsOnly != 0;
        else
            ExcelAmountFormatOnly = false;
        QStringList sheets = choice.Sheets;
        if (SheetState.UsePreset)
            sheet.OpenOutputFile(false);
        const bool fresh = sheet.IsNewWorkbook();
        // On the preset path nobody has listed the sheets of an existing workbook, so they are
        // read here, after it was opened. On the dialog path the list comes with the choice.
        if (SheetState.UsePreset && !fresh)
            for (int i = 1; i <= sheet.SheetCount(); ++i)
                sheets << sheet.SheetName(i);
        sheet.SetStart(SheetState.FirstRow, SheetState.ColumnOffset + 1);
        // A blank name is never looked up and leads to a new sheet. A name that is found means the
        // existing sheet is emptied and reused; the list counts from 0, the sheets from 1.
        const qsizetype found = choice.SheetName.trimmed().isEmpty() ? -1 : sheets.indexOf(choice.SheetName);
        if (found >= 0) {
            sheet.ActivateSheet(int(found) + 1);
            sheet.ClearSheet();
        } else {
            const int count = sheet.SheetCount();
            // The new sheet is added behind the last one before the first sheet of a new workbook
            // is deleted, as Excel doesn't allow a workbook without sheets. The deletion shifts
            // the numbers, which is why SheetCount is asked again for the activation.
            sheet.AddSheets(count + 1, 1);
            sheet.RenameSheet(count + 1, choice.SheetName.trimmed().isEmpty() ? QStringLiteral("Новая") : choice.SheetName);
            if (fresh)
                sheet.DeleteSheets(1, 1);
            sheet.ActivateSheet(sheet.SheetCount());
        }

        TPrtInfo& print = GetPrtInfo();
        // A zero left, top or bottom margin means "not set" and gets a default in inches; a zero
        // right margin stays zero.
        const double left = print.LeftMargin == 0 ? 0.75 : Inches(print.LeftMargin);
        const double right = Inches(print.RightMargin);
        double top = print.TopMargin == 0 ? 1.0 : Inches(print.TopMargin);
        const double bottom = print.BottomMargin == 0 ? 1.0 : Inches(print.BottomMargin);
        sheet.SetLandscape(print.Landscape == 1);
        sheet.SetPrintGridlines(false);

        // The page header's text can't be repeated by the worksheet cells, so it is printed once
        // with the title, behind the title's own lines or in place of a missing title. This
        // changes ReportTitle in the template and has to happen before WriteExcelBand builds the
        // title.
        if (info.HasPageHead()) {
            QStringList lines = info.PageHeader;
            SheetState.PageNumberSegment = TakePageNumberSegment(lines, info.MarkerOpen, info.MarkerClose);
            if (info.HasTitle()) {
                info.ReportTitle += lines;
            } else {
                info.ReportTitle = lines;
                info.BandSwitches[bsHasTitle] = true;
            }
            // Replaces the top margin computed above with 20 mm for each unit of line interval,
            // 0.79 inch at an interval of 1. The margins are therefore passed to the sheet only
            // after this.
            top = Inches(print.LineInterval * 20.0);
            sheet.SetPageHeader(SheetState.PageNumberSegment);
        } else {
            sheet.SetPageHeader(QString());
        }
        if (info.HasPageFooter()) {
            // The full text is kept in BandTexts; only the copy that goes to the sheet is cut to
            // the length Excel takes.
            BandTexts[xbPageFooter] = BuildReportBandText(info.PageFooter, this, false);
            sheet.SetPageFooter(BandTexts[xbPageFooter].left(kHeaderLength));
        } else {
            sheet.SetPageFooter(QString());
        }
        sheet.SetMargins(left, right, top, bottom);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
    return true;
}

// Walks the heading tree depth first and stores for each item its level and the number of visible
// columns under it. A group with two visible leaves gets span 2, one with only hidden leaves 0.
// WriteExcelHeaderItem draws from these numbers, so this has to run first, and CaptionWidths must
// already have a place for every printed column.
void TXReport::LayoutExcelHeader(TXRHeaderItem* item, int level)
{
    if (!item)
        return;
    ExcelRun.HeaderDepth = std::max(ExcelRun.HeaderDepth, level);
    item->Wrap = true;
    int span = 0;
    if (item->IsLeaf() && !item->IsRoot()) {
        span = item->IsVisible() ? 1 : 0;
        TXRColumn* column = item->GetColumn();
        if (span && !item->Caption.isEmpty() && column->PrintNumber > 0) {
            int longest = 0;
            // A semicolon in a caption is a line break, so the longest line decides the width and
            // not the whole text: "Сумма;руб." counts as 5.
            for (const QString& line : item->Caption.split(u';'))
                longest = std::max(longest, int(line.size()));
            int32_t& width = ExcelRun.CaptionWidths[size_t(column->PrintNumber - 1)];
            width = std::max(width, longest);
        }
    } else if (item->SubLevel) {
        for (int i = 0; i < item->SubLevel->Count(); ++i) {
            TXRHeaderItem* child = item->SubLevel->GetItem(i);
            LayoutExcelHeader(child, level + 1);
            if (child->IsVisible())
                span += ExcelRun.Items[child].second;
        }
    }
    ExcelRun.Items[item] = {level, span};
}

// Writes the title or the footer and leaves row behind it, with one blank row in between. An empty
// band still moves row on by one.
void TXReport::WriteExcelBand(int32_t& row, bool footer)
{
    TXRInfo& info = Template();
    const QStringList lines =
        BandLines(BuildReportBandText(footer ? info.ReportFooter : info.ReportTitle, this, false));
    const int fontType = footer ? pftReportFooter : pftReportHeader;
    // The footer's page break goes before its first line, the title's after the blank row that
    // closes it, so in both cases the new page begins with the next text.
    if (footer && info.BandSwitches[bsFooterOwnPage])
        m_sheet->AddPageBreak(row);
    const TPrnFontBlock& font = GetPrtInfo().Fonts.GetByType(fontType).Font;
    for (const QString& line : lines) {
        // Tabs spread a line over neighbouring cells: with offset 2, "Итого\t100" fills columns 3
        // and 4.
        const QStringList pieces = line.split(u'\t');
        for (int j = 0; j < pieces.size(); ++j) {
            const int column = SheetState.ColumnOffset + 1 + j;
            m_sheet->SelectRange(row, column, row, column);
            m_sheet->SetFont(font.LogFont.Face(), font.Size, font.LogFont.Weight >= 700, font.LogFont.Italic != 0,
                             font.LogFont.Underline != 0);
            // "@" is Excel's text format, so digits such as "001" stay as typed. Spaces are kept
            // on the left only, and the text is cut at 255 characters.
            m_sheet->PutValue(TrimRight(pieces[j]).left(255), QStringLiteral("@"));
        }
        ++row;
    }
    ++row;
    if (!footer && info.BandSwitches[bsTitleOwnSheet])
        m_sheet->AddPageBreak(row);
}

// Draws one heading and then its children, using the levels and spans of LayoutExcelHeader. An
// item that was not laid out there reads as span 0 and gets no caption.
void TXReport::WriteExcelHeaderItem(TXRHeaderItem* item, int32_t firstRow, int32_t firstColumn)
{
    const auto [level, span] = ExcelRun.Items[item];
    if (!item->Caption.isEmpty() && span > 0) {
        const int32_t row1 = firstRow + level;
        // A leaf above the deepest level is stretched down to the last heading row. With firstRow
        // 5, depth 2 and level 1 it covers rows 6 to 7; a group keeps to its own row.
        const int32_t row2 = item->IsLeaf() && level < ExcelRun.HeaderDepth ? firstRow + ExcelRun.HeaderDepth : row1;
        const int32_t column2 = firstColumn + span - 1;
        const TPrnFontBlock& font = GetPrtInfo().Fonts.GetByType(pftColumnHeads).Font;
        m_sheet->SelectRange(row1, firstColumn, row2, column2);
        m_sheet->SetFont(font.LogFont.Face(), font.Size, font.LogFont.Weight >= 700, font.LogFont.Italic != 0,
                         font.LogFont.Underline != 0);
        m_sheet->HighlightRange();
        if (GetPrtInfo().HeaderLines)
            m_sheet->SetBorders(2, 0, 0, 0, 0);
        const int horizontal = item->CaptionAlign == 0 ? 2 : item->CaptionAlign == 1 ? 4 : 7;
        m_sheet->SetAlignment(horizontal, item->Wrap, 2, item->Vertical);
        // The look is set for the whole block, the text goes into a single cell: the last column
        // for alignment 1, otherwise the first one.
        const int32_t anchor = item->CaptionAlign == 1 ? column2 : firstColumn;
        m_sheet->SelectRange(row1, anchor, row1, anchor);
        QString caption = item->Caption;
        caption.replace(u';', u'\n');
        m_sheet->PutValue(caption, QStringLiteral("@"));
    }
    if (!item->SubLevel)
        return;
    // Children get the same firstRow, because their row comes from the stored level; only the
    // column moves on. Spans of 1, 2 and 1 from column 3 start at columns 3, 4 and 6.
    int32_t column = firstColumn;
    for (int i = 0; i < item->SubLevel->Count(); ++i) {
        TXRHeaderItem* child = item->SubLevel->GetItem(i);
        const int childSpan = ExcelRun.Items[child].second;
        if (childSpan <= 0)
            continue;
        WriteExcelHeaderItem(child, firstRow, column);
        column += childSpan;
    }
}

// Writes the heading tree, the optional row of column numbers and the frame, and leaves row on the
// first line below them.
void TXReport::WriteExcelColumnHeads(int32_t& row)
{
    const int32_t start = row;
    if (TXRHeaderItem* root = HeaderRoot())
        WriteExcelHeaderItem(root, row, SheetState.ColumnOffset + 1);
    // Row now stands on the last heading row, not behind it. From row 5 with depth 2 that is 7;
    // the number row makes it 8, the frame runs from 5 to 8, and the final step gives 9.
    row += ExcelRun.HeaderDepth;
    TPrtInfo& print = GetPrtInfo();
    if (print.HeadingMode != 0) {
        ++row;
        const TPrnFontBlock& font = print.Fonts.GetByType(pftColumnHeads).Font;
        for (int i = 0; i < m_columns.Count(); ++i) {
            const TXRColumn* column = m_columns.GetItem(i);
            if (column->PrintNumber <= 0)
                continue;
            const int32_t at = SheetState.ColumnOffset + column->PrintNumber;
            m_sheet->SelectRange(row, at, row, at);
            m_sheet->SetFont(font.LogFont.Face(), font.Size, font.LogFont.Weight >= 700, font.LogFont.Italic != 0,
                             font.LogFont.Underline != 0);
            m_sheet->HighlightRange();
            if (print.HeaderLines)
                m_sheet->SetBorders(2, 0, 0, 0, 0);
            m_sheet->SetAlignment(3, false, 2, false);
            m_sheet->PutValue(column->OfficialNumber.trimmed().isEmpty() ? QString::number(column->PrintNumber)
                                                                         : column->OfficialNumber,
                              QStringLiteral("@"));
        }
    }
    // With no printable column the range would end before it starts, so no frame is drawn.
    if (print.HeaderLines && m_printable > 0) {
        m_sheet->SelectRange(start, SheetState.ColumnOffset + 1, row, SheetState.ColumnOffset + m_printable);
        m_sheet->SetBorders(0, 4, 4, 4, 4);
    }
    ++row;
}

// Formats the cells from firstColumn to lastColumn and puts the value into one of them. The
// borders come from LineAttrs, so the caller must have set it for this line.
void TXReport::WriteExcelCell(int32_t row, int32_t firstColumn, int32_t lastColumn, const TMValue& value,
                              const QString& text, int alignment, int fontType, bool wrap, const QString& format)
{
    const int32_t anchor = alignment == 1   ? lastColumn
                           : alignment == 2 ? firstColumn + (lastColumn - firstColumn) / 2
                                            : firstColumn;
    // Bits 2 and 3 ask for the border style 4 at the top and bottom, bits 0 and 1 for style 2.
    // When both are set for one edge, style 4 wins.
    const int top = (LineAttrs & LineAttrBit(2)) ? 4 : (LineAttrs & LineAttrBit(0)) ? 2 : 0;
    const int bottom = (LineAttrs & LineAttrBit(3)) ? 4 : (LineAttrs & LineAttrBit(1)) ? 2 : 0;
    int left = 0;
    int right = 0;
    if (GetPrtInfo().VerticalLines) {
        const int32_t reportFirst = SheetState.ColumnOffset + 1;
        const int32_t reportLast = SheetState.ColumnOffset + m_printable;
        // A set bit switches a vertical line off: bit 8 for the outer edges of the report, bit 7
        // for those between cells. With three columns at offset 0, column 1 asks bit 8 for its
        // left edge and bit 7 for its right.
        left = (firstColumn == reportFirst ? (LineAttrs & LineAttrBit(8)) : (LineAttrs & LineAttrBit(7))) ? 0 : 1;
        right = (lastColumn == reportLast ? (LineAttrs & LineAttrBit(8)) : (LineAttrs & LineAttrBit(7))) ? 0 : 1;
    }
    const TPrnFontBlock& font = GetPrtInfo().Fonts.GetByType(fontType).Font;
    m_sheet->SelectRange(row, firstColumn, row, lastColumn);
    m_sheet->SetFont(font.LogFont.Face(), font.Size, font.LogFont.Weight >= 700, font.LogFont.Italic != 0,
                     font.LogFont.Underline != 0);
    m_sheet->SetBorders(0, left, right, top, bottom);
    // The printed text decides, not the value: a number whose text is empty leaves an empty cell,
    // which still has its font and borders. The gaps of a total line are drawn this way.
    if (text.isEmpty())
        return;
    if (lastColumn > firstColumn && alignment == 2) {
        // Here the whole span is still selected, so the alignment covers all its cells before the
        // selection narrows to the first one for the value.
        m_sheet->SetAlignment(7, wrap, 2, false);
        m_sheet->SelectRange(row, firstColumn, row, firstColumn);
    } else {
        m_sheet->SelectRange(row, anchor, row, anchor);
        m_sheet->SetAlignment(SheetAlignment(alignment), wrap, 2, false);
    }
    const bool blank = IsBlankExcelFormat(format);
    switch (value.GetType()) {
    case vtNumber: {
        // The configuration switch overrides the column's format for numbers only; integers and
        // dates keep theirs.
        if (ExcelAmountFormatOnly || blank)
            m_sheet->SetAmountFormat();
        else
            m_sheet->SetNumberFormat(format);
        m_sheet->PutNumber(value.AsFloat());
        break;
    }
    case vtInteger:
        if (blank)
            m_sheet->SetIntegerFormat();
        else
            m_sheet->SetNumberFormat(format);
        m_sheet->PutNumber(double(value.AsInteger()));
        break;
    case vtDate:
        m_sheet->PutDate(value.AsDate(), blank ? QString() : format);
        break;
    case vtUnknown:
        m_sheet->PutValue(QString(), blank ? QStringLiteral("@") : format);
        break;
    default:
        m_sheet->PutValue(text.left(255), blank ? QStringLiteral("@") : format);
        break;
    }
}

void TXReport::WriteExcelColumnCell(TXRColumn& column, int32_t row, int32_t sheetColumn)
{
    const uint16_t attrs = column.Cell.Attrs;
    const int fontType = GetStyledFontType(attrs & xaBold, attrs & xaItalic, attrs & xaUnderline, BoldLine ? 0 : 1);
    const QString format = JoinFormats(column.Format, column.NegativeFormat, column.ZeroFormat);
    // A cell without a typed value is exported as its text, which takes the text branch of
    // WriteExcelCell instead of the one for unknown values.
    const TMValue value = column.Cell.Value.GetType() == vtUnknown ? TMValue(column.Cell.Text) : column.Cell.Value;
    WriteExcelCell(row, sheetColumn, sheetColumn, value, column.Cell.Text, column.GetAlignment(), fontType, true,
                   format);
}

// Flags written after "#" in the total's text can change the lines of this one cell.
// WriteExcelCell reads LineAttrs, so it is changed for the call and restored afterwards; otherwise
// the next total of the line would inherit the flags.
void TXReport::WriteExcelTotalCell(TXRTotalItem& item, int32_t row, int32_t firstColumn, int32_t lastColumn)
{
    const uint16_t attrs = item.Cell.Attrs;
    const int fontType = GetStyledFontType(attrs & xaBold, attrs & xaItalic, attrs & xaUnderline, 0);
    const QString format = JoinFormats(item.Format, item.NegativeFormat, item.ZeroFormat);
    QString text = item.Cell.Text;
    const uint16_t saved = LineAttrs;
    bool wrap = false;
    if (const qsizetype mark = text.indexOf(u'#'); mark >= 0) {
        // The 16 attribute bits are handed over as two bytes, low byte first, and put together
        // again the same way: 0x0180 becomes 0x80 and 0x01.
        TCellFlags flags{uint8_t(LineAttrs & 0xFF), uint8_t(LineAttrs >> 8)};
        wrap = ParseCellFlags(flags, text) == 1;
        if (HasCellFlag(flags, cfSideRules)) {
            ExcludeCellFlag(flags, cfMerged);
            ExcludeCellFlag(flags, cfNoLines);
        }
        LineAttrs = uint16_t(flags[0] | (flags[1] << 8));
        // The flags run from "#" up to the next space, which stays in the text, or to the end if
        // there is none. "Итого #x 5" leaves "Итого  5" with two spaces.
        qsizetype end = text.indexOf(u' ', mark);
        if (end < 0)
            end = text.size();
        text.remove(mark, end - mark);
    }
    const TMValue value = item.Cell.Value.GetType() == vtUnknown ? TMValue(text) : item.Cell.Value;
    WriteExcelCell(row, firstColumn, lastColumn, value, text, item.GetAlignment(), fontType, wrap, format);
    LineAttrs = saved;
}

// Writes the current report line, a total or a detail line, at CurrentRow. Row is a reference to
// that field, so the column heads written first push the line down as well.
void TXReport::WriteExcelLine()
{
    int32_t& row = SheetState.CurrentRow;
    if (((LineAttrs & LineAttrBit(9)) || ExcelRun.HeadsPending) && SheetState.ShowColumnHeadings) {
        WriteExcelColumnHeads(row);
        ExcelRun.HeadsPending = false;
    }
    // Zero means that no line has been written yet. It is set after the column heads, so it points
    // below them.
    if (SheetState.FirstDataRow == 0)
        SheetState.FirstDataRow = row;
    const int32_t offset = SheetState.ColumnOffset;
    if (CurrentTotalLine) {
        const int fontType = pftTotals;
        int32_t previous = 0;
        // Draws empty cells over the columns that no total covers, so the borders run through the
        // whole line. An empty range, from greater than to, draws nothing.
        const auto gap = [&](int32_t from, int32_t to) {
            if (from <= to)
                WriteExcelCell(row, offset + from, offset + to, TMValue(), QString(), 0, fontType, false, QString());
        };
        for (int i = 0; i < CurrentTotalLine->Count(); ++i) {
            TXRTotalItem* item = CurrentTotalLine->GetItem(i);
            if (!item->FirstColumn || !item->LastColumn)
                continue;
            TXRColumn* first = item->FirstColumn;
            // A total may begin or end on a hidden column. Its start moves right to the next
            // visible column, but not past the last one, and its end moves left; if the end then
            // lies before the start, the total takes one column.
            while (first->IsHidden() && first != item->LastColumn && first->NextVisible())
                first = first->NextVisible();
            if (first->PrintNumber <= 0)
                continue;
            TXRColumn* last = item->LastColumn;
            if (last->IsHidden())
                last = last->PrevVisible();
            const int32_t from = first->PrintNumber;
            const int32_t to = last && last->PrintNumber >= from ? last->PrintNumber : from;
            // With six printed columns and a single total over 2 to 3, the gaps are 1 and 4 to 6.
            // This relies on the totals standing in column order.
            gap(previous + 1, from - 1);
            WriteExcelTotalCell(*item, row, offset + from, offset + to);
            previous = to;
        }
        gap(previous + 1, m_printable);
    } else {
        for (int i = 0; i < m_columns.Count(); ++i) {
            TXRColumn* column = m_columns.GetItem(i);
            if (column->PrintNumber <= 0)
                continue;
            WriteExcelColumnCell(*column, row, offset + column->PrintNumber);
            // Stored as length plus one, so 0 can mean "no line yet"; SetExcelColumnWidths takes
            // the one off again. Total lines don't count towards it.
            column->Cell.LongestText = std::max(column->Cell.LongestText, int32_t(column->Cell.Text.size()) + 1);
        }
    }
    ++row;
}

// Fixed widths are set on every call. Widths that depend on the text are set only on the final
// one, when the longest line of each column is known.
void TXReport::SetExcelColumnWidths(bool final)
{
    const int32_t factor = Template().GetExcelCoefficient();
    for (int i = 0; i < m_columns.Count(); ++i) {
        const TXRColumn* column = m_columns.GetItem(i);
        if (column->PrintNumber <= 0)
            continue;
        const int32_t at = SheetState.ColumnOffset + column->PrintNumber;
        if (column->Width > 0) {
            m_sheet->SetColumnWidth(at, std::min(double(column->Width) * factor, kWidestColumn));
            continue;
        }
        if (!final)
            continue;
        const size_t index = size_t(column->PrintNumber - 1);
        const int32_t caption = index < ExcelRun.CaptionWidths.size() ? ExcelRun.CaptionWidths[index] : 0;
        const int32_t longest = std::max(column->Cell.LongestText - 1, caption);
        // One character is added as room: a longest text of 5 gives 6 times the coefficient,
        // capped at the widest column. A column with neither text nor caption keeps the sheet's
        // width.
        if (longest > 0)
            m_sheet->SetColumnWidth(at, std::min(double(longest + 1) * factor, kWidestColumn));
    }
}
