#pragma once
// The running screen form: the interpreter builds a window of bound controls
// from a stored form stream; each element becomes an interpreted control
// over its platform control.
#include "controls/KGetForm.h"
#include "screenforms/FormInterpr.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <map>
#include <memory>
#include <vector>

class TFormInterpr;
class IPlaceMessageTarget;
class TMasButton;
class TMasGrid;
class QTabWidget;
class QIODevice;
class QKeyEvent;
class TInsList;

// The record the validation and save hooks get: the first byte says
// accepting (or success), the second allows (or notifies).
struct THookRecord {
    bool First = true;
    bool Second = true;
    TMasOb* MasOb = nullptr;
};

// The window of a running screen form; owns its own copy of the places.
class TInterpForm : public TKGetForm, public IPlaceForm {
    Q_OBJECT
public:
    TInterpForm(TFormInterpr* interpreter, bool testMode, const TMasOb& masOb);
    ~TInterpForm() override;

    TMasOb& MasOb() { return *m_masOb; }
    TFormInterpr* Interpreter() const { return m_interpreter; }
    bool TestMode() const { return m_testMode; }
    // A bound control that takes the form's place messages.
    void AddMessageTarget(IPlaceMessageTarget* target) { m_targets.push_back(target); }

    // IPlaceForm
    void PerformMessage(quint32 message, qintptr wParam, const QString& name) override;
    bool IsScreenForm() const override { return true; }
    bool IsInputForm() const override { return false; }
    bool IsReadOnly() const override { return ReadOnly; }
    void SetViewMode(const QString& reason) override;
    void SaveData() override { SaveData(true, true); }
    void PrintDocument() override;
    void OpenDeferredGrid(IMasGridControl& grid) override;

    // Saves the record's changes (or discards them) and tells the controls.
    void SaveData(bool save, bool notify);
    void SetModified(bool value);
    void FormShow();
    void FormActivate();
    bool FormValid();
    bool FormVCancel();
    // A page control showed another page: deferred grids on it open.
    void PageChanged(QTabWidget* pages);

    bool Modified = true;
    // Something was entered or changed since the form was built: a new
    // record's window starts modified with nothing in it yet.
    bool DataChanged = false;
    bool ReadOnly = false;
    QString EventProcedure;
    // Buttons that view mode disables.
    std::vector<QPointer<TMasButton>> ViewModeButtons;

protected:
    bool DoValid() override { return FormValid(); }
    bool DoVCancel() override { return FormVCancel(); }
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // An external event runs the form's procedure for such events.
    bool event(QEvent* event) override;

private:
    // The first button among the window's own children that accepts or
    // saves, when its formula forbids saving.
    bool SavingForbidden() const;
    // F1 and F8; true when taken.
    bool FormKeyDown(const QKeyEvent& event);
    // A control's hint under its bottom edge; none for the window itself and
    // for a control that holds controls. True when the event is answered.
    bool ShowControlHint(QWidget* control);
    void PositionRecord();

    TFormInterpr* m_interpreter;
    bool m_testMode;
    std::unique_ptr<TMasOb> m_masOb;
    std::vector<IPlaceMessageTarget*> m_targets;
    bool m_shown = false;
    bool m_externalEventBusy = false;
};

// One element of the running form over its platform control.
class TFICtl : public TFormCtl {
public:
    TFICtl(const QString& name, TFormInterpr& interpreter, QWidget* control);

    void CreateControl(const QString&) override {}
    void SetBounds(const TFWRect& bounds) override;
    void SetVisible(bool visible) override;
    void ApplyProperty(const TPropValue& value) override;
    QWidget* GetControl() const { return m_control; }

protected:
    // Property 26: the binding text.
    virtual void Bind(const QString&) {}
    virtual void SetText(const QString& text);
    // Property 32: an empty text takes the window's font.
    virtual void SetFontText(const QString& text);
    TInterpForm& Window() const;
    TFormInterpr& m_interpreter;
    QPointer<QWidget> m_control;
};

class TFIWinCtl : public TFICtl {
public:
    TFIWinCtl(const QString& name, TFormInterpr& interpreter, QWidget* control);
    bool IsWindowless() const override { return false; }
    void ApplyProperty(const TPropValue& value) override;
    // Where children on the page go; none here.
    virtual QWidget* GetPageParent(const TParentProp&) { return nullptr; }
};

class TFICtls : public TCreateCtls {
public:
    explicit TFICtls(TFormInterpr& interpreter) : m_interpreter(interpreter) {}

    void AddElement(TCreateCtl* element) override { m_items.emplace_back(element); }
    TCreateCtl* GetElement(int index) const override { return m_items[size_t(index)].get(); }
    int GetCount() const override { return int(m_items.size()); }

    TCreateCtl* CreateEdit(const QString& name) override;
    TCreateCtl* CreateButton(const QString& name) override;
    TCreateCtl* CreatePages(const QString& name) override;
    TCreateCtl* CreateGroup(const QString& name) override;
    TCreateCtl* CreateLabel(const QString& name) override;
    TCreateCtl* CreateShape(const QString& name) override;
    TCreateCtl* CreateCheckBox(const QString& name) override;
    TCreateCtl* CreateRadioGroup(const QString& name) override;
    TCreateCtl* CreateComboBox(const QString& name) override;
    TCreateCtl* CreateImage(const QString& name) override;
    TCreateCtl* CreateGrid(const QString& name) override;

private:
    TFormInterpr& m_interpreter;
    std::vector<std::unique_ptr<TCreateCtl>> m_items;
};

// The grid of a grid place: its table form, its master and whether it
// waits for its page.
class TFICtlGrid : public TFIWinCtl {
public:
    TFICtlGrid(const QString& name, TFormInterpr& interpreter, TMasGrid* grid);
    ~TFICtlGrid() override;
    void ApplyProperty(const TPropValue& value) override;
    void AfterProperties() override;

    TMasGrid* Grid() const;
    TMesto* Place() const;
    // Loads the table form of the alias into the grid.
    void SetTfAlias(const QString& alias);
    // Opens the grid or runs its place's validation; errors go to show.
    void OpenGrid(bool applyingValidation, const std::function<void(const std::exception&)>& show);
    // The steps after opening: marked rows, configured buttons, the data
    // set's events.
    void AfterOpen();
    bool ParentShowing() const;

    QString PlaceName;
    QString TfAlias;
    bool AllowMarking = false;
    bool ReadOnlyData = false;
    // Opens only when its page shows.
    bool OnItsPage = false;
    bool Deferred = false;
    bool Failed = false;

private:
    QPointer<TMasGrid> m_grid;
    bool m_eventsInstalled = false;
};

class TFormInterpr : public IFormBuildHost {
public:
    TFormInterpr(TMasOb& masOb, bool testMode);
    ~TFormInterpr() override;

    // Loads the form of the alias from the form store and builds it; false
    // after showing the error.
    bool LoadForm(const QString& alias, bool viewOnly);
    // Builds the window from a form stream; false after showing the error.
    bool ReadForm(QIODevice& stream);
    bool ReadForm(QByteArrayView data);
    bool BuildControls(TFWReader& reader);
    // Runs the window modally: the log entry, the layout, the hooks.
    int Execute(bool newRecord, bool maximised);
    void LoadLayout();
    void SaveLayout();
    // The window's client area changed: anchored controls follow.
    void Resized();
    bool HasDialogBorder() const { return m_dialogBorder; }

    TInterpForm* Window() const { return m_window.get(); }
    TFICtl* FindFICtl(const QWidget* control) const;
    // The interpreted control of the element name; null when none.
    TFICtl* FindByName(const QString& name) const;
    const TFormSizeLimits& Limits() const { return m_limits; }
    // Puts the control in the tab chain of its parent at the position.
    void SetTabOrder(QWidget* control, int order);

    QString CaptionOverride;
    QString Alias;
    bool Activated = false;
    // The grids of grid places, masters first once the window activated.
    std::vector<TFICtlGrid*> Grids;
    TFICtlGrid* FindGrid(const IMasGridControl& grid) const;
    TMasOb& MasOb() const { return m_masOb; }

    // The hooks: validation and save get the record, print, first
    // activation and page change the interpreter (and the pages).
    std::function<void(THookRecord&)> ValidationHook;
    std::function<void(THookRecord&)> SaveHook;
    std::function<void(TFormInterpr&)> PrintHook;
    std::function<void(TFormInterpr&)> FirstActivationHook;
    std::function<void(TFormInterpr&, QTabWidget*)> PageChangeHook;
    std::function<void(TFormInterpr&, int)> NavigationHook;

    // IFormBuildHost
    void PlaceControl(TCreateCtl& control, TCreateCtl* container, const TParentProp& page) override;
    void OpenPage(TCreateCtl& container, const TParentProp& page) override;
    bool HoldsChildren(TCreateCtl& control) override;
    void ShowPropertyError(const QString& text) override;

private:
    void ChainTabOrder();
    QWidget* TabOwner(QWidget* parent) const;
    void DefaultPrint();
    void ResizeChildren(QWidget* parent, qint32 dx, qint32 dy);

    TMasOb& m_masOb;
    bool m_testMode;
    std::unique_ptr<TFICtls> m_ctls;
    std::unique_ptr<TInterpForm> m_window;
    TFormSizeLimits m_limits;
    qint32 m_clientWidth = 0;
    qint32 m_clientHeight = 0;
    bool m_dialogBorder = true;
    // The tab chain of each parent, in order.
    std::map<QWidget*, std::vector<QWidget*>> m_tabChains;
    QHash<const QWidget*, TFICtl*> m_byWidget;
};

// View mode of a running screen form, once per window: the caption takes
// the suffix (" (просмотр)" when blank), edits become read-only and grey,
// other controls and the buttons go disabled; "HELP" and buttons marked to
// stay usable keep working, "Изменить" of "SHOW_SF" becomes "Просмотр".
void SetScreenFormViewMode(TInterpForm* form, const QString& suffix);
void SetScreenFormViewMode(TFormInterpr& interpreter, const QString& suffix);
