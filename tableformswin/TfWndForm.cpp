/*
 * Builds and runs the window that shows one data set in a grid, with its tool panel, menus,
 * calendar filter and search strip, and lends such windows to the rest of the program. TTfWindows
 * creates a window, Setup moves the opening's description, data set and component into it, and
 * ShowWindow shows it, in a nested event loop when modal. Menu items, keys and tool buttons meet
 * in RunCommand, which asks the command registry for the state and then acts on the data set;
 * state changes flow back from the registry to the actions. Closing goes through CloseQuery, then
 * CloseWindow, which saves the layout and gives up the data.
 */
#include "tableformswin/TfWndForm.h"

#include "documents/PlaceEditActions.h"
#include "procedures/BPMan.h"
#include "procedures/ExternalEvent.h"
#include "procedures/RecordScreenForm.h"
#include "tableforms/TfViewMode.h"
#include "tableformswin/TfCharts.h"
#include "tableformswin/TfPopupMenus.h"
#include "tableformswin/LookupForm.h"
#include "tableformswin/TfTreeForm.h"
#include "tableformswin/WindowLayoutGrid.h"

#include "controls/MarkedRows.h"
#include "tableformswin/TfCtl.h"
#include "controls/GridFacts.h"
#include "tables/ArchiveSupport.h"
#include "tables/ColumnFill.h"
#include "tables/ContextHelp.h"
#include "tables/FileFields.h"
#include "tables/RecordCopy.h"

#include "common/ConfigAccess.h"
#include "common/ExchangeDialogs.h"
#include "common/MessageBox.h"
#include "common/WindowOpeners.h"
#include "admin/Access.h"
#include "admin/UserList.h"
#include "commonwin/Help.h"
#include "commonwin/KeyboardPopup.h"
#include "configbase/ConfigBase.h"
#include "database/ConfigDB.h"
#include "database/RecordSql.h"
#include "dataset/DataSetModel.h"
#include "dataset/Orders.h"
#include "dataset/XTableError.h"
#include "platform/Exception.h"
#include "platform/ShortCut.h"
#include "tableforms/TfViewMode.h"
#include "tableforms/FilterPanel.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowCommands.h"
#include "tableformswin/SearchPanels.h"
#include "tables/TfEventProcedures.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "configbase/TfLayout.h"
#include "controls/GridFacts.h"
#include "controls/TfCellPainter.h"
#include "controls/XDBGrid.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfWindowServices.h"
#include "tableformswin/XCalendar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QPainter>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>
#include <QPointer>
#include <QScopedValueRollback>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The designed buttons of the tool panel: name, left, command, picture.
struct TDesignedButton {
    // Becomes the button's object name and its key in m_buttons, so HelpLeft, PlaceToolButtons and
    // the command rows find the button by exactly this text.
    const char* Name;
    int Left;
    const char* Command;
    QStyle::StandardPixmap Picture;
    // Drawn as a letter picture when Picture is SP_CustomBase; for the other pictures it stays
    // empty and is not read.
    const char* Text;
};
// Buttons are 25 wide and stand edge to edge inside a group; a wider gap leaves room for a
// separator. DelRecBtn at 104 ends at 129, the separator takes 130 to 133, and TotalsBtn starts at
// 134. A button moved here may need its separator in BuildDesign moved as well.
const TDesignedButton kButtons[] = {
    {"ScrFormBtn", 4, "ScrFormItem", QStyle::SP_FileDialogDetailedView, ""},
    {"SaveBtn", 29, "SaveRecItem", QStyle::SP_DialogSaveButton, ""},
    {"CancelBtn", 54, "CancelRecItem", QStyle::SP_DialogCancelButton, ""},
    {"NewRecBtn", 79, "NewRecItem", QStyle::SP_FileIcon, ""},
    {"DelRecBtn", 104, "DelRecItem", QStyle::SP_TrashIcon, ""},
    {"TotalsBtn", 134, "TotalsItem", QStyle::SP_CustomBase, "Σ"},
    {"FilterBtn", 159, "FilterItem", QStyle::SP_FileDialogListView, ""},
    {"FindBtn", 184, "FindItem", QStyle::SP_FileDialogContentsView, ""},
    {"FindNextBtn", 209, "FindNextItem", QStyle::SP_ArrowForward, ""},
    {"SortBtn", 234, "SortItem", QStyle::SP_ArrowDown, ""},
    {"LookupBtn", 259, "LookupItem", QStyle::SP_DirOpenIcon, ""},
    {"PrintBtn", 284, "ReportItem", QStyle::SP_ComputerIcon, ""},
    {"btExcel", 309, "MSExcel", QStyle::SP_CustomBase, "X"},
    {"btCSV", 334, "btCSV", QStyle::SP_CustomBase, "C"},
    {"ExportToDBF", 359, "DBF", QStyle::SP_CustomBase, "D"},
    {"ShowChartsBtn", 385, "ShowChartsBtn", QStyle::SP_CustomBase, "Г"},
    {"HelpBtn", 693, "HelpBtn", QStyle::SP_DialogHelpButton, ""},
    {"CloseBtn", 718, "CloseBtn", QStyle::SP_DialogCloseButton, ""},
};
// The starting positions of the panel's tail. PlaceToolButtons subtracts its shift from these
// three constants and not from the current positions, so they must agree with HelpBtn and CloseBtn
// in kButtons and with the third separator in BuildDesign.
constexpr int kHelpLeft = 693;
constexpr int kCloseLeft = 718;
constexpr int kBevel3Left = 690;

// The name under which the calendar's condition lives among the data set's server filters.
// CalendarFilter looks it up by this name and CloseWindow deletes the filter again.
const char* const kCalendarFilter = "CalendarSF";
const char* const kLockedText = "эта операция закрыта";

// Hints may be written on several lines. They also serve as menu captions and button tips here, so
// each line break becomes one space.
QString HintOf(const char* text)
{
    QString hint = QString::fromUtf8(text);
    return hint.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

// A menu item's caption with the key of its command shown at the right.
QString MenuCaption(const QString& caption, const QAction* command)
{
    // Qt menus draw the text after a tab in the shortcut column, so the item shows the key without
    // owning it; a second owner would make the key ambiguous. The text is fixed at the moment of
    // the call, so a new caption has to be built through here again.
    return command->shortcut().isEmpty()
               ? caption
               : caption + u'\t' + command->shortcut().toString(QKeySequence::NativeText);
}

// Another control of the command: shown and enabled as the command is.
void FollowState(QAction* control, QAction* command)
{
    // The control is the context of the connection, so the link ends when the control is
    // destroyed. Enabled and visible are copied, the check mark is not. The direct call at the end
    // gives the control the present state, since changed fires only on later changes.
    const auto follow = [control, command] {
        control->setEnabled(command->isEnabled());
        control->setVisible(command->isVisible());
    };
    QObject::connect(command, &QAction::changed, control, follow);
    follow();
}

// The commands whose main-menu item and tool button go with their pop-up
// item when a description's tool button takes the key over.
bool TakesOverMenuItem(const QString& id)
{
    // Used at two places that must agree: "Правка" runs the description's button for these three
    // commands and the window's own work for the rest, and PlaceToolMenu renames the main-menu
    // item for the same three.
    return id == TfCmd::ScrForm || id == TfCmd::New || id == TfCmd::Insert;
}

// Positions are absolute, because the panel has no layout: top 2 and height 26 end at 28, inside
// the panel's 31. The caller gives the picture and connects the click.
QToolButton* MakeButton(QWidget* panel, const QString& name, int left)
{
    auto* button = new QToolButton(panel);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setGeometry(left, 2, 25, 26);
    button->setIconSize(QSize(16, 16));
    return button;
}

// A picture of a letter or two for the buttons the style has none for.
QIcon LetterIcon(const QString& text)
{
    // One letter gets 13 pixels, longer text 9 so that it still fits the 16-pixel square: button
    // number 7 is drawn large, number 12 small.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(text.size() > 1 ? 9 : 13);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return QIcon(picture);
}

bool IsTextMemo(const TTblField& field)
{
    return field.MemoFlag;
}

}  // namespace

namespace {
// The open windows, for the event procedures that look for the window of
// a data set.
QList<QPointer<TTfWndForm>>& OpenWindows()
{
    // The list holds QPointers, so a window that has gone reads as null instead of dangling. The
    // constructor adds each window and the destructor takes it out.
    static QList<QPointer<TTfWndForm>> windows;
    return windows;
}

class TTfEventForms : public ITfEventForms {
public:
    ITfEventForm* FormOf(const TXTable& dataSet) override
    {
        // Compared by address: each window holds its own data set object, so two windows over the
        // same table are told apart. Null means that no open window shows this data set.
        for (const QPointer<TTfWndForm>& w : OpenWindows())
            if (w && w->DataSet() == &dataSet)
                return w.data();
        return nullptr;
    }
};
TTfEventForms g_eventForms;
}  // namespace

// Builds the whole window before there is any data: the handlers made here test m_dataSet or wait
// for Setup to fill it. Closing does not delete the window by default; CreateWindow switches that
// on for windows that are not modal.
TTfWndForm::TTfWndForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    OpenWindows() << this;
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1130, 672);
    BuildDesign();
    BuildCommands();
}

TTfWndForm::~TTfWndForm()
{
    // Hiding the children below fires focus changes: this window is no
    // longer one to answer them.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // While this destructor runs the QPointer to the window is still valid, so the window's own
    // entry has to be removed by value. The second call sweeps out entries that have already
    // turned null.
    OpenWindows().removeAll(QPointer<TTfWndForm>(this));
    OpenWindows().removeAll(QPointer<TTfWndForm>());
    // Reached with m_closed false when the window goes without CloseWindow, for instance when
    // Setup threw or a hidden window was deleted. The component then still points at this window
    // and must be unbound here.
    if (!m_closed) {
        m_closed = true;
        if (m_component) {
            UnbindTfCom(*m_component);
            m_component->Window = nullptr;
        }
    }
    if (m_item && m_item->OpenWindow == this)
        m_item->OpenWindow = nullptr;
    // The grid goes while the description and the data set it shows live;
    // the mouse marking gives the grid back its row handler first.
    m_gridSel.reset();
    m_painter.reset();
    // A cell editor going with the grid changes no command of this window.
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    // Deleted by hand: Qt would destroy child widgets in the QWidget destructor, and by then the
    // members that own the description and the data set are already gone.
    delete m_grid;
    m_grid = nullptr;
    m_groupDataSet.reset();
    m_dataSet.reset();
}

// Lays out the menu bar, the tool panel, a splitter with the calendar side and the grid side, and
// the bottom strip. Object names are more than labels: m_buttons is keyed by them and
// PlaceToolButtons finds the separators "Bevel2" and "Bevel3" through them.
void TTfWndForm::BuildDesign()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(m_menuBar);

    m_toolPanel = new QWidget(this);
    m_toolPanel->setObjectName(QStringLiteral("ToolPanel"));
    m_toolPanel->setFixedHeight(31);
    // Hidden until ShowToolPanel is called; ShowWindow does so for a modal window.
    m_toolPanel->hide();
    layout->addWidget(m_toolPanel);
    for (const TDesignedButton& b : kButtons) {
        QToolButton* button = MakeButton(m_toolPanel, QString::fromUtf8(b.Name), b.Left);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(b.Picture != QStyle::SP_CustomBase ? style()->standardIcon(b.Picture)
                                                           : LetterIcon(QString::fromUtf8(b.Text)));
        m_buttons.insert(button->objectName(), button);
    }
    // The three separators stand after DelRecBtn, after ShowChartsBtn and before HelpBtn. The
    // second and third are moved later by PlaceToolButtons, which looks for their names.
    for (int left : {130, 411, kBevel3Left}) {
        auto* bevel = new QFrame(m_toolPanel);
        bevel->setFrameShape(QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(left, 3, 3, 25);
        bevel->setObjectName(left == 130 ? QStringLiteral("Bevel1") : left == 411 ? QStringLiteral("Bevel2")
                                                                                    : QStringLiteral("Bevel3"));
    }

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("RxSplitter1"));
    m_leftPanel = new QWidget(splitter);
    m_leftPanel->setObjectName(QStringLiteral("Panel1"));
    // The same 195 is the width ToggleCalendar widens the panel to when it finds it narrower.
    m_leftPanel->setMinimumWidth(195);
    m_leftPanel->hide();
    auto* leftLayout = new QVBoxLayout(m_leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_calendarPages = new QTabWidget(m_leftPanel);
    m_calendarPages->setObjectName(QStringLiteral("Panel1Pages"));
    leftLayout->addWidget(m_calendarPages);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCalendar"));
    m_calendarPages->addTab(page, QStringLiteral("Календарь"));
    BuildCalendarPage(page);

    auto* centre = new QWidget(splitter);
    centre->setObjectName(QStringLiteral("TfCt"));
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    m_grid = new TXDBGrid(centre);
    m_grid->setObjectName(QStringLiteral("Grid"));
    // dgCancelOnExit is the option that OverGrid takes away for the time of a dialog; the other
    // flags stay as set here unless the grid's own setup changes them.
    m_grid->SetOptions(m_grid->Options() | dgTitles | dgIndicator | dgEditing | dgColumnResize | dgColLines |
                       dgRowLines | dgCancelOnExit);
    QFont titleFont = m_grid->horizontalHeader()->font();
    titleFont.setBold(true);
    m_grid->horizontalHeader()->setFont(titleFont);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    centreLayout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { GridDoubleClick(); });
    // A plain click on a column title starts the sub-string filter for that column. Titles without
    // a data field do nothing.
    m_grid->OnTitleClick = [this](QObject*, TXColumn* column, Qt::KeyboardModifiers shift) {
        // Shift, Alt or Ctrl held: a sort gesture, not the filter.
        if (shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
            return;
        if (column && column->GetField() && m_dataSet)
            StartSubFilter(column->GetField()->FieldName());
    };
    // A cell's "···" button chooses as F7 does.
    m_grid->OnEditButtonClick = [this](QObject*) { RunCommand(TfCmd::Lookup, true); };
    m_grid->OnColumnCommand = [this](const QString& command, QObject*, TXColumn* column) {
        m_grid->ExecuteColumnCommand(command, column);
    };
    m_grid->OnTitleMenu = [this](QObject* sender) { m_grid->CreateColumnMenu(sender); };
    // The main menu's items show while the grid has the focus; the bar keeps
    // its place, so nothing below it moves under the mouse.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The menu bar taking the keyboard for its own menus is no leaving:
        // hidden under it, "Правка" would leave the bar nothing to let go of.
        if (!m_grid || !isAncestorOf(now) || now == m_menuBar)
            return;
        // The cell editor is a child of the grid and counts as the grid, so "Правка" stays while a
        // cell is edited. When the application loses the focus, now is null, which is no
        // descendant of the window, and the menu is left as it was.
        const bool grid = now == m_grid || m_grid->isAncestorOf(now);
        // The first entry of the bar is taken to be "Правка": BuildCommands adds it before any
        // other menu, and that order has to stay.
        if (QAction* edit = m_menuBar->actions().value(0))
            edit->setVisible(grid);
    });

    auto* bottom = new QWidget(centre);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(25);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(2, 0, 2, 0);
    bottomLayout->setSpacing(4);
    m_editPanel = new QWidget(bottom);
    m_editPanel->setObjectName(QStringLiteral("TfEditPanel"));
    m_editPanel->setFixedWidth(25);
    auto* editLayout = new QHBoxLayout(m_editPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    auto* editButton = new QToolButton(m_editPanel);
    editButton->setObjectName(QStringLiteral("TfEditButton"));
    editButton->setToolTip(QStringLiteral("Описание табличной формы"));
    editButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    editButton->setAutoRaise(true);
    editLayout->addWidget(editButton);
    connect(editButton, &QToolButton::clicked, this, [this] { EditDescription(); });
    // Setup shows it again for an operator whose access to procedure 3 equals 2.
    m_editPanel->hide();
    bottomLayout->addWidget(m_editPanel);
    auto* filters = new QWidget(bottom);
    filters->setObjectName(QStringLiteral("FiltersPanel"));
    filters->setFixedWidth(162);
    auto* filtersLayout = new QHBoxLayout(filters);
    filtersLayout->setContentsMargins(0, 0, 0, 0);
    m_schemas = new QComboBox(filters);
    m_schemas->setObjectName(QStringLiteral("SchemaCmb"));
    m_schemas->setToolTip(QStringLiteral("Выбор фильтра"));
    filtersLayout->addWidget(m_schemas);
    bottomLayout->addWidget(filters);
    // The prefix search and the sub-string filter share one place.
    m_searchAndFilter = new TSearchAndFilterPanel(bottom);
    m_searchAndFilter->setObjectName(QStringLiteral("SearchAndFilterPanel"));
    m_searchAndFilter->setFixedSize(330, 21);
    // Ctrl+F and Alt+F6 are the window's "Подстрочный поиск" and "Подстрочный
    // фильтр": the switch's menu shows them by its items, which do not claim
    // them (two holders of a key leave it to neither).
    for (QAction* item : {m_searchAndFilter->SearchItem(), m_searchAndFilter->FilterItem()})
        item->setShortcutContext(Qt::WidgetShortcut);
    // The prefix search and the sub-string filter are both children of m_searchAndFilter.
    // SetMode(0) brings up the search and SetMode(1) the filter; StartSubFilter and RunCommand
    // switch between them.
    m_prefixSearch = new TPrefixSearchPanel(m_searchAndFilter);
    m_prefixSearch->setObjectName(QStringLiteral("InplaceSearchPanel"));
    m_prefixSearch->Label()->hide();
    m_subFilter = new TXTableFilterPanel(m_searchAndFilter);
    m_subFilter->setObjectName(QStringLiteral("SubFilterPanel"));
    m_subFilter->hide();
    m_searchAndFilter->SetSearchControl(m_prefixSearch);
    m_searchAndFilter->hide();
    bottomLayout->addWidget(m_searchAndFilter);
    // The activated signal comes from the user's choice only, so the setCurrentIndex calls
    // elsewhere do not apply a filter again. Row 0 is the blank line and means an empty setting
    // name, that is, no stored filter.
    connect(m_schemas, &QComboBox::activated, this, [this](int index) {
        if (!m_dataSet)
            return;
        try {
            // An edited row has to be settled before the rows are filtered anew. If the data set
            // is not back in browsing after this call, the filter is left as it was.
            m_dataSet->CheckBrowseMode();
            if (m_dataSet->State() != dsBrowse)
                return;
            m_dataSet->ApplyFilterSetting(index <= 0 ? QString() : m_schemas->itemText(index));
            if (m_info->FilterFlags != 0)
                TTfMan::ApplyGroupToUserFilter(*m_dataSet);
            UpdateFilterMark();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            // After a failure the box returns to the filter the data set really has. findText
            // gives -1 for a name not in the list, and max turns that into 0, the blank line.
            m_schemas->setCurrentIndex(std::max(0, m_schemas->findText(m_dataSet->FilterGroup.Name)));
        }
    });
    m_filterCaption = new QLabel(bottom);
    m_filterCaption->setObjectName(QStringLiteral("StatusFilter"));
    m_filterCaption->hide();
    bottomLayout->addWidget(m_filterCaption);
    m_sortText = new QLabel(bottom);
    m_sortText->setObjectName(QStringLiteral("StatusBar"));
    QPalette navy = m_sortText->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_sortText->setPalette(navy);
    m_filterCaption->setPalette(navy);
    bottomLayout->addWidget(m_sortText, 1);
    centreLayout->addWidget(bottom);

    // Spare width goes to the grid side, index 1; the calendar side keeps its size when the window
    // grows.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
}

namespace {

// The position in the list is the month less one: index 0 is January. The calendar counts months
// from 1, hence the +1 and -1 where the two meet.
const QStringList& MonthNames()
{
    static const QStringList names = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    return names;
}

// An up-down pair: the upper button steps on, the lower one back.
QWidget* MakeUpDown(QWidget* parent, const QString& name, std::function<void(int)> step)
{
    // The caller's step function receives +1 from the upper button and -1 from the lower one. It
    // is copied into both connections, so it must not refer to locals of the caller that end
    // before the buttons do.
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int direction : {1, -1}) {
        auto* b = new QToolButton(box);
        b->setObjectName(name + (direction > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        b->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(15, 10);
        QObject::connect(b, &QToolButton::clicked, box, [step, direction] { step(direction); });
        layout->addWidget(b);
    }
    return box;
}

}  // namespace

// Builds the period buttons, the first calendar with its month and year controls, and the second
// calendar for a custom period. Button ids 0 to 3 are passed unchanged to SetPeriodMode and are
// also what the description stores; id 4 is no calendar mode but switches to two calendars read by
// the day.
void TTfWndForm::BuildCalendarPage(QWidget* page)
{
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(2);
    auto* back = new QWidget(page);
    back->setObjectName(QStringLiteral("pBack"));
    auto* grid = new QGridLayout(back);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    m_today = new QToolButton(back);
    m_today->setObjectName(QStringLiteral("sbToday"));
    m_today->setText(QStringLiteral("Сегодня"));
    m_today->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(m_today, 0, 0);
    m_periods = new QButtonGroup(this);
    const char* const names[] = {"sbCalendarDay", "sbCalendarWorkWeek", "sbCalendarWeek", "sbCalendarMonth",
                                 "sbCalendarCustom"};
    const QStringList captions = {QStringLiteral("День"), QStringLiteral("Рабочая неделя"),
                                  QStringLiteral("Неделя"), QStringLiteral("Месяц"),
                                  QStringLiteral("Произвольный")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QToolButton(back);
        b->setObjectName(QString::fromUtf8(names[i]));
        b->setText(captions[i]);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_periods->addButton(b, i);
        // "Сегодня" already takes cell (0,0), so the buttons are counted from 1 in two columns: i
        // = 0 goes to (0,1), i = 1 to (1,0) and i = 4 to (2,1). Row 3 stays free for "Пусто".
        grid->addWidget(b, (i + 1) / 2, (i + 1) % 2);
    }
    m_custom = qobject_cast<QToolButton*>(m_periods->button(4));
    m_periods->button(0)->setChecked(true);
    m_empty = new QToolButton(back);
    m_empty->setObjectName(QStringLiteral("sbUnknown"));
    m_empty->setText(QStringLiteral("Пусто"));
    // Kept out of the period group on purpose of its state: it can be switched on and off while
    // one of the periods remains chosen.
    m_empty->setCheckable(true);
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(m_empty, 3, 0);
    pageLayout->addWidget(back);

    // The month list and the year edit with their up-downs over a calendar.
    const auto monthYear = [this](QWidget* parent, const QString& suffix, TXCalendar** calendar, QComboBox*& month,
                                  QLineEdit*& year) {
        // The calendar comes as the address of the member, because this row is built before the
        // calendar itself is created. The handlers read the pointer when they run; a copy taken
        // now would not point at the later calendar.
        auto* row = new QWidget(parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        month = new QComboBox(row);
        month->setObjectName(QStringLiteral("cbMonth") + suffix);
        month->addItems(MonthNames());
        layout->addWidget(month, 1);
        layout->addWidget(MakeUpDown(row, QStringLiteral("udMonth") + suffix,
                                     [calendar](int step) { (*calendar)->MoveMonth(step); }));
        year = new QLineEdit(row);
        year->setObjectName(QStringLiteral("edYear") + suffix);
        year->setFixedWidth(44);
        layout->addWidget(year);
        layout->addWidget(MakeUpDown(row, QStringLiteral("udYear") + suffix,
                                     [calendar](int step) { (*calendar)->MoveYear(step); }));
        connect(month, &QComboBox::activated, this, [this, calendar](int index) {
            // By the time the signal arrives the list already shows the new month. When the
            // operation is closed to the user, the controls are set back from the calendar, which
            // has not changed. The year edit does the same.
            if (IsOperationClosed(this, QString::fromUtf8(kLockedText))) {
                SyncCalendarControls();
                return;
            }
            (*calendar)->SetMonth(index + 1);
        });
        QLineEdit* edit = year;
        connect(year, &QLineEdit::editingFinished, this, [this, calendar, edit] {
            if (IsOperationClosed(this, QString::fromUtf8(kLockedText))) {
                SyncCalendarControls();
                return;
            }
            bool ok = false;
            const int value = edit->text().trimmed().toInt(&ok);
            // Text that is no number, or a year outside 1 to 9999, is ignored. editingFinished
            // also fires when the field merely loses the focus, so an unchanged year is not set
            // again.
            if (ok && value > 0 && value <= 9999 && value != (*calendar)->Year())
                (*calendar)->SetYear(value);
        });
        return row;
    };
    m_monthYear = monthYear(page, QString(), &m_calendar, m_month, m_year);
    pageLayout->addWidget(m_monthYear);
    m_calendar = new TXCalendar(page);
    m_calendar->setObjectName(QStringLiteral("Calendar1"));
    auto* first = new QWidget(page);
    first->setObjectName(QStringLiteral("pCalendar"));
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    m_calendar->setParent(first);
    firstLayout->addWidget(m_calendar);
    pageLayout->addWidget(first);

    m_calendar2Panel = new QWidget(page);
    m_calendar2Panel->setObjectName(QStringLiteral("pCalendar2"));
    auto* c2 = new QVBoxLayout(m_calendar2Panel);
    c2->setContentsMargins(0, 0, 0, 0);
    c2->setSpacing(1);
    auto* panel3 = new QWidget(m_calendar2Panel);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QHBoxLayout(panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->setSpacing(1);
    auto* today2 = new QToolButton(panel3);
    today2->setObjectName(QStringLiteral("sbToday2"));
    today2->setText(QStringLiteral("Сегодня"));
    p3->addWidget(today2);
    p3->addWidget(monthYear(panel3, QStringLiteral("2"), &m_calendar2, m_month2, m_year2), 1);
    c2->addWidget(panel3);
    m_calendar2 = new TXCalendar(m_calendar2Panel);
    m_calendar2->setObjectName(QStringLiteral("Calendar2"));
    c2->addWidget(m_calendar2);
    // Shown when the custom period is clicked and hidden again by SyncCalendarControls once
    // another period is chosen.
    m_calendar2Panel->hide();
    pageLayout->addWidget(m_calendar2Panel);
    pageLayout->addStretch();

    connect(m_today, &QToolButton::clicked, this, [this] { m_calendar->SetCalendarDate(QDate::currentDate()); });
    connect(today2, &QToolButton::clicked, this, [this] { m_calendar2->SetCalendarDate(QDate::currentDate()); });
    // The buttons and lists only move the calendars; the filter follows from this callback.
    // m_calendarQuiet holds it back while several settings are made in a row, so that they end in
    // one query.
    m_calendar->OnChange = [this](TXCalendar*) {
        if (!m_calendarQuiet)
            ApplyCalendarFilter();
    };
    m_calendar2->OnChange = [this](TXCalendar*) {
        if (!m_calendarQuiet)
            ApplyCalendarFilter();
    };
    connect(m_periods, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 4) {
            // Both calendars by the day, the second one shown.
            m_calendar2Panel->show();
            {
                // Two mode changes would otherwise each filter the table. Both are made quietly,
                // and the call after the block applies the finished period once.
                const QScopedValueRollback quiet(m_calendarQuiet, true);
                m_calendar2->SetPeriodMode(0);
                m_calendar->SetPeriodMode(0);
            }
            ApplyCalendarFilter();
            return;
        }
        // The second calendar needs no handling here: applying the filter runs
        // SyncCalendarControls, which hides it because the custom button is no longer checked.
        m_calendar->SetPeriodMode(id);
    });
    connect(m_empty, &QToolButton::clicked, this, [this](bool) { ApplyCalendarFilter(); });
}

// Turns the command rows into registry entries, window actions, pop-up items and tool buttons, and
// the menu rows into "Правка". The registry owns each command's state and the actions mirror it.
// Code that wants to enable or hide a command should go through m_commands; an action changed
// directly drifts from it until the next change of state.
void TTfWndForm::BuildCommands()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    connect(m_popup, &QMenu::aboutToShow, this, &TTfWndForm::UpdatePopupState);
    // The row items leave the pop-up while a cell is edited, not the window:
    // their keys belong to "Правка" too. What the pop-up took from the moment
    // it opened (the column, the clipboard, the selection) is the pop-up's:
    // the keys of those items run their commands, which look for themselves.
    connect(m_popup, &QMenu::aboutToHide, this, [this] {
        // UpdatePopupState hid these actions directly, without telling the registry, so their
        // visibility is taken back from the registry here. Otherwise their keys would stay dead
        // after the pop-up closes.
        for (const QString& id : {TfCmd::Insert, TfCmd::New, TfCmd::Delete, TfCmd::Refresh})
            if (QAction* action = m_actions.value(id))
                action->setVisible(m_commands.State(id).Visible);
        m_actions.value(TfCmd::FixColumn)->setEnabled(m_commands.State(TfCmd::FixColumn).Enabled);
        for (const QString& id : {QStringLiteral("miCut"), QStringLiteral("miCopy"), QStringLiteral("miPaste")}) {
            // If the pop-up opened with no text selected, "miCut" was disabled at that moment.
            // Text may be selected afterwards from the keyboard, so the command is enabled again
            // and RunCommand checks the selection itself.
            TCommandState state = m_commands.State(id);
            if (state.Visible && !state.Enabled) {
                state.Enabled = true;
                m_commands.SetState(id, state);
            }
        }
    });
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("Правка"));
    // Measured after the first menu was added, so the hint covers a real item. The fixed height
    // keeps the bar open when "Правка" is hidden.
    m_menuBar->setFixedHeight(m_menuBar->sizeHint().height());
    // "Правка" opened by F10 and closed without a choice (Esc) gives the
    // keyboard straight back to the grid it came from.
    KeyboardBackFromWindowMenu(m_menuBar, edit, [this]() -> QWidget* { return m_grid; });
    // A place for the main window's service items; with none here it stays out of sight.
    m_menuBar->addMenu(QStringLiteral("Се&рвис"))->menuAction()->setVisible(false);
    std::vector<TCommandDef> defs;
    for (const TTfCommandRow& row : TfCommandRows()) {
        // A row without an id is a separator of the pop-up. The last one met stays in
        // m_popupSeparator, and PlaceToolMenu puts items marked BeforeSeparator in front of it.
        if (!*row.Id) {
            m_popupSeparator = m_popup->addSeparator();
            continue;
        }
        const QString id = QString::fromUtf8(row.Id);
        TCommandDef def;
        def.Id = id;
        def.Caption = *row.Caption ? QString::fromUtf8(row.Caption) : HintOf(row.Hint);
        def.Shortcut = QString::fromUtf8(row.Shortcut);
        // Dormant rows are registered like the rest but start hidden and disabled, and RunCommand
        // refuses them until some code switches their state on.
        def.State.Enabled = !row.Dormant;
        def.State.Visible = !row.Dormant;
        def.Checkable = id == TfCmd::Calendar || id == TfCmd::FixColumn || id == TfCmd::Filter;
        // Called through the registry, a command runs without fromControl; the action's own signal
        // further down passes true. The difference decides whether RunCommand tells the user that
        // the operation is closed.
        def.Handler = [this, id] { RunCommand(id); };
        defs.push_back(def);

        auto* action = new QAction(def.Caption, this);
        action->setObjectName(id);
        // The key works while the focus is anywhere inside this window, because the action is
        // added to the window itself. With a wider context, two open windows would compete for the
        // same key.
        if (!def.Shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(def.Shortcut));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        action->setCheckable(def.Checkable);
        action->setEnabled(def.State.Enabled);
        action->setVisible(def.State.Visible);
        if (*row.Hint)
            action->setToolTip(HintOf(row.Hint));
        addAction(action);
        m_actions.insert(id, action);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id, true); });
        if (*row.Caption)
            m_popup->addAction(action);
        if (*row.Button)
            if (QToolButton* button = m_buttons.value(QString::fromUtf8(row.Button))) {
                // The picture goes to the action before setDefaultAction, which makes the button
                // show the action's icon, text and tip. In the other order the button would lose
                // its picture. The tip is set last for the same reason.
                action->setIcon(button->icon());
                button->setDefaultAction(action);
                // The menus show the captions without the pictures.
                action->setIconVisibleInMenu(false);
                button->setToolTip(HintOf(row.Hint));
            }
    }
    // Help answers F1 with any shift keys.
    QList<QKeySequence> helpKeys;
    // Qt matches modifiers exactly, so a key that should answer with any of Shift, Ctrl and Alt
    // has to be listed in all eight combinations.
    for (const char* shift : {"", "Shift+", "Ctrl+", "Alt+", "Ctrl+Shift+", "Alt+Shift+", "Ctrl+Alt+", "Ctrl+Alt+Shift+"})
        helpKeys << QKeySequence(QString::fromUtf8(shift) + QStringLiteral("F1"));
    m_actions.value(TfCmd::Help)->setShortcuts(helpKeys);
    // "Правка" has items of its own that give the same commands as their
    // controls; the keys stay with the commands' actions.
    for (const TTfMenuRow& row : TfEditMenuRows()) {
        if (!*row.Name) {
            edit->addSeparator();
            continue;
        }
        const QString id = QString::fromUtf8(row.Command);
        // Each menu row has to name a command from TfCommandRows, since the action found here is
        // used without a further test.
        QAction* command = m_actions.value(id);
        // A row named after the command itself shares that command's action. The new caption then
        // shows wherever the action is used, the pop-up included.
        if (command->objectName() == QLatin1String(row.Name)) {
            command->setText(QString::fromUtf8(row.Caption));
            edit->addAction(command);
            continue;
        }
        // This item is separate from the command's action and merely shows its key. Its enabled
        // and visible states follow the command through FollowState.
        QAction* item = edit->addAction(MenuCaption(QString::fromUtf8(row.Caption), command));
        item->setObjectName(QString::fromUtf8(row.Name));
        m_menuItems.insert(id, item);
        connect(item, &QAction::triggered, this, [this, id] { RunCommand(id, true, !TakesOverMenuItem(id)); });
        FollowState(item, command);
    }
    m_registrations = m_commands.RegisterAll(std::move(defs));
    // From here on a change in the registry reaches the action, and through it the pop-up item and
    // the tool button. An empty hint leaves the present tip in place.
    connect(&m_commands, &TCommandRegistry::StateChanged, this, [this](const QString& id) {
        QAction* action = m_actions.value(id);
        if (!action)
            return;
        const TCommandState state = m_commands.State(id);
        action->setEnabled(state.Enabled);
        action->setVisible(state.Visible);
        action->setChecked(state.Checked);
        if (!state.Hint.isEmpty())
            action->setToolTip(state.Hint);
    });
    // Items with a few words: the buttons keep their pictures.
    m_commands.SetEnabled(TfCmd::Lookup, false);
    m_commands.SetEnabled(TfCmd::SubFilter, false);
    m_commands.SetEnabled(TfCmd::ManageSorts, false);
    m_commands.SetEnabled(TfCmd::Calendar, false);
    // Shown only for a table with file fields, which a later part serves.
    m_commands.SetState(TfCmd::BlobFile, TCommandState{false, false, false, QString()});
    // The cell's commands start hidden and disabled; UpdatePopupState and UpdateDelCommand bring
    // them up when a cell is edited or its field may be cleared.
    for (const QString& id : {QStringLiteral("miCut"), QStringLiteral("miCopy"), QStringLiteral("miPaste"),
                              QStringLiteral("miDel")})
        m_commands.SetState(id, TCommandState{false, false, false, QString()});
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_popup->popup(m_grid->viewport()->mapToGlobal(at));
    });
}

QAction* TTfWndForm::MainMenuItem(const QString& name) const
{
    // Searches the items directly under each menu of the bar, not those of submenus, and returns
    // null when no name matches.
    for (QAction* menu : m_menuBar->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->objectName() == name)
                    return item;
    return nullptr;
}

QToolButton* TTfWndForm::FindToolButton(const QString& name) const
{
    // Covers the description's buttons, not the designed ones in m_buttons. The object name must
    // match exactly, the ButtonId in any letter case.
    for (QToolButton* b : m_toolButtons)
        if (b->objectName() == name || b->property("ButtonId").toString().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void TTfWndForm::EnableScreenFormCommand(bool on)
{
    m_commands.SetEnabled(TfCmd::ScrForm, on);
}

void TTfWndForm::PrintGridReport()
{
    PrintStandardReport(windowTitle());
}

void TTfWndForm::PrintStandardReport(const QString& caption)
{
    // The report reads the rows from the data set, so it is not started while a row is still being
    // edited.
    if (EndGridEdit())
        TService<ITfGridReport>::Get().Call(this, caption);
}

// Returns true when the data set is browsing and the cell editor is closed. On false the edited
// row could not be settled and the editor is left open for the user. The data set must already be
// there.
bool TTfWndForm::EndGridEdit()
{
    m_dataSet->CheckBrowseMode();
    if (m_dataSet->State() != dsBrowse)
        return false;
    m_grid->SetEditorMode(false);
    return true;
}

TDataSet* TTfWndForm::GridDataSet() const
{
    return m_dataSet.get();
}

std::vector<TGridColumnFacts> TTfWndForm::GridColumns() const
{
    return GridColumnFacts(*m_grid);
}

QString TTfWndForm::GridSourceName() const
{
    return m_info ? m_info->Alias : QString();
}

int TTfWndForm::MarkedRowCount() const
{
    return m_insList ? m_insList->Count() : 0;
}

void TTfWndForm::ShowHelp()
{
    // The form's own topic; without one, the form's context help when that
    // is switched on, else the help file as the topic leaves it.
    const QString topic = m_info->HelpId;
    // An empty topic and the text "0" both mean that the form has no topic of its own.
    if (!topic.isEmpty() && topic != QLatin1String("0"))
        ShowHelpTopic(this, topic);
    else if (!ShowContextHelp(1, m_info->Alias, false, false))
        ShowHelpTopic(this, topic);
}

QString TTfWndForm::ReportTableAlias() const
{
    return m_dataSet ? m_dataSet->GetTblInfo()->Alias : QString();
}

void TTfWndForm::ShowToolPanel(bool on)
{
    m_toolPanel->setVisible(on);
}

int TTfWndForm::HelpLeft() const { return m_buttons.value(QStringLiteral("HelpBtn"))->x(); }
int TTfWndForm::CloseLeft() const { return m_buttons.value(QStringLiteral("CloseBtn"))->x(); }
int TTfWndForm::ChartLeft() const { return m_buttons.value(QStringLiteral("ShowChartsBtn"))->x(); }
bool TTfWndForm::ChartShown() const { return !m_buttons.value(QStringLiteral("ShowChartsBtn"))->isHidden(); }

// Takes the parts out of the opening and fits the window to them. It is called once, before the
// window is shown. The order matters: buttons and grid first, then the states the description
// gives, then the takeovers by its own buttons, then rights and field checks that may overrule
// those. If it throws, CreateWindow deletes the window and the destructor unbinds the component.
void TTfWndForm::Setup(TTfOpening& opening)
{
    m_info = std::move(opening.Info);
    m_dataSet = std::move(opening.DataSet);
    m_groupDataSet = std::move(opening.GroupDataSet);
    m_ownedComponent = std::move(opening.OwnedComponent);
    m_component = opening.Component;
    // The window has taken the component over, so the opening must no longer name it.
    opening.Component = nullptr;
    m_item = opening.Item;
    m_catalogue = opening.Catalogue;
    // Read-only by request or by the data set itself; the placing of buttons, the tool menu and
    // the file command go by this combined value.
    m_readOnly = opening.ReadOnly || m_dataSet->ReadOnly;
    m_reason = opening.Reason;
    m_setUp = true;
    // Set when the window was opened from a lookup for choosing a row. showEvent then offers a
    // choice without return, and CloseWindow hands the row back.
    m_chosenFrom = ChoosingLookupOf(this);

    if (m_component) {
        m_component->Window = this;
        BindTfCom(*m_component, m_info.get(), m_dataSet.get());
    }
    if (m_component) {
        m_component->Grid = m_grid;
        m_grid->EventSender = m_component;
        // With a key handler the component sees the grid's keys first, through eventFilter;
        // without one the filter is not installed.
        if (m_component->OnKeyDown) {
            m_grid->installEventFilter(this);
            // The component's key handler takes F1 over from the help.
            if (QAction* help = m_actions.value(TfCmd::Help))
                help->setShortcuts({});
        }
        if (m_dataSet->ReadOnly && !m_component->ViewModeReason.isEmpty()) {
            m_popup->addSeparator();
            auto* why = m_popup->addAction(QStringLiteral("Почему у табличной формы режим \"просмотр\"?"));
            why->setObjectName(QStringLiteral("ROReason"));
            TTfCom* component = m_component;
            connect(why, &QAction::triggered, this, [component] { component->ShowViewModeReason(); });
            m_popupTailSeparator = true;
        }
        // The component's items come after the window's own. m_popupTailSeparator records that the
        // line before this tail is already drawn, so the reason item, these copies and
        // PlaceToolMenu together add it once.
        if (auto* menu = qobject_cast<QMenu*>(m_component->PopupMenu.data())) {
            if (!m_popupTailSeparator)
                m_popup->addSeparator();
            m_popupTailSeparator = true;
            // Copies run the component's own items.
            for (QAction* item : menu->actions()) {
                if (item->isSeparator()) {
                    m_popup->addSeparator();
                    continue;
                }
                // The copy takes the item's state as it is now; later changes of the original are
                // not followed. A submenu is not copied but shared with the original.
                auto* copy = m_popup->addAction(item->text());
                copy->setObjectName(item->objectName());
                copy->setShortcut(item->shortcut());
                copy->setCheckable(item->isCheckable());
                copy->setChecked(item->isChecked());
                copy->setEnabled(item->isEnabled());
                copy->setVisible(item->isVisible());
                copy->setToolTip(item->toolTip());
                copy->setMenu(item->menu());
                // The item is shared by every opening: it acts on this window's form.
                QPointer<TTfCom> form(m_component);
                // With the item as context, the copy does nothing once the original is destroyed.
                // The component is held by a QPointer and reaches the call as null if it has gone.
                connect(copy, &QAction::triggered, item, [item, form] { TriggerPopupItemFor(item, form.data()); });
            }
        }
    }
    const TRestrictInfo& restriction = m_dataSet->Restriction;
    setWindowTitle(TfWindowCaption(m_component ? m_component->Caption() : QString(), m_info->Caption,
                                   restriction.KeyVals[0], restriction.NumKeyVals > 0));

    PlaceToolButtons();

    // Cells drawn by the form's painter: the colouring conditions' rows.
    m_painter = std::make_unique<TTfCellPainter>();
    // The basic row colouring. SetupMarkedRows and SetupArchiveSupport may replace this callback;
    // both still call PaintCondRowColors first.
    m_painter->Look.OnRow = PaintCondRowColors;
    m_grid->OnSortChanged = [this](QObject*) { UpdateSortState(); };
    // The record is re-read before a cell is edited (16010 when it is gone),
    // then the component has its say.
    m_grid->BeforeEditCell = [this](QObject* sender) {
        // Throws when the record is gone, in which case the component is not asked at all.
        CheckCurrentRecord();
        if (m_component && m_component->BeforeEditCell)
            m_component->BeforeEditCell(sender);
    };
    if (m_component && m_component->AfterEditCell)
        m_grid->AfterEditCell = m_component->AfterEditCell;
    m_grid->OnHyperLinkClick = [this](QObject*) {
        m_grid->FollowHyperlink(m_grid->DescriptionColumn(m_grid->SelectedColumn()));
    };
    m_grid->OnRowChanged = [this](QObject*) {
        // The typed search prefix belonged to the row just left. The slave forms move next, then
        // the component hears of the change, and the command states are read last so that they
        // reflect what both have done.
        m_prefixSearch->ClearPrefix();
        FollowMasterRow();
        if (m_component && m_component->OnRowChanged)
            m_component->OnRowChanged(m_component);
        UpdateCommandStates();
    };
    // A form with a tree and a stored filter with conditions is set up without that filter;
    // showEvent applies it by the same test. If one of the two conditions is changed, the other
    // has to follow.
    const bool applyFilter = !(m_info->GetTreeMode() != 0 && m_dataSet->FilterGroup.HasConditions());
    m_grid->SetupFromDescription(m_info.get(), m_dataSet.get(), applyFilter, false);
    m_painter->Attach(m_grid);
    // The marking has to be set up before the archive support: the latter takes the list of marked
    // rows over, and its row painter replaces the one installed here while still honouring the
    // marks.
    SetupMarkedRows();
    SetupArchiveSupport();
    // Connected after the grid has its description. A Qt view gets a new selection model together
    // with a new model, so a connection made earlier could stay on the old one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.column() != previous.column())
                    ColumnEntered();
                UpdateCommandStates();
            });
    connect(m_grid, &TXCustomGrid::EditorModeChanged, this, &TTfWndForm::UpdateDelCommand);
    // The first column was selected before the connection above existed, so its commands are set
    // once by hand.
    ColumnEntered();

    m_commands.SetEnabled(TfCmd::Filter, m_dataSet->FilterGroup.Count() > 0);
    m_commands.SetEnabled(TfCmd::Find, m_dataSet->FilterGroup.Count() > 0);
    m_commands.SetEnabled(TfCmd::FindNext, m_info->Conds.HasConditions());
    m_commands.SetEnabled(TfCmd::Totals, m_info->Totals.Count() > 0);
    UpdateSortState();
    QString screenForm;
    // Off only when GetScreenFormAlias returns true and the component has no OnCallScrForm
    // handler; a handler alone is enough to keep the command on.
    m_commands.SetEnabled(TfCmd::ScrForm, !m_info->GetScreenFormAlias(screenForm, false) ||
                                              (m_component && m_component->OnCallScrForm()));
    // Runs after the states above, because a command taken over by a description's button is
    // switched on whatever the description's own data gave it.
    PlaceToolMenu();
    // A description's button that took a command over is greyed with it, as
    // the command's items are.
    for (QToolButton* button : m_toolButtons)
        for (auto taken = m_takenBy.cbegin(); taken != m_takenBy.cend(); ++taken)
            if (QAction* command = m_actions.value(taken.key());
                command && taken.value()->ButtonId.compare(button->property("ButtonId").toString(),
                                                           Qt::CaseInsensitive) == 0) {
                // The same ButtonId text, letter case aside, ties the button to the taken command.
                // The button is greyed with it but not hidden.
                const auto follow = [button, command] { button->setEnabled(command->isEnabled()); };
                connect(command, &QAction::changed, button, follow);
                follow();
            }
    bool memo = false;
    for (const auto& field : m_dataSet->WorkingTblInfo().Fields)
        memo = memo || IsTextMemo(*field);
    // Without a text memo field the command is hidden and not just disabled. GridDoubleClick and
    // the MEMO button test this visibility.
    if (!memo)
        m_commands.SetState(TfCmd::Memo, TCommandState{false, false, false, QString()});
    if (HasFileFields(*m_dataSet))
        m_commands.SetState(TfCmd::BlobFile, TCommandState{true, true, false, QString()});
    SetExportRights();
    SetupCalendar();
    m_searchAndFilter->LoadMode();
    // The strip shows when at least one of its two tools is usable: a prefix search over the
    // current order, or a sub-string filter that UpdateSortState has already bound.
    m_searchAndFilter->setVisible((m_prefixSearch->isEnabled() && m_commands.State(TfCmd::PrefixFind).Enabled) ||
                                  m_subFilterBound);
    FillFilterSchemas();
    // The form's editor for those who may edit table forms.
    m_editPanel->setVisible(GetSystemProcedureAccess(3) == 2);
    UpdateCommandStates();
}

void TTfWndForm::EditDescription()
{
    try {
        // Looks in the catalogue the window was opened from, or in the global one. The editor
        // works on the item, while this window goes on with the description it already holds,
        // hence the advice to open the form again.
        const TTfItemPtr item = (m_catalogue ? *m_catalogue : GlobalTfMan()).FindItem(m_info->Alias);
        if (!item) {
            ShowOwnedMessageBox(this, QStringLiteral("Описание табличной формы не найдено"), m_info->Alias,
                                MB_ICONINFORMATION);
            return;
        }
        if (TService<ITfFormEditor>::Get().Call(this, item))
            ShowOwnedMessageBox(this,
                                QStringLiteral("Табличная форма изменена. Чтобы увидеть изменения, необходимо "
                                               "открыть табличную форму заново"),
                                item->Caption, MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Follows a change of column: whether the field offers a choice, whether the column may be filled,
// and then the component's own handler. A column without a data field leaves the commands as they
// were.
void TTfWndForm::ColumnEntered()
{
    TField* field = m_grid->GetSelectedField();
    if (!field)
        return;
    const TTblField* tableField = m_dataSet->GetTblField(field);
    m_commands.SetEnabled(TfCmd::Lookup, ColumnHasChoice(tableField, *m_dataSet, m_info.get()));
    const bool fill = CanFillColumn(*m_dataSet, field);
    for (const QString& id : {TfCmd::FillColumn, TfCmd::FindReplace}) {
        TCommandState state = m_commands.State(id);
        // Hidden fill commands are left alone; a visible one is enabled or greyed for the column
        // at hand.
        if (state.Visible) {
            state.Enabled = fill;
            m_commands.SetState(id, state);
        }
    }
    if (m_component && m_component->OnColEnter)
        m_component->OnColEnter(m_component);
}

void TTfWndForm::PlaceToolButtons()
{
    ITableFormCharts* charts = TService<ITableFormCharts>::Find();
    // The global function of the same name computes the places; this method creates the buttons
    // and moves the tail accordingly.
    const TTfToolLayout layout = ::PlaceToolButtons(*m_info, m_readOnly, charts && charts->ChartsOffered());
    m_chartShift = layout.ChartShift;
    // Without the charts button its place is closed up: the button is hidden and the separator
    // after it moves left by one step.
    if (m_chartShift) {
        m_buttons.value(QStringLiteral("ShowChartsBtn"))->hide();
        if (auto* bevel = m_toolPanel->findChild<QFrame*>(QStringLiteral("Bevel2")))
            bevel->move(bevel->x() - TfToolStep, bevel->y());
    }
    for (const TTfButtonPlace& place : layout.Buttons) {
        QToolButton* button = MakeButton(m_toolPanel, place.Name, place.Left);
        QPixmap glyph;
        if (!place.Item->Glyph.isEmpty() && glyph.loadFromData(place.Item->Glyph)) {
            // A strip of several glyphs shows its first.
            const int count = std::max(1, int(place.Item->GlyphCount));
            // A strip 32 pixels wide with two glyphs gives its left 16 pixels. A count of 0 is
            // raised to 1, so the division holds.
            button->setIcon(QIcon(glyph.copy(0, 0, glyph.width() / count, glyph.height())));
        } else {
            button->setIcon(LetterIcon(QString::number(place.Number)));
        }
        button->setToolTip(place.Item->Hint);
        TTfToolItem* item = place.Item;
        // FindToolButton and the greying of taken commands in Setup read this property, since the
        // object name holds the place's name instead.
        button->setProperty("ButtonId", item->ButtonId);
        connect(button, &QToolButton::clicked, this, [this, item, button] { RunToolItem(item, button); });
        // Qt keeps a child hidden when it is added to a parent already on screen, so the button is
        // shown explicitly.
        button->show();
        m_toolButtons.push_back(button);
    }
    for (const char* name : {"Bevel3"})
        if (auto* bevel = m_toolPanel->findChild<QFrame*>(QLatin1String(name)))
            bevel->move(kBevel3Left - layout.TailShift, bevel->y());
    // Measured from the designed places: with a shift of 25, HelpBtn goes from 693 to 668 and
    // CloseBtn from 718 to 693.
    m_buttons.value(QStringLiteral("HelpBtn"))->move(kHelpLeft - layout.TailShift, 2);
    m_buttons.value(QStringLiteral("CloseBtn"))->move(kCloseLeft - layout.TailShift, 2);
}

// Gives the description's buttons their menu items and keys. Suppose a button has the key of
// TfCmd::New: the plan names that command as taken, m_takenBy maps it to the button's item, the
// existing action shows the button's hint, and RunCommand ends in RunToolItem. A button whose key
// belongs to no command gets an action of its own.
void TTfWndForm::PlaceToolMenu()
{
    const auto plans = PlanToolMenu(*m_info, m_readOnly, TfCommandOfShortcut);
    for (const TTfMenuPlan& plan : plans) {
        TTfToolItem* item = plan.Item;
        if (!plan.TakenCommand.isEmpty()) {
            const QString id = plan.TakenCommand;
            // RunCommand, GridDoubleClick and UpdateDelCommand read this map. When two buttons
            // take the same command, the later one replaces the earlier.
            m_takenBy.insert(id, item);
            m_commands.SetState(id, TCommandState{true, true, false, item->Hint});
            QAction* action = m_actions.value(id);
            if (!action)
                continue;
            action->setText(item->Hint);
            // For these commands the tool button goes over as well: it shares the action, which
            // now runs the description's button, so there is nothing more to separate.
            if (TakesOverMenuItem(id)) {
                if (QAction* menuItem = m_menuItems.value(id))
                    menuItem->setText(MenuCaption(item->Hint, action));
                continue;
            }
            // Only the pop-up item goes over: the tool button keeps the
            // window's own work and hint.
            const TTfCommandRow* row = FindTfCommand(id);
            QToolButton* button = row ? m_buttons.value(QString::fromUtf8(row->Button)) : nullptr;
            if (!button)
                continue;
            // The designed button needs an action of its own, because the shared one now stands
            // for the description's button. This one passes designed as true, which makes
            // RunCommand skip the takeover.
            auto* own = new QAction(action->icon(), HintOf(row->Hint), button);
            own->setToolTip(button->toolTip());
            connect(own, &QAction::triggered, this, [this, id] { RunCommand(id, true, true); });
            FollowState(own, action);
            // The old action has to leave the button first; setDefaultAction adds the new one but
            // does not take the former out of the button's list.
            button->removeAction(action);
            button->setDefaultAction(own);
            button->setToolTip(HintOf(row->Hint));
            continue;
        }
        auto* action = new QAction(item->Hint, this);
        action->setObjectName(QStringLiteral("Tool_") + item->ButtonId);
        if (!plan.Shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(plan.Shortcut));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(action, &QAction::triggered, this, [this, item] { RunToolItem(item); });
        addAction(action);
        // Items for the upper part go before the remembered separator; the others go to the tail,
        // behind a line that is added once.
        if (plan.BeforeSeparator) {
            m_popup->insertAction(m_popupSeparator, action);
        } else {
            if (!m_popupTailSeparator) {
                m_popup->addSeparator();
                m_popupTailSeparator = true;
            }
            m_popup->addAction(action);
        }
    }
}

void TTfWndForm::SetExportRights()
{
    // Setup calls this after PlaceToolMenu, so a missing right also switches off an export command
    // that a description's button has taken over.
    m_commands.SetEnabled(TfCmd::Excel, TfMayExport(m_info.get(), TfExportKind::Excel));
    m_commands.SetEnabled(TfCmd::Dbf, TfMayExport(m_info.get(), TfExportKind::Dbf));
    m_commands.SetEnabled(TfCmd::Csv, TfMayExport(m_info.get(), TfExportKind::Csv));
}

void TTfWndForm::SetupCalendar()
{
    // Without a date field there is nothing to filter by: the command stays disabled, as
    // BuildCommands left it, and the side panel stays hidden.
    if (m_info->Calendar.DateField.trimmed().isEmpty())
        return;
    {
        const QScopedValueRollback quiet(m_calendarQuiet, true);
        m_calendar->SetCalendarDate(QDate::currentDate());
        m_calendar2->SetCalendarDate(QDate::currentDate());
        // The stored setting is forced into the calendar's modes 0 to 3, so a stored 7 becomes 3.
        // The custom period is not stored as a mode and does not come back this way.
        m_calendar->SetPeriodMode(std::clamp(int(m_info->Calendar.CalendarSetting), 0, 3));
    }
    m_commands.SetEnabled(TfCmd::Calendar, true);
    // Checked the other way round and clicked once: the stored state, the
    // filter applied.
    TCommandState state = m_commands.State(TfCmd::Calendar);
    state.Checked = !m_info->Calendar.CalendarShown;
    m_commands.SetState(TfCmd::Calendar, state);
    ToggleCalendar();
}

TServFilter* TTfWndForm::CalendarFilter()
{
    // Fetched on first use and then kept. The condition is cleared and the filter switched off, so
    // that nothing left under this name acts before ApplyCalendarFilter has filled it in.
    if (!m_calendarFilter) {
        m_calendarFilter = m_dataSet->ServFilters.Find(QLatin1String(kCalendarFilter), true);
        m_calendarFilter->Condition.clear();
        m_calendarFilter->Active = false;
    }
    return m_calendarFilter;
}

TCalendarChoice TTfWndForm::CalendarChoice() const
{
    TCalendarChoice choice;
    const QString alias = m_info ? m_info->Calendar.DateField.trimmed() : QString();
    QString name = alias;
    // The description names the field by alias while the condition needs the column's name. If an
    // alias DAY stands for the field DOC_DAY, the result is "MAIN.DOC_DAY"; an alias not found in
    // the table is used as it stands.
    if (m_dataSet)
        if (const TTblField* f = m_dataSet->WorkingTblInfo().FindField(alias))
            name = f->FieldName;
    choice.DateField = QStringLiteral("MAIN.") + name;
    choice.Empty = m_empty->isChecked();
    choice.Custom = m_custom->isChecked();
    choice.First = m_calendar->CalendarDate();
    choice.FirstMode = m_calendar->PeriodMode();
    choice.Second = m_calendar2->CalendarDate();
    choice.SecondMode = m_calendar2->PeriodMode();
    return choice;
}

void TTfWndForm::SetCalendarDate(const QDate& date, int mode)
{
    // Clicks the button instead of setting the mode, so the same handler runs as for the user and
    // leaves the custom period. Modes outside 0 to 3 are clamped.
    if (QAbstractButton* b = m_periods->button(std::clamp(mode, 0, 3)))
        b->click();
    m_calendar->SetCalendarDate(date);
}

void TTfWndForm::SetCalendarEmpty(bool on)
{
    // A click toggles the button and applies the filter, so it is given only when the state
    // differs from the one asked for.
    if (m_empty->isChecked() != on)
        m_empty->click();
}

void TTfWndForm::SetCalendarCustom(const QDate& second)
{
    // The click shows the second calendar and puts both into day mode; the date is set after that,
    // so it falls into the finished arrangement.
    if (!m_custom->isChecked())
        m_custom->click();
    m_calendar2->SetCalendarDate(second);
}

bool TTfWndForm::CalendarOn() const
{
    return m_commands.State(TfCmd::Calendar).Checked;
}

QString TTfWndForm::CalendarCaption() const { return m_calendarCaption; }

// Flips the command's check mark, shows or hides the side panel to match, and filters the rows
// anew. SetupCalendar uses it too, after setting the mark to the opposite of the stored state.
void TTfWndForm::ToggleCalendar()
{
    const bool on = !CalendarOn();
    TCommandState state = m_commands.State(TfCmd::Calendar);
    state.Checked = on;
    m_commands.SetState(TfCmd::Calendar, state);
    m_calendarPages->tabBar()->setVisible(on);
    if (on) {
        m_leftPanel->show();
        if (m_leftPanel->width() < 195)
            m_leftPanel->resize(195, m_leftPanel->height());
    } else if (m_calendarPages->count() < 2) {
        m_leftPanel->hide();
    } else {
        // The side panel has other pages as well, so it stays and turns to the next one: with two
        // pages, page 0 gives (0 + 1) % 2 = 1, and page 1 gives 0.
        m_calendarPages->setCurrentIndex((m_calendarPages->currentIndex() + 1) % m_calendarPages->count());
    }
    ApplyCalendarFilter();
}

// Copies the calendars' state to the month lists, year edits and period buttons. The calls used
// here do not raise activated, editingFinished or idClicked, so the controls' handlers are not
// started and no second query follows. With "Пусто" on, the controls of the first calendar are
// disabled.
void TTfWndForm::SyncCalendarControls()
{
    const bool empty = m_empty->isChecked();
    m_month->setCurrentIndex(m_calendar->Month() - 1);
    m_year->setText(QString::number(m_calendar->Year()));
    for (QWidget* w : m_monthYear->findChildren<QWidget*>())
        w->setEnabled(!empty);
    m_monthYear->setEnabled(!empty);
    m_calendar->setEnabled(!empty);
    m_today->setEnabled(!empty);
    if (m_custom->isChecked()) {
        m_month2->setCurrentIndex(m_calendar2->Month() - 1);
        m_year2->setText(QString::number(m_calendar2->Year()));
    } else {
        m_calendar2Panel->hide();
        const int mode = m_calendar->PeriodMode();
        // When the calendar has changed its mode by itself, the matching button is checked.
        // Checking it in code does not count as a click, so SetPeriodMode is not called again.
        if (!empty && mode >= 1 && mode <= 3)
            m_periods->button(mode)->setChecked(true);
    }
}

// Turns the present choice into a condition on the date field, puts it into the calendar's filter
// and reads the rows again. The controls are brought into line first. The filter is active only
// while the calendar command is checked, so switching the calendar off also comes through here.
void TTfWndForm::ApplyCalendarFilter()
{
    if (!m_dataSet || m_info->Calendar.DateField.trimmed().isEmpty())
        return;
    if (IsOperationClosed(this, QString::fromUtf8(kLockedText)))
        return;
    SyncCalendarControls();
    const TCalendarChoice choice = CalendarChoice();
    const TCalendarClause clause = BuildCalendarClause(choice);
    TServFilter* filter = CalendarFilter();
    ApplyCalendarClause(*filter, clause);
    filter->Active = CalendarOn();
    m_calendarCaption = clause.PageCaption;
    m_calendarPages->setTabText(0, clause.PageCaption);
    try {
        if (m_dataSet->Active())
            m_dataSet->Requery();
    } catch (const std::exception& e) {
        // A failure whose text contains " of table" is passed over without a message; other
        // failures are shown. In both cases the new condition stays in the filter.
        if (!QString::fromUtf8(e.what()).contains(QLatin1String(" of table")))
            ShowExceptionMessage(this, &e);
    }
}

QString TTfWndForm::SortText() const { return m_sortText->text(); }

void TTfWndForm::UpdateSortState()
{
    const TTfSortState state = SortStateOf(m_dataSet->Orders);
    m_commands.SetEnabled(TfCmd::Sort, state.SortEnabled);
    m_commands.SetEnabled(TfCmd::ManageSorts, state.ManageEnabled);
    m_sortText->setText(state.Text);
    // SetTable answers whether the current order allows a prefix search. The answer decides the
    // command's state and the visibility of the search panel.
    const bool search = m_prefixSearch->SetTable(m_dataSet.get(), false);
    m_commands.SetState(TfCmd::PrefixFind, TCommandState{search, search, false, QString()});
    m_prefixSearch->setVisible(search);
    if (search)
        m_searchAndFilter->show();
    // While no column is bound to the sub-string filter, the search column is taken. After a
    // binding, a new order does not move the filter to another column.
    if (!m_subFilterBound && m_prefixSearch->SearchField())
        if (const TTblField* field = m_dataSet->GetTblField(m_prefixSearch->SearchField()))
            StartSubFilter(field->FieldName);
}

QString TTfWndForm::SubFilterText() const
{
    // isVisible is false for as long as the window itself is not on screen; isHidden tells whether
    // the label was hidden on purpose, so the text is also returned before the window is shown.
    return m_filterCaption->isVisible() || !m_filterCaption->isHidden() ? m_filterCaption->text() : QString();
}

// Binds the sub-string filter to a column and brings its panel up. A field that is missing or
// cannot be filtered changes nothing. Asking for the column already bound keeps the typed text and
// only shows the panel again.
void TTfWndForm::StartSubFilter(const QString& fieldName)
{
    const TTblField* field = m_dataSet->WorkingTblInfo().TTblInfoBase::FindField(fieldName);
    if (!field || !CanFilterByField(field))
        return;
    bool bound = m_subFilter->Filter().Table() == m_dataSet.get() && m_subFilter->Filter().Field() == field;
    // Another column starts with an empty filter, since the text typed for the former one does not
    // belong to it.
    if (!bound) {
        bound = m_subFilter->SetField(m_dataSet.get(), field, m_info.get());
        if (bound)
            m_subFilter->ClearFilter(false);
    }
    if (bound) {
        m_subFilterBound = true;
        m_searchAndFilter->SetFilterControl(m_subFilter);
        m_searchAndFilter->SetMode(1);
        m_searchAndFilter->show();
        // Setup also comes through here before the window is on screen; the edit is not visible
        // then, and the focus is left for the grid.
        if (m_subFilter->Edit()->isVisible() && m_subFilter->isEnabled())
            m_subFilter->SetFocus();
        // "фильтр по '...'" in the first status panel, as wide as its text.
        m_filterCaption->setText(QStringLiteral("фильтр по ") + QuotedColumnCaption(field, m_info.get()));
        m_filterCaption->setFixedWidth(m_filterCaption->fontMetrics().horizontalAdvance(m_filterCaption->text()) + 5);
        m_filterCaption->show();
        return;
    }
    // The column could not be bound: the strip falls back to the prefix search, or disappears when
    // the current order does not allow that either.
    if (m_commands.State(TfCmd::PrefixFind).Enabled)
        m_searchAndFilter->SetMode(0);
    else
        m_searchAndFilter->hide();
}

void TTfWndForm::FlushPendingFilter()
{
    // Text typed in the filter may still be waiting to be applied. Commands that work on the
    // filtered rows call this first, so they act on the rows the user asked for.
    if (m_subFilter->PendingApply())
        m_subFilter->ApplyPending();
}

void TTfWndForm::FillFilterSchemas()
{
    const QSignalBlocker block(m_schemas);
    m_schemas->clear();
    // The blank first line stands for no filter; the handler of the box relies on its index being
    // 0.
    m_schemas->addItem(QString());
    try {
        TConfigBase base;
        TCfgBaseOpen open(base, m_dataSet->SettingsBase, false, QString());
        if (!open)
            return;
        const int part =
            base.OpenPath(-1, m_dataSet->SettingsSection + QStringLiteral("TABLE_FILTER\\"), false, false);
        if (part < 0)
            return;
        QString name;
        TCfgSearchRec rec;
        for (bool f = base.FindFirst(part, name, rec); f; f = base.FindNext(part, name, rec))
            m_schemas->addItem(name);
        base.ClosePart(part);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // An empty name finds the blank line. A name that is not stored gives -1 and leaves the box
    // without a choice. The comparison ignores letter case.
    const int at = m_schemas->findText(m_dataSet->FilterGroup.Name, Qt::MatchFixedString);
    m_schemas->setCurrentIndex(at);
    UpdateFilterMark();
}

void TTfWndForm::UpdateFilterMark()
{
    if (!m_dataSet)
        return;
    const TServFilter* user = m_dataSet->ServFilters.Find(QLatin1String(kUserServerFilter));
    // The mark stands for a real restriction: either the data set's own filter is active, or the
    // user's server filter is active with a condition that is neither blank nor kNothingCondition.
    const bool on =
        m_dataSet->FilterActive || (user && user->Active && !user->Condition.trimmed().isEmpty() &&
                                    user->Condition != QLatin1String(kNothingCondition));
    TCommandState state = m_commands.State(TfCmd::Filter);
    state.Checked = on;
    m_commands.SetState(TfCmd::Filter, state);
    // Set on the action as well: a click on a checkable action has already flipped its mark, and
    // the registry may hold the right state and have no change to report.
    if (QAction* action = m_actions.value(TfCmd::Filter))
        action->setChecked(on);
}

bool TTfWndForm::FilterMarked() const
{
    const QAction* action = m_actions.value(TfCmd::Filter);
    return action && action->isChecked();
}

QStringList TTfWndForm::FilterSchemas() const
{
    QStringList names;
    for (int i = 0; i < m_schemas->count(); ++i)
        names << m_schemas->itemText(i);
    return names;
}

void TTfWndForm::UpdateCommandStates()
{
    if (!m_dataSet)
        return;
    TField* dataField = m_grid->GetSelectedField();
    const TTblField* field = dataField ? m_dataSet->GetTblField(dataField) : nullptr;
    TCommandState sub = m_commands.State(TfCmd::SubFilter);
    sub.Enabled = field && CanFilterByField(field);
    m_commands.SetState(TfCmd::SubFilter, sub);
    // The caption names the column the command would act on and changes with it; without a column
    // fit for filtering it is the plain text.
    if (QAction* action = m_actions.value(TfCmd::SubFilter))
        action->setText(field && sub.Enabled ? QStringLiteral("Подстрочный фильтр по ") +
                                                   QuotedColumnCaption(field, m_info.get())
                                             : QStringLiteral("Подстрочный фильтр"));
    UpdateDelCommand();
}

void TTfWndForm::UpdatePopupState()
{
    if (!m_dataSet)
        return;
    const int selected = m_grid->GetSelectedIndex();
    const int columns = m_grid->Columns().Count();
    QAction* fix = m_actions.value(TfCmd::FixColumn);
    // The last column cannot be fixed, so at least one is left to scroll: with 5 columns, indexes
    // 0 to 3 are allowed.
    const bool column = m_grid->SelectedColumn() != nullptr && selected >= 0 && selected < columns - 1;
    fix->setEnabled(column);
    // Checked when the column already lies in the fixed part: with 2 fixed columns that is index 0
    // or 1, and RunCommand would then release it.
    fix->setChecked(column && selected < m_grid->FixedColumns());
    // The items take the states of their buttons, taken over or not.
    for (const QString& id : {TfCmd::Lookup, TfCmd::Find, TfCmd::FindNext, TfCmd::Filter, TfCmd::Sort, TfCmd::Totals,
                              TfCmd::ScrForm})
        m_actions.value(id)->setEnabled(m_commands.State(id).Enabled);
    // Cut and copy need selected text in the cell editor, paste needs text on the clipboard.
    // Outside editing all three are hidden.
    const bool editing = m_grid->EditorMode();
    QLineEdit* editor = m_grid->InplaceEditor();
    const bool selectedText = editor && editor->hasSelectedText();
    // Hidden on the actions directly, leaving the registry's state alone; the pop-up's aboutToHide
    // handler puts them back from there.
    for (const QString& id : {TfCmd::Insert, TfCmd::New, TfCmd::Delete, TfCmd::Refresh})
        m_actions.value(id)->setVisible(!editing && m_commands.State(id).Visible);
    // The cell's items are commands like the others: their keys run them
    // (and the editor leaves those keys to the window) while they are shown.
    SetCellCommand(QStringLiteral("miCut"), editing && selectedText, editing);
    SetCellCommand(QStringLiteral("miCopy"), editing && selectedText, editing);
    SetCellCommand(QStringLiteral("miPaste"), editing && !QApplication::clipboard()->text().isEmpty(), editing);
    // "Удалить" with the rest of the cell's commands.
    UpdateCommandStates();
}

void TTfWndForm::SetCellCommand(const QString& id, bool enabled, bool visible)
{
    // The state is read first and only two parts of it are changed, so the check mark and the hint
    // are kept.
    TCommandState state = m_commands.State(id);
    state.Enabled = enabled;
    state.Visible = visible;
    m_commands.SetState(id, state);
}

void TTfWndForm::UpdateDelCommand()
{
    // Del is the editor's while a cell is edited; outside it clears the
    // current cell's field when that one may be cleared, whether a pop-up
    // has been shown over it or not. A tool button that took it over keeps
    // it shown and running.
    if (m_takenBy.contains(QStringLiteral("miDel")))
        return;
    QAction* del = m_actions.value(QStringLiteral("miDel"));
    // An inplace editor exists while a cell is being edited. The caption then tells whether a
    // selection or a single character will go.
    if (QLineEdit* editor = m_grid->InplaceEditor()) {
        SetCellCommand(QStringLiteral("miDel"), true, true);
        del->setText(editor->hasSelectedText() ? QStringLiteral("Удалить выделенное")
                                               : QStringLiteral("Удалить символ"));
        return;
    }
    const bool clearable = ClearableField() != nullptr;
    SetCellCommand(QStringLiteral("miDel"), clearable, clearable);
    del->setText(QStringLiteral("Очистить поле"));
}

// Finds the field that copying from the previous record must write. An ordinary column gives its
// own field. Kind 3 shows the explanation of another field and gives that field; kind 2 shows a
// lookup value and gives the table's own key behind it. Null means that nothing may be copied
// here.
TField* TTfWndForm::CopiedField() const
{
    TField* shown = m_grid->GetSelectedField();
    const TTblField* field = shown ? m_dataSet->GetTblField(shown) : nullptr;
    TXColumn* column = m_grid->SelectedColumn();
    const bool columnReadOnly = column && column->GetReadOnly();
    if (!field)
        return columnReadOnly ? nullptr : shown;
    const TTblInfo& table = m_dataSet->WorkingTblInfo();
    const TTblField* target = nullptr;
    if (field->ColumnKind == 3) {
        // The explained field, unless the explanation may not change.
        if (columnReadOnly || m_dataSet->ReadOnly)
            return nullptr;
        target = table.FindField(field->DecodedField.Text());
    } else if (field->ColumnKind == 2) {
        if (m_dataSet->ReadOnly)
            return nullptr;
        target = table.FindField(field->LookupOwnKeys.Text());
        const TTfColumn* keyColumn = target ? target->FormColumn : nullptr;
        // The value shown comes from the key, so a read-only key column forbids the copy, unless
        // LookupLink is 1.
        if (field->LookupLink != 1 && keyColumn && keyColumn->ReadOnly)
            return nullptr;
    } else {
        return columnReadOnly ? nullptr : shown;
    }
    return target ? m_dataSet->FindField(target->FieldName) : nullptr;
}

// Finds the field "Очистить поле" may empty. Only an explained field (kind 3, column not
// read-only) and the key of a lookup with LookupLink 1 qualify; ordinary columns give null. A NOT
// NULL field is refused as well. UpdateDelCommand and RunCommand share this answer.
TField* TTfWndForm::ClearableField() const
{
    if (m_dataSet->ReadOnly)
        return nullptr;
    TField* shown = m_grid->GetSelectedField();
    const TTblField* field = shown ? m_dataSet->GetTblField(shown) : nullptr;
    if (!field)
        return nullptr;
    const TTblInfo& table = m_dataSet->WorkingTblInfo();
    const TTblField* target = nullptr;
    if (field->ColumnKind == 3 && !(field->FormColumn && field->FormColumn->ReadOnly))
        target = table.FindField(field->DecodedField.Text());
    else if (field->ColumnKind == 2 && field->LookupLink == 1)
        target = table.FindField(field->LookupOwnKeys.Text());
    if (!target || target->NotNull)
        return nullptr;
    return m_dataSet->FindField(target->FieldName);
}

void TTfWndForm::CheckCurrentRecord()
{
    // Asked only for an existing row in browsing: a row being inserted is not on the server yet,
    // and an empty table has none. The exception is meant to reach the caller and stop its work.
    if (m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty() && m_dataSet->State() == dsBrowse &&
        !m_dataSet->CheckRecordOnServer(false))
        throw EXTableError::Res(m_dataSet->TableName, XTS_RecordGone);
}

// Runs a description's button, whether pressed on the panel or reached through a menu, a key or a
// double click; in the latter cases there is no button to disable. The filter, the record and the
// edited cell are settled first, and a failure in any of them stops the button before its work
// begins.
void TTfWndForm::RunToolItem(TTfToolItem* item, QObject* button)
{
    try {
        FlushPendingFilter();
        CheckCurrentRecord();
        if (m_grid->EditorMode()) {
            m_grid->UpdateData();
            m_grid->SetEditorMode(false);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    // Work started by the button may ask through SetPendingClose for the window to close. The
    // request is carried out after the work has returned, so the window does not go while its own
    // code is still running. An exception cancels it.
    m_pendingClose = false;
    m_toolButtonRunning = true;
    try {
        // The pressed button stays inert while its work runs.
        TControlDisabler disabler(button);
        ExecuteToolButton(item);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        m_pendingClose = false;
    }
    m_toolButtonRunning = false;
    if (m_pendingClose) {
        m_pendingClose = false;
        QCoreApplication::processEvents();
        close();
    }
}

void TTfWndForm::FollowMasterRow()
{
    try {
        // EAbort is a silent stop and shows nothing; other failures are shown here, so the rest of
        // the row change still takes place.
        m_slaves.FollowMaster();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfWndForm::SetPendingClose()
{
    m_pendingClose = true;
}

// Opens a detail form bound to the current row of this one. An open slave is only brought forward.
// Otherwise the form's single window is dealt with, a component is found or made for the slave,
// and the entry in m_slaves ties it to the button and to the master data set.
void TTfWndForm::OpenSlaveForm(TTfToolItem* item, bool modal)
{
    const QString alias = item->DetailForm.trimmed();
    if (TSlaveTF* open = m_slaves.FindSlave(alias)) {
        // An entry whose window can no longer be activated is dropped, and the form is then opened
        // anew.
        if (open->Activate())
            return;
        m_slaves.Remove(open);
    }
    TTfMan& man = m_catalogue ? *m_catalogue : GlobalTfMan();
    const TTfItemPtr detail = man.FindItem(alias);
    if (!detail)
        throw ETfError::ResFmt(TFS_NoTfInfo, alias);
    const QString refusal = QStringLiteral("Табличную форму ") + alias + QStringLiteral(" (") + detail->Caption +
                            QStringLiteral(") нельзя открывать в качестве подчиненной");
    if (QObject* open = detail->OpenWindow.data()) {
        if (!modal) {
            // The form is open on its own and is closed first. The events are processed so that
            // the closing can complete, and OpenWindow is read again; if the window has refused,
            // the slave is not opened.
            TService<ITfFormWindows>::Get().CloseWindow(open);
            QCoreApplication::processEvents();
            if (detail->OpenWindow)
                throw Exception(QStringLiteral("Для открытия табличной формы '") + detail->Caption +
                                QStringLiteral(" имеющуюся открытую табличную форму надо закрыть"));
        } else if (auto* window = qobject_cast<TTfWndForm*>(open);
                   window && window->Component() && !window->Component()->MultiForm) {
            ShowOwnedMessageBox(this, refusal, windowTitle(), MB_ICONINFORMATION);
            return;
        }
    }
    TTblItemPtr table = man.Tables ? man.Tables->FindItem(detail->TblAlias) : GlobalTblMan().FindItem(detail->TblAlias);
    if (!table)
        throw Exception(FormatTableMessage(detail->TblAlias, QStringLiteral("Не задан псевдоним таблицы")));
    // The registered component of the slave, a copy when it serves several
    // windows; one that serves a single window refuses.
    std::unique_ptr<TTfCom> made;
    TTfCom* component = man.FindTfCom(alias, table->TblInfo->TableType, false);
    // A form without a registered component gets a plain one. A component fit for several windows
    // is copied, and one that serves a single window leads to a refusal.
    if (!component) {
        made = std::make_unique<TTfCom>();
        made->MultiForm = false;
        made->MadeAsCopy = true;
    } else if (component->MultiForm) {
        made.reset(TTfCom::CreateCopy(*component));
        // Until the window takes it over, the unique_ptr is the sole owner; a QObject parent would
        // delete the copy a second time.
        made->setParent(nullptr);
    } else {
        ShowOwnedMessageBox(this, refusal, windowTitle(), MB_ICONINFORMATION);
        return;
    }
    if (item->DetailReadOnly) {
        const QString reason = item->InheritReadOnly ? QStringLiteral("режим наследован от основной табличной формы")
                                                     : QStringLiteral("настройка панели инструментов основной табличной формы");
        detail->SetReadOnlyRequest(true, &reason);
    }
    TTfCom* slave = made.get();
    TSlaveTF* entry = m_slaves.AddSlave(slave, item, m_dataSet.get());
    // Should the window go while it opens, the entry goes with it.
    slave->SlaveDestroy = [entry](TTfCom* c) { entry->Release(c); };
    const bool opened = man.OpenForm(nullptr, detail, slave, modal, TTfOpenCaller::Any);
    QPointer<TTfCom> alive(slave);
    if (!opened) {
        made.reset();
        if (alive)
            m_slaves.Remove(entry);
        return;
    }
    if (alive)
        entry->InstallRelease();
    // The slave's window owns its component from now on.
    if (detail->OpenWindow && !modal)
        made.release()->setParent(detail->OpenWindow.data());
}

// Decides by what the button's description fills in: a detail form first, then a procedure, and
// last the built-in work named by ButtonId. Failures go up to RunToolItem, which shows them.
void TTfWndForm::ExecuteToolButton(TTfToolItem* item)
{
    if (!item->DetailForm.trimmed().isEmpty()) {
        // The detail opens modal when this window has a parent or is itself modal. A window that
        // is not modal would be blocked behind a modal one.
        OpenSlaveForm(item, !(parentWidget() == nullptr && !isModal()));
        return;
    }
    if (!item->Action.trimmed().isEmpty()) {
        // A button in the place of a record command runs as that command
        // would; any other with the data set's controls disabled.
        const QString command = TfCommandOfShortcut(ShortCutToText(item->HotKey));
        const bool direct = command == TfCmd::ScrForm || command == TfCmd::New || command == TfCmd::Insert ||
                            command == TfCmd::CopyRecord;
        if (!direct)
            m_dataSet->DisableControls();
        // The destructor enables the controls again on an exception too; a data set left disabled
        // would no longer refresh the grid. A null pointer means that nothing was disabled.
        struct TEnable {
            TXTable* d;
            ~TEnable()
            {
                if (d)
                    d->EnableControls();
            }
        } enable{direct ? nullptr : m_dataSet.get()};
        TService<ITfEventProcedures>::Get().RunTfEventProcedure(item->Action, *m_dataSet, false);
        return;
    }
    TLockForm lock(this, true, false);
    if (!lock.Acquired())
        return;
    // Compared in upper case, so the spelling in the description does not matter. Ids not handled
    // here go to the component, as does INSBUTTON when the form has no list of marked rows.
    const QString id = item->ButtonId.toUpper();
    if (id == QLatin1String("MEMO")) {
        if (!m_commands.State(TfCmd::Memo).Visible) {
            ShowOwnedMessageBox(this, QStringLiteral("В таблице нет полей с многострочным текстом"), windowTitle(),
                                MB_ICONINFORMATION);
            return;
        }
        TService<ITfMemoEditor>::Get().Call(m_grid, *m_dataSet);
    } else if (id == QLatin1String("COND_DRAW")) {
        if (m_dataSet->EditColorGroups(true))
            m_grid->viewport()->update();
    } else if (id == QLatin1String("XFILE")) {
        RunFileCommand();
    } else if (id == QLatin1String("INSBUTTON") && m_insList) {
        m_insList->MarkCommand(false);
    } else if (m_component) {
        TService<ITfTypeButtonRun>::Get().Call(m_component, item->ButtonId);
    }
}

void TTfWndForm::ShowInFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

TAfterChangeProcs TTfWndForm::AfterChangeProcs() const
{
    TAfterChangeProcs procs;
    if (!m_info)
        return procs;
    const QStringList& names = TfEventNames();
    // Events runs parallel to TfEventNames, so the position of the name selects the event. An
    // unknown name gives an empty text, that is, no procedure.
    const auto text = [&](const char* name) {
        const qsizetype at = names.indexOf(QString::fromUtf8(name));
        return at >= 0 ? m_info->Events[size_t(at)].Text : QString();
    };
    procs.AfterInsertPost = text("после сохранения новой записи");
    procs.AfterEditPost = text("после сохранения старой записи");
    procs.AfterDelete = text("после удаления записи");
    return procs;
}

bool TTfWndForm::RunTfEventProcedure(const QString& procedure, TXTable& dataSet)
{
    return TService<ITfEventProcedures>::Get().RunTfEventProcedure(procedure, dataSet, false);
}

// Runs a dialog with the grid disabled. Opening the dialog takes the focus away, and with
// dgCancelOnExit still set the grid could cancel a newly inserted row at that moment. A failure of
// the dialog is shown here, so the grid is put back in any case.
void TTfWndForm::OverGrid(const std::function<void()>& dialog)
{
    // The grid stands aside while the dialog runs and comes back after.
    const TDBGridOptions options = m_grid->Options();
    m_grid->SetOptions(options & ~dgCancelOnExit);
    m_grid->setEnabled(false);
    try {
        dialog();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // The option is added to the present options instead of restoring the saved set, so changes
    // made during the dialog are kept.
    m_grid->SetOptions(m_grid->Options() | dgCancelOnExit);
    m_grid->setEnabled(true);
    if (m_grid->isVisible())
        m_grid->setFocus();
}

// Lets the user choose a value for the current cell. The lock comes first, then the check that the
// record still exists; a field without a choice ends quietly.
void TTfWndForm::LookupFieldValue()
{
    TField* field = m_grid->GetSelectedField();
    if (!field)
        return;
    TLockForm lock(this, true, false);
    if (!lock.Acquired())
        return;
    CheckCurrentRecord();
    IFieldChoice* choice = CellFieldChoice(*m_dataSet, field, m_grid->SelectedColumn());
    if (!choice)
        return;
    OverGrid([&] { choice->LookupFieldValue(*m_dataSet, field, nullptr); });
}

void TTfWndForm::OpenRecordForm()
{
    // The text in the open cell editor goes to its field first, so that the record form shows what
    // was typed.
    if (m_grid->EditorMode())
        m_grid->UpdateData();
    ShowRecordForm();
}

// The component's own screen form goes before the general service and is reported as true whatever
// came of it. The record is checked first, so a row deleted elsewhere does not open.
bool TTfWndForm::ShowRecordForm()
{
    CheckCurrentRecord();
    if (m_component && m_component->OnCallScrForm()) {
        m_component->OnCallScrForm()(this);
        return true;
    }
    ITfRecordScreenForm* forms = TService<ITfRecordScreenForm>::Find();
    if (!forms)
        throw EServiceMissing(ITfRecordScreenForm::ServiceName());
    return forms->Call(*m_dataSet, *m_info);
}

// Tries three things in turn: the screen form, or the button that took it over; the memo editor;
// and the text document button of the description. The first that applies ends the search.
void TTfWndForm::GridDoubleClick()
{
    try {
        if (m_commands.State(TfCmd::ScrForm).Enabled) {
            if (TTfToolItem* item = m_takenBy.value(TfCmd::ScrForm)) {
                RunToolItem(item);
                return;
            }
            TLockForm lock(this, true, false);
            if (!lock.Acquired())
                return;
            // A row being inserted opens its form directly, without RunCommand's checks and
            // without the grid being disabled by OverGrid.
            if (m_dataSet->State() == dsInsert)
                OpenRecordForm();
            else
                RunCommand(TfCmd::ScrForm);
            return;
        }
        if (m_commands.State(TfCmd::Memo).Visible) {
            TService<ITfMemoEditor>::Get().Call(m_grid, *m_dataSet);
            return;
        }
        if (m_component)
            for (const auto& button : m_info->ToolBar)
                if (button->ButtonId.compare(QLatin1String("EDIT_TEXTDOC"), Qt::CaseInsensitive) == 0) {
                    TService<ITfTypeButtonRun>::Get().Call(m_component, button->ButtonId);
                    return;
                }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Deletes the current row after asking. The component may answer in the user's place through
// OnMinusRecord; DeleteStepOf combines that answer with the state of the row into one step. Errors
// of the deletion are shown by the data set and do not reach RunCommand.
void TTfWndForm::DeleteRecord()
{
    TXTable& d = *m_dataSet;
    const bool empty = d.IsEmpty();
    const bool inserting = d.State() == dsInsert;
    // An empty table or a new row without input has nothing to delete. With changes in it, a new
    // row goes on to the question.
    if ((empty || inserting) && !d.Modified()) {
        QApplication::beep();
        return;
    }
    CheckCurrentRecord();
    TMRMode answer = TMRMode::Ask;
    const bool handler = m_component && m_component->OnMinusRecord;
    if (handler)
        m_component->OnMinusRecord(m_component, answer);
    switch (DeleteStepOf(empty, inserting, d.Modified(), handler, int(answer))) {
    case TTfDeleteStep::Beep: QApplication::beep(); return;
    case TTfDeleteStep::Stop: return;
    case TTfDeleteStep::Ask:
        if (ShowOwnedMessageBox(this, QStringLiteral("Удалить запись?"), QStringLiteral("Внимание"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        break;
    case TTfDeleteStep::Delete: break;
    }
    // Override cursors are stacked, so the wait cursor is taken off on both paths; otherwise it
    // would remain after a failure.
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        d.Delete();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        d.ShowTableMessage(QString::fromUtf8(e.what()));
    }
}

// The single way in for menu items, keys, tool buttons and code. fromControl says that the user
// started the command and may be told why nothing happens; designed asks for the window's own work
// even when a description's button has taken the command over. Exceptions of the command are shown
// here and do not reach the caller.
void TTfWndForm::RunCommand(const QString& id, bool fromControl, bool designed)
{
    if (!m_dataSet)
        return;
    // A click has toggled the filter button: whatever the command did, it
    // shows the filter as it now stands.
    const auto filterMark = qScopeGuard([this, id] {
        if (id == TfCmd::Filter)
            UpdateFilterMark();
    });
    // Callers in code do not pass through a greyed control, so the state is tested again for them.
    const TCommandState state = m_commands.State(id);
    if (!state.Enabled || !state.Visible)
        return;
    // Records the command as running until this call returns. A second start of the same command
    // in the meantime, for example from a dialog's event loop, is turned away.
    const TCommandEntry entry(m_runningCommands, id);
    if (!entry.Entered())
        return;
    // A description's button that took the command over runs instead, as
    // its own button would (no busy question); the column fill keeps its
    // own work.
    if (TTfToolItem* item = m_takenBy.value(id);
        item && !designed && id != TfCmd::FillColumn && id != TfCmd::FindReplace) {
        RunToolItem(item);
        return;
    }
    // While a procedure runs for the window the command's own controls are
    // told why nothing happens; "Файл..." asks whoever calls it.
    const TTfCommandRow* row = FindTfCommand(id);
    // Del has two meanings: outside a cell editor it clears the field, inside one it deletes text.
    // Only the first counts as an operation that can be closed to the user.
    const bool clearField = id == QLatin1String("miDel") && !m_grid->EditorMode();
    const bool asks = row && *row->BusyText && (id != QLatin1String("miDel") || clearField);
    // Commands that work on the current row or on the controls leave the typed filter waiting:
    // applying it would read the rows again and could move the cursor off that row. Csv is flushed
    // in any case, since it writes out the rows shown.
    const bool noFlush = id == TfCmd::CopyField || id == TfCmd::BlobFile || id == TfCmd::Memo ||
                         id == TfCmd::FillColumn || id == TfCmd::FindReplace || id == TfCmd::CopyRecord ||
                         id == TfCmd::Calendar || id.startsWith(QLatin1String("mi"));
    if ((asks && !noFlush) || id == TfCmd::Csv)
        FlushPendingFilter();
    if (asks && (fromControl || id == TfCmd::BlobFile) && IsOperationClosed(this, QString::fromUtf8(row->BusyText)))
        return;
    try {
        TXTable& d = *m_dataSet;
        if (id == TfCmd::Save) {
            // The cell's text goes to its field first; a refused one keeps
            // the row in editing.
            if (m_grid->CommitEdits())
                d.CheckBrowseMode();
        } else if (id == TfCmd::Cancel) {
            // What Esc undoes in the grid: an edited cell first. Called, not
            // sent as a key: the key is this command's own shortcut.
            m_grid->CancelEdits();
        } else if (id == TfCmd::FixColumn) {
            const int selected = m_grid->GetSelectedIndex();
            // The fixed part ends at the chosen column. With 2 columns fixed, choosing index 3
            // fixes 4; choosing index 1, already fixed, leaves 1.
            if (selected >= 0)
                m_grid->SetFixedColumns(selected < m_grid->FixedColumns() ? selected : selected + 1);
        } else if (id.startsWith(QLatin1String("mi")) && id != TfCmd::Memo && id != TfCmd::BlobFile &&
                   id != TfCmd::SubFilter && m_grid->EditorMode()) {
            // The cell editor's clipboard commands, each as its key would be
            // let through: a memo field opens its editor instead. What they
            // change is the cell's, as typed.
            TXInplaceEdit* editor = m_grid->InplaceEditor();
            if (!editor)
                return;
            const QString before = editor->text();
            // Text changed by these commands counts as typed, like text from the keyboard. The
            // guard compares after the command has run, and the QPointer covers an editor that has
            // gone by then.
            const auto typed = qScopeGuard([cell = QPointer<TXInplaceEdit>(editor), before] {
                if (cell && cell->text() != before)
                    cell->SetTyped(true);
            });
            if (id == QLatin1String("miCut")) {
                if (editor->hasSelectedText() && m_grid->CanEditModify2(24))
                    editor->cut();
            } else if (id == QLatin1String("miCopy")) {
                if (editor->hasSelectedText())
                    editor->copy();
            } else if (id == QLatin1String("miPaste")) {
                if (!QApplication::clipboard()->text().isEmpty() && m_grid->CanEditModify2(22))
                    editor->paste();
            } else if (id == QLatin1String("miDel") && m_grid->CanEditModify2(7)) {
                // One character at the caret, or the selection.
                editor->del();
            }
        } else if (id == QLatin1String("miDel") && clearField) {
            if (TField* field = ClearableField()) {
                // A field can be cleared only while its row is edited: an empty table gets a new
                // row, a browsed row goes into editing, and a row already in editing or insertion
                // is used as it is. The row is not saved here.
                if (d.IsEmpty() && d.State() != dsInsert)
                    d.Append();
                else if (d.State() != dsEdit && d.State() != dsInsert)
                    d.Edit();
                field->Clear();
            }
        } else if (id == TfCmd::Insert)
            d.Insert();
        else if (id == TfCmd::New)
            d.Append();
        else if (id == TfCmd::Delete)
            DeleteRecord();
        else if (id == TfCmd::Totals)
            d.ShowQuickTotals();
        else if (id == TfCmd::Filter) {
            // A component with filter flags set uses the form's user filter; otherwise the data
            // set's own filter dialog opens. After a confirmed edit the list of stored filters is
            // read again, since a name may have been added.
            const bool confirmed =
                m_component && m_info->FilterFlags != 0 ? TTfMan::EditUserFilter(d) : d.EditFilter(true);
            if (confirmed)
                FillFilterSchemas();
        } else if (id == TfCmd::Find)
            m_commands.SetEnabled(TfCmd::FindNext, d.FindFirst());
        else if (id == TfCmd::FindNext)
            m_commands.SetEnabled(TfCmd::FindNext, d.FindNext());
        else if (id == TfCmd::Sort) {
            // The marks in the titles belong to the former order: they are cleared first and drawn
            // from the new one, if there is one.
            d.ChooseOrder(this);
            m_grid->ClearSortMarks();
            UpdateSortState();
            if (d.Orders.Current)
                m_grid->SetSortMarks(d.Orders.Current->FieldList());
        } else if (id == TfCmd::ManageSorts) {
            const TOrder* before = d.Orders.Current;
            d.Orders.ManageSorts(this);
            // Managing the list may leave the current order as it was; the rows are read again
            // only when another order has become current. The list is saved either way, under the
            // form's alias.
            if (d.Orders.Current != before) {
                m_grid->ClearSortMarks();
                d.Requery();
                if (d.Orders.Current)
                    m_grid->SetSortMarks(d.Orders.Current->FieldList());
            }
            UpdateSortState();
            d.Orders.SaveUserSorts(m_info->Alias);
        } else if (id == TfCmd::ScrForm)
            OverGrid([this] { OpenRecordForm(); });
        else if (id == TfCmd::CopyField) {
            // The beep answers a copy the data set has refused. A column without a field to copy
            // stays silent.
            if (TField* field = CopiedField(); field && !d.CopyFieldFromPrevious(field))
                QApplication::beep();
        } else if (id == TfCmd::Refresh)
            d.Requery();
        else if (id == TfCmd::PrefixFind) {
            m_searchAndFilter->SetMode(0);
            m_searchAndFilter->show();
            m_prefixSearch->SetFocus();
        } else if (id == TfCmd::SubFilter) {
            if (TField* field = m_grid->GetSelectedField())
                StartSubFilter(field->FieldName());
        } else if (id == TfCmd::Calendar)
            CalendarCommand();
        else if (id == TfCmd::Close)
            close();
        else if (id == TfCmd::Charts)
            ShowCharts();
        else if (id == TfCmd::Help)
            ShowHelp();
        else if (id == TfCmd::Csv)
            TService<ICsvExportDialog>::Get().Call(&d);
        else if (id == TfCmd::Excel)
            TService<ITfExcelExport>::Get().Call(this, d);
        else if (id == TfCmd::Dbf)
            TService<ITfDbfExport>::Get().Call(this, d);
        else if (id == TfCmd::Report) {
            // A report needs a settled row that still exists: the edit is ended, the cell editor
            // closed and the record checked, in that order. The component's print handler then
            // goes before the general print menu.
            d.CheckBrowseMode();
            if (d.State() != dsBrowse)
                return;
            m_grid->SetEditorMode(false);
            CheckCurrentRecord();
            if (m_component && m_component->OnPrintClick)
                m_component->OnPrintClick(this);
            else
                TService<ITfPrintMenu>::Get().Call(this, d, *m_info);
        } else if (id == TfCmd::FillColumn || id == TfCmd::FindReplace) {
            if (TField* field = m_grid->GetSelectedField()) {
                m_grid->SetEditorMode(false);
                FillColumn(d, field, id == TfCmd::FindReplace);
                m_grid->viewport()->update();
            }
        } else if (id == TfCmd::CopyRecord) {
            m_grid->SetEditorMode(false);
            TXCopyRecord(d).Execute();
        } else if (id == TfCmd::Memo)
            TService<ITfMemoEditor>::Get().Call(m_grid, d);
        else if (id == TfCmd::BlobFile)
            RunFileCommand();
        else if (id == TfCmd::Mark && m_insList)
            m_insList->MarkCommand(false);
        else if (id == TfCmd::UnmarkAll && m_insList)
            m_insList->MarkCommand(true);
        else if (id == TfCmd::Colors && m_archive) {
            // Archive colours take precedence: a form with both archive rows and marked rows opens
            // the archive's dialog.
            if (m_archive->ChooseColors())
                m_grid->viewport()->update();
        } else if (id == TfCmd::Colors && m_insList) {
            if (m_insList->ChooseColor())
                m_grid->viewport()->update();
        } else if (id == TfCmd::Lookup)
            LookupFieldValue();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Decides whether the window may close, one possible refusal after another: an edited row that
// cannot be settled, the user's answer, the slave forms, and the description's procedure. A window
// without an open data set closes at once. Nothing is taken apart here; that is CloseWindow's
// work.
bool TTfWndForm::CloseQuery()
{
    if (!m_dataSet || !m_dataSet->Active())
        return true;
    m_dataSet->CheckBrowseMode();
    if (m_dataSet->State() != dsBrowse)
        return false;
    if (TService<IConfigParams>::Find()) {
        int ask = 0;
        try {
            // Not declared in the database: off, as by default.
            ReadConfigIntegerOr(QStringLiteral("cfg_CloseTf"), ask, 0);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            ask = 0;
        }
        // The question comes when the parameter is not 0 and the closing has not been confirmed
        // already, by an earlier yes or by code that sets CloseConfirmed.
        if (ask != 0 && !CloseConfirmed &&
            ShowOwnedMessageBox(this, QStringLiteral("Закрыть табличную форму?"), windowTitle(),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    CloseConfirmed = true;
    if (!m_slaves.CanCloseSlaves())
        return false;
    const int beforeClose = TfEventNames().indexOf(QStringLiteral("перед закрытием формы"));
    if (beforeClose >= 0 && !m_info->Events[size_t(beforeClose)].Text.trimmed().isEmpty()) {
        // The procedure may move through the rows, so the grid is kept from following. Controls
        // are enabled again on both paths, before the answer is looked at.
        m_dataSet->DisableControls();
        bool allowed = false;
        try {
            allowed = TService<ITfEventProcedures>::Get().RunTfEventProcedure(
                m_info->Events[size_t(beforeClose)].Text, *m_dataSet, m_info->Events[size_t(beforeClose)].Mode == 0);
        } catch (...) {
            m_dataSet->EnableControls();
            throw;
        }
        m_dataSet->EnableControls();
        if (!allowed) {
            // The procedure has refused, so the next attempt is a new one and the user is asked
            // again.
            CloseConfirmed = false;
            return false;
        }
    }
    return true;
}

// An exception in CloseQuery counts as a refusal: it is shown and the window stays open. Closed is
// emitted last, because it ends the event loop of a modal window, after which ShowWindow deletes
// the window.
void TTfWndForm::closeEvent(QCloseEvent* event)
{
    bool allowed = false;
    try {
        allowed = CloseQuery();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    if (!allowed) {
        event->ignore();
        return;
    }
    CloseWindow();
    event->accept();
    emit Closed();
}

namespace {

// A description the component keeps after its window: it goes with it.
class TKeptDescription : public QObject {
public:
    explicit TKeptDescription(QObject* owner) : QObject(owner) {}
    std::unique_ptr<TTfInfo> Info;
};


}  // namespace

// Takes the window apart after its closing has been allowed. The order counts: the chosen row and
// the layout are read while data set and grid are intact, slaves go before their master, the
// calendar's filter leaves the data set, and only then is the data set closed or handed to the
// component.
void TTfWndForm::CloseWindow()
{
    if (m_closed)
        return;
    // Set before the work, so a second call does nothing, and the destructor knows that the
    // component is already released.
    m_closed = true;
    // The lookup needs the row while the data set is still open. Result 1 is set by the choice
    // without return in showEvent.
    if (m_chosenFrom)
        HandRowBackToLookup(*m_chosenFrom, *m_dataSet, Result == 1);
    FormClosing();
    if (m_info) {
        // Bounds of a minimised window say nothing and are not kept. A maximised one stores its
        // state but leaves the stored normal bounds alone. Modal and other windows have separate
        // sets of bounds in the description.
        if (!isMinimized()) {
            const bool child = !isModal();
            if (child)
                m_info->WindowState = isMaximized() ? 2 : 0;
            if (!isMaximized()) {
                const QRect r = geometry();
                (child ? m_info->ChildLeft : m_info->FormLeft) = r.left();
                (child ? m_info->ChildTop : m_info->FormTop) = r.top();
                (child ? m_info->ChildWidth : m_info->FormWidth) = r.width();
                (child ? m_info->ChildHeight : m_info->FormHeight) = r.height();
            }
        }
        m_info->Calendar.CalendarSetting = m_calendar->PeriodMode();
        // "Пусто" disables the calendar, so a window closed in that state is stored with the
        // calendar not shown.
        m_info->Calendar.CalendarShown = m_calendar->isEnabled() && CalendarOn();
        try {
            // The layout is written into the description, which may be moved to the component
            // further down, so it has to be saved before that.
            TWindowLayoutGrid layout(*m_grid, isModal());
            TTfInfoBase::SaveGridLayout(*m_info, layout);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    m_slaves.CloseSlaves();
    if (m_item && m_item->OpenWindow == this)
        m_item->OpenWindow = nullptr;
    // Removed while m_dataSet is still here: the data set may live on in the component and should
    // not keep this window's condition. The pointer is cleared with the filter it named.
    if (m_calendarFilter) {
        m_dataSet->ServFilters.Delete(m_dataSet->ServFilters.IndexOf(m_calendarFilter));
        m_calendarFilter = nullptr;
    }
    bool keepDescription = false;
    if (m_component) {
        TTfCom* component = m_component;
        // FormCloseBeforeTable chooses the moment: true calls the component with the data set
        // still in the window, false after the grid has been detached.
        if (component->OnFormClose && component->FormCloseBeforeTable) {
            try {
                component->OnFormClose(this);
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
        }
        if (component->NoCloseTable) {
            // The component keeps the data set and the description.
            keepDescription = true;
            // Both members are empty after these moves, so later code has to test m_dataSet, as
            // the closing below does. The holder is a child of the component and frees the
            // description together with it.
            component->TakeDataSet(std::move(m_dataSet));
            auto* holder = new TKeptDescription(component);
            holder->Info = std::move(m_info);
        } else {
            UnbindTfCom(*component);
        }
        component->Window = nullptr;
        component->Grid = nullptr;
        // The grid lets go of the data set before the late OnFormClose, which may dispose of it.
        m_grid->SetDataSet(nullptr);
        if (component->OnFormClose && !component->FormCloseBeforeTable)
            component->OnFormClose(this);
    }
    m_grid->SetDataSet(nullptr);
    if (!keepDescription && m_dataSet && m_dataSet->Active())
        m_dataSet->Close();
    // Called after the data set is closed, so that its table can count as unused.
    GlobalTblMan().ReleaseUnusedTables();
    // The mode is the operator's: without one there is nowhere to keep it.
    if (TService<IConfigOperator>::Find()) {
        try {
            m_searchAndFilter->SaveMode();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
}

// Does the work that needs a window on screen, once: later shows, for instance after minimising,
// return early through m_shown. It sets the focus, the saved bounds, the item for choosing and the
// filter that Setup postponed.
void TTfWndForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_dataSet || m_shown)
        return;
    m_shown = true;
    // The window opens in its grid, and with it its menu "Правка".
    m_grid->setFocus(Qt::ActiveWindowFocusReason);
    // The saved bounds: a child window's own, a modal window's when they lie
    // on the screen.
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1280, 1024);
    // A width or height of 0 means that nothing was saved, and the window keeps its designed size.
    if (!isModal()) {
        if (m_info->ChildWidth > 0 && m_info->ChildHeight > 0)
            setGeometry(m_info->ChildLeft, m_info->ChildTop, m_info->ChildWidth, m_info->ChildHeight);
    } else if (m_info->FormLeft >= 0 && m_info->FormLeft < screen.width() && m_info->FormTop >= 0 &&
               m_info->FormTop < 0.9 * screen.height()) {
        // A saved size too large for the present screen is replaced by the current one. On a
        // screen 1024 high the limit is 921.6: a saved height of 950 is dropped, 900 is used.
        const int width = m_info->FormWidth > screen.width() ? this->width() : m_info->FormWidth;
        const int height = m_info->FormHeight > 0.9 * screen.height() ? this->height() : m_info->FormHeight;
        setGeometry(m_info->FormLeft, m_info->FormTop, width, height);
    }
    // A component that handles added records but has no handler for inserted ones gets no insert
    // command.
    if (m_component && m_component->OnPlusRecord && !m_component->OnInsRecord)
        m_commands.SetEnabled(TfCmd::Insert, false);
    if (m_chosenFrom) {
        m_popup->addSeparator();
        QAction* choose = m_popup->addAction(QStringLiteral("Выбор без возврата к форме выбора"));
        choose->setObjectName(QStringLiteral("ChooseWithoutReturn"));
        choose->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
        choose->setShortcutContext(Qt::WindowShortcut);
        addAction(choose);
        // Setting CloseConfirmed skips the closing question, and Result 1 tells CloseWindow to
        // pass on that this choice was made.
        connect(choose, &QAction::triggered, this, [this] {
            CloseConfirmed = true;
            Result = 1;
            close();
        });
        if (TXTable* rows = m_chosenFrom->DataSet())
            LocateSameRecord(*m_dataSet, *rows);
    }
    // The same condition under which Setup told the grid not to apply the filter. It is applied
    // here, and the cursor goes to the first of the rows that remain.
    if (m_info->GetTreeMode() != 0 && m_dataSet->FilterGroup.HasConditions()) {
        try {
            m_dataSet->ApplyFilterSetting(m_dataSet->FilterGroup.Name);
            m_dataSet->First();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    const bool named = !m_dataSet->FilterGroup.Name.isEmpty();
    if (named && ((m_info->FilterFlags != 0 && m_dataSet->FilterGroup.FilterMode == 2) ||
                  m_dataSet->FilterGroup.HasConditions())) {
        // The list only has to show the filter already in force, so its signals are blocked.
        const QSignalBlocker block(m_schemas);
        m_schemas->setCurrentIndex(m_schemas->findText(m_dataSet->FilterGroup.Name, Qt::MatchFixedString));
    }
}

void TTfWndForm::keyPressEvent(QKeyEvent* event)
{
    // F10 opens "Правка" while the grid has the focus (and so the menu).
    if (!AnswerMenuKey(this, m_menuBar, *event))
        QWidget::keyPressEvent(event);
}

bool TTfWndForm::event(QEvent* event)
{
    // Another part of the program asks the window to re-read its table.
    if (int(event->type()) == TfRequeryMessage) {
        try {
            if (m_dataSet && m_dataSet->Active())
                m_dataSet->Requery();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        // True ends the handling here; a failed query has been shown and is not passed on to the
        // sender.
        return true;
    }
    if (event->type() == TExternalEvent::EventType) {
        RunExternalEvent(static_cast<TExternalEvent*>(event));
        return true;
    }
    // Coming in front with no control holding its keyboard (what held it
    // went while a box was up), the window is back in its grid, and with it
    // "Правка"; Qt would hand the keyboard to the first tool button.
    if (event->type() == QEvent::WindowActivate && !focusWidget() && m_grid && m_grid->isVisible() &&
        m_grid->isEnabled())
        m_grid->setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(event);
}

void TTfWndForm::ShowCharts()
{
    // A configuration's own chart procedure comes first.
    const QString own = QStringLiteral("CHART_SHOW");
    // A procedure registered under this alias replaces the general chart service entirely.
    if (GlobalBPMan().FindInfo(own)) {
        QString result;
        GlobalBPMan().ExecuteByAlias(own, m_dataSet.get(), result, true, nullptr, nullptr);
        return;
    }
    TService<ITableFormCharts>::Get().ShowTableFormChart(m_grid, m_dataSet.get(), m_info.get(),
                                                         QStringLiteral("bp_charts"), 0, nullptr, QString(), QString());
}

// Runs the description's procedure for an event from outside and acts on its answer: "Ok" closes
// the window, "Cancel" first drops the edited row and then closes, any other text leaves it open.
// When the lock is not obtained, nothing runs.
void TTfWndForm::RunExternalEvent(TExternalEvent* event)
{
    event->accept();
    QString result;
    {
        TLockForm lock(this, false, true);
        if (!lock.Acquired() || !m_info)
            return;
        result = RunExternalEventProcedure(m_externalEventBusy, event, m_info->Events[TfExternalEvent].Text, nullptr,
                                           m_dataSet.get());
    }
    // Closed once the lock is gone: a locked window refuses to close.
    if (result == u"Ok") {
        close();
    } else if (result == u"Cancel") {
        // The edit is cancelled before closing, because CloseQuery would otherwise try to settle
        // the row the procedure wanted dropped.
        try {
            if (m_dataSet)
                m_dataSet->Cancel();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        close();
    }
}

bool TTfWndForm::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the grid when the component has a key handler. The handler gets the key code in
    // a variable it may change; setting it to 0 means that the key is used up, and the grid does
    // not see it.
    if (event->type() == QEvent::KeyPress && m_component && m_component->OnKeyDown) {
        auto* key = static_cast<QKeyEvent*>(event);
        quint16 code = quint16(key->key());
        m_component->OnKeyDown(this, code, int(key->modifiers()));
        if (code == 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The lender of the windows and the openers by kind.

namespace {

// The service through which the rest of the program creates, shows and closes these windows
// without knowing their class. Windows travel as QObject pointers and are cast back here, so a
// pointer to some other object is ignored.
class TTfWindows : public ITfFormWindows {
public:
    void BringForward(QObject* window) override
    {
        if (auto* w = qobject_cast<QWidget*>(window)) {
            if (w->isMinimized())
                w->showNormal();
            w->show();
            w->raise();
            w->activateWindow();
        }
    }
    QObject* CreateWindow(TTfOpening& opening) override
    {
        const bool tree = opening.Tree;
        TTfWndForm* window = tree ? new TTfTreeForm(qobject_cast<QWidget*>(opening.Owner))
                                  : new TTfWndForm(qobject_cast<QWidget*>(opening.Owner));
        // A window that is not modal deletes itself on closing. A modal one must outlive its
        // closing, because ShowWindow is still working with it, and is deleted there.
        window->setAttribute(Qt::WA_DeleteOnClose, !opening.Modal);
        try {
            window->Setup(opening);
            // The tree is built on the grid and data set that Setup has just installed, so it
            // comes second.
            if (tree)
                static_cast<TTfTreeForm*>(window)->SetupTree();
        } catch (...) {
            // A half-built window is deleted here, and its destructor releases a component it had
            // already taken. The exception goes on to the caller.
            delete window;
            throw;
        }
        return window;
    }
    void ShowWindow(QObject* object, bool modal) override
    {
        auto* window = qobject_cast<TTfWndForm*>(object);
        if (!window)
            return;
        if (!modal) {
            // The window state the description keeps: 2 maximised.
            if (window->Info() && window->Info()->WindowState == 2)
                window->showMaximized();
            else
                window->show();
            return;
        }
        // Shown before the window appears, so a modal window opens with its tool panel in place.
        window->ShowToolPanel(true);
        window->setWindowModality(Qt::ApplicationModal);
        // The window may be destroyed while the loop runs. The guard then reads null, and deleting
        // null does nothing.
        QPointer<TTfWndForm> guard(window);
        // A local loop makes the call wait until Closed is emitted. It is connected before the
        // window is shown, so an immediate closing is not missed.
        QEventLoop loop;
        QObject::connect(window, &TTfWndForm::Closed, &loop, &QEventLoop::quit);
        if (OnModal)
            OnModal(window);
        else {
            window->show();
            loop.exec();
        }
        delete guard.data();
    }
    void SetModalMark(QObject* window, bool modal) override
    {
        // Qt does not apply a new modality to a window already on screen, so the mark is changed
        // on a hidden one only.
        if (auto* w = qobject_cast<TTfWndForm*>(window); w && !w->isVisible())
            w->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    void CloseWindow(QObject* window) override
    {
        if (auto* w = qobject_cast<TTfWndForm*>(window)) {
            // Closing by code does not ask the user, though slaves and the closing procedure can
            // still refuse. A window not on screen is deleted outright, and its destructor
            // releases the component.
            w->CloseConfirmed = true;
            if (w->isVisible())
                w->close();
            else
                delete w;
        }
    }
    bool ShowRecordScreenForm(TTfOpening& opening) override
    {
        ITfRecordScreenForm* forms = TService<ITfRecordScreenForm>::Find();
        // There is no table window here, so the component's handler is called with null in its
        // place.
        if (opening.Component && opening.Component->OnCallScrForm()) {
            opening.Component->OnCallScrForm()(nullptr);
            return true;
        }
        if (!forms)
            throw EServiceMissing(ITfRecordScreenForm::ServiceName());
        return forms->Call(*opening.DataSet, *opening.Info);
    }
    bool RunLookup(const TTfLookupRun& run) override { return TService<ITfLookupWindow>::Get().Call(run); }
    // A test's hand on the modal window instead of the event loop.
    std::function<void(TTfWndForm*)> OnModal;
};

TTfWindows g_windows;

// The module types of one login: the form "CFG_USERACCS_M" over his rows.
void ShowModuleTypes(const QString& login)
{
    // The description is loaded into a local copy and narrowed there to one login; the form runs
    // modal, so the copy lives as long as it is needed.
    try {
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(QStringLiteral("CFG_USERACCS_M"), info, false, true, true);
        TRestrictInfo& r = info.Restrict;
        // The description's own key field has priority; LOGIN is the fallback for a blank one.
        if (r.KeyFields[0].trimmed().isEmpty())
            r.KeyFields[0] = QStringLiteral("LOGIN");
        r.KeyVals[0] = login;
        // At least one key field is counted: 0 becomes 1, while 2 stays 2. A single value is
        // given, so only the first key restricts the rows.
        r.NumKeyFields = std::max(1, int(r.NumKeyFields));
        r.NumKeyVals = 1;
        GlobalTfMan().ShowFormModal(nullptr, info, false, QString(), false, TTfOpenCaller::Any);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}
TFunctionHook<IModuleTypesForm> g_moduleTypes(ShowModuleTypes);
TRegistration g_tableFormOpener;
TRegistration g_lookupOpener;
TRegistration g_treeOpener;

// Serves requests for table forms and, through a second registration, for tree forms; CreateWindow
// chooses the window class by the opening. An unknown name and a failed opening both come back as
// a refusal, the first with a message.
TOpenResult OpenTableForm(const TOpenRequest& request, TOpenScope& scope)
{
    const TTfItemPtr item = GlobalTfMan().FindItem(request.Name);
    if (!item)
        return scope.Refused(TfManString(TFS_NoTfInfo).arg(request.Name));
    const bool modal = request.Mode == TOpenMode::Modal;
    // A component that opens its own form is that form's component.
    auto* component = dynamic_cast<TTfCom*>(request.Owner);
    // The window must not belong to its own component, so the component's parent becomes the
    // owner.
    QObject* owner = component ? component->parent() : request.Owner;
    // Tells the form manager that the menu has already checked the rights; other requests carry no
    // such mark.
    const TTfOpenCaller caller = request.RightsChecked ? TTfOpenCaller::CheckedByMenu : TTfOpenCaller::Any;
    if (!GlobalTfMan().OpenForm(owner, item, component, modal, caller))
        return scope.Refused();
    TOpenResult result;
    result.Accepted = true;
    return result;
}

}  // namespace

void SetTfModalHook(std::function<void(TTfWndForm*)> hook)
{
    // While a hook is set, ShowWindow hands modal windows to it and runs no loop. An empty
    // function brings the loop back.
    g_windows.OnModal = std::move(hook);
}

// Has to run before a table form is opened through the services. The registered objects are
// globals of this program part; the opener registrations are kept in globals too, since they hold
// only as long as those objects do.
void RegisterTfWindows()
{
    TService<ITfFormWindows>::Register(&g_windows);
    TService<ITfEventForms>::Register(&g_eventForms);
    TService<IModuleTypesForm>::Register(&g_moduleTypes);
    g_tableFormOpener = RegisterOpener(TWindowKind::TableForm, OpenTableForm);
    // A form whose description has a tree opens as the tree window.
    g_treeOpener = RegisterOpener(TWindowKind::Tree, OpenTableForm);
    g_lookupOpener = RegisterOpener(TWindowKind::Lookup, [](const TOpenRequest& request, TOpenScope& scope) {
        // The data set is made in the scope of the request, which owns it, so it is not deleted
        // here.
        TXTable* dataSet = scope.Make<TXTable>();
        const bool chosen = GlobalTfMan().Lookup(*dataSet, request.Owner, nullptr, nullptr, nullptr, request.Name);
        if (!chosen)
            return scope.Refused();
        TOpenResult result;
        result.Accepted = true;
        return result;
    });
}

// Undoes RegisterTfWindows: assigning an empty registration drops each opener, and the services
// they lead to are withdrawn afterwards, so no request arrives for a service already gone.
void ReleaseTfWindows()
{
    g_lookupOpener = TRegistration();
    g_treeOpener = TRegistration();
    g_tableFormOpener = TRegistration();
    TService<ITfFormWindows>::Unregister(&g_windows);
    TService<ITfEventForms>::Unregister(&g_eventForms);
    TService<IModuleTypesForm>::Unregister(&g_moduleTypes);
}

void TTfWndForm::RepaintGrid()
{
    if (m_grid)
        m_grid->viewport()->update();
}

void TTfWndForm::SetupMarkedRows()
{
    // A list when the form has the marking button of its own (no procedure,
    // no detail form) and the table's key is one field.
    bool wanted = false;
    // A button INSBUTTON with a procedure or a detail form runs that instead and does not count as
    // the marking button.
    for (const auto& button : m_info->ToolBar)
        wanted = wanted || (button->ButtonId.compare(QLatin1String("INSBUTTON"), Qt::CaseInsensitive) == 0 &&
                            button->Action.trimmed().isEmpty() && button->DetailForm.trimmed().isEmpty());
    const QStringList& keys = m_dataSet->GetKeyFields();
    // Rows are remembered by the value of one key field. With a compound key, or without the
    // button, there is no list, and the code elsewhere tests m_insList for null.
    TField* key = wanted && keys.size() == 1 ? m_dataSet->FindField(keys.front()) : nullptr;
    if (!key)
        return;
    m_insList = std::make_unique<TInsList>();
    m_insList->Attach(key);
    m_insList->Repaint = [this] { m_grid->viewport()->update(); };
    // The marked rows take the mark colour over the row colours.
    m_painter->Look.OnRow = [this](TTfCellColors& colors, TDataSet* dataSet, int row) {
        // The conditions are painted first, so what they set besides the background remains; for a
        // marked row only the brush is replaced.
        const bool coloured = PaintCondRowColors(colors, dataSet, row);
        if (m_insList && m_insList->IsRowMarked(row)) {
            colors.Brush = m_insList->MarkColor();
            return true;
        }
        return coloured;
    };
    for (const QString& id : {TfCmd::Mark, TfCmd::UnmarkAll, TfCmd::Colors})
        m_commands.SetState(id, TCommandState{true, true, false, QString()});
    // Mouse marking works on the grid and the list together, so it is attached last; the
    // destructor takes it off before the grid goes.
    m_gridSel = std::make_unique<TGridSel>();
    m_gridSel->Attach(m_grid, m_insList.get());
}

// Colours the rows whose archive status is set and offers the choice of colours. Without a status
// field in the description, or in the data set, nothing is changed. The stored colour is read only
// when there is a configuration operator to read it for.
void TTfWndForm::SetupArchiveSupport()
{
    const TTblField* described = m_dataSet->GetTblInfo() ? ArchiveStatusField(*m_dataSet->GetTblInfo()) : nullptr;
    const TField* status = described ? m_dataSet->FindField(described->FieldName) : nullptr;
    if (!status)
        return;
    m_archive = std::make_unique<TArchiveSupport>(m_dataSet.get());
    if (TService<IConfigOperator>::Find()) {
        try {
            TDescript* color = &StatusKodColorDescript();
            ReadColorParams(&m_archive->ArchiveColor, &color, 1, QStringLiteral("Y"));
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    m_archive->MarkedRows = m_insList.get();
    // Painted by the row's place: the cursor stays where it is.
    m_painter->Look.OnRow = [this, status](TTfCellColors& colors, TDataSet* dataSet, int row) {
        // Three layers in rising priority: the colouring conditions, the archive colour, the mark.
        // A marked archive row therefore shows the mark colour.
        const bool coloured = PaintCondRowColors(colors, dataSet, row);
        if (m_insList && m_insList->IsRowMarked(row)) {
            colors.Brush = m_insList->MarkColor();
            return true;
        }
        // A null status counts as not archived, like 0; any other number takes the archive colour.
        const QVariant value = dataSet->ViewCell(row, status);
        if (!value.isNull() && value.toLongLong() != 0) {
            colors.Brush = m_archive->ArchiveColor;
            return true;
        }
        return coloured;
    };
    m_commands.SetState(TfCmd::Colors, TCommandState{true, true, false, QString()});
}

void TTfWndForm::RunFileCommand()
{
    RunGridFileCommand(*m_dataSet, m_grid, m_readOnly);
}

TDataSet* TTfWndForm::ShownDataSet() const { return m_dataSet.get(); }

void TTfWndForm::RefreshByMenu() { RunCommand(TfCmd::Refresh); }
