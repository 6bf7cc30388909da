/*
 * Keeps the data set of a grid on a form in step with the form's other places. Formulas over
 * places yield key restrictions and column values, and totals are written back into places. A
 * detail finds its master by place name, and a master reaches its details by walking the shared
 * array of places. The record check pushes new link values into the detail rows; after a post or
 * delete, totals are recomputed, other grids of the table refreshed and the form told. These steps
 * follow the data set's events only once InstallEvents has run.
 */
#include "screenforms/MasGrid.h"

#include "platform/Exception.h"
#include "common/FieldAccess.h"
#include "common/Service.h"
#include "platform/db/DataSet.h"
#include "screenforms/BoundControls.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"
#include "database/ServerStoredObject.h"
#include "tables/DataSetTools.h"
#include "tables/MasterDetailFilter.h"
#include "tables/SavePos.h"
#include "tables/XTable.h"

namespace {

const QString MasterLinkError = QStringLiteral("Ошибка в настройке связи с главной таблицей:\n");

bool EqualNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsEditing(const TDataSet& dataSet)
{
    return dataSet.State() == dsEdit || dataSet.State() == dsInsert;
}

// A pending edit ends: posted when modified, else cancelled.
void EndPendingEdit(TDataSet& dataSet)
{
    if (!IsEditing(dataSet))
        return;
    if (dataSet.Modified())
        dataSet.Post();
    else
        dataSet.Cancel();
}

}  // namespace

TMasGridLogic::TMasGridLogic(IMasGridView& view, IMasGridControl& control, TMesto* place, TMasOb* masOb,
                             TXTable& table)
    : Place(place), MasOb(masOb), Table(table), FormRestrict(&m_ownRestrict), m_view(view), m_control(control)
{
}

TMasGridLogic::~TMasGridLogic()
{
    // Without InstallEvents the saved handlers are empty, and writing them back would wipe
    // whatever the table holds. When installed, the handlers capture this and must not outlive the
    // object.
    if (!m_installed)
        return;
    Table.AfterPost = m_previousAfterPost;
    Table.AfterDelete = m_previousAfterDelete;
    Table.OnRecordCheck = m_previousCheck;
}

void TMasGridLogic::SetRestrictionFormulas(const QStringList& pairs)
{
    m_restrictions = pairs;
    m_formulas.clear();
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        auto formula = std::make_unique<TPlaceFormula>();
        formula->Setup(pairs.at(i + 1), MasOb);
        m_formulas.push_back(std::move(formula));
    }
}

IMasGridControl* TMasGridLogic::MasterGrid() const
{
    if (!HasMasterLink() || !MasOb)
        return nullptr;
    // The lookup moves the array's enumeration position, so a caller that is walking the places
    // must save and restore it.
    TMesto* master = MasOb->FindMesto(MasterPlace, true);
    return master ? dynamic_cast<IMasGridControl*>(master->Control) : nullptr;
}

void TMasGridLogic::SetupMasterLink()
{
    if (!HasMasterLink()) {
        UnlinkMasterDetail(Table);
        return;
    }
    try {
        TMesto* master = MasOb ? MasOb->FindMesto(MasterPlace, true) : nullptr;
        // A place that is missing or has no control is a setup error. A control that is not a
        // grid, or a grid without a table, ends the method quietly and leaves the present link as
        // it was.
        if (!master || !master->Control)
            throw Exception(QStringLiteral("ЭМОМ '") + MasterPlace + QStringLiteral("' не используется в ЭФ"));
        auto* grid = dynamic_cast<IMasGridControl*>(master->Control);
        if (!grid || !grid->Table())
            return;
        LinkMasterDetail(Table, *grid->Table(), MasterLink);
    } catch (const Exception& e) {
        // The link's own failures come prefixed already.
        if (e.Message().startsWith(MasterLinkError))
            throw;
        throw Exception(MasterLinkError + e.Message());
    }
}

void TMasGridLogic::Open()
{
    // An active table can still get its link set up again here, namely when the server check of
    // its current record fails; opening and restricting are then skipped.
    if (!(Table.Active() && Table.CheckRecordOnServer(false)))
        SetupMasterLink();
    if (Table.Active())
        return;
    Table.Open();
    // The restriction's filter needs the data set's fields.
    if (HRestrictInfo.NumKeyVals > 0)
        ApplyToTable();
}

void TMasGridLogic::PropagateMasterKeys()
{
    TMasterDetailServFilter* filter = FindMasterDetailFilter(Table);
    TXTable* master = Table.Master();
    if (!Table.Active() || Table.IsEmpty() || !filter || !master)
        return;
    // The row loop below moves through the table and edits each row, so an unfinished edit of the
    // detail has to be settled first.
    EndPendingEdit(Table);
    struct TPair {
        TField* Master;
        TField* Detail;
    };
    std::vector<TPair> pairs;
    for (int i = 0; i < filter->GetPairCount(); ++i) {
        // The filter knows its fields by alias, so both sides are translated to field names first.
        // A pair with a field missing on either side is left out.
        TField* from = master->FindField(master->GetFieldNameByAlias(filter->GetMasterAlias(i)));
        TField* to = Table.FindField(Table.GetFieldNameByAlias(filter->GetDetailAlias(i)));
        if (from && to)
            pairs.push_back({from, to});
    }
    // The rows first: they still show under the old link values, and the
    // query then follows the master with them.
    std::vector<TPair> differing;
    // The detail's current row stands for all rows: if it holds 5 and the master now holds 8,
    // every row gets 8; if both hold 8, no row is written.
    for (const TPair& pair : pairs)
        if (pair.Detail->Value() != pair.Master->Value())
            differing.push_back(pair);
    if (!differing.empty()) {
        TLocal_SavePos position(&Table);
        Table.DisableControls();
        try {
            for (Table.First(); !Table.Eof(); Table.Next()) {
                Table.Edit();
                for (const TPair& pair : differing)
                    pair.Detail->SetValue(pair.Master->Value());
                Table.Post();
            }
        } catch (...) {
            // A row left half edited is cancelled before the controls come back, and the error
            // goes on to the caller, which runs inside the master's record check.
            if (IsEditing(Table))
                Table.Cancel();
            Table.EnableControls();
            throw;
        }
        Table.EnableControls();
        DataChanged = true;
    }
    bool changed = false;
    for (const TPair& pair : pairs) {
        // The query's parameters are named after the master's fields, not the detail's. A requery
        // is made only when at least one of them really changed.
        TParam* param = Table.Params().FindParam(pair.Master->FieldName());
        if (param && param->Value() != pair.Master->Value()) {
            param->SetTyped(pair.Master->DataType(), pair.Master->Value());
            changed = true;
        }
    }
    if (changed)
        Table.Requery();
}

template <class F>
void TMasGridLogic::ForEachDetail(F&& step)
{
    if (!MasOb || !Place)
        return;
    const QString own = Place->FullName();
    // The grids are collected before any step runs. Opening a deferred grid or running a step may
    // look up places, which would move the position this walk depends on.
    std::vector<IMasGridControl*> details;
    const TMasObPos saved = MasOb->SavePos();
    MasOb->StartEnum(QString());
    while (TMesto* place = MasOb->NextMesto(QString())) {
        auto* grid = dynamic_cast<IMasGridControl*>(place->Control);
        TMasGridLogic* logic = grid ? grid->GridLogic() : nullptr;
        if (logic && logic != this && EqualNoCase(logic->MasterPlace, own))
            details.push_back(grid);
    }
    MasOb->RestorePos(saved);
    for (IMasGridControl* grid : details) {
        // A grid whose opening was put off is opened first, so that the step meets its rows; this
        // is limited to grids on a screen form.
        if (!grid->Table()->Active() && grid->Form() && grid->Form()->IsScreenForm())
            m_view.OpenDeferredGrid(*grid);
        step(*grid->GridLogic());
    }
}

void TMasGridLogic::OpenDetails()
{
    ForEachDetail([](TMasGridLogic& detail) {
        // Details still closed after the enumeration are not marked.
        if (detail.Table.Active())
            detail.DataChanged = true;
    });
    NotifyChanged();
}

void TMasGridLogic::SyncDetails()
{
    ForEachDetail([](TMasGridLogic& detail) { detail.PropagateMasterKeys(); });
}

void TMasGridLogic::InstallEvents()
{
    // A second installation would save this object's own handlers as the previous ones, and
    // AfterPost would then call itself without end.
    if (m_installed)
        return;
    m_previousAfterPost = Table.AfterPost;
    m_previousAfterDelete = Table.AfterDelete;
    m_previousCheck = Table.OnRecordCheck;
    Table.AfterPost = [this](TDataSet*) { AfterPost(); };
    Table.AfterDelete = [this](TDataSet*) { AfterDelete(); };
    Table.OnRecordCheck = [this](TXTable*) { BeforePostCheck(); };
    m_installed = true;
}

void TMasGridLogic::AfterChange(const std::function<void(TDataSet*)>& previous, TDataSet* dataSet)
{
    // The flag has to be up before NotifyChanged runs, which both event handlers reach last.
    // Totals are recomputed before the earlier handler is called, so that handler already sees the
    // new place values.
    NotifyPending = true;
    ComputeTotals();
    if (previous)
        previous(dataSet);
    if (MasOb && !Table.KeepsOriginalTblInfo())
        MasOb->RefreshGridsOfTable(Table.GetTblInfo()->TableName, &m_control);
}

void TMasGridLogic::AfterPost()
{
    // The details took over the link values in BeforePostCheck, so a post need not visit them
    // again; a delete does so through OpenDetails, which also ends in NotifyChanged.
    AfterChange(m_previousAfterPost, &Table);
    NotifyChanged();
}

void TMasGridLogic::AfterDelete()
{
    AfterChange(m_previousAfterDelete, &Table);
    OpenDetails();
}

void TMasGridLogic::BeforePostCheck()
{
    // The earlier check comes first: if it throws, no detail row has been touched yet.
    if (m_previousCheck)
        m_previousCheck(&Table);
    SyncDetails();
}

void TMasGridLogic::NotifyChanged()
{
    // The flag drops before the form is told, so a nested call made by a listener does not
    // announce the same change twice. DataChanged is set even when nothing was pending.
    if (NotifyPending) {
        NotifyPending = false;
        m_view.NotifyForm(QString());
        if (MasOb)
            MasOb->NotifyControls(Place);
    }
    DataChanged = true;
}

void TMasGridLogic::ComputeTotals()
{
    // When the view files the work for later, the same method runs again from the start, so it
    // reads the totals list and the rows as they are at that time.
    if (m_view.DeferWhileLocked([this] { ComputeTotals(); }))
        return;
    if (Totals.isEmpty() || !MasOb)
        return;
    for (int i = 0; i + 2 < Totals.size(); i += 3) {
        const int kind = Totals.at(i).trimmed().toInt();
        QString expression = Totals.at(i + 1);
        // Each expression takes one entry of the list, so its line breaks are stored as character
        // 1 and restored here.
        expression.replace(QChar(1), QStringLiteral("\r\n"));
        TMesto* target = MasOb->FindMesto(Totals.at(i + 2).trimmed(), true);
        if (!target)
            continue;
        try {
            TMValue value;
            // Both procedure kinds go through the same runner; an SQL expression such as SELECT 1
            // is first wrapped into RETURN SQL "SELECT 1". The text that comes back is read in the
            // type of the target place. These kinds run even when the table is closed, while
            // totals over rows are skipped then.
            if (kind == gtProcedure || kind == gtSqlProcedure) {
                const QString text = kind == gtProcedure
                                         ? expression
                                         : QStringLiteral("RETURN SQL \"") + expression + QLatin1Char('"');
                const QString result = TService<IBPActionRunner>::Get().RunGridProcedure(text, Table, *MasOb);
                value.SetEmpty(target->Value.GetType());
                value.SetAsText(result, true);
            } else if (Table.Active()) {
                value = ComputeTotalOverRows(Table, kind, expression.trimmed());
            } else {
                continue;
            }
            target->SetValue(value);
            // When the form's own data set has a field of the place's name, the total goes into
            // its record as well. The record is put into edit if needed and is not posted here.
            auto* dataSet = dynamic_cast<TXTable*>(MasOb->GetDataSet());
            const QString fieldName = target->Name.FieldName;
            if (dataSet && dataSet->Active() && !fieldName.isEmpty() && dataSet->GetTblInfo()->FindField(fieldName)) {
                if (!IsEditing(*dataSet))
                    dataSet->Edit();
                SetFieldValue(dataSet->FieldByName(fieldName), value, true);
            }
            m_view.NotifyForm(target->FullName());
            MasOb->Modified = true;
        } catch (const std::exception& e) {
            // The error is shown for this total alone, and the loop goes on with the next one.
            m_view.ShowError(e);
        }
    }
    if (Table.Active() && Table.FilterGroup.HasConditions())
        Table.Requery();
}

void TMasGridLogic::ApplyToTable()
{
    Table.Restriction.Assign(HRestrictInfo);
    Table.SetRestriction(nullptr);
    if (Table.Active())
        Table.Requery();
}

void TMasGridLogic::ApplyRestrictions()
{
    TRestrictInfo& restrict = *FormRestrict;
    const QString base = Place ? Place->Name.BaseName.toUpper() : QString();
    // The key layout is rebuilt to match the formula fields only while the table is closed, and
    // only for these two kinds of base.
    if (!Table.Active() && (base == QLatin1String("TABLE") || base == QLatin1String("VIEW"))) {
        QStringList fields;
        for (int i = 0; i + 1 < m_restrictions.size(); i += 2)
            fields << m_restrictions.at(i).trimmed();
        if (!RestrictionFits(restrict, fields))
            RebuildRestriction(restrict, fields);
    }
    bool keySet = false;
    for (size_t pair = 0; pair < m_formulas.size(); ++pair) {
        const QString field = m_restrictions.at(int(pair) * 2).trimmed();
        const TMValue result = m_formulas[pair]->Evaluate();
        int key = -1;
        // The first key field of that name wins. The search is bounded by MaxKeys as well as by
        // the field count, since the key arrays are indexed with the result.
        for (int k = 0; k < restrict.NumKeyFields && k < TRestrictInfo::MaxKeys && key < 0; ++k)
            if (EqualNoCase(restrict.KeyFields[size_t(k)].trimmed(), field))
                key = k;
        if (key >= 0) {
            // The count has to reach past the highest key filled. Setting key 1 while the count is
            // 0 raises it to 2.
            if (restrict.KeyVals[size_t(key)].isEmpty() && restrict.NumKeyVals < key + 1)
                restrict.NumKeyVals = key + 1;
            restrict.KeyVals[size_t(key)] = result.GetText();
            RestrictInfo.Assign(restrict);
            keySet = true;
        } else if (!keySet) {
            // One flag serves both: columns follow only until a key was set.
            for (int c = 0; c < ColumnFields.size(); ++c)
                if (EqualNoCase(ColumnFields.at(c), field)) {
                    SetColumnFromPlace(c, result);
                    break;
                }
        }
    }
    // With no key set, the table's restriction is not applied again; column values have been dealt
    // with in the loop.
    if (!keySet)
        return;
    HRestrictInfo.Assign(restrict);
    ApplyToTable();
    if (Table.Active() && m_view.Showing() && EqualNoCase(Table.GetTblInfo()->Alias, QStringLiteral("OTPUSK")))
        Table.Last();
}

void TMasGridLogic::PlaceChanged(const TMesto& place)
{
    // The name must match exactly, including case; an unknown place gives -1 and changes nothing.
    const int index = int(ColumnPlaces.indexOf(place.FullName()));
    if (index >= 0)
        SetColumnFromPlace(index, place.Value);
}

void TMasGridLogic::PlaceMessage(const QString& name)
{
    TMesto* place = MasOb ? MasOb->FindMesto(name, true) : nullptr;
    if (!place)
        return;
    try {
        PlaceChanged(*place);
        bool used = false;
        // Every dependent formula learns the new value before any is evaluated. If none depends on
        // the place, neither the restrictions nor the totals are worked out again.
        for (const auto& formula : m_formulas)
            if (formula->IndexOfDependentPlace(place) >= 0) {
                formula->UpdateScope(*place);
                used = true;
            }
        if (!used)
            return;
        ApplyRestrictions();
        ComputeTotals();
    } catch (const std::exception& e) {
        m_view.ShowError(e);
    }
}

void TMasGridLogic::SetColumnFromPlace(int index, const TMValue& value)
{
    if (index < 0 || index >= ColumnFields.size())
        return;
    const QString field = ColumnFields.at(index);
    while (ColumnValues.size() <= index)
        ColumnValues.append(QString());
    // The value last shown for this column is passed along with the new one, and the text returned
    // replaces it for the next call.
    const QString shown = UpdateConditionSegment(ConditionText, field, ColumnValues.at(index), value);
    ColumnValues[index] = shown;
    // The column index doubles as the key index here, so only the leading columns, up to the
    // number of key fields, have a key value to update.
    if (index < HRestrictInfo.NumKeyFields && index < TRestrictInfo::MaxKeys)
        HRestrictInfo.KeyVals[size_t(index)] = shown;
    if (!Table.Active() || !Table.FindField(field))
        return;
    // Only the rows the grid shows change, one by one through the data
    // set, never the table at large; the grid's own handler waits.
    auto afterPost = std::move(Table.AfterPost);
    // Moving from a function object leaves its content unspecified, so the handler is cleared
    // explicitly.
    Table.AfterPost = nullptr;
    try {
        try {
            EndPendingEdit(Table);
        } catch (...) {
            // When the post fails, the record is cancelled so that the table does not stay in
            // edit; the outer handler then shows the error.
            Table.Cancel();
            throw;
        }
        if (SetColumnOverRows(Table, field, value) > 0) {
            DataChanged = true;
            Table.Requery();
        }
    } catch (const std::exception& e) {
        m_view.ShowError(e);
    }
    // Reached after success and after a reported error alike, so the handler is put back in both
    // cases.
    Table.AfterPost = std::move(afterPost);
}

void TMasGridLogic::ValidatePlace()
{
    if (!Place || !MasOb || !Place->Valid)
        return;
    TValidInfo info;
    RunValidAction(*Place->Valid, info, *Place, *MasOb);
}

void TMasGridLogic::MarkColumn(int index)
{
    // A negative index means the last field: with five fields, -1 marks index 4. Without fields
    // the index stays negative and nothing is marked.
    if (index < 0)
        index = Table.FieldCount() - 1;
    if (index < 0)
        return;
    while (m_marks.size() <= index)
        m_marks.append(QString());
    m_marks[index] = QStringLiteral("+");
}

bool TMasGridLogic::IsColumnMarked(int index) const
{
    return index >= 0 && index < m_marks.size() && m_marks.at(index) == QLatin1String("+");
}

void TMasGridLogic::RenumberKeys()
{
    if (!Table.Active())
        return;
    TMasterDetailServFilter* filter = FindMasterDetailFilter(Table);
    IMasGridControl* masterGrid = MasterGrid();
    // The master's Keys must already hold its own renumbering, so a master has to be renumbered
    // before its details.
    TMasGridLogic* master = filter && masterGrid ? masterGrid->GridLogic() : nullptr;
    const QString autoInc = Table.GetAutoIncField();
    Keys.Clear();
    Keys.KeyNames = Table.GetKeyFields();
    if (Keys.KeyNames.isEmpty() && !autoInc.isEmpty())
        Keys.KeyNames << autoInc;
    // A pending edit is ended before the current key is read, because posting or cancelling may
    // change which key the row has.
    EndPendingEdit(Table);
    const QVariantList current = Table.IsEmpty() ? QVariantList() : Keys.CurrentKey(Table);
    auto linkRows = [&](bool on) {
        if (filter)
            filter->Active = on;
        Table.Requery();
    };
    // With the link filter off, the loop meets the rows of every master and not only those of the
    // current one.
    linkRows(false);
    try {
        TSaveArea saved(&Table, 0);
        for (Table.First(); !Table.Eof(); Table.Next()) {
            TKeyValue* item = Keys.NewItem();
            // The old key is read before the edit, and the new one after both the number and the
            // master link are written but before the post. A row numbered 7 that receives 120 is
            // kept as the pair 7 and 120.
            item->OldKey = Keys.CurrentKey(Table);
            Table.Edit();
            if (!autoInc.isEmpty()) {
                qint64 next = 0;
                if (!Table.Server() || !Table.Server()->GetNextAutoInc(next))
                    throw Exception(
                        QStringLiteral("Ошибка при получении следующего значения автоинкремента в базе для таблицы ") +
                        Table.GetTblInfo()->TableName);
                Table.FieldByName(autoInc)->SetValue(next);
            }
            if (master)
                master->Keys.ApplyToDetail(static_cast<const TTblInfo&>(*master->Table.GetTblInfo()), *filter, Table);
            item->NewKey = Keys.CurrentKey(Table);
            Table.Post();
        }
    } catch (...) {
        // The open edit is cancelled before the link filter is switched on again, since that step
        // requeries the table.
        if (IsEditing(Table))
            Table.Cancel();
        linkRows(true);
        throw;
    }
    linkRows(true);
    // The row that was current, under its new key.
    for (int i = 0; i < Keys.Count() && !current.isEmpty(); ++i)
        if (Keys.GetItem(i)->OldKey == current) {
            Table.Locate(Keys.KeyNames.join(u';'), Keys.GetItem(i)->NewKey);
            break;
        }
}
