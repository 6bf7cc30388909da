#pragma once
// The grid of a grid place in a screen form: a table-form grid with its own
// data set and search strip, linked to a master grid of the same form,
// restricted from formulas over places, writing totals into places and
// telling the form of every change of its data.
#include "screenforms/MasGrid.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "screenformswin/BoundControlsQt.h"
#include "tableformswin/TfCtl.h"

#include <memory>

class QMenu;
class TPrefixSearchPanel;
class TTfInfo;
class TXDBGrid;
class TXTable;

class TMasGrid : public TTfCtl,
                 public IMasGridControl,
                 public IMestoControl,
                 public IMasGridView,
                 public IPlaceMessageTarget {
    Q_OBJECT

public:
    // The place's bound control becomes the grid.
    TMasGrid(TMesto* place, TMasOb* masOb, QWidget* parent = nullptr);
    ~TMasGrid() override;
    // Becomes the place's bound control.
    void SetPlace(TMesto* place);
    TMesto* Place() const { return m_place; }

    // The table form the grid shows; its restriction is the one the
    // formulas fill. The data set takes the form's table.
    void SetTfInfo(std::unique_ptr<TTfInfo> info);
    TTfInfo* TfInfo() const { return Info(); }
    // Opens the data set: the master link first, then the table form's own
    // step (DoOpen); the search strip is made on the first opening.
    void Open();
    // The configured commands of the table form into the local menu.
    void AddConfiguredCommands();

    TMasGridLogic Logic;
    TPrefixSearchPanel* SearchPanel() const { return m_search; }
    QMenu* LocalMenu() const { return PopupMenu(); }

    // IMasGridControl
    TXTable* Table() const override { return DataSet(); }
    bool Active() const override;
    void Activate() override { Open(); }
    IMasGridControl* MasterGrid() const override { return Logic.MasterGrid(); }
    IPlaceForm* Form() const override;
    TMasOb* Places() const override { return m_masOb; }
    void Refresh() override;
    TMasGridLogic* GridLogic() override { return &Logic; }
    // IMestoControl
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString& fullName) override { NotifyForm(fullName); }
    // IMasGridView
    void NotifyForm(const QString& name) override;
    void ShowError(const std::exception& error) override;
    bool Showing() const override { return isVisible(); }
    bool DeferWhileLocked(const std::function<void()>& work) override;
    void OpenDeferredGrid(IMasGridControl& grid) override;
    // IPlaceMessageTarget: never answers, so the others see the message too.
    bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) override;

protected:
    // The strip a screen form's grid searches with.
    TPrefixSearchPanel* CreateSearchPanel() override;
    // The table form's own opening step.
    void DoOpen() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving the grid posts a pending record when the grid asks for it.
    void DoExit();

    TMesto* m_place;
    TMasOb* m_masOb;
    TPrefixSearchPanel* m_search = nullptr;
};
