/*
 * Opens table forms as ordinary windows, modal windows, single-record screens or lookups that
 * report whether a record was chosen. A TTfOpening holds what one opening works with, and its
 * Release undoes the bindings; a lookup differs in working on the caller's data set. Control loads
 * the description, picks a component and runs its OnInit, configures and opens the data set, then
 * makes the window, while a phase variable decides how an error is shown. The component must be
 * bound to description and table before handlers and filters run, because they reach both through
 * it. The user filter methods share one server filter and the data set's filter group.
 */
#include "tableforms/TfOpen.h"
#include "tableforms/TreeSelection.h"

#include "common/ChoiceRequest.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "filters/CondText.h"
#include "platform/Exception.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfWindowServices.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <QCoreApplication>

namespace {

// The opening's phases show their errors each in its own way.
enum class TPhase { Description, DataSet, Window };

void ShowPhaseError(TPhase phase, const std::exception& e, const QString& alias, TXTable* dataSet)
{
    // EAbort is the silent way out: code that has already dealt with the user, such as a cancelled
    // filter dialog, throws it to unwind the opening without a message.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const QString text = QString::fromUtf8(e.what());
    if (text.isEmpty())
        return;
    switch (phase) {
    case TPhase::Description: ShowTfManagerMessage(alias, text); break;
    // A failure in this phase can come with or without a data set at hand; the table's own message
    // is preferred and the general one serves when the pointer is null.
    case TPhase::DataSet:
        if (dataSet)
            dataSet->ShowTableMessage(text);
        else
            ShowExceptionMessage(&e);
        break;
    case TPhase::Window: ShowExceptionMessage(&e); break;
    }
}

// The "показ табличной формы" procedure; false when it refused.
bool RunShowProcedure(TTfInfo& info, TXTable& dataSet)
{
    // A blank procedure counts as success, so a form without one opens normally.
    const QString& text = info.Events[0].Text;
    if (text.trimmed().isEmpty())
        return true;
    dataSet.DisableControls();
    // The destructor pairs with DisableControls above, so the controls come back even when the
    // procedure throws.
    struct TEnable {
        TXTable& d;
        ~TEnable() { d.EnableControls(); }
    } enable{dataSet};
    return TService<ITfEventProcedures>::Get().RunTfEventProcedure(text, dataSet, false);
}

// The copy a MultiForm opening works on, owned by the opening.
std::unique_ptr<TTfCom> CopyOf(const TTfCom& component)
{
    std::unique_ptr<TTfCom> copy(TTfCom::CreateCopy(component));
    // Clearing the Qt parent leaves the unique_ptr as sole owner. A parent left in place would
    // also delete the copy.
    copy->setParent(nullptr);
    return copy;
}

// Finds the component for the opening or makes a private one.
void ChooseComponent(const TTfMan& man, TTfOpening& opening, TTfCom* given, bool lookupMode)
{
    // A component given by the caller wins over the one found by alias and table type. A MultiForm
    // component is copied, so that several openings can run without sharing one TfInfo and Table;
    // with no component at all a blank one is made, so Component is non-null afterwards. It owns
    // nothing itself: it points either at OwnedComponent or at an object that outlives the
    // opening.
    TTfCom* component = given;
    if (!component)
        component = man.FindTfCom(opening.Info->Alias, opening.DataSet->GetTblInfo()->TableType,
                                             lookupMode);
    if (component && component->MultiForm) {
        opening.OwnedComponent = CopyOf(*component);
        component = opening.OwnedComponent.get();
    } else if (!component) {
        opening.OwnedComponent = std::make_unique<TTfCom>();
        component = opening.OwnedComponent.get();
    }
    opening.Component = component;
}

// Runs OnInit; true when it stopped the opening.
bool RunOnInit(TTfOpening& opening)
{
    TTfCom& c = *opening.Component;
    if (!c.OnInit)
        return false;
    // The handler receives only the component, so description and table must hang on it before the
    // call.
    BindTfCom(c, opening.Info.get(), opening.DataSet.get());
    c.OnInit(&c);
    if (!c.AbortOpen)
        return false;
    // The flag is consumed here. A registered component serves later openings too, and a flag left
    // on would stop the next one.
    c.AbortOpen = false;
    return true;
}

// The hourglass while an opening works, the arrow when it ends.
struct THourglass {
    THourglass() { SetHourglassCursor(); }
    ~THourglass() { SetArrowCursor(); }
};

// A read-only opening puts the component in view mode: the reason first,
// then the flags that hide the buttons that would change data. Until its
// lender lands the data set's own read-only mark stands alone.
void SetViewMode(TTfOpening& opening, int flags)
{
    if (!opening.ReadOnly)
        return;
    ITfViewMode* viewMode = TService<ITfViewMode>::Find();
    if (!viewMode)
        return;
    // Binding is repeated because RunOnInit returns before its own binding when the component has
    // no OnInit handler.
    BindTfCom(*opening.Component, opening.Info.get(), opening.DataSet.get());
    viewMode->Call(*opening.Component, 0, opening.Reason);
    viewMode->Call(*opening.Component, flags, QString());
}

// Opens the data set with the key restriction of its form in force.
void OpenRestricted(TXTable& dataSet)
{
    dataSet.Open();
    // The counts are brought up to date first, as the test below relies on NumKeyVals; with no key
    // values SetRestriction is not called.
    dataSet.Restriction.UpdateCounts();
    if (dataSet.Restriction.NumKeyVals > 0)
        dataSet.SetRestriction(nullptr);
}

// Order matters here. The tree is prepared before the set opens because that step may shorten the
// key restriction or switch a tree off. The authorization and branch filters are set before the
// first read as well, so that it already runs under them.
void ConfigureDataSet(TTfOpening& opening, bool authorize, bool userFilter, bool treeLookup, bool prepareTree)
{
    TXTable& dataSet = *opening.DataSet;
    opening.Component->FirstConfig = false;
    // A window's filter group is the form's own filter (record mode has
    // none): the filter dialog and the totals treat it as such.
    if (userFilter)
        dataSet.FilterGroup.Options |= 1;
    SetTfInfo(dataSet, opening.Info.get(), opening.Component);
    if (prepareTree)
        opening.GroupDataSet = TTfMan::PrepareTreeDataSet(treeLookup, *opening.Info, dataSet, false);
    if (authorize)
        TTfMan::SetAuthorizationFilter(dataSet);
    TTfMan::SetBranchFilter(dataSet);
    // ApplyUserFilter takes table and description from the component and returns true without
    // opening anything if either is null, so the binding has to come first.
    BindTfCom(*opening.Component, opening.Info.get(), opening.DataSet.get());
    // ApplyUserFilter opens the set itself, and is used only when the description asks for
    // filtering and the group has something to filter by; otherwise the set opens directly. Its
    // false result becomes an EAbort, which ends the opening without a message.
    if (userFilter && opening.Info->FilterFlags != 0 && dataSet.FilterGroup.Count() > 0) {
        if (!TTfMan::ApplyUserFilter(*opening.Component))
            throw EAbort();
    } else {
        OpenRestricted(dataSet);
    }
}

// The window over the opening, its show procedure run; null when it refused.
QObject* MakeWindow(TTfOpening& opening)
{
    ITfFormWindows& windows = TService<ITfFormWindows>::Get();
    // Set before CreateWindow, which receives the opening and can read the flag there.
    opening.Tree = opening.Info->GetTreeMode() != 0;
    // These pointers are taken before CreateWindow gets the opening as a modifiable reference. The
    // later steps reach description, data set and component through them and not through the
    // opening's members.
    TXTable* dataSet = opening.DataSet.get();
    TTfInfo* info = opening.Info.get();
    TTfCom* component = opening.Component;
    QObject* window = windows.CreateWindow(opening);
    if (!window)
        return nullptr;
    if (component->OnFormCreate)
        component->OnFormCreate(window);
    bool shown = false;
    try {
        // The procedure sees the window as it will run: modal or not.
        windows.SetModalMark(window, opening.Modal);
        struct TClearMark {
            ITfFormWindows& Windows;
            QObject* Window;
            // Leaving the try block clears the mark on success, on refusal and on an exception
            // alike; in the last case this happens before the handler closes the window.
            ~TClearMark() { Windows.SetModalMark(Window, false); }
        } clear{windows, window};
        shown = RunShowProcedure(*info, *dataSet);
    } catch (...) {
        // The window exists already, so it is closed before the exception travels on to the
        // caller, which shows the error.
        windows.CloseWindow(window);
        throw;
    }
    if (!shown) {
        windows.CloseWindow(window);
        return nullptr;
    }
    // THourglass restores the arrow only when the whole opening function returns, and a modal
    // window can delay that until it is closed. The cursor is therefore reset before showing.
    SetArrowCursor();
    return window;
}

}  // namespace

TTfOpening::TTfOpening() = default;

TTfOpening::~TTfOpening() { Release(); }

// Takes the opening apart in the reverse direction of its dependencies. The component is unbound
// while the objects it points to still exist, the group set goes before the main one, and the data
// set goes before the description and component that SetTfInfo gave it. OwnedComponent comes last
// because Component may have pointed into it. Every step tests or resets its pointer, so a second
// call does nothing.
void TTfOpening::Release()
{
    if (Component) {
        UnbindTfCom(*Component);
        Component->AbortOpen = false;
    }
    Component = nullptr;
    if (GroupDataSet && GroupDataSet->Active())
        GroupDataSet->Close();
    GroupDataSet.reset();
    if (DataSet && DataSet->Active())
        DataSet->Close();
    DataSet.reset();
    Info.reset();
    OwnedComponent.reset();
}

// The component only borrows both pointers. Whoever binds it has to unbind it before the
// description or the table is destroyed.
void BindTfCom(TTfCom& component, TTfInfo* info, TXTable* dataSet)
{
    component.TfInfo = info;
    component.Table = dataSet;
}

void UnbindTfCom(TTfCom& component)
{
    component.TfInfo = nullptr;
    component.Table = nullptr;
    // The lookup mark ends with the binding; otherwise a registered component would carry it into
    // its next ordinary opening, where PrepareTreeDataSet would read it.
    component.ServesLookupWindow = false;
}

// Turns the access value into flags: bit 1 asks for the authorization filter and bit 4 for
// read-only. A value of 5 sets both, a value of 4 only ReadOnly. When ShowTableFormRefused returns
// true only Refused is set and the bits are not looked at. Without an access service the default
// rights are returned.
TTfRights CheckTfRights(const QString& alias, const QString& caption)
{
    TTfRights rights;
    ITableFormAccess* access = TService<ITableFormAccess>::Find();
    // A form without alias has no rights of its own: its description's
    // fault is told where the description is read, not as a refusal.
    if (!access || alias.trimmed().isEmpty())
        return rights;
    const int value = access->GetTableFormAccess(alias);
    if (access->ShowTableFormRefused(value, caption)) {
        rights.Refused = true;
        return rights;
    }
    rights.Authorize = (value & 1) != 0;
    rights.ReadOnly = (value & 4) != 0;
    return rights;
}

// True means the request was dealt with: a window was shown, an open one was brought forward, or
// OnInit stopped the opening by its own choice. False means the rights or the show procedure
// refused, the item was null, or an error was caught and reported.
bool TTfMan::OpenForm(QObject* owner, const TTfItemPtr& item, TTfCom* component, bool modal, TTfOpenCaller caller)
{
    if (!item)
        return false;
    // The item's requests hold for one opening only. They are copied and cleared before the first
    // exit below, so that a refused or short-cut opening does not leave them for the next one.
    bool readOnly = item->ReadOnlyRequest;
    bool authorize = item->AuthorizationRequest;
    QString reason = item->ReadOnlyReason;
    item->ReadOnlyRequest = false;
    item->AuthorizationRequest = false;
    item->ReadOnlyReason.clear();

    // An item has at most one non-modal window on record. Asking for it again raises that window
    // without a new rights check or reload; a modal request goes on to open its own.
    if (!modal && item->OpenWindow) {
        TService<ITfFormWindows>::Get().BringForward(item->OpenWindow.data());
        return true;
    }
    // A menu that has already checked the rights skips this step, so only the item's own requests
    // count. Elsewhere request and rights are joined by OR: either one is enough to make the form
    // read-only or to filter it by authorization.
    if (caller != TTfOpenCaller::CheckedByMenu) {
        const TTfRights rights = CheckTfRights(item->Alias, item->Caption);
        if (rights.Refused)
            return false;
        authorize = authorize || rights.Authorize;
        readOnly = readOnly || rights.ReadOnly;
    }

    // From here on every exit, early returns included, goes through the destructor and so through
    // Release.
    TTfOpening opening;
    opening.Owner = owner;
    opening.Catalogue = this;
    opening.Item = item;
    opening.Modal = modal;
    TPhase phase = TPhase::Description;
    THourglass hourglass;
    try {
        opening.Info = std::make_unique<TTfInfo>();
        LoadTfInfoFromItem(item, *opening.Info, false, true, true);
        opening.DataSet = std::make_unique<TXTable>();
        opening.DataSet->LoadTableAlias(opening.Info->TblAlias);
        ChooseComponent(*this, opening, component, false);
        // Set before OnInit runs, so the handler finds the table already marked.
        opening.DataSet->ReadOnly = readOnly;
        if (RunOnInit(opening))
            return true;
        opening.ReadOnly = readOnly;
        opening.Reason = reason;
        // Hides "TO_GX", "DEL_GX" and "ID_BOOK".
        SetViewMode(opening, 24);
        phase = TPhase::DataSet;
        ConfigureDataSet(opening, authorize, true, false, true);
        phase = TPhase::Window;
        ITfFormWindows& windows = TService<ITfFormWindows>::Get();
        QObject* window = MakeWindow(opening);
        if (!window)
            return false;
        if (!modal) {
            // The test near the top found no window, so one on record now was registered while
            // this opening was under way, for instance by a handler. It is closed to keep one
            // window per item.
            if (item->OpenWindow)
                windows.CloseWindow(item->OpenWindow.data());
            item->OpenWindow = window;
        }
        windows.ShowWindow(window, modal);
        return true;
    } catch (const std::exception& e) {
        ShowPhaseError(phase, e, item->Alias, opening.DataSet.get());
        return false;
    }
}

// Works on its own copy of the description, so changes made on the way, such as a tree switched
// off, do not reach the caller's info. Record mode shows a single record and does without user
// filter and tree.
bool TTfMan::ShowFormModal(QObject* owner, const TTfInfo& info, bool recordMode, const QString& text,
                           bool readOnlyAsked, TTfOpenCaller caller, bool lookupAuthorize)
{
    bool readOnly = readOnlyAsked;
    bool authorize = false;
    // A lookup window passes on its own authorization answer and no rights are checked again; a
    // menu has checked already and asks for no authorization filter here.
    if (caller == TTfOpenCaller::LookupWindow) {
        authorize = lookupAuthorize;
    } else if (caller != TTfOpenCaller::CheckedByMenu) {
        const TTfRights rights = CheckTfRights(info.Alias, info.Caption);
        if (rights.Refused)
            return false;
        authorize = rights.Authorize;
        readOnly = readOnly || rights.ReadOnly;
    }
    const QString options = recordMode ? QStringLiteral("03S") : QString();

    TTfOpening opening;
    opening.Owner = owner;
    opening.Catalogue = this;
    opening.Modal = true;
    TPhase phase = TPhase::Description;
    THourglass hourglass;
    QString savedOptions;
    TTfCom* registered = nullptr;
    try {
        opening.DataSet = std::make_unique<TXTable>();
        opening.DataSet->LoadTableAlias(info.TblAlias);
        opening.Info = std::make_unique<TTfInfo>();
        opening.Info->Assign(info);
        opening.DataSet->ReadOnly = readOnly;
        ChooseComponent(*this, opening, nullptr, false);
        // Only a component that is not owned by this opening needs its options put back; a private
        // copy disappears with the opening. When it is owned, registered stays null and the
        // restorer does nothing.
        if (!opening.OwnedComponent)
            registered = opening.Component;
        TTfCom& c = *opening.Component;
        savedOptions = c.WindowOptions;
        // Letters already present are not doubled: options "0A" with "03S" added become "0A3S".
        for (QChar letter : options)
            if (!c.WindowOptions.contains(letter))
                c.WindowOptions += letter;
        struct TRestore {
            TTfCom* c;
            QString text;
            // Runs on every way out of the try block, so a registered component does not keep the
            // record mode letters.
            ~TRestore()
            {
                if (c)
                    c->WindowOptions = text;
            }
        } restore{registered, savedOptions};
        if (RunOnInit(opening))
            return true;
        opening.ReadOnly = readOnly;
        // In record mode the text is not a reason for read-only but a value for the key fields,
        // used further down.
        opening.Reason = recordMode ? QString() : text;
        // Also hides "SETOPL".
        SetViewMode(opening, 56);
        phase = TPhase::DataSet;
        // A tree lookup's own tree takes the part of the restriction on its
        // group field; any other owner's restriction switches that tree off.
        const bool treeLookup = caller == TTfOpenCaller::LookupWindow && owner && owner->inherits("TFTreeLookup");
        ConfigureDataSet(opening, authorize, !recordMode, treeLookup, !recordMode);
        phase = TPhase::Window;
        ITfFormWindows& windows = TService<ITfFormWindows>::Get();
        if (recordMode) {
            if (opening.DataSet->IsEmpty()) {
                ShowMessageBox(QStringLiteral("Запись справочной таблицы не найдена"), QString(),
                               MB_ICONINFORMATION);
                return false;
            }
            // Offers the text as preset for the restriction's key fields, stopping at the first
            // empty name. Fields the table does not have are passed over. A read-only record gets
            // no preset.
            if (!readOnly && !text.isEmpty()) {
                const TRestrictInfo& r = opening.Info->Restrict;
                const TTblInfoBase* table = opening.DataSet->GetTblInfo();
                for (int i = 0; table && i < TRestrictInfo::MaxKeys && !r.KeyFields[i].isEmpty(); ++i)
                    if (TTblField* field = table->FindField(r.KeyFields[i]))
                        field->PresetValue = text;
            }
            return windows.ShowRecordScreenForm(opening);
        }
        QObject* window = MakeWindow(opening);
        if (!window)
            return false;
        windows.ShowWindow(window, true);
        return true;
    } catch (const std::exception& e) {
        ShowPhaseError(phase, e, info.Alias, opening.DataSet.get());
        return false;
    }
}

// The result tells whether a record was chosen; refusal, a stop by OnInit and errors all give
// false. The data set belongs to the caller and is never placed in the opening, so Release neither
// closes nor frees it.
bool TTfMan::Lookup(TXTable& dataSet, QObject* caller, const TPositionParams* position, TXTable* positionDataSet,
                    const TRestrictInfo* restriction, const QString& alias)
{
    TTfOpening opening;
    TTfLookupRun run;
    TPhase phase = TPhase::Description;
    THourglass hourglass;
    try {
        // A reference book answers to the same rights as its form.
        opening.Info = std::make_unique<TTfInfo>();
        LoadTfInfo(alias, *opening.Info, false, true, true);
        const TTfRights rights = CheckTfRights(opening.Info->Alias, opening.Info->Caption);
        if (rights.Refused)
            return false;
        // The caller's restriction is merged into this opening's description before SetTfInfo
        // hands that to the data set.
        opening.Info->Restrict.MergeFrom(restriction);
        dataSet.LoadTableAlias(opening.Info->TblAlias);
        // A field alias takes precedence over a plain key field. It is resolved through the
        // table's description, which is why this waits for LoadTableAlias.
        QString keyField;
        if (position && !position->FieldAlias.isEmpty())
            keyField = dataSet.WorkingTblInfo().GetFieldName(position->FieldAlias);
        else if (position)
            keyField = position->KeyField;

        // The same choice as in ChooseComponent, made here because that function reads the table
        // type from opening.DataSet, which stays empty in a lookup.
        TTfCom* component = FindTfCom(opening.Info->Alias, dataSet.GetTblInfo()->TableType, true);
        if (component && component->MultiForm) {
            opening.OwnedComponent = CopyOf(*component);
            component = opening.OwnedComponent.get();
        } else if (!component) {
            opening.OwnedComponent = std::make_unique<TTfCom>();
            component = opening.OwnedComponent.get();
        }
        opening.Component = component;
        if (component->OnInit) {
            BindTfCom(*component, opening.Info.get(), &dataSet);
            // Marked before OnInit so that the handler can tell a lookup from an ordinary opening.
            component->ServesLookupWindow = true;
            component->OnInit(component);
            if (component->AbortOpen) {
                component->AbortOpen = false;
                return false;
            }
        }
        // Needed again for a component without OnInit, and it must hold before PrepareTreeDataSet,
        // which reads the mark through the data set's OwnerForm.
        component->ServesLookupWindow = true;
        // Read-only is only ever added: a mark the caller put on the data set stays.
        if (rights.ReadOnly)
            dataSet.ReadOnly = true;

        phase = TPhase::DataSet;
        component->FirstConfig = false;
        SetTfInfo(dataSet, opening.Info.get(), component);
        TTfMan::SetBranchFilter(dataSet);
        if (rights.Authorize)
            SetAuthorizationFilter(dataSet);
        if (TTreeInfoItem* tree = opening.Info->Trees.GetDefaultLookupTree()) {
            opening.Info->SetCurrentTree(tree);
            if (!tree->GetDefaultLookup())
                LoadTreeChoice(*opening.Info);
        }
        // Read anew, since the steps above may have changed the current tree. With a usable tree
        // the lookup keeps it and gives up the restriction on its group field; without one
        // PrepareTreeDataSet goes the other way and switches matching trees off.
        TTreeInfoItem* tree = opening.Info->GetCurrentTree();
        const bool treeWindow = tree && !tree->Off && tree->Mode != 0;
        opening.GroupDataSet = PrepareTreeDataSet(treeWindow, *opening.Info, dataSet, false);
        BindTfCom(*component, opening.Info.get(), &dataSet);
        component->ServesLookupWindow = true;
        // A set that is open at this point is used as it is, without a second Open.
        if (!dataSet.Active())
            OpenRestricted(dataSet);

        phase = TPhase::Window;
        // The run only borrows these pointers; they are valid as long as the opening lives, which
        // covers the RunLookup call.
        run.Info = opening.Info.get();
        run.DataSet = &dataSet;
        run.GroupDataSet = opening.GroupDataSet.get();
        run.Component = component;
        run.Caller = caller;
        if (auto* window = dynamic_cast<ITfComWindow*>(caller))
            run.MarkedRows = window->MarkedRowList();
        // The first match decides: a detail form gives 2 even if a memo field or a tree is
        // present, then a memo field gives 3, and only then does the tree mode choose between 1
        // and 0.
        if (!opening.Info->DetailForm.trimmed().isEmpty())
            run.Kind = 2;
        else if (!opening.Info->MemoField.trimmed().isEmpty())
            run.Kind = 3;
        else
            run.Kind = opening.Info->GetTreeMode() != 0 ? 1 : 0;
        run.Restriction = &dataSet.Restriction;
        // A data set to position by outranks a key value. The key is used only if its field name
        // could be found, so an empty name leaves the lookup without a starting position.
        if (positionDataSet) {
            run.PositionDataSet = positionDataSet;
            TTfCom* from = positionDataSet->OwnerForm;
            if (from && from->WindowOptions.contains(u'L') && !component->WindowOptions.contains(u'L'))
                component->WindowOptions += u'L';
        } else if (position && !keyField.isEmpty()) {
            run.KeyField = keyField;
            run.KeyValue = position->KeyValue.AsVariant();
        }
        SetArrowCursor();
        const bool chosen = TService<ITfFormWindows>::Get().RunLookup(run);
        // The chosen record stays; the data set is the caller's.
        opening.GroupDataSet.reset();
        // Unbound by hand while the description is still alive. Clearing Component then makes
        // Release skip its own unbinding.
        UnbindTfCom(*component);
        opening.Component = nullptr;
        return chosen;
    } catch (const std::exception& e) {
        ShowPhaseError(phase, e, alias, &dataSet);
        if (opening.Component)
            UnbindTfCom(*opening.Component);
        opening.Component = nullptr;
        return false;
    }
}

bool TTfMan::LookupRestricted(TXTable& dataSet, QObject* caller, const TPositionParams* position,
                              TXTable* positionDataSet, const TRestrictParam* restriction, const QString& alias)
{
    TRestrictInfo info;
    info.TakeParam(restriction);
    // A null restriction is passed on as null and not as an empty TRestrictInfo, so Lookup can
    // tell the two apart.
    return Lookup(dataSet, caller, position, positionDataSet, restriction ? &info : nullptr, alias);
}

// Settles the conflict between the key restriction and the trees, then returns an opened group
// data set owned by the caller, or null unless the current tree mode is 2. It changes both the
// description's trees and the data set's restriction, so it must run before the restriction is
// applied.
std::unique_ptr<TXTable> TTfMan::PrepareTreeDataSet(bool treeLookup, TTfInfo& info, TXTable& dataSet,
                                                    bool skipRestrictions)
{
    TRestrictInfo& restriction = dataSet.Restriction;
    if (!skipRestrictions) {
        // Values beyond the number of key fields have no field to belong to: 3 values for 2 fields
        // are cut to 2, which also bounds the loop below.
        if (restriction.NumKeyVals > restriction.NumKeyFields)
            restriction.NumKeyVals = restriction.NumKeyFields;
        const TTblInfoBase* table = dataSet.GetTblInfo();
        for (int t = 0; t < info.Trees.Count() && restriction.NumKeyVals > 0; ++t) {
            TTreeInfoItem* tree = info.Trees.GetItem(t);
            if (tree->Mode == 0 || tree->Off)
                continue;
            const QString groupAlias = tree->Mode == 1 ? tree->GroupRefField : tree->GroupCodeFields;
            const TTblField* field = table ? static_cast<const TTblInfo*>(table)->FindField(groupAlias) : nullptr;
            if (!field)
                continue;
            for (int i = 0; i < restriction.NumKeyVals; ++i) {
                if (restriction.KeyFields[size_t(i)].compare(field->FieldName, Qt::CaseInsensitive) != 0)
                    continue;
                if (treeLookup) {
                    // Cutting at the matching field keeps only the values before it. With fields
                    // A, B, C all restricted and a tree on B, i is 1 and NumKeyVals drops from 3
                    // to 1, so C is no longer counted either.
                    restriction.KeyVals[size_t(i)].clear();
                    restriction.NumKeyVals = i;
                } else {
                    // A restriction on the group field already fixes the group, so this tree is
                    // switched off and the restriction stays whole.
                    tree->Mode = 0;
                }
                break;
            }
        }
        // The loop may have switched off the tree that was current, so the choice is made again
        // before the mode is read.
        ChooseNormalTree(info);
    }

    if (info.GetTreeMode() != 2)
        return nullptr;
    const QString groupTable = info.GetTreeGroupTable();
    if (groupTable.trimmed().isEmpty())
        throw ETfError::ResFmt(TFS_BadTfInfo, info.Alias);
    auto group = std::make_unique<TXTable>();
    group->LoadTableAlias(groupTable);
    if (dataSet.OwnerForm && dataSet.OwnerForm->ServesLookupWindow) {
        // Set active before Open, so that a lookup's group set carries this condition from its
        // first read.
        TServFilter* filter = group->ServFilters.Find(QLatin1String(kNothingCondition), true);
        filter->Condition = QLatin1String(kNothingCondition);
        filter->Active = true;
    }
    group->Open();
    return group;
}

namespace {

// Cancel 2, the first choice 0 (the dialog stays), the second or no question 1.
int AskLoadEverything(const QString& question)
{
    TChoiceQuestion q;
    q.Caption = QStringLiteral("Отбор записей для просмотра");
    q.Question = question;
    q.Items = {QStringLiteral("Повторить установку фильтра"), QStringLiteral("Загрузить данные целиком")};
    // A negative answer means the dialog was cancelled and becomes 2; 0 and 1 pass unchanged. The
    // check callbacks return this number to the filter dialog.
    const int answer = RequestChoice(q);
    return answer < 0 ? 2 : answer;
}

// Blank text has a meaning for the callers: the server gets no condition, and existing conditions
// are then left to the client.
QString GroupCondition(const TCondGroup& group, TXTable& dataSet)
{
    return ServerWhereText(group, dataSet.TableServerType(), QStringLiteral("MAIN"), true);
}

// The downgrade from mode 2 to 1 comes first, so the second test sees the final mode. Only a group
// still in mode 2 has client filtering turned off.
void ModeTwoAdjustment(TXTable& dataSet)
{
    // A group the server is not given filters on the client after all:
    // its rows are those of the grid, the count and the totals alike.
    if (dataSet.FilterGroup.FilterMode == 2 && !dataSet.FilterGroup.CanBuildSql())
        dataSet.FilterGroup.FilterMode = 1;
    if (dataSet.FilterGroup.FilterMode == 2) {
        dataSet.FilterGroup.Options |= 1;
        dataSet.ClientFiltering = false;
    }
}

// Conditions the server is not given (more values than it compares a row
// with, a text order it does not share) filter the rows on the client.
void KeepGroupOnClient(TXTable& dataSet, const QString& condition)
{
    if (dataSet.FilterGroup.HasConditions() && condition.trimmed().isEmpty())
        dataSet.SetConditionFilter(true);
}

// The server filter carries the condition text (off when it is blank);
// removing switches it off. An error is shown.
void ApplyUserCondition(TXTable& dataSet, TServFilter& filter, const QString& condition, bool on)
{
    try {
        if (on) {
            dataSet.ClientFiltering = dataSet.FilterGroup.HasConditions();
            filter.Condition = condition;
            filter.Active = !condition.trimmed().isEmpty();
        } else {
            // Only Active is cleared; the condition text stays in the filter.
            dataSet.ClientFiltering = false;
            filter.Active = false;
        }
        // Pending Qt events are handled here, between changing the filter and reading the rows, so
        // other handlers can run at this point.
        QCoreApplication::processEvents();
        dataSet.Requery();
        dataSet.RefreshClientFilter();
        if (on)
            KeepGroupOnClient(dataSet, condition);
    } catch (const std::exception& e) {
        // The error stops here, so callers go on as after a success; the filter settings made
        // above are not rolled back.
        ShowExceptionMessage(&e);
    }
}

}  // namespace

// Lets the user edit the filter of an open set; it gives up unless the set is in browse state.
// True means the dialog ended with 1.
bool TTfMan::EditUserFilter(TXTable& dataSet)
{
    dataSet.CheckBrowseMode();
    if (dataSet.State() != dsBrowse)
        return false;
    TServFilter* filter = dataSet.ServFilters.Find(QLatin1String(kUserServerFilter), true);
    // Shared by the two lambdas below: check writes the text and apply sends it, so apply works
    // with the text of the latest check.
    QString condition;
    // No questions here: the check only builds the condition text.
    auto check = [&](TCondGroup& g) {
        condition = g.HasConditions() ? GroupCondition(g, dataSet) : QString();
        return 1;
    };
    auto apply = [&](bool on) { ApplyUserCondition(dataSet, *filter, condition, on); };
    return dataSet.FilterGroup.ExecuteDialog(dataSet.SettingsBase,
                                             dataSet.SettingsSection + QStringLiteral("TABLE_FILTER\\"), &dataSet,
                                             apply, false, true, check, nullptr, nullptr) == 1;
}

// Applies the group as it stands, without a dialog. A group without conditions gives blank text,
// which turns the server filter off but still reads the rows again.
void TTfMan::ApplyGroupToUserFilter(TXTable& dataSet)
{
    TServFilter* filter = dataSet.ServFilters.Find(QLatin1String(kUserServerFilter), true);
    const TCondGroup& group = dataSet.FilterGroup;
    const QString condition = group.HasConditions() ? GroupCondition(group, dataSet) : QString();
    ApplyUserCondition(dataSet, *filter, condition, true);
}

void TTfMan::ApplySavedUserFilter(TXTable& dataSet, const TTfInfo& info)
{
    // Bit 1 of the flags asks for this: flags 3 pass, flags 2 leave the data set untouched.
    if (!(info.FilterFlags & 1))
        return;
    // Cleared before applying; ModeTwoAdjustment sets the bit again if the group ends in mode 2.
    dataSet.FilterGroup.Options &= ~1;
    ApplyGroupToUserFilter(dataSet);
    ModeTwoAdjustment(dataSet);
}

// Opens the set if necessary and applies the stored filter or asks for one. True also covers
// having nothing to do. A dialog abandoned with 2 or 7 throws EAbort if the set was opened here;
// with a set that was open before, the result is false.
bool TTfMan::ApplyUserFilter(TTfCom& component)
{
    TXTable* dataSetPtr = component.Table;
    TTfInfo* info = component.TfInfo;
    if (!dataSetPtr || !info || info->FilterFlags == 0)
        return true;
    TXTable& dataSet = *dataSetPtr;
    TCondGroup& group = dataSet.FilterGroup;
    info->TotalsByLoop = false;
    group.Options |= 1;
    TServFilter* filter = dataSet.ServFilters.Find(QLatin1String(kUserServerFilter), true);
    const int bits = info->FilterFlags;
    bool ask = (bits & 2) != 0;
    bool openedHere = false;
    if (!dataSet.Active()) {
        openedHere = true;
        // The set is first opened under this condition, and the real one follows with Requery. If
        // the user has to be asked, the condition stays on while the dialog is shown.
        filter->Condition = QLatin1String(kNothingCondition);
        filter->Active = true;
        dataSet.Open();
        if (group.HasConditions()) {
            // Stored conditions answer the question already. With flags 2 and a filled group the
            // set is read under them and no dialog appears; with flags 2 and an empty group it
            // does.
            ask = false;
            filter->Condition = GroupCondition(group, dataSet);
            filter->Active = !filter->Condition.trimmed().isEmpty();
            ModeTwoAdjustment(dataSet);
            dataSet.Requery();
            KeepGroupOnClient(dataSet, filter->Condition);
        } else if (!ask) {
            // Neither conditions nor a question: the opening condition is lifted and everything is
            // read.
            filter->Active = false;
            dataSet.Requery();
        }
    }
    if (!ask)
        return true;

    QString condition;
    // Returns 1 to accept, 0 to keep the dialog open and 2 to cancel. It asks before a full load,
    // both when there are no conditions and when the conditions give no server text and would be
    // filtered row by row on the client.
    auto check = [&](TCondGroup& g) -> int {
        if (g.HasConditions()) {
            // The conditions just entered, not the group's stored ones.
            condition = GroupCondition(g, dataSet);
            if (condition.trimmed().isEmpty() && (bits & 2))
                return AskLoadEverything(QStringLiteral(
                    "С таким условием отбора будут считаны все данные, а фильтрация будет производиться "
                    "программно.\nЭто может занять много времени и даже привести к сбою в работе программы"));
            return 1;
        }
        condition.clear();
        if (bits & 2)
            return AskLoadEverything(QStringLiteral(
                "Без фильтра загрузка данных может занять много времени и даже привести к сбою в работе программы"));
        return 1;
    };
    auto apply = [&](bool on) { ApplyUserCondition(dataSet, *filter, condition, on); };
    const int answer = group.ExecuteDialog(dataSet.SettingsBase, dataSet.SettingsSection + QStringLiteral("TABLE_FILTER\\"),
                                           &dataSet, apply, false, true, check, nullptr, nullptr);
    // Answer 7 gives up the form itself: an opening under way is aborted, while a form already on
    // screen has its window closed.
    if (answer == 7) {
        if (openedHere)
            throw EAbort();
        if (component.Window)
            TService<ITfFormWindows>::Get().CloseWindow(component.Window.data());
    }
    // Cancelling ends an opening, since its set still carries only the opening condition; a set
    // open before the call is kept.
    if (answer == 2 && openedHere)
        throw EAbort();
    ModeTwoAdjustment(dataSet);
    return answer == 1;
}
