// The running screen form's window: opening and its log entry, the first
// activation with the grids opened masters first, the sizing, accepting,
// cancelling and saving, printing, F1 and F8, and the window's layout.
#include "screenformswin/FormInterpr.h"

#include "admin/EventLog.h"
#include "common/MessageBox.h"
#include "commonwin/CommonWindows.h"
#include "controls/XDBGrid.h"
#include "database/ConfigDB.h"
#include "procedures/ExternalEvent.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/WMan.h"
#include "screenformswin/BoundControlsQt.h"
#include "screenformswin/MasGrid.h"
#include "tableforms/TfViewMode.h"
#include "tableforms/DocumentPrint.h"
#include "tableforms/FormLocks.h"
#include "tableforms/InsList.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/MasterDetailFilter.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolTip>

#include <algorithm>

namespace {

// The property number goes above the low four bits and the value kind into them, so a case matches
// on both: number 26 gives 26 * 16 = 416 plus the kind. A known number with another kind falls
// through to the base class. A kind must stay below 16 or it would run into the number.
constexpr TPropCode GridProp(int number, int kind) { return TPropCode((number << 4) | kind); }

// The program's own exceptions carry a QString message and are read as such; for others the bytes
// of what() are taken as UTF-8.
QString MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// The value type by which a place is recognised as belonging to a grid. 0x8001 is 32769, which
// does not fit a signed 16-bit number, so the cast turns it into -32767, the form in which
// GetType() is compared.
constexpr qint16 kGridPlaceType = qint16(0x8001);

// Runs the validation action of a grid's place, handing it the direction twice: in Apply and as
// the value. True goes with opening the grid, false with cancelling or a failed start. Callers
// check place.Valid first.
void ValidateGridPlace(TMesto& place, TMasOb& masOb, bool apply)
{
    TValidInfo info;
    info.Apply = apply;
    info.Value = TMValue(apply);
    ValidateMesto(place.Valid.get(), info, place, masOb);
}

}  // namespace

// ---- grid control

TFICtlGrid::TFICtlGrid(const QString& name, TFormInterpr& interpreter, TMasGrid* grid)
    : TFIWinCtl(name, interpreter, grid), m_grid(grid)
{
}

TFICtlGrid::~TFICtlGrid() = default;

TMasGrid* TFICtlGrid::Grid() const { return m_grid.data(); }
// Null when the grid control is gone or has not been given a place.
TMesto* TFICtlGrid::Place() const { return m_grid ? m_grid->Place() : nullptr; }

// Most grid settings are just stored here, as properties come one at a time; AfterProperties acts
// on PlaceName, TfAlias, ReadOnlyData and OnItsPage together once the reading is over. The grid
// control must exist by now.
void TFICtlGrid::ApplyProperty(const TPropValue& value)
{
    TMasGrid& grid = *m_grid;
    switch (value.Code) {
    case GridProp(26, pkText): PlaceName = VarToString(value.Value); break;
    case GridProp(29, pkLogical): AllowMarking = VarToBool(value.Value); break;
    case GridProp(43, pkText): TfAlias = VarToString(value.Value); break;
    case GridProp(44, pkText): {
        const QString text = VarToString(value.Value);
        // Splitting an empty string yields a list with one empty string, not an empty list, so
        // without this test a blank property would become one blank formula.
        if (!text.isEmpty())
            grid.Logic.SetRestrictionFormulas(text.split(QLatin1Char('\n')));
        break;
    }
    case GridProp(45, pkText): {
        const QString text = VarToString(value.Value);
        if (!text.isEmpty())
            grid.Logic.Totals = text.split(QLatin1Char('\n'));
        break;
    }
    case GridProp(50, pkLogical): ReadOnlyData = VarToBool(value.Value); break;
    case GridProp(56, pkLogical): OnItsPage = VarToBool(value.Value); break;
    case GridProp(57, pkText): grid.Logic.MasterPlace = VarToString(value.Value); break;
    case GridProp(58, pkText): grid.Logic.MasterLink = VarToString(value.Value); break;
    default: TFIWinCtl::ApplyProperty(value); break;
    }
}

void TFICtlGrid::SetTfAlias(const QString& alias)
{
    // The description is loaded into a fresh object and handed over only when complete; if loading
    // throws, the grid keeps what it had. AfterProperties catches the exception.
    auto info = std::make_unique<TTfInfo>();
    GlobalTfMan().LoadTfInfo(alias, *info, false, true, true);
    m_grid->SetTfInfo(std::move(info));
    m_grid->Table()->ReadOnly = ReadOnlyData;
}

// Ties the grid to its place, gives it its table form and enters it in the interpreter's Grids.
// Later steps such as opening, page changes and saving walk that list and rely on its grids having
// a place, so a grid that fails here is hidden and left out.
void TFICtlGrid::AfterProperties()
{
    TMasGrid& grid = *m_grid;
    TMesto* place = grid.Places()->FindMesto(PlaceName);
    if (!place) {
        Failed = true;
    } else {
        grid.SetPlace(place);
        // Without an alias of its own the grid borrows the place's field name. TfAlias is set only
        // after that name has loaded, so a failed try leaves it empty.
        if (TfAlias.isEmpty() && !place->Name.FieldName.isEmpty()) {
            try {
                SetTfAlias(place->Name.FieldName);
                TfAlias = place->Name.FieldName;
            } catch (const std::exception&) {
                // A field name that is no loadable table form hides the grid without marking it
                // Failed, and returns before it is entered in Grids. An explicit alias that does
                // not load does mark it Failed.
                grid.Grid()->hide();
                return;
            }
        } else {
            try {
                SetTfAlias(TfAlias);
            } catch (const std::exception&) {
                Failed = true;
            }
        }
    }
    // One place may serve one grid. The grid entered first keeps the place and the later one
    // fails; FormActivate depends on this when it finds grids again by the full name of their
    // place.
    if (!Failed)
        for (const TFICtlGrid* other : m_interpreter.Grids)
            if (other->Place() == place) {
                ShowMessageBox(QStringLiteral("В экранной форме две таблицы связаны\nс одним элементом ") +
                                   place->FullName(),
                               QStringLiteral("Мастер экранных форм"), MB_OK | MB_ICONEXCLAMATION);
                Failed = true;
                break;
            }
    if (!Failed)
        m_interpreter.Grids.push_back(this);
    // Failed is tested first because place is null when it was not found. A grid whose place has a
    // validation action, or which waits for its page, starts hidden and is shown later.
    const bool shown = !Failed && !TfAlias.isEmpty() && !place->Valid && !OnItsPage;
    grid.Grid()->setVisible(shown);
}

// A widget inside a hidden page reports itself as not visible, so this tells whether the grid's
// page is in view. A grid without a parent counts as showing.
bool TFICtlGrid::ParentShowing() const
{
    QWidget* parent = m_grid ? m_grid->parentWidget() : nullptr;
    return !parent || parent->isVisible();
}

// Opens the grid in one of three ways: through its place's validation action, directly, or not
// yet, when its page is out of sight. Exceptions go to show instead of leaving the method, so one
// grid's failure does not stop the caller's loop over the others.
void TFICtlGrid::OpenGrid(bool applyingValidation, const std::function<void(const std::exception&)>& show)
{
    TMasGrid& grid = *m_grid;
    TMesto* place = Place();
    TXTable& table = *grid.Table();
    // The data set's own procedures wait while the grid opens.
    const bool events = table.ProceduresEnabled;
    table.ProceduresEnabled = false;
    try {
        // A read-only data set opens the grid in the control's read-only mode.
        auto open = [&] {
            if (table.ReadOnly)
                SetTfCtlReadOnly(&grid, roMenu | roActivate | roFields, QString());
            else
                grid.Open();
        };
        if (place && place->Valid) {
            // With a validation action there is no direct open here. The menu is made read-only
            // before the action runs, the fields only afterwards and only if the grid has turned
            // out to be open.
            if (table.ReadOnly)
                SetTfCtlReadOnly(&grid, roMenu, QString());
            ValidateGridPlace(*place, *grid.Places(), applyingValidation);
            if (table.ReadOnly && grid.Active())
                SetTfCtlReadOnly(&grid, roFields, QString());
        } else if (!OnItsPage || !grid.TfInfo() || grid.TfInfo()->Alias.isEmpty()) {
            open();
        } else if (ParentShowing()) {
            open();
            if (grid.Active())
                grid.Grid()->show();
        } else {
            // The grid stays closed until PageChanged finds its page in view, or until SaveData
            // needs it because its master has changed.
            Deferred = true;
        }
    } catch (const std::exception& e) {
        show(e);
    }
    // Put back to the earlier value rather than to true, so procedures that were already switched
    // off stay off. This line is reached after a reported failure as well.
    table.ProceduresEnabled = events;
}

// Follows each OpenGrid call, including one that failed or put the opening off. A deferred grid
// therefore comes here twice, which is why the marking list and the events are guarded against
// being set up again.
void TFICtlGrid::AfterOpen()
{
    TMasGrid& grid = *m_grid;
    TXTable& table = *grid.Table();
    // The grid, a table-form control, keeps its marked rows and frees them.
    if (grid.Active() && AllowMarking && !grid.MarkedRows() && table.FieldCount() > 0) {
        // The list of marked rows is attached to the first field, hence the test above that the
        // table has fields at all.
        auto* marks = new TInsList;
        marks->Attach(table.Fields(0));
        grid.SetMarkedRows(marks);
    }
    grid.AddConfiguredCommands();
    // Chained once: a grid opened later on its page gets them then.
    if (!Deferred && !m_eventsInstalled && grid.Active()) {
        grid.Logic.InstallEvents();
        m_eventsInstalled = true;
    }
}

// ---- window

TInterpForm::TInterpForm(TFormInterpr* interpreter, bool testMode, const TMasOb& masOb)
    : TKGetForm(nullptr), m_interpreter(interpreter), m_testMode(testMode), m_masOb(std::make_unique<TMasOb>(masOb))
{
    // The window works on its own copy of the places, and the owner is entered in that copy.
    m_masOb->OwnerForm = this;
    // Installed on the application, not on the window, because key presses and tooltip requests
    // are delivered to the child controls. The destructor takes the filter off again.
    qApp->installEventFilter(this);
}

TInterpForm::~TInterpForm()
{
    // The filter goes first, so no event is passed to a half-destroyed window. The targets are
    // dropped next, before Qt deletes the child controls, which happens after this body. The owner
    // is cleared only if it is still this window.
    qApp->removeEventFilter(this);
    m_targets.clear();
    if (m_masOb && m_masOb->OwnerForm == this)
        m_masOb->OwnerForm = nullptr;
}

// PerformMessage recognises one constant and sends the other to the dialog with wParam unchanged,
// so the two must be the same message.
static_assert(DialogCommandMessage == kgmCheck, "the form's commands are the dialog's checks");

// Sends a message to the registered controls in turn until one of them reports it handled. For a
// place change the form's own flags are set first, so the controls already see the new state.
// DataChanged is only ever switched on here: it remembers a change even after Modified is cleared.
void TInterpForm::PerformMessage(quint32 message, qintptr wParam, const QString& name)
{
    // Accept, cancel and close are the dialog's own commands, not the controls'.
    if (message == DialogCommandMessage) {
        GetMessage(kgmCheck, wParam, 0);
        return;
    }
    if (message == PlaceChangedMessage) {
        Modified = wParam != 0;
        DataChanged = DataChanged || Modified;
    }
    qintptr result = 0;
    for (IPlaceMessageTarget* target : m_targets)
        if (target->PlaceMessage(message, wParam, name, result))
            break;
}

// The controls are told only when the value differs. The assignment after the message makes value
// final even if a control altered Modified while handling it. After a save, SetModified(false)
// leaves DataChanged as it was.
void TInterpForm::SetModified(bool value)
{
    if (value != Modified)
        PerformMessage(PlaceChangedMessage, value ? 1 : 0, QString());
    Modified = value;
    DataChanged = DataChanged || value;
}

void TInterpForm::SetViewMode(const QString& reason)
{
    SetScreenFormViewMode(this, reason);
}

namespace {

// The place flag that keeps a command button usable in view mode.
constexpr quint32 kUsableInViewMode = 0x4;

void MakeEditViewOnly(TGetEdit& edit, const TMesto& place)
{
    edit.SetReadOnly(true);
    const QPalette palette = edit.palette();
    // Text is greyed only when the background differs from the button colour; an edit already
    // drawn on the button colour keeps its palette.
    if (palette.color(QPalette::Base) != palette.color(QPalette::Button)) {
        QPalette grey = palette;
        const QColor greyText = palette.color(QPalette::Disabled, QPalette::Text);
        grey.setColor(QPalette::Text, greyText);
        grey.setColor(QPalette::WindowText, greyText);
        edit.setPalette(grey);
    }
    edit.SetOnF7(nullptr);
    edit.OnValid = nullptr;
    // The mask says which F7 combinations remain allowed for this base in view mode. The loop can
    // switch a binding off but not on: if the mask held just f7kShift, the plain, Alt and Ctrl
    // bindings would go off, and Shift would stay only if it was enabled before.
    const int keys = AllowedF7Keys(place.Name.BaseName, true);
    const std::pair<TF7EventDesc*, int> bindings[] = {{&edit.F7Keys().Only, f7kPlain},
                                                      {&edit.F7Keys().Shift, f7kShift},
                                                      {&edit.F7Keys().Alt, f7kAlt},
                                                      {&edit.F7Keys().Ctrl, f7kCtrl}};
    for (const auto& [binding, key] : bindings)
        binding->SetEnabled(binding->Enabled() && (keys & key));
    edit.SetHintF7(QString());
    edit.UpdateStrip();
    edit.update();
}

}  // namespace

// Turns the form to viewing, one way and once: ReadOnly stops a second call from adding to the
// title or working through the controls again. A null form is accepted, since an interpreter may
// have no window.
void SetScreenFormViewMode(TInterpForm* form, const QString& suffix)
{
    if (!form || form->ReadOnly)
        return;
    form->ReadOnly = true;
    // A blank suffix becomes " (просмотр)", so the title "Счёт" turns into "Счёт (просмотр)". A
    // title that already holds the word or the suffix is left alone.
    const QString added = suffix.trimmed().isEmpty() ? QStringLiteral(" (просмотр)") : suffix;
    const QString caption = form->windowTitle();
    if (!caption.contains(QStringLiteral("просмотр")) && !caption.contains(added))
        form->setWindowTitle(caption + added);
    TMasOb& places = form->MasOb();
    // The places have a single enumeration position. It is saved and restored so that a caller in
    // the middle of its own walk can go on from where it was.
    const TMasObPos pos = places.SavePos();
    places.StartEnum(QString());
    while (TMesto* place = places.NextMesto(QString())) {
        // Grids are passed over: OpenGrid makes them read-only according to their table.
        if (!place->Control || place->Value.GetType() == kGridPlaceType)
            continue;
        if (place->Value.GetType() == qint16(vtCommandPlace) &&
            (place->Name.Name == QStringLiteral("HELP") || (place->Flags & kUsableInViewMode))) {
            // Help and the specially flagged commands stay usable. A button that opens another
            // form with SHOW_SF and is labelled "Изменить" is relabelled, as changing is no longer
            // on offer. Other command places fall through and are disabled.
            auto* button = dynamic_cast<TMasButton*>(place->Control);
            if (button && place->Valid && place->Valid->Function == QStringLiteral("SHOW_SF") &&
                button->text() == QStringLiteral("Изменить"))
                button->setText(QStringLiteral("Просмотр"));
            continue;
        }
        if (auto* edit = dynamic_cast<TGetEdit*>(place->Control))
            MakeEditViewOnly(*edit, *place);
        else if (auto* control = dynamic_cast<QWidget*>(place->Control))
            control->setEnabled(false);
    }
    places.RestorePos(pos);
    for (const QPointer<TMasButton>& button : form->ViewModeButtons) {
        if (!button)
            continue;
        button->setEnabled(false);
        // Save and formula-only buttons are greyed but keep their Disabled flag, because
        // SavingForbidden reads that flag as a ban on saving.
        if (button->Logic.ButtonCommand != bcSave && button->Logic.ButtonCommand != bcFormulaOnly)
            button->Logic.Disabled = true;
    }
}

void SetScreenFormViewMode(TFormInterpr& interpreter, const QString& suffix)
{
    SetScreenFormViewMode(interpreter.Window(), suffix);
}

// Runs the initialisation action of each place that has one. An EAbort ends that action silently,
// another error is shown, and in both cases the walk goes on with the next place. If the actions
// changed a place, the form counts as modified from the start.
void TInterpForm::FormShow()
{
    TMasOb& places = *m_masOb;
    places.StartEnum(QString());
    while (TMesto* place = places.NextMesto(QString())) {
        if (!place->Init)
            continue;
        // The action may enumerate the places itself, which would move the position this loop
        // depends on.
        const TMasObPos pos = places.SavePos();
        try {
            TValidInfo info;
            RunInitAction(*place->Init, info, *place, places);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowOwnedMessageBox(this,
                                QStringLiteral("Ошибка при инициализации элемента ") + place->FullName() +
                                    QStringLiteral(":\n") + MessageOf(e),
                                windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        }
        places.RestorePos(pos);
    }
    if (places.Modified)
        PerformMessage(PlaceChangedMessage, 1, QString());
}

// Brings the data set to the record whose key stands in the form's key place. If the place holds
// 15 and the current record 12, record 15 is looked for. A new record being inserted is left
// alone.
void TInterpForm::PositionRecord()
{
    TXTable* table = m_masOb->DataSet;
    if (!table || !table->Active() || table->State() == dsInsert)
        return;
    const TTblInfoBase* info = table->GetTblInfo();
    if (!info || info->Fields.Count() == 0)
        return;
    const QString key = info->Fields.GetItem(0)->FieldName;
    const TTblIndex* primary = info->Indexes.FindPrimary();
    // Works only when the table's first field is by itself the whole primary key; with a key of
    // several fields the names differ and nothing is moved.
    if (!primary || primary->KeyFields.compare(key, Qt::CaseInsensitive) != 0)
        return;
    TMesto* place = m_masOb->FindMestoByField(key);
    TField* field = table->FindField(key);
    if (!place || !field || place->Value.AsString() == field->AsString())
        return;
    // An unfinished edit is cancelled before the move, so that it is not carried along.
    if (table->State() != dsBrowse)
        table->Cancel();
    // An empty key is not searched for; it leads straight to the requery, as does a key that is
    // not found.
    if (IsEmptyMesto(place) || !table->Locate(key, {place->Value.AsString()}))
        table->Requery();
}

void TInterpForm::FormActivate()
{
    TFormInterpr& interpreter = *m_interpreter;
    if (interpreter.Activated)
        return;
    // Set before the work begins: the message boxes below change the active window, and
    // changeEvent would otherwise start all this a second time.
    interpreter.Activated = true;
    try {
        PositionRecord();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }

    // Masters first; a missing master is told once and forgotten.
    // Masters by their full names, however the form wrote them.
    std::vector<TGridOpenOrder::TItem> items;
    for (TFICtlGrid* grid : interpreter.Grids) {
        // Sorting compares names as text, so a master that is found is given by its full name. One
        // that is not found stays as written, for CheckMasters to report.
        const QString& master = grid->Grid()->Logic.MasterPlace;
        const TMesto* masterPlace = master.isEmpty() ? nullptr : m_masOb->FindMesto(master);
        items.push_back({grid->Place()->FullName(), masterPlace ? masterPlace->FullName() : master});
    }
    TGridOpenOrder order;
    order.Exists = [this](const QString& name) { return m_masOb->FindMesto(name) != nullptr; };
    order.MasterMissing = [](const QString& place) {
        ShowMessageBox(QStringLiteral("Для таблицы с элементом ") + place +
                           QStringLiteral("\nневерно указана главная таблица"),
                       QString(), MB_OK | MB_ICONEXCLAMATION);
    };
    order.MasterCycle = [](const QString& place) {
        ShowMessageBox(QStringLiteral("Главные таблицы экранной формы ссылаются друг на друга по кругу: ") + place,
                       QString(), MB_OK | MB_ICONEXCLAMATION);
    };
    // Checking comes before sorting, and its outcome is written back into each grid's MasterPlace
    // in the loop below.
    order.CheckMasters(items);
    order.Sort(items);
    std::vector<TFICtlGrid*> sorted;
    for (const TGridOpenOrder::TItem& item : items)
        for (TFICtlGrid* grid : interpreter.Grids)
            if (grid->Place()->FullName() == item.Place) {
                grid->Grid()->Logic.MasterPlace = item.Master;
                sorted.push_back(grid);
                break;
            }
    // The sorted list replaces the old one for good; SaveData later counts on masters standing
    // before their details.
    interpreter.Grids = sorted;

    const auto show = [this](TFICtlGrid* grid) {
        return [this, grid](const std::exception& e) {
            ShowOwnedMessageBox(this,
                                QStringLiteral("Ошибка при инициализации таблицы,\n связанной с элементом ") +
                                    grid->Place()->FullName() + QStringLiteral(":\n") + MessageOf(e),
                                windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        };
    };
    // Grids on the page in view first, then the rest.
    for (const bool showing : {true, false})
        for (TFICtlGrid* grid : interpreter.Grids) {
            // Takes the sorted list twice. With grids A, B, C and B on a hidden page, the order of
            // opening is A, C, B. Unlike in ParentShowing, a grid without a parent counts as out
            // of sight here and waits for the second pass.
            QWidget* parent = grid->Grid()->parentWidget();
            if ((parent && parent->isVisible()) != showing)
                continue;
            grid->OpenGrid(true, show(grid));
            // A grid on a page out of sight is not painted as its rows move.
            if (grid->Grid()->Active() && parent && !parent->isVisible())
                grid->Grid()->Table()->DisableControls();
            grid->AfterOpen();
        }
    // The hook runs after the whole list has been handled; deferred grids are still closed at this
    // point.
    if (interpreter.FirstActivationHook)
        interpreter.FirstActivationHook(interpreter);
}

void TInterpForm::OpenDeferredGrid(IMasGridControl& control)
{
    TFICtlGrid* grid = m_interpreter->FindGrid(control);
    if (!grid || !grid->Deferred)
        return;
    // Opened once: the mark goes, so the next page change leaves it be.
    grid->Deferred = false;
    // Without this OpenGrid would defer the grid again when its page is hidden, as it may be when
    // SaveData calls. OpenGrid's direct branch does not show the grid, so that is done here.
    grid->OnItsPage = false;
    grid->OpenGrid(true, [this](const std::exception& e) { ShowExceptionMessage(this, &e); });
    if (grid->Grid()->Active())
        grid->Grid()->Grid()->show();
    grid->AfterOpen();
}

void TInterpForm::PageChanged(QTabWidget* pages)
{
    // Pending events are handled first, so that the page switch has taken effect before
    // ParentShowing is asked.
    QApplication::processEvents();
    for (TFICtlGrid* grid : m_interpreter->Grids) {
        if (grid->Deferred && grid->ParentShowing()) {
            OpenDeferredGrid(*grid->Grid());
            continue;
        }
        // Undoes the DisableControls of FormActivate for grids that were opened out of sight. The
        // ControlsDisabled test keeps a later page change from enabling once too often.
        TXTable& table = *grid->Grid()->Table();
        if (grid->Grid()->Active() && grid->ParentShowing() && table.ControlsDisabled())
            table.EnableControls();
    }
    QApplication::processEvents();
    if (m_interpreter->PageChangeHook)
        m_interpreter->PageChangeHook(*m_interpreter, pages);
}

// Looks at the window's direct children, and the first save or formula-only button decides. It is
// the Disabled flag that counts, not whether the button is greyed. A form without such a button
// may save.
bool TInterpForm::SavingForbidden() const
{
    for (QObject* child : children()) {
        auto* button = qobject_cast<TMasButton*>(child);
        if (!button)
            continue;
        const quint16 command = button->Logic.ButtonCommand;
        if (command == bcFormulaOnly || command == bcSave)
            return button->Logic.Disabled;
    }
    return false;
}

// With save false it runs the grids' validation actions in the cancelling direction and writes
// nothing. With save true it saves a modified form. It returns no result: callers look at
// Modified, which stays set when the save was refused.
void TInterpForm::SaveData(bool save, bool notify)
{
    TMasOb& places = *m_masOb;
    if (!save) {
        places.StartEnum(QString());
        while (TMesto* place = places.NextMesto(QString())) {
            if (place->Value.GetType() != kGridPlaceType || !place->Valid || !place->Control)
                continue;
            const TMasObPos pos = places.SavePos();
            ValidateGridPlace(*place, places, false);
            places.RestorePos(pos);
        }
        return;
    }
    if (!Modified)
        return;
    if (SavingForbidden()) {
        ShowOwnedMessageBox(this, QStringLiteral("Операция прервана - сохранение изменений запрещено"), windowTitle(),
                            MB_OK | MB_ICONHAND);
        return;
    }
    QApplication::processEvents();
    // A detail left closed on its page whose master changed opens to be saved.
    for (TFICtlGrid* grid : m_interpreter->Grids) {
        if (!grid->Deferred)
            continue;
        // Grids stand masters first, so a chain is followed in one pass. If A changed and both B
        // under A and C under B are deferred, B is opened and marked as changed, and C then finds
        // a changed, open master.
        IMasGridControl* master = grid->Grid()->Logic.MasterGrid();
        TMasGridLogic* masterLogic = master ? master->GridLogic() : nullptr;
        if (!master || !master->Active() || !masterLogic || !masterLogic->DataChanged)
            continue;
        OpenDeferredGrid(*grid->Grid());
        if (grid->Grid()->Active())
            grid->Grid()->Logic.DataChanged = true;
    }
    QApplication::processEvents();
    // The hook takes the place of the built-in saving, in test mode too. It answers in First: if
    // that comes back false, the form stays modified.
    if (m_interpreter->SaveHook) {
        THookRecord record{true, notify, &places};
        m_interpreter->SaveHook(record);
        if (record.First)
            SetModified(false);
        return;
    }
    if (m_testMode)
        return;
    // Checked before writing, because the record may have been deleted or had its key changed by
    // someone else. The exception leaves Modified set, and FormValid shows it and keeps the form
    // open.
    if (TXTable* table = places.DataSet; table && table->Active() && !table->RecordStillOnServer(false))
        throw Exception(QStringLiteral("Запись была удалена на сервере или были изменены ключевые поля"));
    places.Save(nullptr);
    // Reached only if Save did not throw, so a failed save leaves the form modified.
    SetModified(false);
}

// Decides whether the form may close on accepting. A validation hook replaces the saving
// altogether and answers in Second. The places' Modified is cleared first, so if it is set
// afterwards, a value changed during the check and the form stays open.
bool TInterpForm::FormValid()
{
    try {
        m_masOb->Modified = false;
        if (m_interpreter->ValidationHook) {
            THookRecord record{true, true, m_masOb.get()};
            m_interpreter->ValidationHook(record);
            return record.Second && !m_masOb->Modified;
        }
        SaveData(true, true);
        return !Modified && !m_masOb->Modified;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
}

// Decides whether the form may close on cancelling. The hook gets false as its first value, where
// FormValid passes true, and again answers in Second. An exception is shown and keeps the form
// open.
bool TInterpForm::FormVCancel()
{
    try {
        if (m_interpreter->ValidationHook) {
            THookRecord record{false, true, m_masOb.get()};
            m_interpreter->ValidationHook(record);
            return record.Second;
        }
        if (Modified) {
            // Stays true when there is no configuration database or reading the setting fails;
            // such a failure must not block cancelling.
            bool closeSForm = true;
            if (ConfigDB().Generation > 0) {
                try {
                    ConfigDB().GetBool(QStringLiteral("cfg_CloseSForm"), closeSForm, 3);
                } catch (const std::exception&) {
                }
            }
            TXTable* table = m_masOb->DataSet;
            const QString modes = table && table->OwnerForm ? table->OwnerForm->WindowOptions : QString();
            if (AskToSaveOnCancel(closeSForm, modes)) {
                const int answer = ShowOwnedMessageBox(this, QStringLiteral("Сохранить измененные данные?"),
                                                       windowTitle(), MB_YESNOCANCEL | MB_ICONQUESTION);
                // Cancel keeps the form open. Yes closes it only if nothing is left modified after
                // saving. No goes on to the cancelling branch of SaveData, as does a form with no
                // changes.
                if (answer == IDCANCEL)
                    return false;
                if (answer == IDYES) {
                    m_masOb->Modified = false;
                    SaveData(true, true);
                    return !Modified && !m_masOb->Modified;
                }
            }
        }
        SaveData(false, true);
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
}

// Refusals are thrown, and FormKeyDown shows them as messages. A modified document has to be saved
// before it is printed.
void TInterpForm::PrintDocument()
{
    if (!m_interpreter->PrintHook)
        throw Exception(QStringLiteral("Печать данного документа не предусмотрена"));
    if (m_testMode)
        throw Exception(QStringLiteral("Печать в режиме тестирования не предусмотрена"));
    if (Modified) {
        if (AskQuestion(QStringLiteral("Перед печатью документ необходимо сохранить.\nСохранить документ сейчас?"),
                        QStringLiteral("Печать"), QStringLiteral("YN")) != IDYES)
            return;
        SaveData(true, true);
        // A save can be refused without an exception, for instance when saving is forbidden, so
        // the flag is looked at again before printing.
        if (Modified)
            return;
    }
    m_interpreter->PrintHook(*m_interpreter);
}

void TInterpForm::showEvent(QShowEvent* event)
{
    TKGetForm::showEvent(event);
    if (m_shown)
        return;
    // Qt sends show events again later, for example after hiding, while the start must run once.
    // FormShow comes first because PositionRecord reads the key place that an initialisation
    // action may have filled.
    m_shown = true;
    FormShow();
    FormActivate();
}

void TInterpForm::changeEvent(QEvent* event)
{
    TKGetForm::changeEvent(event);
    // Until the first show the places are not initialised, so an earlier activation is ignored.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        FormActivate();
}

void TInterpForm::resizeEvent(QResizeEvent* event)
{
    TKGetForm::resizeEvent(event);
    m_interpreter->Resized();
}

void TInterpForm::closeEvent(QCloseEvent* event)
{
    TKGetForm::closeEvent(event);
    // The layout is stored only if the base class let the window close.
    if (event->isAccepted())
        m_interpreter->SaveLayout();
}

bool TInterpForm::event(QEvent* event)
{
    if (event->type() != TExternalEvent::EventType)
        return TKGetForm::event(event);
    // Accepted at once, so the event also counts as handled when the form cannot be locked and the
    // procedure does not run.
    event->accept();
    QString result;
    {
        TLockForm lock(this, false, true);
        if (!lock.Acquired())
            return true;
        result = RunExternalEventProcedure(m_externalEventBusy, static_cast<TExternalEvent*>(event), EventProcedure,
                                           m_masOb.get(), m_masOb->DataSet);
    }
    // The commands close the form: only once the lock is gone.
    if (result == u"Ok" || result == u"Cancel") {
        // Ok sends command 4 and Cancel command 7, and both are followed by command 5. Any other
        // result leaves the form as it is.
        PerformMessage(DialogCommandMessage, result == u"Ok" ? 4 : 7, QString());
        PerformMessage(DialogCommandMessage, 5, QString());
    }
    return true;
}

bool TInterpForm::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees F1 and F8 before the control in focus does.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        if (FormKeyDown(*static_cast<QKeyEvent*>(event)))
            return true;
    if (event->type() == QEvent::ToolTip && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        if (ShowControlHint(static_cast<QWidget*>(watched)))
            return true;
    return TKGetForm::eventFilter(watched, event);
}

// True means the tooltip request is dealt with and goes no further. Over the form itself or a
// control holding other named controls, the hint is hidden; a plain control without a tip is left
// to Qt.
bool TInterpForm::ShowControlHint(QWidget* control)
{
    if (control == this) {
        QToolTip::hideText();
        return true;
    }
    // The form's own controls inside it (Qt's inner parts have no name).
    const auto children = control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const bool container = std::any_of(children.begin(), children.end(), [](const QWidget* child) {
        return !child->isWindow() && !child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_");
    });
    if (container) {
        QToolTip::hideText();
        return true;
    }
    if (control->toolTip().isEmpty())
        return false;
    // Qt puts a tip 2 pixels right and 16 below the point it is given.
    const QPoint below = control->mapToGlobal(QPoint(0, control->height() + 6)) - QPoint(2, 16);
    // For a control 20 pixels high: 20 + 6 - 16 gives 10, and Qt's own 16 brings the tip to 26,
    // six pixels below the control and level with its left edge.
    ShowPlainHint(below, control->toolTip(), control);
    return true;
}

// Reacts to the bare keys only and returns true when the key is used up. F8 is used up even if
// printing fails, while F1 goes on to the control when the form has no help command with an
// action.
bool TInterpForm::FormKeyDown(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    if (event.key() == Qt::Key_F8) {
        try {
            PrintDocument();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        return true;
    }
    if (event.key() != Qt::Key_F1)
        return false;
    TMesto* help = m_masOb->FindMesto(QStringLiteral("CMD@HELP"));
    if (!help || !help->Valid)
        return false;
    try {
        TValidInfo info(help->Value);
        info.Value = help->Value;
        RunValidAction(*help->Valid, info, *help, *m_masOb);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    return true;
}

// ---- interpreter: loading, running, resizing and the layout

bool TFormInterpr::LoadForm(const QString& alias, bool viewOnly)
{
    try {
        TWMan::TItem item;
        GlobalFormStore()->LoadItem(item, alias);
        m_masOb.TfAlias = item.TableForm;
        if (!ReadForm(*item.BinData.GetStream()))
            return false;
        // Set only after the form has been read; while it is empty, LoadLayout and SaveLayout do
        // nothing.
        Alias = alias;
        if (m_window) {
            // The title must be set before the view mode, which appends its suffix to it.
            m_window->setWindowTitle(item.Caption);
            TXTable* table = m_masOb.DataSet;
            if ((table && table->ReadOnly) || viewOnly)
                m_window->SetViewMode(QString());
        }
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    } catch (...) {
        ShowMessageBox(QStringLiteral("Ошибка открытия формы."), QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

bool TFormInterpr::ReadForm(QIODevice& stream)
{
    stream.seek(0);
    // The byte array lives until this call returns, so the overload may use the view during
    // reading but must not keep it.
    return ReadForm(QByteArrayView(stream.readAll()));
}

// Runs the form as a modal dialog and returns its result. Without a window, or if the start
// throws, the result is mrCancel.
int TFormInterpr::Execute(bool newRecord, bool maximised)
{
    TInterpForm* window = m_window.get();
    if (!window)
        return mrCancel;
    try {
        TXTable* table = window->MasOb().DataSet;
        const bool inserting = table && table->State() == dsInsert;
        const TEvent entry(FormOpenLogCaption, FormOpenLogText(Alias, m_testMode, inserting, window->ReadOnly),
                           QString());
        GlobalEventLog().WriteEvent(&entry);
        if (!newRecord) {
            const bool editing = table && table->State() == dsEdit;
            // Sent directly instead of through SetModified, which stays silent when the value is
            // unchanged; this way the controls learn the starting state in either case.
            window->PerformMessage(PlaceChangedMessage, editing ? 1 : 0, QString());
        }
        LoadLayout();
        // Comes after LoadLayout, so a request for a maximised window overrides the stored state.
        if (maximised)
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return window->exec();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        for (TFICtlGrid* grid : Grids)
            if (TMesto* place = grid->Place(); place && place->Valid) {
                try {
                    // The grids' actions are run in the cancelling direction after a failed start.
                    // Their errors are swallowed so that the remaining grids get their turn.
                    ValidateGridPlace(*place, window->MasOb(), false);
                } catch (const std::exception&) {
                }
            }
        return mrCancel;
    }
}

TFICtlGrid* TFormInterpr::FindGrid(const IMasGridControl& control) const
{
    // The grid is converted to the interface before comparing, since the interface part of an
    // object may lie at another address than the object itself.
    for (TFICtlGrid* grid : Grids)
        if (static_cast<const IMasGridControl*>(grid->Grid()) == &control)
            return grid;
    return nullptr;
}

void TFormInterpr::Resized()
{
    if (!m_window)
        return;
    // The change is measured from the size handled last: from 800 to 850 wide gives dx = 50, and
    // 850 is then remembered. Without that the next resize would count the 50 again.
    const qint32 dx = m_window->width() - m_clientWidth;
    const qint32 dy = m_window->height() - m_clientHeight;
    if (dx == 0 && dy == 0)
        return;
    // Painting is paused only if it was on, so a pause set by a caller is not lifted here.
    const bool locked = m_window->updatesEnabled();
    if (locked)
        m_window->setUpdatesEnabled(false);
    ResizeChildren(m_window.get(), dx, dy);
    m_clientWidth = m_window->width();
    m_clientHeight = m_window->height();
    if (locked)
        m_window->setUpdatesEnabled(true);
}

void TFormInterpr::ResizeChildren(QWidget* parent, qint32 dx, qint32 dy)
{
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        TFICtl* ctl = m_byWidget.value(child);
        // A widget unknown to the interpreter is not moved itself. Below the window's top level
        // its children are still searched with the same change.
        if (!ctl) {
            // The pages of a page control lie below its own inner widgets.
            if (parent != m_window.get() && !child->children().isEmpty())
                ResizeChildren(child, dx, dy);
            continue;
        }
        // A control without anchors keeps its size, so its children have nothing to follow either.
        if (ctl->Anchors == 0)
            continue;
        const QRect now = child->geometry();
        TCtlGeometry geometry{now.left(), now.top(), now.width(), now.height()};
        // Follow adjusts the geometry in place and returns how much the control itself grew. Its
        // children get that amount, not the window's change, so a control that only moves passes
        // nothing down.
        const TFormCtl::TStretch stretch = ctl->Follow(geometry, dx, dy);
        child->setGeometry(geometry.Left, geometry.Top, geometry.Width, geometry.Height);
        if (stretch.Any() && !ctl->IsWindowless())
            ResizeChildren(child, stretch.X, stretch.Y);
    }
}

void TFormInterpr::LoadLayout()
{
    if (!m_window || m_dialogBorder || Alias.isEmpty())
        return;
    try {
        const TFormLayout layout = LoadFormLayout(Alias);
        // Starts from the present geometry, so a value absent from the stored layout leaves that
        // side as it is.
        QRect place = m_window->geometry();
        if (layout.Left)
            place.moveLeft(*layout.Left);
        if (layout.Top)
            place.moveTop(*layout.Top);
        if (layout.Width)
            place.setWidth(*layout.Width);
        if (layout.Height)
            place.setHeight(*layout.Height);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Right and bottom are given as left + width and top + height, because QRect::right()
            // is one less: left 100 and width 300 give 400 here but 399 there.
            const TFWRect pulled = PullOntoScreen({place.left(), place.top(), place.left() + place.width(),
                                                   place.top() + place.height()},
                                                  {area.left(), area.top(), area.left() + area.width(),
                                                   area.top() + area.height()});
            place = QRect(pulled.Left, pulled.Top, pulled.Width(), pulled.Height());
        }
        m_window->move(place.topLeft());
        m_window->resize(place.size());
        // A stored minimised state is not applied, so the form does not open minimised.
        if (layout.State && *layout.State == flsMaximised)
            m_window->setWindowState(Qt::WindowMaximized);
        else if (layout.State && *layout.State == flsNormal)
            m_window->setWindowState(Qt::WindowNoState);
    } catch (const Exception& e) {
        // The error is shown with the form's title and goes no further; a layout that cannot be
        // read does not keep the form from opening.
        const Exception shown(QStringLiteral("Ошибка при загрузке параметров формы\n") + m_window->windowTitle() +
                              u'\n' + e.Message());
        ShowExceptionMessage(&shown);
    } catch (...) {
        const Exception shown(QStringLiteral("Неизвестная ошибка при загрузке параметров формы\n") +
                              m_window->windowTitle());
        ShowExceptionMessage(&shown);
    }
}

void TFormInterpr::SaveLayout()
{
    if (!m_window || m_dialogBorder || Alias.isEmpty())
        return;
    try {
        const Qt::WindowStates states = m_window->windowState();
        // Qt can report maximised and minimised together; maximised is tested first and wins.
        const qint32 state = states & Qt::WindowMaximized   ? flsMaximised
                             : states & Qt::WindowMinimized ? flsMinimised
                                                            : flsNormal;
        const QRect place = m_window->geometry();
        SaveFormLayout(Alias, state,
                       {place.left(), place.top(), place.left() + place.width(), place.top() + place.height()},
                       !m_dialogBorder);
    } catch (const Exception& e) {
        const Exception shown(QStringLiteral("Ошибка при сохранении параметров формы\n") +
                              m_window->windowTitle() + u'\n' + e.Message());
        ShowExceptionMessage(&shown);
    } catch (...) {
        const Exception shown(QStringLiteral("Неизвестная ошибка при сохранении параметров формы\n") +
                              m_window->windowTitle());
        ShowExceptionMessage(&shown);
    }
}

// Prints by the table form the data set was opened from, if there is one, and otherwise loads the
// one named in the screen form. An empty alias or "(нет)" means there is none, and the user is
// told so.
void TFormInterpr::DefaultPrint()
{
    TXTable* table = m_window ? m_window->MasOb().DataSet : m_masOb.DataSet;
    if (table && table->OwnerForm && table->OwnerForm->TfInfo) {
        TService<IDocumentPrint>::Get().PrintDocument(*table->OwnerForm->TfInfo, table, 1, false, dpAsk);
        return;
    }
    const QString tfAlias = m_masOb.TfAlias;
    if (tfAlias.isEmpty() || tfAlias == QStringLiteral("(нет)")) {
        ShowMessageBox(QStringLiteral("Здесь печать не предусмотрена"), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    TTfInfo info;
    GlobalTfMan().LoadTfInfo(tfAlias, info, false, true, true);
    TService<IDocumentPrint>::Get().PrintDocument(info, table, 1, false, dpAsk);
}
