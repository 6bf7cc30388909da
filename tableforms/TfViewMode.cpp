/*
 * Switches a table form to viewing, or makes it refuse additions or deletions, and answers whether
 * a field has something to choose from. SetTfComViewMode leads: it installs denying handlers on
 * the component, then changes the bound description and table through MakeFormViewOnly and
 * HideToolButtons. The handlers later call ShowDenial, which takes its title from DenialCaption.
 * The changes are written into the description and table themselves, and no function here restores
 * a link, flag or handler. FieldHasChoice reads the same links and event flags that
 * MakeFormViewOnly clears.
 */
#include "tableforms/TfViewMode.h"

#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "platform/Exception.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfWindowServices.h"
#include "tables/DataSetUtils.h"
#include "tables/XTable.h"

namespace {

// A reference book shown for viewing only: the mark keeps the choice
// visible, the link stops writing.
template <class T>
void SuspendLink(T& item, bool& suspended)
{
    // The mark is only ever set, so a second call, which finds the link already 0, does not lose
    // it. Link 4 is zeroed like the others but leaves no mark.
    if (item.LookupLink != 0 && item.LookupLink != 4)
        suspended = true;
    item.LookupLink = 0;
}

// Zero flags count as a match, so 0 turns on each restriction tested through here, while 8 alone
// turns on none of them.
bool AnyBit(int flags, int bit)
{
    return flags == 0 || (flags & bit) != 0;
}

// The index is a row position from 0 to 5, not a bit. The loop in SetTfComViewMode counts to the
// same 6, so a new row needs that bound raised too.
const std::pair<int, QStringList>& HiddenByBit(int index)
{
    static const std::pair<int, QStringList> table[] = {
        {vmHideGx, {QStringLiteral("TO_GX"), QStringLiteral("DEL_GX")}},
        {vmHideIdBook, {QStringLiteral("ID_BOOK")}},
        {vmHideSetOpl, {QStringLiteral("SETOPL")}},
        {vmHideTextDoc,
         {QStringLiteral("VIEW_TEXTDOC"), QStringLiteral("EDIT_TEXTDOC"), QStringLiteral("LIST_TEXTDOC")}},
        {vmHideEmail, {QStringLiteral("EMAIL")}},
        {vmHideGxB, {QStringLiteral("TO_GX_B"), QStringLiteral("DEL_GX_B")}},
    };
    return table[index];
}

} // namespace

QString ViewModeReasonText(const QString& reason)
{
    return QStringLiteral("Табличная форма находится в режиме \"просмотр\" по причине:\n\n") + reason;
}

// Both flags must change: PlaceToolButtons looks at Hidden, but PlanToolMenu looks only at
// LocalMenu and would still offer the menu item.
void HideToolButtons(TTfInfoBase& info, const QStringList& names)
{
    for (const QString& name : names) {
        if (TTfToolItem* item = info.ToolBar.FindItem(name.trimmed())) {
            item->Hidden = true;
            item->LocalMenu = false;
        }
    }
}

void HideTfComToolButtons(TTfCom& component, const QString& names)
{
    if (component.TfInfo)
        HideToolButtons(*component.TfInfo, names.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

// Fields without a data field or form column are passed over for that part only; their links are
// still suspended.
void MakeFormViewOnly(TXTable& table, TTfInfo& info, bool clearEvents)
{
    TInternalTblInfo& tbl = table.WorkingTblInfo();
    for (int i = 0; i < tbl.Fields.Count(); ++i) {
        TTblField* field = tbl.Fields.GetItem(i);
        if (field->DataField)
            field->DataField->ReadOnly = true;
        SuspendLink(*field, field->RefSuspended);
        if (clearEvents && field->FormColumn)
            field->FormColumn->LookupEvent = false;
    }
    for (int i = 0; i < info.Columns.Count(); ++i) {
        TTfColumn* column = info.Columns.GetItem(i);
        column->ReadOnly = true;
        // A column's own link has no mark of its own beyond its field's.
        bool suspended = false;
        SuspendLink(*column, suspended);
        if (clearEvents)
            column->LookupEvent = false;
    }
}

void SetTfComViewMode(TTfCom& component, int flags, const QString& reason)
{
    // The handlers go in before the description is checked, so a component without one still
    // refuses additions and deletions.
    TTfCom* self = &component;
    if (AnyBit(flags, vmDenyDelete))
        component.OnMinusRecord = [self](TTfCom*, TMRMode& res) {
            res = TMRMode::Refuse;
            ShowDenial(*self, DenyDeleteText);
        };
    if (AnyBit(flags, vmDenyAdd)) {
        auto deny = [self](QObject*) { ShowDenial(*self, DenyAddText); };
        component.OnInsRecord = deny;
        component.OnPlusRecord = deny;
        // This handler stops the new record by throwing and shows no box itself; the text comes
        // from the insert and plus handlers. The table gets its own copy.
        component.OnNewRecord = [](TDataSet*) { throw EAbort(); };
        if (component.Table)
            component.Table->OnNewRecord = component.OnNewRecord;
    }
    TTfInfo* info = component.TfInfo;
    if (!info)
        return;
    if (AnyBit(flags, vmViewOnly)) {
        QString caption = component.Caption();
        if (caption.isEmpty())
            caption = info->Caption;
        // The test makes a repeated switch harmless to the title: a caption already holding the
        // mark does not get a second one.
        if (!caption.contains(QStringLiteral("(просмотр)")))
            caption += ViewModeSuffix;
        info->Caption = caption;
        if (!component.Caption().isEmpty())
            component.SetCaption(caption);
        if (component.Table) {
            MakeFormViewOnly(*component.Table, *info, true);
            component.Table->ReadOnly = true;
        }
        HideToolButtons(*info, {QStringLiteral("VIEW_TEXTDOC")});
    }
    // Tests the table's state, not the flags, so it must follow the view-only step that sets
    // ReadOnly. An empty reason leaves the earlier one standing while the table stays read-only.
    if (!component.Table || !component.Table->ReadOnly)
        component.ViewModeReason.clear();
    else if (!reason.isEmpty())
        component.ViewModeReason = reason;
    for (int i = 0; i < 6; ++i) {
        const auto& [bit, names] = HiddenByBit(i);
        // A plain bit test, unlike AnyBit: flags of 0 hide none of these buttons.
        if (flags & bit)
            HideToolButtons(*info, names);
    }
}

QString DenialCaption(const TTfCom& component, const QString& text)
{
    const QString caption = component.TfInfo ? component.TfInfo->Caption : QString();
    // Lengths are compared in characters. A 27-character caption is too long for the deletion text
    // (26) but fits the addition text (28).
    if (caption.size() > text.size() && component.TfInfo) {
        try {
            if (TTfItemPtr item = GlobalTfMan().FindItem(component.TfInfo->Alias))
                return item->Caption;
        } catch (const std::exception&) {
        }
    }
    return caption;
}

void ShowDenial(const TTfCom& component, const QString& text)
{
    ShowMessageBox(text, DenialCaption(component, text), MB_ICONEXCLAMATION);
}

// The checks run from the most specific source to the field's own type, and the first hit wins. A
// null field has no choice; a null form only skips the lookup procedure.
bool FieldHasChoice(const TTblField* field, const TXTable& table, const TTfInfo* form)
{
    if (!field)
        return false;
    if (field->ColumnKind == 3 && !field->LookupTable.Text().isEmpty())
        return true;
    if (field->LookupLink != 0 && field->LookupLink != 4)
        return true;
    const TTfColumn* column = field->FormColumn;
    if (column && column->LookupEvent && table.OnCallLookup)
        return true;
    if (column && column->ProcLookupEvent && form) {
        const int event = TfEventNames().indexOf(QStringLiteral("вызов справочника"));
        // Events is indexed by position in TfEventNames, hence the guard against -1. A text of
        // blanks counts as no procedure.
        if (event >= 0 && !form->Events[event].Text.trimmed().isEmpty())
            return true;
    }
    if (HasValueList(field))
        return true;
    // The subtypes below are read only for field type 0. There subtype 0 needs non-zero Decimals,
    // while 2, 10 and 14 are enough alone.
    if (field->FieldType != 0)
        return false;
    switch (field->SubType) {
    case 0: return field->Decimals != 0;
    case 2:
    case 10:
    case 14: return true;
    default: return false;
    }
}

bool ColumnHasChoice(const TTblField* field, const TXTable& table, const TTfInfo* form)
{
    // FieldHasChoice turns type 2 away unless an earlier check accepted it, so it is added here.
    // The null test is needed again because a null field also reaches this side.
    return FieldHasChoice(field, table, form) || (field && field->FieldType == 2);
}

