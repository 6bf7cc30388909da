/*
 * Connects code that knows only a data set or a plain QObject with the table control, grid or
 * window behind it. Two static objects implement the two services, which are available from
 * RegisterUsedObjectForms until ReleaseUsedObjectForms. Controls are not recorded anywhere: they
 * are searched for by data set among the application's widgets on each request.
 */
#include "tableformswin/UsedObjectForms.h"

#include "controls/XDBGrid.h"
#include "procedures/BPError.h"
#include "procedures/BPUsedObject.h"
#include "screenforms/PlaceControls.h"
#include "tableforms/MarkedRowFunctions.h"
#include "tableforms/TfCom.h"
#include "tableformswin/GroupTreePane.h"
#include "tableformswin/TfCtl.h"
#include "tableformswin/TfTreeForm.h"
#include "tableformswin/TfWndForm.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QPointer>

namespace {

// Compares addresses, and the first match wins. The null check matters because a control with no
// data set would otherwise match a null argument.
TTfCtl* FindControl(const TDataSet* dataSet)
{
    if (!dataSet)
        return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* control = qobject_cast<TTfCtl*>(widget); control && control->DataSet() == dataSet)
            return control;
    return nullptr;
}

// One control at a time: the used object asks and acts within one call.
class TControlView : public IUsedTableControl {
public:
    // QPointer becomes null when the control is destroyed, so the methods below then answer false
    // or null instead of using a dead widget.
    QPointer<TTfCtl> Control;
    bool ControlActive() const override { return Control && Control->Active(); }
    TTfInfo* ControlInfo() const override { return Control ? Control->Info() : nullptr; }
    TXTable* ControlTable() const override { return Control ? Control->DataSet() : nullptr; }
    bool HasForeignScreenFormHandler() const override { return Control && bool(Control->OnCallScrForm()); }
    void CallScreenFormHandler() override
    {
        if (!Control)
            return;
        // The handler may close the control; it runs from a copy.
        const std::function<void(QObject*)> handler = Control->OnCallScrForm();
        // Calling an empty std::function throws, so HasForeignScreenFormHandler must have answered
        // true first.
        handler(Control.data());
    }
    bool HolderReadOnly() const override
    {
        // A top-level window that is no IPlaceForm, or is not a screen form, counts as not
        // read-only.
        auto* form = Control ? dynamic_cast<IPlaceForm*>(Control->window()) : nullptr;
        return form && form->IsScreenForm() && form->IsReadOnly();
    }
};

class TUsedObjectForms : public IUsedObjectForms {
public:
    QObject* TableGrid(const TDataSet* dataSet) override
    {
        if (TTfCtl* control = FindControl(dataSet))
            return control->Grid();
        // With no control on the data set, the grid comes from the table's owner form; another
        // kind of data set, or a table without an owner form, gives null.
        const auto* table = dynamic_cast<const TXTable*>(dataSet);
        return table && table->OwnerForm ? table->OwnerForm->Grid.data() : nullptr;
    }
    void ShowMemoEditor(QObject* grid, const QString& column) override
    {
        if (auto* g = qobject_cast<TXDBGrid*>(grid))
            g->ShowMemoEditor(column, 0);
    }
    void ShowSlaveForm(QObject* grid, TTfToolItem& button, bool modal) override
    {
        // Climbs from the grid itself to the nearest enclosing table-form window; a null grid, or
        // one outside such a window, ends in the error below.
        for (QObject* o = grid; o; o = o->parent())
            if (auto* window = qobject_cast<TTfWndForm*>(o)) {
                window->OpenSlaveForm(&button, modal);
                return;
            }
        RaiseFuncError(QStringLiteral("Метод ShowDetail можно вызывать только для открытой табличной формы"));
    }
    bool RefreshTree(QObject* window) override
    {
        auto* tree = qobject_cast<TTfTreeForm*>(window);
        if (!tree || !tree->Pane())
            return false;
        tree->Pane()->RefreshTree();
        return true;
    }
    IUsedTableControl* ControlOf(const TDataSet* dataSet) override
    {
        // The one view is re-aimed by each call: after ControlOf(a) and then ControlOf(b), the
        // pointer from the first call answers for b.
        m_view.Control = FindControl(dataSet);
        return m_view.Control ? &m_view : nullptr;
    }

private:
    TControlView m_view;
};

TUsedObjectForms g_forms;

class TControlMarkedRows : public IControlMarkedRows {
public:
    TInsList* MarkedRows(const TDataSet* dataSet) override
    {
        TTfCtl* control = FindControl(dataSet);
        return control ? control->MarkedRows() : nullptr;
    }
    void RepaintGrid(const TDataSet* dataSet) override
    {
        TTfCtl* control = FindControl(dataSet);
        // The cells are painted on the viewport, so that is what gets updated; the repaint is
        // queued, not immediate.
        if (control && control->Grid())
            control->Grid()->viewport()->update();
    }
};

TControlMarkedRows g_controlMarks;

}  // namespace

void RegisterUsedObjectForms()
{
    TService<IUsedObjectForms>::Register(&g_forms);
    TService<IControlMarkedRows>::Register(&g_controlMarks);
}

void ReleaseUsedObjectForms()
{
    TService<IControlMarkedRows>::Unregister(&g_controlMarks);
    TService<IUsedObjectForms>::Unregister(&g_forms);
}
