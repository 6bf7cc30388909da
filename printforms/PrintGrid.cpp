/*
 * Turns a grid control into the cells that are printed: the header band once, the details band for
 * each data row and the totals band once below. Print(true) runs Expand a single time, which opens
 * the source named by DataSource and gathers the finished cells in Output; Print(false) later puts
 * Output in the grid's place in the element list. DataOp hides from the row loop whether rows come
 * from a query, a table form or a hook. The scope returned by OpenSource collects column sums, fed
 * from a RowScope per row and lent to the evaluator for the totals band.
 */
#include "printforms/PrintGrid.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "commonwin/AppContext.h"
#include "database/KQuery.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "evaluator/RecordScopes.h"
#include "evaluator/SelectionFormulas.h"
#include "platform/Exception.h"
#include "printforms/PrtItem.h"
#include "printforms/PrtMasob.h"
#include "commonwin/RtfText.h"
#include "printforms/WizPrinter.h"
#include "queries/NamedQueries.h"
#include "tables/DataSetTools.h"
#include "tables/XTable.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

const QChar GridBar(0x00A6);
const QString HeaderBand = QStringLiteral("Header");
const QString DetailsBand = QStringLiteral("Details");
const QString TotalsBand = QStringLiteral("Itogi");

// Any unknown band ranks with the totals, though Expand prints only cells whose band is exactly
// one of the three names.
int BandRank(const QString& band)
{
    if (band == HeaderBand)
        return 0;
    return band == DetailsBand ? 1 : 2;
}

const QString& BandOf(const TPFICtl* cell) { return cell->Pass.ParentName; }

// A scope lent to the evaluator for a while: taken back however the work ends.
class TLentScope {
public:
    // A null scope makes both ends do nothing, so callers need no test of their own.
    TLentScope(TEvaluate& evaluator, TEvIdsBF* scope, bool owned) : m_evaluator(evaluator), m_scope(scope), m_owned(owned)
    {
        if (m_scope)
            m_evaluator.AddIds(m_scope, true, m_owned);
    }
    ~TLentScope()
    {
        if (m_scope)
            m_evaluator.RemoveIds(m_scope, m_owned);
    }
    // A copy would take the same scope back twice.
    TLentScope(const TLentScope&) = delete;
    TLentScope& operator=(const TLentScope&) = delete;

private:
    TEvaluate& m_evaluator;
    TEvIdsBF* m_scope;
    bool m_owned;
};

// Anything but a constant, and a null value, counts as 0, so an empty field leaves its column sum
// unchanged.
double NumberOf(TEvId* id)
{
    const auto* constant = dynamic_cast<TEvIdConst*>(id);
    if (!constant)
        return 0;
    const TMValue value = constant->GetValue().GetValue();
    return value.Null ? 0 : value.AsFloat();
}

}  // namespace

// A missing, zero or negative setting falls back to a million rows.
int PrintHookRowLimit()
{
    int limit = 0;
    if (IConfigParams* params = TService<IConfigParams>::Find())
        if (params->GetInteger(QStringLiteral("kfg_PrnHookRows"), limit) && limit > 0)
            return limit;
    return 1000000;
}

bool CompareGridCells(const TPFICtl* a, const TPFICtl* b)
{
    if (BandOf(a) == BandOf(b))
        return a->GetPageRect().Left < b->GetPageRect().Left;
    return BandRank(BandOf(a)) < BandRank(BandOf(b));
}

TPFICtlGrid::~TPFICtlGrid()
{
    // the data set goes before the description it was opened on
    m_ownDataSet.reset();
    m_tableForm.reset();
}

void TPFICtlGrid::ApplyProperty(const TPropValue& value)
{
    switch (value.Code) {
    case ppDataSource:
        DataSource = value.Value.toString();
        break;
    case ppTableForm: {
        const QString alias = value.Value.toString();
        // The display text for "none" is stored as empty, because SourceKind tells the two kinds
        // of registered table apart by emptiness.
        TableFormAlias = alias == QStringLiteral("(нет)") ? QString() : alias;
        break;
    }
    default:
        TPFIWinCtl::ApplyProperty(value);
    }
}

TPropValue TPFICtlGrid::GetProperty(int code) const
{
    const TPropCode c = MakePropCode(quint16(code));
    switch (code) {
    case ppDataSource:
        return TPropValue(c, DataSource);
    // Reported as not fixed whatever was set, since the height Expand computes grows with the
    // number of rows.
    case ppFixedHeight:
        return TPropValue(c, false);
    case ppTableForm:
        return TPropValue(c, TableFormAlias);
    default:
        return TPFIWinCtl::GetProperty(code);
    }
}

// Twenty screen pixels in printer dots: at 600 dpi against a screen of 96 that is 125.
int64_t TPFICtlGrid::BandHeight() const
{
    const TWizPrinter& printer = Interpreter->Printer;
    return std::llround(20.0 * printer.PrinterDpiY() / TWizPrinter::ScreenDpiY());
}

TPFICtlGrid::TSource TPFICtlGrid::SourceKind() const
{
    // Nine characters are the eight-letter prefix and its bar. Text with neither prefix is taken
    // as the name of a row list filled by the hook.
    const QString head = DataSource.left(9);
    if (head == QStringLiteral("TableReg") + GridBar)
        return TableFormAlias.isEmpty() ? TSource::OwnQuery : TSource::TableForm;
    if (head == QStringLiteral("TableSQL") + GridBar)
        return TSource::StoredQuery;
    return TSource::TableType;
}

void TPFICtlGrid::SetKeyValues(const QString& keyList, TXTable& dataSet, TEvaluate& evaluator)
{
    QString list = keyList;
    // A leading bar is dropped before the cut, so the list begins with its first pair.
    if (list.startsWith(GridBar))
        list.remove(0, 1);
    QStringList pairs;
    SplitText(list, pairs, QString(GridBar));
    ApplyRestrictionFormulas(pairs, dataSet.Restriction, evaluator);
    dataSet.SetRestriction(nullptr);
}

// The operations are 5 for the first row, 6 for the next, 7 for the end test (nonzero at the end)
// and 8 for loading the current row. Without a hook or data set, 7 reports the end at once, so the
// loop in Expand prints no rows instead of running on.
int32_t TPFICtlGrid::DataOp(int32_t operation, TMasOb* places)
{
    if (SourceKind() == TSource::TableType) {
        TPrintInterpr& in = *Interpreter;
        // without a hook there is nobody to give rows
        if (!in.Hook)
            return operation == 7 ? 1 : 0;
        return in.CallHook(operation, places, nullptr);
    }
    TDataSet* data = m_tableFormMode ? static_cast<TDataSet*>(m_tableForm->GetDataSet()) : m_ownDataSet.get();
    if (!data)
        return operation == 7 ? 1 : 0;
    switch (operation) {
    case 5:
        data->First();
        return 0;
    case 6:
        data->Next();
        return 0;
    case 7:
        return data->Eof() ? 1 : 0;
    case 8:
        // Only a table form copies the row into its places; for the queries RowScope reads the
        // data set directly.
        if (m_tableFormMode)
            m_tableForm->LoadSmart(m_tableForm->GetDataSet(), 0);
        return 0;
    default:
        return 0;
    }
}

// Besides opening the data it returns the scope whose constants become the column sums, and sets
// m_rowPlaces for the two sources that work through places. DataOp and RowScope depend on the
// members set here, so it has to run before them.
std::unique_ptr<TEvIdsBF> TPFICtlGrid::OpenSource()
{
    TPrintInterpr& in = *Interpreter;
    switch (SourceKind()) {
    case TSource::OwnQuery: {
        const QString rest = DataSource.mid(9);
        // "TableReg¦ORD¦X=1" gives the alias "ORD" and the condition "X=1"; without a second bar
        // the condition is empty.
        const qsizetype bar = rest.indexOf(GridBar);
        const QString alias = bar < 0 ? rest : rest.left(bar);
        const QString condition = bar < 0 ? QString() : rest.mid(bar + 1);
        TCheckTable check(alias, true);
        check.Check();
        // The table's description must be in place first: the database name, the SQL text and the
        // field scope below all use it.
        m_tableInfo.Assign(check.Info());
        auto query = std::make_unique<TKQuery>();
        query->DatabaseName = m_tableInfo.DbAlias;
        // the condition's values reach the text only as quoted literals
        query->SetSQL(BuildSelectFromCondText(condition, m_tableInfo, *in.Evaluator));
        query->Open();
        m_ownDataSet = std::move(query);
        return MakeFieldConstScope(*m_ownDataSet, &m_tableInfo, true);
    }
    case TSource::TableForm: {
        m_tableFormMode = true;
        m_tableForm = std::make_unique<TPrtMasob>();
        m_tableForm->Name = TableFormAlias;
        m_tableForm->TfAlias = TableFormAlias;
        m_tableForm->OpenDataSet(true);
        TXTable* table = m_tableForm->GetDataSet();
        m_tableForm->TableAlias = table->GetTblInfo()->Alias;
        m_tableForm->LoadSmart(table, 0);
        m_rowPlaces = m_tableForm.get();
        std::unique_ptr<TEvIdsBF> sums = MakeTableFieldConstScope(*table, true, 0);
        SetKeyValues(DataSource.mid(10), *table, *in.Evaluator);
        return sums;
    }
    case TSource::StoredQuery: {
        std::unique_ptr<TQuery> query =
            OpenDatQuery(QStringLiteral("QUERIES.DAT"), DataSource.mid(9), nullptr, QString(), QString());
        query->Open();
        m_ownDataSet = std::move(query);
        return MakeFieldConstScope(*m_ownDataSet, nullptr, true);
    }
    case TSource::TableType: {
        TPrtMasob* rows = in.RowLists ? in.RowLists->FindByName(DataSource) : nullptr;
        // Both are needed, the list for the places of a row and the hook for filling them, so the
        // lack of either raises.
        if (!rows || !in.Hook)
            throw Exception(QStringLiteral("Не обнаружена таблица типа ") + DataSource);
        rows->TfAlias = GetProperty(ppTableForm).Value.toString();
        m_rowPlaces = rows;
        in.CallHook(4, in.Places, rows);
        // This is the same step to the first row as operation 5 in DataOp, so Expand can begin
        // directly with the end test.
        in.CallHook(5, rows, nullptr);
        return std::unique_ptr<TEvIdsBF>(rows->CreateEvIdsOfTypes({0, 8}, true, in.PrefixedPlaceNames, false));
    }
    }
    return nullptr;
}

// Describes the current row only, so it is built anew for each one, after DataOp(8) has loaded it.
std::unique_ptr<TEvIdsBF> TPFICtlGrid::RowScope()
{
    switch (SourceKind()) {
    case TSource::OwnQuery:
        return MakeFieldConstScope(*m_ownDataSet, &m_tableInfo, false);
    case TSource::TableForm:
        return MakeTableFieldConstScope(*m_tableForm->GetDataSet(), false, 0);
    case TSource::StoredQuery:
        return MakeFieldConstScope(*m_ownDataSet, nullptr, false);
    case TSource::TableType:
        return std::unique_ptr<TEvIdsBF>(
            m_rowPlaces->CreateEvIds(true, 0, false, Interpreter->PrefixedPlaceNames, false, false));
    }
    return nullptr;
}

void TPFICtlGrid::Expand()
{
    TPrintInterpr& in = *Interpreter;
    // the order is not a strict weak one (two other bands tie): insertion
    for (size_t i = 1; i < Cells.size(); ++i)
        for (size_t j = i; j > 0 && CompareGridCells(Cells[j], Cells[j - 1]); --j)
            std::swap(Cells[j], Cells[j - 1]);
    const TPageRect table = GetPageRect();
    const int64_t B = BandHeight();
    // What remains of the designed height after the header and totals bands is one row. A grid 400
    // dots high with bands of 125 has rows of 150.
    const int64_t rowHeight = (table.Bottom - table.Top) - 2 * B;
    // Cell rectangles are relative to the top left of their band; this shifts them by the grid's
    // position and the offset of the band.
    const auto placed = [&table](const TPFICtl* cell, int64_t offset) {
        const TPageRect c = cell->GetPageRect();
        return TPageRect{table.Left + c.Left, table.Top + offset + c.Top, table.Left + c.Right,
                         table.Top + offset + c.Bottom};
    };

    size_t next = 0;
    // Header cells are printed themselves, not copied. Clearing the slot keeps the totals loop
    // from meeting them again, and `next` stops at the first cell after them.
    for (; next < Cells.size() && BandOf(Cells[next]) == HeaderBand; ++next) {
        Cells[next]->SetPageRect(placed(Cells[next], 0));
        Output.push_back(Cells[next]);
        Cells[next] = nullptr;
    }
    int64_t y = B;

    std::unique_ptr<TEvIdsBF> sums = OpenSource();
    // An empty scope stands in for a missing one, so the code below needs no null tests.
    if (!sums)
        sums = std::make_unique<TEvIdsBF>(QString(), QString());
    sums->FirstId();
    // The constants must start from zero, because the row loop adds to whatever they hold.
    while (TEvId* id = sums->NextId())
        if (auto* constant = dynamic_cast<TEvIdConst*>(id))
            constant->SetValue(Number_Value(0.0));
    sums->Add(new TEvIdConst(TEvSId(), TEvSId(QStringLiteral("СУМ_КОЛОН")), 0.0, QStringLiteral("Сумма по колонке")));
    TPrtItogList totals;
    TEvIdConst* rowNumber = in.RowNumberId();
    rowNumber->SetValue(Number_Value(0.0));

    const bool fromHook = SourceKind() == TSource::TableType;
    // A query ends by its own Eof, but a hook that never reports the end would keep the loop
    // running, so only hooks get a limit.
    const int limit = fromHook ? PrintHookRowLimit() : 0;
    int rows = 0;
    while (DataOp(7, m_rowPlaces) == 0) {
        // Tested after the end test, so a list of exactly `limit` rows finishes without the
        // warning.
        if (fromHook && rows >= limit) {
            ShowWarningMessage(QStringLiteral("Список \"") + DataSource +
                               QStringLiteral("\" не сообщил о конце строк: напечатано первых %1 строк").arg(limit));
            break;
        }
        ++rows;
        // Set before any cell is evaluated, so the first row reads 1.
        rowNumber->SetValue(Number_Value(double(rows)));
        DataOp(8, m_rowPlaces);
        {
            std::unique_ptr<TEvIdsBF> rowScope = RowScope();
            // The unique_ptr gives the scope up because it is lent as owned; keeping it would
            // leave two owners. The raw pointer stays usable until `lent` ends with this block.
            TEvIdsBF* scope = rowScope.release();
            TLentScope lent(*in.Evaluator, scope, true);
            sums->FirstId();
            while (TEvId* id = sums->NextId()) {
                auto* constant = dynamic_cast<TEvIdConst*>(id);
                if (!constant || constant->GetName().GetText().isEmpty() || !scope)
                    continue;
                // Sums and row fields are matched by name: a column of 10, null and 5 ends at 15.
                if (TEvId* value = scope->Find(constant->GetName()))
                    constant->SetValue(Number_Value(NumberOf(constant) + NumberOf(value)));
            }
            // The details cells stay in Cells as patterns, and each row gets new elements made
            // from them.
            for (size_t k = next; k < Cells.size() && BandOf(Cells[k]) == DetailsBand; ++k) {
                const TPFICtl* cell = Cells[k];
                auto* made = dynamic_cast<TPFICtl*>(in.Elements.CreateElement(cell->ClassName, QString()));
                if (!made)
                    throw Exception(QStringLiteral("Элемент ") + cell->ClassName +
                                    QStringLiteral(" не поддерживается в данном мастере форм"));
                const auto* source = dynamic_cast<const TFICtlEditPrt*>(cell);
                auto* target = dynamic_cast<TFICtlEditPrt*>(made);
                if (source && target) {
                    QTextDocument text;
                    ReadRtf(source->RichText, text);
                    // Markers must be replaced now, while this row's scope is lent. The same
                    // `totals` passes through every row and then to the totals band, where the
                    // flag after it is false.
                    SubstituteMarkers(text, *in.Evaluator, in.OwnScope, &totals, true, in.Places);
                    target->RichText = WriteRtf(text);
                    target->BackColour = source->BackColour;
                    target->FrameColour = source->FrameColour;
                    target->Frame = source->Frame;
                    target->Pass.Evaluated = true;
                }
                made->SetPageRect(placed(cell, y));
                Output.push_back(made);
            }
        }
        // With a band of 125 and rows of 150, the rows start at 125, 275 and 425, and the totals
        // of three rows at 575.
        y += rowHeight;
        DataOp(6, m_rowPlaces);
    }

    {
        // Lent only after the rows, so that a field name in a details cell met the row's value and
        // not the running sum. It is not owned, as `sums` still holds it.
        TLentScope lent(*in.Evaluator, sums.get(), false);
        // Taken by reference, so that clearing `cell` clears the slot in Cells. This loop runs
        // even when there were no rows, and the totals then show zero sums.
        for (TPFICtl*& cell : Cells) {
            if (!cell || BandOf(cell) != TotalsBand)
                continue;
            cell->SetPageRect(placed(cell, y));
            if (auto* text = dynamic_cast<TFICtlEditPrt*>(cell)) {
                QTextDocument document;
                ReadRtf(text->RichText, document);
                SubstituteMarkers(document, *in.Evaluator, in.OwnScope, &totals, false, in.Places);
                text->RichText = WriteRtf(document);
                text->Pass.Evaluated = true;
            }
            Output.push_back(cell);
            cell = nullptr;
        }
    }
    y += B;
    // The three rows of the example above give 575 + 125 = 700 dots.
    Pass.RenderedHeight = y;
}

bool TPFICtlGrid::Print(bool draw)
{
    if (draw) {
        if (m_expanded)
            return false;
        // Set before the work, so a failure inside Expand is not followed by a second run that
        // would add the cells again.
        m_expanded = true;
        Expand();
        return false;
    }
    TPFICtls& list = Interpreter->Elements;
    const int index = list.IndexOf(this);
    if (index >= 0) {
        // Output and Pass are still used after this call, so Delete must not free the grid.
        list.Delete(index);
        // Counting up from the old index keeps the cells in order and in the grid's place: a grid
        // at 4 with three cells fills 4, 5 and 6.
        for (size_t k = 0; k < Output.size(); ++k)
            list.Insert(index + int(k), Output[k]);
    }
    Pass.Done = true;
    return true;
}
