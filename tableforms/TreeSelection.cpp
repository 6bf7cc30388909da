/*
 * Turns the node chosen in a group tree into a selection of rows in the table's data set, as a key
 * restriction, a server filter or a program filter. TreeGroupFields resolves the description to
 * physical fields, NodeSelection captures the node's code, kind and subgroups, and
 * TreeFilterCondition makes SQL of the two. ApplyTreeFilter chooses between server and program and
 * keeps its filters in a TTreeFilterState, so the same state has to come back on the next node and
 * in RemoveTreeFilter. The remaining functions build the tree's own query, find its starting node
 * and remember the tree chosen for a form.
 */
#include "tableforms/TreeSelection.h"

#include "common/FmtSQL.h"
#include "common/LongPass.h"
#include "common/MiscUtils.h"
#include "common/SqlNames.h"
#include "common/SysUtils.h"
#include "configbase/TfInfoBase.h"
#include "database/ConfigDB.h"
#include "database/ServerStoredObject.h"
#include "filters/CodeFilters.h"
#include "platform/Exception.h"
#include "tableforms/GroupTree.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

namespace {

// A sign, a blank or an empty code answers false, so nothing but digits is put into a condition
// without quoting.
bool AllDigits(const QString& code)
{
    if (code.isEmpty())
        return false;
    for (QChar c : code)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Both sides are bracketed, so an Or inside one cannot let rows past the other; a lone side is
// returned bare.
QString JoinCondition(const QString& left, const QString& right)
{
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return u'(' + left + QStringLiteral(") And (") + right + u')';
}

QString CodeLiteral(const QString& code)
{
    return FmtSQL(TMValue(code));
}

// A code of a numeric group field as the server reads it: digits past a
// 64-bit number are no number of its.
QString NumericCode(const QString& code, const QString& field)
{
    // The conversion is done only for its verdict: 9223372036854775807 passes, one more throws.
    // The text itself is what goes into the condition.
    bool fits = false;
    code.toLongLong(&fits);
    if (!fits)
        throw Exception(QStringLiteral("Код группы \"%1\" слишком велик для числового поля %2").arg(code, field));
    return code;
}

}  // namespace

// A field without a description counts as character. Only the upper bound is checked, so the index
// must not be negative.
bool TTreeGroupFields::IsCharacter(int i) const
{
    const TTblField* f = i < int(Fields.size()) ? Fields[size_t(i)] : nullptr;
    return !f || f->FieldType == 1;
}

// 0 stands for an unknown length, and TreeFilterCondition then skips its length test.
int TTreeGroupFields::Size(int i) const
{
    const TTblField* f = i < int(Fields.size()) ? Fields[size_t(i)] : nullptr;
    return f ? f->Length : 0;
}

// An empty kind on either side fits everything: with kinds "A" and "", a group of kind B is served
// by the second field only.
bool TTreeGroupFields::Serves(int i, const QString& kind) const
{
    const QString own = Kinds.value(i);
    return kind.isEmpty() || own.isEmpty() || own == kind;
}

// Names are pasted into SQL text and cannot be bound, so each must be a plain identifier. The
// trimmed name is returned, while the message shows it as it was given.
QString CheckedFieldName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!IsIdentifier(trimmed))
        throw Exception(QStringLiteral("Недопустимое имя поля: '%1'").arg(name));
    return trimmed;
}

TTreeGroupFields TreeGroupFields(const TTreeInfoItem& tree, const TTblInfo& table, const TXTable* dataSet)
{
    TTreeGroupFields out;
    out.ServerType = table.ServerType;
    // Names, Fields and Kinds grow together, so one index serves all three. An entry known neither
    // to the description nor to the data set is dropped silently, and the indexes therefore count
    // resolved fields, not entries.
    auto add = [&](const QString& entry, const QString& kind) {
        const QString name = entry.trimmed();
        if (name.isEmpty())
            return;
        const TTblField* field = table.FindField(name);
        QString physical = field ? field->FieldName : QString();
        // A field known to the data set alone keeps a null description, and so counts as character
        // with length 0.
        if (!field && dataSet && dataSet->FindField(name))
            physical = dataSet->FindField(name)->FieldName();
        if (physical.isEmpty())
            return;
        out.Names << CheckedFieldName(physical);
        out.Fields.push_back(field);
        out.Kinds << kind;
        // Each accepted field overwrites this, so the last one decides for the whole list.
        out.NumericKey = field && field->FieldType == 0;
    };
    if (tree.Mode == 1) {
        add(tree.GroupRefField, QString());
        return out;
    }
    for (const QString& entry : tree.GroupCodeFields.split(u';')) {
        // "GR1=A;GR2" gives GR1 serving kind A and GR2 with an empty kind, which serves every
        // group.
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            add(entry.left(eq), entry.mid(eq + 1).trimmed());
        else
            add(entry, QString());
    }
    return out;
}

// Answers 0 for no node or the first top node, 1 for the second top node and 2 for all others.
// Callers rely on these numbers, so the order of the first two top nodes matters.
int NodePlace(const TGroupTree& tree, const TGroupNode* node)
{
    const auto& top = tree.TopNodes();
    if (!node || (!top.empty() && node == top[0]))
        return 0;
    if (top.size() > 1 && node == top[1])
        return 1;
    return 2;
}

TTreeNodeSelection NodeSelection(const TGroupTree& tree, const TGroupNode* node, bool through,
                                 const QString& topGroupCode)
{
    TTreeNodeSelection s;
    s.Place = NodePlace(tree, node);
    // Place 0 means no selection; code and kind stay empty, and the filters look at Place to know
    // it.
    if (s.Place == 0)
        return s;
    const TCodes* record = tree.NodeRecord(node);
    s.Code = record ? record->Key : QString();
    // A node without a key of its own stands for the top group.
    if (s.Code.isEmpty())
        s.Code = topGroupCode;
    s.Kind = record ? record->Text3.trimmed() : QString();
    if (through && s.Place == 2) {
        // A stack of its own replaces recursion, so a deep tree costs no call depth. Children go
        // in reversed to come out in tree order: A with child A1, then B, are listed as A, A1, B.
        // The node itself is not among them.
        std::vector<const TGroupNode*> stack(node->Children.rbegin(), node->Children.rend());
        while (!stack.empty()) {
            const TGroupNode* child = stack.back();
            stack.pop_back();
            if (const TCodes* r = tree.NodeRecord(child))
                s.Subgroups.emplace_back(r->Key, r->Text3.trimmed());
            stack.insert(stack.end(), child->Children.rbegin(), child->Children.rend());
        }
    }
    return s;
}

QString TreeFilterCondition(const TTreeGroupFields& fields, const TTreeNodeSelection& node, const QString& alias)
{
    // An empty condition means that nothing is filtered, so it is returned only when there is no
    // selection or no field to test.
    if (node.Place == 0 || fields.Count() == 0)
        return QString();
    auto value = [&](const QString& code, int i) {
        // A numeric field has no number to compare with a code that is not all digits, so the test
        // becomes "<0". The leading equals sign of the other form is what the list branch below
        // looks for.
        if (fields.NumericKey)
            return AllDigits(code) ? u'=' + NumericCode(code, fields.Names.value(i)) : QStringLiteral("<0");
        QString c = code;
        // The same replacement that SetOtherTreesTopGroups makes when it writes a top code too
        // long for the field; without it such records would not be found.
        if (node.Place == 1 && fields.Size(i) > 0 && c.size() > fields.Size(i))
            c = QStringLiteral(" ");
        return u'=' + CodeLiteral(c);
    };
    // Quoted always: a group field named USER or ORDER is no word of SQL.
    QStringList names;
    for (const QString& name : fields.Names)
        names << (alias.isEmpty() ? QString() : alias + u'.') + QuotedSqlName(name);
    QString condition;
    auto add = [&](const QString& part, const QString& join) {
        if (!part.isEmpty())
            condition += (condition.isEmpty() ? QString() : join) + part;
    };
    if (node.Place == 1) {
        // A record is at the top only when every serving field says so, hence And here and OR in
        // the other branch. Each field may hold the code, be NULL or, if it is character, hold one
        // blank.
        for (int i = 0; i < fields.Count(); ++i) {
            if (!fields.Serves(i, node.Kind))
                continue;
            const QString& f = names[i];
            QString part = u'(' + f + value(node.Code, i) + QStringLiteral(" Or ") + f + QStringLiteral(" IS NULL");
            if (!fields.NumericKey && fields.IsCharacter(i))
                part += QStringLiteral(" Or ") + f + QStringLiteral("=' '");
            part += u')';
            add(part, QStringLiteral(" And "));
        }
    } else {
        // A node's whole subtree may hold thousands of codes: each field's
        // codes as lists, never one OR a code.
        for (int i = 0; i < fields.Count(); ++i) {
            QStringList codes;
            if (fields.Serves(i, node.Kind)) {
                const QString own = value(node.Code, i);
                // The list takes bare values, so the equals sign is cut off; the "<0" test is no
                // value and is added as a part of its own.
                if (own.startsWith(u'='))
                    codes << own.mid(1);
                else
                    add(names[i] + own, QStringLiteral(" OR "));
            }
            for (const auto& [code, kind] : node.Subgroups) {
                // Each subgroup is matched to the field by its own kind, not by that of the
                // selected node. Codes that a numeric field cannot hold are left out.
                if (code.isEmpty() || (fields.NumericKey && !AllDigits(code)) || !fields.Serves(i, kind))
                    continue;
                codes << (fields.NumericKey ? NumericCode(code, fields.Names[i]) : CodeLiteral(code));
            }
            add(SqlAnyOfCondition(names[i], codes, fields.ServerType), QStringLiteral(" OR "));
        }
    }
    // Without this fallback the empty text would read as no filter at all.
    if (condition.isEmpty()) {
        // No field serves the group's kind: every field must hold it.
        for (int i = 0; i < fields.Count(); ++i)
            condition += (i ? QStringLiteral(" And ") : QString()) + names[i] + value(node.Code, i);
    }
    return condition;
}

// Keys and KeyValues run in parallel, the node first and then its subgroups. They are emptied
// first because the same filter object is fed again for each node.
void FeedTreeFilter(TTfTreeFilter& filter, const TTreeNodeSelection& node)
{
    filter.NodeIndex = node.Place;
    filter.Keys.clear();
    filter.KeyValues.clear();
    if (!node.Code.isEmpty()) {
        filter.Keys << node.Code;
        filter.KeyValues << node.Kind;
    }
    for (const auto& [code, kind] : node.Subgroups)
        if (!code.isEmpty()) {
            filter.Keys << code;
            filter.KeyValues << kind;
        }
}

// A slot that already holds the field is used again. Otherwise the one after the last filled slot
// is taken, not a gap: A, blank, C answers 3 if there is room. With all slots filled the last one
// is given up to the tree.
int TreeRestrictionSlot(const TXTable& dataSet, const QString& groupField)
{
    const TRestrictInfo& r = dataSet.Restriction;
    int last = -1;
    for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
        if (r.KeyFields[size_t(i)].compare(groupField, Qt::CaseInsensitive) == 0)
            return i;
        if (!r.KeyFields[size_t(i)].trimmed().isEmpty())
            last = i;
    }
    return std::min(last + 1, TRestrictInfo::MaxKeys - 1);
}

TGroupNode* CorrespondingNode(const TGroupTree& from, const TGroupNode* node, const TGroupTree& to)
{
    // Nodes belong to their own tree, so a group is matched by its key and the two top nodes by
    // their place.
    const auto& top = to.TopNodes();
    if (top.empty())
        return nullptr;
    const int place = NodePlace(from, node);
    if (place == 0 || place == 1)
        return size_t(place) < top.size() ? top[size_t(place)] : top[0];
    const TCodes* record = from.NodeRecord(node);
    TGroupNode* same = record ? to.FindNode(record->Key) : nullptr;
    // A key that is missing, or that leads to one of the first two top nodes, falls back to the
    // first top node.
    return same && NodePlace(to, same) > 1 ? same : top[0];
}

bool DropTreeRestrictionSlot(TXTable& dataSet, const QString& groupField)
{
    TRestrictInfo r;
    r.Assign(dataSet.Restriction);
    int slot = 0;
    while (slot < TRestrictInfo::MaxKeys && r.KeyFields[size_t(slot)].compare(groupField, Qt::CaseInsensitive) != 0)
        ++slot;
    // An empty field name would match the first unused slot, so it is refused as not found.
    if (groupField.isEmpty() || slot == TRestrictInfo::MaxKeys)
        return false;
    r.KeyFields[size_t(slot)].clear();
    r.KeyVals[size_t(slot)].clear();
    // No key stands before this one, so the whole restriction goes.
    if (slot == 0) {
        dataSet.ClearRestriction();
        return true;
    }
    // The counts end before the slot, so any keys after it drop out as well: dropping slot 1 of
    // three leaves one key.
    r.NumKeyFields = r.NumKeyVals = slot;
    dataSet.SetRestriction(&r);
    return true;
}

void ApplyTreeRestriction(TXTable& dataSet, const QString& groupField,
                          const TTreeNodeSelection* node, bool user)
{
    const int slot = TreeRestrictionSlot(dataSet, groupField);
    TRestrictInfo r;
    r.Assign(dataSet.Restriction);
    // Only a user's choice of a real node sets the value; every other combination takes the tree's
    // key out below.
    if (node && user && node->Place != 0) {
        r.KeyFields[size_t(slot)] = groupField;
        r.KeyVals[size_t(slot)] = node->Code;
        // Keys before the slot stay in force, and the tree's key becomes the last one counted.
        r.NumKeyFields = r.NumKeyVals = slot + 1;
        dataSet.SetRestriction(&r);
        return;
    }
    r.KeyVals[size_t(slot)].clear();
    // With user set only the value is cleared and the field name keeps its slot; otherwise the
    // names from here on go too.
    if (!user)
        for (int i = slot; i < TRestrictInfo::MaxKeys; ++i)
            r.KeyFields[size_t(i)].clear();
    if (slot > 0) {
        r.NumKeyFields = r.NumKeyVals = slot;
        dataSet.SetRestriction(&r);
        return;
    }
    dataSet.ClearRestriction();
    // With the group no longer restricted, look for another visible default order with incremental
    // search that does not lead with the group field. When none fits, the current order stays.
    for (const auto& item : dataSet.Orders) {
        TOrder* order = item.get();
        if (order == dataSet.Orders.Current || !order->Default || !order->IncSearch || !order->Visible)
            continue;
        const QString fields = order->Index ? order->Index->KeyFields : order->GetOrderText();
        // The semicolon keeps longer names apart: for GR, the fields "GR;CODE" are passed over but
        // "GRP;CODE" are not.
        if (fields.startsWith(groupField + u';', Qt::CaseInsensitive))
            continue;
        dataSet.SetOrderByName(order->Name);
        break;
    }
    if (dataSet.Active())
        dataSet.First();
}

// Selects by the server or by the program and switches the other way off. A null node or place 0
// turns the selection off but keeps the filter objects in the state for the next node.
void ApplyTreeFilter(TXTable& dataSet, const TTreeInfoItem& tree, const TTreeGroupFields& fields,
                     TTreeFilterState& state, const TTreeNodeSelection* node)
{
    const bool selects = node && node->Place != 0;
    const QString condition = selects ? TreeFilterCondition(fields, *node) : QString();
    // Larger than the server takes, or more codes than it compares a row
    // with in reasonable time: the program filter looks the rows' codes up,
    // for a tree that filters on the server too.
    const bool serverTakes = ServerTakesCondition(condition);
    if (tree.CodeFilter || !serverTakes) {
        // The server's filter of a smaller node before gives way to it.
        const bool serverWasOn = state.ServerFilter && state.ServerFilter->Active;
        if (serverWasOn) {
            state.ServerFilter->Active = false;
            if (dataSet.Active())
                dataSet.Requery();
        }
        // Undoes the switch above after an abort; it does nothing when the server filter was not
        // on.
        const auto serverBack = [&] {
            if (!serverWasOn)
                return;
            state.ServerFilter->Active = true;
            if (dataSet.Active())
                dataSet.Requery();
        };
        // Stopped from the wait box, the rows stay and so does the filter.
        const auto copySelection = [](TTfTreeFilter& to, const TTfTreeFilter& from) {
            to.Enabled = from.Enabled;
            to.Keys = from.Keys;
            to.KeyValues = from.KeyValues;
            to.NodeIndex = from.NodeIndex;
            to.Expression = from.Expression;
            to.ServerCondition = from.ServerCondition;
        };
        // Taken before anything of the program filter changes. It stays null when there was none,
        // which is how the abort branch tells a filter to restore from one to delete.
        std::unique_ptr<TTfTreeFilter> before;
        const QStringList valuesBefore = state.Values;
        if (state.ProgramFilter) {
            before = std::make_unique<TTfTreeFilter>(state.ProgramFilter->FieldNames, &state.Values);
            copySelection(*before, *state.ProgramFilter);
        }
        if (!state.ProgramFilter && selects) {
            // Filled before the filter is made, because the filter gets the address of these
            // values, not a copy.
            state.Values = fields.Kinds;
            auto filter = std::make_unique<TTfTreeFilter>(fields.Names, &state.Values);
            state.ProgramFilter = filter.get();
            // After release() no smart pointer owns the filter: this file deletes it itself, each
            // time after taking it out of CodeFilters.
            dataSet.CodeFilters.Add(QStringLiteral("TfTreeFilter"), filter.release());
            state.ProgramFilter->Bind(&dataSet);
        }
        if (state.ProgramFilter) {
            // Without a selection an existing filter is only disabled and waits for the next node.
            state.ProgramFilter->Enabled = selects;
            if (selects) {
                FeedTreeFilter(*state.ProgramFilter, *node);
                // Marks a condition that is too much for the server, though the condition is still
                // handed over in both forms.
                state.ProgramFilter->ClientOnly = !serverTakes;
                state.ProgramFilter->Expression = condition;
                // The server reads the same condition over its own alias.
                state.ProgramFilter->ServerCondition = [fields, selection = *node](const QString& alias) {
                    return TreeFilterCondition(fields, selection, alias);
                };
            }
            try {
                TLongPass pass;
                dataSet.RefreshClientFilter();
            } catch (const EAbort&) {
                TTfTreeFilter* filter = state.ProgramFilter;
                // An earlier filter gets its old selection back; one made in this call leaves the
                // list before it is deleted.
                if (before) {
                    copySelection(*filter, *before);
                } else {
                    dataSet.CodeFilters.Remove(filter);
                    delete filter;
                    state.ProgramFilter = nullptr;
                }
                state.Values = valuesBefore;
                // The filters as they were let the same rows through: the
                // data set's own settings follow them again.
                TLongPass back(true, TLongPass::Quiet);
                dataSet.RefreshClientFilter();
                // Comes after the program filter is back as it was, so the requery runs under the
                // old settings; the abort then goes on to the caller.
                serverBack();
                throw;
            }
        }
        return;
    }
    // The program filter of a larger node before is off while the server selects.
    if (state.ProgramFilter && state.ProgramFilter->Enabled) {
        state.ProgramFilter->Enabled = false;
        // Only this case needs a refresh of its own: with no selection and no server filter the
        // function returns just below, while otherwise the Requery at the end renews the rows.
        if (dataSet.Active() && !selects && !state.ServerFilter)
            dataSet.RefreshClientFilter();
    }
    if (!state.ServerFilter) {
        if (!selects)
            return;
        // Noted once, before the first server filter is added, so it tells how the data set stood
        // without the tree.
        state.HadClientFilter = dataSet.ClientFiltering;
        state.ServerFilter = dataSet.ServFilters.Add(QString());
    }
    // Without a selection the condition is empty and the filter inactive, but it stays in the list
    // to be used again.
    state.ServerFilter->Condition = condition;
    state.ServerFilter->Active = selects;
    if (dataSet.Active())
        dataSet.Requery();
}

// Both pointers are cleared, so a second call does nothing and a later ApplyTreeFilter makes new
// filters. No refresh is asked for here.
void RemoveTreeFilter(TXTable& dataSet, TTreeFilterState& state)
{
    if (state.ServerFilter) {
        // A filter no longer in the list is not deleted again; only the pointer is dropped.
        const int at = dataSet.ServFilters.IndexOf(state.ServerFilter);
        if (at >= 0)
            dataSet.ServFilters.Delete(at);
        state.ServerFilter = nullptr;
    }
    if (state.ProgramFilter) {
        // Taken out before the delete, so the list does not keep a pointer to a destroyed filter.
        dataSet.CodeFilters.Remove(state.ProgramFilter);
        delete state.ProgramFilter;
        state.ProgramFilter = nullptr;
    }
}

QString SelectionModeText(bool strict)
{
    return QStringLiteral("Режим: ") + (strict ? QStringLiteral("строгий отбор") : QStringLiteral("сквозной отбор"));
}

QString BuildTreeSql(const TXTable& treeDataSet, const TTreeInfoItem& tree, const TTreeSqlInput& input)
{
    const auto* table = static_cast<const TTblInfo*>(treeDataSet.GetTblInfo());
    if (!table)
        throw Exception(QStringLiteral("Нет описания таблицы дерева"));
    // A blank or unknown alias answers an empty text. For code, group and name that is an error;
    // kind and flag are simply left out of the query.
    auto fieldOf = [&](const QString& alias) -> QString {
        const TTblField* f = alias.trimmed().isEmpty() ? nullptr : table->FindField(alias.trimmed());
        return f ? CheckedFieldName(f->FieldName) : QString();
    };
    const QString code = fieldOf(tree.CodeField);
    const QString group = fieldOf(tree.GroupRefField);
    const QString name = fieldOf(tree.NameField);
    if (code.isEmpty() || group.isEmpty() || name.isEmpty())
        throw Exception(QStringLiteral("В таблице %1 нет полей дерева '%2'").arg(table->Alias, tree.TreeName));
    const QString kind = tree.Mode == 2 ? fieldOf(tree.KindField) : QString();
    const QString flag = tree.Mode == 1 ? fieldOf(tree.GroupFlagField) : QString();

    // Only mode 1 takes over the kept filter and the group flag; mode 2 adds the kind column
    // instead.
    QString condition = tree.Mode == 1 ? input.KeptFilter : QString();
    if (!flag.isEmpty())
        condition = (condition.isEmpty() ? QString() : u'(' + condition + QStringLiteral(") And ")) + flag
                    + QStringLiteral(" = 'T'");
    // The branch limits the rows only when access by branch is on, the code is neither empty nor
    // "*", and the table has the branch field.
    if (input.BranchAccess && !input.BranchCode.isEmpty() && input.BranchCode != u'*') {
        if (const TTblField* branch = table->FindField(QStringLiteral("X_BRANCH_OFFICE")))
            condition = (condition.isEmpty() ? QString() : u'(' + condition + QStringLiteral(") And "))
                        + CheckedFieldName(branch->FieldName) + u'=' + CodeLiteral(input.BranchCode);
    }
    // Leading blanks go first, because the FROM prefix is recognised only at the very start.
    QString extra = tree.ExtCondition;
    while (!extra.isEmpty() && extra.front().isSpace())
        extra.remove(0, 1);
    QString from;
    if (extra.startsWith(QStringLiteral("FROM "), Qt::CaseInsensitive)) {
        // "FROM T1 WHERE A=1" is split into the source T1 and the condition A=1; without WHERE the
        // whole rest is the source and no condition remains.
        const qsizetype where = extra.indexOf(QStringLiteral(" WHERE "), 0, Qt::CaseInsensitive);
        from = (where < 0 ? extra.mid(5) : extra.mid(5, where - 5)).trimmed();
        extra = where < 0 ? QString() : extra.mid(where + 7);
        // Naming the tree's own table is no other source, so the usual FROM text and column
        // references are used.
        if (from.compare(treeDataSet.GetPhysicalName(), Qt::CaseInsensitive) == 0)
            from.clear();
    }
    // The administrator's condition runs as written; no value is pasted into it.
    condition = JoinCondition(condition, extra.trimmed());
    auto ref = [&](const QString& f) { return from.isEmpty() ? treeDataSet.ColumnReference(f, QString(), true) : f; };
    QString list = ref(code) + QStringLiteral(", ") + ref(group) + QStringLiteral(", ") + ref(name);
    if (!kind.isEmpty())
        list += QStringLiteral(", ") + ref(kind);
    // A negative StartGroup sorts by code, any other by name; StartNode reads the starting place
    // from the same number.
    const QString order = tree.StartGroup < 0 ? ref(code) : ref(name);
    // Must follow the calls of ref, which sees this variable by reference and would give bare
    // column names once it is filled.
    if (from.isEmpty())
        from = treeDataSet.GetFromText(QString(), true, false, false);
    return treeDataSet.Server()->MakeSelectSql(list, from, condition, {}, {}, order);
}

// The first that leads to a node wins: the restriction's value, the default kept in the layout
// text, then the StartGroup number.
TGroupNode* StartNode(const TGroupTree& tree, const TTreeInfoItem& setting, const QString& restrictionValue)
{
    const auto& top = tree.TopNodes();
    if (top.size() < 2)
        return top.empty() ? nullptr : top[0];
    if (!restrictionValue.isEmpty())
        if (TGroupNode* node = tree.FindNode(restrictionValue))
            return node;
    // The default element is kept with the tree's layout text.
    const QString def = setting.LayoutText.trimmed();
    if (!def.isEmpty())
        if (TGroupNode* node = tree.FindNode(def))
            return node;
    // The complement undoes the sign that asks for sorting by code: -1 means start 0 and -3 means
    // start 2, so even 0 can carry it.
    const int start = setting.StartGroup < 0 ? ~setting.StartGroup : setting.StartGroup;
    if (start == 0)
        return top[0];
    TGroupNode* groups = top[1];
    if (start == 1 || groups->Children.empty())
        return groups;
    // Start 2 is the first child. A number past the end takes the last one: start 9 with three
    // children gives min(7, 2) = 2.
    const size_t at = std::min(size_t(start - 2), groups->Children.size() - 1);
    return groups->Children[at];
}

QString TreeChoiceDesignation(const QString& formAlias)
{
    // At most 15 characters: "Tree" and the last 11 of the alias, or the whole of a shorter alias.
    return QStringLiteral("Tree") + formAlias.right(11);
}

namespace {
// Loading and saving both build the descriptor here, so they address the same parameter.
TDescript TreeChoiceDescript(const QString& formAlias)
{
    return TDescript(TreeChoiceDesignation(formAlias), QStringLiteral("Дерево табличной формы ") + formAlias,
                     cfgText, true, QString());
}
}  // namespace

void LoadTreeChoice(TTfInfoBase& info)
{
    TDescript descript = TreeChoiceDescript(info.Alias);
    QString name;
    // A remembered tree is a convenience: without the parameters the default stands.
    try {
        if (!ConfigDB().GetDescriptString(descript, name) || name.trimmed().isEmpty())
            return;
    } catch (const std::exception&) {
        return;
    }
    for (int i = 0; i < info.Trees.Count(); ++i) {
        TTreeInfoItem* tree = info.Trees.GetItem(i);
        // A remembered name counts only while its tree is there, switched on and not of mode 0;
        // otherwise the current tree stays.
        if (tree->TreeName == name && !tree->Off && tree->Mode != 0) {
            info.SetCurrentTree(tree);
            return;
        }
    }
}

void ChooseNormalTree(TTfInfoBase& info)
{
    if (info.GetCurrentTree())
        return;
    TTreeInfoItem* tree = info.Trees.GetDefaultTree();
    // The default is set first, so it stands when LoadTreeChoice finds nothing. A tree already
    // current is left alone, and a default with GetDefaultNormal is not replaced by the remembered
    // one.
    info.SetCurrentTree(tree);
    if (!tree || !tree->GetDefaultNormal())
        LoadTreeChoice(info);
}

void SaveTreeChoice(const TTfInfoBase& info)
{
    const TTreeInfoItem* tree = info.GetCurrentTree();
    if (!tree || tree->TreeName.isEmpty())
        return;
    TDescript descript = TreeChoiceDescript(info.Alias);
    try {
        // The name is stored over the whole span from ConfigFirstDay to ConfigLastDay, so it does
        // not depend on the current date.
        ConfigDB().SetDescriptString(descript, tree->TreeName, 1, DateTimeFromQDate(ConfigFirstDay()),
                                     DateTimeFromQDate(ConfigLastDay()));
    } catch (const std::exception&) {
        // Not remembered; the next opening takes the default tree.
    }
}
