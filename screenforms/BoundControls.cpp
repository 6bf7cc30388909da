/*
 * Keeps form controls, the places they are bound to and the data set in step, and carries out grid
 * work such as totals, column fills and restriction changes. A formula is set up once: its names
 * are collected and a constant is made for places whose value it can hold. After that a change
 * message refreshes the constants and evaluates again. An edit writes the result to its place and
 * row and notifies the form, which can start further edits, so a list shared through the array
 * stops circles. Choice controls validate a value before their place takes it.
 */
#include "screenforms/BoundControls.h"

#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "evaluator/EvError.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "configbase/TfInfoBase.h"
#include "platform/ShortCut.h"
#include "platform/db/DataSet.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "tables/RestrictInfo.h"
#include "tables/SavePos.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <algorithm>

// Parse only, lenient, names counted.
static constexpr quint32 SetupFlags = 0x25;

// Constructor and destructor are defined here because the header only declares TEvaluate, and
// unique_ptr needs the complete type to delete it.
TPlaceFormula::TPlaceFormula() = default;
TPlaceFormula::~TPlaceFormula() = default;

int TPlaceFormula::IndexOfDependentPlace(const TMesto* place) const
{
    if (!place)
        return -1;
    for (int i = 0; i < m_deps.size(); ++i) {
        const QString& name = m_deps.at(i);
        // A place without a second name is tested by its first one alone, so an empty name is not
        // compared.
        if (place->Name.Matches(name) || (!place->SecondName.Name.isEmpty() && place->SecondName.Matches(name)))
            return i;
    }
    return -1;
}

namespace {
// A constant of the value; none for types a formula cannot hold.
bool ToNumberValue(const TMValue& value, Number_Value& number)
{
    switch (value.GetType()) {
    case vtNumber:
    case vtInteger:
    case vtText:
    case vtDate:
        number = Number_Value(value);
        return true;
    case vtLogical:
        // Logical values enter the calculation as numbers, true as 1.0 and false as 0.0; Evaluate
        // turns a logical result back.
        number = Number_Value(value.AsBool() ? 1.0 : 0.0);
        return true;
    default:
        return false;
    }
}
}  // namespace

// Works in two passes: a parse that only collects the names, then a constant for each usable
// place. It can be called again with another text, since the dependencies, the evaluator and the
// scope are all replaced.
void TPlaceFormula::Setup(const QString& text, TMasOb* masOb)
{
    m_deps.clear();
    // The scope belongs to the evaluator replaced on the next line, so the pointer must not
    // outlive it.
    m_scope = nullptr;
    m_evaluator = std::make_unique<TEvaluate>(text, SetupFlags, false);
    m_evaluator->EvaluateSelf();
    TEvUsedList& used = m_evaluator->GetUsedNames();
    used.Rewind();
    // The names are copied out first, so the loop below can change the evaluator without walking
    // its own list.
    QStringList names;
    for (; !used.AtEnd(); used.Next())
        names.append(used.Current().Name);
    for (const QString& name : names) {
        // Every name used is recorded, even one that is no place. DependencyCount therefore tells
        // whether the formula uses names, not whether the places exist.
        AddDependency(name);
        // The scope is made with the first name. A formula without names has none, and UpdateScope
        // then returns at once.
        if (!m_scope) {
            m_scope = new TEvIdsBF(QString(), QString());
            m_evaluator->AddIds(m_scope, true, true);
        }
        TMesto* place = masOb ? masOb->FindMesto(name) : nullptr;
        Number_Value number;
        // A place whose value type a formula cannot hold gets no constant, and UpdateScope does
        // not add one later because it only changes constants found here.
        if (place && ToNumberValue(place->Value, number))
            m_scope->AddId(new TEvIdConst(name.toUpper(), place->Name.GetDotName().toUpper(), number,
                                          place->Name.Caption));
    }
}

void TPlaceFormula::UpdateScope(const TMesto& place)
{
    if (!m_scope)
        return;
    Number_Value number;
    if (!ToNumberValue(place.Value, number))
        return;
    QStringList names;
    place.AddNames(names);
    // One place can be known to the formula under several names, so the constant of each is
    // updated. The upper case matches the way Setup stored them.
    for (const QString& name : names)
        if (auto* id = dynamic_cast<TEvIdConst*>(m_scope->Find(TEvSId(name.toUpper()))))
            id->SetValue(number);
}

TMValue TPlaceFormula::Evaluate()
{
    if (!m_evaluator)
        return TMValue();
    // The evaluator was made with the parse-only flags, so they have to be set anew before it
    // calculates.
    m_evaluator->SetFlags(TEvaluate::efKeepProgram);
    m_evaluator->CalculateSelf();
    const Number_Value& result = m_evaluator->GetResult();
    // A logical result may be held as a number, as with the constants made from logical places;
    // then 0 is false and anything else, such as 1.0, is true.
    if (result.GetType() == evLogical)
        return TMValue(result.Holder().GetType() == vtLogical ? result.Holder().AsBool()
                                                              : result.Holder().AsFloat() != 0);
    return result.GetValue();
}

// An edit is recognised by its pointer and not by the name, so two edits with the same full name
// do not block each other.
TRecomputeGuard::TRecomputeGuard(TMasOb& masOb, const QString& fullName, const void* edit)
    : m_masOb(masOb), m_edit(edit)
{
    auto& list = m_masOb.Recomputing;
    if (std::any_of(list.begin(), list.end(), [edit](const auto& entry) { return entry.second == edit; }))
        return;
    list.emplace_back(fullName, edit);
    m_entered = true;
}

TRecomputeGuard::~TRecomputeGuard()
{
    // A guard that did not enter leaves the entry alone: it belongs to an outer guard whose step
    // is still running.
    if (!m_entered)
        return;
    auto& list = m_masOb.Recomputing;
    const auto it =
        std::find_if(list.begin(), list.end(), [this](const auto& entry) { return entry.second == m_edit; });
    if (it != list.end())
        list.erase(it);
}

namespace {
// The result in the place's own type.
TMValue InPlaceType(const TMValue& result, const TMesto& place)
{
    const qint16 type = place.Value.GetType();
    // A place of unknown type sets no type to convert to, so the result goes in as it is.
    if (result.GetType() == type || type == vtUnknown)
        return result;
    TMValue value;
    value.SetEmpty(type);
    // True becomes 1 for a place that is neither logical nor text. A text place gets the wording
    // of the value through the branch below.
    if (result.GetType() == vtLogical && type != vtText)
        value = type == vtLogical ? TMValue(result.AsBool()) : TMValue(result.AsBool() ? 1 : 0);
    else
        value.SetAsText(result.GetText(), true);
    // The value is rebuilt with the exact numeric type of the place: true for a vtNumber place is
    // TMValue(1) first and vtNumber after this line.
    if (type == vtInteger || type == vtNumber)
        return TMValue(TMValue(value), type);
    return value;
}
}  // namespace

// Evaluates at once only when there is neither a place nor a name, because no change message would
// ever trigger such a formula. In the other cases the first result waits for PlaceChanged.
void TMasEditLogic::SetFormula(const QString& text)
{
    Formula.Setup(text, MasOb);
    if (Place || Formula.DependencyCount() > 0)
        return;
    try {
        const TMValue result = Formula.Evaluate();
        m_view.ShowValue(result);
        m_view.SetHintText(result.GetText());
    } catch (const std::exception& error) {
        m_view.ShowError(error);
    }
}

// Returns whether the view was given a value, not whether that value differs from the one shown
// before.
bool TMasEditLogic::RefreshFromPlace()
{
    if (!Place)
        return false;
    const TTblInfo* info = MasOb ? MasOb->GetTblInfo() : nullptr;
    if (info && MasOb->DataSet && !Place->Name.FieldName.isEmpty() &&
        MasOb->DataSet->FindField(Place->Name.FieldName)) {
        // Fields of this column kind are read again from the data set at each refresh, so the
        // place follows the current row; they count as refreshed without a comparison.
        if (const TTblField* field = info->FindField(Place->Name.FieldName); field && field->ColumnKind == 1) {
            Place->LoadFromField(MasOb->DataSet);
            m_view.ShowValue(Place->Value);
            m_view.SetHintText(Place->Value.GetText());
            return true;
        }
    }
    if (m_view.ShownValue() == Place->Value)
        return false;
    m_view.ShowValue(Place->Value);
    return true;
}

void TMasEditLogic::PlaceChanged(bool changed, const QString& name)
{
    if (name.isEmpty() || !MasOb)
        return;
    TMesto* named = MasOb->FindMesto(name);
    if (!named)
        return;
    // The edit's own place is left out, so a formula that names it is not started again by its own
    // result.
    if (changed && named != Place && Formula.HasFormula() && Formula.IndexOfDependentPlace(named) >= 0) {
        Recompute(*named);
        return;
    }
    if (named == Place)
        m_view.ShowValue(Place->Value);
}

// Takes the changed value into the formula, evaluates, then stores and announces the result. An
// error at any step ends in ShowError, and the steps already done are not taken back.
void TMasEditLogic::Recompute(TMesto& changed)
{
    Formula.UpdateScope(changed);
    // The formula may name its own place too, whose value can have changed since the last
    // evaluation.
    if (Place)
        Formula.UpdateScope(*Place);
    try {
        const TMValue result = Formula.Evaluate();
        if (!Place) {
            m_view.ShowValue(result);
            m_view.SetHintText(result.GetText());
            return;
        }
        // Notify can lead back here through other edits. If A and B depend on each other, A
        // notifies, B recomputes and notifies, and the second entry of A stops at this guard. It
        // must live until both notifications below are done.
        TRecomputeGuard guard(*MasOb, Place->FullName(), this);
        if (!guard.Entered())
            return;
        // When another control is bound to the place, this edit only displays the result and
        // leaves place and data set alone.
        if (Place->Control != m_control) {
            m_view.ShowValue(result);
            return;
        }
        Place->Value = InPlaceType(result, *Place);
        if (TDataSet* dataSet = MasOb->DataSet; dataSet && !Place->Name.FieldName.isEmpty()) {
            // The row has to be in edit or insert state before the field is written. It is not
            // posted here.
            if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                dataSet->Edit();
            Place->WriteToDataSet(dataSet, MasOb, nullptr);
        }
        const QString fullName = Place->FullName();
        m_view.Notify(fullName);
        const QString dotName = Place->Name.GetDotName();
        // Dependents may know the place by the dotted name, so that is announced as well, but not
        // twice when both names are equal.
        if (dotName != fullName)
            m_view.Notify(dotName);
    } catch (const std::exception& error) {
        m_view.ShowError(error);
    }
}

// A text "H0=No rows" gives an unavailable button with the hint "No rows", and "H1=*" an available
// one with the design-time hint. Any other result has no hint and makes the button unavailable
// only when it is empty.
TButtonVerdict JudgeButtonResult(const TMValue& result, const QString& designHint)
{
    TButtonVerdict verdict;
    if (result.GetType() != vtText) {
        verdict.Unavailable = result.IsEmpty();
        return verdict;
    }
    const QString text = result.AsString();
    const bool h0 = text.startsWith(QLatin1String("H0="));
    if (!h0 && !text.startsWith(QLatin1String("H1="))) {
        verdict.Unavailable = result.IsEmpty();
        return verdict;
    }
    verdict.Unavailable = h0;
    verdict.HasHint = true;
    verdict.Hint = text.mid(3).trimmed();
    if (verdict.Hint == QLatin1String("*"))
        verdict.Hint = designHint;
    return verdict;
}

void TMasButtonLogic::SetFormula(const QString& text, bool createdDisabled)
{
    Formula.Setup(text, MasOb);
    // For these two commands Disabled holds the last formula result; for the others it holds the
    // design-time state, which a formula cannot override.
    if (ButtonCommand != bcSave && ButtonCommand != bcFormulaOnly)
        Disabled = createdDisabled;
    try {
        // Only an unavailable result is acted on here; an available one changes neither Disabled
        // nor the widget.
        if (EvaluateFormula()) {
            m_view.SetButtonEnabled(false);
            if (ButtonCommand == bcSave || ButtonCommand == bcFormulaOnly)
                Disabled = true;
        }
    } catch (const std::exception& error) {
        m_view.ShowError(error);
    }
}

bool TMasButtonLogic::EvaluateFormula()
{
    const TButtonVerdict verdict = JudgeButtonResult(Formula.Evaluate(), m_view.DesignHint());
    if (verdict.HasHint)
        m_view.SetHintText(verdict.Hint);
    return verdict.Unavailable;
}

bool TMasButtonLogic::ShouldBeEnabled() const
{
    if (ButtonCommand != bcProcedure)
        return true;
    if (CommandText.isEmpty())
        return false;
    // A text with a carriage return is accepted without a lookup. A text without one must name a
    // procedure known to the runner, and without a runner the button stays disabled.
    if (CommandText.contains(QChar(13)))
        return true;
    IBPActionRunner* runner = TService<IBPActionRunner>::Find();
    return runner && runner->HasProcedure(CommandText);
}

// Evaluates only when the named place is one the formula depends on, then applies the outcome
// according to the button's command.
void TMasButtonLogic::PlaceChanged(bool changed, const QString& name)
{
    bool evaluated = false;
    bool result = false;
    if (!name.isEmpty() && MasOb && Formula.HasFormula()) {
        if (TMesto* named = MasOb->FindMesto(name); named && Formula.IndexOfDependentPlace(named) >= 0) {
            Formula.UpdateScope(*named);
            try {
                result = EvaluateFormula();
                evaluated = true;
            } catch (const std::exception& error) {
                // After an error evaluated stays false, so Disabled keeps the last good result.
                m_view.ShowError(error);
            }
        }
    }
    // A save button reacts to every message, with or without a formula: it is enabled only while
    // something is changed and the last result does not forbid it.
    if (ButtonCommand == bcSave) {
        if (evaluated)
            Disabled = result;
        m_view.SetButtonEnabled(!Disabled && changed);
        return;
    }
    if (!evaluated)
        return;
    if (ButtonCommand == bcFormulaOnly) {
        Disabled = result;
        m_view.SetButtonEnabled(!result);
    } else {
        // A button disabled at design time stays disabled even when the formula finds it
        // available.
        m_view.SetButtonEnabled(!(result || Disabled));
    }
}

bool ParseCheckValues(const QString& binding, qint16 placeType, TMValue& checked, TMValue& unchecked)
{
    if (placeType == vtUnknown)
        return false;
    checked.SetEmpty(placeType);
    unchecked.SetEmpty(placeType);
    // A binding without values means true and false for a logical place; for other types both
    // values stay empty.
    if (!binding.contains(QLatin1Char(';'))) {
        if (placeType == vtLogical) {
            checked = TMValue(true);
            unchecked = TMValue(false);
        }
        return true;
    }
    // "A;1;Yes;0;No" splits into five pieces, of which piece 1 is the checked value and piece 3
    // the unchecked one. A missing piece reads as empty, so the short "A;1" is accepted.
    const QStringList pieces = binding.split(QLatin1Char(';'));
    // An empty piece leaves the empty value of the type.
    if (!pieces.value(1).isEmpty())
        checked.SetAsText(pieces.value(1), true);
    if (!pieces.value(3).isEmpty())
        unchecked.SetAsText(pieces.value(3), true);
    return true;
}

// Of several items with equal values the first is found.
int TChoiceValues::IndexOf(const TMValue& value) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == value)
            return int(i);
    return -1;
}

bool TChoiceBinding::SetValue(const TMValue& value)
{
    // On a wrong type the user has already seen the message, and both LastValue and the place keep
    // their old values. Without a place there is no type to check against.
    if (Place && !CheckChoiceType(value, *Place))
        return false;
    LastValue = value;
    if (Place)
        Place->Value = value;
    return true;
}

bool TChoiceBinding::Refresh(int current, const std::function<void(int)>& select) const
{
    if (!Place)
        return false;
    // The current item is tested before the search, so with duplicate values the selection does
    // not jump to the first of them.
    if (current >= 0 && current < Values.Count() && Values.Item(current) == Place->Value)
        return false;
    const int found = Values.IndexOf(Place->Value);
    select(found);
    return found >= 0;
}

bool ValidateChoice(const TChoiceValues& values, int picked, TMesto& place, TMasOb& masOb, int& chosen)
{
    TValidInfo info;
    if (picked >= 0 && picked < values.Count())
        info.Value = values.Item(picked);
    if (place.Valid)
        ValidateMesto(place.Valid.get(), info, place, masOb);
    // The item is looked up again because the validation may have replaced the value, so chosen
    // can differ from picked. It is set on a refusal too, which lets the caller correct the
    // selection.
    chosen = values.IndexOf(info.Value);
    if (info.Apply && chosen >= 0)
        place.Value = values.Item(chosen);
    return info.Apply;
}

bool ValidateCheck(bool& checkedState, const TMValue& checked, const TMValue& unchecked, TMesto& place,
                   TMasOb& masOb)
{
    TValidInfo info;
    info.Value = checkedState ? checked : unchecked;
    if (place.Valid)
        ValidateMesto(place.Valid.get(), info, place, masOb);
    // Anything the validation leaves other than the checked value counts as unchecked. The state
    // is updated even on a refusal, while the place is not.
    checkedState = info.Value == checked;
    if (info.Apply)
        place.Value = checkedState ? checked : unchecked;
    return info.Apply;
}

bool CheckChoiceType(const TMValue& value, const TMesto& place)
{
    if (value.GetType() == place.Value.GetType())
        return true;
    ShowMessageBox(QStringLiteral("Неверное значение для места"), QString(), 0);
    return false;
}

const QStringList& TConfiguredButtons::Lines(const TReader& reader)
{
    if (m_read)
        return m_lines;
    // Marked as read before the reader runs, so if it raises, later calls return the empty list
    // until Reset.
    m_read = true;
    ++m_reads;
    for (const auto& [alias, list] : reader())
        m_lines.append(alias.trimmed() + QLatin1Char('=') + list.trimmed());
    return m_lines;
}

QStringList TConfiguredButtons::ButtonsOf(const QString& tfAlias, const TReader& reader)
{
    for (const QString& line : Lines(reader)) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq >= 0 && line.left(eq).compare(tfAlias, Qt::CaseInsensitive) == 0) {
            const QString list = line.mid(eq + 1);
            // Splitting an empty text would give one empty name, so a line without buttons returns
            // an empty list instead. "ADD;;DEL" gives three names, the middle one empty.
            return list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
        }
    }
    return {};
}

void TConfiguredButtons::Reset()
{
    m_lines.clear();
    m_read = false;
    m_reads = 0;
}

TConfiguredButtons& GlobalConfiguredButtons()
{
    static TConfiguredButtons buttons;
    return buttons;
}

std::vector<TConfiguredTool> ConfiguredToolsOf(const TTfToolBar& toolBar)
{
    std::vector<TConfiguredTool> tools;
    // A button without a hot key gets an empty shortcut text, which SelectConfiguredTools does not
    // treat as a clash.
    for (const auto& item : toolBar)
        tools.push_back({item->ButtonId, item->Hint, item->Action, item->HideWhenReadOnly,
                         item->HotKey ? ShortCutToText(item->HotKey) : QString()});
    return tools;
}

// The result points into tools, so that vector must outlive it and must not be changed meanwhile.
std::vector<const TConfiguredTool*> SelectConfiguredTools(const QStringList& names,
                                                          const std::vector<TConfiguredTool>& tools,
                                                          bool readOnly, const QStringList& menuShortcuts)
{
    std::vector<const TConfiguredTool*> taken;
    // The copy also collects the shortcuts of the tools taken, so of two tools with the same
    // shortcut the one configured first wins.
    QStringList shortcuts = menuShortcuts;
    for (const QString& name : names) {
        const auto it = std::find_if(tools.begin(), tools.end(), [&name](const TConfiguredTool& tool) {
            return tool.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == tools.end() || it->Procedure.isEmpty() || (it->ChangesData && readOnly))
            continue;
        if (!it->Shortcut.isEmpty() && shortcuts.contains(it->Shortcut, Qt::CaseInsensitive))
            continue;
        if (!it->Shortcut.isEmpty())
            shortcuts.append(it->Shortcut);
        taken.push_back(&*it);
    }
    return taken;
}

void TTotalFold::Add(const TMValue& value)
{
    if (m_kind == 1) {
        m_number += value.AsFloat();
        return;
    }
    const bool larger = m_kind == 4;
    if (value.GetType() == vtDate) {
        m_dates = true;
        const TNullDate date = value.AsDate();
        // For a minimum, the dates 3 May, empty, 7 May end at 7 May; a maximum skips the empty
        // one.
        if (date.IsNull()) {
            // An empty date starts a running minimum anew.
            if (!larger)
                m_date = TMValue();
            return;
        }
        if (m_date.GetType() != vtDate || m_date.AsDate().IsNull() ||
            (larger ? m_date.AsDate() < date : date < m_date.AsDate()))
            m_date = value;
        return;
    }
    const double number = value.AsFloat();
    // The first number is taken whatever its size. Otherwise the maximum of -5 and -3 would remain
    // at the initial 0 instead of -3.
    if (m_first || (larger ? number > m_number : number < m_number))
        m_number = number;
    m_first = false;
}

TMValue TTotalFold::Result() const
{
    // One date value is enough to make the total a date, an empty one if no usable date is left.
    // With no rows at all the result is the number 0.
    if (m_dates) {
        if (m_date.GetType() == vtDate)
            return m_date;
        TMValue empty;
        empty.SetEmpty(vtDate);
        return empty;
    }
    return TMValue(m_number);
}

// With keys A, B, C and the fields A and C, the last key set is C, so B must already hold a value.
// A field that is not a key means the restriction does not fit; an empty field list fits.
bool RestrictionFits(const TRestrictInfo& info, const QStringList& fields)
{
    int last = -1;
    for (const QString& field : fields) {
        int index = -1;
        for (int i = 0; i < info.NumKeyFields && i < TRestrictInfo::MaxKeys; ++i)
            if (info.KeyFields[size_t(i)].compare(field, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        if (index < 0)
            return false;
        last = std::max(last, index);
    }
    // Every key before the last one set here has a value of its own.
    for (int i = 0; i < last; ++i) {
        const QString& key = info.KeyFields[size_t(i)];
        const bool named = std::any_of(fields.begin(), fields.end(), [&key](const QString& field) {
            return key.compare(field, Qt::CaseInsensitive) == 0;
        });
        if (!named && info.KeyVals[size_t(i)].isEmpty())
            return false;
    }
    return true;
}

void RebuildRestriction(TRestrictInfo& info, const QStringList& fields)
{
    info.NumKeyVals = 0;
    const int count = std::min(int(fields.size()), int(TRestrictInfo::MaxKeys));
    // All slots are gone through, not just those in use, so that no name or value of the former
    // restriction remains. Fields beyond MaxKeys are dropped.
    for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
        info.KeyFields[size_t(i)] = i < count ? fields.at(i) : QString();
        info.KeyVals[size_t(i)].clear();
    }
    info.NumKeyFields = count;
}

QString UpdateConditionSegment(QString& condition, const QString& field, const QString& oldText,
                               const TMValue& value)
{
    const QString literal = FmtSQL(value, true);
    // The old text is quoted in the same way as the new literal, so F='a' is found when the new
    // value is 'b', and F=5 when it is 7.
    const bool quoted = literal.startsWith(QLatin1Char('\''));
    const QString oldSegment = field + QLatin1Char('=') + (quoted ? QLatin1Char('\'') + oldText + QLatin1Char('\'') : oldText);
    const QString shown = literal == QLatin1String("' '") ? QStringLiteral(" ") : value.GetText();
    // A null old text means there is no segment to replace, whereas an empty one is still searched
    // for. The display text is returned in either case.
    if (!oldText.isNull() && condition.contains(oldSegment))
        condition.replace(oldSegment, field + QLatin1Char('=') + literal);
    return shown;
}

int SetColumnOverRows(TXTable& table, const QString& fieldName, const TMValue& value)
{
    TField* field = table.FindField(fieldName);
    if (!field || !table.Active())
        return 0;
    // A pending edit is settled before the cursor moves: changes are posted, and an untouched edit
    // or insert is cancelled.
    if (table.State() == dsEdit || table.State() == dsInsert) {
        if (table.Modified())
            table.Post();
        else
            table.Cancel();
    }
    int written = 0;
    table.DisableControls();
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            SetFieldValue(field, value, true);
            table.Post();
            ++written;
        }
    } catch (...) {
        // Only the failing row is cancelled; the rows before it stay posted. The controls must be
        // enabled again before the error goes on.
        if (table.State() == dsEdit)
            table.Cancel();
        table.EnableControls();
        throw;
    }
    // The cursor remains at the end of the rows, since this walk does not save the position as
    // ComputeTotalOverRows does.
    table.EnableControls();
    return written;
}

TMValue ComputeTotalOverRows(TXTable& table, int kind, const QString& fieldName)
{
    TTotalFold fold(kind);
    TField* field = table.FieldByName(fieldName);
    {
        // The position is saved before the walk moves the cursor, and restored only once the
        // controls are enabled again. A failed restore shows a message, and the total is still
        // returned.
        TLocal_SavePos position(&table);
        table.DisableControls();
        try {
            for (table.First(); !table.Eof(); table.Next())
                fold.Add(TMValue(*field));
        } catch (...) {
            table.EnableControls();
            throw;
        }
        table.EnableControls();
        if (!position.Restore())
            ShowMessageBox(QStringLiteral("Не удалось востановить позицию курсора."), QString(), 0);
    }
    return fold.Result();
}
