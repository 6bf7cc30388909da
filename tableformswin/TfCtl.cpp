/*
 * Runs a table form as one widget: a grid, a bottom strip with the status and the prefix search, a
 * pop-up menu and the data set behind them. SetTfAlias loads a description; SetActive then aligns
 * the table, binds a component and calls DoOpen, which opens the data, sets up the grid and works
 * out which commands apply. Menu items and their keys go through RunItem, which checks them, to
 * RunCommand, which does the work. The Can and Has flags, m_items and m_fieldsViewOnly are shared
 * by these steps and renewed as the form opens, sorts or changes column.
 */
#include "tableformswin/TfCtl.h"

#include "common/Commands.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"
#include "controls/GridFacts.h"
#include "controls/TfCellPainter.h"
#include "controls/XDBGrid.h"
#include "database/ConfigDB.h"
#include "dataset/Orders.h"
#include "dataset/XTableError.h"
#include "documents/PlaceEditActions.h"
#include "platform/Exception.h"
#include "platform/ShortCut.h"
#include "procedures/RecordScreenForm.h"
#include "queries/NamedQueries.h"
#include "screenforms/PlaceControls.h"
#include "tableforms/FormLocks.h"
#include "tableforms/InsList.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfHistory.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfViewMode.h"
#include "tableforms/TfWindowLogic.h"
#include "tableforms/TfWindowServices.h"
#include "controls/MarkedRows.h"
#include "tableformswin/SearchPanels.h"
#include "tableformswin/ViewModes.h"
#include "tableformswin/WindowLayoutGrid.h"
#include "tables/ColumnFill.h"
#include "tables/FileFields.h"
#include "tables/RecordCopy.h"
#include "tables/TblMan.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QEvent>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Whether anyone listens to the grid's double click: a handler set by the
// holder comes first. (QObject keeps the test to its own kind.)
struct TSignalPeek : QObject {
    static bool Connected(const QObject* object, const QMetaMethod& signal)
    {
        // Named through the derived class, the protected method is accessible, yet the pointer has
        // the type of a QObject member and so can be applied to an object of another class.
        return (object->*&TSignalPeek::isSignalConnected)(signal);
    }
};

TDescript& HistoryDateDescript()
{
    static TDescript descript(HistoryDateParam, HistoryDateCaption, cfgText, true, QString());
    return descript;
}

} // namespace

TTfCtl::TTfCtl(QWidget* owner) : QWidget(owner)
{
    resize(260, 120);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // An empty description and a closed data set exist from the start, so methods can use them
    // before an alias is set.
    m_info = std::make_unique<TTfInfo>();
    m_dataSet = std::make_unique<TXTable>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_grid = new TXDBGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);
    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("BottomPanel"));
    m_bottom->setFixedHeight(23);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(12);
    m_bottom->setFont(font);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    m_status = new QStatusBar(m_bottom);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);
    m_status->setFixedHeight(23);
    bottom->addWidget(m_status, 1);
    layout->addWidget(m_bottom);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    BuildMenu();
    connect(m_popup, &QMenu::aboutToShow, this, &TTfCtl::UpdatePopupState);
    connect(m_popup, &QMenu::aboutToHide, this, &TTfCtl::PopupClosed);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });
    m_painter = std::make_unique<TTfCellPainter>();
    m_painter->Look.OnRow = PaintCondRowColors;
    m_grid->OnSortChanged = [this](QObject*) { UpdateStatus(); };
    // The record check asks before editing starts; BeforeEditCell stays the
    // holder's.
    m_grid->OnCanEditCell = [this](QObject*) {
        // Returning false keeps the cell from being edited. The error of a vanished record is
        // shown here instead of leaving through the grid's event code.
        try {
            CheckCurrentRecord();
            return true;
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            return false;
        }
    };
    m_grid->OnHyperLinkClick = [this](QObject*) { HyperlinkClick(); };
}

// The component is released while m_grid, m_dataSet and m_info still hold their addresses, because
// ReleaseComponent compares its links with them. The waiting watch goes first, as its restore
// works on the grid.
TTfCtl::~TTfCtl()
{
    DropGridRestoreWatch();
    ReleaseComponent();
    // The grid and the strip go before the data set and the form they show.
    m_painter.reset();
    delete m_search;
    m_search = nullptr;
    delete m_grid;
    m_grid = nullptr;
    if (m_dataSet && m_dataSet->Active()) {
        // An exception leaving a destructor would end the program, so a failed close is swallowed.
        try {
            m_dataSet->Close();
        } catch (const std::exception&) {
        }
    }
}

// The bound component loses every link to what the control frees, whatever
// its NoCloseTable says: it never outlives the data set and description.
void TTfCtl::ReleaseComponent()
{
    if (!m_component)
        return;
    TTfCom* component = m_component;
    // A link is cleared only if it still leads to this control's object. A component without
    // MultiForm is shared, so another control may have bound it since, and that control's links
    // must survive.
    m_component = nullptr;
    if (component->Grid == m_grid)
        component->Grid = nullptr;
    if (component->Window == window())
        component->Window = nullptr;
    if (component->Table == m_dataSet.get())
        component->Table = nullptr;
    if (component->TfInfo == m_info.get())
        component->TfInfo = nullptr;
    // Only a copy made by BindComponent is deleted here; a component found in the catalogue is
    // left to it.
    if (m_ownComponent)
        delete component;
    m_ownComponent = false;
}

void TTfCtl::BuildMenu()
{
    for (const TTfCtlMenuItem& item : TfCtlMenuItems()) {
        if (item.Name == QLatin1String("-")) {
            m_popup->addSeparator();
            continue;
        }
        QAction* action = m_popup->addAction(item.Caption);
        action->setObjectName(item.Name);
        if (!item.Shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(item.Shortcut == QLatin1String("ESC") ? QStringLiteral("Esc")
                                                                                   : item.Shortcut));
            // The key works only while the focus is in this control or its children, so two such
            // controls in one window do not compete for it.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // The text is kept apart from the real shortcut because placeholders lose theirs below.
        // RemoveMenuShortcuts finds items by this property, and SetMarkedRows restores keys from
        // it.
        action->setProperty("shortcutText", item.Shortcut);
        if (item.Hidden) {
            action->setEnabled(false);
            action->setVisible(false);
        }
        if (item.Invisible)
            action->setVisible(false);
        // Placeholders keep their shortcuts unbound.
        if (item.NoHandler) {
            action->setShortcut(QKeySequence());
        } else {
            // Adding the action to the control as well makes its key work while the menu is
            // closed; the menu alone would not have the focus then.
            addAction(action);
            // The name is copied into the handler, which outlives this pass of the loop.
            const QString name = item.Name;
            connect(action, &QAction::triggered, this, [this, name] { RunItem(name); });
        }
        m_items.insert(item.Name, action);
    }
    // The results are used without a null check, so the menu table must hold both names.
    m_items.value(TfCtlItem::ManageSorts)->setEnabled(false);
    m_items.value(TfCtlItem::FixColumn)->setCheckable(true);
}

TPrefixSearchPanel* TTfCtl::CreateSearchPanel()
{
    return new TPrefixSearchPanelCtl(m_bottom);
}

bool TTfCtl::ShowStatusPanel() const { return m_statusShown; }

bool TTfCtl::SizeGrip() const { return m_status->isSizeGripEnabled(); }

void TTfCtl::SetSizeGrip(bool on) { m_status->setSizeGripEnabled(on); }

TTfCtl::TBorderStyle TTfCtl::BorderStyle() const
{
    return m_grid->frameShape() == QFrame::NoFrame ? bsNone : bsSingle;
}

void TTfCtl::SetBorderStyle(TBorderStyle style)
{
    m_grid->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TTfCtl::SetShowStatusPanel(bool on)
{
    m_statusShown = on;
    // The panel stays while the search panel shows in it.
    m_bottom->setVisible(on || (m_search && !m_search->isHidden()));
}

// Closes the form before its description is replaced. An empty alias just closes it and clears the
// columns, and a later activation then fails with the "no alias" error. The view-only mark is
// dropped, as it belonged to the former form.
void TTfCtl::SetTfAlias(const QString& alias)
{
    SetActive(false);
    m_fieldsViewOnly = false;
    m_grid->Columns().Clear();
    if (!alias.isEmpty()) {
        TTfMan& man = Catalogue ? *Catalogue : GlobalTfMan();
        man.LoadTfInfo(alias, *m_info, false, true, true);
        // The holder's handler runs between loading and reading the fixed columns, so a change it
        // makes to their number takes effect.
        if (OnInit)
            OnInit(this);
        m_grid->SetFixedColumns(m_info->GetFixedColumns());
    }
    // Set last: while OnInit runs, m_alias still holds the former alias.
    m_alias = alias;
}

// Uses a ready description instead of loading one from the catalogue. Null is replaced by an empty
// description, so m_info stays valid, but its empty alias then prevents opening.
void TTfCtl::TakeInfo(std::unique_ptr<TTfInfo> info)
{
    SetActive(false);
    m_info = info ? std::move(info) : std::make_unique<TTfInfo>();
    m_alias = m_info->Alias;
}

// Turns a failed load into a message and false, for callers that cannot handle an exception.
bool TTfCtl::TrySetTfAlias(const QString& alias)
{
    try {
        SetTfAlias(alias);
        return true;
    } catch (const std::exception& e) {
        ShowMessageBox(QStringLiteral("Табл. форма:  ") + alias + QLatin1Char('\n') + QString::fromUtf8(e.what()),
                       QStringLiteral("Менеджер табличных форм"), MB_ICONHAND);
        return false;
    }
}

// The table description is loaded only when the form names another table, compared without regard
// to case; one already in place is kept as it is.
void TTfCtl::AlignTable()
{
    if (m_dataSet->WorkingTblInfo().Alias.compare(m_info->TblAlias, Qt::CaseInsensitive) != 0)
        m_dataSet->LoadTableAlias(m_info->TblAlias);
}

// Finds the component for this alias and table type and points it at this control's objects. A
// MultiForm component is copied, so that several open controls have separate links; otherwise the
// one found is relinked to the latest control. A component already bound stays.
void TTfCtl::BindComponent()
{
    if (m_component)
        return;
    TTfMan& man = Catalogue ? *Catalogue : GlobalTfMan();
    TTfCom* found = man.FindTfCom(m_info->Alias, m_dataSet->WorkingTblInfo().TableType, false);
    if (!found || !FindTfCom)
        return;
    if (found->MultiForm) {
        m_component = TTfCom::CreateCopy(*found);
        // Without a parent the copy has one owner, this control, and is deleted once, in
        // ReleaseComponent.
        m_component->setParent(nullptr);
        m_ownComponent = true;
    } else {
        m_component = found;
    }
    m_component->Table = m_dataSet.get();
    m_component->TfInfo = m_info.get();
    m_component->Grid = m_grid;
    // A control without a parent is its own window, and then the component gets no window link.
    if (window() != this)
        m_component->Window = window();
}

void TTfCtl::SetActive(bool value)
{
    if (value == m_active)
        return;
    // While the control is still loading, the wish is only noted; Loaded carries it out.
    if (m_loading) {
        m_storedActive = value;
        return;
    }
    if (value) {
        if (m_alias.isEmpty())
            throw ETfError::Res(TFS_NoTfAlias);
        // The order matters: BindComponent searches by the table type of the working description
        // that AlignTable loads, and DoOpen passes the bound component to the data set.
        AlignTable();
        BindComponent();
        DoOpen();
        // A derived opening says so through its data set.
        m_active = m_active || m_dataSet->Active();
        m_painter->Attach(m_grid);
    } else {
        if (m_dataSet->Active())
            m_dataSet->Close();
        m_dataSet->ColorGroupsUsed = false;
        m_active = false;
        // The flags describe the open data, so a closed form offers none of these commands.
        CanLookup = HasSearch = CanSearchNext = CanFilter = HasTotals = CanSort = HasScrForm = false;
    }
    UpdateStatus();
}

void TTfCtl::Loaded()
{
    m_loading = false;
    m_status->setFixedHeight(23);
    QFont font = m_status->font();
    font.setPointSize(8);
    m_status->setFont(font);
    if (m_storedActive) {
        // Cleared before opening, so that an opening that fails is not repeated by a further call.
        m_storedActive = false;
        if (m_alias.isEmpty())
            throw ETfError::Res(TFS_NoTfAlias);
        AlignTable();
        DoOpen();
        m_painter->Attach(m_grid);
        UpdateStatus();
    }
}

// Copies the holder's handlers to the table. A handler the holder has not set leaves the table's
// own one alone, instead of overwriting it with nothing.
void TTfCtl::BindDataSetEvents(TXTable& table)
{
    // Pairs the address of the control's handler with that of the table's, so one loop serves them
    // all.
    const std::pair<std::function<void(TDataSet*)>*, std::function<void(TDataSet*)>*> plain[] = {
        {&BeforeEdit, &table.BeforeEdit},     {&BeforePost, &table.BeforePost},
        {&AfterPost, &table.AfterPost},       {&BeforeDelete, &table.BeforeDelete},
        {&AfterDelete, &table.AfterDelete},   {&OnCalcFields, &table.OnCalcFields},
        {&OnNewRecord, &table.OnNewRecord}};
    for (const auto& [own, target] : plain)
        if (*own)
            *target = *own;
    using TErrorEvent = std::function<void(TDataSet*, const EDatabaseError&, TDataAction&)>;
    const std::pair<TErrorEvent*, TErrorEvent*> errors[] = {
        {&OnEditError, &table.OnEditError}, {&OnPostError, &table.OnPostError}, {&OnDeleteError, &table.OnDeleteError}};
    for (const auto& [own, target] : errors)
        if (*own)
            *target = *own;
    if (OnFilterRecord)
        table.SetOnFilterRecord(OnFilterRecord);
    if (OnFieldValidate) {
        // The setting for empty fields goes over only together with a check handler, so without
        // one the table keeps its own.
        table.OnFieldCheck = OnFieldValidate;
        table.EmptyFieldValid = EmptyFieldValid;
    }
    if (OnFieldChange)
        table.OnFieldChange = OnFieldChange;
    if (OnCallLookup)
        table.OnCallLookup = OnCallLookup;
    // Merged before the data set opens; DoOpen then sees the key values and applies them.
    if (RestrictInfo.HasKeyValues())
        table.Restriction.MergeFrom(&RestrictInfo);
}

// Opens the data in one of three ways, then sets up the grid and the commands for this
// description. It also cleans up after a form opened here earlier, since the menu, the search
// panel and the grid are reused. m_active is set only after the data is open and the grid is set
// up.
void TTfCtl::DoOpen()
{
    if (m_alias.isEmpty())
        throw ETfError::Res(TFS_NoTfAlias);
    SetActive(false);
    AlignTable();
    // Made at the first opening and kept for later ones; it stays hidden until UpdateStatus finds
    // that it can search the table.
    if (!m_search) {
        m_search = CreateSearchPanel();
        m_search->hide();
        m_bottom->layout()->addWidget(m_search);
    }
    TXTable& d = *m_dataSet;
    SetTfInfo(d, m_info.get(), m_component);
    BindDataSetEvents(d);
    d.DisableControls();
    // The destructor switches the controls on again even when the opening throws; otherwise the
    // grid would stay cut off from its data.
    struct TEnable {
        TXTable& t;
        ~TEnable() { t.EnableControls(); }
    } enable{d};

    QString actualDate;
    // A date that cannot be read counts as no date, so the form still opens with current data.
    try {
        ConfigDB().GetDescriptString(HistoryDateDescript(), actualDate);
    } catch (const std::exception&) {
        actualDate.clear();
    }
    // A set date together with a history table comes first. A source data set is used only when
    // the table has no working source of its own. In other cases the table is opened directly.
    if (!actualDate.trimmed().isEmpty() && !d.WorkingTblInfo().HistoryAlias.trimmed().isEmpty()) {
        BuildHistoryCondition(actualDate);
    } else if (SourceDataSet && d.WorkTableSource.isEmpty()) {
        if (!SourceDataSet->Active())
            SourceDataSet->Open();
        d.SetKeepOriginalTblInfo(true);
        d.Open();
        d.CopyRecordsFrom(SourceDataSet);
    } else {
        d.Open();
        // The counts are renewed before the test. The holder's key values were merged into the
        // table's restriction earlier, so null is passed here and not RestrictInfo.
        d.Restriction.UpdateCounts();
        if (d.Restriction.NumKeyVals > 0)
            d.SetRestriction(nullptr);
    }
    if (ColumnMenu) {
        m_grid->OnColumnCommand = [this](const QString& command, QObject*, TXColumn* column) {
            m_grid->ExecuteColumnCommand(command, column);
        };
        m_grid->OnTitleMenu = [this](QObject* sender) { m_grid->CreateColumnMenu(sender); };
    }
    m_grid->SetupFromDescription(m_info.get(), &d, true, false);
    FollowReadOnlyColumns(*m_info);
    // Described conditions are enough to offer a search and a filter, but going on to the next
    // match needs conditions that are filled in.
    HasSearch = CanFilter = m_info->Conds.Count() > 0;
    CanSearchNext = m_info->Conds.HasConditions();
    HasTotals = m_info->Totals.Count() > 0;

    QAction* insert = m_items.value(TfCtlItem::InsertRow);
    // Another form may have opened here before: its tool buttons' marks go.
    if (!insert->property("removed").toBool())
        insert->setEnabled(true);
    // An earlier form may have put its tool button's caption on these items, so the captions from
    // the menu table come back first.
    for (const QString& name : {TfCtlItem::AppendRow, TfCtlItem::ScrForm})
        m_items.value(name)->setText(FindTfCtlMenuItem(name)->Caption);
    // FindToolProcedure also sets ToolButtonCaption, so the caption must be used before the next
    // search, for F9, replaces it. With a procedure on Ctrl+N, adding goes through that procedure
    // and plain insertion is switched off.
    if (!FindToolProcedure(QStringLiteral("Ctrl+N")).isEmpty()) {
        insert->setEnabled(false);
        if (!ToolButtonCaption.isEmpty())
            m_items.value(TfCtlItem::AppendRow)->setText(ToolButtonCaption);
    }
    if (!FindToolProcedure(QStringLiteral("F9")).isEmpty()) {
        HasScrForm = true;
        if (!ToolButtonCaption.isEmpty())
            m_items.value(TfCtlItem::ScrForm)->setText(ToolButtonCaption);
        BindScrFormDoubleClick();
    } else {
        // Without an F9 tool button the screen form depends on the holder's handler alone.
        HasScrForm = bool(m_onCallScrForm);
    }
    d.Orders.Recount(false);
    // With a single usable order there is nothing to choose from.
    CanSort = d.Orders.UsableCount > 1;
    if (HasSearch) {
        // The first button with this identifier, in either case, decides whether the item shows
        // and which key it has; a button without a hot key leaves the item's key unchanged.
        for (const auto& button : m_info->ToolBar)
            if (button->ButtonId.compare(QLatin1String("COND_DRAW"), Qt::CaseInsensitive) == 0) {
                QAction* draw = m_items.value(TfCtlItem::CondDraw);
                draw->setVisible(button->LocalMenu);
                if (button->HotKey)
                    draw->setShortcut(QKeySequence(ShortCutToText(button->HotKey)));
                break;
            }
    }
    // A holder that handles only appending gets no plain insertion, which would go past its
    // handler.
    if (OnPlusRecord && !OnInsRecord)
        insert->setEnabled(false);
    m_active = true;
    // Connected only when the grid has a new selection model. Connecting again at every opening
    // would run ColumnEntered several times for one move.
    if (m_grid->selectionModel() != m_watchedSelection) {
        m_watchedSelection = m_grid->selectionModel();
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex& previous) {
                    // A move within the same column changes none of the column's commands, so it
                    // is ignored.
                    if (current.column() != previous.column())
                        ColumnEntered();
                });
    }
    // The holder's row-change handler keeps running after the prefix goes.
    if (!m_rowChangeChained) {
        // Chained once: at a second opening the handler found here would be this same wrapper, and
        // it would be wrapped again.
        m_rowChangeChained = true;
        m_grid->OnRowChanged = [this, held = std::move(m_grid->OnRowChanged)](QObject* sender) {
            if (m_search)
                m_search->ClearPrefix();
            if (held)
                held(sender);
        };
    }
    // Called directly as well, because the column that is current at opening may have been entered
    // before the watch was connected.
    ColumnEntered();
    m_items.value(TfCtlItem::Memo)->setVisible(m_grid->HasMemoFields());
    const bool files = HasFileFields(d);
    m_items.value(TfCtlItem::File)->setVisible(files);
    m_items.value(TfCtlItem::File)->setEnabled(files);
}

// Opens the table as it stood on the given date: rows from a query over the history table are
// copied into it, and it is then locked. An error in building or opening the query is shown, and
// the table opens without the copied rows.
void TTfCtl::BuildHistoryCondition(const QString& actualDate)
{
    TXTable& d = *m_dataSet;
    std::unique_ptr<TQuery> query;
    try {
        TTblInfo history;
        if (GlobalTblMan().FillTblInfo(d.WorkingTblInfo().HistoryAlias.trimmed(), history, 0)) {
            const THistoryQuery q = BuildHistoryQuery(d.WorkingTblInfo(), history, HRestrictInfo, actualDate);
            if (!q.Error.isEmpty()) {
                ShowMessageBox(q.Error, QString(), MB_ICONEXCLAMATION);
            } else {
                query = OpenDatQuery(QStringLiteral("QUERIES.DAT"), HistoryQueryAlias, &q.Macros, history.DbAlias,
                                     history.Alias);
                query->ParamByName(QStringLiteral("Date"))->SetValue(q.Date);
                query->ParamByName(QStringLiteral("Time"))->SetValue(q.Time);
                query->Open();
            }
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        // With the query gone, the copying below is skipped.
        query.reset();
    }
    d.SetKeepOriginalTblInfo(true);
    // Both bars to writing are lifted because the rows are copied in through the same data set;
    // ReadOnly is set again after the copying.
    d.RightsReadOnly = false;
    d.ReadOnly = false;
    d.Open();
    if (query && query->Active())
        d.CopyRecordsFrom(query.get());
    d.ReadOnly = true;
}

QString TTfCtl::StatusText() const
{
    return m_status->currentMessage();
}

// Renews everything that depends on the current order: the status text, CanSort, sort management
// and the prefix search. A closed form gets an empty text and no search.
void TTfCtl::UpdateStatus()
{
    TXTable& d = *m_dataSet;
    QString text;
    bool manage = false;
    if (m_active) {
        d.Orders.Recount(false);
        CanSort = d.Orders.UsableCount > 1;
        const TTfSortState state = SortStateOf(d.Orders);
        text = state.Text;
        manage = state.ManageEnabled;
    }
    m_items.value(TfCtlItem::ManageSorts)->setEnabled(manage);
    m_status->showMessage(text);
    if (!m_search)
        return;
    // SetTable is asked only for an open form; its answer decides whether the panel and its menu
    // item show.
    const bool search = m_active && m_search->SetTable(&d, false);
    m_items.value(TfCtlItem::PrefixSearch)->setEnabled(search);
    m_search->setVisible(search);
    m_items.value(TfCtlItem::PrefixSearch)->setVisible(search);
    // The search panel may just have appeared or gone, so the visibility of the strip is worked
    // out again with the holder's choice unchanged.
    SetShowStatusPanel(m_statusShown);
}

// A closed form needs no action: key values in RestrictInfo are merged at the next opening.
void TTfCtl::ApplyRestriction()
{
    if (!m_active)
        return;
    m_dataSet->SetRestriction(&RestrictInfo);
    KeepFieldsViewOnly();
    UpdateStatus();
}

// A reopened data set makes its fields anew, writable.
void TTfCtl::KeepFieldsViewOnly()
{
    if (m_fieldsViewOnly && m_dataSet->Active())
        MakeFormViewOnly(*m_dataSet, *m_info, false);
}

// RestrictInfo is not emptied here, so key values left in it are merged again when the form is
// next opened.
void TTfCtl::ClearRestriction()
{
    if (!m_active)
        return;
    m_dataSet->ClearRestriction();
    KeepFieldsViewOnly();
    m_dataSet->Orders.Recount(false);
    CanSort = m_dataSet->Orders.UsableCount > 1;
}

// Removing the handler does not end the command if the form has a tool button on F9. The double
// click is bound as soon as there is something to call.
void TTfCtl::SetOnCallScrForm(std::function<void(QObject*)> event)
{
    m_onCallScrForm = std::move(event);
    HasScrForm = bool(m_onCallScrForm) || !FindToolProcedure(QStringLiteral("F9")).isEmpty();
    m_items.value(TfCtlItem::ScrForm)->setEnabled(HasScrForm);
    if (HasScrForm)
        BindScrFormDoubleClick();
}

void TTfCtl::BindScrFormDoubleClick()
{
    static const QMetaMethod clicked = QMetaMethod::fromSignal(&QAbstractItemView::doubleClicked);
    // A connection made by the holder wins. One made here earlier counts too, so repeated openings
    // do not open the screen form twice on one double click.
    if (TSignalPeek::Connected(m_grid, clicked))
        return;
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { RunItem(TfCtlItem::ScrForm); });
}

// Returns the action of the first local-menu button with that key and a non-blank action, else an
// empty string. On a match it also leaves the button's hint in ToolButtonCaption; without one the
// former caption stays there.
QString TTfCtl::FindToolProcedure(const QString& shortcut)
{
    for (const auto& button : m_info->ToolBar) {
        if (!button->LocalMenu || !button->HotKey || button->Action.trimmed().isEmpty())
            continue;
        if (ShortCutToText(button->HotKey) == shortcut) {
            ToolButtonCaption = button->Hint;
            return button->Action;
        }
    }
    return QString();
}

// Renews the lookup and fill commands for the column just entered, then tells the holder. Without
// a selected field or an alias, nothing changes and the holder is not told.
void TTfCtl::ColumnEntered()
{
    TField* field = m_grid->GetSelectedField();
    if (!field || m_alias.isEmpty())
        return;
    const TTblField* described = m_dataSet->GetTblField(field);
    CanLookup = ColumnHasChoice(described, *m_dataSet, m_info.get());
    const bool fill = CanFillColumn(*m_dataSet, field);
    for (const QString& name : {TfCtlItem::FillColumn, TfCtlItem::Replace}) {
        m_items.value(name)->setEnabled(fill);
        m_items.value(name)->setVisible(fill);
    }
    if (OnColEnter)
        OnColEnter(this);
}

// Throws if the current row no longer exists on the server, so that commands do not work on a
// vanished record. Only an open, non-empty table in browse state is asked; a row being edited or
// inserted passes unchecked.
void TTfCtl::CheckCurrentRecord()
{
    TXTable& d = *m_dataSet;
    if (d.Active() && !d.IsEmpty() && d.State() == dsBrowse && !d.CheckRecordOnServer(false))
        throw EXTableError::Res(d.TableName, XTS_RecordGone);
}

TField* TTfCtl::GetClearableField() const
{
    const TXColumn* column = m_grid->SelectedColumn();
    return TfCtlClearableField(*m_dataSet, m_grid->GetSelectedField(), column && column->GetReadOnly());
}

// Both the pop-up and the delete key ask here, so they agree on what can be cleared. Null means
// that nothing can be: the form is closed, the grid is read-only, a cell editor is open or the
// field does not allow it.
TField* TTfCtl::FieldToClear() const
{
    return m_active && !m_grid->ReadOnly && !m_grid->EditorMode() ? GetClearableField() : nullptr;
}

// Collects the facts of the moment, lets TfCtlPopupState decide, and then applies its answer to
// the items. The decision itself does not touch the widgets.
void TTfCtl::UpdatePopupState()
{
    TTfCtlPopupInput in;
    in.ColumnSelected = m_grid->SelectedColumn() != nullptr;
    in.SelectedIndex = m_grid->GetSelectedIndex();
    in.ColumnCount = m_grid->Columns().Count();
    in.FixedColumns = m_grid->FixedColumns();
    in.HasSearch = HasSearch;
    in.CanSearchNext = CanSearchNext;
    in.CanFilter = CanFilter;
    in.CanSort = CanSort;
    in.HasTotals = HasTotals;
    in.HasScrForm = HasScrForm;
    in.EditorMode = m_grid->EditorMode();
    QLineEdit* editor = m_grid->InplaceEditor();
    in.EditorSelection = editor && editor->hasSelectedText();
    in.ClipboardText = !QApplication::clipboard()->text().isEmpty();
    in.GridReadOnly = m_grid->ReadOnly;
    in.Clearable = FieldToClear() != nullptr;
    in.GridEditing = (m_grid->Options() & dgEditing) != 0;
    const auto states = TfCtlPopupState(in);
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        QAction* action = m_items.value(it.key());
        // Items removed by the read-only mode stay away.
        if (!action || action->property("removed").toBool())
            continue;
        // KeepEnabled leaves the item as the form set it, for instance an insertion that DoOpen
        // switched off.
        if (!it->KeepEnabled)
            action->setEnabled(it->Enabled);
        action->setVisible(it->Visible);
        if (action->isCheckable())
            action->setChecked(it->Checked);
        if (!it->Caption.isEmpty())
            action->setText(it->Caption);
    }
}

void TTfCtl::PopupClosed()
{
    // What the pop-up took from the moment it opened (the column, the cell
    // editor, the clipboard, the selection, the last search) is the
    // pop-up's: those items' keys stay as they were before it, and their
    // commands look at the moment for themselves.
    namespace I = TfCtlItem;
    for (const QString& name : {I::FixColumn, I::SearchNext, I::Cut, I::Copy, I::Paste, I::Del, I::InsertRow,
                                I::AppendRow, I::DeleteRow}) {
        QAction* action = m_items.value(name);
        if (!action || action->property("removed").toBool())
            continue;
        // The row items keep the enabled state the form gave them.
        if (name != I::InsertRow && name != I::AppendRow && name != I::DeleteRow)
            action->setEnabled(true);
        action->setVisible(true);
    }
}

// The grid asks for its menu through a signal; this handles a request from the rest of the
// control, such as the bottom strip.
void TTfCtl::contextMenuEvent(QContextMenuEvent* event)
{
    m_popup->popup(event->globalPos());
}

void TTfCtl::SaveGridLayout(const QString& firstKey, const QString& secondKey)
{
    if (!m_info)
        return;
    TWindowLayoutGrid layout(*m_grid, false);
    TTfInfoBase::SaveGridLayout(*m_info, layout, firstKey, secondKey);
}

void TTfCtl::ShowHelp()
{
    if (m_info)
        ShowHelpTopic(this, m_info->HelpId);
}

void TTfCtl::HyperlinkClick()
{
    TField* field = m_grid->GetSelectedField();
    if (!field || !m_info || IsOperationClosed(this, QStringLiteral("эта операция закрыта")))
        return;
    const TTblField* described = m_dataSet->GetTblField(field);
    // The form column tied to the table field is preferred; the search by field name is the
    // fallback.
    TTfColumn* column = described ? described->FormColumn : nullptr;
    if (!column)
        column = m_info->FindColumn(field->FieldName());
    if (column)
        m_grid->FollowHyperlink(column);
}

bool TTfCtl::ShowRecordScreenForm()
{
    if (!m_info)
        return false;
    const auto* form = dynamic_cast<const IPlaceForm*>(window());
    // The record's form is opened for viewing only when this control sits on a screen form that is
    // itself read-only.
    const bool viewOnly = form && form->IsScreenForm() && form->IsReadOnly();
    return ::ShowRecordScreenForm(*m_dataSet, *m_info, viewOnly);
}

// The gate for menu items, their keys and the grid's double click. Unknown, unhandled and disabled
// items are dropped, then a command that may not be entered now, then one closed by a lock. Errors
// end here as messages, so none leaves through the event code.
void TTfCtl::RunItem(const QString& name)
{
    const TTfCtlMenuItem* item = FindTfCtlMenuItem(name);
    if (!item || item->NoHandler)
        return;
    QAction* action = m_items.value(name);
    if (action && !action->isEnabled())
        return;
    // Holds the command's name in m_runningItems while it runs, so that events handled inside a
    // dialog do not start it again.
    const TCommandEntry entry(m_runningItems, name);
    if (!entry.Entered())
        return;
    try {
        // "Справочник..." says there is none before any lock check.
        if (name == TfCtlItem::Lookup && !CanLookup) {
            ShowOwnedMessageBox(this, QStringLiteral("Здесь справочник не предусмотрен."), QStringLiteral("Сообщение"),
                                MB_ICONINFORMATION | MB_TASKMODAL);
            return;
        }
        // "Удалить" asks only when it clears a field.
        const bool clearing = name == TfCtlItem::Del && !m_grid->EditorMode();
        const bool asks = !item->LockTail.isEmpty() && (name != TfCtlItem::Del || clearing);
        if (asks && IsOperationClosed(this, item->LockTail))
            return;
        // A command can run the holder's code and close this control, so the pointer is checked
        // before a member is used again. If the control lives, a view-only form is locked anew, as
        // the command may have reopened the data.
        const QPointer<TTfCtl> alive(this);
        RunCommand(name);
        if (alive)
            KeepFieldsViewOnly();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

namespace {

// Stands in front of the form's own activation handling until the form is
// active again: then the grid comes back, the watch goes, and the form's
// handling runs with the same event.
class TGridRestoreWatch : public QObject {
public:
    TGridRestoreWatch(QObject* owner, std::function<void()> restore)
        : QObject(owner), m_restore(std::move(restore))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && m_restore) {
            // The callback is taken out first, so a second activation cannot run it twice. The
            // object is inside its own event filter here, so it is deleted later and not at once.
            const std::function<void()> restore = std::move(m_restore);
            m_restore = nullptr;
            watched->removeEventFilter(this);
            deleteLater();
            restore();
        }
        return false;
    }

private:
    std::function<void()> m_restore;
};

}  // namespace

// Takes the filter off the watched form before deleting the watch, so that the postponed restore
// does not run.
void TTfCtl::DropGridRestoreWatch()
{
    if (!m_restoreWatch)
        return;
    if (m_restoreWatched)
        m_restoreWatched->removeEventFilter(m_restoreWatch);
    delete m_restoreWatch.data();
}

// Runs a dialog with the grid disabled, then gives the grid back its options, its enabled state
// and the focus. The focus waits until the form is active again. An exception from the dialog
// passes on after the same clean-up.
void TTfCtl::OverGrid(const std::function<void()>& dialog)
{
    // A restore still waiting for the form is overtaken: the form's own
    // handling is what the new dialog puts aside.
    DropGridRestoreWatch();
    const TDBGridOptions options = m_grid->Options();
    // Cancel-on-exit is off while the dialog holds the focus; the options saved above bring it
    // back.
    m_grid->SetOptions(options & ~dgCancelOnExit);
    m_grid->setEnabled(false);
    const QPointer<TTfCtl> alive(this);
    const auto after = [this, alive, options] {
        // The dialog may have destroyed the control, so the guard is tested before the grid member
        // is read.
        if (!alive || !m_grid)
            return;
        m_grid->SetOptions(options);
        m_grid->setEnabled(true);
        const auto restore = [this, alive, options] {
            if (!alive || !m_grid)
                return;
            // Set a second time, because much can happen between the end of the dialog and the
            // form's activation.
            m_grid->SetOptions(options);
            m_grid->setEnabled(true);
            try {
                if (m_grid->isVisible() && m_grid->isEnabled() && m_grid->focusPolicy() != Qt::NoFocus)
                    m_grid->setFocus();
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
        };
        QWidget* form = window();
        // A form that is already active would send no activation event to wait for, so the focus
        // returns at once.
        if (!form || form->isActiveWindow()) {
            restore();
            return;
        }
        m_restoreWatched = form;
        m_restoreWatch = new TGridRestoreWatch(this, restore);
        form->installEventFilter(m_restoreWatch);
    };
    // The clean-up is called on both ways out; without it a failed dialog would leave the grid
    // disabled.
    try {
        dialog();
    } catch (...) {
        after();
        throw;
    }
    after();
}

IFieldChoice* CellFieldChoice(TXTable& dataSet, TField* field, const TXColumn* column)
{
    // An explanation column chooses nothing while only viewed.
    const TTblField* described = dataSet.GetTblField(field);
    if (described && described->ColumnKind == 3 && ((column && column->GetReadOnly()) || dataSet.ReadOnly))
        return nullptr;
    IFieldChoice* choice = TService<IFieldChoice>::Find();
    // A missing service is an error, while the null returned above quietly means that this cell
    // has nothing to choose.
    if (!choice)
        throw EServiceMissing(IFieldChoice::ServiceName());
    return choice;
}

void TTfCtl::Lookup()
{
    TField* field = m_grid->GetSelectedField();
    if (!field || !window())
        return;
    IFieldChoice* choice = CellFieldChoice(*m_dataSet, field, m_grid->SelectedColumn());
    if (!choice)
        return;
    OverGrid([&] { choice->LookupFieldValue(*m_dataSet, field, nullptr); });
}

void TTfCtl::ShowScreenForm()
{
    const QString procedure = FindToolProcedure(QStringLiteral("F9"));
    if (!HasScrForm)
        return;
    CheckCurrentRecord();
    if (!(m_onCallScrForm || !procedure.isEmpty()) || !window())
        return;
    OverGrid([&] {
        // A procedure on the F9 tool button takes precedence; the holder's handler is called only
        // when there is none.
        if (procedure.isEmpty()) {
            // A handler that closes the control must not free itself while it runs.
            const std::function<void(QObject*)> handler = m_onCallScrForm;
            handler(this);
            return;
        }
        TTfEventRun run;
        run.Model = Places;
        TService<ITfEventProcedures>::Get().RunTfEventProcedure(procedure, m_dataSet.get(), run);
    });
}

void TTfCtl::ManageSorts()
{
    TXTable& d = *m_dataSet;
    const TOrder* current = d.Orders.Current;
    // There is something to manage only if a temporary sort is current or the user has saved
    // sorts.
    if (!(current && current->Name == OrderTempSort) && d.Orders.UserSortCount == 0)
        return;
    d.Orders.ManageSorts(this);
    // The rows are read again and the title marks redrawn only if another order became current.
    // The marks are cleared first, so that none remain when no order is left.
    if (d.Orders.Current != current) {
        m_grid->ClearSortMarks();
        d.Requery();
        if (d.Orders.Current)
            m_grid->SetSortMarks(d.Orders.Current->FieldList());
    }
    UpdateStatus();
    d.Orders.SaveUserSorts(m_info->Alias);
}

// Carries out one command without the checks for locks, re-entry and disabled items, which RunItem
// makes. Search, SearchNext and ChooseOrder call it directly after testing their own flag.
void TTfCtl::RunCommand(const QString& name)
{
    namespace I = TfCtlItem;
    TXTable& d = *m_dataSet;
    if (name == I::FixColumn) {
        const int selected = m_grid->GetSelectedIndex();
        // Fixes the columns up to the selected one, or frees it if it is already fixed. With 2
        // fixed columns, index 4 gives 5 fixed columns, and index 1 gives 1, so that the selected
        // column is no longer fixed.
        if (m_grid->SelectedColumn() && selected >= 0)
            m_grid->SetFixedColumns(selected < m_grid->FixedColumns() ? selected : selected + 1);
    } else if (name == I::Lookup) {
        CheckCurrentRecord();
        this->Lookup();
    } else if (name == I::Search) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        CanSearchNext = d.FindFirst();
        QApplication::restoreOverrideCursor();
    } else if (name == I::SearchNext) {
        CanSearchNext = d.FindNext();
    } else if (name == I::PrefixSearch) {
        if (m_search)
            m_search->SetFocus();
    } else if (name == I::Filter) {
        d.EditFilter(true);
    } else if (name == I::Sort) {
        d.ChooseOrder(this);
        m_grid->ClearSortMarks();
        UpdateStatus();
        if (d.Orders.Current)
            m_grid->SetSortMarks(d.Orders.Current->FieldList());
    } else if (name == I::ManageSorts) {
        this->ManageSorts();
    } else if (name == I::Totals) {
        d.ShowQuickTotals();
    } else if (name == I::ScrForm) {
        ShowScreenForm();
    } else if (name == I::CondDraw) {
        if (d.EditColorGroups(true))
            m_grid->viewport()->update();
    } else if (name == I::Cut || name == I::Copy || name == I::Paste || (name == I::Del && m_grid->EditorMode())) {
        QLineEdit* editor = m_grid->InplaceEditor();
        if (!editor)
            return;
        // The grid's permission is asked after the test for something to cut or paste, so it is
        // not asked in vain.
        if (name == I::Cut && editor->hasSelectedText() && m_grid->CanEditModify2(24))
            editor->cut();
        else if (name == I::Copy && editor->hasSelectedText())
            editor->copy();
        else if (name == I::Paste && !QApplication::clipboard()->text().isEmpty() && m_grid->CanEditModify2(22))
            editor->paste();
        else if (name == I::Del && m_grid->CanEditModify2(7))
            editor->del();
    } else if (name == I::Del) {
        // The pop-up's last look is no guide: the key asks the moment.
        if (TField* field = FieldToClear()) {
            // An empty table first gets a row to write to, and a row being viewed is put into
            // editing. One already being edited or inserted is used as it is.
            if (d.IsEmpty() && d.State() != dsInsert)
                d.Append();
            else if (d.State() != dsEdit && d.State() != dsInsert)
                d.Edit();
            field->Clear();
        }
    } else if (name == I::CopyField) {
        TField* field = m_grid->GetSelectedField();
        const TTblField* described = field ? d.GetTblField(field) : nullptr;
        const TXColumn* column = m_grid->SelectedColumn();
        const bool columnReadOnly = column && column->GetReadOnly();
        TField* target = nullptr;
        // A column of kind 3 or 2 shows a value that belongs to a key field, so the copy goes to
        // that key in the table; another column is copied itself. A read-only table or column
        // leaves no target for kind 3, a read-only table none for kind 2. Without a target nothing
        // happens, and a copy that fails beeps.
        if (described && described->ColumnKind == 3) {
            if (!columnReadOnly && !d.ReadOnly)
                if (const TTblField* key = d.WorkingTblInfo().FindField(described->DecodedField.Text()))
                    target = d.FindField(key->FieldName);
        } else if (described && described->ColumnKind == 2) {
            if (!d.ReadOnly)
                if (const TTblField* key = d.WorkingTblInfo().FindField(described->LookupOwnKeys.Text()))
                    target = d.FindField(key->FieldName);
        } else if (!columnReadOnly) {
            target = field;
        }
        if (target && !d.CopyFieldFromPrevious(target))
            QApplication::beep();
    } else if (name == I::CopyRecord) {
        // The cell editor is closed before the record is copied, as it is before a column is
        // filled.
        m_grid->SetEditorMode(false);
        TXCopyRecord(d).Execute();
    } else if (name == I::FillColumn || name == I::Replace) {
        if (TField* field = m_grid->GetSelectedField()) {
            m_grid->SetEditorMode(false);
            ::FillColumn(d, field, name == I::Replace);
            m_grid->viewport()->update();
        }
    } else if (name == I::InsertRow) {
        if (OnInsRecord)
            OnInsRecord(this);
        else
            d.Insert();
    } else if (name == I::AppendRow) {
        // The tool button's procedure comes first, then the holder's handler, then a plain append.
        const QString procedure = FindToolProcedure(QStringLiteral("Ctrl+N"));
        if (!procedure.isEmpty()) {
            TTfEventRun run;
            run.Model = Places;
            TService<ITfEventProcedures>::Get().RunTfEventProcedure(procedure, &d, run);
        }
        else if (OnPlusRecord)
            OnPlusRecord(this);
        else
            d.Append();
    } else if (name == I::DeleteRow) {
        DeleteRow();
    } else if (name == I::Save) {
        SaveChanges();
    } else if (name == I::Cancel) {
        // Called, not sent as a key: Esc is the item's own shortcut.
        m_grid->CancelEdits();
    } else if (name == I::Refresh) {
        d.Requery();
    } else if (name == I::Memo) {
        m_grid->EditMemo();
    } else if (name == I::File) {
        RunGridFileCommand(d, m_grid, d.ReadOnly);
    }
}

// The caller's key is written only when the row is marked and the marks have a key field;
// otherwise it keeps its former content.
bool TTfCtl::IsCurrentMarked(QString* key) const
{
    if (!m_marked || !m_marked->IsCurrentMarked())
        return false;
    if (key && m_marked->KeyField())
        *key = m_marked->KeyField()->AsString();
    return true;
}

void TTfCtl::SetMarkedRows(TInsList* list)
{
    // The control owns the list from here on, and the former one is released. Null ends the
    // marking.
    m_marked.reset(list);
    if (!list)
        return;
    // The marking placeholders take their keys back, bound in the grid.
    for (const char* name : {"MarkRow", "UnmarkAll", "Colors"}) {
        QAction* item = m_items.value(QString::fromLatin1(name));
        // An item that already has a key was bound by an earlier call or by the form and is left
        // alone.
        if (!item || !item->shortcut().isEmpty())
            continue;
        item->setShortcut(QKeySequence(item->property("shortcutText").toString()));
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
    AddMarkCommands(*list, m_popup, false);
}

// A deletion under the hourglass; afterwards the arrow and no cell editor,
// a database error shown as the table's message, any other passed on.
void TTfCtl::RunDeletion(const std::function<void()>& deletion)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto cleanUp = [this] {
        QApplication::restoreOverrideCursor();
        m_grid->SetEditorMode(false);
    };
    try {
        deletion();
    } catch (const EDatabaseError& e) {
        // The hourglass and the editor go before the message, so that the user does not answer it
        // under a wait cursor.
        cleanUp();
        m_dataSet->ShowTableMessage(QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TTfCtl::DeleteRow()
{
    TXTable& d = *m_dataSet;
    // Standing at both the beginning and the end means that there are no rows; unless a new row
    // has been changed, there is nothing to delete.
    if (d.Bof() && d.Eof() && !d.Modified()) {
        QApplication::beep();
        return;
    }
    CheckCurrentRecord();
    // Marked rows are deleted together only when the holder has no say in deletion; with either
    // handler set, the single-row way is taken so that it is called. A "no" ends the command and
    // does not fall through to the current row.
    if (!OnMinusRecord && !d.BeforeDelete && m_marked && m_marked->Count() > 0) {
        if (ShowOwnedMessageBox(this, QStringLiteral("Удалить отмеченные записи?"), QStringLiteral("Внимание"),
                                MB_YESNO | MB_ICONQUESTION) == IDYES) {
            RunDeletion([&] { DeleteMarkedRecords(d, *m_marked); });
            m_grid->viewport()->update();
        }
        return;
    }
    // A handler that leaves the answer alone gets the usual question; it can also refuse the
    // deletion or allow it without a question.
    TMRMode res = TMRMode::Ask;
    if (OnMinusRecord)
        OnMinusRecord(this, res);
    if (res == TMRMode::Refuse)
        return;
    if (res != TMRMode::Delete &&
        ShowOwnedMessageBox(this, QStringLiteral("Удалить запись?"), QStringLiteral("Внимание"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunDeletion([&] { d.Delete(); });
}

void TTfCtl::ShowViewModeReason()
{
    ShowMessageBox(ViewModeReasonText(ViewModeReason), QString(), MB_ICONEXCLAMATION);
}

void TTfCtl::AddViewReasonItem()
{
    // One separator serves repeated calls. The item calls ShowViewModeReason directly, so
    // RunItem's checks, the lock included, do not apply to it.
    if (!m_reasonSeparator)
        m_reasonSeparator = m_popup->addSeparator();
    QAction* why = m_popup->addAction(ViewModeReasonCaption);
    why->setObjectName(ViewModeReasonItem);
    connect(why, &QAction::triggered, this, &TTfCtl::ShowViewModeReason);
    m_items.insert(ViewModeReasonItem, why);
}

void TTfCtl::ShowTotals()
{
    if (HasTotals)
        m_dataSet->ShowQuickTotals();
}

void TTfCtl::EditFilter()
{
    if (CanFilter)
        m_dataSet->EditFilter(true);
    // This direct call does not pass through RunItem, so the view-only fields are renewed here;
    // filtering may have reopened the data.
    KeepFieldsViewOnly();
}

void TTfCtl::Search()
{
    if (HasSearch)
        RunCommand(TfCtlItem::Search);
}

void TTfCtl::SearchNext()
{
    if (CanSearchNext)
        RunCommand(TfCtlItem::SearchNext);
}

void TTfCtl::ChooseOrder()
{
    if (CanSort)
        RunCommand(TfCtlItem::Sort);
    // Needed for the same reason as in EditFilter: RunCommand itself does not renew the view-only
    // fields.
    KeepFieldsViewOnly();
}

void TTfCtl::SaveChanges()
{
    // The cell's text goes to its field first; a refused one keeps the row
    // in editing.
    if (m_grid->CommitEdits())
        m_dataSet->CheckBrowseMode();
}

void TTfCtl::CancelChanges()
{
    if (m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert)
        m_dataSet->Cancel();
    if (m_grid->EditorMode())
        m_grid->SetEditorMode(false);
}

// Settles the field first, then its access, then the operation. Without a field the command ends;
// a negative operation means that none is run.
void RunGridFileCommand(TXTable& table, TXDBGrid* grid, bool readOnly)
{
    TFileGridAccess access;
    access.ReadOnly = readOnly || grid->ReadOnly;
    TField* field = grid->GetSelectedField();
    if (field && HasFileFields(table)) {
        std::vector<TFileFieldEntry> list;
        ForEachFileField(table, {}, &list, false);
        // The selected column when it is a file field, else the user's pick.
        const bool selected =
            std::any_of(list.begin(), list.end(), [&](const TFileFieldEntry& e) { return e.Field == field; });
        if (!selected)
            field = ChooseFileField(table);
    } else {
        field = ChooseFileField(table);
    }
    if (!field)
        return;
    // The column's own read-only state is added to that of the table and grid. A field without a
    // column in the grid leaves it at its default.
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        const TXColumn* column = grid->Columns().Items(i);
        if (column->FieldName().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            access.ColumnReadOnly = column->GetReadOnly();
            break;
        }
    }
    const int operation = AskFileOperation(field, &access);
    if (operation >= 0)
        RunFileOperation(table, field, operation, QString());
    grid->viewport()->update();
}

void RemoveMenuShortcuts(QMenu* menu, const QString& shortcuts)
{
    // Empty lines are skipped, because an empty text would match the items that have no shortcut.
    for (const QString& line : shortcuts.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        for (QAction* action : menu->actions())
            if (action->property("shortcutText").toString() == line.trimmed()) {
                action->setEnabled(false);
                action->setVisible(false);
                // The mark outlasts the visible state: UpdatePopupState, PopupClosed and DoOpen
                // look at it, so that they do not bring the item back.
                action->setProperty("removed", true);
            }
}

// Applies the chosen parts in a fixed order: the menu, then opening, then the fields. Fields exist
// only in an open form, so asking for them on a closed form without roActivate throws.
void SetTfCtlReadOnly(TTfCtl* control, int flags, const QString& reason)
{
    if (!control || control->m_alias.isEmpty() || !control->m_info || control->m_info->TblAlias.trimmed().isEmpty())
        throw Exception(CannotOpenTableText);
    if (flags & roMenu) {
        RemoveMenuShortcuts(control->m_popup, ReadOnlyShortcuts.join(QLatin1Char('\n')));
        for (QAction* action : control->m_popup->actions())
            if (action->isSeparator())
                action->setVisible(false);
        control->m_grid->SetOptions(control->m_grid->Options() & ~dgEditing);
        if (!reason.trimmed().isEmpty())
            control->ViewModeReason = reason;
        // An empty reason does not erase one given earlier, so that one is still offered. The
        // separators were hidden above, and only the one before this item comes back.
        if (!control->ViewModeReason.trimmed().isEmpty()) {
            if (!control->m_items.contains(ViewModeReasonItem))
                control->AddViewReasonItem();
            control->m_items.value(ViewModeReasonItem)->setVisible(true);
            if (control->m_reasonSeparator)
                control->m_reasonSeparator->setVisible(true);
        }
    }
    if (flags & roActivate)
        control->SetActive(true);
    if (flags & roFields) {
        if (!control->Active())
            throw Exception(CannotOpenTableText);
        MakeFormViewOnly(*control->DataSet(), *control->Info(), false);
        // Remembered so that KeepFieldsViewOnly can lock the fields again after the data set is
        // reopened.
        control->m_fieldsViewOnly = true;
        FollowReadOnlyColumns(*control->Info());
    }
}

// ---- printing and export of the grid

void TTfCtl::PrintGrid(const QString& title)
{
    if (!m_dataSet)
        return;
    // Finishes a pending edit so that the report sees saved rows; if the table is still not in
    // browse state, nothing is printed. A current record that has vanished from the server stops
    // the printing with an error.
    m_dataSet->CheckBrowseMode();
    if (m_dataSet->State() != dsBrowse)
        return;
    m_grid->SetEditorMode(false);
    if (!m_dataSet->IsEmpty() && !m_dataSet->CheckRecordOnServer(false))
        throw EXTableError::Res(m_dataSet->GetTblInfo()->Alias, XTS_RecordGone);
    TService<ITfGridReport>::Get().Call(this, title);
}

// The title of the surrounding window comes first; the description's caption serves when the
// control stands alone or the title is empty.
QString TTfCtl::GridCaption() const
{
    const QWidget* top = window();
    if (top && top != this && !top->windowTitle().isEmpty())
        return top->windowTitle();
    return m_info ? m_info->Caption : QString();
}

QString TTfCtl::ReportTableAlias() const
{
    const TTblInfoBase* table = m_dataSet ? m_dataSet->GetTblInfo() : nullptr;
    return table ? table->Alias : QString();
}

TDataSet* TTfCtl::GridDataSet() const
{
    return m_dataSet.get();
}

std::vector<TGridColumnFacts> TTfCtl::GridColumns() const
{
    return m_grid ? GridColumnFacts(*m_grid) : std::vector<TGridColumnFacts>();
}
