/*
 * Runs the choice, the check and the value cycling of a place edit against the current row of the
 * places' data set, which is opened first and put into editing before a write. The steps share the
 * edit control's Choice(): RunMasEditChoice notes the fields a lookup changed and the former
 * values of their places, index for index, and ValidateByTable uses both to undo a choice that was
 * refused. A typed value goes into the field through TrySetFieldText instead, and places of other
 * fields that moved with it are refreshed. TValList keeps its list and position in the same
 * Choice() between calls.
 */
#include "documents/PlaceEditActions.h"

#include "common/MessageBox.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/XTable.h"

#include <QRegularExpression>

#include <memory>

namespace {

bool SameField(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TXTable& OpenDataSet(TMasOb& masOb)
{
    // A closed data set is opened on first use, while a missing one is an error of the setup and
    // raises.
    if (!masOb.DataSet)
        throw Exception(QStringLiteral("Не задана таблица массива общих мест"));
    if (!masOb.DataSet->Active())
        masOb.DataSet->Open();
    return *masOb.DataSet;
}

void EditDataSet(TXTable& table)
{
    // A row being inserted must stay an insert, so Edit is called just from the other states.
    if (table.State() != dsEdit && table.State() != dsInsert)
        table.Edit();
}

// A field's read-only flag cleared for the time of a step.
class TWritableField {
public:
    // The old flag is read before it is cleared and put back by the destructor, also when the step
    // throws. With clear false the flag stays as it is.
    explicit TWritableField(TField* field, bool clear = true) : m_field(field), m_was(field->ReadOnly)
    {
        if (clear)
            m_field->ReadOnly = false;
    }
    ~TWritableField() { m_field->ReadOnly = m_was; }
    TWritableField(const TWritableField&) = delete;
    TWritableField& operator=(const TWritableField&) = delete;

private:
    TField* m_field;
    bool m_was;
};

QVariant EnteredVariant(const TValidInfo& info, const TMesto& place)
{
    const TMValue& value = info.Value;
    if (value.GetType() == vtDate && value.IsEmpty())
        return QVariant();
    // A zero counts as no value when the edit's mask is "#", so the field becomes null; under
    // another mask the same zero is stored as 0.
    if ((value.GetType() == vtNumber || value.GetType() == vtInteger) && value.AsFloat() == 0) {
        auto* edit = dynamic_cast<IMasEditControl*>(place.Control);
        if (edit && edit->Choice().EditMask == QLatin1String("#"))
            return QVariant();
    }
    return value.AsVariant();
}

// The values of the record's data fields, to tell which a lookup changed.
std::vector<QVariant> RecordValues(const TXTable& table)
{
    std::vector<QVariant> values;
    for (int i = 0; i < table.DataFieldCount(); ++i)
        values.push_back(table.Fields(i)->Value());
    return values;
}

TField* PlaceDataField(TXTable& table, const TMesto& place, TTblField*& description)
{
    // The description's own data field goes first. Otherwise the field is found by the place's
    // name and the description is filled in for the caller, who must still be ready for a null
    // one.
    if (description && description->DataField)
        return description->DataField;
    TField* field = table.FieldByName(place.Name.FieldName);
    description = table.GetTblField(field);
    return field;
}

}  // namespace

TMesto* PlaceOfField(TMasOb& masOb, const QString& fieldName)
{
    const TTblField* field = nullptr;
    if (masOb.DataSet)
        field = masOb.DataSet->GetTblInfo()->FindField(fieldName);
    if (field && !field->Place.isEmpty())
        return masOb.FindMesto(field->Place);
    return masOb.FindMesto(QStringLiteral("_FIELDS@") + fieldName);
}

bool RunMasEditChoice(TF7Info& info, TMesto& place, TMasOb& masOb, TTblField* description)
{
    // The answer tells whether a choice was offered at all; whether a value was chosen stands in
    // info.Apply. A control that is no place edit gives false before the data set is touched.
    auto* edit = dynamic_cast<IMasEditControl*>(place.Control);
    if (!edit)
        return false;
    TMasEditChoice& choice = edit->Choice();
    TXTable& table = OpenDataSet(masOb);
    EditDataSet(table);
    // An engaged list, even an empty one, tells ValidateByTable that a choice has run and can be
    // undone.
    choice.ChangedFields.emplace();
    TField* field = PlaceDataField(table, place, description);
    TWritableField writable(field, !choice.ReadOnly);
    IFieldChoice& fieldChoice = TService<IFieldChoice>::Get();

    bool handled = false;
    if (description && fieldChoice.HasFieldChoice(table, *description)) {
        handled = true;
        info.Apply = fieldChoice.LookupFieldValue(table, field, &*choice.ChangedFields);
        if (info.Apply)
            info.Value = TMValue(*field);
        if (!choice.ChangedFields->isEmpty()) {
            // The place searches below run between saving and restoring the position, so the
            // caller finds the places where it left them.
            const TMasObPos saved = masOb.SavePos();
            // One slot per changed field, in the same order. A field without a place keeps an
            // empty slot, so the indexes stay in step.
            choice.SavedValues.assign(size_t(choice.ChangedFields->size()), TMValue());
            for (qsizetype i = 0; i < choice.ChangedFields->size(); ++i) {
                const QString& name = choice.ChangedFields->at(i);
                // The edited place keeps its old value here; the new one travels in info.Value,
                // and an undo takes the old one from the place itself.
                if (SameField(name, place.Name.FieldName)) {
                    choice.SavedValues[size_t(i)] = place.Value;
                } else if (TMesto* other = PlaceOfField(masOb, name)) {
                    choice.SavedValues[size_t(i)] = other->Value;
                    if (const TField* changed = table.FindField(name))
                        other->Value = TMValue(*changed);
                }
            }
            masOb.RestorePos(saved);
        }
    } else if (description && (place.FullName() == QLatin1String("OTHER@OTD") ||
                               place.FullName() == QLatin1String("OTHER@BRIGAD"))) {
        // The form names the reference book, or the table when no form is set. Other books than
        // these two leave the choice unhandled.
        const QString reference = description->LookupForm.isEmpty() ? description->LookupTable.Text() : description->LookupForm;
        if (reference == QLatin1String("SHTRAS") || reference == QLatin1String("NAZN")) {
            // The choice runs on a copy of the row, the form's record untouched.
            auto second = std::make_unique<TXTable>();
            second->SetTblInfo(dynamic_cast<const TTblInfo*>(table.GetTblInfo()));
            second->SetDatabase(table.GetDatabase());
            TTblField* secondDescription = static_cast<const TTblInfoBase&>(second->WorkingTblInfo()).FindField(description->FieldName);
            const bool lookupKind = secondDescription && secondDescription->LookupSource != 0 &&
                                    secondDescription->LookupSource != 4;
            // Either a lookup source other than 0 and 4 or a list of allowed values is enough for
            // a choice on the copy.
            if (secondDescription && (lookupKind || fieldChoice.HasValueList(*secondDescription))) {
                handled = true;
                try {
                    second->Open();
                    if (lookupKind) {
                        // The appended row takes over the form's values by field name, so that the
                        // choice sees the same record. It is cancelled below and does not reach
                        // the table.
                        second->Append();
                        second->NoFieldChange = true;
                        for (int i = 0; i < second->DataFieldCount(); ++i) {
                            TField* target = second->Fields(i);
                            const TTblField* targetDescription = second->GetTblField(target);
                            if (targetDescription && targetDescription->SubType == 15)
                                continue;
                            if (const TField* source = table.FindField(target->FieldName()))
                                SetFieldValue(target, TMValue(*source), true);
                        }
                    }
                    TField* secondField = second->FieldByName(description->FieldName);
                    // No list of changed fields is asked for: of all that the choice writes into
                    // the copy, just this field's value goes back to the place.
                    info.Apply = fieldChoice.LookupFieldValue(*second, secondField, nullptr);
                    if (info.Apply)
                        info.Value = TMValue(*secondField);
                    if (second->State() != dsBrowse)
                        second->Cancel();
                    second->Close();
                } catch (const Exception& error) {
                    ShowExceptionMessage(&error);
                }
            }
        }
    }
    if (info.Apply) {
        choice.ChosenValue = info.Value;
        if (info.Value.IsEmpty())
            choice.ChosenEmpty = true;
    }
    return handled;
}

void ValidateByTable(TValidInfo& info, TMesto& place, TMasOb& masOb, TTblField* description)
{
    // A typed value is tried in the field and may move other fields; a value from a choice is
    // already there, so this path has work just when it was refused.
    TXTable& table = OpenDataSet(masOb);
    EditDataSet(table);
    auto* edit = dynamic_cast<IMasEditControl*>(place.Control);
    TField* field = PlaceDataField(table, place, description);
    if (!info.FromLookup) {
        const QVariant value = EnteredVariant(info, place);
        info.Apply = true;
        const TMValue remembered(*field);
        TWritableField writable(field);
        try {
            // The snapshot must be taken before the write, since comparing it by index afterwards
            // shows which fields a lookup filled along with this one.
            const std::vector<QVariant> before = RecordValues(table);
            if (table.TrySetFieldText(field, value, QStringList())) {
                // The value is read back from the field, so the place shows what the field really
                // holds after the write.
                info.Value = TMValue(*field);
                for (int i = 0; i < table.DataFieldCount(); ++i) {
                    TField* changed = table.Fields(i);
                    if (changed == field || changed->Value() == before[size_t(i)])
                        continue;
                    if (TMesto* other = PlaceOfField(masOb, changed->FieldName()))
                        other->Value = TMValue(*changed);
                }
            } else {
                info.Apply = false;
                SetFieldValue(field, remembered, true);
            }
        } catch (const Exception& error) {
            ShowExceptionMessage(&error);
            info.Apply = false;
        }
        return;
    }
    // An accepted choice needs no undoing, and without a list of changed fields there is nothing
    // to undo by.
    if (info.Apply || !edit || !edit->Choice().ChangedFields)
        return;
    // A refused choice: every field it changed and its place get their
    // former values back.
    TMasEditChoice& choice = edit->Choice();
    for (qsizetype i = 0; i < choice.ChangedFields->size(); ++i) {
        const QString& name = choice.ChangedFields->at(i);
        TField* changed = table.FindField(name);
        // The edited place still holds its former value, so the field is set back from it.
        if (SameField(name, place.Name.FieldName)) {
            if (changed)
                SetFieldValue(changed, place.Value, true);
            continue;
        }
        TMesto* other = PlaceOfField(masOb, name);
        if (!other || size_t(i) >= choice.SavedValues.size())
            continue;
        other->Value = choice.SavedValues[size_t(i)];
        if (changed)
            SetFieldValue(changed, other->Value, true);
    }
}

void RunMasOtherValid(TValidInfo& info, TMesto& place, TMasOb& masOb)
{
    // Unlike ValidateByTable this writes the one field and leaves other places alone. A refusal
    // and an exception both end with the remembered value back in the field.
    TXTable& table = OpenDataSet(masOb);
    EditDataSet(table);
    TField* field = table.FieldByName(place.Name.FieldName);
    const TMValue remembered(*field);
    const QVariant value = info.Value.GetType() == vtDate && info.Value.IsEmpty() ? QVariant() : info.Value.AsVariant();
    TWritableField writable(field);
    try {
        if (table.TrySetFieldText(field, value, QStringList()))
            info.Value = TMValue(*field);
        else
            info.Apply = false;
    } catch (const Exception& error) {
        ShowExceptionMessage(&error);
        info.Apply = false;
    }
    if (!info.Apply)
        SetFieldValue(field, remembered, true);
}

void RunMasEditValList(TF7Info& info, TMesto& place, TMasOb& masOb)
{
    info.Apply = true;
    auto* edit = dynamic_cast<IMasEditControl*>(place.Control);
    if (!edit)
        return;
    // The list lives in the edit's Choice(), so the next call goes on from the value shown last.
    std::shared_ptr<TValList>& list = edit->Choice().ValList;
    if (!list)
        list = std::make_shared<TValList>();
    info.Value = TMValue(list->Next(place, masOb));
}

void TValList::Reload(const TMesto& place, TMasOb& masOb)
{
    FieldName = place.Name.FieldName;
    TXTable& table = OpenDataSet(masOb);
    const TTblField* field = table.GetTblInfo()->FindField(FieldName);
    // Each line of the description's text is one allowed value, with blank lines dropped; an
    // undescribed field gives an empty list.
    Values = field ? field->ValueList.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)
                   : QStringList();
    Index = int(Values.indexOf(place.AsText()));
}

QString TValList::Next(const TMesto& place, TMasOb& masOb)
{
    if (place.Name.FieldName != FieldName)
        Reload(place, masOb);
    if (Values.isEmpty())
        return QString();
    // A current value outside the list has Index -1, so the first step lands on 0. With three
    // values the step from Index 2 gives 3 % 3 = 0, the first again.
    Index = int((Index + 1) % Values.size());
    return Values.at(Index);
}

QString TValList::First(const TMesto& place, TMasOb& masOb)
{
    if (place.Name.FieldName != FieldName)
        Reload(place, masOb);
    // Index is left alone, so asking for the first value does not move the cycle that Next
    // follows.
    return Values.isEmpty() ? QString() : Values.first();
}

bool SetMasEditChosenValue(TMesto* place, const TMValue& value)
{
    auto* edit = place ? dynamic_cast<IMasEditControl*>(place->Control) : nullptr;
    if (!edit)
        return false;
    TMasEditChoice& choice = edit->Choice();
    // An empty list leaves nothing to put back should this value be refused later, and the former
    // values of an earlier choice go with it.
    choice.ChangedFields = QStringList();
    choice.SavedValues.clear();
    choice.ChosenValue = value;
    if (IsEmptyValue(value))
        choice.ChosenEmpty = true;
    return true;
}
