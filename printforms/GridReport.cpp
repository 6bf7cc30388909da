/*
 * Turns the column choice and a data set into report records. The included entries first become
 * header items and report columns; one pass over the data set then fills the columns' cells, adds
 * a record per row and gathers the sums in the setup's entries, which a last record prints.
 * Columns are matched by position: report column c belongs to printed[c]. The data set's controls
 * are off during the pass, and it gets its position back on both exits.
 */
#include "printforms/GridReport.h"

#include "common/SysUtils.h"
#include "dataset/DataSetModel.h"
#include "platform/db/DataSet.h"
#include "reports/ReportChart.h"
#include "reports/XRCell.h"
#include "reports/XRHeader.h"
#include "reports/XReport.h"
#include "tables/TblDescOps.h"

namespace {

// Header captions: 0 left, 1 right, 2 centre; the grid's 1 left, 2 right, 3 centre.
uint8_t CaptionAlignOf(int gridAlignment)
{
    return gridAlignment == 2 ? 1 : gridAlignment == 3 ? 2 : 0;
}

// The cell as the grid shows it: a number in its column's format, or with
// the program's decimal separator.
QString CellText(const TGridPrintEntry& e)
{
    const TField* f = e.Column.Field;
    if (!f)
        return QString();
    // A null is caught before the formats, so it isn't printed as a number.
    if (!e.Numeric || f->IsNull())
        return f->Text();
    if (!e.Column.DisplayFormat.isEmpty())
        return FormatFloat(e.Column.DisplayFormat, f->AsFloat());
    return TDataSetModel::DisplayText(f, f->Value());
}

QString TotalText(const TGridPrintEntry& e)
{
    return FormatFloat(e.Column.DisplayFormat, e.Sum);
}

}  // namespace

QString NoColumnMessage()
{
    return QStringLiteral("Не выбрано ни одной колонки для печати");
}

bool FillGridReport(TXReport& report, TGridPrintSetup& setup, TDataSet& data, const QString& topLine,
                    const std::function<void(int)>& progress)
{
    TXRHeaderItem* root = report.HeaderRoot();
    root->Caption = topLine;
    root->CaptionAlign = 0;
    // Pointers into setup.Entries, with null for the number column; the progress callback must not
    // add or remove entries.
    std::vector<TGridPrintEntry*> printed;
    if (setup.Numbering) {
        TXRHeaderItem* item = root->AddSubItem();
        item->Caption = GridNumberCaption();
        item->CaptionAlign = 2;
        TXRColumn* column = item->GetColumn();
        column->SourceKind = 1;  // no data of its own
        column->AlignCode = 2;
        printed.push_back(nullptr);
    }
    bool totals = false;
    for (TGridPrintEntry& e : setup.Entries) {
        if (!e.Include)
            continue;
        TXRHeaderItem* item = root->AddSubItem();
        item->Caption = e.Column.Title;
        item->CaptionAlign = CaptionAlignOf(e.Column.TitleAlignment);
        TXRColumn* column = item->GetColumn();
        column->FieldName = e.Column.Field ? e.Column.Field->FieldName() : QString();
        column->AlignCode = uint8_t(e.Column.Alignment);
        // A repeated print from the same setup starts its sums anew.
        e.Sum = 0;
        totals = totals || e.Total;
        printed.push_back(&e);
    }
    if (printed.empty())
        return false;

    // From here on both exits call AddFinish; an empty choice has already left.
    report.AddStart();
    data.DisableControls();
    const TBookmark mark = data.GetBookmark();
    auto restore = [&] {
        if (data.RecordCount() > 0)
            data.GotoBookmark(mark);
        data.EnableControls();
    };
    try {
        int row = 0;
        for (data.First(); !data.Eof(); data.Next()) {
            ++row;
            for (size_t c = 0; c < printed.size(); ++c) {
                TXRColumn* column = report.Columns().GetItem(int(c));
                TGridPrintEntry* e = printed[c];
                column->Cell.Text = e ? CellText(*e) : QString::number(row);
                // The number itself for the chart: the text is as the grid shows it.
                if (e && e->Numeric && e->Column.Field && !e->Column.Field->IsNull())
                    SetCellNumber(*column, e->Column.Field->AsFloat());
                // The type tells the chart and the workbook a number from a text.
                if (e && e->Column.Field) {
                    int subType = 0;
                    column->ValueType = uint8_t(MapDataSetFieldType(e->Column.Field->DataType(), subType));
                }
                // Nulls add nothing: 10, null and 5 total 15.
                if (e && e->Total && e->Column.Field && !e->Column.Field->IsNull())
                    e->Sum += e->Column.Field->AsFloat();
            }
            report.AddRecord();
            // For 120 rows progress hears 50, 100 and, after the loop, 120; for no rows it hears
            // 0.
            if (progress && row % 50 == 0)
                progress(row);
        }
        if (progress)
            progress(row);
        if (totals) {
            for (size_t c = 0; c < printed.size(); ++c) {
                TGridPrintEntry* e = printed[c];
                // Columns without a total are blanked, as their cells still hold the last row's
                // text.
                report.Columns().GetItem(int(c))->Cell.Text = e && e->Total ? TotalText(*e) : QString();
            }
            report.LineAttrs = LineAttrBit(2) | LineAttrBit(kTotalsLineAttr);
            report.AddRecord();
            report.LineAttrs = 0;
        }
    } catch (...) {
        // An exception from a field, the report or progress puts the data set back first, then
        // closes the report and passes on.
        restore();
        report.AddFinish();
        throw;
    }
    restore();
    report.AddFinish();
    return true;
}
