#include "tableformswin/TfWndForm.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/WindowOpeners.h"
#include "admin/UserList.h"
#include "commonwin/Help.h"
#include "configbase/ConfigBase.h"
#include "database/RecordSql.h"
#include "dataset/DataSetModel.h"
#include "dataset/XTableError.h"
#include "platform/Exception.h"
#include "tableforms/FilterPanel.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfWindowCommands.h"
#include "tableformswin/SearchPanels.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The designed buttons of the tool panel: name, left, command, picture.
struct TDesignedButton {
    const char* Name;
    int Left;
    const char* Command;
    QStyle::StandardPixmap Picture;
    const char* Text;
};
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
constexpr int kHelpLeft = 693;
constexpr int kCloseLeft = 718;
constexpr int kBevel3Left = 690;

const char* const kCalendarFilter = "CalendarSF";
const char* const kLockedText = "эта операция закрыта";

QString HintOf(const char* text)
{
    QString hint = QString::fromUtf8(text);
    return hint.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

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
    static QList<QPointer<TTfWndForm>> windows;
    return windows;
}

class TTfEventForms : public ITfEventForms {
public:
    ITfEventForm* FormOf(const TXTable& dataSet) override
    {
        for (const QPointer<TTfWndForm>& w : OpenWindows())
            if (w && w->DataSet() == &dataSet)
                return w.data();
        return nullptr;
    }
};
TTfEventForms g_eventForms;
}  // namespace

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
    OpenWindows().removeAll(QPointer<TTfWndForm>(this));
    OpenWindows().removeAll(QPointer<TTfWndForm>());
    if (!m_closed) {
        m_closed = true;
        if (m_component) {
            UnbindTfCom(*m_component);
            m_component->Window = nullptr;
        }
    }
    if (m_item && m_item->OpenWindow == this)
        m_item->OpenWindow = nullptr;
    if (m_grid)
        m_grid->setModel(nullptr);
    m_groupDataSet.reset();
    m_dataSet.reset();
}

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
    m_toolPanel->hide();
    layout->addWidget(m_toolPanel);
    for (const TDesignedButton& b : kButtons) {
        QToolButton* button = MakeButton(m_toolPanel, QString::fromUtf8(b.Name), b.Left);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(b.Picture != QStyle::SP_CustomBase ? style()->standardIcon(b.Picture)
                                                           : LetterIcon(QString::fromUtf8(b.Text)));
        m_buttons.insert(button->objectName(), button);
    }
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
    m_leftPanel->setMinimumWidth(195);
    m_leftPanel->hide();
    auto* leftLayout = new QVBoxLayout(m_leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_calendarPages = new QTabWidget(m_leftPanel);
    leftLayout->addWidget(m_calendarPages);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCalendar"));
    m_calendarPages->addTab(page, QStringLiteral("Календарь"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    auto* periods = new QWidget(page);
    auto* periodLayout = new QGridLayout(periods);
    periodLayout->setContentsMargins(0, 0, 0, 0);
    periodLayout->setSpacing(1);
    m_periods = new QButtonGroup(this);
    const QStringList periodCaptions = {QStringLiteral("День"), QStringLiteral("Рабочая неделя"),
                                        QStringLiteral("Неделя"), QStringLiteral("Месяц"),
                                        QStringLiteral("Произвольный")};
    auto* today = new QToolButton(periods);
    today->setObjectName(QStringLiteral("sbToday"));
    today->setText(QStringLiteral("Сегодня"));
    periodLayout->addWidget(today, 0, 0);
    connect(today, &QToolButton::clicked, this, [this] {
        m_calendar->setSelectedDate(QDate::currentDate());
    });
    for (int i = 0; i < periodCaptions.size(); ++i) {
        auto* b = new QToolButton(periods);
        b->setText(periodCaptions[i]);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_periods->addButton(b, i);
        periodLayout->addWidget(b, 1 + i / 2, i % 2);
    }
    m_custom = qobject_cast<QToolButton*>(m_periods->button(4));
    m_custom->setObjectName(QStringLiteral("sbCalendarCustom"));
    m_periods->button(0)->setChecked(true);
    m_empty = new QToolButton(periods);
    m_empty->setObjectName(QStringLiteral("sbUnknown"));
    m_empty->setText(QStringLiteral("Пусто"));
    m_empty->setCheckable(true);
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    periodLayout->addWidget(m_empty, 3, 1);
    pageLayout->addWidget(periods);
    m_calendar = new QCalendarWidget(page);
    m_calendar->setObjectName(QStringLiteral("pCalendar"));
    m_calendar->setGridVisible(true);
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    pageLayout->addWidget(m_calendar);
    m_calendar2Panel = new QWidget(page);
    m_calendar2Panel->setObjectName(QStringLiteral("pCalendar2"));
    auto* c2 = new QVBoxLayout(m_calendar2Panel);
    c2->setContentsMargins(0, 0, 0, 0);
    m_calendar2 = new QCalendarWidget(m_calendar2Panel);
    m_calendar2->setGridVisible(true);
    m_calendar2->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar2->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c2->addWidget(m_calendar2);
    m_calendar2Panel->hide();
    pageLayout->addWidget(m_calendar2Panel);
    pageLayout->addStretch();
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &TTfWndForm::ApplyCalendarFilter);
    connect(m_calendar2, &QCalendarWidget::selectionChanged, this, &TTfWndForm::ApplyCalendarFilter);
    connect(m_periods, &QButtonGroup::idClicked, this, [this](int) { ApplyCalendarFilter(); });
    connect(m_empty, &QToolButton::toggled, this, [this](bool) { ApplyCalendarFilter(); });

    auto* centre = new QWidget(splitter);
    centre->setObjectName(QStringLiteral("TfCt"));
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    m_grid = new QTableView(centre);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->verticalHeader()->setFixedWidth(12);
    QFont titleFont = m_grid->horizontalHeader()->font();
    titleFont.setBold(true);
    m_grid->horizontalHeader()->setFont(titleFont);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    centreLayout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { GridDoubleClick(); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (QApplication::keyboardModifiers() != Qt::NoModifier || !m_dataSet || section >= m_dataSet->FieldCount())
            return;
        StartSubFilter(m_dataSet->Fields(section)->FieldName());
    });

    auto* bottom = new QWidget(centre);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(25);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(2, 0, 2, 0);
    bottomLayout->setSpacing(4);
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
    connect(m_schemas, &QComboBox::activated, this, [this](int index) {
        if (!m_dataSet)
            return;
        try {
            m_dataSet->CheckBrowseMode();
            if (m_dataSet->State() != dsBrowse)
                return;
            m_dataSet->ApplyFilterSetting(index <= 0 ? QString() : m_schemas->itemText(index));
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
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

    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
}

void TTfWndForm::BuildCommands()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("Правка"));
    m_menuBar->addMenu(QStringLiteral("Се&рвис"));
    std::vector<TCommandDef> defs;
    for (const TTfCommandRow& row : TfCommandRows()) {
        if (!*row.Id) {
            m_popupSeparator = m_popup->addSeparator();
            continue;
        }
        const QString id = QString::fromUtf8(row.Id);
        TCommandDef def;
        def.Id = id;
        def.Caption = *row.Caption ? QString::fromUtf8(row.Caption) : HintOf(row.Hint);
        def.Shortcut = QString::fromUtf8(row.Shortcut);
        def.State.Enabled = !row.Dormant;
        def.State.Visible = !row.Dormant;
        def.Checkable = id == TfCmd::Calendar;
        def.Handler = [this, id] { RunCommand(id); };
        defs.push_back(def);

        auto* action = new QAction(def.Caption, this);
        action->setObjectName(id);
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
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        if (*row.Caption)
            m_popup->addAction(action);
        if (*row.EditMenu)
            edit->addAction(action);
        if (*row.Button)
            if (QToolButton* button = m_buttons.value(QString::fromUtf8(row.Button))) {
                action->setIcon(button->icon());
                button->setDefaultAction(action);
                // The menus show the captions without the pictures.
                action->setIconVisibleInMenu(false);
                button->setToolTip(HintOf(row.Hint));
            }
    }
    m_registrations = m_commands.RegisterAll(std::move(defs));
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
    for (const QString& id : {QStringLiteral("miCut"), QStringLiteral("miCopy"), QStringLiteral("miPaste"),
                              QStringLiteral("miDel")})
        m_commands.SetState(id, TCommandState{false, false, false, QString()});
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_popup->popup(m_grid->viewport()->mapToGlobal(at));
    });
}

QToolButton* TTfWndForm::FindToolButton(const QString& name) const
{
    for (QToolButton* b : m_toolButtons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TTfWndForm::EnableScreenFormCommand(bool on)
{
    m_commands.SetEnabled(TfCmd::ScrForm, on);
}

void TTfWndForm::PrintGridReport()
{
    throw EServiceMissing(QStringLiteral("Стандартный отчет по табличной форме"));
}

void TTfWndForm::ShowToolPanel(bool on)
{
    m_toolPanel->setVisible(on);
}

int TTfWndForm::HelpLeft() const { return m_buttons.value(QStringLiteral("HelpBtn"))->x(); }
int TTfWndForm::CloseLeft() const { return m_buttons.value(QStringLiteral("CloseBtn"))->x(); }
int TTfWndForm::ChartLeft() const { return m_buttons.value(QStringLiteral("ShowChartsBtn"))->x(); }
bool TTfWndForm::ChartShown() const { return !m_buttons.value(QStringLiteral("ShowChartsBtn"))->isHidden(); }

void TTfWndForm::Setup(TTfOpening& opening)
{
    m_info = std::move(opening.Info);
    m_dataSet = std::move(opening.DataSet);
    m_groupDataSet = std::move(opening.GroupDataSet);
    m_ownedComponent = std::move(opening.OwnedComponent);
    m_component = opening.Component;
    opening.Component = nullptr;
    m_item = opening.Item;
    m_readOnly = opening.ReadOnly || m_dataSet->ReadOnly;
    m_reason = opening.Reason;
    m_setUp = true;

    if (m_component) {
        m_component->Window = this;
        BindTfCom(*m_component, m_info.get(), m_dataSet.get());
    }
    const TRestrictInfo& restriction = m_dataSet->Restriction;
    setWindowTitle(TfWindowCaption(QString(), m_info->Caption, restriction.KeyVals[0], restriction.NumKeyVals > 0));

    m_grid->setModel(TDataSetModel::Of(m_dataSet.get()));
    // The form's columns; a form without columns shows the table's own
    // fields that come with the rows.
    const bool formColumns = m_info->Columns.Count() > 0;
    QStringList titles;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        const TField* dataField = m_dataSet->Fields(i);
        const TTblField* field = m_dataSet->GetTblField(dataField);
        bool shown = field != nullptr;
        QString title = field ? field->Caption : QString();
        if (field && formColumns) {
            shown = field->FormColumn != nullptr;
            if (shown)
                title = !field->FormColumn->Title.isEmpty() ? field->FormColumn->Title : field->FormColumn->Caption;
        } else if (field) {
            shown = field->Described && !m_dataSet->DeferredFields.contains(dataField->FieldName(), Qt::CaseInsensitive);
        }
        m_grid->setColumnHidden(i, !shown);
        titles << title;
    }
    TDataSetModel::Of(m_dataSet.get())->ColumnTitle = [titles](int column) { return titles.value(column); };
    connect(TDataSetModel::Of(m_dataSet.get()), &TDataSetModel::CurrentRowChanged, this, [this](int row) {
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_grid->model()->index(row, std::max(0, m_grid->currentIndex().column())));
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    TDataSetModel::Of(m_dataSet.get())->MoveTo(index.row());
                UpdateCommandStates();
            });

    PlaceToolButtons();
    m_commands.SetEnabled(TfCmd::Filter, m_dataSet->FilterGroup.Count() > 0);
    m_commands.SetEnabled(TfCmd::Find, m_dataSet->FilterGroup.Count() > 0);
    m_commands.SetEnabled(TfCmd::FindNext, m_info->Conds.HasConditions());
    m_commands.SetEnabled(TfCmd::Totals, m_info->Totals.Count() > 0);
    QString screenForm;
    m_commands.SetEnabled(TfCmd::ScrForm, !m_info->GetScreenFormAlias(screenForm, false) ||
                                              (m_component && m_component->OnCallScrForm()));
    UpdateSortState();
    PlaceToolMenu();
    bool memo = false;
    for (const auto& field : m_dataSet->WorkingTblInfo().Fields)
        memo = memo || IsTextMemo(*field);
    m_commands.SetState(TfCmd::Memo, TCommandState{memo, memo, false, QString()});
    SetExportRights();
    SetupCalendar();
    FillFilterSchemas();
    UpdateCommandStates();
}

void TTfWndForm::PlaceToolButtons()
{
    const TTfToolLayout layout = ::PlaceToolButtons(*m_info, m_readOnly, false);
    m_chartShift = layout.ChartShift;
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
            button->setIcon(QIcon(glyph.copy(0, 0, glyph.width() / count, glyph.height())));
        } else {
            button->setIcon(LetterIcon(QString::number(place.Number)));
        }
        button->setToolTip(place.Item->Hint);
        TTfToolItem* item = place.Item;
        connect(button, &QToolButton::clicked, this, [this, item] { RunToolItem(item); });
        button->show();
        m_toolButtons.push_back(button);
    }
    for (const char* name : {"Bevel3"})
        if (auto* bevel = m_toolPanel->findChild<QFrame*>(QLatin1String(name)))
            bevel->move(kBevel3Left - layout.TailShift, bevel->y());
    m_buttons.value(QStringLiteral("HelpBtn"))->move(kHelpLeft - layout.TailShift, 2);
    m_buttons.value(QStringLiteral("CloseBtn"))->move(kCloseLeft - layout.TailShift, 2);
}

void TTfWndForm::PlaceToolMenu()
{
    const auto plans = PlanToolMenu(*m_info, m_readOnly, TfCommandOfShortcut);
    for (const TTfMenuPlan& plan : plans) {
        TTfToolItem* item = plan.Item;
        if (!plan.TakenCommand.isEmpty()) {
            const QString id = plan.TakenCommand;
            m_takenBy.insert(id, item);
            m_commands.SetState(id, TCommandState{true, true, false, item->Hint});
            if (QAction* action = m_actions.value(id))
                action->setText(item->Hint);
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
    ICurrentLogin* logins = TService<ICurrentLogin>::Find();
    const QString login = logins ? logins->Login() : QString();
    m_commands.SetEnabled(TfCmd::Excel, TfExportAllowed(m_info->ExcelAccess, m_info->ExcelAccessList, login));
    m_commands.SetEnabled(TfCmd::Dbf, TfExportAllowed(m_info->DbfAccess, m_info->DbfAccessList, login));
    m_commands.SetEnabled(TfCmd::Csv, TfExportAllowed(m_info->CsvAccess, m_info->CsvAccessList, login));
}

void TTfWndForm::SetupCalendar()
{
    if (m_info->Calendar.DateField.trimmed().isEmpty())
        return;
    {
        const QSignalBlocker b1(m_calendar), b2(m_calendar2);
        m_calendar->setSelectedDate(QDate::currentDate());
        m_calendar2->setSelectedDate(QDate::currentDate());
    }
    const int mode = std::clamp(int(m_info->Calendar.CalendarSetting), 0, 3);
    m_periods->button(mode)->setChecked(true);
    m_commands.SetEnabled(TfCmd::Calendar, true);
    if (m_info->Calendar.CalendarShown)
        ToggleCalendar();
}

TServFilter* TTfWndForm::CalendarFilter()
{
    if (!m_calendarFilter) {
        m_calendarFilter = m_dataSet->ServFilters.Find(QLatin1String(kCalendarFilter), true);
        m_calendarFilter->Active = false;
    }
    return m_calendarFilter;
}

TCalendarChoice TTfWndForm::CalendarChoice() const
{
    TCalendarChoice choice;
    const QString alias = m_info ? m_info->Calendar.DateField.trimmed() : QString();
    QString name = alias;
    if (m_dataSet)
        if (const TTblField* f = m_dataSet->WorkingTblInfo().FindField(alias))
            name = f->FieldName;
    choice.DateField = QStringLiteral("MAIN.") + name;
    choice.Empty = m_empty->isChecked();
    choice.Custom = m_custom->isChecked();
    choice.First = m_calendar->selectedDate();
    choice.FirstMode = choice.Custom ? 0 : std::max(0, m_periods->checkedId());
    choice.Second = m_calendar2->selectedDate();
    return choice;
}

void TTfWndForm::SetCalendarDate(const QDate& date, int mode)
{
    const QSignalBlocker block(m_calendar);
    m_periods->button(std::clamp(mode, 0, 3))->setChecked(true);
    m_calendar->setSelectedDate(date);
    ApplyCalendarFilter();
}

void TTfWndForm::SetCalendarEmpty(bool on)
{
    m_empty->setChecked(on);
}

void TTfWndForm::SetCalendarCustom(const QDate& second)
{
    const QSignalBlocker block(m_calendar2);
    m_custom->setChecked(true);
    m_calendar2->setSelectedDate(second);
    ApplyCalendarFilter();
}

bool TTfWndForm::CalendarOn() const
{
    return m_commands.State(TfCmd::Calendar).Checked;
}

QString TTfWndForm::CalendarCaption() const { return m_calendarCaption; }

void TTfWndForm::ToggleCalendar()
{
    const bool on = !CalendarOn();
    TCommandState state = m_commands.State(TfCmd::Calendar);
    state.Checked = on;
    m_commands.SetState(TfCmd::Calendar, state);
    m_leftPanel->setVisible(on);
    ApplyCalendarFilter();
}

void TTfWndForm::ApplyCalendarFilter()
{
    if (!m_dataSet || m_info->Calendar.DateField.trimmed().isEmpty())
        return;
    const TCalendarChoice choice = CalendarChoice();
    const bool empty = choice.Empty;
    for (QWidget* w : std::initializer_list<QWidget*>{m_calendar, m_buttons.value("sbToday")})
        if (w)
            w->setEnabled(!empty);
    m_calendar->setEnabled(!empty);
    m_calendar2Panel->setVisible(choice.Custom);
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
}

QString TTfWndForm::SubFilterText() const
{
    return m_filterCaption->isVisible() || !m_filterCaption->isHidden() ? m_filterCaption->text() : QString();
}

void TTfWndForm::StartSubFilter(const QString& fieldName)
{
    const TTblField* field = m_dataSet->WorkingTblInfo().TTblInfoBase::FindField(fieldName);
    if (!field || !CanFilterByField(field))
        return;
    m_subFilterField = fieldName;
    m_filterCaption->setText(QStringLiteral("фильтр по ") + QuotedColumnCaption(field, m_info.get()));
    m_filterCaption->show();
}

void TTfWndForm::FillFilterSchemas()
{
    const QSignalBlocker block(m_schemas);
    m_schemas->clear();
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
    const int at = m_schemas->findText(m_dataSet->FilterGroup.Name, Qt::MatchFixedString);
    m_schemas->setCurrentIndex(at);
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
    const QModelIndex index = m_grid->currentIndex();
    const TTblField* field = index.isValid() && index.column() < m_dataSet->FieldCount()
                                 ? m_dataSet->GetTblField(m_dataSet->Fields(index.column()))
                                 : nullptr;
    TCommandState sub = m_commands.State(TfCmd::SubFilter);
    sub.Enabled = field && CanFilterByField(field);
    m_commands.SetState(TfCmd::SubFilter, sub);
    if (QAction* action = m_actions.value(TfCmd::SubFilter))
        action->setText(field && sub.Enabled ? QStringLiteral("Подстрочный фильтр по ") +
                                                   QuotedColumnCaption(field, m_info.get())
                                             : QStringLiteral("Подстрочный фильтр"));
}

void TTfWndForm::CheckCurrentRecord()
{
    if (m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty() && m_dataSet->State() == dsBrowse &&
        !m_dataSet->CheckRecordOnServer(false))
        throw EXTableError::Res(m_dataSet->TableName, XTS_RecordGone);
}

void TTfWndForm::RunToolItem(TTfToolItem* item)
{
    try {
        CheckCurrentRecord();
        ExecuteToolButton(item);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfWndForm::ExecuteToolButton(TTfToolItem* item)
{
    if (!item->DetailForm.trimmed().isEmpty()) {
        const TTfItemPtr detail = GlobalTfMan().FindItem(item->DetailForm);
        if (!detail)
            throw ETfError::ResFmt(TFS_NoTfInfo, item->DetailForm);
        if (item->DetailReadOnly)
            detail->SetReadOnlyRequest(true, new QString(item->InheritReadOnly
                                                             ? QStringLiteral("режим наследован от основной табличной формы")
                                                             : QStringLiteral("настройка панели инструментов основной табличной формы")));
        GlobalTfMan().OpenForm(nullptr, detail, nullptr, parentWidget() == nullptr && isModal(), TTfOpenCaller::Any);
        return;
    }
    if (!item->Action.trimmed().isEmpty()) {
        TService<ITfEventProcedures>::Get().RunTfEventProcedure(item->Action, *m_dataSet, false);
        return;
    }
    const QString id = item->ButtonId.toUpper();
    if (id == QLatin1String("MEMO")) {
        if (!m_commands.State(TfCmd::Memo).Visible) {
            ShowOwnedMessageBox(this, QStringLiteral("В таблице нет полей с многострочным текстом"), windowTitle(),
                                MB_ICONINFORMATION);
            return;
        }
        throw EServiceMissing(QStringLiteral("Редактор многострочного текста"));
    }
    if (id == QLatin1String("COND_DRAW")) {
        if (m_dataSet->EditColorGroups(true))
            m_grid->viewport()->update();
        return;
    }
    if (id == QLatin1String("XFILE"))
        throw EServiceMissing(QStringLiteral("Файловые поля табличной формы"));
    if (id == QLatin1String("INSBUTTON"))
        throw EServiceMissing(QStringLiteral("Отмеченные строки табличной формы"));
    if (m_component)
        throw EServiceMissing(QStringLiteral("Кнопки типов таблиц"));
}

TAfterChangeProcs TTfWndForm::AfterChangeProcs() const
{
    TAfterChangeProcs procs;
    if (!m_info)
        return procs;
    const QStringList& names = TfEventNames();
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

void TTfWndForm::GridDoubleClick()
{
    try {
        if (m_commands.State(TfCmd::ScrForm).Enabled) {
            if (TTfToolItem* item = m_takenBy.value(TfCmd::ScrForm)) {
                RunToolItem(item);
                return;
            }
            ShowRecordForm();
            return;
        }
        if (m_commands.State(TfCmd::Memo).Visible)
            throw EServiceMissing(QStringLiteral("Редактор многострочного текста"));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfWndForm::DeleteRecord()
{
    TXTable& d = *m_dataSet;
    const bool empty = d.IsEmpty();
    const bool inserting = d.State() == dsInsert;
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
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        d.Delete();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        d.ShowTableMessage(QString::fromUtf8(e.what()));
    }
}

void TTfWndForm::RunCommand(const QString& id)
{
    if (!m_dataSet)
        return;
    const TCommandState state = m_commands.State(id);
    if (!state.Enabled || !state.Visible)
        return;
    try {
        // A description's button that took the command over runs instead,
        // but the column fill keeps its own work.
        if (TTfToolItem* item = m_takenBy.value(id);
            item && id != TfCmd::FillColumn && id != TfCmd::FindReplace) {
            RunToolItem(item);
            return;
        }
        TXTable& d = *m_dataSet;
        if (id == TfCmd::Save)
            d.CheckBrowseMode();
        else if (id == TfCmd::Cancel) {
            if (d.State() == dsEdit || d.State() == dsInsert)
                d.Cancel();
        } else if (id == TfCmd::Insert)
            d.Insert();
        else if (id == TfCmd::New)
            d.Append();
        else if (id == TfCmd::Delete)
            DeleteRecord();
        else if (id == TfCmd::Totals)
            d.ShowQuickTotals();
        else if (id == TfCmd::Filter) {
            const bool confirmed = m_component && m_info->FilterFlags != 0 ? TTfMan::ApplyUserFilter(*m_component)
                                                                           : d.EditFilter(true);
            if (confirmed)
                FillFilterSchemas();
        } else if (id == TfCmd::Find)
            m_commands.SetEnabled(TfCmd::FindNext, d.FindFirst());
        else if (id == TfCmd::FindNext)
            m_commands.SetEnabled(TfCmd::FindNext, d.FindNext());
        else if (id == TfCmd::Sort) {
            d.ChooseOrder(this);
            UpdateSortState();
        } else if (id == TfCmd::ManageSorts) {
            d.Orders.ManageSorts(this);
            UpdateSortState();
            d.Orders.SaveUserSorts(m_info->Alias);
        } else if (id == TfCmd::ScrForm)
            ShowRecordForm();
        else if (id == TfCmd::CopyField) {
            const QModelIndex index = m_grid->currentIndex();
            if (index.isValid() && index.column() < d.FieldCount() && !d.CopyFieldFromPrevious(d.Fields(index.column())))
                QApplication::beep();
        } else if (id == TfCmd::Refresh)
            d.Requery();
        else if (id == TfCmd::PrefixFind || id == TfCmd::SubFilter) {
            const QModelIndex index = m_grid->currentIndex();
            if (index.isValid() && index.column() < d.FieldCount())
                StartSubFilter(d.Fields(index.column())->FieldName());
        } else if (id == TfCmd::Calendar)
            ToggleCalendar();
        else if (id == TfCmd::Close)
            close();
        else if (id == TfCmd::Help)
            ShowHelpTopic(this, m_info->HelpId);
        else if (id == TfCmd::Csv) {
            auto* csv = TService<ITfCsvExport>::Find();
            if (!csv)
                throw EServiceMissing(ITfCsvExport::ServiceName());
            csv->Call(d);
        } else if (id == TfCmd::Excel) {
            auto* excel = TService<ITfExcelExport>::Find();
            if (!excel)
                throw EServiceMissing(ITfExcelExport::ServiceName());
            excel->Call(d);
        } else if (id == TfCmd::Dbf) {
            auto* dbf = TService<ITfDbfExport>::Find();
            if (!dbf)
                throw EServiceMissing(ITfDbfExport::ServiceName());
            dbf->Call(d);
        } else if (id == TfCmd::Report) {
            if (m_component && m_component->OnPrintClick) {
                m_component->OnPrintClick(this);
                return;
            }
            throw EServiceMissing(QStringLiteral("Меню печати табличной формы"));
        } else if (id == TfCmd::FillColumn || id == TfCmd::FindReplace || id == TfCmd::CopyRecord)
            throw EServiceMissing(QStringLiteral("Заполнение колонки и копирование записи"));
        else if (id == TfCmd::Memo)
            throw EServiceMissing(QStringLiteral("Редактор многострочного текста"));
        else if (id == TfCmd::BlobFile)
            throw EServiceMissing(QStringLiteral("Файловые поля табличной формы"));
        else if (id == TfCmd::Lookup)
            throw EServiceMissing(QStringLiteral("Выбор из справочника в таблице"));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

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
            ReadConfigInteger(QStringLiteral("cfg_CloseTf"), ask);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            ask = 0;
        }
        if (ask != 0 && !CloseConfirmed &&
            ShowOwnedMessageBox(this, QStringLiteral("Закрыть табличную форму?"), windowTitle(),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    CloseConfirmed = true;
    const int beforeClose = TfEventNames().indexOf(QStringLiteral("перед закрытием формы"));
    if (beforeClose >= 0 && !m_info->Events[size_t(beforeClose)].Text.trimmed().isEmpty()) {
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
            CloseConfirmed = false;
            return false;
        }
    }
    return true;
}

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

void TTfWndForm::CloseWindow()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_info) {
        m_info->Calendar.CalendarSetting = std::max(0, m_periods->checkedId() == 4 ? 0 : m_periods->checkedId());
        m_info->Calendar.CalendarShown = m_calendar->isEnabled() && CalendarOn();
    }
    if (m_item && m_item->OpenWindow == this)
        m_item->OpenWindow = nullptr;
    if (m_calendarFilter) {
        m_dataSet->ServFilters.Delete(m_dataSet->ServFilters.IndexOf(m_calendarFilter));
        m_calendarFilter = nullptr;
    }
    if (m_component) {
        UnbindTfCom(*m_component);
        m_component->Window = nullptr;
    }
    m_grid->setModel(nullptr);
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Close();
}

void TTfWndForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_dataSet)
        return;
    const int at = m_schemas->findText(m_dataSet->FilterGroup.Name, Qt::MatchFixedString);
    if (at > 0)
        m_schemas->setCurrentIndex(at);
}

// ---------------------------------------------------------------------------
// The lender of the windows and the openers by kind.

namespace {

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
        auto* window = new TTfWndForm(qobject_cast<QWidget*>(opening.Owner));
        window->setAttribute(Qt::WA_DeleteOnClose, !opening.Modal);
        try {
            window->Setup(opening);
        } catch (...) {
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
            window->show();
            return;
        }
        window->ShowToolPanel(true);
        window->setWindowModality(Qt::ApplicationModal);
        QPointer<TTfWndForm> guard(window);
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
    void CloseWindow(QObject* window) override
    {
        if (auto* w = qobject_cast<TTfWndForm*>(window)) {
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
        if (opening.Component && opening.Component->OnCallScrForm()) {
            opening.Component->OnCallScrForm()(nullptr);
            return true;
        }
        if (!forms)
            throw EServiceMissing(ITfRecordScreenForm::ServiceName());
        return forms->Call(*opening.DataSet, *opening.Info);
    }
    bool RunLookup(const TTfLookupRun&) override
    {
        throw EServiceMissing(QStringLiteral("Окно выбора из справочника"));
    }
    // A test's hand on the modal window instead of the event loop.
    std::function<void(TTfWndForm*)> OnModal;
};

TTfWindows g_windows;

// The module types of one login: the form "CFG_USERACCS_M" over his rows.
void ShowModuleTypes(const QString& login)
{
    try {
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(QStringLiteral("CFG_USERACCS_M"), info, false, true, true);
        TRestrictInfo& r = info.Restrict;
        if (r.KeyFields[0].trimmed().isEmpty())
            r.KeyFields[0] = QStringLiteral("LOGIN");
        r.KeyVals[0] = login;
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

TOpenResult OpenTableForm(const TOpenRequest& request, TOpenScope& scope)
{
    const TTfItemPtr item = GlobalTfMan().FindItem(request.Name);
    if (!item)
        return scope.Refused(TfManString(TFS_NoTfInfo).arg(request.Name));
    const bool modal = request.Mode == TOpenMode::Modal;
    // A component that opens its own form is that form's component.
    auto* component = dynamic_cast<TTfCom*>(request.Owner);
    QObject* owner = component ? component->parent() : request.Owner;
    if (!GlobalTfMan().OpenForm(owner, item, component, modal, TTfOpenCaller::Any))
        return scope.Refused();
    TOpenResult result;
    result.Accepted = true;
    return result;
}

}  // namespace

void SetTfModalHook(std::function<void(TTfWndForm*)> hook)
{
    g_windows.OnModal = std::move(hook);
}

void RegisterTfWindows()
{
    TService<ITfFormWindows>::Register(&g_windows);
    TService<ITfEventForms>::Register(&g_eventForms);
    TService<IModuleTypesForm>::Register(&g_moduleTypes);
    g_tableFormOpener = RegisterOpener(TWindowKind::TableForm, OpenTableForm);
    g_lookupOpener = RegisterOpener(TWindowKind::Lookup, [](const TOpenRequest& request, TOpenScope& scope) {
        TXTable* dataSet = scope.Make<TXTable>();
        const bool chosen = GlobalTfMan().Lookup(*dataSet, request.Owner, nullptr, nullptr, nullptr, request.Name);
        if (!chosen)
            return scope.Refused();
        TOpenResult result;
        result.Accepted = true;
        return result;
    });
}

void ReleaseTfWindows()
{
    g_lookupOpener = TRegistration();
    g_tableFormOpener = TRegistration();
    TService<ITfFormWindows>::Unregister(&g_windows);
    TService<ITfEventForms>::Unregister(&g_eventForms);
    TService<IModuleTypesForm>::Unregister(&g_moduleTypes);
}
