/*
 * Shows a table's records in a modal dialog where the user picks one, and can search, sort,
 * filter, mark and edit on the way. RunLookupForm keeps the order: Setup binds the caller's
 * objects, marking is attached before archive support, which depends on it, then the dialog runs
 * and FormClose gives back what was borrowed. The caller's data set is shared throughout, and the
 * record it stands on at acceptance is the choice. Editing goes to a table form, to a screen form
 * on the same data set, or to one on a second table whose record is then located here again.
 */
#include "tableformswin/LookupForm.h"

#include "commonwin/AskChoice.h"
#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "platform/Exception.h"
#include "controls/DBTreeView.h"
#include "controls/XDBGrid.h"
#include "database/ConfigDB.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "procedures/RecordScreenForm.h"
#include "tableforms/InsList.h"
#include "tableforms/LookupLogic.h"
#include "tableforms/SavePosition.h"
#include "tableforms/TfCellLook.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfRefresh.h"
#include "tableforms/TfWindowLogic.h"
#include "tableforms/TfWindowServices.h"
#include "tableforms/TreeGroups.h"
#include "controls/MarkedRows.h"
#include "tableformswin/SearchPanels.h"
#include "tableformswin/WindowLayoutGrid.h"
#include "tables/ArchiveSupport.h"
#include "tables/DataSetTools.h"
#include "tables/TblInfo.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps the buttons centred in the panel's space below the find panel,
// the odd pixel below them; runs after the panel's layout placed them.
class TCentreBelow : public QObject {
public:
    // The panel becomes the parent, so this object is deleted with it and needs no owner of its
    // own.
    TCentreBelow(QWidget* panel, QWidget* above, QWidget* centred)
        : QObject(panel), m_panel(panel), m_above(above), m_centred(centred)
    {
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
            // With a panel 401 high, a find panel of 120 and buttons of 140, 141 pixels are free;
            // the division gives 70, so the buttons start at 190 and 71 pixels stay below them.
            const int top = m_above->height() + (m_panel->height() - m_above->height() - m_centred->height()) / 2;
            m_centred->move(m_centred->x(), top);
        }
        // The event goes on to the panel; only the position of the buttons is corrected here.
        return false;
    }

private:
    QWidget* m_panel;
    QWidget* m_above;
    QWidget* m_centred;
};

// When set, it takes the place of the dialog's event loop in RunLookupForm, for later windows too,
// until SetLookupModalHook changes it.
std::function<void(TLookupForm*)> g_modalHook;

// Button() and the findChild calls of this window reach controls by object name, so a name must
// not change without its users. Auto-default is off so that Enter does not press a button by
// itself.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Item() finds the action by this name and not by its caption, because Setup and ShowEvent change
// captions with the rights and the state of the data set.
QAction* NamedItem(QMenu* menu, const char* name, const QString& caption, const QString& hint = {})
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    return a;
}

void Beep()
{
    QApplication::beep();
}

// The grid's row and multi selection off for the length of an edit.
class TSelectionOff {
public:
    // The two flags tell what the grid had when it was first shown, not what it has now. ShowEvent
    // may have taken multi selection away from an empty set, and the destructor can then give it
    // back.
    TSelectionOff(TXDBGrid* grid, TXTable* dataSet, bool row, bool multi)
        : m_grid(grid), m_dataSet(dataSet), m_row(row), m_multi(multi)
    {
        if (m_row || m_multi)
            m_grid->SetOptions(m_grid->Options() & ~(dgRowSelect | dgMultiSelect));
    }
    ~TSelectionOff()
    {
        if (!m_row && !m_multi)
            return;
        // Rows selected before the edit may be gone or moved after it, so the grid starts again
        // with no selection.
        m_grid->SelectedRows().Clear();
        TDBGridOptions o = m_grid->Options();
        if (m_row)
            o |= dgRowSelect;
        // Multi selection returns only when there are records: a set that got its first row during
        // the edit gains it, one that lost its last row does not.
        if (m_multi && !m_dataSet->IsEmpty())
            o |= dgMultiSelect;
        m_grid->SetOptions(o);
    }

private:
    TXDBGrid* m_grid;
    TXTable* m_dataSet;
    bool m_row, m_multi;
};

}  // namespace

// ---------------------------------------------------------------- TLookupForm

TLookupForm::TLookupForm(QWidget* owner) : QDialog(owner)
{
    // Only widgets and connections are made here. Handlers such as OkBtnClick and PopupEvent use
    // m_dataSet without a check, so Setup has to run before the window is shown.
    setObjectName(QStringLiteral("LookupForm"));
    setWindowTitle(QString());
    // RunLookupForm holds the window in a unique_ptr and still reads its result after closing;
    // deletion on close would free it a second time.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    m_mainPanel = new QWidget(this);
    m_mainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* main = new QHBoxLayout(m_mainPanel);
    main->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, m_mainPanel);
    m_split->setObjectName(QStringLiteral("RxSplitter1"));
    main->addWidget(m_split, 1);

    m_vsplit = new QSplitter(Qt::Vertical, m_split);
    m_vsplit->setObjectName(QStringLiteral("RxSplitter2"));
    m_gridPanel = new QWidget(m_vsplit);
    m_gridPanel->setObjectName(QStringLiteral("GridPanel"));
    auto* gridLayout = new QVBoxLayout(m_gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_grid = new TXDBGrid(m_gridPanel);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->SetOptions(m_grid->Options() | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    gridLayout->addWidget(m_grid, 1);
    m_status = new QLabel(m_gridPanel);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    gridLayout->addWidget(m_status);
    m_vsplit->addWidget(m_gridPanel);
    m_split->addWidget(m_vsplit);
    // The grid's side takes the extra width when the window grows, so a pane with no stretch of
    // its own beside it in this splitter keeps its size.
    m_split->setStretchFactor(m_split->indexOf(m_vsplit), 1);

    m_rightPanel = new QWidget(m_mainPanel);
    m_rightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto* right = new QVBoxLayout(m_rightPanel);
    right->setContentsMargins(4, 0, 2, 0);
    right->setSpacing(0);
    auto* findPanel = new QWidget(m_rightPanel);
    findPanel->setObjectName(QStringLiteral("FindPanel"));
    auto* find = new QVBoxLayout(findPanel);
    find->setContentsMargins(0, 0, 0, 0);
    m_insCount = NamedButton(findPanel, "btInsCount", QStringLiteral("Отмечено: 0"));
    m_insCount->setToolTip(QStringLiteral("Для отметки строк используйте клавишу Ins"));
    m_insCount->hide();
    m_find = NamedButton(findPanel, "FindBtn", QStringLiteral("Поиск"));
    m_findNext = NamedButton(findPanel, "FindNextBtn", QStringLiteral("Следующий"));
    m_filterBtn = NamedButton(findPanel, "FilterBtn", QStringLiteral("Фильтр"));
    m_archiveBtn = NamedButton(findPanel, "btArchive", QStringLiteral("Скрыть архив"));
    m_archiveBtn->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_insCount), static_cast<QWidget*>(m_archiveBtn),
                       static_cast<QWidget*>(m_find), static_cast<QWidget*>(m_findNext),
                       static_cast<QWidget*>(m_filterBtn)})
        find->addWidget(w);
    right->addWidget(findPanel);
    right->addStretch(1);
    auto* controlPanel2 = new QWidget(m_rightPanel);
    controlPanel2->setObjectName(QStringLiteral("ControlPanel2"));
    auto* controls = new QVBoxLayout(controlPanel2);
    controls->setContentsMargins(0, 0, 0, 0);
    m_ok = NamedButton(controlPanel2, "OkBtn", QStringLiteral("Выбрать"));
    m_cancel = NamedButton(controlPanel2, "CancelBtn", QStringLiteral("Отменить"));
    m_expand = NamedButton(controlPanel2, "BitBtn1", QStringLiteral("Раскрыть"));
    m_expand->hide();
    m_edit = NamedButton(controlPanel2, "EditBtn", QStringLiteral(" Правка"));
    m_help = NamedButton(controlPanel2, "HelpBtn", QStringLiteral("Справка"));
    for (QPushButton* b : {m_ok, m_cancel, m_expand, m_edit, m_help})
        controls->addWidget(b);
    right->addWidget(controlPanel2);
    right->addStretch(1);
    // The pointer is not kept: the object is a child of the right panel and lives as long as the
    // panel does.
    new TCentreBelow(m_rightPanel, findPanel, controlPanel2);
    main->addWidget(m_rightPanel);
    outer->addWidget(m_mainPanel, 1);

    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QHBoxLayout(m_bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* controlPanel = new QWidget(m_bottomPanel);
    controlPanel->setObjectName(QStringLiteral("ControlPanel"));
    auto* cp = new QHBoxLayout(controlPanel);
    cp->setContentsMargins(0, 0, 0, 0);
    m_searchFilter = new TSearchAndFilterPanel(controlPanel);
    m_searchFilter->setObjectName(QStringLiteral("SearchFilterPanel"));
    m_searchFilter->setFixedSize(330, 21);
    m_search = new TPrefixSearchPanelLF(m_searchFilter);
    m_filter = new TXTableFilterPanel(m_searchFilter);
    // Only the search control is set now. The filter control waits for BindSearchPanels, since it
    // depends on the field by which the table can be searched.
    m_searchFilter->SetSearchControl(m_search);
    cp->addWidget(m_searchFilter);
    auto* sortLabel = new QLabel(QStringLiteral("Сорт:"), controlPanel);
    sortLabel->setObjectName(QStringLiteral("Label3"));
    cp->addWidget(sortLabel);
    m_sortPanel = new QLabel(controlPanel);
    m_sortPanel->setObjectName(QStringLiteral("SortPanel"));
    m_sortPanel->setFrameShape(QFrame::Panel);
    m_sortPanel->setFrameShadow(QFrame::Sunken);
    cp->addWidget(m_sortPanel, 1);
    m_sortBtn = new QToolButton(controlPanel);
    m_sortBtn->setObjectName(QStringLiteral("SortBtn"));
    m_sortBtn->setText(QStringLiteral("..."));
    m_sortBtn->setToolTip(QStringLiteral("Сортировка"));
    cp->addWidget(m_sortBtn);
    bottom->addWidget(controlPanel, 1);
    outer->addWidget(m_bottomPanel);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    m_fixColumn = NamedItem(m_popup, "FixColumnItem", QStringLiteral("Фиксация колонки"));
    m_fixColumn->setCheckable(true);
    m_findItem = NamedItem(m_popup, "FindItem", QStringLiteral("Поиск..."));
    m_findNextItem = NamedItem(m_popup, "FindNextItem", QStringLiteral("Поиск следующего"));
    m_sortItem = NamedItem(m_popup, "SortItem", QStringLiteral("Сортировка..."));
    m_refresh = NamedItem(m_popup, "mnRefresh", QStringLiteral("Обновить"));
    m_refresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    m_subSearch = NamedItem(m_popup, "mnSubSearch", QStringLiteral("Подстрочный поиск"),
                            QStringLiteral("Переключает панель подстрочного фильтра/поиска в режим поиска"));
    m_subFilter = NamedItem(m_popup, "mnSubFilter", QStringLiteral("Подстрочный фильтр"),
                            QStringLiteral("Переключает панель подстрочного фильтра/поиска в режим фильтра"));
    m_popup->addSeparator();
    m_editItem = NamedItem(m_popup, "EditItem", QStringLiteral("Редактировать"));
    m_newRecordItem = NamedItem(m_popup, "NewRecordMenuItem", QStringLiteral("Экранная форма для новой записи"));
    m_screenFormItem = NamedItem(m_popup, "ScreenFormItem", QStringLiteral("Экранная форма для текущей строки"));
    m_helpItem = NamedItem(m_popup, "HelpItem", QStringLiteral("Справка"));
    // The actions are added to the window as well, so that shortcuts such as Ctrl+R work while the
    // menu is closed.
    for (QAction* a : m_popup->actions())
        addAction(a);

    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupEvent();
        m_popup->popup(m_grid->viewport()->mapToGlobal(at));
    });
    // Sets the item states also when the menu is opened by another way than the grid's context
    // menu request.
    connect(m_popup, &QMenu::aboutToShow, this, [this] { PopupEvent(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // −1 leaves the way of editing open, and EditBtnClick may ask for it. The menu items name it
    // directly: 0 for the table form, 1 for a new record in the screen form, 2 for the current
    // record in it.
    connect(m_edit, &QPushButton::clicked, this, [this] { EditBtnClick(-1); });
    connect(m_help, &QPushButton::clicked, this, [] { ApplicationHelpContext(201); });
    connect(m_find, &QPushButton::clicked, this, [this] { FindBtnClick(); });
    connect(m_findNext, &QPushButton::clicked, this, [this] { FindNextBtnClick(); });
    connect(m_filterBtn, &QPushButton::clicked, this, [this] { FilterBtnClick(); });
    connect(m_sortBtn, &QToolButton::clicked, this, [this] { SortBtnClick(); });
    connect(m_fixColumn, &QAction::triggered, this, [this] { FixColumnItemClick(); });
    connect(m_findItem, &QAction::triggered, this, [this] { FindBtnClick(); });
    connect(m_findNextItem, &QAction::triggered, this, [this] { FindNextBtnClick(); });
    connect(m_sortItem, &QAction::triggered, this, [this] { SortBtnClick(); });
    connect(m_refresh, &QAction::triggered, this, [this] { RefreshClick(); });
    connect(m_subSearch, &QAction::triggered, this, [this] { m_searchFilter->SetMode(0); });
    connect(m_subFilter, &QAction::triggered, this, [this] { m_searchFilter->SetMode(1); });
    connect(m_editItem, &QAction::triggered, this, [this] { EditBtnClick(0); });
    connect(m_newRecordItem, &QAction::triggered, this, [this] { EditBtnClick(1); });
    connect(m_screenFormItem, &QAction::triggered, this, [this] { EditBtnClick(2); });
    connect(m_helpItem, &QAction::triggered, this, [] { ApplicationHelpContext(201); });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { OkBtnClick(); });
    m_grid->installEventFilter(this);
    // The filter on the application shows the component the keys of whichever control has the
    // focus. A key pressed in the grid may therefore reach eventFilter twice, once through each
    // filter, which the test on m_previewedKey there takes into account.
    qApp->installEventFilter(this);
    resize(640, 420);
}

TLookupForm::~TLookupForm()
{
    // A window deleted without a call of FormClose still gives back the component and the mark
    // list, so these and the description must outlive it. The call names this class, since the
    // parts of a derived window are already gone, and no exception may leave a destructor.
    if (!m_closed) {
        try {
            TLookupForm::FormClose();
        } catch (const std::exception&) {
        }
    }
}

QPushButton* TLookupForm::Button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

QAction* TLookupForm::Item(const QString& name) const
{
    for (QAction* a : m_popup->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QString TLookupForm::SortCaption() const
{
    return m_sortPanel->text();
}

QString TLookupForm::StatusText() const
{
    return m_status->text();
}

TDataSet* TLookupForm::ShownDataSet() const
{
    return m_dataSet;
}

// Serves as OnNewRecord while a screen form edits a record. It calls on to the handler that
// EditInPlace put aside; EditInCopy puts none aside, so for the second table nothing happens here.
void TLookupForm::DoRecordEvent(TXTable& dataSet)
{
    if (m_savedOnNewRecord)
        m_savedOnNewRecord(&dataSet);
}

// Does the same for BeforePost. An exception from the caller's handler is let through, so it can
// still stop the posting.
void TLookupForm::DoRecordEvent2(TXTable& dataSet)
{
    if (m_savedBeforePost)
        m_savedBeforePost(&dataSet);
}

// Both ways of editing call this after the record is inserted or located and before its form
// opens. It adds nothing here.
void TLookupForm::BeforeRecordEdit(TXTable&, TTfCom*) {}

// Keeps plain pointers to the three objects, so they must live until FormClose has run. The
// component may be null; the data set and the description may not. It comes before marking and
// archive support, which work on the grid and the data set bound here.
void TLookupForm::Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component)
{
    m_dataSet = dataSet;
    m_info = info;
    m_component = component;
    // Belongs to RefreshClick, which does not requery a data set for which this test is true.
    if (dataSet->KeepsOriginalTblInfo())
        GetShortCutMenuItem(m_popup, QStringLiteral("Ctrl+R"), false);
    if (component) {
        BindTfCom(*component, info, dataSet);
        // The component's handlers reach this window and its grid through these fields; FormClose
        // takes them back.
        component->Window = this;
        component->Grid = m_grid;
        component->ServesLookupWindow = true;
    }
    // The component's own caption comes first. After it a title that is already set stands, such
    // as the restriction's caption from RunLookupForm, and only an untitled window takes the
    // description's caption.
    if (component && !component->Caption().isEmpty())
        setWindowTitle(component->Caption());
    else if (windowTitle().isEmpty())
        setWindowTitle(LookupCaption(info->Caption, dataSet->Restriction));

    ITableFormAccess* access = TService<ITableFormAccess>::Find();
    // Without an access service the level is taken as 2, and LookupRightsOf turns it into the
    // button and item states below in the same way.
    const TLookupRights rights = LookupRightsOf(access ? access->GetTableFormAccess(info->Alias) : 2);
    m_edit->setEnabled(rights.EditEnabled);
    m_editItem->setVisible(rights.EditItemVisible);
    m_newRecordItem->setVisible(rights.EditItemVisible);
    m_screenFormItem->setVisible(rights.ScreenFormVisible);
    m_screenFormItem->setText(rights.ScreenFormCaption);
    if (rights.AuthorizeRecords) {
        // The tag carries this to EditBtnClick, which passes it to the table form as the last
        // argument.
        m_edit->setProperty("tag", 1);
        TTfMan::SetAuthorizationFilter(*dataSet);
    }
    // A hidden edit button also decides other things: the filter button below stays disabled and
    // ShowEvent hides the three edit items. They ask isHidden and not isVisible, because the
    // latter is false for any control before the window is shown.
    if (dataSet->ServFilters.Find(QStringLiteral("PartialLookup"))
        || (component && component->WindowOptions.contains(u'L')))
        m_edit->hide();

    // The first row painter, with the conditional colours alone. InstallArchiveSupport may replace
    // it, and ShowEvent may wrap the one it finds.
    m_painter.Look.OnRow = PaintCondRowColors;
    m_grid->SetupFromDescription(info, dataSet, true, false);
    m_painter.Attach(m_grid);

    m_find->setEnabled(info->Conds.Count() > 0);
    m_findNext->setEnabled(info->Conds.HasConditions());
    m_sortBtn->setEnabled(SortStateOf(dataSet->Orders).SortEnabled);
    m_filterBtn->setEnabled(info->Conds.Count() > 0 && !m_edit->isHidden());
    ShowSortCaption();
    BindSearchPanels();
    m_searchFilter->LoadMode();
    m_grid->OnRowChanged = [this](QObject*) { m_search->ClearPrefix(); };
    // The window's keys come before the grid's own filters.
    m_grid->removeEventFilter(this);
    m_grid->installEventFilter(this);
}

// Without a mark list, a key field name, or that field in the data set, nothing is attached and
// m_gridSel stays null. The later steps test m_gridSel to learn whether this window marks rows.
void TLookupForm::AttachMarkedRows()
{
    if (!InsList || InsList->KeyFieldName().isEmpty() || !m_dataSet)
        return;
    TField* key = m_dataSet->FindField(InsList->KeyFieldName());
    if (!key)
        return;
    // The list is the caller's: it goes back to its own field when this window closes.
    m_callerKey = InsList->KeyField();
    // Saved before ShowEvent puts its own repaint function, which points into this window, in the
    // shared list.
    m_callerCounter = InsList->ShowCounter;
    m_callerRepaint = InsList->Repaint;
    InsList->Attach(key);
    AddMarkCommands(*InsList, m_popup, true);
    m_gridSel = std::make_unique<TGridSel>();
    m_gridSel->Attach(m_grid, InsList);
    // From the button the current record's mark toggles.
    connect(m_insCount, &QPushButton::clicked, this, [this] { InsList->MarkCommand(false); });
}

// Works only for a table whose description has an archive status field. It must follow
// AttachMarkedRows: with marking attached, marked rows take part in the painting and the function
// ends before the button that hides archive records is offered.
void TLookupForm::InstallArchiveSupport()
{
    if (!m_dataSet || !m_dataSet->GetTblInfo() || !ArchiveStatusField(*m_dataSet->GetTblInfo()))
        return;
    m_archive = std::make_unique<TArchiveSupport>(m_dataSet);
    const bool configured = TService<IConfigOperator>::Find() != nullptr;
    // The colour is read only when there is an operator service. A failed read is shown and the
    // window still opens.
    if (configured) {
        try {
            TDescript* color = &StatusKodColorDescript();
            ReadColorParams(&m_archive->ArchiveColor, &color, 1, QStringLiteral("Y"));
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    m_archive->MarkedRows = m_gridSel ? InsList : nullptr;
    // Painted by the row's place: the cursor stays where it is.
    const TTblField* described = ArchiveStatusField(*m_dataSet->GetTblInfo());
    const TField* status = m_dataSet->FindField(described->FieldName);
    TInsList* marks = m_gridSel ? InsList : nullptr;
    TArchiveSupport* archive = m_archive.get();
    // A mark goes before the archive status, and that before the conditional colours. An unmarked
    // row with status 1 gets the archive colour; one with 0 or null keeps what PaintCondRowColors
    // gave it. Since that call comes first and only the brush is replaced, its other settings
    // remain. The function holds plain pointers to m_archive and the status field, so neither may
    // go while the grid still paints.
    m_painter.Look.OnRow = [archive, status, marks](TTfCellColors& colors, TDataSet* dataSet, int row) {
        const bool coloured = PaintCondRowColors(colors, dataSet, row);
        if (marks && marks->IsRowMarked(row)) {
            colors.Brush = marks->MarkColor();
            return true;
        }
        const QVariant value = status ? dataSet->ViewCell(row, status) : QVariant();
        if (!value.isNull() && value.toLongLong() != 0) {
            colors.Brush = archive->ArchiveColor;
            return true;
        }
        return coloured;
    };
    if (m_archive->MarkedRows)
        return;
    if (configured) {
        int hide = 0;
        try {
            if (ConfigDB().GetDescriptInteger(StatusKodHideDescript(), hide))
                m_archive->HideArchive = hide != 0;
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    m_archiveBtn->setToolTip(QStringLiteral("Скрыть / показать архивные коды"));
    m_archiveBtn->show();
    // A click passes true; the call at the end passes false and only brings the title and the
    // button into line with the starting HideArchive. Without an operator a click flips the flag
    // here and then takes that second route. The title goes through a local string that
    // ToggleArchive may change, and is set back even after an exception.
    auto toggle = [this, configured](bool bySender) {
        QString caption = windowTitle();
        try {
            // Without an operator the choice holds for this window only.
            if (bySender && !configured) {
                m_archive->HideArchive = !m_archive->HideArchive;
                bySender = false;
            }
            m_archive->ToggleArchive(bySender, caption);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        setWindowTitle(caption);
        m_archiveBtn->setText(m_archive->ButtonCaption);
    };
    connect(m_archiveBtn, &QPushButton::clicked, this, [toggle] { toggle(true); });
    toggle(false);
}

void TLookupForm::ShowSortCaption()
{
    const TOrder* order = m_dataSet ? m_dataSet->Orders.Current : nullptr;
    m_sortPanel->setText(order ? u' ' + order->Caption : QString());
}

// True when the search panel took the table and has a field to search by. Otherwise the whole
// panel is hidden, and SortBtnClick reads that as not bound. If the filter panel refuses the same
// field, searching is offered alone.
bool TLookupForm::BindSearchPanels()
{
    const bool found = m_search->SetTable(m_dataSet, true) && m_search->SearchField();
    if (found) {
        const TTblField* field = m_dataSet->GetTblField(m_search->SearchField());
        m_searchFilter->SetFilterControl(field && m_filter->SetField(m_dataSet, field, m_info) ? m_filter : nullptr);
    }
    m_searchFilter->setVisible(found);
    return found;
}

// Text typed into the filter may still be waiting. A command run before it is applied would work
// on the records of the previous filter, so the commands that search, sort, choose or edit call
// this first.
void TLookupForm::ApplyPendingFilter()
{
    if (m_filter->PendingApply())
        m_filter->ApplyPending();
}

// The record has a screen form when the description names one, or when the component declares its
// own and also has the handler to show it. ShowEvent sets the edit items by this, and EditBtnClick
// decides by it whether there is anything to ask.
bool TLookupForm::HasRecordScreenForm() const
{
    return !m_info->ScreenForms.trimmed().isEmpty()
           || (m_component && m_component->OwnScreenForms && m_component->OnCallScrForm());
}

void TLookupForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again after a hide. A second pass would wrap the row painter once more
    // and replace the remembered selection options with the changed ones.
    if (!m_shown) {
        m_shown = true;
        ShowEvent();
    }
}

void TLookupForm::ShowEvent()
{
    // Remembered before the next step may take multi selection away, because TSelectionOff
    // restores the grid from these two values.
    m_hadRowSelect = m_grid->Options() & dgRowSelect;
    m_hadMultiSelect = m_grid->Options() & dgMultiSelect;
    if (m_dataSet->IsEmpty())
        m_grid->SetOptions(m_grid->Options() & ~dgMultiSelect);
    if (InsList && m_gridSel) {
        m_insCount->show();
        m_insCount->setText(InsList->CounterText());
        ShowMarkCounterOn(*InsList, m_insCount);
        // The list now calls into this grid. FormClose has to put the caller's function back
        // before the window goes, or the list would repaint a deleted widget.
        InsList->Repaint = [this] { m_grid->viewport()->update(); };
        // The text of marked rows in the mark colour, asked by the row's place.
        TInsList* list = InsList;
        // A copy of the present painter is needed, since OnRow is overwritten next; a call through
        // m_painter from inside the new function would call itself without end.
        auto previous = m_painter.Look.OnRow;
        m_painter.Look.OnRow = [previous, list](TTfCellColors& colors, TDataSet* dataSet, int row) {
            const bool coloured = previous && previous(colors, dataSet, row);
            if (!list->IsRowMarked(row))
                return coloured;
            colors.Font = list->MarkColor();
            return true;
        };
    }
    // The window may shrink until the bottom line's controls and the right
    // panel's buttons no longer fit; the grid gives way first.
    if (QWidget* controlPanel = m_bottomPanel->findChild<QWidget*>(QStringLiteral("ControlPanel"))) {
        // What lies outside the bottom panel plus what its controls need: a window 640 wide with a
        // panel of 636 and controls of 500 may shrink to 504. The height is found the same way
        // from the grid and the right panel: 420 − 380 + 250 gives 290.
        const int minWidth = width() - m_bottomPanel->width() + controlPanel->minimumSizeHint().width();
        int rightHeight = 0;
        for (const char* name : {"FindPanel", "ControlPanel2"})
            if (QWidget* panel = m_rightPanel->findChild<QWidget*>(QLatin1String(name)))
                rightHeight += panel->sizeHint().height();
        const int minHeight = height() - m_grid->height() + rightHeight;
        // The inner min keeps the limit from exceeding the present size, so the window does not
        // grow here; the outer max respects a limit set earlier.
        setMinimumSize(std::max(minimumWidth(), std::min(minWidth, width())),
                       std::max(minimumHeight(), std::min(minHeight, height())));
    }
    // Follows the minimum size, so that a smaller saved placement is held to it. A saved width or
    // height of 0 counts as nothing saved, and without a known screen 1024 by 768 is assumed.
    if (!NoSavePosition && windowState() == Qt::WindowNoState && m_info) {
        const QRect saved(m_info->LookupLeft, m_info->LookupTop, m_info->LookupWidth, m_info->LookupHeight);
        const QSize screen = this->screen() ? this->screen()->size() : QSize(1024, 768);
        if (saved.width() > 0 && saved.height() > 0 && SavedPlacementFits(saved, screen))
            setGeometry(PlacementOnScreen(saved, size(), screen));
    }
    if (!m_edit->isHidden()) {
        if (HasRecordScreenForm()) {
            m_editItem->setText(QStringLiteral("Редактировать в табличной форме"));
            // A component that does not edit in this data set works on a second table, where the
            // current row has to be found again. When UniqueFirstField refuses the description the
            // item for the current row is hidden. Without a component the edit is done in place
            // and needs no search.
            if (m_component && !m_component->EditInOwnDataSet && m_dataSet->GetTblInfo()
                && !UniqueFirstField(*m_dataSet->GetTblInfo()))
                m_screenFormItem->setVisible(false);
            if (m_dataSet->ReadOnly) {
                m_editItem->setText(QStringLiteral("Просмотр в табличной форме"));
                m_screenFormItem->setText(QStringLiteral("Просмотр в экранной форме"));
                m_newRecordItem->setVisible(false);
            }
        } else {
            m_screenFormItem->setVisible(false);
            m_newRecordItem->setVisible(false);
        }
        m_editItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    } else {
        m_editItem->setVisible(false);
        m_newRecordItem->setVisible(false);
        m_screenFormItem->setVisible(false);
    }
    m_grid->setFocus();
}

// The pending filter is applied before the test because it can empty the set or move the record,
// and the record the data set stands on is the one chosen. With no record the window beeps and
// stays open.
void TLookupForm::OkBtnClick()
{
    ApplyPendingFilter();
    if (m_dataSet->IsEmpty()) {
        Beep();
        return;
    }
    accept();
}

// Passes a key pressed in the grid to the line now in use: the filter's in mode 1 while it is
// visible, the search line otherwise. False leaves the key to the grid.
bool TLookupForm::TypeIntoSearch(QKeyEvent* event)
{
    if (!m_search->SearchField())
        return false;
    QLineEdit* edit = m_searchFilter->Mode() == 1 && m_filter->isVisible() ? m_filter->Edit() : m_search->Edit();
    // Backspace is taken even when the line is empty; chopping an empty text changes nothing.
    if (event->key() == Qt::Key_Backspace) {
        QString text = edit->text();
        text.chop(1);
        edit->setText(text);
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QChar c = text.front();
    // A letter, a digit, a space or a punctuation mark is added to the line. Esc and Tab carry
    // control characters and are refused, and arrow keys have already left above because they have
    // no text.
    if (c.isLetterOrNumber() || (!c.isNull() && c.category() != QChar::Other_Control)) {
        edit->setText(edit->text() + text);
        return true;
    }
    return false;
}

bool TLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_component && m_component->OnKeyDown) {
        // The component sees every key of the window first, whichever
        // control has the focus; a key it zeroes goes no further. A key
        // handed on to the parents is not shown again.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Qt offers an ignored key to the parents as the same event object, so the address tells a
        // repeat. A later key may get the same address, hence the second test that this widget
        // contains the one already asked.
        const bool handedOn = event == m_previewedKey && m_previewedWidget && widget
                              && widget->isAncestorOf(m_previewedWidget);
        if (widget && widget->window() == this && !handedOn) {
            m_previewedKey = event;
            m_previewedWidget = widget;
            auto* key = static_cast<QKeyEvent*>(event);
            // The handler may set the code to 0 to swallow the key. Any other value it writes is
            // not carried into the event, which goes on unchanged.
            quint16 code = quint16(key->key());
            m_component->OnKeyDown(m_component, code, int(key->modifiers()));
            if (code == 0)
                return true;
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter chooses as the button does: an empty set offers no
            // record, and a caller told "chosen" would take whatever its
            // data set stands on.
            OkBtnClick();
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier && key->key() == Qt::Key_PageUp) {
            m_dataSet->First();
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier && key->key() == Qt::Key_PageDown) {
            m_dataSet->Last();
            return true;
        }
        // Asked after the command keys, so that these are never typed into the line; what it
        // refuses goes on to the grid.
        if (TypeIntoSearch(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog would click the default button on Enter. An Enter that comes up from another control,
// such as the search line, ends here instead; choosing by Enter belongs to the grid's branch in
// eventFilter.
void TLookupForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLookupForm::FindBtnClick()
{
    ApplyPendingFilter();
    try {
        // The next search is offered only after a hit. An exception leaves the button as it was.
        m_findNext->setEnabled(m_dataSet->FindFirst());
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_grid->setFocus();
}

void TLookupForm::FindNextBtnClick()
{
    ApplyPendingFilter();
    try {
        m_findNext->setEnabled(m_dataSet->FindNext());
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_grid->setFocus();
}

void TLookupForm::SortBtnClick()
{
    ApplyPendingFilter();
    try {
        // Read before the order changes, because BindSearchPanels may show or hide the panel
        // afterwards.
        const bool bound = m_searchFilter->isVisible();
        // The filter works on the field that the search panel uses, and this can change with the
        // order. So it is suspended during the choice. After a new order the panels are bound
        // again and the old filter is cleared; with the order unchanged it is resumed, but only if
        // it was really suspended.
        const bool suspended = bound && m_filter->SuspendFilter();
        const bool changed = m_dataSet->ChooseOrder(this);
        ShowSortCaption();
        if (changed) {
            if (BindSearchPanels() && bound)
                m_filter->ClearFilter(false);
        } else if (suspended) {
            m_filter->ResumeFilter();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_grid->setFocus();
}

void TLookupForm::FilterBtnClick()
{
    ApplyPendingFilter();
    try {
        // The panel's filter steps aside while the user's conditions are edited. Accepted
        // conditions take its place, and a cancelled edit brings it back.
        const bool suspended = m_filter->SuspendFilter();
        if (TTfMan::EditUserFilter(*m_dataSet))
            m_filter->ClearFilter(false);
        else if (suspended)
            m_filter->ResumeFilter();
        setWindowTitle(FilterCaption(windowTitle(), m_dataSet->FilterGroup.HasConditions()));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_grid->setFocus();
}

void TLookupForm::PopupEvent()
{
    m_screenFormItem->setEnabled(!m_dataSet->IsEmpty());
    const int column = m_grid->GetSelectedIndex();
    const int last = m_grid->Columns().Count() - 1;
    // The last column cannot be fixed: with 5 columns the item is enabled for indexes 0 to 3. It
    // is checked inside the fixed part, so with 2 fixed columns for indexes 0 and 1.
    m_fixColumn->setEnabled(column >= 0 && column < last);
    m_fixColumn->setChecked(column >= 0 && column < m_grid->FixedColumns());
    m_findItem->setEnabled(m_find->isEnabled());
    m_findNextItem->setEnabled(m_findNext->isEnabled());
    m_sortItem->setEnabled(m_sortBtn->isEnabled());
    // Each of the two items is enabled only when it would change the mode, and the filter item
    // also needs a filter that is bound to a table.
    m_subSearch->setEnabled(m_searchFilter->isVisible() && m_searchFilter->Mode() == 1);
    m_subFilter->setEnabled(m_filter->Filter().Table() && m_searchFilter->Mode() != 1);
}

void TLookupForm::FixColumnItemClick()
{
    ApplyPendingFilter();
    const int column = m_grid->GetSelectedIndex();
    if (column >= 0)
        m_grid->SetFixedColumns(FixedColumnsAfter(m_grid->FixedColumns(), column));
}

void TLookupForm::RefreshClick()
{
    ApplyPendingFilter();
    try {
        // A data set in the middle of an edit or an insert is left alone, since reading the
        // records again would disturb the one not yet posted.
        if (m_dataSet->State() == dsBrowse && !m_dataSet->KeepsOriginalTblInfo())
            m_dataSet->Requery();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// A negative mode is settled first: by a question when the record has a screen form, as 0
// otherwise. Then the edit runs, and a row chosen in the table form closes this window too. A
// cancelled question returns before anything is changed.
void TLookupForm::EditBtnClick(int mode)
{
    ApplyPendingFilter();
    if (mode < 0) {
        mode = 0;
        if (HasRecordScreenForm()) {
            const bool current = !m_dataSet->IsEmpty() && m_screenFormItem->isVisible();
            int choice;
            if (m_dataSet->ReadOnly) {
                if (!current)
                    choice = 0;
                else
                    choice = AskChoice(QStringLiteral("Просмотр справочника"), QString(),
                                       QStringLiteral("Просмотр в табличной форме\nПросмотр в экранной форме"), 0, 201);
                if (choice < 0)
                    return;
                // The question for a read-only set has no line for a new record, so its answer 1
                // means the current row's form and becomes mode 2.
                mode = choice == 1 ? 2 : 0;
            } else {
                // The answer is used as the mode itself, so these lines must keep their order: 0
                // table form, 1 new record, 2 current row. The last is offered only when there is
                // a row.
                QString items = QStringLiteral("Редактировать в табличной форме\nЭкранная форма для новой записи");
                if (current)
                    items += QStringLiteral("\nЭкранная форма для текущей строки");
                choice = AskChoice(QStringLiteral("Правка справочника"), NewRecordRefusal, items, 0, 201, QString(),
                                   QString(), m_newRecordItem->isEnabled() ? 0u : 2u);
                if (choice < 0)
                    return;
                mode = choice;
            }
        }
    }
    {
        // The block gives the grid its options back when it ends, also after a caught exception,
        // and so before the window is accepted or the grid gets the focus.
        TSelectionOff off(m_grid, m_dataSet, m_hadRowSelect, m_hadMultiSelect);
        try {
            if (mode == 1 || mode == 2) {
                EditInScreenForm(mode == 1);
            } else {
                // The table form is opened from the description, so it is given the restriction
                // under which this window shows its records.
                m_info->Restrict.Assign(m_dataSet->Restriction);
                // These two flags carry the answer of the table form. HandRowBackToLookup clears
                // the first after it has refreshed the rows itself, and sets the second when the
                // user chose a row there. If the first still stands after the form closes, the
                // refresh is done here.
                RefreshPending = true;
                ChosenInTableForm = false;
                GlobalTfMan().ShowFormModal(this, *m_info, false, QString(), !m_edit->isEnabled(),
                                            TTfOpenCaller::LookupWindow, m_edit->property("tag").toInt() != 0);
                if (RefreshPending)
                    RefreshDataSet(m_dataSet);
                RefreshPending = false;
            }
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    // The flag is cleared as it is read, so that an old choice cannot close the window after a
    // later edit.
    if (std::exchange(ChosenInTableForm, false)) {
        accept();
        return;
    }
    m_grid->setFocus();
}

// Looks only at the direct parent. Null also when UniqueFirstField refuses the lookup's table,
// because a row of another data set could then not be matched with one of its rows.
TLookupForm* ChoosingLookupOf(QWidget* window)
{
    auto* lookup = window ? qobject_cast<TLookupForm*>(window->parentWidget()) : nullptr;
    if (!lookup || !lookup->DataSet() || !lookup->DataSet()->GetTblInfo())
        return nullptr;
    return UniqueFirstField(*lookup->DataSet()->GetTblInfo()) ? lookup : nullptr;
}

// Moves the lookup to the record on which the other data set stands. The rows are read again
// first, since a record just added would not be found among the old ones, and the pending refresh
// is dropped so that EditBtnClick does not repeat it. When a chosen row is not found, for instance
// outside the lookup's filter, the user is told and the lookup stays open.
void HandRowBackToLookup(TLookupForm& lookup, TXTable& dataSet, bool chosen)
{
    TXTable* rows = lookup.DataSet();
    RefreshDataSet(rows);
    lookup.RefreshPending = false;
    if (LocateSameRecord(*rows, dataSet)) {
        if (chosen)
            lookup.ChosenInTableForm = true;
    } else if (chosen) {
        ShowOwnedMessageBox(&lookup, QStringLiteral("Выбранная строка не найдена в форме выбора"),
                            lookup.windowTitle(), MB_OK | MB_ICONINFORMATION);
    }
}

// Without a component, or with one that edits in its own data set, the caller's data set is edited
// directly. Otherwise a second table is used with the component registered for the alias: a
// private copy of it when it is MultiForm, a blank one when none is registered.
void TLookupForm::EditInScreenForm(bool newRecord)
{
    if (!m_component || m_component->EditInOwnDataSet) {
        EditInPlace(newRecord);
        return;
    }
    TTfCom* registered = GlobalTfMan().FindTfCom(m_info->Alias, m_dataSet->GetTblInfo()->TableType, false);
    std::unique_ptr<TTfCom> owned;
    TTfCom* component = registered;
    if (registered && registered->MultiForm) {
        owned.reset(TTfCom::CreateCopy(*registered));
        component = owned.get();
    } else if (!registered) {
        owned = std::make_unique<TTfCom>();
        component = owned.get();
    }
    try {
        EditInCopy(*component, newRecord);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // A registered component lives on after this call, while the table and the description of
    // EditInCopy do not, so no pointer to them may remain in it.
    component->TfInfo = nullptr;
    component->Table = nullptr;
}

// Edits the caller's data set itself. Its two handlers are put aside and called through
// DoRecordEvent and DoRecordEvent2, and they are put back after the catch, so a failed edit
// restores them too.
void TLookupForm::EditInPlace(bool newRecord)
{
    m_savedOnNewRecord = m_dataSet->OnNewRecord;
    m_savedBeforePost = m_dataSet->BeforePost;
    m_dataSet->OnNewRecord = [this](TDataSet* d) { DoRecordEvent(*static_cast<TXTable*>(d)); };
    m_dataSet->BeforePost = [this](TDataSet* d) { DoRecordEvent2(*static_cast<TXTable*>(d)); };
    try {
        if (newRecord)
            m_dataSet->Insert();
        BeforeRecordEdit(*m_dataSet, m_component);
        if (m_component && m_component->OnCallScrForm())
            m_component->OnCallScrForm()(m_component);
        else
            ShowRecordScreenForm(*m_dataSet, *m_info, false);
        // A data set still inserting after the form has closed holds a record that was not posted;
        // cancelling keeps that row from staying in the lookup.
        if (m_dataSet->State() == dsInsert)
            m_dataSet->Cancel();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_dataSet->OnNewRecord = m_savedOnNewRecord;
    m_dataSet->BeforePost = m_savedBeforePost;
    m_savedOnNewRecord = nullptr;
    m_savedBeforePost = nullptr;
}

// Opens a second table on the same alias, puts it on the record and edits there, so the lookup's
// own rows change only with the refresh at the end. It may throw; EditInScreenForm shows the
// message.
void TLookupForm::EditInCopy(TTfCom& component, bool newRecord)
{
    auto copyInfo = std::make_unique<TTfInfo>();
    // A private description, so that the restriction and the binding to the second table leave the
    // caller's one as it is.
    copyInfo->Assign(*m_info);
    copyInfo->Restrict.Assign(m_dataSet->Restriction);
    m_copyTable = std::make_unique<TXTable>();
    TXTable& second = *m_copyTable;
    second.LoadTableAlias(m_info->TblAlias);
    component.TfInfo = copyInfo.get();
    component.Table = &second;
    // The component may be the registered one, so its flags are remembered and go back to these
    // values after the edit.
    const bool ownDataSet = component.EditInOwnDataSet;
    const bool fromLookup = component.EditingFromLookup;
    component.EditInOwnDataSet = true;
    component.EditingFromLookup = true;
    // Runs on each way out, by return or by exception. The component lets go of the table before
    // it is freed. The object is declared after copyInfo and is therefore destroyed before it, so
    // the table goes while the description it was bound to still exists.
    struct TRestore {
        TTfCom& c;
        bool own, from;
        std::unique_ptr<TXTable>& table;
        ~TRestore()
        {
            c.TfInfo = nullptr;
            c.Table = nullptr;
            c.EditInOwnDataSet = own;
            c.EditingFromLookup = from;
            table.reset();
        }
    } restore{component, ownDataSet, fromLookup, m_copyTable};

    if (component.OnInit) {
        component.InInit = true;
        try {
            component.OnInit(&component);
        } catch (const std::exception& e) {
            component.InInit = false;
            // An EAbort or an exception without text ends the edit silently; another one is shown
            // with the alias as title. In both cases the table is not opened.
            if (!dynamic_cast<const EAbort*>(&e) && *e.what()) {
                Beep();
                ShowMessageBox(QString::fromUtf8(e.what()), m_info->Alias, MB_ICONHAND);
            }
            return;
        }
        component.InInit = false;
        // The request is used up here; left standing it would also stop the next opening.
        if (component.AbortOpen) {
            component.AbortOpen = false;
            return;
        }
    }
    SetTfInfo(second, copyInfo.get(), &component);
    // A disabled edit button means the user may not change the table, and the second table is told
    // so before it opens.
    if (!m_edit->isEnabled())
        second.ReadOnly = true;
    second.Open();
    // Both handlers must be in place before Insert, because the new record raises OnNewRecord at
    // once.
    second.OnNewRecord = [this](TDataSet* d) { DoRecordEvent(*static_cast<TXTable*>(d)); };
    second.BeforePost = [this](TDataSet* d) { DoRecordEvent2(*static_cast<TXTable*>(d)); };
    // A new record needs no search. For the current row the second table has to stand on the same
    // record, and without a match the edit ends with an exception before any form opens.
    if (newRecord)
        second.Insert();
    else if (!LocateSameRecord(second, *m_dataSet))
        throw Exception(QStringLiteral("Запись для корректировки не найдена"));
    BeforeRecordEdit(second, &component);
    bool shown;
    if (component.OnCallScrForm()) {
        component.OnCallScrForm()(&component);
        shown = true;
    } else {
        shown = ShowRecordScreenForm(second, *copyInfo, false);
    }
    // The component's own form counts as shown whatever the user did in it. The refresh comes
    // before the search, since an added or changed record is in this set only after reading again;
    // the second table is still open and tells which record to find.
    if (shown) {
        RefreshDataSet(m_dataSet);
        LocateSameRecord(*m_dataSet, second);
    }
}

void TLookupForm::closeEvent(QCloseEvent* event)
{
    // The component may refuse the closing. Then the event is ignored and QDialog, which would
    // reject the dialog, does not get it.
    if (m_component && m_component->OnFormCloseQuery) {
        bool canClose = true;
        m_component->OnFormCloseQuery(m_component, canClose);
        if (!canClose) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

void TLookupForm::FormClose()
{
    if (m_closed)
        return;
    // Set before the work starts, so that a handler that closes again, or the destructor later,
    // does not go through these steps a second time.
    m_closed = true;
    // A minimised or maximised window keeps the placement saved before. geometry() leaves out the
    // frame, as setGeometry in ShowEvent does, so the window does not creep from one opening to
    // the next.
    if (m_info && !isMinimized() && !isMaximized() && !NoSavePosition) {
        const QRect r = geometry();
        m_info->LookupLeft = r.left();
        m_info->LookupTop = r.top();
        m_info->LookupWidth = r.width();
        m_info->LookupHeight = r.height();
        try {
            TWindowLayoutGrid layout(*m_grid, true, true);
            TTfInfoBase::SaveGridLayout(*m_info, layout);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    if (m_component) {
        if (m_component->Window == this)
            m_component->Window = nullptr;
        m_component->Grid = nullptr;
        m_component->ServesLookupWindow = false;
        // Called after the fields are cleared, so the handler no longer reaches the grid through
        // the component.
        if (m_component->OnFormClose)
            m_component->OnFormClose(m_component);
    }
    // The caller's counter and repaint function go back before Attach, so whatever the list
    // reports while changing its field goes to the caller and not to this window.
    if (InsList && m_gridSel) {
        InsList->ShowCounter = m_callerCounter;
        InsList->Repaint = m_callerRepaint;
        InsList->Attach(m_callerKey);
    }
    m_gridSel.reset();
    // The mode is the operator's: without one there is nowhere to keep it.
    if (TService<IConfigOperator>::Find()) {
        try {
            m_searchFilter->SaveMode();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
}

// ---------------------------------------------------------------- RunLookupForm

bool RunLookupForm(TLookupForm* window, TXTable* dataSet, TTfInfo* info,
                   const std::function<void(TLookupForm*)>& beforeFree, TTfCom* component)
{
    // Takes the window over: it is deleted on each way out, after beforeFree has seen it. When the
    // opening is cancelled FormClose is not called here, and the destructor does its work.
    std::unique_ptr<TLookupForm> owned(window);
    bool cancelled = false;
    try {
        if (!dataSet->Restriction.Caption.isEmpty() && !info->Caption.contains(dataSet->Restriction.Caption))
            window->setWindowTitle(dataSet->Restriction.Caption);
        window->Setup(dataSet, info, component);
        window->AttachMarkedRows();
        window->InstallArchiveSupport();
        const QString& show = info->Events[0].Text;
        // The procedure may move through the records, so the controls are cut off until the block
        // ends. A false answer cancels the opening; without a procedure service the text is passed
        // over.
        if (!show.trimmed().isEmpty()) {
            TLocal_DisableControls off(dataSet);
            if (ITfEventProcedures* procedures = TService<ITfEventProcedures>::Find())
                cancelled = !procedures->RunTfEventProcedure(show, *dataSet, false);
        }
        // Comes last, so the handler finds the grid, the marks and the archive support ready. A
        // cancelled opening does not reach it.
        if (!cancelled && component && component->OnFormCreate)
            component->OnFormCreate(component);
    } catch (const std::exception& e) {
        ShowExceptionMessage(window, &e);
        cancelled = true;
    }
    if (cancelled) {
        if (beforeFree)
            beforeFree(window);
        return false;
    }
    bool chosen = false;
    // The hook drives the shown window and has to accept it for a choice to count. The result is
    // read just as after exec, so callers see no difference.
    if (g_modalHook) {
        window->show();
        g_modalHook(window);
        chosen = window->result() == QDialog::Accepted;
        window->hide();
    } else {
        chosen = window->exec() == QDialog::Accepted;
    }
    // Called before beforeFree, so the callback finds the layout already saved and the mark list
    // back with its owner.
    window->FormClose();
    if (beforeFree)
        beforeFree(window);
    return chosen;
}

void SetLookupModalHook(std::function<void(TLookupForm*)> hook)
{
    // An empty function brings the ordinary modal loop back.
    g_modalHook = std::move(hook);
}
