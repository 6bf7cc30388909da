#pragma once
// What the bound controls of a screen form decide, apart from their
// widgets: formulas over other places and whom they depend on, the button's
// availability, the values of check boxes and choice lists, and the
// configured commands of grids. The widgets hand their look to a view.
#include "common/MValue.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TEvaluate;
class TEvIdsBF;
class TMasOb;
class TMesto;
class IMestoControl;
class TRestrictInfo;
class TXTable;

// A formula over places: the names it uses, its evaluator and the scope of
// constants holding the places' values.
class TPlaceFormula {
public:
    TPlaceFormula();
    ~TPlaceFormula();
    TPlaceFormula(const TPlaceFormula&) = delete;
    TPlaceFormula& operator=(const TPlaceFormula&) = delete;

    void AddDependency(const QString& name) { m_deps.append(name.toUpper()); }
    QString GetDependency(int index) const { return m_deps.value(index); }
    int DependencyCount() const { return int(m_deps.size()); }
    // The first name that names the place by its first or second name; -1.
    int IndexOfDependentPlace(const TMesto* place) const;
    int FindDependency(const QString& text) const { return int(m_deps.indexOf(text)); }

    // Parses the text, records the names it uses and gives each one that is
    // a place of the array a constant of the place's value.
    void Setup(const QString& text, TMasOb* masOb);
    bool HasFormula() const { return m_evaluator != nullptr; }
    // The constants of the place's names take its value.
    void UpdateScope(const TMesto& place);
    // Evaluates; an error raises.
    TMValue Evaluate();

private:
    QStringList m_deps;
    std::unique_ptr<TEvaluate> m_evaluator;
    TEvIdsBF* m_scope = nullptr;  // owned by the evaluator
};

// The formula edits of an array being recomputed now: an edit met again
// within its own step is not recomputed (formulas depending on each other).
class TRecomputeGuard {
public:
    TRecomputeGuard(TMasOb& masOb, const QString& fullName, const void* edit);
    ~TRecomputeGuard();
    TRecomputeGuard(const TRecomputeGuard&) = delete;
    TRecomputeGuard& operator=(const TRecomputeGuard&) = delete;
    // False when the edit was already in the list.
    bool Entered() const { return m_entered; }

private:
    TMasOb& m_masOb;
    const void* m_edit;
    bool m_entered = false;
};

// What an edit's logic asks of its widget.
class IMasEditView {
public:
    virtual ~IMasEditView() = default;
    virtual TMValue ShownValue() const = 0;
    virtual void ShowValue(const TMValue& value) = 0;
    virtual void SetHintText(const QString& hint) = 0;
    virtual void ShowError(const std::exception& error) = 0;
    // PlaceChangedMessage with 1 and the name to the form holding the edit.
    virtual void Notify(const QString& name) = 0;
};

class TMasEditLogic {
public:
    TMasEditLogic(IMasEditView& view, IMestoControl* control, TMesto* place, TMasOb* masOb)
        : Place(place), MasOb(masOb), m_view(view), m_control(control)
    {
    }
    // The formula set-up; an edit without place or names shows the result once.
    void SetFormula(const QString& text);
    bool RefreshFromPlace();
    void PlaceChanged(bool changed, const QString& name);

    TPlaceFormula Formula;
    TMesto* Place;
    TMasOb* MasOb;

private:
    IMasEditView& m_view;
    IMestoControl* m_control;
    void Recompute(TMesto& changed);
};

// Button commands.
constexpr quint16 bcNone = 0;
constexpr quint16 bcFormulaOnly = 1;
constexpr quint16 bcCancel = 2;
constexpr quint16 bcSave = 107;
constexpr quint16 bcValidate = 108;
constexpr quint16 bcPrint = 109;
constexpr quint16 bcProcedure = 110;

class IMasButtonView {
public:
    virtual ~IMasButtonView() = default;
    virtual void SetButtonEnabled(bool enabled) = 0;
    // An empty hint switches the hint off.
    virtual void SetHintText(const QString& hint) = 0;
    virtual QString DesignHint() const = 0;
    virtual void ShowError(const std::exception& error) = 0;
};

// Whether a formula result makes a button unavailable; "H0=" and "H1="
// texts also give the hint ("*" the design-time one).
struct TButtonVerdict {
    bool Unavailable = true;
    bool HasHint = false;
    QString Hint;
};
TButtonVerdict JudgeButtonResult(const TMValue& result, const QString& designHint);

class TMasButtonLogic {
public:
    TMasButtonLogic(IMasButtonView& view, TMesto* place, TMasOb* masOb) : Place(place), MasOb(masOb), m_view(view) {}
    // Set-up and first evaluation; createdDisabled is the design-time state.
    void SetFormula(const QString& text, bool createdDisabled);
    // True: unavailable. An error raises.
    bool EvaluateFormula();
    // Command 110 by its procedure text; every other command enabled.
    bool ShouldBeEnabled() const;
    void PlaceChanged(bool changed, const QString& name);

    quint16 ButtonCommand = bcNone;
    QString CommandText;
    bool Disabled = false;
    TPlaceFormula Formula;
    TMesto* Place;
    TMasOb* MasOb;

private:
    IMasButtonView& m_view;
};

// The checked and unchecked values of a check box from its binding text
// ("PLACE;checked;caption;unchecked;caption"); false when the place's type
// is unknown and nothing changed.
bool ParseCheckValues(const QString& binding, qint16 placeType, TMValue& checked, TMValue& unchecked);

// The item values of a radio group or combo box.
class TChoiceValues {
public:
    void Add(const TMValue& value) { m_values.push_back(value); }
    int Count() const { return int(m_values.size()); }
    const TMValue& Item(int index) const { return m_values.at(size_t(index)); }
    int IndexOf(const TMValue& value) const;
    void Clear() { m_values.clear(); }

private:
    std::vector<TMValue> m_values;
};

// A radio group's or combo box's place and item values.
class TChoiceBinding {
public:
    TChoiceBinding(TMesto* place, TMasOb* masOb) : Place(place), MasOb(masOb) {}
    // Checks the type, then the place takes the value directly.
    bool SetValue(const TMValue& value);
    // Selects, through select, the item of the place's value (-1 none) unless
    // the current one holds it; whether an item was selected.
    bool Refresh(int current, const std::function<void(int)>& select) const;

    TChoiceValues Values;
    TMValue LastValue;
    TMesto* Place;
    TMasOb* MasOb;
};

// Validates the item the user picked through the place's validation action
// (none: taken as it is); chosen gets the item whose value the validation
// left (-1 none). When it holds and an item is chosen the place gets its
// value; false when the validation refused.
bool ValidateChoice(const TChoiceValues& values, int picked, TMesto& place, TMasOb& masOb, int& chosen);
// The same for a check box: the proposed state in, the validated out.
bool ValidateCheck(bool& checkedState, const TMValue& checked, const TMValue& unchecked, TMesto& place,
                   TMasOb& masOb);

// The value a choice control gives the place: "Неверное значение для места"
// for one of another type than the place's.
bool CheckChoiceType(const TMValue& value, const TMesto& place);

// The lines "ALIAS=BUTTON;BUTTON" of "CFG_BUTTONS", read once per run.
class TConfiguredButtons {
public:
    // The rows of the stored query, as (alias, list) pairs.
    using TReader = std::function<std::vector<std::pair<QString, QString>>()>;
    // Reads on first use; a failed read raises once and is not repeated.
    const QStringList& Lines(const TReader& reader);
    // The names configured for the alias (the first line of it, any case);
    // empty pieces kept.
    QStringList ButtonsOf(const QString& tfAlias, const TReader& reader);
    int Reads() const { return m_reads; }
    void Reset();

private:
    QStringList m_lines;
    bool m_read = false;
    int m_reads = 0;
};
TConfiguredButtons& GlobalConfiguredButtons();

// A tool button as the configured commands see it.
struct TConfiguredTool {
    QString Name;
    QString Caption;
    QString Procedure;
    bool ChangesData = false;
    QString Shortcut;
};
class TTfToolBar;
// The tool buttons of a table form as the configured commands see them
// (the button hidden while read-only is the one that changes data).
std::vector<TConfiguredTool> ConfiguredToolsOf(const TTfToolBar& toolBar);

// The tools the grid offers, in the configured order: known, with a
// procedure, not changing data on a read-only grid, and with no shortcut
// the menu has already.
std::vector<const TConfiguredTool*> SelectConfiguredTools(const QStringList& names,
                                                          const std::vector<TConfiguredTool>& tools,
                                                          bool readOnly, const QStringList& menuShortcuts);

// Totals over a grid's rows: 1 sum, 4 maximum, 5 minimum.
class TTotalFold {
public:
    explicit TTotalFold(int kind) : m_kind(kind) {}
    void Add(const TMValue& value);
    TMValue Result() const;

private:
    int m_kind;
    bool m_first = true;
    bool m_dates = false;
    double m_number = 0;
    TMValue m_date;
};

// A total of kind 1, 4 or 5 over the field in every row of the data set;
// the position comes back afterwards ("Не удалось востановить позицию
// курсора." when it cannot).
TMValue ComputeTotalOverRows(TXTable& table, int kind, const QString& fieldName);

// Whether a grid's restriction stays for the fields its formulas set, or
// is rebuilt from them (key values emptied).
bool RestrictionFits(const TRestrictInfo& info, const QStringList& fields);
void RebuildRestriction(TRestrictInfo& info, const QStringList& fields);

// A column set from a place: every row the grid's data set shows (its
// restriction and master link already applied) gets the value, row by row;
// never the whole table. The number of rows written.
int SetColumnOverRows(TXTable& table, const QString& fieldName, const TMValue& value);

// The segment FIELD=old of a condition text becomes FIELD=literal; the
// literal through FmtSQL. Returns the display text of the value.
QString UpdateConditionSegment(QString& condition, const QString& field, const QString& oldText,
                               const TMValue& value);
