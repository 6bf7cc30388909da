// Which rows the table data set shows and in which order: the current sort
// order, the key restriction and the own server-filter slots.
#include "tables/XTable.h"

#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "common/NullDate.h"
#include "dataset/XTableError.h"
#include "tables/DataSetTools.h"

namespace {

// Qualifies the columns both in the ORDER BY text and in the restriction's condition.
const QString OrderTableAlias = QStringLiteral("MAIN");

QString MessageOf(const std::exception& e)
{
    // The platform's own exceptions carry their text as a QString; the others are read as UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// Whether a restricted key of this description field stays editable: the
// last one, a character key, when the value is a prefix.
bool IsPrefixKey(const TRestrictInfo& restriction, int index, const TTblField* described)
{
    // With three keys in force only index 2 can qualify; the keys before it are compared whole and
    // stay locked.
    return restriction.CheckPrefix && index == restriction.NumKeyVals - 1 && described && described->FieldType == 1;
}

}  // namespace

// ---------------------------------------------------------------- sort order

void TXTable::SetOrderByName(const QString& name)
{
    // An empty name is a valid request: it leaves the table without a current order.
    TOrder* order = name.isEmpty() ? nullptr : Orders.FindByName(name, true);
    if (!order && !name.isEmpty() && KeepOriginal && SavedTblInfo) {
        // The work table renamed its indexes: the one after the original's
        // position stands for it.
        const int position = SavedTblInfo->Indexes.IndexOf(SavedTblInfo->Indexes.FindByName(name));
        // The original's index at position 0 is looked up as item 1 here, so the list must hold at
        // least two. A name the original does not know either gives no position and falls through
        // to the error.
        if (position >= 0 && m_tblInfo.Indexes.Count() > position + 1)
            order = Orders.FindByName(m_tblInfo.Indexes.GetItem(position + 1)->IndexName, true);
    }
    // The temporary order's name is excepted: if that order no longer exists, the table goes
    // unsorted instead of failing.
    if (!order && !name.isEmpty() && name != OrderTempSort)
        throw EXTableError::CodeArgs(TableName, {name, QStringLiteral("Индекс не обнаружен в списке.")}, XTS_NoIndex,
                                     XTS_NoIndex);
    MakeOrderCurrent(order);
}

void TXTable::SetOrderByFields(const QString& orderText)
{
    // No match is no error here, unlike in SetOrderByName: a null result removes the current
    // order.
    MakeOrderCurrent(Orders.FindByFields(orderText));
}

void TXTable::MakeOrderCurrent(TOrder* order)
{
    // Compares the objects, so choosing the order already in force costs no new query.
    if (order == Orders.Current)
        return;
    TOrder* previous = Orders.Current;
    // Set before the check because BuildOrderBy is given no order and works on the current one. If
    // it throws, the previous order is put back and no query has run.
    Orders.Current = order;
    try {
        // An order from a settings file is checked before anything runs.
        if (Server())
            BuildOrderBy(true, OrderTableAlias);
    } catch (...) {
        Orders.Current = previous;
        throw;
    }
    // Outside the try block: a failure of the query itself leaves the new order current.
    if (Active())
        Requery();
}

bool TXTable::ChooseOrder(QObject* owner)
{
    if (!Active())
        return false;
    TOrder* previous = Orders.Current;
    if (!Orders.ChooseOrder(owner))
        return false;
    try {
        if (Server())
            BuildOrderBy(true, OrderTableAlias);
    } catch (...) {
        // The list may have dropped a temporary order.
        Orders.Current = Orders.IndexOf(previous) >= 0 ? previous : nullptr;
        throw;
    }
    Requery();
    return true;
}

QString TXTable::GetOrderName() const
{
    // Like the three getters after it, answers with an empty value when no order is current.
    return Orders.Current ? Orders.Current->Name : QString();
}

QString TXTable::GetOrderFieldsText() const
{
    return Orders.Current ? Orders.Current->GetOrderText() : QString();
}

int TXTable::GetOrderFieldCount() const
{
    return Orders.Current ? Orders.Current->FieldCount() : 0;
}

QString TXTable::GetOrderField(int index) const
{
    return Orders.Current ? Orders.Current->GetFieldName(index) : QString();
}

bool TXTable::OrderFieldChanged()
{
    return Orders.OrderFieldChanged(this, [this](const TField& field) { return FieldValueChanged(field); });
}

// ---------------------------------------------------------------- key restriction

void TXTable::SetRestriction(const TRestrictInfo* restriction)
{
    // Null, or the data set's own restriction, means that the one already held is applied again.
    if (restriction && restriction != &Restriction)
        Restriction.MergeFrom(restriction);
    Restriction.UpdateCounts();
    // Before the fields are built the restriction is only stored; it takes effect when this is
    // called again with fields present.
    if (FieldCount() == 0)
        return;
    // Keeps the loops within the fixed arrays, whatever count the restriction brings.
    const int inForce = std::clamp(Restriction.NumKeyVals, 0, TRestrictInfo::MaxKeys);
    Restriction.Fields.fill(nullptr);
    for (int i = 0; i < inForce; ++i) {
        const QString name = Restriction.KeyFields[size_t(i)].trimmed();
        TField* field = name.isEmpty() ? nullptr : FindField(name);
        // A key that cannot be resolved stops everything before the filter or any field's flags
        // are changed.
        if (!field) {
            if (name.isEmpty())
                throw EXTableError::Code(TableName, QStringLiteral("не указано поле с номером ") + QString::number(i + 1),
                                         XTS_RestrictError, XTS_RestrictError);
            throw EXTableError::Code(TableName, name, XTS_RestrictNoField, XTS_RestrictNoField);
        }
        Restriction.Fields[size_t(i)] = field;
    }
    SetOwnServerFilter(Restriction.BuildWhere(OrderTableAlias, static_cast<const TTblInfo*>(GetTblInfo())),
                       ofRestriction);
    // Without keys the fields keep the flags they have; ClearRestriction is what resets them.
    if (inForce == 0)
        return;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        TTblField* described = GetTblField(field);
        if (described && TblFieldKind(*described) != 0)
            continue;
        int key = -1;
        for (int k = 0; k < inForce && key < 0; ++k)
            if (Restriction.KeyFields[size_t(k)].trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                key = k;
        // With two keys, CheckPrefix set and a character field as the second, the first is locked
        // while the second stays editable. Fields outside the key become editable and visible
        // again, which undoes an earlier restriction on them. Only a locked column can be hidden.
        const bool locked = key >= 0 && !IsPrefixKey(Restriction, key, described);
        field->ReadOnly = locked;
        field->Visible = !(locked && Restriction.HideKeyColumns);
        if (described)
            described->RestrictedKey = locked;
    }
    if (Active()) {
        try {
            First();
        } catch (const std::exception&) {
            // Moving to the first row is a courtesy.
        }
    }
}

void TXTable::ClearRestriction()
{
    // Only the count goes to zero: names and values stay stored but are no longer in force.
    Restriction.NumKeyVals = 0;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        TTblField* described = GetTblField(field);
        if (described && TblFieldKind(*described) != 0)
            continue;
        if (described)
            described->RestrictedKey = false;
        field->Visible = true;
        field->ReadOnly = false;
    }
    // Comes last, as it may run the query again, and by then the fields are already released.
    SetOwnServerFilter(QString(), ofRestriction);
}

void TXTable::ApplyRestrictionValues()
{
    const int inForce = std::clamp(Restriction.NumKeyVals, 0, TRestrictInfo::MaxKeys);
    if (inForce == 0 || FieldCount() == 0)
        return;
    try {
        for (int i = inForce - 1; i >= 0; --i) {
            // Uses the fields SetRestriction resolved; a key without one is skipped.
            TField* field = Restriction.Fields[size_t(i)];
            if (!field)
                continue;
            const QString& value = Restriction.KeyVals[size_t(i)];
            const TTblField* described = GetTblField(field);
            // A restricted key is normally locked, so the lock is lifted for this one assignment.
            TLocal_Change_Bool writable(&field->ReadOnly, false);
            const bool dateField = field->DataType() == ftDate || field->DataType() == ftDateTime;
            // Only a flagged, non-empty value of a date field is parsed as a date; anything else
            // is assigned as text.
            if (!value.isEmpty() && Restriction.ValueFlags[size_t(i)] != 0 && dateField) {
                bool ok = false;
                const TNullDate date = TextToNullDate(value.trimmed(), &ok);
                if (!ok)
                    throw Exception(QStringLiteral("Неверный формат даты"));
                SetFieldValue(field, TMValue(date));
            } else {
                const bool character = described ? described->FieldType == 1 : field->DataType() == ftString;
                // Spaces belong to a character value and are kept; for other types " 7 " is
                // assigned as "7".
                field->SetValue(character ? value : value.trimmed());
            }
        }
    } catch (const EXTableError&) {
        // Already names the table and the fault; other exceptions are wrapped below to carry the
        // same details.
        throw;
    } catch (const std::exception& e) {
        throw EXTableError::Code(TableName, MessageOf(e), XTS_RestrictError, XTS_RestrictError);
    }
}

// ---------------------------------------------------------------- own server filters

void TXTable::SetOwnServerFilter(const QString& text, int slot)
{
    if (slot < 0 || slot >= int(RestrictionFilters.size()))
        return;
    // A reference to the slot itself, so a filter added below is remembered there and reused by
    // later calls.
    TServFilter*& filter = RestrictionFilters[size_t(slot)];
    if (text.isEmpty()) {
        if (!filter)
            return;
        // The filter is switched off, not removed, and keeps its last condition text. Clearing a
        // slot that was never used returns earlier and runs no query.
        filter->Active = false;
    } else {
        if (!filter)
            filter = ServFilters.Add(text);
        filter->Condition = text;
        filter->Active = true;
    }
    // An open table is queried again even when the text is the same as before.
    if (Active())
        Requery();
}

QString TXTable::GetLookupCheckFilter() const
{
    const TServFilter* filter = RestrictionFilters[ofLookupCheck];
    // Gives the slot's last text even after the filter was switched off.
    return filter ? filter->Condition : QString();
}

QString TXTable::GetExtraFilter() const
{
    const TServFilter* filter = RestrictionFilters[ofExtra];
    return filter ? filter->Condition : QString();
}

QString TXTable::GetProcedureFilter() const
{
    const TServFilter* filter = RestrictionFilters[ofProcedure];
    // Here a filter that is switched off counts as none.
    return filter && filter->Active ? filter->Condition : QString();
}
