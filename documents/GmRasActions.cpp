/*
 * Checks the month typed into a form and, when it replaces an earlier one, offers to carry the
 * change to the rows of the document's grid. TGm_rasValidaction reports through TValidInfo: Apply
 * says whether the value is accepted, and Value may be set back to the old one. The rows are
 * changed by CarryMonth in one transaction, so the form and the grid are not left with half a
 * change when a row fails.
 */
#include "documents/GmRasActions.h"

#include "documents/AccountingMonth.h"

#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "platform/db/DbError.h"
#include "screenforms/MasGrid.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/DataSetTools.h"
#include "tables/XTable.h"

namespace {

bool IsEmptyText(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The grid keeps GM_RAS itself when its column is fed from the form's places.
bool LinkedByGrid(IMasGridControl& grid)
{
    const TMasGridLogic* logic = grid.GridLogic();
    if (!logic)
        return false;
    for (const QString& field : logic->ColumnFields)
        if (field.trimmed().compare(QLatin1String("GM_RAS"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CarryMonth(TXTable& table, TField* field, const QString& oldMonth, const QString& newMonth)
{
    // One transaction for all rows: a row refused leaves none changed.
    TTransaction transaction(nullptr, &table);
    try {
        // The named order is dropped first: in an order that includes GM_RAS, a changed row could
        // move and the loop could miss others.
        table.SetOrderByName(QString());
        for (table.First(); !table.Eof(); table.Next()) {
            // The month as kept, without the blanks a wider column pads it with.
            if (field->AsString().trimmed() != oldMonth)
                continue;
            table.Edit();
            SetFieldValue(field, TMValue(newMonth), true);
            table.Post();
        }
        transaction.Commit();
    } catch (...) {
        // An open edit is cancelled before the rollback, so the requery does not start from a
        // half-edited row.
        if (table.State() == dsEdit || table.State() == dsInsert)
            table.Cancel();
        if (transaction.Active()) {
            transaction.Rollback();
            // The rows read again as the database keeps them.
            table.Requery();
        }
        // Rethrown so that the caller shows the message and refuses the new month.
        throw;
    }
}

}  // namespace

// A null field is checked like an empty text.
void ValidateMonthField(TField* field)
{
    if (!ValidateMonthText(field ? field->AsString() : QString(), false, true))
        throw EDatabaseError(QStringLiteral("Здесь формат \"ггггмм\""));
}

void TGm_rasValidaction(TAppContextRec*, void* context, TMesto*, TMasOb* masOb)
{
    TValidInfo& info = *static_cast<TValidInfo*>(context);
    const QString newMonth = info.Value.AsString();
    const QString oldMonth = info.OldValue.AsString();
    info.Apply = ValidateMonthText(newMonth, true, false);
    // Filling in a first month or clearing one carries nothing to the rows; both the old and the
    // new month must be present.
    if (!info.Apply || IsEmptyText(newMonth) || IsEmptyText(oldMonth) || !masOb)
        return;
    TMesto* gridPlace = masOb->FindMesto(QStringLiteral("GRIDS@TEMPTABLE"));
    auto* grid = gridPlace ? dynamic_cast<IMasGridControl*>(gridPlace->Control) : nullptr;
    if (!grid || !grid->Active() || !grid->Table())
        return;
    TXTable& table = *grid->Table();
    TField* field = table.FindField(QStringLiteral("GM_RAS"));
    const TTblInfoBase* described = table.GetTblInfo();
    // A grid that feeds the column from the form is left alone, since changing its rows here would
    // do the same work twice.
    if (!field || !described || !described->FindField(QStringLiteral("GM_RAS")) || LinkedByGrid(*grid))
        return;
    TSaveArea saved(&table, saKeepRestriction);
    try {
        // Filters go first, so that the emptiness test and CarryMonth also reach rows a filter was
        // hiding.
        saved.ClearFilters();
        table.First();
        if (table.IsEmpty())
            return;
        const int answer = ShowMessageBox(QStringLiteral("Заменить во всех строках документа месяц ") + oldMonth +
                                              QStringLiteral(" на ") + newMonth + u'?',
                                          QStringLiteral("Расчетный месяц"), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel puts the old month back into the form. No keeps the new month there and leaves
        // the rows as they are; Yes changes the rows holding the old month.
        if (answer == IDCANCEL) {
            info.Value = info.OldValue;
            return;
        }
        if (answer == IDYES)
            CarryMonth(table, field, oldMonth, newMonth);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        // The rows are rolled back by now, so the form's new month is refused as well.
        info.Apply = false;
    }
}
