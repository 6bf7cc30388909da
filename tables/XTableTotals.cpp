/*
 * Adds up the totals' expressions and counts the records for the current filter kind. Calculate
 * chooses between a query that carries the conditions in its WHERE and a loop over the data set's
 * own records, and CalcBySql still turns to the loop when a condition has to be tested on the
 * client. Either way CreateEvaluators zeroes the sums first, then accepted records go through
 * AccumulateRecord and RecordAdded. FilterKind selects the slot that is written, and Abort is
 * looked at after each added record, once RecordAdded has let pending messages run.
 */
#include "tables/XTableTotals.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QCoreApplication>
#include <QDateTime>

#include <vector>

namespace {

QString TotalsErrorText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// What the record loop changes of the data set's client filter, put back
// when it ends however it ends.
class TClientFilterState {
public:
    explicit TClientFilterState(TXTable& table)
        : m_table(table), m_active(table.FilterActive), m_onClient(table.FilterOnClient),
          m_noAutoRefresh(table.NoAutoRefresh)
    {
        m_group.AssignWithName(table.FilterGroup);
    }
    // The flags and the group go back before the filter is applied again, so that the last call
    // works with the restored state. The group is copied back only if ReplaceGroup was called.
    ~TClientFilterState()
    {
        m_table.NoAutoRefresh = m_noAutoRefresh;
        if (m_groupReplaced) {
            m_table.FilterGroup.Assign(m_group);
            if (m_table.FieldCount() > 0)
                m_table.FilterGroup.BindFields(&m_table);
        }
        m_table.FilterActive = m_active;
        m_table.FilterOnClient = m_onClient;
        // An exception leaving a destructor would end the program, so a failure here is shown
        // instead.
        try {
            m_table.ApplyClientFilter(true);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    // Called before the data set's group is overwritten, so that an Assign that fails halfway is
    // undone too.
    void ReplaceGroup() { m_groupReplaced = true; }

private:
    TXTable& m_table;
    TCondGroup m_group;
    bool m_groupReplaced = false;
    bool m_active, m_onClient, m_noAutoRefresh;
};

// The totals of one filter kind as they were before a pass: put back when
// the pass is stopped at a wait box, so that a stop leaves no count of one
// pass beside the sums of none. A pass that ends, at its last record, at
// the totals' own stop button or at an error it shows, keeps what it found.
class TTotalsBefore {
public:
    TTotalsBefore(TXTableTotals& totals, uint8_t kind)
        : m_totals(totals), m_kind(kind), m_count(totals.GetCount(kind)), m_noData(totals.GetNoData(kind))
    {
        for (int i = 0; i < totals.Count(); ++i)
            m_values.push_back(totals.GetItem(i)->GetValue(kind));
    }
    // Restores unless Keep was called. The index is checked against both lengths, because messages
    // handled during the pass could have changed the list of totals.
    ~TTotalsBefore()
    {
        if (m_kept)
            return;
        m_totals.SetCount(m_kind, m_count);
        m_totals.SetNoData(m_kind, m_noData);
        for (int i = 0; i < m_totals.Count() && size_t(i) < m_values.size(); ++i)
            m_totals.GetItem(i)->SetValue(m_kind, m_values[size_t(i)]);
    }
    TTotalsBefore(const TTotalsBefore&) = delete;
    TTotalsBefore& operator=(const TTotalsBefore&) = delete;
    void Keep() { m_kept = true; }

private:
    TXTableTotals& m_totals;
    uint8_t m_kind;
    int m_count;
    bool m_noData;
    std::vector<double> m_values;
    bool m_kept = false;
};

}  // namespace

TCondGroup* TXTableTotals::GetModeFilter()
{
    if (!DataSet)
        return nullptr;
    // A null result means that this kind has no filter; the callers then take the records without
    // a group condition.
    switch (FilterKind) {
    case TotalsCurrentFilter: return &DataSet->FilterGroup;
    case TotalsOwnFilter: return &OwnFilter;
    default: return nullptr;
    }
}

std::unique_ptr<ITotalsEvaluation> TXTableTotals::CreateEvaluators(TDataSet& source)
{
    // The sums and the count start again together.
    QStringList formulas;
    // Headings hand in their empty expression too, so that a formula keeps the index of its total.
    // With the expressions "A", "" and "B", Evaluate(2) in AccumulateRecord is still "B".
    for (int i = 0; i < Count(); ++i) {
        formulas << GetItem(i)->Expression;
        GetItem(i)->SetValue(FilterKind, 0.0);
    }
    SetNoData(FilterKind, true);
    SetCount(FilterKind, 0);
    return TService<IDataSetFormulas>::Get().CreateTotalsEvaluation(formulas, source, DataSet->GetTblInfo()->Alias);
}

void TXTableTotals::AccumulateRecord(ITotalsEvaluation& evaluators)
{
    for (int i = 0; i < Count(); ++i) {
        TXTotal* total = GetItem(i);
        // A separator or a heading is never evaluated.
        if (total->Expression.isEmpty())
            continue;
        total->SetValue(FilterKind, total->GetValue(FilterKind) + evaluators.Evaluate(i));
    }
}

void TXTableTotals::RecordAdded()
{
    // Raised before the callback, so that OnProgress already sees this record in the count.
    SetCount(FilterKind, GetCount(FilterKind) + 1);
    if (OnProgress)
        OnProgress(this);
    SetNoData(FilterKind, false);
    // Pending messages (the abort button among them) are looked at a few
    // times a second: asking after every record would cost more than the sums.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At least 20 ms lie between two yields, which is at most about 50 a second however fast the
    // records come. The handlers that run here may set Abort.
    if (now - m_lastYield >= 20) {
        m_lastYield = now;
        QCoreApplication::processEvents();
    }
}

void TXTableTotals::Calculate()
{
    if (!DataSet)
        return;
    if (RecordLoop || DataSet->KeepOriginal) {
        CalcByLoop();
        return;
    }
    const TServFilter* userFilter = DataSet->ServFilters.Find(ServUserFilterName);
    // Without an active user filter, one memo or blob field of the table is enough to choose the
    // loop. With such a filter the field types are not looked at and the query is tried. A field
    // without a description counts as the table's own.
    if (!userFilter || !userFilter->Active || userFilter->Condition.trimmed().isEmpty()) {
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            const TField* field = DataSet->Fields(i);
            const TTblField* described = DataSet->GetTblField(field);
            const bool fromTable = !described || TblFieldKind(*described) == 0;
            if (fromTable && (field->DataType() == ftBlob || field->DataType() == ftMemo)) {
                CalcByLoop();
                return;
            }
        }
    }
    CalcBySql();
}

void TXTableTotals::CalcBySql()
{
    // Cleared at the start, or a stop of the previous pass would end this one at its first record.
    Abort = false;
    TCondGroup* group = GetModeFilter();
    if (group && (group->Options & 1) && group->FilterMode == 2) {
        CalcByLoop();
        return;
    }
    TServerStoredObject* server = DataSet->Server();
    if (!server)
        throw EXTableError::Res(DataSet->TableName, XTS_NoTableAlias);
    QString statement = QStringLiteral("SELECT * \nFROM ") +
                        server->GetTableReference(DataSet->GetPhysicalName(), QString()) + QStringLiteral(" MAIN");
    QString condition;
    bool userFilter = false;
    for (const auto& filter : DataSet->ServFilters) {
        if (!filter->Active || filter->Condition.trimmed().isEmpty())
            continue;
        // Tested before the name, so the user's filter can also send the totals to the loop.
        if (filter->TotalsOnClient) {
            CalcByLoop();
            return;
        }
        if (filter->Name == ServUserFilterName) {
            userFilter = true;
            continue;
        }
        // The brackets keep an OR inside its own filter: "A=1" and "B=2 OR C=3" become "(A=1) AND
        // (B=2 OR C=3)".
        condition += (condition.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + filter->Condition + u')';
    }
    // SelectWhere takes the place of the conditions gathered above, it is not added to them. With
    // the user's filter active the gathered ones stand, and that filter's own text is not among
    // them.
    if (!userFilter)
        condition = DataSet->SelectWhere.trimmed();
    bool groupOnServer = false;
    if (group && group->CanBuildSql()) {
        const QString text = BuildWhereText(*group, DataSet->GetTblInfo()->ServerType, QStringLiteral("MAIN"), false,
                                            true);
        if (!text.isEmpty())
            condition += (condition.isEmpty() ? QString() : QStringLiteral(" AND ")) + text;
        // Set even when the text came out empty: the group has been dealt with, and the rows are
        // not matched against it again below.
        groupOnServer = true;
    }
    // What only the client can test leaves the totals to the rows.
    bool clientPart = false;
    const QString codes = DataSet->BuildFilterWhere(2, QString(), &clientPart);
    // A client-only code filter that counts in the totals is missing from
    // the query even when the others are in it: the rows decide then.
    for (const auto& [name, filter] : DataSet->CodeFilters)
        if (filter->Enabled && filter->TotalsUse != 2 && filter->IsClientOnly())
            clientPart = true;
    if (clientPart) {
        CalcByLoop();
        return;
    }
    if (!codes.isEmpty())
        condition += (condition.isEmpty() ? QString() : QStringLiteral(" AND ")) + QStringLiteral(" (") + codes +
                     QStringLiteral(") ");
    // A condition the server would not take: the rows the grid shows are summed.
    if (!ServerTakesCondition(condition)) {
        CalcByLoop();
        return;
    }
    if (!condition.isEmpty())
        statement += QStringLiteral(" WHERE ") + condition;

    TKQuery query;
    query.DatabaseName = DataSet->DatabaseName;
    try {
        query.SetSQL(statement);
        // The conditions' parameters (a detail's master values) are bound, never typed in.
        for (int i = 0; i < query.Params().Count(); ++i) {
            TParam* param = query.Params().Items(i);
            if (const TParam* own = DataSet->Params().FindParam(param->Name()))
                param->SetTyped(own->DataType, own->Value());
        }
        // A cancel or an error here returns before any total has been touched, so the earlier
        // figures stay as they were.
        server->SetModes(0x02 | 0x400).OpenSql(statement, &query);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        ShowTableMessageBox(XTableString(XTS_TotalsSqlError) + TotalsErrorText(e), DataSet, QString(), MB_ICONHAND);
        query.Close();
        return;
    }
    // Has to come after the query is open and before CreateEvaluators, which zeroes the values
    // saved here.
    TTotalsBefore before(*this, FilterKind);
    try {
        auto evaluators = CreateEvaluators(query);
        // The copy is bound to the query's fields, which leaves the data set's group bound to its
        // own. It is used only when the server could not take the group.
        TCondGroup copy;
        if (!groupOnServer) {
            if (group)
                copy.Assign(*group);
            copy.BindFields(&query);
        }
        SetNoData(FilterKind, true);
        SetCount(FilterKind, 0);
        for (query.First(); !query.Eof(); query.Next()) {
            if (groupOnServer || MatchRecord(copy, false)) {
                AccumulateRecord(*evaluators);
                RecordAdded();
                // The stop button leaves the loop normally and reaches Keep, so the partial sums
                // stay. EAbort skips Keep, and the earlier totals come back.
                if (Abort)
                    break;
            }
        }
        before.Keep();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        before.Keep();
        ShowTableMessageBox(TotalsErrorText(e), DataSet, QString(), MB_ICONHAND);
    }
    query.Close();
}

void TXTableTotals::CalcByLoop()
{
    Abort = false;
    TCondGroup* group = GetModeFilter();
    TXTable& table = *DataSet;
    TLocal_DisableControls held(&table);
    TWaitCursor wait;
    // The bookmark is used only after the inner block has ended, so the row is looked for under
    // the user's own filter again.
    const TBookmark bookmark = table.GetBookmark();
    {
        TTotalsBefore before(*this, FilterKind);
        TClientFilterState state(table);
        try {
            auto evaluators = CreateEvaluators(table);
            if (group && group->HasConditions()) {
                // When the kind is the data set's own filter the group is already in place and
                // only has to be bound and switched on.
                if (group != &table.FilterGroup) {
                    state.ReplaceGroup();
                    table.FilterGroup.Assign(*group);
                }
                table.FilterGroup.BindFields(&table);
                table.FilterActive = true;
                table.FilterOnClient = true;
            } else {
                // With no conditions to apply, a client filter the user has active is switched off
                // for the pass, so that it does not narrow the totals.
                table.FilterActive = false;
                table.FilterOnClient = false;
            }
            table.ApplyClientFilter(true);
            SetNoData(FilterKind, true);
            SetCount(FilterKind, 0);
            table.NoAutoRefresh = true;
            for (table.First(); !table.Eof(); table.Next()) {
                bool accepted = true;
                if (table.CodeFilters.HasActive())
                    for (const auto& [name, filter] : table.CodeFilters) {
                        // Filters with TotalsUse 2 have no say here, the same exception that
                        // CalcBySql makes. The first filter that refuses the record ends the inner
                        // loop.
                        if (!filter->Enabled || filter->TotalsUse == 2)
                            continue;
                        if (filter->DataSet != &table)
                            filter->Bind(&table);
                        filter->Accept(accepted);
                        if (!accepted)
                            break;
                    }
                if (!accepted)
                    continue;
                AccumulateRecord(*evaluators);
                RecordAdded();
                if (Abort)
                    break;
            }
            before.Keep();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            before.Keep();
            ShowTableMessageBox(e.Message(), &table, QString(), MB_ICONHAND);
        }
    }
    // The pass may have left the data set closed or the marked record out of reach; the position
    // is then left where it is.
    if (table.Active() && table.BookmarkValid(bookmark))
        table.GotoBookmark(bookmark);
}

void TXTable::ShowQuickTotals()
{
    CheckBrowseMode();
    // Asked again after CheckBrowseMode: in any state but browse no window is opened.
    if (State() == dsBrowse)
        TService<IQuickTotalsWindow>::Get().Call(*this, true, false);
}
