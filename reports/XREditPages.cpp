// The element, column, group and band pages of the template editor.
// Every store checks all it is given before it writes anything: a refused
// store leaves the template and its changed mark as they were.
#include "reports/XREditModel.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "evaluator/EvError.h"
#include "evaluator/Evaluate.h"
#include "reports/BandText.h"
#include "reports/EvConstMan.h"
#include "tables/DataSetUtils.h"
#include "tables/TblInfo.h"

#include <algorithm>

namespace {

const QString kNewCode = QStringLiteral("Сгенерировать новый код?");

// A null field and a FieldType above xvtLogical both give xvtUnknown, so a ValueType set through
// here never holds a code past xvtLogical.
uint8_t TypeOfField(const TTblField* field)
{
    return field && field->FieldType <= xvtLogical ? field->FieldType : xvtUnknown;
}

// A code refused: the question whether to make a new one; true on Yes.
bool AskNewCode(const QString& message)
{
    return ShowMessageBox(message + QStringLiteral("\n\n") + kNewCode, QStringLiteral("Ошибка"),
                          MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool DigitsOnly(const QString& text)
{
    // The emptiness test is needed because all_of is true for an empty range. Only ASCII digits
    // pass, so "+5", "-1" and digits of other scripts are refused.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool IsDatFileName(const QString& name)
{
    // The check looks at the trimmed text, so " a.dat " passes. A caller that stores the name has
    // to trim it too, as StoreElement and StoreBands do.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return true;
    // The colon test catches a drive prefix such as "C:x.dat", which has no slash. With separators
    // ruled out, "." and ".." matter only as the whole name, so "a..b.dat" passes.
    return !trimmed.contains(u'/') && !trimmed.contains(u'\\') && !trimmed.contains(u':') && trimmed != u"." &&
           trimmed != u"..";
}

QString DatFileNameError(const QString& name)
{
    return QStringLiteral("Недопустимое имя DAT-файла '") + name.trimmed() +
           QStringLiteral("'.\nУкажите имя файла в папке DAT-файлов, без пути.");
}

QString StripFormulaMarkers(const QString& text, QChar open, QChar close)
{
    // The two ends are handled independently: text with a marker at one end only loses just that
    // one, and doubled markers lose one layer. With '[' and ']', "[[a]]" becomes "[a]".
    QString result = text;
    if (result.startsWith(open))
        result.remove(0, 1);
    if (result.endsWith(close))
        result.chop(1);
    return result;
}

bool ParseDecimals(const QString& text, int& decimals, QString* error)
{
    // Blank text counts as 0 and succeeds. On a refusal the caller's decimals keep their old
    // value, and error may be null.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        decimals = 0;
        return true;
    }
    // The digit test comes first, so "-1" and "2.5" get the whole-number message and the range
    // test below needs no lower bound.
    if (!DigitsOnly(trimmed)) {
        if (error)
            *error = QStringLiteral("Значение должно быть целым числом");
        return false;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    // A digit string too long for int fails in toInt and gets the range message as well. "15"
    // passes, "16" is refused.
    if (!ok || value > MaxDecimals) {
        if (error)
            *error = QStringLiteral("Число знаков после запятой должно быть от 0 до %1").arg(MaxDecimals);
        return false;
    }
    decimals = value;
    return true;
}

// ---------------------------------------------------------------------------
// Element and column

void TXREditModel::ShowElement(const TXRHeaderItem& item, const TTblInfo* source, TXRElementInput& element,
                               TXRColumnInput& column) const
{
    // Starting from a fresh value drops whatever the previous element left behind; the loop below
    // also relies on FixedChecked beginning as false, since it only ever adds to it.
    element = TXRElementInput();
    element.ID = item.Name;
    element.Description = item.Description;
    element.CaptionLines = item.Caption.split(u';');
    // Splitting an empty string yields one empty entry, which would show as one blank line;
    // clearing the list makes it no lines at all. "A;B" gives two lines.
    if (item.Caption.isEmpty())
        element.CaptionLines.clear();
    element.Vertical = item.Vertical;
    element.Wrap = item.Wrap;
    element.Hidden = item.Hidden;
    element.NoDelete = item.NoDelete;
    element.Reserved = item.Reserved;
    element.ExcelGroupColumn = item.ExcelGroupColumn;
    element.CaptionAlign = item.CaptionAlign;
    // The effective state: the element or an ancestor below the root.
    for (const TXRHeaderItem* up = &item; up && !up->IsRoot(); up = up->GetParent())
        element.FixedChecked = element.FixedChecked || up->Fixed;
    const TXRHeaderItem* parent = item.GetParent();
    // Only a direct child of the root may change the box. Deeper elements show the state of their
    // ancestors, and StoreElement uses this flag to keep that state out of their own mark.
    element.FixedEnabled = parent && parent->IsRoot() && !ViewOnly;
    element.CrossPath = item.CrossQueryPath;
    element.CrossAlias = item.CrossQueryAlias;
    // A stored key field that the source does not have is shown as none selected. StoreElement
    // leaves the stored name alone in that case, so showing and storing does not lose it.
    if (source && source->Fields.FindByName(item.CrossKeyField))
        element.CrossKeyField = item.CrossKeyField;
    element.CaptionFormula = item.CaptionFormula;

    column = TXRColumnInput();
    // Only a leaf has column data to show. For other elements the caller gets the column input
    // with its default values.
    const TXRColumn* c = item.IsLeaf() ? item.Column : nullptr;
    if (!c)
        return;
    // A non-blank merge condition changes how "by columns" is recorded: SumKind 3 with a
    // condition, the ByColumns flag without one. StoreElement tests the same member, so both
    // directions have to stay in step.
    const bool merge = !TypedMergeCondition.trimmed().isEmpty();
    column.Alias = c->Alias;
    column.OfficialNumber = c->OfficialNumber;
    // Kind 3 is a table field with decoding, so it shows as button 0 plus the dictionary tick.
    // Other kinds map to their own number, capped at 2.
    column.SourceButton = c->SourceKind == 3 ? 0 : std::min<int>(c->SourceKind, 2);
    column.DictChecked = c->SourceKind == 3;
    column.LineNumbers = c->LineNumbers;
    column.LineNumbersPerTable = c->NumberPerTable;
    column.Sum = merge && c->SumKind == 0;
    const bool byColumnsAllowed = column.SourceButton == 1 && !c->LineNumbers;
    // Either record of "by columns" ticks the box, but only for an expression column without line
    // numbers, the same rule as in ByColumnsAllowed.
    column.ByColumns = byColumnsAllowed && ((merge && c->SumKind == 3) || c->ByColumns);
    if (source && source->Fields.FindByName(c->FieldName)) {
        column.FieldName = c->FieldName;
        column.DictVisible = HasValueList(source->Fields.FindByName(c->FieldName));
    }
    // The tick set from kind 3 survives only if the field was found and has a value list;
    // otherwise the box is neither visible nor ticked.
    column.DictChecked = column.DictChecked && column.DictVisible;
    column.Expression = c->Expression;
    column.LookupFields = c->LookupFields;
    column.LookupTable = c->LookupTable;
    column.LookupKeyFields = c->KeyFields;
    column.LookupResultField = c->ResultField;
    column.Round = c->Round;
    // With rounding off the edit is blank although the column may still hold a decimals value;
    // StoreElement therefore keeps that value instead of reading the blank as 0.
    column.DecimalsText = c->Round ? QString::number(c->Decimals) : QString();
    column.AlignCode = c->AlignCode;
    column.WidthText = QString::number(c->Width);
    column.Format = c->Format;
    column.ZeroFormat = c->ZeroFormat;
    column.NegativeFormat = c->NegativeFormat;
    column.Duplicates = c->Repeats;
    column.Bold = c->Bold;
    column.Italic = c->Italic;
    column.Underline = c->Underline;
}

bool TXREditModel::ByColumnsAllowed(const TXRHeaderItem* item, const TXRColumnInput& typed) const
{
    // This works from what is typed, not from the stored column, so the answer follows the source
    // buttons and the line number box before anything is saved.
    return item && !item->IsRoot() && typed.SourceButton == 1 && !typed.LineNumbers;
}

TXRElementEnabling TXREditModel::ElementEnabling(const TXRHeaderItem* item, const TXRColumnInput& typed) const
{
    // All flags start false and are switched on in layers: nothing for the root or in view-only
    // mode, the element flags for any other element, the column flags for a leaf only.
    TXRElementEnabling on;
    if (!item || item->IsRoot() || ViewOnly)
        return on;
    on.Element = true;
    const TXRHeaderItem* parent = item->GetParent();
    on.Fixed = parent && parent->IsRoot();
    if (!item->IsLeaf())
        return on;
    on.Column = true;
    // Line numbers take the place of a source, so ticking them locks the source buttons and
    // unlocks the per-table choice.
    on.SourceButtons = !typed.LineNumbers;
    on.Decimals = typed.Round;
    on.LineNumbers = true;
    on.LineNumbersPerTable = typed.LineNumbers;
    on.Sum = !TypedMergeCondition.trimmed().isEmpty();
    on.ByColumns = ByColumnsAllowed(item, typed);
    return on;
}

TXRPageStore TXREditModel::StoreElement(TXRHeaderItem* item, const TXRElementInput& element,
                                        const TXRColumnInput* column, bool full, const TTblInfo* source)
{
    // A null item or the root returns Ok with nothing written. With a null column only the element
    // part is checked and stored. full forces the formula checks even for text not edited since
    // its last successful store. The changed mark is not set in this method.
    TXRPageStore result;
    if (!item || item->IsRoot())
        return result;
    // The lambda returns a copy of result, so anything to be reported with the refusal, such as
    // ProposedID, must be set before it is called.
    const auto refuse = [&result](TXRElementPage page, TXRElementControl control) {
        result.Ok = false;
        result.Page = int(page);
        result.Control = int(control);
        return result;
    };

    // 1. The ID.
    const QString id = element.ID.trimmed();
    // The uniqueness search runs only when the ID differs from the current name; otherwise the
    // search could match the element itself and refuse an unchanged ID.
    QString idError;
    if (id.isEmpty())
        idError = QStringLiteral("Не задан код элемента заголовка!");
    else if (id != item->Name && Info.FindItem(id))
        idError = QStringLiteral("Код элемента заголовка не уникальный!");
    if (!idError.isEmpty()) {
        // The proposal goes into the edit; the window marks that change.
        if (AskNewCode(idError))
            result.ProposedID = Info.NewItemName();
        return refuse(TXRElementPage::Special, TXRElementControl::ID);
    }
    if (!IsDatFileName(element.CrossPath)) {
        ShowErrorBox(DatFileNameError(element.CrossPath), QStringLiteral("Ошибка"));
        return refuse(TXRElementPage::Cross, TXRElementControl::CrossPath);
    }
    // 3. The key field of a cross column.
    if (element.CrossKeyField.isEmpty() && Info.SourceKind != 2 && !element.CrossAlias.trimmed().isEmpty()) {
        // This is reached only when a cross alias is typed and Info.SourceKind is not 2; without
        // an alias an empty key field is accepted.
        ShowErrorBox(QStringLiteral("Не задано ключевое поле таблицы/запроса"), QStringLiteral("Ошибка"));
        return refuse(TXRElementPage::Cross, TXRElementControl::KeyField);
    }
    // 4. The caption formula.
    const QString captionFormula = element.CaptionFormula.trimmed();
    // Remembers that the formula passed, so that CaptionFormulaEdited is cleared only in the
    // writing part. If a later check refuses, the flag stays set and the formula is checked again
    // next time.
    bool captionChecked = false;
    if (!captionFormula.isEmpty() && (full || CaptionFormulaEdited)) {
        QString error;
        if (!CheckCaptionFormula(captionFormula, element.CrossAlias.trimmed(), element.CrossPath.trimmed(), &error)) {
            ShowErrorBox(error, QStringLiteral("Ошибка в выражении"));
            return refuse(TXRElementPage::Cross, TXRElementControl::CaptionFormula);
        }
        captionChecked = true;
    }

    // 5. The column's checks.
    TXRColumn* target = column && item->IsLeaf() ? item->GetColumn() : nullptr;
    const bool merge = !TypedMergeCondition.trimmed().isEmpty();
    // These results are collected during the checks and used only in the writing part, which lets
    // every column check run before the first assignment to the target.
    const TTblField* field = nullptr;
    bool expressionColumn = false;
    bool expressionChecked = false;
    int expressionType = xvtNumber;
    int decimals = 0;
    int width = 0;
    if (target) {
        const TXRColumnInput& c = *column;
        // Without a merge condition "by columns" makes this an expression column by itself. With
        // one it is stored as SumKind 3, and the source button decides the column's kind.
        const bool byColumnsStored = !merge && c.ByColumns;
        expressionColumn = c.LineNumbers || byColumnsStored || c.SourceButton == 1;
        if (!expressionColumn && c.SourceButton == 0) {
            // field stays null when the source is absent or does not know the name. The name is
            // still stored then, but the column's ValueType is left as it was.
            field = source && !c.FieldName.isEmpty() ? source->Fields.FindByName(c.FieldName) : nullptr;
            if (c.FieldName.isEmpty() && Info.SourceKind != 2) {
                ShowErrorBox(QStringLiteral("Не задано поле таблицы/запроса"), QStringLiteral("Ошибка"));
                return refuse(TXRElementPage::Column, TXRElementControl::Field);
            }
        }
        // Line numbers blank the expression, so it is neither checked here nor kept by the store
        // below.
        const QString expression = c.LineNumbers ? QString() : c.Expression.trimmed();
        if (expressionColumn && !expression.isEmpty() && (full || ExpressionEdited)) {
            QString error;
            // CheckFormula receives the type by pointer, and the value it leaves there becomes the
            // column's ValueType once all checks have passed.
            expressionType = 255;
            if (!Info.CheckFormula(source, expression, &expressionType, &error, c.ByColumns ? 3 : 0, nullptr)) {
                ShowErrorBox(error, QStringLiteral("Ошибка в выражении"));
                return refuse(TXRElementPage::Column, TXRElementControl::Expression);
            }
            expressionChecked = true;
        }
        QString error;
        if (c.Round && !ParseDecimals(c.DecimalsText, decimals, &error)) {
            ShowErrorBox(error, QStringLiteral("Ошибка"));
            return refuse(TXRElementPage::Column, TXRElementControl::Decimals);
        }
        // The decimals edit is blank while rounding is off, so the stored number is carried over
        // and is there again when rounding is switched back on.
        if (!c.Round)
            decimals = target->Decimals;
        const QString widthText = c.WidthText.trimmed();
        // Six digits at most keep the value at or below 999999, so toInt below cannot overflow.
        // Blank text is allowed and becomes width 0.
        if (!widthText.isEmpty() && (!DigitsOnly(widthText) || widthText.size() > 6)) {
            ShowErrorBox(QStringLiteral("Значение должно быть целым числом"), QStringLiteral("Ошибка"));
            return refuse(TXRElementPage::Column, TXRElementControl::Width);
        }
        width = widthText.toInt();
    }

    // Every check passed: the element is written.
    const QString oldName = item->Name;
    item->Name = id;
    item->NoDelete = element.NoDelete;
    item->Hidden = element.Hidden;
    item->Reserved = element.Reserved;
    item->Wrap = element.Wrap;
    item->ExcelGroupColumn = element.ExcelGroupColumn;
    // An inherited mark is shown, never stored into the element itself.
    item->Fixed = element.FixedEnabled && element.FixedChecked;
    item->Description = element.Description;
    // Uses the same separator that ShowElement splits on, so the lines "A" and "B" are stored as
    // "A;B".
    item->Caption = element.CaptionLines.join(u';');
    item->Vertical = element.Vertical;
    // Everything except 0 and 1 is stored as 2, so the "none checked" value -1 ends up as centre.
    item->CaptionAlign = uint8_t(element.CaptionAlign == 0 ? 0 : element.CaptionAlign == 1 ? 1 : 2);
    item->CrossQueryPath = element.CrossPath.trimmed();
    item->CrossQueryAlias = element.CrossAlias.trimmed();
    // An empty selection may only mean that the source lacks the stored field, so the old name is
    // kept rather than cleared.
    if (!element.CrossKeyField.isEmpty())
        item->CrossKeyField = element.CrossKeyField;
    if (captionChecked)
        CaptionFormulaEdited = false;
    item->CaptionFormula = captionFormula;

    if (target) {
        const TXRColumnInput& c = *column;
        target->Alias = c.Alias.trimmed();
        target->OfficialNumber = c.OfficialNumber.trimmed().left(20);
        // With a merge condition and "by columns" the result is 3 and the Sum box has no say.
        // Otherwise a ticked Sum gives 0 and an unticked one gives 1.
        target->SumKind = uint8_t(merge && c.ByColumns ? 3 : c.Sum ? 0 : 1);
        target->LineNumbers = c.LineNumbers;
        target->NumberPerTable = c.LineNumbers && c.LineNumbersPerTable;
        // The flag and SumKind 3 exclude each other: the same box goes into one or the other
        // depending on the merge condition.
        target->ByColumns = !merge && c.ByColumns;
        if (expressionColumn) {
            target->SourceKind = 1;
            // Line numbers and "by columns" count as numeric even with no expression to check. If
            // an expression was checked, its type replaces this one just below.
            if (c.LineNumbers || target->ByColumns)
                target->ValueType = xvtNumber;
            // An expression that was not checked in this call leaves ValueType as set so far and
            // ExpressionEdited unchanged.
            if (expressionChecked) {
                target->ValueType = uint8_t(expressionType);
                ExpressionEdited = false;
            }
            target->Expression = c.LineNumbers ? QString() : c.Expression.trimmed();
        } else if (c.SourceButton == 0) {
            // The tick counts only while the box is visible, so a tick left over from a field with
            // a value list does not turn another field into kind 3.
            const bool decoded = c.DictVisible && c.DictChecked;
            target->SourceKind = decoded ? 3 : 0;
            if (decoded && field)
                target->LookupFields = field->ValueList;
            // The column gets here without a field name only when Info.SourceKind is 2, because
            // the check above refuses it otherwise. The earlier name and type are kept then.
            if (!c.FieldName.isEmpty()) {
                target->FieldName = c.FieldName;
                if (field)
                    target->ValueType = TypeOfField(field);
            }
        } else {
            target->SourceKind = 2;
            target->LookupFields = c.LookupFields;
            target->KeyFields = c.LookupKeyFields;
            target->LookupTable = c.LookupTable;
            // Without a reference table a result field would have nothing to belong to, so it is
            // cleared and the type becomes unknown.
            if (c.LookupTable.isEmpty()) {
                target->ResultField.clear();
                target->ValueType = xvtUnknown;
            } else {
                target->ResultField = c.LookupResultField;
                const TTblField* result =
                    c.LookupDescription && !c.LookupResultField.isEmpty()
                        ? c.LookupDescription->Fields.FindByName(c.LookupResultField)
                        : nullptr;
                // The type comes from the reference table's own description. With no description,
                // no result field or an unknown name it is xvtUnknown.
                target->ValueType = result ? TypeOfField(result) : xvtUnknown;
            }
        }
        target->Decimals = decimals;
        target->Round = c.Round;
        target->AlignCode = uint8_t(c.AlignCode);
        target->Width = width;
        target->Format = c.Format.trimmed();
        target->ZeroFormat = c.ZeroFormat.trimmed();
        target->NegativeFormat = c.NegativeFormat.trimmed();
        target->Bold = c.Bold;
        target->Italic = c.Italic;
        target->Underline = c.Underline;
        target->Repeats = uint8_t(std::clamp(c.Duplicates, 0, 2));
    }
    // Runs last, when the element already carries the new ID, and only if the ID really changed.
    if (oldName != id)
        RenameItem(oldName, id);
    return result;
}

bool TXREditModel::CheckCaptionFormula(const QString& formula, const QString& crossAlias, const QString& crossPath,
                                       QString* errorText)
{
    // A failed lookup and a thrown exception both return false straight away; in all other cases
    // the error text collected here goes to FormulaCheckOutcome, which decides the result.
    QString error;
    try {
        if (!Info.CheckTextFormula(formula, crossAlias, crossPath, error))
            return false;  // the query lookup has told
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
    return FormulaCheckOutcome(error, errorText);
}

// ---------------------------------------------------------------------------
// Groups

void TXREditModel::ShowGroup(const TXRGroup& group, TXRGroupInput& input) const
{
    input = TXRGroupInput();
    input.ID = group.Identifier;
    input.Name = group.Name;
    input.Expression = group.Expression;
    input.TotalsCondition = group.TotalsCondition;
    input.HeaderCondition = group.HeaderCondition;
    // The special group shows as protected whatever its own flag says, and StoreGroup writes the
    // flag for it in the same way.
    input.NoDelete = group.NoDelete || group.Identifier == SpecialGroupID;
    input.Separate = group.Separate;
    input.PerPage = group.NewPage;
    input.OneLineFont = group.OneLineTotalFont;
    // The box has no field of its own in the group: its state is worked out from the group's
    // lines, and SetOneLineTotals is what writes it back to them.
    input.OneLineBox = OneLineBoxState(group);
}

TXRPageStore TXREditModel::StoreGroup(TXRGroup* group, const TXRGroupInput& input, bool full)
{
    // The order is as in StoreElement: ID first, then formulas, then the writing. A null group
    // returns Ok with nothing done. The changed mark is not set here.
    TXRPageStore result;
    if (!group)
        return result;
    const auto refuse = [&result](TXRGroupPage page, TXRGroupControl control) {
        result.Ok = false;
        result.Page = int(page);
        result.Control = int(control);
        return result;
    };
    const bool special = group->Identifier == SpecialGroupID;
    // The special group is recognised by its identifier, so the typed ID is ignored for it; a
    // rename would cost it its protection.
    const QString id = special ? group->Identifier : input.ID.trimmed();
    QString idError;
    if (id.isEmpty()) {
        idError = QStringLiteral("Не задан код группы!");
    } else if (id != group->Identifier) {
        for (int i = 0; i < Info.Groups.Count() && idError.isEmpty(); ++i) {
            const TXRGroup* other = Info.Groups.GetItem(i);
            // Case is ignored, so "G1" clashes with another group's "g1". The group itself is left
            // out, which allows changing only the case of its own ID.
            if (other != group && other->Identifier.compare(id, Qt::CaseInsensitive) == 0)
                idError = QStringLiteral("Код группы не уникальный!");
        }
    }
    if (!idError.isEmpty()) {
        if (AskNewCode(idError))
            result.ProposedID = Info.NewGroupName();
        return refuse(TXRGroupPage::Special, TXRGroupControl::ID);
    }
    const QString expression = input.Expression.trimmed();
    const QString totals = input.TotalsCondition.trimmed();
    const QString header = input.HeaderCondition.trimmed();
    // Unlike StoreElement there is no edited flag: without full the three formulas are stored
    // unchecked.
    if (full) {
        const std::pair<const QString*, TXRGroupControl> formulas[] = {{&expression, TXRGroupControl::Expression},
                                                                       {&totals, TXRGroupControl::TotalsCondition},
                                                                       {&header, TXRGroupControl::HeaderCondition}};
        for (const auto& [text, control] : formulas) {
            if (text->isEmpty())
                continue;
            // The two conditions are passed in with xvtLogical as their type; the group expression
            // is not tied to a logical result.
            int type = control == TXRGroupControl::Expression ? 255 : xvtLogical;
            QString error;
            if (!Info.CheckFormula(Source, *text, &type, &error, 0, nullptr)) {
                ShowErrorBox(error, QStringLiteral("Ошибка в выражении"));
                return refuse(TXRGroupPage::Definition, control);
            }
        }
    }
    group->Identifier = id;
    group->Name = input.Name;
    group->NoDelete = special || input.NoDelete;
    group->Separate = input.Separate;
    // With the box unchecked the typed font choice is ignored and the group keeps its earlier
    // value.
    if (input.OneLineBox != 0)
        group->OneLineTotalFont = input.OneLineFont;
    group->NewPage = input.PerPage;
    group->Expression = expression;
    group->TotalsCondition = totals;
    group->HeaderCondition = header;
    return result;
}

TXRGroup* TXREditModel::NewGroup()
{
    // The name is taken before the group is added, so the new group, still without an identifier,
    // is not in the list while a free name is sought.
    const QString id = Info.NewGroupName();
    TXRGroup* group = Info.Groups.AddGroup();
    group->Identifier = id;
    group->Name = QStringLiteral("НОВАЯ ГРУППА");
    MarkChanged();
    return group;
}

bool TXREditModel::CanDeleteGroup(const TXRGroup* group, bool noDeleteBox) const
{
    // Looks at the protection box as it is on the page, possibly not yet stored. DeleteGroup tests
    // the stored NoDelete, so the two can differ until the page is stored.
    return group && !ViewOnly && !noDeleteBox && group->Identifier != SpecialGroupID;
}

TXRGroup* TXREditModel::DeleteGroup(TXRGroup* group, bool* deleted)
{
    // The return value is the group to select next: the same group if nothing was deleted, a
    // neighbour or null if it was. Only deleted tells whether the old pointer is still valid.
    if (deleted)
        *deleted = false;
    if (!group || group->Identifier == SpecialGroupID || group->NoDelete)
        return group;
    if (ShowMessageBox(QStringLiteral("Удалить группу?"), QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return group;
    // The index must be read before the delete. The code below relies on the destructor taking the
    // group out of Info.Groups, since it uses Count right afterwards.
    const int index = group->Index();
    delete group;
    if (deleted)
        *deleted = true;
    MarkChanged();
    const int count = Info.Groups.Count();
    // The group that moved into the freed place is chosen, or the new last one. Deleting index 2
    // of 3 leaves a count of 2, and min(2, 1) selects index 1.
    return count == 0 ? nullptr : Info.Groups.GetItem(std::min(index, count - 1));
}

bool TXREditModel::MoveGroup(TXRGroup* group, int step)
{
    if (!group)
        return false;
    const int index = group->Index();
    const int to = index + step;
    // A step past either end is refused without marking the template changed; there is no wrapping
    // round.
    if (to < 0 || to >= Info.Groups.Count())
        return false;
    group->SetIndex(to);
    MarkChanged();
    return true;
}

TXRGroup* TXREditModel::TotalsByAllColumns()
{
    // The search comes before anything is created, so a template without numeric columns gets the
    // message and no empty group.
    bool numeric = false;
    for (int i = 0; i < Info.Columns.Count() && !numeric; ++i)
        numeric = Info.Columns.GetItem(i)->ValueType == xvtNumber;
    if (!numeric) {
        ShowMessageBox(QStringLiteral("Нет числовых колонок."), QStringLiteral("Сообщение"), MB_ICONINFORMATION);
        return nullptr;
    }
    const QString id = Info.NewGroupName();
    TXRGroup* group = Info.Groups.AddGroup();
    group->Identifier = id;
    group->Name = QStringLiteral("Итоги по числовым колонкам");
    // A constant expression has the same value for every row, so no change of value splits the
    // data into several groups.
    group->Expression = QStringLiteral("1");
    group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
    TXRTotalLine& line = *group->Lines.back();
    line.BandKind = 1;
    line.Identifier = group->NewTotalLineName();
    line.Name = group->Name;
    for (int i = 0; i < Info.Columns.Count(); ++i) {
        const TXRColumn* column = Info.Columns.GetItem(i);
        // The total's cell names come from the header item, so a numeric column without one cannot
        // get a total.
        if (column->ValueType != xvtNumber || !column->HeaderItem)
            continue;
        const QString itemId = line.NewItemName();
        TXRTotalItem* total = line.AddItem(nullptr, nullptr);
        total->Identifier = itemId;
        total->FirstCellName = column->HeaderItem->Name;
        // First and last cell are the same, so each total covers just its own column.
        total->LastCellName = column->HeaderItem->Name;
        const QString description = column->HeaderItem->Description;
        // Without a description the title uses the column's place among all columns, counted from
        // 1: the third column gives number 3 even if the first two are not numeric.
        total->Name = QStringLiteral("Итог \"") +
                      (description.isEmpty() ? QStringLiteral("по колонке ") + QString::number(i + 1) : description) +
                      QStringLiteral("\"");
        total->AlignCode = column->AlignCode;
        total->Format = column->Format;
        total->ZeroFormat = column->ZeroFormat;
        total->NegativeFormat = column->NegativeFormat;
    }
    MarkChanged();
    return group;
}

std::vector<TXRTotalLine*> TXREditModel::LinesOfKind(const TXRGroup& group, int kind)
{
    // The pointers do not own the lines. They follow the order in group.Lines and are valid only
    // until the line concerned is removed.
    std::vector<TXRTotalLine*> lines;
    for (const auto& line : group.Lines)
        if (line && line->BandKind == kind)
            lines.push_back(line.get());
    return lines;
}

int TXREditModel::OneLineBoxState(const TXRGroup& group)
{
    // The box means the opposite of OneLineTotals. Kind 1 lines that all have the flag, or no such
    // lines, give 0; all without it give 2; a mixture gives 1.
    int with = 0;
    int without = 0;
    for (const TXRTotalLine* line : LinesOfKind(group, 1))
        ++(line->OneLineTotals ? with : without);
    if (with && without)
        return 1;
    return without ? 2 : 0;
}

void TXREditModel::SetOneLineTotals(TXRGroup& group, bool checked)
{
    // Inverted for the same reason as in OneLineBoxState. All kind 1 lines are set alike, so a
    // grayed state is gone after this call.
    for (TXRTotalLine* line : LinesOfKind(group, 1))
        line->OneLineTotals = !checked;
    MarkChanged();
}

TXRTotalLine* TXREditModel::NewLine(TXRGroup& group, int kind, bool space)
{
    auto line = std::make_unique<TXRTotalLine>(&group);
    line->Identifier = group.NewTotalLineName();
    line->BandKind = uint8_t(kind);
    if (space) {
        line->Name = QStringLiteral("<ПРОБЕЛ>");
        line->TopLine = false;
        line->BottomLine = false;
        MarkChanged();
    } else {
        line->Name = QStringLiteral("НОВАЯ ПОЛОСА");
        // A normal line of kind 0 starts with a top rule and any other kind with a bottom rule; a
        // spacer has neither.
        line->TopLine = kind == 0;
        line->BottomLine = kind != 0;
    }
    group.Lines.push_back(std::move(line));
    // The group owns the line. The returned pointer survives later growth of the vector, because
    // only the unique_ptrs move, not the lines.
    return group.Lines.back().get();
}

void TXREditModel::RemoveLine(TXRGroup& group, TXRTotalLine* line)
{
    auto& lines = group.Lines;
    // Erasing the unique_ptr destroys the line, so the caller's pointer must not be used
    // afterwards. A pointer that is not in the group changes nothing.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [line](const auto& l) { return l.get() == line; }),
                lines.end());
}

TXRTotalLine* TXREditModel::DeleteLine(TXRGroup& group, TXRTotalLine* line, bool* deleted)
{
    if (deleted)
        *deleted = false;
    if (!line)
        return nullptr;
    if (ShowMessageBox(QStringLiteral("Удалить полосу?"), QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return line;
    // The kind and the position have to be read now, since RemoveLine destroys the line.
    const int kind = line->BandKind;
    const std::vector<TXRTotalLine*> before = LinesOfKind(group, kind);
    const int at = int(std::find(before.begin(), before.end(), line) - before.begin());
    RemoveLine(group, line);
    if (deleted)
        *deleted = true;
    MarkChanged();
    const std::vector<TXRTotalLine*> after = LinesOfKind(group, kind);
    // The position counts lines of the same kind only. Deleting the last of three gives at 2, two
    // remain, and min(2, 1) returns the second.
    return after.empty() ? nullptr : after[std::size_t(std::min(at, int(after.size()) - 1))];
}

bool TXREditModel::MoveLine(TXRGroup& group, TXRTotalLine* line, int step)
{
    const std::vector<TXRTotalLine*> lines = line ? LinesOfKind(group, line->BandKind) : std::vector<TXRTotalLine*>();
    const auto at = std::find(lines.begin(), lines.end(), line) - lines.begin();
    const auto to = at + step;
    // The first test covers a null line, where the list is empty, and a line that is not in the
    // group, where find returns the end.
    if (at >= qsizetype(lines.size()) || to < 0 || to >= qsizetype(lines.size()))
        return false;
    auto& all = group.Lines;
    const auto find = [&all](TXRTotalLine* l) {
        return std::find_if(all.begin(), all.end(), [l](const auto& p) { return p.get() == l; });
    };
    // The neighbour is found among lines of the same kind, but the swap is done in the full list.
    // With kinds 0, 1, 0, moving the first line down swaps slots 0 and 2 and leaves the middle one
    // in place.
    std::iter_swap(find(line), find(lines[std::size_t(to)]));
    MarkChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Bands

TXRBandsInput TXREditModel::ShowBands() const
{
    TXRBandsInput input;
    input.Switches = Info.BandSwitches;
    input.Lines[xbReportTitle] = Info.ReportTitle;
    input.Lines[xbReportFooter] = Info.ReportFooter;
    input.Lines[xbPageHeader] = Info.PageHeader;
    input.Lines[xbPageFooter] = Info.PageFooter;
    input.TitlePath = Info.TitleQueryPath;
    input.TitleAlias = Info.TitleQueryAlias;
    return input;
}

bool TXREditModel::StoreBands(const TXRBandsInput& input)
{
    // The only check, made before the first assignment, so a refused path leaves all the bands as
    // they were.
    if (!IsDatFileName(input.TitlePath)) {
        ShowErrorBox(DatFileNameError(input.TitlePath), QStringLiteral("Ошибка"));
        return false;
    }
    Info.BandSwitches = input.Switches;
    Info.ReportTitle = input.Lines[xbReportTitle];
    Info.ReportFooter = input.Lines[xbReportFooter];
    Info.PageHeader = input.Lines[xbPageHeader];
    Info.PageFooter = input.Lines[xbPageFooter];
    Info.TitleQueryPath = input.TitlePath.trimmed();
    Info.TitleQueryAlias = input.TitleAlias.trimmed();
    return true;
}

int TXREditModel::BandConstantCount(int band)
{
    return band == xbReportFooter ? 7 : 6;
}

TXREditModel::FormulaSpot TXREditModel::FindFormulaSpot(const QString& text, int selectionStart,
                                                        int selectionLength) const
{
    // A selection made by the user is taken as it is. Only with a bare caret is the text searched
    // for a marked formula around it.
    FormulaSpot spot{selectionStart, selectionLength, QString()};
    if (selectionLength == 0) {
        int position = selectionStart;
        int length = 0;
        // Works on copies, so when no marker is found the spot still holds the caret position and
        // length 0, and Formula stays empty.
        Info.FindMarker(text, position, length);
        if (length > 0) {
            spot.Start = position;
            spot.Length = length;
        }
    }
    if (spot.Length > 0)
        spot.Formula = StripFormulaMarkers(text.mid(spot.Start, spot.Length), Info.MarkerOpen, Info.MarkerClose);
    return spot;
}

QString TXREditModel::MarkedFormula(const QString& formula) const
{
    // Adds back what StripFormulaMarkers removes, so a formula taken out by FindFormulaSpot can
    // return to the text after editing.
    return Info.MarkerOpen + formula + Info.MarkerClose;
}

QString TXREditModel::CheckBand(const QStringList& lines, int* position)
{
    if (position)
        *position = 0;
    try {
        // A trial build whose result is dropped: only the exceptions matter. An empty return
        // string means the lines were built without an error.
        BuildBandText(lines, Info, false);
    } catch (const EBuildTextError& e) {
        // Only this exception type carries a place in the text; for the others position stays at
        // the 0 set at the start.
        if (position)
            *position = e.Position();
        return e.Message();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString TXREditModel::BandWindowCaption(const QString& pageCaption) const
{
    return QStringLiteral("Отчет \"") + Info.Caption + QStringLiteral("\". ") + pageCaption;
}
