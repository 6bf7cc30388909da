// Editing a table data set through its table form's grid: switching the
// grid's cell editor, copying a value from the record before, setting a
// value with a reference-book selection, and the field errors of the form.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "tables/DataSetUtils.h"
#include "tables/LinkedValues.h"
#include "tables/XTableChecks.h"
#include "tables/XTableGrid.h"

#include <QSet>

// Answers the editor mode in force afterwards, not whether this call changed it. A null field
// stands for whichever column is selected.
bool TXTable::SetGridEditing(bool on, TField* field)
{
    ITableGrid* grid = TableGrid;
    // With nothing to switch, the answer is the wanted mode itself, so without a grid
    // CopyFieldFromPrevious still goes on to write its value.
    if (!grid || grid->EditorMode() == on || (field && grid->SelectedField() != field) || grid->ScreenFormRunning())
        return on;
    if (grid->FormActive() && !grid->IsEnabled())
        grid->EnableForEditing();
    if (on)
        grid->FocusForm();
    grid->SetEditorMode(on);
    // Read back from the grid instead of taken for granted: a false here makes
    // CopyFieldFromPrevious drop the edit it began.
    return grid->EditorMode();
}

// Appends a record and returns the grid to the column it was on, but only when the cell editor was
// closed before; with an open editor the selection stays where the append left it.
void AppendKeepingColumn(TXTable& table)
{
    ITableGrid* grid = table.TableGrid;
    const bool keep = grid && !grid->EditorMode();
    const int column = keep ? grid->SelectedIndex() : -1;
    table.Append();
    if (keep && column >= 0 && grid->SelectedIndex() != column)
        grid->SelectIndex(column);
}

bool TXTable::CopyFieldFromPrevious(TField* field)
{
    const TTblField* described = GetTblField(field);
    // Refuses fields whose value must not be repeated, among them sub type 17 of field type 0,
    // which AllocateNewKey fills with a key of its own.
    if (!field || field->ReadOnly || field->Calculated() || !described ||
        (described->FieldType == 0 && (described->SubType == 15 || described->SubType == 17)) ||
        described->FieldName.compare(GetAutoIncField(), Qt::CaseInsensitive) == 0)
        return false;
    bool started = false;
    // Remembers whether the edit was begun here, since only such an edit may be cancelled below;
    // one the user had already started is left running.
    if (State() == dsBrowse) {
        Edit();
        started = State() == dsEdit;
        if (TableGrid)
            TableGrid->FocusForm();
    }
    if (State() != dsEdit && State() != dsInsert)
        return false;
    // While inserting the record before is the last one.
    const int previous = State() == dsInsert ? RecordCount() - 1 : RecNo() - 2;
    // Rows count from 0 and RecNo from 1: on record 3 the row before is 3 - 2 = 1, on record 1 the
    // result is -1 and there is nothing to copy.
    if (previous < 0) {
        if (started)
            Cancel();
        return false;
    }
    const QVariant value = RowValue(previous, field);
    bool copied = false;
    if (SetGridEditing(true, field)) {
        // A value of blanks only clears the field to null instead of being written as text.
        if (value.isNull() || value.toString().trimmed().isEmpty())
            field->Clear();
        else
            field->SetValue(value);
        copied = true;
    } else if (started) {
        Cancel();
    }
    SetGridEditing(false, nullptr);
    return copied;
}

bool TXTable::TrySetFieldText(TField* field, const QVariant& value, const QStringList& selection)
{
    if (!field)
        return false;
    // Kept to judge an EAbort below, which carries no answer of its own.
    const QString before = field->AsString();
    LookupSelection = selection;
    bool done = true;
    try {
        field->SetValue(value);
    } catch (const EAbort&) {
        // An abort may come after the value was taken. If the text was A and is now B, the call
        // succeeded; if it is still A, it was refused.
        done = field->AsString() != before;
    } catch (const Exception& e) {
        ShowTableMessageBox(e.Message(), this, QString(), MB_OK | MB_ICONHAND);
        done = false;
    }
    LookupSelection.clear();
    return done;
}

void TXTable::FillFieldGroup(TDataSet* reference, bool fill, const QString& referenceForm, int group,
                             QStringList* changed, TField* field, bool skipOwn)
{
    // Emptied even when no service is found, so the caller cannot mistake names from an earlier
    // call for new ones.
    if (changed)
        changed->clear();
    if (IFieldLookupChecks* checks = TService<IFieldLookupChecks>::Find())
        checks->FillGroupFields(*this, reference, fill, referenceForm, group, changed, field, skipOwn);
}

namespace {

// The tables in their lookup context: only while a chosen value is written,
// on the user-interface thread.
QSet<const TXTable*>& LookupContexts()
{
    // Keyed by address and not owning the tables: whoever sets a flag has to clear it while the
    // table still lives.
    static QSet<const TXTable*> tables;
    return tables;
}

bool SameForm(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The reference field a linked field takes, empty when it is not linked
// with that group of that form: a value import of the group and form
// before its own link.
QString LinkedReferenceField(const TTblField& linked, int group, const QString& form)
{
    // The first matching import decides. If its field name is blank the result is empty and the
    // field's own link is not tried.
    for (int i = 0; i < linked.ImportedLookups.Count(); ++i) {
        const TImportedLookup* entry = linked.ImportedLookups.GetItem(i);
        if (entry->GroupNo == group && SameForm(entry->Form, form))
            return entry->Field.trimmed();
    }
    if (linked.LookupGroup == group && linked.LookupLink != 0 && SameForm(linked.LookupForm, form))
        return linked.LookupField.trimmed();
    return {};
}

}  // namespace

bool GetLookupContextFlag(const TXTable& table)
{
    return LookupContexts().contains(&table);
}

// A plain mark, not a counter: set twice and cleared once, it is cleared. While it is set,
// CheckReferenceBook lets values pass unchecked.
void SetLookupContextFlag(const TXTable& table, bool value)
{
    if (value)
        LookupContexts().insert(&table);
    else
        LookupContexts().remove(&table);
}

// Copies values from the current record of the choice into the fields linked to the same group and
// form as the given field. A failing field is reported and the loop goes on with the next.
void TakeLinkedValues(TXTable& table, TDataSet& choice, TField* field, QList<TField*>& changed)
{
    const TTblField* own = table.GetTblField(field);
    if (!own || own->LookupGroup <= 0)
        return;
    const int group = own->LookupGroup;
    const QString form = own->LookupForm;
    for (const auto& linked : table.WorkingTblInfo().Fields) {
        TField* target = linked->DataField;
        if (!target || target == field || linked->ColumnKind == 1 || linked->ColumnKind == 2 ||
            changed.contains(target))
            continue;
        const QString reference = LinkedReferenceField(*linked, group, form);
        if (reference.isEmpty())
            continue;
        // Lifted for the write only. The handlers below swallow the error, so the line after them
        // restores the mark on failure too.
        const bool readOnly = target->ReadOnly;
        try {
            TField* source = choice.FieldByName(reference);
            target->ReadOnly = false;
            // Called only once a linked source field is found, so a choice without linked fields
            // does not put the table into editing.
            StartEditing(table);
            if (source->IsNull())
                target->Clear();
            else
                target->SetValue(source->Value());
            // Reached only when the write raised nothing, so the list names no field that was
            // refused.
            changed << target;
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            const auto* plain = dynamic_cast<const Exception*>(&e);
            const QString text = QStringLiteral("Ошибка настройки связи со справочником.\nСообщение:\n") +
                                 (plain ? plain->Message() : QString::fromUtf8(e.what()));
            ShowTableMessageBox(text, &table, QString(), MB_OK | MB_ICONHAND);
        }
        target->ReadOnly = readOnly;
    }
}

void TXTable::HandleFieldException(void* sender, const std::exception& error)
{
    // These errors go to the field error dialog and not to the saved handler. The restore event
    // fires even when the error names no field.
    if (const auto* internal = dynamic_cast<const EXTableInternal*>(&error)) {
        if (internal->Field)
            ReportFieldError(feNotInReferenceBook, internal->Field, internal->Mode, internal->Message());
        if (OnRestoreExceptionHandler)
            OnRestoreExceptionHandler(this);
        return;
    }
    if (SavedExceptionHandler)
        SavedExceptionHandler(sender, error);
}
