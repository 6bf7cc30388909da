/*
 * Puts one value into the data-set field that a place names, without posting it, and passes the
 * dependent values on to the places bound to them. The field's read-only mark and the lookup
 * context are changed for the duration of the write; one lambda puts both back on the success and
 * the failure path alike.
 */
#include "screenforms/PlaceFieldWrite.h"

#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "screenforms/MasOb.h"
#include "tables/LinkedValues.h"
#include "tables/XTable.h"

namespace {

// Linked values are taken only for a checked link with a group of fields
// filled from a described reference book.
bool TakesLinkedValues(const TTblField* described)
{
    return described && (described->LookupLink == 2 || described->LookupLink == 3) &&
           described->LookupGroup > 0 && !described->LookupForm.trimmed().isEmpty();
}

}  // namespace

void WritePlaceValueToField(TMasOb& places, const TMesto& place, TDataSet* choice, const TMValue& value)
{
    TXTable* table = places.DataSet;
    TField* field = table && !place.Name.FieldName.isEmpty() ? table->FindField(place.Name.FieldName) : nullptr;
    if (!field)
        return;
    // Noted before Edit, so that a failure cancels the edit opened here and leaves one the caller
    // had open.
    const bool started = table->State() == dsBrowse;
    const bool readOnly = field->ReadOnly;
    const bool lookupContext = GetLookupContextFlag(*table);
    const auto restore = [&] {
        field->ReadOnly = readOnly;
        SetLookupContextFlag(*table, lookupContext);
    };
    try {
        if (started)
            table->Edit();
        SetLookupContextFlag(*table, true);
        field->ReadOnly = false;
        SetFieldValue(field, value);
        if (choice && TakesLinkedValues(table->GetTblField(field))) {
            QList<TField*> changed;
            TakeLinkedValues(*table, *choice, field, changed);
            for (TField* other : changed)
                if (TMesto* bound = other != field ? places.FindMestoByField(other->FieldName()) : nullptr)
                    bound->SetValue(TMValue(*other));
        }
    } catch (...) {
        // Comes before Cancel, so both settings are back even when Cancel itself throws.
        restore();
        if (started && table->State() != dsBrowse)
            table->Cancel();
        throw;
    }
    restore();
}
