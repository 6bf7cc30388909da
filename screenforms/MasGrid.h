#pragma once
// What the grid of a grid place decides apart from its widget: the link to
// a master grid of the same form, key restrictions and column values from
// formulas over other places, totals written into places, and the
// announcement of every change of its data to the rest of the form.
#include "common/MValue.h"
#include "tableforms/KeyTable.h"
#include "tables/RestrictInfo.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class IMasGridControl;
class TDataSet;
class TMasOb;
class TMesto;
class TPlaceFormula;
class TXTable;

// What the grid's logic asks of its widget and form.
class IMasGridView {
public:
    virtual ~IMasGridView() = default;
    // PlaceChangedMessage with flag 1 and the name (empty: none) to the form.
    virtual void NotifyForm(const QString& name) = 0;
    virtual void ShowError(const std::exception& error) = 0;
    virtual bool Showing() const { return true; }
    // True when a procedure holds the form: the work is filed for later.
    virtual bool DeferWhileLocked(const std::function<void()>& work)
    {
        (void)work;
        return false;
    }
    // The form opens a grid whose opening it deferred.
    virtual void OpenDeferredGrid(IMasGridControl& grid) { (void)grid; }
};

// Kinds of the totals list.
constexpr int gtSum = 1;
constexpr int gtProcedure = 2;
constexpr int gtSqlProcedure = 3;
constexpr int gtMaximum = 4;
constexpr int gtMinimum = 5;

class TMasGridLogic {
public:
    TMasGridLogic(IMasGridView& view, IMasGridControl& control, TMesto* place, TMasOb* masOb, TXTable& table);
    ~TMasGridLogic();
    TMasGridLogic(const TMasGridLogic&) = delete;
    TMasGridLogic& operator=(const TMasGridLogic&) = delete;

    // Pairs of lines: field name, formula over places.
    void SetRestrictionFormulas(const QStringList& pairs);
    const QStringList& RestrictionFormulas() const { return m_restrictions; }

    bool HasMasterLink() const { return !MasterPlace.isEmpty() && !MasterLink.isEmpty(); }
    // The master grid named by MasterPlace; null when the place has no grid.
    IMasGridControl* MasterGrid() const;
    void SetupMasterLink();
    // The opening step: the master link (unless the current record is still
    // on the server), the data set, the restriction in force.
    void Open();
    // On a detail: its rows take the master's key values being written.
    void PropagateMasterKeys();
    void OpenDetails();
    void SyncDetails();

    // The handlers of the data set's events, the previous ones kept and
    // called; given back when the grid goes.
    void InstallEvents();
    void AfterPost();
    void AfterDelete();
    void BeforePostCheck();
    void NotifyChanged();

    void ComputeTotals();
    void ApplyRestrictions();
    // A place-changed message with a name: columns fed by the place, then
    // the restrictions over it and the totals.
    void PlaceMessage(const QString& name);
    void PlaceChanged(const TMesto& place);
    void SetColumnFromPlace(int index, const TMValue& value);
    void ValidatePlace();
    void MarkColumn(int index);
    bool IsColumnMarked(int index) const;
    // Every row of the table, past the master link, gets a new number from
    // the table's generator and follows its master's renumbering; the old
    // and new keys stay in Keys for the grid's own details.
    void RenumberKeys();

    TMesto* Place;
    TMasOb* MasOb;
    TXTable& Table;
    // The restriction of the grid's table-form description (its own copy
    // when it has none), and the two the control keeps.
    TRestrictInfo* FormRestrict;
    TRestrictInfo RestrictInfo;
    TRestrictInfo HRestrictInfo;
    // Triples of lines: kind, expression, place name.
    QStringList Totals;
    QString MasterPlace;
    QString MasterLink;
    bool DataChanged = false;
    bool NotifyPending = false;
    // Filled by procedures: column fields, their values as text, and the
    // places that feed them ("+" none).
    QStringList ColumnFields;
    QStringList ColumnValues;
    QStringList ColumnPlaces;
    QString ConditionText;
    // Leaving the grid posts its pending record.
    bool PostOnExit = false;
    // A procedure wrote the grid's record ("SQLPost", "Posted").
    bool Posted = false;
    // The keys of the last renumbering, old beside new.
    TKeyTable Keys;

private:
    template <class F>
    void ForEachDetail(F&& step);
    void ApplyToTable();
    void AfterChange(const std::function<void(TDataSet*)>& previous, TDataSet* dataSet);

    IMasGridView& m_view;
    IMasGridControl& m_control;
    QStringList m_restrictions;
    std::vector<std::unique_ptr<TPlaceFormula>> m_formulas;
    QStringList m_marks;
    TRestrictInfo m_ownRestrict;
    bool m_installed = false;
    std::function<void(TDataSet*)> m_previousAfterPost;
    std::function<void(TDataSet*)> m_previousAfterDelete;
    std::function<void(TXTable*)> m_previousCheck;
};
