/*
 * Builds the windows that show a query's rows in a grid: a result window, a modal variant and a
 * lookup window for choosing a row. The logic object holds the query, the columns and the command
 * states; the window hands it callbacks in the constructor and draws what it reports. A click,
 * menu item or shortcut goes through RunCommand to the logic, which can hand window work back
 * through WindowCommand. Create or CreateLookup must follow construction, since the grid has no
 * data set before. At the end an adapter registers these windows as services.
 */
#include "querieswin/QueryForm.h"

#include "common/MessageBox.h"
#include "commonwin/Clipboard.h"
#include "commonwin/Glyphs.h"
#include "commonwin/KeyboardPopup.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WindowPlacement.h"
#include "configbase/TfInfoBase.h"
#include "controls/DBTreeView.h"
#include "controls/GridFacts.h"
#include "controls/MarkedRows.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "tableforms/InsList.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowServices.h"
#include "querieswin/QuerySmallWindows.h"
#include "tables/ContextHelp.h"
#include "tables/DataSetTools.h"
#include "tables/TfEventProcedures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* s)
{
    return QString::fromUtf8(s);
}

// Errors of a command are shown; a silent abort says nothing.
template <class F>
void Guarded(QWidget* owner, F step)
{
    // The EAbort handler stands first because the first matching one wins. Errors stop here, as Qt
    // does not support exceptions passing from an event handler into its event loop; anything not
    // derived from std::exception still goes through.
    try {
        step();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(owner, &e);
    }
}

// The rows read again leave the grid on its first column: the column the
// user works in stays selected over a command.
class TKeepColumn {
public:
    // The position is taken when the guard is made, so the guard has to be declared before the
    // command runs. It is a column number, not a field.
    explicit TKeepColumn(TXCustomDBGrid* grid) : m_grid(grid), m_column(grid->GetSelectedIndex()) {}
    ~TKeepColumn()
    {
        // The QPointer turns null if the grid was destroyed meanwhile. A negative column means
        // there is nothing to go back to.
        if (m_grid && m_column >= 0 && m_grid->GetSelectedIndex() != m_column)
            m_grid->SetSelectedIndex(m_column);
    }

private:
    QPointer<TXCustomDBGrid> m_grid;
    int m_column;
};

}  // namespace

// ---------------------------------------------------------------- result window

TQueryForm::TQueryForm(std::shared_ptr<TQueryInfo> source, QWidget* owner)
    : TQueryForm(std::move(source), nullptr, owner)
{
}

// The shorter constructor comes here with no lookup data set. The callbacks go in before
// BuildDesign makes the widgets; they read Grid, NotFound and the status panels when called, so
// nothing may trigger them until BuildDesign is done.
TQueryForm::TQueryForm(std::shared_ptr<TQueryInfo> source, TDataSet* lookupDataSet, QWidget* owner)
    : QDialog(owner, Qt::Window), m_logic(std::make_unique<TQueryFormLogic>(std::move(source), lookupDataSet))
{
    setObjectName(QStringLiteral("QueryForm"));
    // Closing leaves the object alive, so a caller can still read it or show it again; closeEvent
    // arranges the deletion of a catalogued window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(760, 480);
    m_logic->Window = this;
    m_logic->SelectedField = [this] { return Grid->GetSelectedField(); };
    m_logic->SelectedColumn = [this] { return ColumnDesc(Grid->GetSelectedIndex()); };
    // Accepting means look the value up and the dialog's Ignore code means ignore; any other
    // result counts as cancel. One dialog is reused, so its text and button state are set before
    // it runs.
    m_logic->AskNotFound = [this](const QString& message, bool ignoreAllowed) {
        NotFound->MsgText->setText(message);
        NotFound->IgnoreBtn->setEnabled(ignoreAllowed);
        const int r = ExecModal(*NotFound);
        return r == QDialog::Accepted ? TNotFoundAnswer::Lookup
               : r == TfrmNotFound::Ignore ? TNotFoundAnswer::Ignore
                                           : TNotFoundAnswer::Cancel;
    };
    m_logic->ShowTotals = [this](const QStringList& lines, const QString& panel) {
        TfrmItog totals(this);
        totals.List->addItems(lines);
        totals.pnSum->setText(panel);
        ExecModal(totals);
    };
    m_logic->ShowStatus = [this](const QString& p0, const QString& p1) {
        StatusPanel0->setText(p0);
        StatusPanel1->setText(p1);
    };
    m_logic->ColumnsChanged = [this] { BuildGridColumns(); };
    m_logic->IncrementalChanged = [this] { IncrementalChanged(); };
    m_logic->WindowCommand = [this](const QString& id) { WindowCommand(id); };
    // The order matters: BuildCommands looks up the tool buttons that BuildDesign put into
    // m_buttons and fills the EditMenu made there.
    BuildDesign();
    BuildCommands();
}

TQueryForm::~TQueryForm()
{
    // The child widgets are destroyed by the QWidget base, after this body and the members. The
    // grid therefore lets go of the data set before the logic goes, or it could keep a pointer to
    // a query that no longer exists.
    if (Grid)
        Grid->SetDataSet(nullptr);
    m_logic.reset();
}

// Puts the window together from top to bottom: menu bar, speed panel, splitter with tree and grid,
// status bar. The tool buttons get no action yet; m_buttons keeps them by object name for
// BuildCommands.
void TQueryForm::BuildDesign()
{
    setWindowIcon(LoadTableFormIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    EditMenu = MainMenu1->addMenu(QStringLiteral("Правка"));
    layout->setMenuBar(MainMenu1);
    // The window's own menu stands in its own bar: the main window it would
    // merge into holds no menu of a window in front.

    SpeedPanel = new QWidget(this);
    SpeedPanel->setObjectName(QStringLiteral("SpeedPanel"));
    SpeedPanel->setFixedHeight(42);
    // One small font for the whole panel: its buttons take it over.
    QFont small = SpeedPanel->font();
    small.setPixelSize(10);
    SpeedPanel->setFont(small);
    auto* speed = new QHBoxLayout(SpeedPanel);
    speed->setContentsMargins(2, 2, 2, 2);
    speed->setSpacing(0);
    auto* mPanel = new QWidget(SpeedPanel);
    mPanel->setObjectName(QStringLiteral("MPanel"));
    auto* m = new QHBoxLayout(mPanel);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(1);
    // Table rows without a button name have no place on the panel. btHelp and btExit are passed
    // over because they go to the exit panel below, to the right of UserPanel.
    for (const TQueryFormCommand& row : QueryFormCommands()) {
        if (!*row.Button || QString::fromUtf8(row.Button) == u"btHelp" || QString::fromUtf8(row.Button) == u"btExit")
            continue;
        auto* b = new QToolButton(mPanel);
        b->setObjectName(Text(row.Button));
        // Line ends become plain newlines and bars are dropped: "Fi|nd\r\nnext" is shown as "Find"
        // above "next".
        b->setText(Text(row.ButtonText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(u'|'));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setFixedHeight(36);
        m->addWidget(b);
        m_buttons.insert(b->objectName(), b);
    }
    speed->addWidget(mPanel);
    UserPanel = new QWidget(SpeedPanel);
    UserPanel->setObjectName(QStringLiteral("UserPanel"));
    // The stretch factor gives UserPanel the spare width, which pushes the exit panel to the right
    // edge.
    speed->addWidget(UserPanel, 1);
    m_exitPanel = new QWidget(SpeedPanel);
    m_exitPanel->setObjectName(QStringLiteral("ExitPanel"));
    auto* e = new QHBoxLayout(m_exitPanel);
    e->setContentsMargins(0, 0, 0, 0);
    for (const char* name : {"btHelp", "btExit"}) {
        auto* b = new QToolButton(m_exitPanel);
        b->setObjectName(Text(name));
        b->setText(name == std::string("btHelp") ? QStringLiteral("Справка") : QStringLiteral("Закрыть\nформу"));
        b->setAutoRaise(true);
        b->setFixedHeight(36);
        e->addWidget(b);
        m_buttons.insert(b->objectName(), b);
    }
    speed->addWidget(m_exitPanel);
    layout->addWidget(SpeedPanel);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    TV = new TDBTreeView(m_splitter);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree stays hidden unless SetupTree finds that the query asks for one.
    TV->hide();
    Grid = new TQueryGrid(m_splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Editing is left out of the options; BuildGridColumns and IncrementalChanged add dgEditing
    // when the logic allows it.
    Grid->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                     dgCancelOnExit);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->installEventFilter(this);
    // Index 1 is the grid, made after the tree: it takes the extra width when the window grows.
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setFixedWidth(100);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setFixedWidth(250);
    StatusBar->addWidget(StatusPanel0);
    StatusBar->addWidget(StatusPanel1);
    layout->addWidget(StatusBar);

    NotFound = new TfrmNotFound(this);

    Grid->OnTitleClick = [this](QObject*, TXColumn* column, Qt::KeyboardModifiers modifiers) {
        TitleClicked(column, modifiers);
    };
    // Qt's table view keeps its corner button as a direct child, and a click on it selects all
    // cells. Its connections are cut so that the click can sort instead.
    if (auto* corner = Grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->disconnect();
        connect(corner, &QAbstractButton::clicked, this,
                [this] { IndicatorClicked(QApplication::keyboardModifiers()); });
    }
    Grid->OnColumnMoved = [this](QObject*, int from, int to) {
        // The description's order follows, for this window and the next:
        // the moved column takes the place of the one it was dropped on
        // (hidden columns between them keep theirs).
        TTfColumn* moved = ColumnDesc(to);
        // The column already stands at its new place here. Dragged from 1 to 3, it is at 3 and the
        // one it was dropped on has slid to 2, hence to - 1; dragged from 3 to 1, that one has
        // slid to 2, hence to + 1.
        TTfColumn* displaced = ColumnDesc(from < to ? to - 1 : to + 1);
        const int f = moved ? m_logic->Info().Columns.IndexOf(moved) : -1;
        const int t = displaced ? m_logic->Info().Columns.IndexOf(displaced) : -1;
        // Both must be found: a column without a description gives -1, and the description's order
        // stays as it was.
        if (f >= 0 && t >= 0)
            m_logic->MoveColumn(f, t);
    };
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The cast is made when the menu is asked for, because during this constructor the object
        // is not yet a lookup window. A lookup window shows PopupMenu2 whether or not the search
        // is on.
        QMenu* menu = m_logic->IncrementalOn() ? PopupMenu3 : PopupMenu1;
        if (auto* lookup = qobject_cast<TQueryLookupForm*>(this))
            menu = lookup->PopupMenu2;
        menu->popup(Grid->viewport()->mapToGlobal(at));
    });
    // In a lookup a double click chooses the row; elsewhere it runs ScrForm, provided the
    // component has a handler for it.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (auto* lookup = qobject_cast<TQueryLookupForm*>(this))
            lookup->Choose();
        else if (m_logic->Component() && m_logic->Component()->OnCallScrForm)
            RunCommand(QfCmd::ScrForm);
    });
}

// Makes a QAction for every row of the command table and leads shortcut, tool button and menu item
// to RunCommand with the row's id. State flows the other way: the registry's StateChanged goes
// through ApplyCommandState to the action and its button.
void TQueryForm::BuildCommands()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    TCommandRegistry& commands = m_logic->Commands();
    for (const TQueryFormCommand& row : QueryFormCommands()) {
        const QString id = Text(row.Id);
        auto* action = new QAction(Text(row.Caption), this);
        action->setObjectName(id);
        // Cancel gets no shortcut: Esc is handled in GridKey, where the incremental search needs
        // it too, and a shortcut would take the key before the grid saw it. The other actions are
        // added to the window itself, so their keys do not depend on a visible menu.
        if (*row.Shortcut && id != QfCmd::Cancel) {
            action->setShortcut(QKeySequence(Text(row.Shortcut)));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        m_actions.insert(id, action);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        if (QToolButton* b = m_buttons.value(Text(row.Button))) {
            connect(b, &QToolButton::clicked, this, [this, id] { RunCommand(id); });
            b->setToolTip(Text(row.Caption).remove(u'&'));
        }
        // The signal reports changes, so the starting state has to be read once here.
        ApplyCommandState(id);
    }
    connect(&commands, &TCommandRegistry::StateChanged, this, [this](const QString& id) { ApplyCommandState(id); });
    // Both menus hold the same QAction objects, so a state change shows in both without further
    // work. PopupMenu3, shown during the incremental search, gets none of the row items below.
    for (const QString& id : {QfCmd::Lookup, QfCmd::Find, QfCmd::FindNext, QfCmd::FindIncr, QfCmd::Totals,
                              QfCmd::Filter}) {
        PopupMenu1->addAction(m_actions.value(id));
        PopupMenu3->addAction(m_actions.value(id));
    }
    PopupMenu1->addSeparator();
    // The row items of the pop-up menu have captions of their own; they give
    // the commands of the main-menu items and follow their state.
    const struct {
        const QString& Command;
        const char* Name;
        const char* Caption;
    } rowItems[] = {{QfCmd::Insert, "nIns", "Вставить строку"},
                    {QfCmd::Delete, "nDel", "Удалить строку"},
                    {QfCmd::Post, "nPost", "Записать"},
                    {QfCmd::Cancel, "nEsc", "Отменить"}};
    for (const auto& row : rowItems) {
        QAction* command = m_actions.value(row.Command);
        // The key is written into the text after a tab, which Qt menus show in the shortcut
        // column. A real shortcut on this item would bind the same key a second time and make it
        // ambiguous.
        QString caption = Text(row.Caption);
        if (!command->shortcut().isEmpty())
            caption += u'\t' + command->shortcut().toString(QKeySequence::NativeText);
        else if (row.Command == QfCmd::Cancel)
            caption += QStringLiteral("\tEsc");  // the grid's key, see GridKey
        QAction* item = PopupMenu1->addAction(caption);
        item->setObjectName(Text(row.Name));
        // A copy for the lambda: row refers to a local array that is gone by the time the item is
        // clicked.
        const QString id = row.Command;
        connect(item, &QAction::triggered, this, [this, id] { RunCommand(id); });
        // A change of the command emits changed, which copies its state to the item. The call
        // after connect sets the starting state.
        const auto follow = [item, command] {
            item->setEnabled(command->isEnabled());
            item->setVisible(command->isVisible());
        };
        connect(command, &QAction::changed, item, follow);
        follow();
    }
    PopupMenu1->addAction(m_actions.value(QfCmd::Refresh));
    // The "Правка" menu; "&Записать" and "&Отменить" are not shown there,
    // their keys work through the window.
    for (const QString& id : {QfCmd::Insert, QfCmd::Delete, QfCmd::Copy, QfCmd::Paste, QfCmd::Print, QfCmd::Excel,
                              QfCmd::ScrForm})
        EditMenu->addAction(m_actions.value(id));
    // Opened by F10 and closed by Esc, it gives the keyboard back to the grid.
    KeyboardBackFromWindowMenu(MainMenu1, EditMenu, [this]() -> QWidget* { return Grid; });
}

void TQueryForm::keyPressEvent(QKeyEvent* event)
{
    // F10 opens "Правка", Shift+F10 the focused control's pop-up.
    if (!AnswerMenuKey(this, MainMenu1, *event))
        QDialog::keyPressEvent(event);
}

// Action and button are updated separately, because the button was made apart from the action and
// does not follow it. The table gives the button's name for the id.
void TQueryForm::ApplyCommandState(const QString& id)
{
    const TCommandState state = m_logic->Commands().State(id);
    if (QAction* a = m_actions.value(id))
        a->setEnabled(state.Enabled);
    for (const TQueryFormCommand& row : QueryFormCommands())
        if (Text(row.Id) == id)
            if (QToolButton* b = m_buttons.value(Text(row.Button)))
                b->setEnabled(state.Enabled);
}

// The common way in for shortcuts, buttons, menu items and the Cancel of GridKey. The state is
// checked here too, because some callers, such as the items of PopupMenu2, are not disabled along
// with their command.
void TQueryForm::RunCommand(const QString& id)
{
    if (!m_logic->Commands().State(id).Enabled)
        return;
    // Lives to the end of the method, so the column is put back after the command, also when an
    // error was shown.
    TKeepColumn keep(Grid);
    Guarded(this, [&] { m_logic->RunCommand(id); });
    Grid->viewport()->update();
}

// Does the commands that need the grid, the clipboard, printing or help; the logic calls it
// through the hook set in the constructor. An id that is not listed does nothing.
void TQueryForm::WindowCommand(const QString& id)
{
    if (id == QfCmd::Copy) {
        // CellText is also the grid's text hook, so the copied text is the one the cell shows and
        // not the raw value. Without a selected field the clipboard stays as it is.
        if (TField* f = Grid->GetSelectedField())
            CopyTextToClipboard(m_logic->CellText(f, f->Value()));
    } else if (id == QfCmd::Paste) {
        m_logic->Paste(QApplication::clipboard()->text());
    } else if (id == QfCmd::Exit) {
        close();
    } else if (id == QfCmd::Print) {
        // The first way that applies wins: the component's own handler, then the standard report
        // if the query names no templates (blanks count as none), else the print menu.
        if (m_logic->Component() && m_logic->Component()->OnPrintClick)
            m_logic->Component()->OnPrintClick(this);
        else if (PrintTemplates().trimmed().isEmpty())
            PrintStandardReport(windowTitle());
        else
            TService<IGridPrintMenu>::Get().Call(this, 1, QStringLiteral("Стандартный отчет по запросной форме"));
    } else if (id == QfCmd::Excel) {
        // The guard lasts for the whole branch, so it covers both the export and the message about
        // its failure. An Exception ends here; other errors rise to the caller.
        TLocal_DisableControls off(Query());
        try {
            TService<IGridExcelExport>::Get().Call(*this, windowTitle());
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
    } else if (id == QfCmd::Help) {
        ShowContextHelp(kHelpStoredQuery, m_logic->Component() ? m_logic->Component()->QueryAlias() : QString(),
                        false, false);
    }
}

// The logic goes first, because the data set, columns and caption used below come from it. The
// data set is attached before the columns are built on its fields, and the kept placement comes
// last so that it wins over the size set in the constructor.
void TQueryForm::Create()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A guard instead of a call at the end: the cursor is restored also when a step below throws.
    // Qt stacks override cursors, so the set needs its matching restore.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_logic->Create();
    if (m_logic->Component())
        m_logic->Component()->PopupMenu = PopupMenu1;
    // ScrForm joins the pop-up menus if the component has a handler for it, which is asked here,
    // after the logic's Create. The "Правка" menu holds it in any case.
    if (m_logic->Component() && m_logic->Component()->OnCallScrForm)
        for (QMenu* menu : {PopupMenu1, PopupMenu3})
            menu->addAction(m_actions.value(QfCmd::ScrForm));
    Grid->SetDataSet(Query());
    PaintMarkedRows();
    m_painter.Attach(Grid);
    Grid->CellTextHook = [this](const TField* field, const QVariant& value) { return m_logic->CellText(field, value); };
    BuildGridColumns();
    BuildToolButtons();
    setWindowTitle(m_logic->Caption());
    SetupTree();
    WireEvents();
    if (PlacementKept())
        RestoreWindowPlacement(this, PlacementName());
}

// Installs the painter's row hook. It asks MarkedRowColor while painting, so marks set later need
// a repaint but no new hook. For an unmarked row it returns false and leaves the colours
// untouched.
void TQueryForm::PaintMarkedRows()
{
    m_painter.Look.OnRow = [this](TTfCellColors& colors, TDataSet*, int row) {
        const QColor c = MarkedRowColor(row);
        if (!c.isValid())
            return false;
        // Red goes into the lowest byte, then green, then blue: (255, 128, 0) gives 255 + 128 *
        // 256 = 33023, or 0x0080FF.
        colors.Font = TTfColor(c.red()) | TTfColor(c.green()) << 8 | TTfColor(c.blue()) << 16;
        return true;
    };
}

QString TQueryForm::PlacementName() const
{
    return m_logic->Info().Alias;
}

// Passes the grid's events on to the component. The row and cell handlers are tested when the
// event comes, so they may be set after this call; OnCalcFields is tested once, here. The
// component is captured as a plain pointer and has to outlive these events. A lookup window gets
// none of them.
void TQueryForm::WireEvents()
{
    TQueryCom* com = m_logic->Component();
    // A Qt view gets a new selection model with a new model, and this connection is to the present
    // one; hence the data set is attached to the grid before this method runs.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current) {
                if (!m_logic->LookupMode())
                    Guarded(this, [&] { m_logic->ColumnEntered(ColumnDesc(current.column())); });
            });
    if (!com || m_logic->LookupMode())
        return;
    Grid->OnRowChanged = [com](QObject* sender) {
        if (com->OnRowChanged)
            com->OnRowChanged(sender);
    };
    Grid->BeforeEditCell = [com](QObject* sender) {
        if (com->BeforeEditCell)
            com->BeforeEditCell(sender);
    };
    Grid->AfterEditCell = [com](QObject* sender) {
        if (com->AfterEditCell)
            com->AfterEditCell(sender);
    };
    if (com->OnCalcFields)
        Query()->OnCalcFields = [com](TDataSet* ds) { com->OnCalcFields(ds); };
}

// Undoes the packing of PaintMarkedRows: 0x0080FF gives red 255, green 128, blue 0. An invalid
// colour stands for "not marked", which is also the answer in a window without a mark list.
QColor TQueryForm::MarkedRowColor(int row) const
{
    if (!m_insList || !m_insList->IsRowMarked(row))
        return QColor();
    const quint32 c = m_insList->MarkColor();
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Runs on creation and again when the logic reports changed columns. The old columns are cleared,
// so a TXColumn pointer must not be kept across a call.
void TQueryForm::BuildGridColumns()
{
    TPreXDBGridColumns& columns = Grid->Columns();
    columns.BeginUpdate();
    // Customised first: the switch itself makes a column per field.
    columns.SetState(csCustomized);
    columns.Clear();
    for (const TQueryColumn& c : m_logic->Columns()) {
        TXColumn* x = columns.Add();
        x->SetField(c.Field);
        x->CanClick = true;
        x->Title().SetCaption(c.Title);
        // Title alignment 1 is left, 2 centre and 3 right; any other value falls back to left.
        x->Title().SetAlignment(c.TitleAlignment == 1 ? taLeftJustify
                                : c.TitleAlignment == 2 ? taCenter
                                : c.TitleAlignment == 3 ? taRightJustify
                                                        : taLeftJustify);
        if (c.ReadOnly)
            x->SetReadOnly(true);
        // A negative alignment means not set, and the column keeps the one it has.
        if (c.Alignment >= 0)
            x->SetAlignment(TColumnAlignment(c.Alignment));
        // The width is given in characters and turned into pixels by the width of "0", plus 4: 10
        // characters at 7 pixels give 74. Without a positive width the column keeps its own.
        if (c.Desc && c.Desc->Width > 0)
            x->SetWidth(c.Desc->Width * Grid->fontMetrics().horizontalAdvance(u'0') + 4);
        x->EditMask = c.EditMask;
        // The tag is the column's place in the logic's list, got by subtracting pointers, so the
        // list must lie in one block and c must be a reference into it. ColumnDesc finds the
        // description by this number.
        x->Tag = int(&c - m_logic->Columns().data());
    }
    columns.EndUpdate();
    Grid->SetFixedColumns(m_logic->Info().FixedColumns);
    // dgEditing is taken out first and put back if the logic allows editing, and ReadOnly is kept
    // in step with it.
    TDBGridOptions options = Grid->Options() & ~dgEditing;
    if (m_logic->GridEditing())
        options |= dgEditing;
    Grid->SetOptions(options);
    Grid->ReadOnly = !m_logic->GridEditing();
    Grid->LayoutChanged();
}

// Takes a position in the grid, which can differ from the place in the logic's list once a column
// has been dragged: if grid column 0 has Tag 2, the third entry's description is returned. A
// position or tag out of range gives null, and so does an entry without a description.
TTfColumn* TQueryForm::ColumnDesc(int column) const
{
    const auto& columns = m_logic->Columns();
    if (column < 0 || column >= Grid->Columns().Count())
        return nullptr;
    const int tag = Grid->Columns().Items(column)->Tag;
    return tag >= 0 && tag < int(columns.size()) ? columns[size_t(tag)].Desc : nullptr;
}

std::vector<TGridColumnFacts> TQueryForm::GridColumns() const
{
    std::vector<TGridColumnFacts> facts = GridColumnFacts(*Grid);
    // The query's column descriptions stand for the table-form columns.
    for (size_t i = 0; i < facts.size(); ++i)
        facts[i].TfColumn = ColumnDesc(int(i));
    return facts;
}

// Group and alias are joined with a dot; if either is missing the alias alone is returned, which
// may be empty.
QString TQueryForm::GridSourceName() const
{
    const TQueryInfo& info = m_logic->Info();
    if (info.Alias.isEmpty() || info.Group.isEmpty())
        return info.Alias;
    return info.Group + u'.' + info.Alias;
}

QString TQueryForm::PrintAlias() const
{
    return m_logic->Info().Alias;
}

QString TQueryForm::PrintTemplates() const
{
    return m_logic->Info().ReportTemplates;
}

// CheckBrowseMode settles a pending edit, as in the VCL data set. True means that the set is back
// in browse state; without a data set the answer is false.
bool TQueryForm::EndGridEdit()
{
    TDataSet* query = Query();
    if (!query)
        return false;
    query->CheckBrowseMode();
    return query->State() == dsBrowse;
}

void TQueryForm::PrintStandardReport(const QString& caption)
{
    TService<ITfGridReport>::Get().Call(this, caption);
}

// Excel is the one kind offered, and it follows the command's state, so the answer agrees with the
// menu and the tool button.
bool TQueryForm::GridMayExport(TfExportKind kind) const
{
    if (kind != TfExportKind::Excel)
        return false;
    return m_logic->Commands().State(QfCmd::Excel).Enabled;
}

// Makes the query's own buttons on UserPanel, which has no layout, so they are placed by hand: 32
// wide, from 2 on. Two buttons stand at 2 and 34, left ends at 66 and the panel asks for 68. A
// hidden button still takes its place.
void TQueryForm::BuildToolButtons()
{
    if (m_logic->LookupMode())
        return;
    int left = 2;
    for (const auto& itemPtr : m_logic->Info().ToolBar) {
        TTfToolItem* item = itemPtr.get();
        bool ok = false;
        const int id = item->ButtonId.toInt(&ok);
        // The button's name and Tag are made from the number, so an id that is no number throws
        // and ends Create.
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(item->ButtonId));
        auto* b = new QToolButton(UserPanel);
        b->setAutoRaise(true);
        b->setObjectName(QStringLiteral("Tool%1Btn").arg(id));
        b->setProperty("Tag", id);
        b->setToolTip(item->Hint);
        QPixmap picture;
        if (!item->Glyph.isEmpty() && picture.loadFromData(item->Glyph)) {
            // The picture is a strip of frames side by side, and the first one is used: 32 pixels
            // with a count of 2 give 16. A count of 0 is taken as 1, which avoids a division by
            // zero.
            const int count = std::max(1, int(item->GlyphCount));
            b->setIcon(QIcon(picture.copy(0, 0, picture.width() / count, picture.height())));
        } else {
            // Without a picture that loads, the first two characters of the hint stand on the
            // button, or the id if there is no hint.
            b->setText(item->Hint.isEmpty() ? QString::number(id) : item->Hint.left(2));
        }
        b->setGeometry(left, 2, 32, 32);
        b->setVisible(!item->Hidden);
        left += b->width();
        // The component's handler runs before the item's action, and an error in it keeps the
        // action from running. The item is a plain pointer into the query's description, which has
        // to live as long as the button.
        connect(b, &QToolButton::clicked, this, [this, item, b] {
            Guarded(this, [&] {
                TQueryCom* com = m_logic->Component();
                if (com && com->OnCustButtonClick)
                    com->OnCustButtonClick(b);
                if (item->Action.trimmed().isEmpty())
                    return;
                TLocal_DisableControls off(Query());
                TTfEventRun run;
                run.Control = b;
                TService<ITfEventProcedures>::Get().RunTfEventProcedure(item->Action, Query(), run);
            });
        });
        m_toolButtons.push_back(b);
    }
    // The panel's width comes from the layout: keep room for every button.
    if (!m_toolButtons.empty())
        UserPanel->setMinimumWidth(left + 2);
}

// Goes by the Tag set in BuildToolButtons. Null means no such button, as in a lookup window, where
// none are made.
QToolButton* TQueryForm::ToolButton(int id) const
{
    for (QToolButton* b : m_toolButtons)
        if (b->property("Tag").toInt() == id)
            return b;
    return nullptr;
}

// Prepares the tree without reading its nodes; ShowTree does that when the window is first shown.
void TQueryForm::SetupTree()
{
    const TQueryInfo& info = m_logic->Info();
    if (!info.DrawTree)
        return;
    TV->show();
    // The tree gets 180 and the grid the rest, but at least 200: a width of 760 gives 580, a width
    // of 300 gives 200.
    m_splitter->setSizes({180, std::max(200, width() - 180)});
    TGroupTree& tree = TV->Tree;
    tree.DataSet = Query();
    // The description counts fields from 1 and the tree from 0, so field 1 becomes 0. The cast
    // makes 255 of a 0.
    tree.KeyFieldNo = uint8_t(info.KeyField - 1);
    tree.GroupFieldNo = uint8_t(info.GroupField - 1);
    tree.TextFieldNo = uint8_t(info.DisplayField - 1);
    tree.Caption1 = info.Heading1;
    tree.Caption2 = info.Heading2;
    tree.TopGroupText = info.TopGroupCode;
    tree.Separator = info.DesignationSeparator;
    tree.SQL = info.TreeQuery;
    tree.AutoFilter = false;
    // Has to come before the connection below, because it gives the view the selection model whose
    // signal is used there.
    TV->setModel(&tree);
    connect(TV->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        TGroupNode* node = TV->NodeOf(index);
        if (!node)
            return;
        const TGroupTree& tree = TV->Tree;
        // The first heading gives an empty code, the second the top group's text, and a node with
        // a record that record's key. A node that is none of these leaves the code empty.
        QString code;
        if (node->Text == tree.Caption1)
            code.clear();
        else if (node->Text == tree.Caption2)
            code = tree.TopGroupText;
        else if (node->Record)
            code = node->Record->Key;
        Guarded(this, [&] { m_logic->SetTreeCode(code); });
    });
}

// The nodes come from the rows of the data set, or from the tree's own query if the description
// has one. The second top node is opened out and the first made current, which reaches the handler
// of SetupTree and so sets the starting code.
void TQueryForm::ShowTree()
{
    if (!m_logic->Info().DrawTree)
        return;
    if (m_logic->Info().TreeQuery.trimmed().isEmpty())
        TV->BuildTreeFromDataSet();
    else
        TV->BuildTree();
    TV->collapseAll();
    if (TV->Tree.TopNodes().size() > 1)
        TV->expand(TV->IndexOf(TV->Tree.TopNodes()[1]));
    if (!TV->Tree.TopNodes().empty())
        TV->setCurrentIndex(TV->IndexOf(TV->Tree.TopNodes()[0]));
}

void TQueryForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Qt sends a show event again after the window was hidden; the flag keeps the tree from being
    // rebuilt and its current node from being lost. It is set before ShowTree, so a failed build
    // is not tried again.
    m_shown = true;
    Guarded(this, [&] { ShowTree(); });
}

// The order is fixed: the component may refuse first, then the updates are applied, then the
// component hears of the close, and after that the catalogue entry and the placement are dealt
// with. An error while applying is shown and the close goes on.
void TQueryForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    TQueryCom* com = m_logic->Component();
    if (com && com->OnFormCloseQuery)
        com->OnFormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    try {
        m_logic->ApplyUpdates();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    if (com && com->OnFormClose && Query()->Active())
        com->OnFormClose(this);
    // The catalogue's open window goes on close; a window someone else
    // holds stays theirs.
    const bool catalogued = m_logic->Source()->ResultWindow == this;
    if (catalogued)
        m_logic->Source()->ResultWindow = nullptr;
    if (PlacementKept())
        SaveWindowPlacement(this, PlacementName());
    QDialog::closeEvent(event);
    // WA_DeleteOnClose is off, so a catalogued window is freed here, through the event loop
    // because its own close event is still running. A modal window is left to the code that runs
    // it.
    if (catalogued && !isModal())
        deleteLater();
}

// In a lookup a plain click sorts; in the other windows Shift has to be held, and a click without
// it does nothing here.
void TQueryForm::TitleClicked(TXColumn* column, Qt::KeyboardModifiers modifiers)
{
    const bool lookup = m_logic->LookupMode();
    if (!column || (!lookup && !(modifiers & Qt::ShiftModifier)))
        return;
    Guarded(this, [&] { m_logic->SortBy(column->GetField()); });
    Grid->ClearSortMarks();
}

// The corner passes null to SortBy where a title passes its field. The Shift rule is the same as
// for titles.
void TQueryForm::IndicatorClicked(Qt::KeyboardModifiers modifiers)
{
    if (!m_logic->LookupMode() && !(modifiers & Qt::ShiftModifier))
        return;
    Guarded(this, [&] { m_logic->SortBy(nullptr); });
}

// The logic calls this through its hook. The right to edit may have changed, so dgEditing and
// ReadOnly are set afresh; the columns stay, unlike in BuildGridColumns.
void TQueryForm::IncrementalChanged()
{
    TKeepColumn keep(Grid);
    TDBGridOptions options = Grid->Options() & ~dgEditing;
    if (m_logic->GridEditing())
        options |= dgEditing;
    Grid->SetOptions(options);
    Grid->ReadOnly = !m_logic->GridEditing();
}

// The filter sees a key press before the grid does. True stops the key there; false lets the grid
// handle it in its own way.
bool TQueryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        GridKey(key, handled);
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}

void TQueryForm::GridKey(QKeyEvent* event, bool& handled)
{
    if (m_logic->Component() && m_logic->Component()->OnKeyDown) {
        quint16 key = quint16(event->key());
        m_logic->Component()->OnKeyDown(this, key, int(event->modifiers()));
        if (key == 0) {
            handled = true;
            return;
        }
    }
    if (!m_logic->IncrementalOn()) {
        // Outside the incremental search Esc is the pop-up menu's "Отменить":
        // the pending changes go; with nothing to cancel it goes on as before.
        QAction* cancel = m_actions.value(QfCmd::Cancel);
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cancel
            && cancel->isEnabled()) {
            RunCommand(QfCmd::Cancel);
            handled = true;
        }
        return;
    }
    // Enter, Esc and Backspace become the characters 13, 27 and 8. Other keys count if their text
    // is printable; an arrow key has no text, so ch stays null and the key goes on to the grid.
    QChar ch;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ch = QChar(13);
    else if (event->key() == Qt::Key_Escape)
        ch = QChar(27);
    else if (event->key() == Qt::Key_Backspace)
        ch = QChar(8);
    else if (!event->text().isEmpty() && event->text().at(0).isPrint())
        ch = event->text().at(0);
    if (ch.isNull())
        return;
    TKeepColumn keep(Grid);
    Guarded(this, [&] { m_logic->IncrementalKey(ch); });
    handled = true;
}

// ---------------------------------------------------------------- modal window

TQueryModalForm::TQueryModalForm(std::shared_ptr<TQueryInfo> source, QWidget* owner)
    : TQueryModalForm(std::move(source), nullptr, owner)
{
}

TQueryModalForm::TQueryModalForm(std::shared_ptr<TQueryInfo> source, TDataSet* lookupDataSet, QWidget* owner)
    : TQueryForm(std::move(source), lookupDataSet, owner)
{
    setObjectName(QStringLiteral("QueryModalForm"));
    // setWindowFlags replaces the whole set, so this window has no maximize button. It would also
    // hide a window already shown, which is why it belongs in the constructor.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(573, 355);
    UserPanel->setFixedWidth(147);
    StatusBar->setSizeGripEnabled(false);
    // "Правка" hidden: the bar shows nothing, and goes.
    EditMenu->menuAction()->setVisible(false);
    // The shortcuts work without the bar, because BuildCommands added the actions to the window
    // itself.
    MainMenu1->hide();
}

// ---------------------------------------------------------------- lookup window

TQueryLookupForm::TQueryLookupForm(QWidget* owner, TDataSet* dataSet, std::shared_ptr<TQueryInfo> info)
    : TQueryModalForm(std::move(info), dataSet, owner)
{
    setObjectName(QStringLiteral("QueryLookupForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    // The speed panel goes; the right panel made next offers the search, choice, editing and help
    // in its place.
    SpeedPanel->hide();
    m_rightPanel = new QWidget(this);
    m_rightPanel->setObjectName(QStringLiteral("RightPanel"));
    m_rightPanel->setFixedWidth(104);
    m_splitter->addWidget(m_rightPanel);
    // Index 2 is this panel, after the tree and the grid. Without stretch it leaves the extra
    // width to the grid.
    m_splitter->setStretchFactor(2, 0);
    auto* right = new QVBoxLayout(m_rightPanel);
    right->setContentsMargins(2, 2, 2, 2);
    m_findPanel = new QWidget(m_rightPanel);
    m_findPanel->setObjectName(QStringLiteral("FindPanel"));
    auto* find = new QVBoxLayout(m_findPanel);
    find->setContentsMargins(0, 0, 0, 0);
    find->addWidget(new QLabel(QStringLiteral("Поиск:"), m_findPanel));
    auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(Text(name));
        b->setStyleSheet(QStringLiteral("text-align: left"));
        return b;
    };
    FindBtn = button(m_findPanel, "FindBtn", QStringLiteral("   Сначала"));
    FindNextBtn = button(m_findPanel, "FindNextBtn", QStringLiteral("   Далее"));
    RxSpeedButton1 = button(m_findPanel, "RxSpeedButton1", QStringLiteral("   При вводе"));
    for (QPushButton* b : {FindBtn, FindNextBtn, RxSpeedButton1})
        find->addWidget(b);
    // Stays hidden until EnableMarking turns it into the counter of marked rows.
    RxSpeedButton2 = button(m_findPanel, "RxSpeedButton2", QString());
    RxSpeedButton2->setStyleSheet(QString());
    RxSpeedButton2->setFixedHeight(25);
    RxSpeedButton2->hide();
    find->addWidget(RxSpeedButton2);
    right->addWidget(m_findPanel);
    right->addStretch();
    m_controlPanel2 = new QWidget(m_rightPanel);
    m_controlPanel2->setObjectName(QStringLiteral("ControlPanel2"));
    auto* control = new QVBoxLayout(m_controlPanel2);
    control->setContentsMargins(0, 0, 0, 0);
    OkBtn = button(m_controlPanel2, "OkBtn", QStringLiteral("   Выбрать"));
    BitBtn1 = button(m_controlPanel2, "BitBtn1", QStringLiteral("   Отменить"));
    EditBtn = button(m_controlPanel2, "EditBtn", QStringLiteral("    Правка"));
    HelpBtn = button(m_controlPanel2, "HelpBtn", QStringLiteral("   Справка"));
    for (QPushButton* b : {OkBtn, BitBtn1, EditBtn, HelpBtn})
        control->addWidget(b);
    right->addWidget(m_controlPanel2);
    right->addStretch();
    BitBtn2 = new QPushButton(QStringLiteral("OK"), UserPanel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->hide();

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const struct {
        const char* Name;
        const char* Caption;
        const QString& Id;
    } items[] = {{"N2", "Поиск...", QfCmd::Find},
                 {"N3", "Поиск следующего", QfCmd::FindNext},
                 {"N4", "Поиск по мере ввода", QfCmd::FindIncr},
                 {"mnFilterLkp", "Фильтр...", QfCmd::Filter}};
    for (const auto& item : items) {
        QAction* a = PopupMenu2->addAction(Text(item.Caption));
        a->setObjectName(Text(item.Name));
        a->setShortcut(m_actions.value(item.Id)->shortcut());
        const QString id = item.Id;
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    connect(OkBtn, &QPushButton::clicked, this, &TQueryLookupForm::Choose);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(FindBtn, &QPushButton::clicked, this, [this] { RunCommand(QfCmd::Find); });
    connect(FindNextBtn, &QPushButton::clicked, this, [this] { RunCommand(QfCmd::FindNext); });
    connect(RxSpeedButton1, &QPushButton::clicked, this, [this] { RunCommand(QfCmd::FindIncr); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { Guarded(this, [&] { EditRows(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { RunCommand(QfCmd::Help); });
    // The buttons of this panel are not in m_buttons, so ApplyCommandState does not reach them.
    // FindNextBtn follows its command through this connection and starts disabled.
    connect(&m_logic->Commands(), &TCommandRegistry::StateChanged, this, [this](const QString& id) {
        if (id == QfCmd::FindNext)
            FindNextBtn->setEnabled(m_logic->Commands().State(id).Enabled);
    });
    FindNextBtn->setEnabled(false);
    resize(640, 420);
}

TQueryLookupForm::~TQueryLookupForm()
{
    // Lookup keeps the window on the stack, so this point is reached whichever way it was closed.
    // The logic, which PlacementName needs, still exists here; the base destructor frees it later.
    SaveWindowPlacement(this, PlacementName());
    // The mark list comes from the caller and may outlive the window. Repaint captures this
    // window, so the hooks are emptied before it goes.
    if (m_insList) {
        m_insList->ShowCounter = nullptr;
        m_insList->Repaint = nullptr;
    }
}

// Turns on the marking of several rows. Call it after CreateLookup: without a data set the list is
// attached to no key field. A null list leaves the window as it was.
void TQueryLookupForm::EnableMarking(TInsList* list, const QString& keyField)
{
    if (!list)
        return;
    // The handlers the item already has are cut before the new one is connected, so one press does
    // not run two of them.
    if (QAction* all = GetShortCutMenuItem(PopupMenu2, QStringLiteral("Ctrl+A"), true)) {
        all->setText(QStringLiteral("Отметить все"));
        disconnect(all, &QAction::triggered, nullptr, nullptr);
        connect(all, &QAction::triggered, this, [this] { Guarded(this, [&] { MarkAll(); }); });
    }
    m_insList = list;
    list->Attach(Query() ? Query()->FindField(keyField) : nullptr);
    AddMarkCommands(*list, PopupMenu2, false);
    // The marking keys work anywhere in the window.
    for (const char* key : {"Ctrl+A", "Ins", "Alt+Ins", "Ctrl+F9"})
        if (QAction* item = GetShortCutMenuItem(PopupMenu2, Text(key), true))
            addAction(item);
    m_gridSel = std::make_unique<TGridSel>();
    m_gridSel->Attach(Grid, list);
    PaintMarkedRows();
    // Through this hook the list can have the grid painted again, and the row hook then asks it
    // for the marks.
    list->Repaint = [this] { Grid->viewport()->update(); };
    ShowMarkCounterOn(*list, RxSpeedButton2);
    RxSpeedButton2->setText(list->CounterText());
    RxSpeedButton2->setToolTip(QStringLiteral("Несколько строк можно отметить клавишей Ins"));
    RxSpeedButton2->show();
    connect(RxSpeedButton2, &QPushButton::clicked, this, [this] { m_insList->MarkCommand(false); });
}

void TQueryLookupForm::MarkAll()
{
    if (!m_insList || !Query() || !Query()->Active())
        return;
    m_insList->MarkAll();
    m_insList->ShowCount();
}

// The lookup's counterpart of Create: it makes no user buttons, and the title is the description's
// caption. On false the grid has no data set, and the window is not to be shown.
bool TQueryLookupForm::CreateLookup()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (!m_logic->CreateLookup())
        return false;
    Grid->SetDataSet(Query());
    m_painter.Attach(Grid);
    Grid->CellTextHook = [this](const TField* field, const QVariant& value) { return m_logic->CellText(field, value); };
    BuildGridColumns();
    setWindowTitle(m_logic->Info().Caption);
    SetupTree();
    const TQueryInfo& info = m_logic->Info();
    // An editable query or a named form is enough; EditRows picks between the two.
    EditBtn->setEnabled(info.Editable || !info.EditForm.trimmed().isEmpty());
    WireEvents();
    RestoreWindowPlacement(this, PlacementName());
    return true;
}

// The OkBtn button and a double click end here. With no rows there is nothing to choose, so the
// window beeps and stays open.
void TQueryLookupForm::Choose()
{
    if (Query()->IsEmpty()) {
        QApplication::beep();
        return;
    }
    accept();
}

void TQueryLookupForm::GridKey(QKeyEvent* event, bool& handled)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!Query()->IsEmpty())
            accept();
        handled = true;
        // accept() hides the window and sets the result but does not destroy it, so the search can
        // still be given its Enter here.
        if (m_logic->IncrementalOn())
            Guarded(this, [&] { m_logic->IncrementalKey(QChar(13)); });
        return;
    }
    if (key == Qt::Key_Escape) {
        // Esc works in two steps: while StatusPanel0 holds text it goes to the incremental search,
        // and with that panel empty it closes the window.
        if (StatusPanel0->text().isEmpty())
            reject();
        else
            Guarded(this, [&] { m_logic->IncrementalKey(QChar(27)); });
        handled = true;
        return;
    }
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                              key == Qt::Key_Meta;
    // A typed key starts the search by itself: once the mode is on, the base handler below passes
    // the same character to it, so the first letter counts too. For Shift+A the press of Shift
    // alone is passed over and the A starts the search.
    if (plain && !modifierOnly && key != Qt::Key_Backspace && key != Qt::Key_Tab && !m_logic->IncrementalOn())
        Guarded(this, [&] { m_logic->SwitchIncremental(); });
    TQueryForm::GridKey(event, handled);
}

void TQueryLookupForm::resizeEvent(QResizeEvent* event)
{
    TQueryModalForm::resizeEvent(event);
    // Needs BitBtn2, which the constructor makes late. The resize calls made there reach this
    // method when the window is shown, since Qt holds back the resize event of a hidden widget.
    BitBtn2->move((UserPanel->width() - BitBtn2->width()) / 2, BitBtn2->y());
}

void TQueryLookupForm::WindowCommand(const QString& id)
{
    TQueryForm::WindowCommand(id);
}

// Without a named form the query itself is opened through the query manager. Otherwise the form
// runs modally, and the rows are read again after it because they may have been changed there.
void TQueryLookupForm::EditRows()
{
    const TQueryInfo& info = m_logic->Info();
    if (info.EditForm.trimmed().isEmpty()) {
        GlobalQueryMan().TestQuery(m_logic->Source(), false);
        return;
    }
    TTfInfo form;
    GlobalTfMan().LoadTfInfo(info.EditForm.trimmed(), form, false, true, true);
    GlobalTfMan().ShowFormModal(this, form, false, QString(), false, TTfOpenCaller::Any);
    m_logic->Reread();
}

// ---------------------------------------------------------------- the lender

namespace {

// Lends the windows to callers that hold them as plain QObject pointers. The methods that take a
// window cast it back; null or an object of another class gives false or does nothing.
class TQueryFormWindows : public IQueryFormWindows {
public:
    QObject* CreateResultWindow(const std::shared_ptr<TQueryInfo>& info) override
    {
        // The unique_ptr destroys the half-made window if Create throws. After release the caller
        // holds the window.
        auto window = std::make_unique<TQueryForm>(info, QApplication::activeWindow());
        window->Create();
        return window.release();
    }
    bool DataSetOpen(QObject* window) override
    {
        auto* form = qobject_cast<TQueryForm*>(window);
        return form && form->Query() && form->Query()->Active();
    }
    bool Shown(QObject* window) override
    {
        auto* form = qobject_cast<QWidget*>(window);
        return form && form->isVisible();
    }
    void ShowWindow(QObject* window) override
    {
        if (auto* form = qobject_cast<QWidget*>(window))
            form->show();
    }
    void BringToFront(QObject* window) override
    {
        if (auto* form = qobject_cast<QWidget*>(window)) {
            form->show();
            form->raise();
            form->activateWindow();
        }
    }
    void ShowModal(QObject* window) override
    {
        if (auto* form = qobject_cast<QDialog*>(window))
            ExecModal(*form);
    }
    // Returns 1 for a chosen row, 0 for a cancelled window and -1 if the lookup could not be set
    // up or the data set is not open. The choice itself is the data set's current record.
    int Lookup(const std::shared_ptr<TQueryInfo>& info, TDataSet& dataSet, const QString& captionSuffix,
               const TLookupKey* key) override
    {
        TQueryLookupForm window(QApplication::activeWindow(), &dataSet, info);
        if (!window.CreateLookup() || !dataSet.Active())
            return -1;
        // A key field the data set lacks is passed over. The result of Locate is not used, so the
        // window opens whether or not the key was found.
        if (key && !key->KeyField.isEmpty() && dataSet.FindField(key->KeyField))
            dataSet.Locate(key->KeyField, {key->KeyValue});
        // CreateLookup sets the title, so the suffix has to be added after it.
        window.setWindowTitle(window.windowTitle() + captionSuffix);
        return ExecModal(window) == QDialog::Accepted ? 1 : 0;
    }
};

TQueryFormWindows g_windows;
// Registered by its address, so it has to stay alive until ReleaseQueryFormWindows has taken it
// out of the service.
std::unique_ptr<TFunctionHook<IQueryLookup>> g_lookup;

}  // namespace

void RegisterQueryFormWindows()
{
    TService<IQueryFormWindows>::Register(&g_windows);
    g_lookup = std::make_unique<TFunctionHook<IQueryLookup>>(
        [](const QString& fullName, TDataSet& dataSet, const QString& suffix, const TLookupKey* key) {
            return GlobalQueryMan().LookupByQuery(fullName, dataSet, suffix, key);
        });
    TService<IQueryLookup>::Register(g_lookup.get());
}

// Goes backwards through the registration. The hook is unregistered before it is freed, or the
// service would be left with a dangling pointer.
void ReleaseQueryFormWindows()
{
    TService<IQueryLookup>::Unregister(g_lookup.get());
    g_lookup.reset();
    TService<IQueryFormWindows>::Unregister(&g_windows);
}
