#pragma once
// The component through which a window or module takes part in the table
// forms of an alias or a table type: it registers with the table-form
// catalogue, which finds it when such a form opens and binds it to the
// form's window.
#include "common/Service.h"
#include "platform/db/DataSet.h"
#include "tables/RestrictInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSet;
class TTfInfo;
class TTfMan;
class TXTable;
class TCondItem;
class TSelVals;

// The user's access to a table form, lent by the access rights: 0 in no
// menu item, 2 allowed, 4 read only, 6 refused; bit 0 asks for record
// authorisation. Without it every form is allowed.
class ITableFormAccess {
public:
    static QString ServiceName() { return QStringLiteral("Права на табличные формы"); }
    static constexpr bool Optional = true;
    virtual ~ITableFormAccess() = default;
    virtual int GetTableFormAccess(const QString& alias) = 0;
    // True, after its refusal message, for an access of 6 or more.
    virtual bool ShowTableFormRefused(int access, const QString& caption) = 0;
};

class QObject;
class TField;
class EDatabaseError;

// What a table-form window (or reference-book window) offers its component;
// the window implements it beside its widget base.
class TInsList;

class ITfComWindow {
public:
    virtual ~ITfComWindow() = default;
    // True for a reference-book window.
    virtual bool IsLookupWindow() const { return false; }
    // The sort state shown after the restriction changed.
    virtual void UpdateSortState() {}
    // The screen-form command and tool button (table-form windows only).
    virtual void EnableScreenFormCommand(bool) {}
    virtual void PrintGridReport() {}
    // The control of the tool button of that name, or null.
    virtual QObject* ToolButton(const QString&) { return nullptr; }
    // The return to the master window: a child of the main window stays
    // and the master comes to the front; any other closes as cancelled.
    virtual bool IsMdiChild() const { return true; }
    virtual void CloseCancelled() {}
    virtual void ShowInFront() {}
    // Whether the window may close now (its own questions asked).
    virtual bool CanClose() { return true; }
    // The data set the window shows, for the refresh of changed tables.
    virtual TDataSet* ShownDataSet() const { return nullptr; }
    // The window's own refresh command ("Обновить"; Ctrl+R of a lookup).
    virtual void RefreshByMenu() {}
    // The window's marked rows, null without; the grid shows changed marks.
    virtual TInsList* MarkedRowList() const { return nullptr; }
    virtual void RepaintGrid() {}
};

// What a deletion asks of the user: 0 ask, 1 delete without asking, 2 refuse.
enum class TMRMode { Ask = 0, Delete = 1, Refuse = 2 };

class TTfCom : public QObject {
public:
    // A primary component: it registers when loaded and may serve several
    // windows at once.
    explicit TTfCom(QObject* owner = nullptr);
    ~TTfCom() override;
    TTfCom(const TTfCom&) = delete;
    TTfCom& operator=(const TTfCom&) = delete;

    // A copy for one more window of the form: same owner, settings and
    // events (except SlaveDestroy), unbound, never registered.
    static TTfCom* CreateCopy(const TTfCom& source);
    // The end of loading: a primary component registers with the program's
    // catalogue.
    void Loaded();

    QString TfAlias;  // the alias served; a "*" ends a prefix ("DOC*")
    QString TblType;  // the table type served when no component serves the alias
    bool MultiForm = false;    // every opening works on a copy
    bool NoLookupMode = false; // passed over by reference-book windows
    bool NoCloseTable = false; // the data set stays when the window goes
    bool EmptyFieldValid = false;
    QPointer<QObject> Window;  // the window the component is bound to
    QPointer<QObject> PopupMenu;
    TRestrictInfo RestrictInfo;

    // Set when bound to a window: the rights check and OnInit run once when
    // the form is next laid over a data set.
    bool FirstConfig = false;
    bool MadeAsCopy = false;         // made as a copy of another component
    bool ServesLookupWindow = false; // serves a reference-book window
    bool AbortOpen = false;          // set by OnInit: the window is not opened
    bool InInit = false;
    QString ViewModeReason;
    QString WindowOptions;
    bool EditInOwnDataSet = false;
    bool OwnScreenForms = false;
    bool EditingFromLookup = false;
    bool ShowTreeChoice = true;
    bool FormCloseBeforeTable = false;
    // The data set and the form description it configured last.
    TXTable* Table = nullptr;
    TTfInfo* TfInfo = nullptr;
    QPointer<QObject> Grid;

    // ---- events
    std::function<void(TTfCom*)> OnInit;
    std::function<void(TTfCom*)> OnDestroy;
    std::function<void(TTfCom*)> SlaveDestroy;
    std::function<void(QObject*)> OnFormCreate, OnFormClose;
    std::function<void(QObject*, bool& canClose)> OnFormCloseQuery;
    std::function<void(TDataSet*)> BeforeEdit, BeforePost, AfterPost, BeforeDelete, AfterDelete, OnNewRecord;
    // Computes the columns the program computes (OnCalcFields of the data set).
    std::function<void(TDataSet*)> OnCalcFields;
    std::function<void(TDataSet*, const EDatabaseError&, TDataAction&)> OnEditError, OnPostError, OnDeleteError;
    std::function<bool(TXTable*)> OnFilterRecord;
    std::function<void(TField*, TXTable*)> OnFieldValidate;
    std::function<void(TField*, const QVariant&)> OnFieldChange;
    std::function<void(TXTable*)> OnCallLookup, OnCalcCallLookup;
    std::function<bool(TSelVals*, TCondItem*)> OnDopCallLookup;
    std::function<void(QObject*)> OnColEnter, BeforeEditCell, AfterEditCell, OnRowChanged, OnPrintClick,
        OnInsRecord, OnPlusRecord, OnTreeSelect, OnMemoFormShow;
    std::function<void(QObject*, quint16& key, int shift)> OnKeyDown;
    std::function<void(TTfCom*, const QString& buttonId)> OnCustButtonClick;
    std::function<void(TTfCom*, TMRMode&)> OnMinusRecord;

    const std::function<void(QObject*)>& OnCallScrForm() const { return m_onCallScrForm; }
    // A table-form window bound now enables its screen-form command when
    // the event is set and disables it when it is empty.
    void SetOnCallScrForm(std::function<void(QObject*)> event);

    // The bound window's caption, else the text written last.
    QString Caption() const;
    void SetCaption(const QString& caption);
    // Taken only by a primary component that no window is bound to.
    void SetMultiForm(bool value);
    bool IsPrimary() const { return !MadeAsCopy; }

    // The component's events go to the data set, empty ones as empty, and
    // its restriction is laid over the data set's.
    void BindDataSetEvents(TXTable& table);
    virtual void BindToTable(TXTable& table) { BindDataSetEvents(table); }
    // The data set the opener made for the form; freed with the component.
    void TakeDataSet(std::unique_ptr<TXTable> table);

    // Open the form of TfAlias, this component its owner; nothing at all
    // when the alias is empty or the catalogue does not know it.
    void Open();
    void OpenModal();
    void Close();
    void ApplyRestriction();
    void ClearRestriction();
    QObject* GetToolButton(const QString& name) const;
    void PrintGrid();
    void ShowViewModeReason() const;

    bool IsBound() const { return !Window.isNull(); }
    bool IsRegistered() const { return m_registered; }

private:
    friend class TTfMan;
    bool m_registered = false;
    TTfMan* m_catalogue = nullptr;
    QString m_caption;
    std::function<void(QObject*)> m_onCallScrForm;
    std::unique_ptr<TXTable> m_ownTable;

    void OpenForm(bool modal);
    ITfComWindow* BoundWindow() const;
};
