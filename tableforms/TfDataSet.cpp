/*
 * Lays a table form over the working description of a data set: form columns become extra fields
 * or settings on existing ones, and the form's conditions, totals, orders, events and colours are
 * copied to the table. SetTfInfo first removes the fields an earlier form added, so one table can
 * be bound again to another form or to none. The order of steps matters: load flags, formula
 * checks and colour mask fields work on the finished field list, and the user's saved layout is
 * read after the form's own filter is in place. Field descriptions keep plain pointers to the
 * form's columns, so the form must live until the next binding replaces them.
 */
#include "tableforms/TfDataSet.h"

#include "common/MessageBox.h"
#include "tables/DataSetUtils.h"
#include "tables/TblDescOps.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"

#include <QRegularExpression>

#include <array>

namespace {

// Empty parts do not count: "A;B,C" gives 3, "A;;B" gives 2 and an empty text 0.
int KeyCount(const QString& keys)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    return int(keys.split(separators, Qt::SkipEmptyParts).size());
}

// The reference-book settings of a column; kind 2 takes fewer of them.
void TakeReferenceSettings(TTblField& field, const TTfColumn& column, bool all)
{
    // Stored fields (kind 0) come with true. A computed column comes with false and keeps its own
    // values for these four.
    if (all) {
        field.LookupSource = column.LookupSource;
        field.LookupAutoFill = column.LookupAutoFill;
        field.LookupMessage = column.LookupMessage;
        field.ImportedLookups.Assign(column.ImportedLookups);
    }
    // For a computed column this is the value TfCtlClearableField tests: link 1 lets the user
    // clear the column through its own key field.
    field.LookupLink = column.LookupLink;
    field.LookupForm = column.LookupForm;
    field.LookupField = column.LookupField;
    field.LookupGroup = column.LookupGroup;
    field.LookupRestrict = column.LookupRestrict;
    field.LookupPrefix = column.LookupPrefix != 0;
    field.LookupFilter = column.LookupFilter;
    field.LookupCaption = column.LookupCaption;
    field.LookupRestrictCheck = column.LookupRestrictCheck != 0;
    field.LookupFilterCheck = column.LookupFilterCheck != 0;
    field.LookupServerFilter = column.LookupServerFilter;
    field.LookupServerFilterCheck = column.LookupServerFilterCheck != 0;
    field.LookupHideEdit = column.LookupHideEdit != 0;
}

// Described = false marks the field as made by a form, and by this mark the next binding finds and
// deletes it. The field belongs to info.Fields; the caller just fills it in.
TTblField* Append(TTblInfoBase& info, const QString& name, uint8_t kind)
{
    TTblField* field = info.Fields.Add();
    field->FieldName = field->Alias = name;
    field->Described = false;
    field->ColumnKind = kind;
    return field;
}

// The card of a computed column: the first of its link form and its key
// field's link form that the catalogue knows, that names a screen form and
// that shows the column's other table.
void FindCardForm(TTfColumn& column, const TTblInfoBase& info)
{
    QStringList candidates;
    // The order of the list is the order of preference: the column's own link form comes before
    // that of its key field. Each counts only while its LookupSource is 0.
    if (column.LookupSource == 0)
        candidates << column.LookupForm.trimmed();
    const TTblField* key = info.FindField(column.KeyFields.trimmed());
    if (key && key->LookupSource == 0)
        candidates << key->LookupForm.trimmed();
    for (const QString& alias : candidates) {
        if (alias.isEmpty())
            continue;
        const TTfItemPtr item = GlobalTfMan().FindItem(alias);
        if (item && !item->ScreenForm.trimmed().isEmpty() &&
            item->TblAlias.compare(column.LookupTable, Qt::CaseInsensitive) == 0) {
            // The result is written into the form's column, not the field, so it outlasts this
            // binding: the next one sees HyperlinkToCard set and does not search again.
            column.HyperlinkForm = item->Alias;
            column.HyperlinkToCard = true;
            return;
        }
    }
}

}  // namespace

// Either pointer may be null. Without a form the table is just stripped of form columns; without
// an owner the access check, OnInit, the calculation handler and BindToTable are left out. EAbort
// leaves this function when access is refused, and by then the table may already have been
// reloaded for the form.
void SetTfInfo(TXTable& table, TTfInfo* form, TTfCom* owner)
{
    // A quiet reopening keeps the whole existing binding, including its form columns.
    if (table.QuietReopen)
        return;
    // A form for another table reloads the table; one without a table alias takes the table as it
    // is. This has to come before info is taken, so that the rest works on the description that
    // belongs to the form.
    if (form && form->TblAlias.compare(table.WorkingTblInfo().Alias, Qt::CaseInsensitive) != 0 &&
        !form->TblAlias.isEmpty())
        table.LoadTableAlias(form->TblAlias);
    TInternalTblInfo& info = table.WorkingTblInfo();
    const int32_t refresh = info.RefreshAfterSave;
    // Just 1 and 2 are passed on; a 3, for example, becomes 0.
    table.AfterPostRefresh = refresh == 1 || refresh == 2 ? quint8(refresh) : 0;

    // The user's access and the component's own start, once per binding.
    if (owner && owner->FirstConfig) {
        // Cleared before OnInit runs, so a binding started from inside the handler does not go
        // through this block again, and the handler can set it back as a signal.
        owner->FirstConfig = false;
        ITableFormAccess* rights = TService<ITableFormAccess>::Find();
        // Rights belong to a form's alias; without one there is nothing to ask.
        if (rights && form && !form->Alias.trimmed().isEmpty()) {
            const int access = rights->GetTableFormAccess(form->Alias);
            if (rights->ShowTableFormRefused(access, form->Caption))
                throw EAbort();
            // The access value is a bit set: 5 contains the 4 and makes the table read-only, 3
            // does not.
            if (access & 4)
                table.RightsReadOnly = true;
        }
        if (owner->MadeAsCopy && owner->NoLookupMode) {
            owner->NoLookupMode = false;
            owner->ServesLookupWindow = true;
        }
        // Table and form are handed to the owner first, so that OnInit can already use them.
        owner->Table = &table;
        owner->TfInfo = form;
        if (owner->OnInit) {
            owner->OnInit(owner);
            // The handler switched the flag on again: the binding stops here with the old columns
            // untouched, and the next call starts over with the access check.
            if (owner->FirstConfig)
                return;
        }
    }

    // The columns of an earlier form go.
    for (int i = info.Fields.Count() - 1; i >= 0; --i) {
        TTblField* field = info.Fields.GetItem(i);
        if (!field->Described) {
            if (field->DataField)
                field->DataField->Tag = 0;
            info.Fields.Delete(i);
        } else {
            // Fields of the table itself stay, but must let go of the earlier form's column, which
            // may no longer exist.
            field->FormColumn = nullptr;
        }
    }
    info.ForgetKeyInfo();
    if (!form) {
        // A table without a form counts as configured too.
        table.FromTfInfo = true;
        return;
    }

    int k = -1;
    for (const auto& columnPtr : form->Columns) {
        // Counted before any column can be skipped, so the number passed to FormColumnFieldName is
        // the column's place in the form: after a rejected column 1 the next is still 2.
        ++k;
        TTfColumn& column = *columnPtr;
        TTblField* field = nullptr;
        // Kind 0 dresses up an existing field, 1 computes a formula, 2 fetches a value from
        // another table, 3 shows the texts of a value list. A continue drops the column
        // altogether; a break leads to the common steps after the switch.
        switch (column.ColumnKind) {
        case 0: {
            field = info.TTblInfoBase::FindField(column.FieldName);
            if (!field || field->ColumnKind != 0)
                continue;
            if (column.LookupLink != 0)
                TakeReferenceSettings(*field, column, true);
            // This check and the next two are copied only when the column has them, so a column
            // without one does not wipe out what the table's description says.
            if (column.UniqueCheck != 0) {
                field->UniqueCheck = column.UniqueCheck;
                field->UniqueMessage = column.UniqueMessage;
                field->UniqueTrim = column.UniqueTrim;
            }
            if (column.RangeCheck) {
                field->RangeCheck = true;
                field->RangeFrom = column.RangeFrom;
                field->RangeTo = column.RangeTo;
                field->RangeMessage = column.RangeMessage;
            }
            if (column.VerifyCheck) {
                field->VerifyCheck = true;
                field->VerifyExpr = column.VerifyExpr;
                // Without a message of its own the check shows the expression: for A > 0 the user
                // reads the heading and, on the next line, A > 0.
                field->VerifyMessage = column.VerifyMessage.isEmpty()
                                           ? QStringLiteral("Нарушена истинность выражения:\n") + column.VerifyExpr
                                           : column.VerifyMessage;
            }
            // Event flags are only ever switched on by a column.
            TXColumnSettings settings = table.ColumnSettingsOf(*field);
            settings.ChangeByProgram |= column.ChangeEvent;
            settings.ChangeByProcedure |= column.ProcChangeEvent;
            settings.CheckByProgram |= column.ValidateEvent;
            settings.CheckByProcedure |= column.ProcValidateEvent;
            table.SetColumnSettings(field->FieldName, settings);
            break;
        }
        case 1:
            field = Append(info, FormColumnFieldName(info, column, k), 1);
            // A column computed by an event gets an empty formula, which also keeps it out of the
            // compile check below.
            field->CalcExpression = column.CalcEvent ? QString() : column.Formula;
            field->FieldType = column.ResultType;
            field->Length = column.ResultLength;
            break;
        case 2: {
            // Own and foreign keys are matched in pairs, so "A;B" against "X" drops the column.
            if (KeyCount(column.KeyFields) != KeyCount(column.LookupKeyFields))
                continue;
            // A card link or hyperlink event set in the form goes before the automatic search.
            if (!column.HyperlinkToCard && !column.ProcHyperlinkEvent)
                FindCardForm(column, info);
            field = Append(info, FormColumnFieldName(info, column, k), 2);
            field->LookupTable = column.LookupTable;
            field->LookupOwnKeys = column.KeyFields;
            field->LookupKeys = column.LookupKeyFields;
            field->LookupResult = column.LookupResultField;
            TakeReferenceSettings(*field, column, false);
            // Compatibility mode: the component's handler computes the
            // column from the value read through a hidden lookup column.
            if (form->LookupCompat && !field->CalcByHandler && owner && owner->OnCalcFields)
                field->CalcByHandler = true;
            if (!table.LookupTables.contains(column.LookupTable, Qt::CaseInsensitive))
                table.LookupTables << column.LookupTable;
            // An unknown table ends the configuration with the catalogue's error.
            TTblInfo other;
            GlobalTblMan().LoadTblInfo(column.LookupTable, other, 0);
            // The computed column takes its type and size from the field it shows. When the other
            // table has no such field, they stay as Append left them.
            if (const TTblField* result = other.TTblInfoBase::FindField(column.LookupResultField)) {
                field->FieldType = result->FieldType;
                field->SubType = result->SubType;
                field->Length = result->Length;
                field->Decimals = result->Decimals;
            }
            break;
        }
        case 3: {
            const TTblField* decoded = info.TTblInfoBase::FindField(column.FieldName);
            // Lines have the form code, tab, text. A list without a single tab has no texts to
            // show, so no column is made.
            if (!decoded || !decoded->HasValueList || !decoded->ValueList.contains(u'\t'))
                continue;
            int width = 0;
            for (const QString& line : decoded->ValueList.split(u'\n')) {
                const qsizetype tab = line.indexOf(u'\t');
                // The longest text sets the width, with a carriage return from the line end not
                // counted: "1", tab, "Yes" and "2", tab, "None" give 4.
                if (tab >= 0)
                    width = std::max(width, int(QString(line.mid(tab + 1)).remove(u'\r').size()));
            }
            const QString values = decoded->ValueList;
            field = Append(info, FormColumnFieldName(info, column, k), 3);
            field->Length = width;
            field->FieldType = 1;
            field->CalcExpression = values;
            field->HasValueList = true;
            field->ValueList = values;
            field->DecodedField = column.FieldName;
            break;
        }
        default: continue;
        }
        // The form's title is a fallback: a caption the field already has is kept.
        if (field->Caption.isEmpty())
            field->Caption = column.Title;
        field->FormColumn = &column;
        // A work table's saved description follows the working one.
        if (table.SavedTblInfo) {
            // Looked up by alias first, so binding again overwrites the entry instead of adding a
            // second one.
            TTblField* saved = table.SavedTblInfo->FindField(field->Alias);
            if (!saved)
                saved = table.SavedTblInfo->Fields.Add();
            saved->Assign(*field);
        }
    }

    // Group-code fields of the form's trees are always loaded.
    static const QRegularExpression codeSeparators(QStringLiteral("[;=\\s]+"));
    // The words of all trees go into one list: "GRP=CODE; SUB" adds GRP, CODE and SUB.
    QStringList codeWords;
    for (const auto& tree : form->Trees)
        codeWords << tree->GroupCodeFields.split(codeSeparators, Qt::SkipEmptyParts);
    // A match on the alias is enough by itself; a match on the field name counts only when the
    // form has a current tree.
    for (const auto& field : info.Fields)
        if (codeWords.contains(field->Alias, Qt::CaseInsensitive) ||
            (form->CurrentTree && codeWords.contains(field->FieldName, Qt::CaseInsensitive)))
            field->MayBeAbsent = false;

    // Formulas of calculated columns that do not compile show three
    // question marks, after a warning.
    IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find();
    for (const auto& field : info.Fields) {
        if (field->ColumnKind != 1 || field->CalcExpression.trimmed().isEmpty() || !formulas)
            continue;
        // Checked after the column loop, so a formula can refer to a column that stands further
        // down the form.
        const QString message = formulas->CheckTblExpression(field->CalcExpression, info);
        if (message.isEmpty())
            continue;
        const QString title = field->FormColumn ? field->FormColumn->Title : field->Caption;
        ShowTableMessageBox(QStringLiteral("Ошибка в формуле колонки \"") + title + QStringLiteral("\".\n") + message,
                            &table, QStringLiteral("Мастер табличных форм"), MB_ICONEXCLAMATION);
        // The inner quotes are part of the formula and make it a constant text. The new length
        // goes to the form's column as well, so the two agree.
        field->CalcExpression = QStringLiteral("\"???\"");
        field->FieldType = 1;
        field->Length = 4;
        if (field->FormColumn)
            field->FormColumn->ResultLength = 4;
    }

    // All three groups start from the form's conditions. The saved layout read below is given
    // FilterGroup alone, so the other two still hold the form's conditions afterwards.
    table.FilterGroup.AssignWithName(form->Conds);
    table.SearchGroup.AssignWithName(form->Conds);
    table.InitialGroup.AssignWithName(form->Conds);
    table.Totals.Assign(form->Totals);
    // Set after the totals are copied, so that the copy cannot overwrite it.
    table.Totals.OwnFilter.Assign(form->Conds);
    table.Totals.RecordLoop = form->TotalsByLoop;
    table.Restriction.Assign(form->Restrict);

    // The form's settings over the orders the data set knows; an order of
    // its own only when its name is its caption.
    for (const auto& order : form->Orders) {
        // An order the table knows keeps its place and takes the form's settings. An unknown one
        // is added only if name and caption are equal; otherwise it is passed over silently.
        if (TOrder* known = table.Orders.FindByName(order->Name, true))
            known->AssignSettings(*order);
        else if (order->Name == order->Caption)
            table.Orders.Add()->Assign(*order);
    }
    table.Orders.Recount(true);
    table.Orders.LoadUserSorts(form->Alias);
    table.SettingsSection = QStringLiteral("TFORMS\\") + form->Alias + u'\\';
    if (owner) {
        table.OwnerForm = owner;
        owner->BindToTable(table);
    }

    const QStringList& names = TfEventNames();
    // Finds an event by its Russian name in the list of event names, whose positions match
    // form->Events. A name not in the list gives an empty event, so a misspelt one would clear the
    // procedure without an error.
    auto eventText = [&](const char* name) {
        const qsizetype i = names.indexOf(QString::fromUtf8(name));
        return i >= 0 && i < TfEventCount ? form->Events[size_t(i)] : TTfEvent();
    };
    table.NewRecordProc = eventText("добавление записи").Text;
    table.BeforeInsertPostProc = eventText("перед сохранением новой записи").Text;
    table.AfterInsertPostProc = eventText("после сохранения новой записи").Text;
    table.BeforeEditPostProc = eventText("перед сохранением старой записи").Text;
    table.AfterEditPostProc = eventText("после сохранения старой записи").Text;
    table.BeforeDeleteProc = eventText("перед удалением записи").Text;
    table.AfterDeleteProc = eventText("после удаления записи").Text;
    // Modes are taken for the new record and the three "before" events; the "after" events have
    // text only.
    table.NewRecordProcQuiet = eventText("добавление записи").Mode;
    table.BeforeInsertPostQuiet = eventText("перед сохранением новой записи").Mode;
    table.BeforeEditPostQuiet = eventText("перед сохранением старой записи").Mode;
    table.BeforeDeleteQuiet = eventText("перед удалением записи").Mode;
    table.FromTfInfo = true;
    table.LoadAllFields = form->LoadAllFields;

    // Runs before the loop below, so that a field description it adds is tied to its data field as
    // well.
    AddColourMaskFields(info);
    for (const auto& field : info.Fields)
        if (!field->Described)
            if (TField* bound = table.FindField(field->FieldName))
                field->DataField = bound;

    // The user's saved layout: the last filter in use and the user's own
    // colouring conditions.
    {
        // The layout reader works on groups of the base type while the table keeps TCondGroup. The
        // sixteen groups are therefore moved out, lent to the reader and moved back.
        std::array<std::unique_ptr<TLayoutCondGroup>, 16> colors;
        for (size_t n = 0; n < colors.size(); ++n)
            colors[n] = std::move(table.UserColorGroups[n]);
        TTfInfoBase::LoadGridLayout(*form, &table.FilterGroup, &colors);
        for (size_t n = 0; n < colors.size(); ++n) {
            // A group that is a TCondGroup goes back as it is; release comes before reset so that
            // it has one owner. A plain one made by the reader is copied into a new TCondGroup and
            // dies with the array. An empty place stays empty.
            if (auto* group = dynamic_cast<TCondGroup*>(colors[n].get())) {
                colors[n].release();
                table.UserColorGroups[n].reset(group);
            } else if (colors[n]) {
                table.UserColorGroups[n] = std::make_unique<TCondGroup>();
                table.UserColorGroups[n]->Assign(*colors[n]);
            }
        }
    }

    // A failure in the colours is shown and goes no further, so the rest of the binding stands,
    // with the slots filled so far.
    try {
        // Emptied first, so that no colour of an earlier form remains in a slot this form does not
        // use.
        for (auto& slot : table.FormColorGroups)
            slot.reset();
        for (const auto& group : form->RowColors) {
            if (!group)
                continue;
            // Numbers count from 1: number 3 fills slot 2, while 0 or one above TfColorSlots is
            // ignored. When two groups share a number, the later one wins.
            const int number = int(group->Number);
            if (number < 1 || number > TfColorSlots)
                continue;
            auto& slot = table.FormColorGroups[size_t(number - 1)];
            if (!slot)
                slot = std::make_unique<TCondGroup>();
            slot->Assign(*group);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(nullptr, &e);
    }
}
