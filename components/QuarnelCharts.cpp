/*
 * Turns table rows into the lines and cells a chart page reads, and keeps what the page sends
 * back. InitChartOptionsData gathers the module's calls, checks them and opens the data file; a
 * writer then sends captions, types and rows in that order. The writers hold no position of their
 * own: each cell lands wherever the previous call left the module's open file, so the order is
 * open, write, close. In the other direction RunCommand builds result tables from the page's
 * commands and starts handlers.
 */
#include "components/QuarnelCharts.h"

#include "common/ConfigAccess.h"
#include "common/MiscUtils.h"
#include "components/Quarnel.h"
#include "configbase/TfInfoBase.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfGridLayout.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

// AddCell is called without a null test, so the functions must have passed Complete() first. The
// byte array is a local so that its pointer stays valid until the call returns.
void TChartDataFunctions::Cell(const QString& text) const
{
    const QByteArray bytes = text.toUtf8();
    AddCell(int32_t(bytes.size()), bytes.constData());
}

void TChartDataFunctions::Object(const QString& name) const
{
    if (!NextObject)
        return;
    const QByteArray bytes = name.toUtf8();
    NextObject(int32_t(bytes.size()), bytes.constData());
}

// The casts are not checked at run time: each name must be paired with the type the ABI header
// declares for it, or the call goes out with wrong arguments.
TChartDataFunctions LookupChartDataFunctions(Quarnel& bridge)
{
    TChartDataFunctions f;
    f.Open = reinterpret_cast<QuarnelJsDataFileOpenFn>(bridge.Lookup("JsDataFileOpen"));
    f.Close = reinterpret_cast<QuarnelJsDataFileCloseFn>(bridge.Lookup("JsDataFileClose"));
    f.NextLine = reinterpret_cast<QuarnelJsDataFileNextLineFn>(bridge.Lookup("JsDataFileNextLine"));
    f.AddCell = reinterpret_cast<QuarnelJsDataFileAddCellFn>(bridge.Lookup("JsDataFileAddCell"));
    f.NextObject = reinterpret_cast<QuarnelJsDataFileNextObjectFn>(bridge.Lookup("JsDataFileNextObject"));
    return f;
}

int WebviewKind()
{
    int kind = 0;
    // A failed read may have left something in the variable, so it is set back to 0.
    if (!ReadConfigInteger(QStringLiteral("kfg_WebviewType"), kind))
        kind = 0;
    return kind;
}

namespace {
// A caption such as "Sum;net" becomes "Sum net". Only header captions pass through here; data
// cells keep their semicolons.
QString Title(const QString& text)
{
    return QString(text).replace(u';', u' ');
}

QString ChartType(const TField& field)
{
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
        return QStringLiteral("NUMBER");
    case ftDateTime:
        return QStringLiteral("DATETIME");
    default:
        return QStringLiteral("STRING");
    }
}

// One output column. The pointers are borrowed from the form's column list, the table and the
// grid, so they serve only during one write.
struct TChosenColumn {
    const TTfColumn* Column;
    TField* Field;
    TField* GridField;
};
}  // namespace

void WriteGridChartData(const TGridColumnField& gridField, TXTable& table, bool writeTunes, const QString& tunes,
                        int columnMode, bool allColumns, bool closeAtEnd, const TChartDataFunctions& f)
{
    // Without an owner form or its description no column is chosen: the lines are still written,
    // but empty.
    TTfInfo* info = table.OwnerForm ? table.OwnerForm->TfInfo : nullptr;
    table.DisableControls();
    // A scope guard: the controls are enabled again also when a read or a conversion throws.
    struct TEnable {
        TXTable& Table;
        ~TEnable() { Table.EnableControls(); }
    } enable{table};
    // Fields loaded on demand must come with the rows; a table that selects
    // them all already has nothing to re-read.
    if (!table.LoadAllFields) {
        // The flag must be set before the requery, which otherwise would read the rows without the
        // remaining fields.
        table.LoadAllFields = true;
        if (table.Active())
            table.Requery();
    }

    std::vector<TChosenColumn> chosen;
    if (info) {
        for (int i = 0; i < info->Columns.Count(); ++i) {
            const TTfColumn* column = info->Columns.GetItem(i);
            if (!allColumns && !TfColumnShown(*column, false, true))
                continue;
            TField* field = nullptr;
            // A column whose alias cannot be resolved is dropped here, once, instead of ending the
            // export. Since every later loop walks the same chosen list, captions, types, cells
            // and names stay aligned.
            try {
                field = table.FieldByAlias(column->FieldName);
            } catch (const std::exception&) {
                field = nullptr;
            }
            if (!field)
                continue;
            chosen.push_back({column, field, gridField ? gridField(*column) : nullptr});
        }
    }
    for (const TChosenColumn& c : chosen)
        f.Cell(Title(c.Column->Caption));
    f.NextLine();
    for (const TChosenColumn& c : chosen)
        f.Cell(ChartType(*c.Field));
    f.NextLine();
    for (table.First(); !table.Eof(); table.Next()) {
        for (const TChosenColumn& c : chosen)
            f.Cell((c.GridField ? c.GridField : c.Field)->AsString());
        f.NextLine();
    }
    if (writeTunes && f.NextObject) {
        f.Object(QStringLiteral("tunes"));
        f.Cell(tunes);
    }
    // Mode 1 opens its own object and ends its line. Any other non-zero mode opens none, so its
    // cells continue the current object, "tunes" if that was just written.
    if (columnMode != 0 && f.NextObject) {
        if (columnMode == 1)
            f.Object(QStringLiteral("columns"));
        for (const TChosenColumn& c : chosen) {
            // Kinds 1 to 3 are named by CalcName. The others use the table's real field name, or
            // the column's own FieldName when the alias lookup throws.
            const bool calculated = c.Column->ColumnKind >= 1 && c.Column->ColumnKind <= 3;
            QString name = c.Column->CalcName;
            if (!calculated) {
                try {
                    name = table.GetFieldNameByAlias(c.Column->FieldName);
                } catch (const std::exception&) {
                    name = c.Column->FieldName;
                }
            }
            f.Cell(name);
        }
        if (columnMode == 1)
            f.NextLine();
    }
    if (closeAtEnd)
        f.Close();
}

// Columns go by field position, with the count read once so that each line has equally many cells.
// The file is left open for the caller to close.
void WriteDataSetChartData(TDataSet& dataSet, const TChartDataFunctions& f)
{
    const int count = dataSet.FieldCount();
    for (int i = 0; i < count; ++i)
        f.Cell(Title(dataSet.Fields(i)->FieldName()));
    f.NextLine();
    for (int i = 0; i < count; ++i)
        f.Cell(QStringLiteral("STRING"));
    f.NextLine();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (int i = 0; i < count; ++i)
            f.Cell(dataSet.Fields(i)->AsString());
        f.NextLine();
    }
}

// "A;all_cols" gives true, as case is ignored; "A;;ALL_COLS" gives false, because the empty second
// token ends the search.
bool ChartAllColumnsAsked(const QString& columns)
{
    int position = 1;
    while (position > 0) {
        const QString token = NextToken(columns, position, false, u';');
        if (token.isEmpty())
            return false;
        if (token.compare(QLatin1String("ALL_COLS"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// With Forward set the command goes there alone, and this object's Results and handlers stay
// untouched. Otherwise 3, 4 "a", 4 "b", 3, 4 "c" on empty Results builds one table "data" with the
// rows (a, b) and (c).
void TChartOptionsData::RunCommand(int command, const QString& text)
{
    if (Forward)
        return Forward(command, text);
    switch (command) {
    case 1:
        Results.clear();
        break;
    case 2:
        Results.push_back({text, {}});
        break;
    case 3:
        if (Results.empty())
            Results.push_back({QStringLiteral("data"), {}});
        Results.back().Rows.emplace_back();
        break;
    case 4:
        // A cell before any table is dropped, while a cell in a table without rows starts the
        // first row.
        if (Results.empty())
            break;
        if (Results.back().Rows.empty())
            Results.back().Rows.emplace_back();
        Results.back().Rows.back() << text;
        break;
    case 5:
        // Only the object's own handler: the page names no procedure.
        if (Handler)
            Handler();
        break;
    case 6:
        // Only a handler the object registered under this exact name.
        for (const auto& [name, handler] : NamedHandlers)
            if (name == text) {
                // The first entry with the name ends the search, even if its handler is empty.
                if (handler)
                    handler();
                break;
            }
        break;
    default:
        break;
    }
}

// The module is loaded before the lookups that need it, and Open is called only once the required
// functions are known. A 0 does not tell whether Open itself succeeded, as its result is not read.
int InitChartOptionsData(Quarnel& bridge, TChartOptionsData& chart)
{
    chart.Module = bridge.GetModule(true);
    chart.Functions = LookupChartDataFunctions(bridge);
    if (!chart.Functions.Complete())
        return -1;
    chart.Functions.Open(WebviewKind());
    return 0;
}
