/*
 * Works on the conditions, sort orders, totals, tool buttons and events of a table-form
 * description for the editor's pages, without touching widgets. An editor's Show copies the
 * selected entry into the view V, the window changes V, and Store writes it back into the
 * description. Show starts from a fresh view, so edits not stored before another row is shown,
 * added or deleted are lost. Conditions, orders and events keep a snapshot of the view as shown,
 * and Store leaves the entry alone while V still equals it. Tool buttons use Pending instead:
 * Changed sets it, and Commit checks and stores only a button marked that way. Current is the row
 * of the shown entry, or -1 for none.
 */
#include "tableforms/TfEditPages.h"

#include "common/MiscUtils.h"
#include "common/Service.h"
#include "common/TextUtils.h"
#include "platform/ShortCut.h"
#include "tableforms/TfLinkEdit.h"
#include "tables/TblEdit.h"
#include "tables/TblMan.h"

#include <algorithm>

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kMaster = QStringLiteral("Мастер табличных форм");

// Gives one line per item in collection order, blank texts included, so a row of the list is also
// the index into the collection.
template <class Items, class Name>
QStringList LinesOf(const Items& items, Name name)
{
    QStringList lines;
    for (const auto& item : items)
        lines << name(*item);
    return lines;
}

// Moves the row one place within the collection; the new row, or -1.
template <class Items>
int MoveRow(Items& items, int row, int delta)
{
    const int to = row + delta;
    // Both ends are tested: row 0 moved by -1 gives -1 and is refused, while row -1 moved by 1
    // gives 0 and is stopped only by the test of the row itself.
    if (row < 0 || to < 0 || to >= items.Count())
        return -1;
    items.Move(row, to);
    return to;
}

QString Missing(const QString& name)
{
    return TfMissingDisplayText(name);
}

// The order's name may carry an owner prefix that the index name lacks, so it is compared both as
// it stands and stripped. An empty order name matches no index.
bool SameIndexName(const QString& orderName, const QString& indexName)
{
    return !orderName.isEmpty() && (orderName == indexName || StripOwnerPrefix(orderName) == indexName);
}

} // namespace

QStringList TfCondLines(const TTfInfo& info)
{
    return LinesOf(info.Conds, [](const TCondItem& c) { return c.Caption; });
}

QStringList TfOrderLines(const TTfInfo& info)
{
    return LinesOf(info.Orders, [](const TOrder& o) { return o.Caption; });
}

QStringList TfTotalLines(const TTfInfo& info)
{
    return LinesOf(info.Totals, [](const TXTotal& t) { return t.Name; });
}

QStringList TfToolLines(const TTfInfo& info)
{
    return LinesOf(info.ToolBar, [](const TTfToolItem& t) { return t.Hint; });
}

// Selects the row that moved up into the deleted place, or the new last one. Deleting row 0 of 3
// stays on 0; deleting row 2 of 3 leaves a count of 2 and gives min(2, 1) = 1. An emptied list
// gives -1.
int TfRowAfterDelete(int row, int count)
{
    if (count <= 0)
        return -1;
    return std::min(row, count - 1);
}

// ---- Conditions

int TTfCondEditor::NextNumber() const
{
    // One past the highest number in use, starting at 0. Numbers 0, 2 and 5 give 6: gaps are not
    // filled, so the result is free even after deletions.
    int next = 0;
    for (const auto& c : m_info.Conds)
        next = std::max(next, c->Id + 1);
    return next;
}

int TTfCondEditor::Add()
{
    // Taken before the item is added, so that the new item's own initial number plays no part in
    // the maximum.
    const int number = NextNumber();
    TCondItem* item = m_info.Conds.Add();
    item->Id = number;
    Show(m_info.Conds.Count() - 1);
    return Current;
}

int TTfCondEditor::Delete()
{
    if (!Item())
        return -1;
    m_info.Conds.Delete(Current);
    Show(TfRowAfterDelete(Current, m_info.Conds.Count()));
    return Current;
}

bool TTfCondEditor::Move(int delta)
{
    const int to = MoveRow(m_info.Conds, Current, delta);
    if (to < 0)
        return false;
    // The same condition stays shown at its new row, so V is not read again and edits not yet
    // stored survive the move.
    Current = to;
    UpdateStates();
    return true;
}

void TTfCondEditor::SetCaptions()
{
    if (V.Source == 2) {
        V.FormLabel = QStringLiteral("Псевдоним запросной формы:");
        V.FieldLabel = QStringLiteral("Поле связи в запросе:");
    } else {
        V.FormLabel = QStringLiteral("Табличная форма справочника:");
        V.FieldLabel = QStringLiteral("Поле связи в справочнике:");
    }
}

void TTfCondEditor::UpdateStates()
{
    // A condition made by AddAutomatic (Flag12) can be neither edited nor deleted while the filter
    // covers all columns. Moving is locked for every condition in that mode, the user's own
    // included.
    const TCondItem* item = Item();
    const bool automatic = item && item->Flag12 && m_info.FilterAllColumns;
    V.DeleteEnabled = item && !ReadOnlyMode && !automatic;
    V.MoveEnabled = item && !ReadOnlyMode && !m_info.FilterAllColumns;
    V.FieldsEnabled = item && !ReadOnlyMode && !automatic;
}

// Builds the view from the condition at the row; a row outside the list shows nothing and sets
// Current to -1. The query of the previous condition is dropped first, so its parameters cannot be
// stored into this one.
void TTfCondEditor::Show(int row)
{
    V = TTfCondView();
    Query.reset();
    m_queryLoaded = false;
    Current = m_info.Conds.GetItem(row) ? row : -1;
    const TCondItem* item = Item();
    SetCaptions();
    if (!item) {
        UpdateStates();
        return;
    }
    V.On = true;
    V.Name = item->Caption;
    V.Fields = item->FieldNames;
    V.Lookup = item->LookupLink;
    V.Source = item->LookupSource == 2 ? 2 : 0;
    V.Restriction = item->LookupRestriction;
    V.Prefix = item->RestrictByPrefix;
    V.Filter = item->LookupFilter;
    V.Caption = item->LookupCaption;
    V.CallEvent = item->LookupEvent;
    // Called a second time because the labels depend on V.Source, which has only now been read
    // from the condition.
    SetCaptions();
    if (V.Lookup) {
        if (V.Source == 2) {
            if (ITfQueryLookups* queries = TService<ITfQueryLookups>::Find())
                Query = queries->Load(item->LookupForm, item->LookupRestriction, item->LookupFilter);
        }
        ShowLinkForm(item->LookupForm, item->LookupField);
    }
    UpdateStates();
    // The snapshot is taken last, after ShowLinkForm has filled the display texts. Taken earlier,
    // it would differ from V at once and Store would rewrite a condition nobody touched.
    m_shown = V;
}

// Turns a stored alias and field into display texts, from the query in Query for source 2 and from
// the form catalogue otherwise. For source 2, Query has to be set before the call. A name that
// cannot be found is still shown, so that Store can take it back out of the text.
void TTfCondEditor::ShowLinkForm(const QString& alias, const QString& field)
{
    if (V.Source == 2) {
        V.AliasText.clear();
        V.FieldText.clear();
        ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
        TTfQueryView view;
        if (Query && queries)
            view = queries->View(*Query);
        // A view without an alias counts as a query that was not read. Store relies on this flag
        // to decide whether the values come from Query or the stored ones stay.
        m_queryLoaded = !view.Alias.isEmpty();
        if (m_queryLoaded) {
            V.AliasText = TfDisplayText(alias, view.Caption);
            V.ParamsCount = QStringLiteral("Параметров           -  ") + QString::number(view.Params);
            V.MacrosCount = QStringLiteral("Макропараметров -  ") + QString::number(view.Macros);
            QString caption;
            if (!field.isEmpty())
                V.FieldText = queries->ResultFieldCaption(*Query, field, caption) ? TfDisplayText(field, caption) : field;
        } else {
            // A query the catalogue lacks keeps its names on view: they come
            // back unchanged when the sheet is left.
            if (!alias.isEmpty())
                V.AliasText = Missing(alias);
            if (!field.isEmpty())
                V.FieldText = Missing(field);
            V.ParamsCount = QStringLiteral("Параметров           -");
            V.MacrosCount = QStringLiteral("Макропараметров - ");
        }
        // The box is enabled for a missing query too, as its name is on view, but the buttons need
        // a query that was really read. The parameter and macro buttons also need at least one
        // entry to edit.
        const bool on = !V.AliasText.isEmpty() && V.On;
        V.QueryBox = on;
        V.ParamsButton = on && m_queryLoaded && view.Params > 0 && !ReadOnlyMode;
        V.MacrosButton = on && m_queryLoaded && view.Macros > 0 && !ReadOnlyMode;
        V.QueryButtons = on && m_queryLoaded && !ReadOnlyMode;
        return;
    }
    TTfItemPtr item;
    if (alias.isEmpty()) {
        V.AliasText.clear();
    } else {
        item = m_forms.FindItem(alias);
        V.AliasText = item ? TfDisplayText(item->Alias, item->Caption) : Missing(alias);
    }
    if (IsTfBlank(field)) {
        V.FieldText.clear();
        // The form's table is loaded even without a link field, so LookupTbl already describes the
        // chosen form when a field is picked next.
        if (item)
            m_tables.LoadTblInfo(item->TblAlias, LookupTbl, 0);
        return;
    }
    if (item) {
        m_tables.LoadTblInfo(item->TblAlias, LookupTbl, 0);
        QString caption;
        GetTfFieldCaption(item, field, caption, &m_forms, &LookupTbl);
        V.FieldText = TfDisplayText(field, caption);
        return;
    }
    V.FieldText = field + FormatFieldCaptionSuffix(LookupTbl, field);
}

void TTfCondEditor::Store()
{
    TCondItem* item = Item();
    // A condition left as it was shown keeps what was stored, settings of
    // a switched-off lookup included.
    if (!item || V == m_shown)
        return;
    // The view becomes the new snapshot, so a second Store without further edits does nothing.
    m_shown = V;
    item->Caption = V.Name;
    item->FieldNames = V.Fields;
    item->LookupLink = V.Lookup;
    // Switching the lookup off and storing clears its settings for good; only a condition left
    // exactly as shown keeps settings stored under a switched-off lookup.
    if (!V.Lookup) {
        item->LookupSource = 0;
        item->LookupForm.clear();
        item->LookupField.clear();
        item->LookupRestriction.clear();
        item->RestrictByPrefix = false;
        item->LookupFilter.clear();
        item->LookupCaption.clear();
        return;
    }
    item->LookupSource = V.Source == 2 ? 2 : 0;
    // The view holds display texts made of a name and a caption; only the name goes into the
    // description.
    item->LookupForm = AliasOfDisplayText(V.AliasText);
    item->LookupField = AliasOfDisplayText(V.FieldText);
    // The prefix check and the lookup caption are not kept for a query. Its restriction and filter
    // are produced from Query itself, and V.Restriction and V.Filter are ignored here.
    if (V.Source == 2) {
        item->RestrictByPrefix = false;
        item->LookupCaption.clear();
        ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
        if (m_queryLoaded && Query && queries) {
            item->LookupRestriction = queries->ValueText(*Query, false);
            item->LookupFilter = queries->ValueText(*Query, true);
        } else if (item->LookupForm.isEmpty()) {
            // With no query named, the old values have nothing to belong to and are emptied.
            item->LookupRestriction.clear();
            item->LookupFilter.clear();
        }
        // else: a query that could not be read keeps its stored values.
        return;
    }
    item->LookupRestriction = V.Restriction;
    item->RestrictByPrefix = V.Prefix;
    item->LookupFilter = V.Filter;
    item->LookupCaption = V.Caption;
}

// A form's alias and field mean nothing to a query and the other way round, so both texts and the
// loaded query are dropped. Restriction, prefix and filter stay in V, so they are still there when
// the user switches back before storing.
void TTfCondEditor::SwitchSource(int source)
{
    V.Source = source == 2 ? 2 : 0;
    SetCaptions();
    V.AliasText.clear();
    V.FieldText.clear();
    Query.reset();
    m_queryLoaded = false;
    if (V.Source == 2) {
        V.ParamsCount = QStringLiteral("Параметров           -");
        V.MacrosCount = QStringLiteral("Макропараметров - ");
        V.QueryBox = V.ParamsButton = V.MacrosButton = V.QueryButtons = false;
    }
}

void TTfCondEditor::FormChosen(const TTfItemPtr& item)
{
    if (!item)
        return;
    // The field is passed empty because the former link field belonged to the previously chosen
    // form.
    ShowLinkForm(item->Alias, QString());
}

void TTfCondEditor::QueryChosen(const QString& name, std::shared_ptr<TQueryInfo> query)
{
    if (name.isEmpty())
        return;
    // Query has to be replaced before ShowLinkForm runs, which reads the caption and the parameter
    // counts from it.
    Query = std::move(query);
    ShowLinkForm(name, QString());
}

// Adds the field to the condition's fields. The caption becomes the condition's name only while
// that name is empty, and true is returned only in that case, so a name typed by the user is not
// overwritten.
bool TTfCondEditor::FieldChosen(const QString& name, const QString& caption)
{
    if (name.isEmpty())
        return false;
    V.Fields = TfAppendKeyField(V.Fields, name);
    if (!V.Name.isEmpty())
        return false;
    V.Name = caption;
    return true;
}

// Makes the condition of one column, bound to its field or, when it has none, to its CalcName.
// Flag12 marks it as automatic, which is what later locks it and lets it be removed together with
// its column.
TCondItem* TTfCondEditor::AddAutomatic(const TTfColumn& column, int number)
{
    TCondItem* item = m_info.Conds.Add();
    item->Id = number;
    item->Caption = column.Caption;
    item->FieldNames = column.FieldName.isEmpty() ? column.CalcName : column.FieldName;
    item->Flag12 = true;
    return item;
}

// Rebuilds the list when the user switches the filter on. Switching it off, or a call not made by
// the user, only records the flag and leaves the conditions as they are.
int TTfCondEditor::SetAllColumns(bool on, bool user)
{
    m_info.FilterAllColumns = on;
    if (!user || !on) {
        UpdateStates();
        return Current;
    }
    // The user's conditions come back after the automatic ones in their
    // former order.
    TCondGroup kept;
    // The user's conditions are copied out before the list is cleared, since clearing destroys the
    // originals. Former automatic ones are left behind and made anew from the columns.
    for (const auto& c : m_info.Conds)
        if (!c->Flag12)
            kept.Add()->Assign(*c);
    m_info.Conds.Clear();
    int number = 0;
    for (const auto& column : m_info.Columns)
        if (!column->FieldName.isEmpty() || !column->CalcName.isEmpty())
            AddAutomatic(*column, number++);
    for (const auto& c : kept) {
        TCondItem* item = m_info.Conds.Add();
        item->Assign(*c);
        // Set after Assign, so it replaces any number that came with the copy. With three
        // automatic conditions numbered 0 to 2, the first kept one brings the count to 4 and gets
        // number 3.
        item->Id = m_info.Conds.Count() - 1;
    }
    Show(m_info.Conds.Count() ? 0 : -1);
    return Current;
}

// Keeps the conditions in step with the columns while the filter covers them all. Mode 0 renames,
// mode 1 adds conditions for columns that have none, any other mode drops automatic ones whose
// column is gone. The result -2 means the shown row was not touched, though mode 1 may have
// lengthened the list; otherwise it is the row now shown, which may be -1.
int TTfCondEditor::ColumnsChanged(int mode, const QString& oldName, const QString& newName)
{
    if (!m_info.FilterAllColumns)
        return -2;
    if (mode == 0) {
        for (const auto& c : m_info.Conds)
            if (c->FieldNames == oldName) {
                c->FieldNames = newName;
                // Reads the shown condition again, so V does not write the old field name back on
                // the next Store.
                Show(Current);
                return Current;
            }
        return -2;
    }
    if (mode == 1) {
        for (const auto& column : m_info.Columns) {
            const QString field = column->FieldName, calc = column->CalcName;
            if (field.isEmpty() && calc.isEmpty())
                continue;
            // A condition of the user's own on the same field counts as well, so the column does
            // not get a second one.
            const bool known = std::any_of(m_info.Conds.begin(), m_info.Conds.end(), [&](const auto& c) {
                return (!field.isEmpty() && c->FieldNames == field) || (!calc.isEmpty() && c->FieldNames == calc);
            });
            // Past every number in use: after a delete the count is one of them,
            // and two conditions of one number overwrite each other when stored.
            if (!known)
                AddAutomatic(*column, NextNumber());
        }
        return -2;
    }
    // Goes backwards so that a deletion does not shift the rows still to be visited. Conditions
    // without Flag12 stay even when their field is no longer a column.
    for (int i = m_info.Conds.Count() - 1; i >= 0; --i) {
        const TCondItem* c = m_info.Conds.GetItem(i);
        if (c->Flag12 && !m_info.FindColumn(c->FieldNames))
            m_info.Conds.Delete(i);
    }
    Show(m_info.Conds.Count() ? 0 : -1);
    return Current;
}

// Rebuilds each filled colour slot on the present list of conditions and carries over its settings
// by field names. A slot holding A and B, with the conditions now B and C, ends with B as it was
// set, C switched off and A gone.
void TfRealignRowColors(TTfInfo& info)
{
    for (auto& slot : info.RowColors) {
        if (!slot)
            continue;
        auto fresh = std::make_unique<TCondGroup>();
        fresh->Assign(info.Conds);
        // The slot's own name, colours, number and state are written after Assign, so they win
        // over whatever was copied along with the form's conditions.
        fresh->Name = slot->Name;
        fresh->Color = slot->Color;
        fresh->TextColor = slot->TextColor;
        fresh->Number = slot->Number;
        fresh->Active = slot->Active;
        for (const auto& item : *fresh) {
            // Switched off and emptied first, so a condition the slot did not have before does not
            // start with the values of the form's own condition.
            item->SwitchOff();
            item->Values.Clear();
            for (const auto& old : *slot)
                if (old->FieldNames == item->FieldNames) {
                    item->Operator = old->Operator;
                    item->Negated = old->Negated;
                    item->ValueKind = old->ValueKind;
                    item->Values.Assign(old->Values);
                    break;
                }
        }
        // Replaced only now, because the loop above still reads the old slot.
        slot = std::move(fresh);
    }
}

// ---- Sort orders

void TTfOrderEditor::SetTable(const TTblInfoBase* table)
{
    // The entries point into the table's own indexes, so the table has to outlive this list or
    // SetTable must be called again. V.Entry is a position in the sorted list and loses its
    // meaning once the list is rebuilt.
    Indexes.clear();
    if (table)
        for (const auto& index : table->Indexes)
            Indexes.push_back({index->IndexName + QStringLiteral(" (") + index->Caption + u')', index.get()});
    std::stable_sort(Indexes.begin(), Indexes.end(),
                     [](const TIndexEntry& a, const TIndexEntry& b) { return a.Text < b.Text; });
}

int TTfOrderEditor::Add()
{
    m_info.Orders.Add();
    Show(m_info.Orders.Count() - 1);
    return Current;
}

int TTfOrderEditor::Delete()
{
    if (!Item())
        return -1;
    m_info.Orders.Delete(Current);
    Show(TfRowAfterDelete(Current, m_info.Orders.Count()));
    return Current;
}

bool TTfOrderEditor::Move(int delta)
{
    const int to = MoveRow(m_info.Orders, Current, delta);
    if (to < 0)
        return false;
    Current = to;
    return true;
}

void TTfOrderEditor::Show(int row)
{
    // The search mode outlives the reset of the view: an order without prefix search, or with a
    // stored mode above 1, shows the mode last on view.
    const int mode = V.SearchMode;
    V = TTfOrderView();
    V.SearchMode = mode;
    Current = m_info.Orders.GetItem(row) ? row : -1;
    const TOrder* order = Item();
    if (!order)
        return;
    V.On = true;
    V.Name = order->Caption;
    V.Default = order->Default;
    V.PrefSearch = order->IncSearch;
    V.SearchEnabled = V.PrefSearch;
    if (V.SearchEnabled && order->SearchMode <= 1)
        V.SearchMode = order->SearchMode;
    V.Keys = order->GetOrderText();
    // Searched from the end, so of several matching indexes the last one wins; Store searches in
    // the same direction and meets the same one. The index's own key fields then replace the
    // order's text in the view.
    for (int i = int(Indexes.size()) - 1; i >= 0; --i)
        if (SameIndexName(order->Name, Indexes[size_t(i)].Index->IndexName)) {
            V.Entry = i;
            V.Keys = Indexes[size_t(i)].Index->KeyFields;
            break;
        }
    m_shown = V;
}

// Fails only when the key text is blank although the table has indexes to choose from. An order
// with an index chosen, or a table without indexes, passes.
TTfEditFault TTfOrderEditor::Check() const
{
    TTfEditFault fault;
    if (!V.On || V.Entry >= 0)
        return fault;
    if (!Indexes.empty() && V.Keys.trimmed().isEmpty()) {
        fault.Failed = true;
        fault.Page = TTfEditPage::Orders;
        fault.Focus = TTfEditFocus::PageOwn;
        fault.Caption = QStringLiteral("Ошибка!");
        fault.Text = QStringLiteral("Не задан индекс!");
    }
    return fault;
}

bool TTfOrderEditor::Store(QString* warning)
{
    TOrder* order = Item();
    if (!order)
        return true;
    // Comes before the comparison with the snapshot, so a newly added order left without a key is
    // refused even though nobody has edited it.
    if (Check())
        return false;
    // An order left as it was shown keeps its stored key and texts, also
    // one bound to an index the table description does not list.
    if (V == m_shown)
        return true;
    const TTblIndex* chosen = V.Entry >= 0 && V.Entry < int(Indexes.size()) ? Indexes[size_t(V.Entry)].Index : nullptr;
    // An order bound to an index goes by the index's name; one with a key of its own goes by the
    // name the user sees.
    order->Name = chosen ? chosen->IndexName : V.Name;
    order->Caption = V.Name;
    order->Default = V.Default;
    order->IncSearch = V.PrefSearch;
    order->SearchMode = uint8_t(V.PrefSearch ? V.SearchMode : 0);
    order->SetOrderText(V.Keys);
    for (int i = int(Indexes.size()) - 1; i >= 0; --i) {
        const TTblIndex* index = Indexes[size_t(i)].Index;
        if (!SameIndexName(order->Name, index->IndexName))
            continue;
        // The name matches an index but the keys may have been edited since. With index keys "A;B"
        // and a typed "A", the binding is released: the entry goes to -1, the order takes its
        // visible name and the warning is set. The order is still stored and the result is true.
        if (order->GetOrderText() != index->KeyFields) {
            V.Entry = -1;
            // The order keeps a key of its own: its name, never an empty one
            // that the store would take for another order's.
            order->Name = V.Name.trimmed();
            order->Index = nullptr;
            if (warning)
                *warning = QStringLiteral(
                    "Внимание! Список полей сортировки отличается от списка полей в индексе таблицы! Индекс, ранее "
                    "задающий сортировку, теперь не будет использоваться.");
        }
        break;
    }
    // Taken after a possible release of the index, so the snapshot holds the entry as it now
    // stands.
    m_shown = V;
    return true;
}

// Keeps at most one default order. The others lose their mark in the description at once, while
// the shown order's own mark waits in V for Store.
void TTfOrderEditor::DefaultClicked(bool checked)
{
    V.Default = checked;
    if (!checked)
        return;
    for (int i = 0; i < m_info.Orders.Count(); ++i)
        if (i != Current)
            m_info.Orders.GetItem(i)->Default = false;
}

// Overwrites the name and keys typed so far with those of the index, so the two agree when Store
// compares them.
void TTfOrderEditor::IndexChosen(int entry)
{
    if (entry < 0 || entry >= int(Indexes.size()))
        return;
    V.Entry = entry;
    V.Name = Indexes[size_t(entry)].Index->Caption;
    V.Keys = Indexes[size_t(entry)].Index->KeyFields;
}

// ---- Totals

int TTfTotalEditor::NextNumber() const
{
    int next = 0;
    for (const auto& t : m_info.Totals)
        next = std::max(next, t->Number + 1);
    return next;
}

int TTfTotalEditor::Add()
{
    const int number = NextNumber();
    m_info.Totals.Add()->Number = number;
    Show(m_info.Totals.Count() - 1);
    return Current;
}

int TTfTotalEditor::Delete()
{
    if (!Item())
        return -1;
    m_info.Totals.Delete(Current);
    Show(TfRowAfterDelete(Current, m_info.Totals.Count()));
    return Current;
}

bool TTfTotalEditor::Move(int delta)
{
    const int to = MoveRow(m_info.Totals, Current, delta);
    if (to < 0)
        return false;
    Current = to;
    return true;
}

void TTfTotalEditor::Show(int row)
{
    V = TTfTotalView();
    Current = m_info.Totals.GetItem(row) ? row : -1;
    const TXTotal* total = Item();
    if (!total)
        return;
    V.On = true;
    V.Name = total->Name;
    V.Main = total->MainFormat;
    V.Zero = total->ZeroFormat;
    V.Negative = total->NegativeFormat;
    // Goes through the typing handler so that the state of the check button follows from the
    // stored expression as well.
    ExpressionTyped(total->Expression);
}

// Writes without comparing against a snapshot, so V must hold the total at Current, as Show leaves
// it.
void TTfTotalEditor::Store()
{
    TXTotal* total = Item();
    if (!total)
        return;
    total->Name = V.Name;
    total->Expression = V.Expression;
    total->MainFormat = V.Main;
    total->ZeroFormat = V.Zero;
    total->NegativeFormat = V.Negative;
}

void TTfTotalEditor::ExpressionTyped(const QString& text)
{
    V.Expression = text;
    V.CheckEnabled = !text.trimmed().isEmpty() && !ReadOnlyMode;
}

// ---- Tool buttons

int TfGlyphCountOf(int width, int height)
{
    // Takes the bitmap as a strip of square pictures: 48 by 16 gives 3. A strip narrower than its
    // height divides to 0 and is raised to 1, and a height of 0 gives 1 without dividing.
    return height > 0 ? std::max(1, width / height) : 1;
}

std::vector<const TTfColumn*> TfSortFieldColumns(const TTfInfoBase& info)
{
    std::vector<const TTfColumn*> columns;
    // The pointers refer to columns owned by the description and hold only while those columns
    // exist.
    for (const auto& column : info.Columns)
        if (column->ColumnKind == 2 && !column->CalcName.isEmpty())
            columns.push_back(column.get());
    return columns;
}

// Anything but a positive whole number counts as one picture: "3" gives 3, while "0", "-2", "abc"
// and a blank text give 1.
int TfGlyphCountOfText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 1;
}

// The line break is what tells a program from a procedure's alias when the text is shown again. A
// one-line program stored without it would come back as a procedure name.
QString TfProgramText(const QString& text)
{
    return text.endsWith(u'\n') ? text : text + u'\n';
}

QString TTfToolEditor::ProcDisplay(const QString& alias) const
{
    QString caption;
    if (ProcCaption && ProcCaption(alias, caption))
        return TfDisplayText(alias, caption);
    return Missing(alias);
}

void TTfToolEditor::Show(int row)
{
    const bool tracking = Tracking;
    // While Tracking is off, Changed does nothing, so filling the controls does not mark the
    // button as edited. The former value is put back at the end instead of true, so a caller that
    // had switched it off keeps it off.
    Tracking = false;
    V = TTfToolView();
    Pending = nullptr;
    Current = m_info.ToolBar.GetItem(row) ? row : -1;
    const TTfToolItem* b = Item();
    if (b) {
        V.On = true;
        V.Id = b->ButtonId;
        V.Hint = b->Hint;
        V.GlyphCount = b->GlyphCount;
        V.Hidden = b->Hidden;
        V.HideWhenReadOnly = b->HideWhenReadOnly;
        // Only buttons added in this form (Origin 2) may have their identifier changed or be
        // deleted.
        V.IdEnabled = b->Origin == 2 && !ReadOnlyMode;
        V.DeleteEnabled = b->Origin == 2 && !ReadOnlyMode;
        // A detail form takes precedence over the action text. Without one, an empty text means no
        // action, a text with a line break is a program, and a text without one is a procedure's
        // alias.
        if (!b->DetailForm.isEmpty()) {
            V.Action = TTfToolAction::Detail;
            const TTfItemPtr form = m_forms.FindItem(b->DetailForm);
            V.DetailText = form ? TfDisplayText(b->DetailForm, form->Caption) : Missing(b->DetailForm);
            V.MasterKeys = b->MasterKey;
            V.DetailKeys = b->DetailKey;
            V.DetailCaption = b->DetailCaption;
            V.DetailReadOnly = b->DetailReadOnly;
            V.InheritReadOnly = !b->DetailReadOnly && b->InheritReadOnly;
            V.InheritEnabled = !b->DetailReadOnly;
        } else if (b->Action.isEmpty()) {
            V.Action = TTfToolAction::None;
        } else if (b->Action.contains(u'\n')) {
            V.Action = TTfToolAction::Program;
            V.ProcText = b->Action;
        } else {
            V.Action = TTfToolAction::Procedure;
            V.AliasText = ProcDisplay(b->Action);
        }
        V.HotKey = b->HotKey;
        V.LocalMenu = b->LocalMenu;
        V.HotKeyEnabled = V.LocalMenu;
    }
    Pending = nullptr;
    Tracking = tracking;
}

int TTfToolEditor::Add()
{
    TTfToolItem* b = m_info.ToolBar.Add();
    b->Origin = 2;
    b->GlyphCount = 1;
    Show(m_info.ToolBar.Count() - 1);
    return Current;
}

int TTfToolEditor::Delete()
{
    const TTfToolItem* b = Item();
    // A button that may not be deleted leaves the current row selected, so the result alone does
    // not tell whether anything was removed.
    if (!b || b->Origin != 2)
        return Current;
    m_info.ToolBar.Delete(Current);
    // Pending may point to the button just deleted.
    Pending = nullptr;
    Show(TfRowAfterDelete(Current, m_info.ToolBar.Count()));
    return Current;
}

bool TTfToolEditor::Move(int delta)
{
    const int to = MoveRow(m_info.ToolBar, Current, delta);
    if (to < 0)
        return false;
    Current = to;
    return true;
}

void TTfToolEditor::Changed(bool raise)
{
    TTfToolItem* b = Item();
    if (!Tracking || !b)
        return;
    Pending = b;
    // An inherited button keeps only the settings stored for every state
    // while it is unchanged: any other edit makes it the form's changed copy.
    if (raise && b->Origin == 0)
        b->Origin = 1;
}

void TTfToolEditor::ActionChosen(TTfToolAction action)
{
    V.Action = action;
    Changed(true);
}

void TTfToolEditor::DetailReadOnlyClicked(bool checked)
{
    V.DetailReadOnly = checked;
    if (checked)
        V.InheritReadOnly = false;
    V.InheritEnabled = !checked;
    Changed(true);
}

void TTfToolEditor::LocalMenuClicked(bool checked)
{
    // The hot key is parked in the button itself while the menu item is off. Switching off moves
    // V.HotKey there and clears the view; switching on again brings it back. This reaches the
    // description at once, without waiting for Commit.
    V.HotKeyEnabled = checked;
    TTfToolItem* b = Item();
    if (checked) {
        if (b)
            V.HotKey = b->HotKey;
    } else {
        if (b)
            b->HotKey = V.HotKey;
        V.HotKey = 0;
    }
    V.LocalMenu = checked;
    Changed(true);
}

void TTfToolEditor::PictureTaken(const QByteArray& bitmap, int width, int height)
{
    V.Glyph = bitmap;
    V.GlyphCount = TfGlyphCountOf(width, height);
    Changed(true);
}

namespace {

QString KeyWord(const QString& key)
{
    return key.contains(u'+') ? QStringLiteral("Комбинация клавиш ") : QStringLiteral("Клавиша ");
}

} // namespace

// Checks only a button marked by Changed, in the order hot key, identifier, detail form, and
// returns the first fault. Untouched buttons pass, whatever they hold.
TTfToolFault TTfToolEditor::Check(const std::function<bool(const QString&)>& confirm)
{
    TTfToolFault fault;
    TTfToolItem* b = Pending;
    if (!b)
        return fault;
    const QString key = V.LocalMenu ? ShortCutToText(V.HotKey) : QString();
    if (!key.isEmpty()) {
        QString purpose;
        // Each line reads key=purpose. Only the first equals sign separates, so a purpose may
        // contain more of them, and the last line for a key wins.
        for (const QString& line : KeyPurposes.split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u'=', 0, 0) == key)
                purpose = line.section(u'=', 1);
        if (!purpose.isEmpty()) {
            // The question is asked only when the key differs from the one the button already
            // holds, so keeping a key does not bring it up again.
            if (V.HotKey != b->HotKey) {
                const QString text = KeyWord(key) + key + QStringLiteral(" используется для ") + purpose
                                     + QStringLiteral(".\nЕсли ее назначить для пользовательского пункта локального "
                                                      "меню,\nон будет использоваться вместо стандартного алгоритма "
                                                      "операции");
                // No confirm function counts as a refusal. The fault carries no text, as the user
                // has just answered the question.
                if (!confirm || !confirm(text)) {
                    fault.Failed = true;
                    fault.Tab = TTfToolTab::MenuItem;
                    fault.Focus = TTfToolFocus::HotKey;
                    return fault;
                }
            }
        } else if (ReservedKeys.split(u'\n').contains(key)) {
            fault.Failed = true;
            fault.Information = true;
            fault.Caption = kMaster;
            fault.Text = KeyWord(key) + key + QStringLiteral(" уже используется в системе Талвек");
            fault.Tab = TTfToolTab::MenuItem;
            fault.Focus = TTfToolFocus::HotKey;
            return fault;
        }
    }
    const QString id = V.Id.trimmed();
    auto fail = [&](const QString& text, TTfToolTab tab, TTfToolFocus focus) {
        fault.Failed = true;
        fault.Caption = kError;
        fault.Text = text;
        fault.Tab = tab;
        fault.Focus = focus;
        return fault;
    };
    if (id.isEmpty())
        return fail(QStringLiteral("Не задан идентификатор кнопки"), TTfToolTab::Button, TTfToolFocus::Id);
    // Raised to upper case before the comparison, which respects case: "btn1" then collides with a
    // stored "BTN1". The view keeps the raised form and Store writes it.
    V.Id = id.toUpper();
    for (const auto& other : m_info.ToolBar)
        if (other.get() != b && other->ButtonId == V.Id)
            return fail(QStringLiteral("Идентификатор кнопки уже используется."), TTfToolTab::Button,
                        TTfToolFocus::Id);
    if (V.Action == TTfToolAction::Detail) {
        if (V.DetailText.trimmed().isEmpty())
            return fail(QStringLiteral("Не указана подчиненная табличная форма"), TTfToolTab::Action,
                        TTfToolFocus::DetailForm);
        QStringList pieces;
        // Only the counts matter; the pieces are thrown away. Two master fields against one detail
        // field give the message about unequal counts with the focus on the detail keys. With no
        // master fields, the keys are reported as missing and the focus goes to the master keys.
        const int masters = V.MasterKeys.isEmpty() ? 0 : SplitText(V.MasterKeys, pieces, QStringLiteral(";"));
        const int details = V.DetailKeys.isEmpty() ? 0 : SplitText(V.DetailKeys, pieces, QStringLiteral(";"));
        if (masters == 0 || details == 0 || masters != details)
            return fail(masters && details
                            ? QStringLiteral("Количество ключевых полей основной и подчиненной таблиц должно совпадать")
                            : QStringLiteral("Не заданы ключевые поля для кнопки "),
                        TTfToolTab::Action, masters ? TTfToolFocus::DetailKeys : TTfToolFocus::MasterKeys);
    }
    return fault;
}

TTfToolFault TTfToolEditor::Commit(const std::function<bool(const QString&)>& confirm)
{
    TTfToolFault fault = Check(confirm);
    // On a fault Pending stays set, so nothing is written and the next Commit checks the button
    // again.
    if (fault || !Pending)
        return fault;
    Store();
    Pending = nullptr;
    return fault;
}

void TTfToolEditor::Store()
{
    // The marked button comes first; without one, the view goes into the button at Current.
    TTfToolItem* b = Pending ? Pending : Item();
    if (!b)
        return;
    b->ButtonId = V.Id.trimmed();
    b->Hint = V.Hint;
    b->Hidden = V.Hidden;
    b->HideWhenReadOnly = V.HideWhenReadOnly;
    // Show does not load the stored picture into the view, so an empty glyph means that no new one
    // was taken and the old one must stay.
    if (!V.Glyph.isEmpty())
        b->Glyph = V.Glyph;
    b->GlyphCount = V.GlyphCount;
    b->LocalMenu = V.LocalMenu;
    // With the menu item off, V.HotKey is 0 and would wipe out the key that LocalMenuClicked
    // parked in the button.
    if (V.LocalMenu)
        b->HotKey = V.HotKey;
    if (V.Action == TTfToolAction::Detail) {
        b->Action.clear();
        b->DetailForm = AliasOfDisplayText(V.DetailText);
        b->MasterKey = V.MasterKeys;
        b->DetailKey = V.DetailKeys;
        b->DetailCaption = V.DetailCaption;
        b->DetailReadOnly = V.DetailReadOnly;
        b->InheritReadOnly = V.InheritReadOnly && !V.DetailReadOnly;
        return;
    }
    // A leftover detail form would win over the action the next time the button is shown, so the
    // whole group is cleared.
    b->DetailForm.clear();
    b->MasterKey.clear();
    b->DetailKey.clear();
    b->DetailCaption.clear();
    b->DetailReadOnly = false;
    b->InheritReadOnly = false;
    switch (V.Action) {
    case TTfToolAction::None: b->Action.clear(); break;
    case TTfToolAction::Procedure: b->Action = AliasOfDisplayText(V.AliasText); break;
    default: b->Action = TfProgramText(V.ProcText); break;
    }
}

// ---- Events

bool TfEventHasErrorChoice(int event)
{
    static const int kEvents[] = {1, 2, 4, 6, 8, 12};
    return std::find(std::begin(kEvents), std::end(kEvents), event) != std::end(kEvents);
}

void TTfEventEditor::Show(int event)
{
    V = TTfEventView();
    Current = event >= 0 && event < TfEventCount ? event : -1;
    if (Current < 0)
        return;
    const TTfEvent& e = m_info.Events[size_t(Current)];
    V.On = true;
    // A stored mode other than 0 or 1 selects neither choice. It stays in the description while
    // the event is left as shown; once the event is edited, StoreErrorChoice turns an unselected
    // choice into 0.
    V.ErrorChoice = e.Mode == 0 || e.Mode == 1 ? e.Mode : -1;
    if (e.Text.isEmpty()) {
        KindChosen(0, false);
    } else if (e.Text.contains(u'\n')) {
        V.ProcText = e.Text;
        KindChosen(2, false);
    } else {
        QString caption;
        V.AliasText = ProcCaption && ProcCaption(e.Text, caption) ? TfDisplayText(e.Text, caption) : Missing(e.Text);
        KindChosen(1, false);
    }
    m_shown = V;
}

// Choosing a kind by hand sets the error choice to 1, even if the same kind is picked again. Show
// passes false so that the stored choice survives. The choice is visible only for events that
// offer it and have a handler.
void TTfEventEditor::KindChosen(int kind, bool user)
{
    V.Kind = kind;
    V.ErrorVisible = kind != 0 && TfEventHasErrorChoice(Current);
    if (user)
        V.ErrorChoice = 1;
}

void TTfEventEditor::Store()
{
    // An event left as shown keeps its stored text and mode, also when its procedure could not be
    // found.
    if (Current < 0 || V == m_shown)
        return;
    m_shown = V;
    TTfEvent& e = m_info.Events[size_t(Current)];
    StoreErrorChoice();
    switch (V.Kind) {
    case 0: e.Text.clear(); break;
    case 1: e.Text = AliasOfDisplayText(V.AliasText); break;
    default: e.Text = TfProgramText(V.ProcText); break;
    }
}

void TTfEventEditor::StoreErrorChoice()
{
    if (Current >= 0)
        m_info.Events[size_t(Current)].Mode = V.ErrorChoice < 0 ? 0 : V.ErrorChoice;
}
