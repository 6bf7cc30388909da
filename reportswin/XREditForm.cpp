/*
 * Builds and runs the modal editor of a report template, with the widgets in the window and the
 * edited template, its checks and its storing in TXREditModel. The constructor builds the pages,
 * gives the model callbacks that read them, and fills them from the model's Info. From then on an
 * edit marks the model as changed, and leaving the bands, header or groups page, or selecting
 * another heading element, stores what was shown. OK, Save, Cancel and the test run hand the model
 * the texts of GeneralInput. The source description is shared as a borrowed pointer between window
 * and model, and the header tree is rebuilt from the model after each structural change.
 */
#include "reportswin/XREditForm.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "commonwin/AskChoice.h"
#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "queries/QueryInfo.h"
#include "queries/QueryWindows.h"
#include "reports/ReportMan.h"
#include "reportswin/ChartWindows.h"
#include "reportswin/PrtInfoEditForm.h"
#include "tableforms/TTypeEdit.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QTabBar>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The button is created without a parent; it gets its owner when EditRow puts it into a layout.
QToolButton* SmallButton(const QString& text, const QString& hint)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// The edit has stretch 1 and takes the spare width, while the buttons keep their natural size. The
// layout makes the row the parent of the widgets added, so deleting the row deletes them too.
QWidget* EditRow(QLineEdit* edit, std::initializer_list<QWidget*> buttons)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    for (QWidget* b : buttons)
        layout->addWidget(b);
    return row;
}

// AddNode stores the element's address in the node's user data as a quintptr, and this turns it
// back. The node doesn't own the element, so the pointer is good only while the model keeps that
// element; a null node gives null.
TXRHeaderItem* NodeItem(const QTreeWidgetItem* node)
{
    return node ? reinterpret_cast<TXRHeaderItem*>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// An empty alias gives an empty text. An alias without a matching table form is still shown, with
// an empty caption and the found flag false.
QString TableFormText(const QString& alias)
{
    if (alias.isEmpty())
        return QString();
    const TTfItemPtr item = GlobalTfMan().FindItem(alias);
    return ChosenDisplayText(alias, item ? item->Caption : QString(), item != nullptr);
}

QString ProcedureText(const QString& fullAlias)
{
    if (fullAlias.isEmpty())
        return QString();
    // A lookup that throws leaves info null and counts as not found, so a procedure that can't be
    // read doesn't stop the window from opening.
    std::shared_ptr<TBPInfo> info;
    try {
        info = GlobalBPMan().FindInfo(fullAlias);
    } catch (const std::exception&) {
    }
    return ChosenDisplayText(fullAlias, info ? info->Caption : QString(), info != nullptr);
}

}  // namespace

// The model is held by reference and has to outlive the window. Both descriptions start as empty
// objects rather than null, because ShowSource passes their addresses on even when nothing was
// loaded.
TXREditForm::TXREditForm(TXREditModel& model, QWidget* parent)
    : QDialog(parent),
      m_model(model),
      m_tableDesc(std::make_unique<TTblInfo>()),
      m_queryDesc(std::make_unique<TTblInfo>())
{
    auto* layout = new QVBoxLayout(this);
    RepPages = new QTabWidget;
    layout->addWidget(RepPages, 1);
    // The tab index is cast to and from TXREditPage in the page handler, Focus and HelpBtnClick,
    // so the order in which the build methods add their tabs has to match that enumeration.
    BuildGeneralPage();
    BuildOtherPages();
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"));
    TestBtn = new QPushButton(QStringLiteral("Тест..."));
    CancelBtn = new QPushButton(QStringLiteral("Отменить"));
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"));
    HelpBtn = new QPushButton(QStringLiteral("Справка"));
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, TestBtn, CancelBtn, SaveBtn, HelpBtn}) {
        // In a dialog, Enter pressed in a line edit can click an auto-default button; with this
        // off it can't store or close through one of these five.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    SaveBtn->setEnabled(false);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TXREditForm::OkBtnClick);
    connect(TestBtn, &QPushButton::clicked, this, &TXREditForm::TestBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TXREditForm::CancelBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TXREditForm::SaveBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TXREditForm::HelpBtnClick);
    resize(920, 580);

    // The model calls these to collect what the pages show at the moment it stores. They capture
    // the window and use its widgets, so they are set once the pages exist and emptied again in
    // the destructor.
    m_model.Stores.Chart = [this] { ChartPage->StoreTemplate(m_model.Info); };
    m_model.Stores.HeaderItem = [this](bool full) { return StoreShownElement(full); };
    m_model.Stores.Group = [this](bool full) { return StoreShownGroup(full); };
    m_model.Stores.Bands = [this] { return m_model.StoreBands(BandsInput()); };
    // Loading comes before the page handler is connected, so the switch to page 0 inside
    // LoadTemplate can't start a store.
    LoadTemplate();
    // Leaving a page stores what it edits; a refused store keeps the page.
    connect(RepPages, &QTabWidget::currentChanged, this, [this](int page) {
        // The signal brings only the new index, so m_page remembers the page being left. Going
        // from the header page to page 0, left is the header page and m_page becomes 0; if the
        // store is refused, both the tab and m_page return to the header page.
        const int left = m_page;
        m_page = page;
        bool stored = true;
        if (left == int(TXREditPage::Header))
            stored = m_model.StoreHeaderItem(false);
        else if (left == int(TXREditPage::Groups) && m_model.Stores.Group)
            stored = m_model.Stores.Group(false);
        else if (left == int(TXREditPage::Bands) && m_model.Stores.Bands)
            stored = m_model.Stores.Bands();
        if (!stored) {
            // Without the blocker, going back would run this handler again and store the page that
            // was just entered. It silences only the tab widget's own signals, so the bar and the
            // visible page still switch.
            const QSignalBlocker block(RepPages);
            RepPages->setCurrentIndex(left);
            m_page = left;
        }
    });
}

// The model lives on after the window, and its callbacks hold this window's address; emptying them
// keeps a later store from calling into a destroyed object.
TXREditForm::~TXREditForm()
{
    m_model.Stores = TXREditPageStores();
}

void TXREditForm::BuildGeneralPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    RepAliasEdit = new QLineEdit;
    RepCaptionEdit = new QLineEdit;
    form->addRow(QStringLiteral("Псевдоним отчета:"), RepAliasEdit);
    form->addRow(QStringLiteral("Краткое описание:"), RepCaptionEdit);
    layout->addLayout(form);

    auto* source = new QGroupBox(QStringLiteral(" Источник данных "));
    auto* sourceLayout = new QVBoxLayout(source);
    auto* kinds = new QHBoxLayout;
    TblRbtn = new QRadioButton(QStringLiteral("Таблица базы данных"));
    QueryRbtn = new QRadioButton(QStringLiteral("SQL-запрос"));
    ProgramRbtn = new QRadioButton(QStringLiteral("Задается программно"));
    for (QRadioButton* rb : {TblRbtn, QueryRbtn, ProgramRbtn})
        kinds->addWidget(rb);
    sourceLayout->addLayout(kinds);

    // The table and query panels sit one below the other in the same box; ShowSource hides both
    // and then shows the one that fits the source kind, or neither for a report whose source is
    // set by the program.
    TablePanel = new QWidget;
    auto* tableForm = new QFormLayout(TablePanel);
    tableForm->setContentsMargins(0, 0, 0, 0);
    TblAliasEdit = new QLineEdit;
    // Read-only because the edit shows a display text made of alias and caption, not a bare alias.
    // The alias itself is kept in Info.TableAlias and changes through the chooser or the table
    // editor.
    TblAliasEdit->setReadOnly(true);
    TblAliasBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    TblInfoBtn = new QPushButton(QStringLiteral("Описание..."));
    tableForm->addRow(QStringLiteral("Таблица:"), EditRow(TblAliasEdit, {TblAliasBtn, TblInfoBtn}));
    TblSortingEdit = new QLineEdit;
    TblSortingBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Поля таблицы"));
    tableForm->addRow(QStringLiteral("Список полей, задающих сортировку:"), EditRow(TblSortingEdit, {TblSortingBtn}));
    sourceLayout->addWidget(TablePanel);

    QueryPanel = new QWidget;
    auto* queryForm = new QFormLayout(QueryPanel);
    queryForm->setContentsMargins(0, 0, 0, 0);
    QueryPathEdit = new QLineEdit;
    queryForm->addRow(QStringLiteral("Имя DAT-файла"), QueryPathEdit);
    QueryAliasEdit = new QLineEdit;
    QueryAliasEdit->setReadOnly(true);
    ChooseQueryBtn = new QPushButton(QStringLiteral("Выбрать..."));
    queryForm->addRow(QStringLiteral("Псевдоним запроса:"), EditRow(QueryAliasEdit, {ChooseQueryBtn}));
    QueryDescEdit = new QLineEdit;
    QueryDescEdit->setReadOnly(true);
    queryForm->addRow(QStringLiteral("Описание:"), QueryDescEdit);
    sourceLayout->addWidget(QueryPanel);

    // One pair of condition edits serves both the table and the query source, so the panel stands
    // apart from theirs.
    ConditionPanel = new QWidget;
    auto* conditions = new QFormLayout(ConditionPanel);
    conditions->setContentsMargins(0, 0, 0, 0);
    DSrcFilterEdit = new QLineEdit;
    FilterWizardBtn = SmallButton(QStringLiteral("f(x)"), QStringLiteral("Конструктор"));
    FilterCheckBtn = SmallButton(QStringLiteral("✓"), QStringLiteral("Проверить"));
    conditions->addRow(QStringLiteral("Условие отбора записей:"),
                       EditRow(DSrcFilterEdit, {FilterWizardBtn, FilterCheckBtn}));
    DSrcGroupEdit = new QLineEdit;
    GroupWizardBtn = SmallButton(QStringLiteral("f(x)"), QStringLiteral("Конструктор"));
    GroupCheckBtn = SmallButton(QStringLiteral("✓"), QStringLiteral("Проверить"));
    conditions->addRow(QStringLiteral("Условие объединения в одну строку:"),
                       EditRow(DSrcGroupEdit, {GroupWizardBtn, GroupCheckBtn}));
    sourceLayout->addWidget(ConditionPanel);
    layout->addWidget(source);

    auto* bottom = new QHBoxLayout;
    PrtSetupBtn = new QPushButton(QStringLiteral("Настройки печати..."));
    bottom->addWidget(PrtSetupBtn, 0, Qt::AlignTop);
    TfBox = new QGroupBox(QStringLiteral(" Для табличной формы "));
    auto* tfLayout = new QHBoxLayout(TfBox);
    TfAliasEdit = new QLineEdit;
    TfAliasEdit->setReadOnly(true);
    TfAliasBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    NoAliasBtn = SmallButton(QStringLiteral("X"), QStringLiteral("Очистить"));
    tfLayout->addWidget(EditRow(TfAliasEdit, {TfAliasBtn, NoAliasBtn}));
    bottom->addWidget(TfBox, 1);
    layout->addLayout(bottom);
    layout->addStretch();
    RepPages->addTab(page, QStringLiteral("Общие сведения"));

    // The signal textEdited comes from the user's typing and not from setText, so filling the page
    // from the template doesn't mark it as changed. In turn, code that sets a text for the user,
    // such as TblSortingBtnClick, has to call MarkChanged itself.
    connect(RepAliasEdit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    connect(RepCaptionEdit, &QLineEdit::textEdited, this, [this] {
        setWindowTitle(m_model.WindowCaption(RepCaptionEdit->text()));
        MarkChanged();
    });
    for (QLineEdit* edit : {TblSortingEdit, DSrcFilterEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    // The merge condition decides what the summing boxes of a column mean.
    connect(DSrcGroupEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The model learns the typed condition at once, ahead of the store that takes it from
        // GeneralInput.
        m_model.TypedMergeCondition = text;
        MarkChanged();
        // The boxes belong to a column, so with no element shown, or one that has sub-elements
        // instead of a column, there is nothing to update.
        const TXRColumn* column = m_shown && m_shown->IsLeaf() ? m_shown->Column : nullptr;
        if (!column)
            return;
        const bool merge = !text.trimmed().isEmpty();
        const QSignalBlocker b1(cbCalcType), b2(cbCalcType1);
        // With SumKind 0, typing a first condition checks cbCalcType and deleting it unchecks the
        // box. With SumKind 3, cbCalcType1 is checked while there is a condition, provided the
        // model allows summing by columns; without a condition it follows ByColumns alone. Spaces
        // count as no condition. The blockers keep this from passing for clicks of the user.
        cbCalcType->setChecked(merge && column->SumKind == 0);
        cbCalcType1->setChecked(m_model.ByColumnsAllowed(m_shown, ColumnInput()) &&
                                ((merge && column->SumKind == 3) || column->ByColumns));
        EnableItemControls();
    });
    connect(QueryPathEdit, &QLineEdit::textEdited, this, &TXREditForm::QueryPathEditChange);
    connect(TblRbtn, &QRadioButton::clicked, this, [this] { SetSourceKind(0); });
    connect(QueryRbtn, &QRadioButton::clicked, this, [this] { SetSourceKind(1); });
    connect(ProgramRbtn, &QRadioButton::clicked, this, [this] { SetSourceKind(2); });
    connect(TblAliasBtn, &QToolButton::clicked, this, &TXREditForm::ChooseTable);
    connect(TblInfoBtn, &QPushButton::clicked, this, &TXREditForm::TblInfoBtnClick);
    connect(TblSortingBtn, &QToolButton::clicked, this, &TXREditForm::TblSortingBtnClick);
    connect(ChooseQueryBtn, &QPushButton::clicked, this, &TXREditForm::ChooseQueryBtnClick);
    connect(FilterWizardBtn, &QToolButton::clicked, this, [this] { FilterWizard(false); });
    connect(GroupWizardBtn, &QToolButton::clicked, this, [this] { FilterWizard(true); });
    connect(FilterCheckBtn, &QToolButton::clicked, this, [this] { FilterCheck(false); });
    connect(GroupCheckBtn, &QToolButton::clicked, this, [this] { FilterCheck(true); });
    connect(PrtSetupBtn, &QPushButton::clicked, this, &TXREditForm::PrtSetupBtnClick);
    connect(TfAliasBtn, &QToolButton::clicked, this, &TXREditForm::ChooseTf);
    connect(NoAliasBtn, &QToolButton::clicked, this, [this] {
        // Clearing in code emits no textEdited, so the change is marked by hand.
        TfAliasEdit->clear();
        MarkChanged();
    });
    // The right mouse button on a chosen-object edit opens its chooser.
    for (QLineEdit* edit : {TblAliasEdit, TfAliasEdit})
        edit->installEventFilter(this);
}

// The order of these calls is the order of the tabs after the general page.
void TXREditForm::BuildOtherPages()
{
    BuildBandsPage();
    BuildHeaderPage();
    BuildGroupsPage();

    ChartPage = new TChartPage;
    ChartPage->OnChanged = [this] { MarkChanged(); };
    RepPages->addTab(ChartPage, QStringLiteral("Диаграмма"));

    auto* special = new QWidget;
    auto* specialLayout = new QFormLayout(special);
    BPExcelFinEdit = new QLineEdit;
    BPExcelFinEdit->setReadOnly(true);
    BPExcelFinBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    BPExcelFinBtnClear = SmallButton(QStringLiteral("X"), QStringLiteral("Очистить"));
    specialLayout->addRow(QStringLiteral("Бизнес-процедура по окончании выгрузки:"),
                          EditRow(BPExcelFinEdit, {BPExcelFinBtn, BPExcelFinBtnClear}));
    RepPages->addTab(special, QStringLiteral("Спец. настройки"));
    connect(BPExcelFinBtn, &QToolButton::clicked, this, &TXREditForm::ChooseBP);
    connect(BPExcelFinBtnClear, &QToolButton::clicked, this, [this] {
        // Clearing an edit that is already empty only moves the focus and doesn't mark the
        // template as changed.
        BPExcelFinEdit->setFocus();
        if (!BPExcelFinEdit->text().isEmpty()) {
            BPExcelFinEdit->clear();
            MarkChanged();
        }
    });
    BPExcelFinEdit->installEventFilter(this);
}

void TXREditForm::BuildHeaderPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* treeBox = new QGroupBox(QStringLiteral(" Дерево заголовка "));
    auto* treeLayout = new QVBoxLayout(treeBox);
    auto* treeRow = new QHBoxLayout;
    HeaderTreeView = new QTreeWidget;
    HeaderTreeView->setHeaderHidden(true);
    HeaderTreeView->setRootIsDecorated(true);
    // This mode lets the user drag nodes inside the tree, but the drop itself is caught in
    // eventFilter and carried out by the model.
    HeaderTreeView->setDragDropMode(QAbstractItemView::InternalMove);
    // The buttons, the keys and the drop work on one element, the current node given by
    // SelectedHeaderItem.
    HeaderTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeRow->addWidget(HeaderTreeView, 1);
    auto* arrows = new QVBoxLayout;
    ItemMovUpBtn = SmallButton(QStringLiteral("▲"), QStringLiteral("Переместить вверх"));
    ItemMovDownBtn = SmallButton(QStringLiteral("▼"), QStringLiteral("Переместить вниз"));
    arrows->addStretch();
    arrows->addWidget(ItemMovUpBtn);
    arrows->addWidget(ItemMovDownBtn);
    arrows->addStretch();
    treeRow->addLayout(arrows);
    treeLayout->addLayout(treeRow);
    NewItemBtn = new QPushButton(QStringLiteral("Добавить элемент"));
    AddToSubLvlBtn = new QPushButton(QStringLiteral("Добавить в подуровень"));
    DelItemBtn = new QPushButton(QStringLiteral("Удалить"));
    ColsByFldsBtn = new QPushButton(QStringLiteral("Колонки по всем полям"));
    auto* buttons = new QGridLayout;
    buttons->addWidget(NewItemBtn, 0, 0);
    buttons->addWidget(AddToSubLvlBtn, 0, 1);
    buttons->addWidget(DelItemBtn, 1, 0);
    buttons->addWidget(ColsByFldsBtn, 1, 1);
    treeLayout->addLayout(buttons);
    layout->addWidget(treeBox, 1);

    BuildElementPages();
    layout->addWidget(ElementPages, 1);
    RepPages->addTab(page, QStringLiteral("Структура заголовка"));

    connect(HeaderTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                // A refused store keeps the element selected.
                if (!m_model.StoreHeaderItem(false)) {
                    // The blocker keeps the return to the previous node from calling this handler
                    // once more and storing the same element again.
                    const QSignalBlocker block(HeaderTreeView);
                    HeaderTreeView->setCurrentItem(previous);
                    return;
                }
                ShowElement(NodeItem(current));
            });
    connect(NewItemBtn, &QPushButton::clicked, this, &TXREditForm::NewItemBtnClick);
    connect(AddToSubLvlBtn, &QPushButton::clicked, this, &TXREditForm::AddToSubLvlBtnClick);
    connect(DelItemBtn, &QPushButton::clicked, this, &TXREditForm::DelItemBtnClick);
    connect(ItemMovUpBtn, &QToolButton::clicked, this, &TXREditForm::ItemMovUpBtnClick);
    connect(ItemMovDownBtn, &QToolButton::clicked, this, &TXREditForm::ItemMovDownBtnClick);
    connect(ColsByFldsBtn, &QPushButton::clicked, this, &TXREditForm::ColsByFldsBtnClick);
    // Two filters are needed because key presses arrive at the tree itself, while drops arrive at
    // its viewport.
    HeaderTreeView->installEventFilter(this);
    HeaderTreeView->viewport()->installEventFilter(this);
}

// ---------------------------------------------------------------------------

void TXREditForm::MarkChanged()
{
    m_model.MarkChanged();
    ShowSaveState();
}

void TXREditForm::ShowSaveState()
{
    // A template opened for viewing never enables Save, even if the model reports a change.
    // Handlers that call the model refresh this state afterwards, since a call can alter Modified.
    SaveBtn->setEnabled(m_model.Modified() && !m_model.ViewOnly);
}

// Gathers the raw page texts without checking them. The table form and the final procedure go as
// display texts, caption included. Table alias, query alias and DAT file are missing on purpose:
// their handlers pass them to the model as soon as they change.
TXRGeneralInput TXREditForm::GeneralInput() const
{
    TXRGeneralInput input;
    input.Alias = RepAliasEdit->text();
    input.Caption = RepCaptionEdit->text();
    input.TableFormText = TfAliasEdit->text();
    input.FinalProcText = BPExcelFinEdit->text();
    input.SortFields = TblSortingEdit->text();
    input.RecordFilter = DSrcFilterEdit->text();
    input.MergeCondition = DSrcGroupEdit->text();
    return input;
}

void TXREditForm::LoadTemplate()
{
    // ShowGeneral comes first because it settles the source description and with it which helper
    // buttons are enabled. MakeReadOnly comes last, since it works on the finished widgets and a
    // later fill could enable some of them again.
    TXRInfo& info = m_model.Info;
    ShowGeneral();
    ChartPage->LoadTemplate(info);
    FillHeaderTree();
    ShowBands();
    ApplyBandFonts();
    FillGroupList();
    ShowSaveState();
    ElementPages->setCurrentIndex(0);
    RepPages->setCurrentIndex(0);
    RepAliasEdit->setFocus();
    if (m_model.ViewOnly)
        MakeReadOnly();
}

void TXREditForm::ShowGeneral()
{
    const TXRInfo& info = m_model.Info;
    RepAliasEdit->setText(info.Alias);
    RepCaptionEdit->setText(info.Caption);
    setWindowTitle(m_model.WindowCaption(info.Caption));
    TfAliasEdit->setText(TableFormText(info.TableFormAlias));
    BPExcelFinEdit->setText(ProcedureText(info.ExcelFinalProc));
    ShowSource();
    // Read back from the edit, so it has to follow ShowSource, which fills it. For source kind 2
    // the edit is not refilled and may hold an old text, so the condition is taken as empty.
    m_model.TypedMergeCondition = info.SourceKind <= 1 ? DSrcGroupEdit->text() : QString();
}

void TXREditForm::MakeReadOnly()
{
    // The search goes through the whole window, so fields added to a page later are covered
    // without a change here.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setReadOnly(true);
    for (QPlainTextEdit* edit : findChildren<QPlainTextEdit*>())
        edit->setReadOnly(true);
    // Check boxes and radio buttons are abstract buttons too, so the source kind gets locked with
    // the rest. Cancel and Help stay usable, as do the two EditLineBtn buttons. The arrows of the
    // tab bar are its child buttons and stay enabled, or tabs scrolled out of view could not be
    // reached.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button != CancelBtn && button != HelpBtn && button != EditLineBtn[0] && button != EditLineBtn[1] &&
            !qobject_cast<QTabBar*>(button->parentWidget()))
            button->setEnabled(false);
    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setEnabled(false);
    ChartPage->setEnabled(false);
    // Dragging is governed by the tree's mode and not by a button, so it needs its own switch.
    HeaderTreeView->setDragDropMode(QAbstractItemView::NoDragDrop);
}

// ---------------------------------------------------------------------------
// Source

void TXREditForm::ShowSource()
{
    // Shows the source held in Info: 1 is a query, 2 is set by the program, and any other value is
    // treated as a table. It overwrites the edits of the kind shown, so typed texts have to reach
    // the model before it runs.
    TXRInfo& info = m_model.Info;
    TablePanel->hide();
    QueryPanel->hide();
    const QSignalBlocker b1(TblRbtn), b2(QueryRbtn), b3(ProgramRbtn);
    switch (info.SourceKind) {
    case 1:
        QueryPathEdit->setText(info.QueryPath);
        // A query description already loaded is kept, so switching to another source kind and back
        // doesn't read the query again.
        if (!m_queryDescLoaded)
            LoadSourceQuery();
        QueryRbtn->setChecked(true);
        QueryPanel->show();
        SetSourceTable(m_queryDesc.get());
        break;
    case 2:
        ProgramRbtn->setChecked(true);
        SetSourceTable(nullptr);
        break;
    default:
        // The table is read once and only if an alias is set. An unknown alias is still shown in
        // the edit, together with a warning, and the template stays open for choosing another
        // table.
        if (!m_tableDescLoaded && !info.TableAlias.isEmpty()) {
            const TTblItemPtr item = GlobalTblMan().FindItem(info.TableAlias);
            if (item) {
                TblAliasEdit->setText(ChosenDisplayText(info.TableAlias, item->TblInfo->Caption, true));
                LoadSourceTable();
            } else {
                TblAliasEdit->setText(ChosenDisplayText(info.TableAlias, QString(), false));
                ShowWarningBox(QStringLiteral("Неизвестный псевдоним таблицы '%1'").arg(info.TableAlias),
                               QStringLiteral("Предупреждение"));
            }
        }
        // Has to come after LoadSourceTable, which empties this edit when it succeeds; in the
        // other order the stored sorting would vanish from the page.
        TblSortingEdit->setText(info.SortFields);
        TblRbtn->setChecked(true);
        TablePanel->show();
        SetSourceTable(m_tableDesc.get());
        break;
    }
    // Kinds 0 and 1 have a record filter, a merge condition and a table form; for kind 2 these
    // controls are hidden and left unfilled.
    const bool conditions = info.SourceKind <= 1;
    ConditionPanel->setVisible(conditions);
    TfBox->setVisible(conditions);
    if (conditions) {
        DSrcFilterEdit->setText(info.RecordFilter);
        DSrcGroupEdit->setText(info.MergeCondition);
    }
}

// Window and model borrow the same pointer, which belongs to m_tableDesc or m_queryDesc. Null, a
// description with an empty alias or view mode turns off the buttons that need the source's
// fields: columns by all fields, the wizards and the checks.
void TXREditForm::SetSourceTable(const TTblInfo* description)
{
    m_source = description;
    m_model.Source = description;
    const bool usable = description && !description->Alias.isEmpty() && !m_model.ViewOnly;
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ColsByFldsBtn, FilterWizardBtn, FilterCheckBtn,
                                                                      GroupWizardBtn, GroupCheckBtn})
        b->setEnabled(usable);
}

void TXREditForm::SetSourceKind(int kind)
{
    // ShowSource refills the edits from Info, so the typed texts go to the model together with the
    // switch. If the model answers false, the page isn't refilled.
    if (m_model.SetSourceKind(kind, GeneralInput()))
        ShowSource();
    ShowSaveState();
}

void TXREditForm::LoadSourceTable()
{
    const QString alias = m_model.Info.TableAlias;
    // A fresh object is filled, so a failed load can't leave fields of the previous table mixed
    // in.
    m_tableDesc = std::make_unique<TTblInfo>();
    try {
        GlobalTblMan().LoadTblInfo(alias, *m_tableDesc, 0);
        TblSortingBtn->setEnabled(!m_model.ViewOnly);
        // Reached only when the load succeeded. Callers that want to keep the sorting have to put
        // it back afterwards, as ShowSource and TblInfoBtnClick do.
        TblSortingEdit->clear();
        m_tableDescLoaded = true;
    } catch (const std::exception& e) {
        TblSortingBtn->setEnabled(false);
        ShowTableError(&GlobalTblMan(), alias, QString::fromUtf8(e.what()));
    }
}

// Starts from an empty description and a lowered flag, so an early return or a failed lookup
// leaves the query counted as not loaded. An empty alias ends with empty texts; an alias that
// isn't found shows question marks as its description.
void TXREditForm::LoadSourceQuery()
{
    TXRInfo& info = m_model.Info;
    m_queryDesc = std::make_unique<TTblInfo>();
    m_queryDescLoaded = false;
    QueryDescEdit->clear();
    QueryAliasEdit->setText(info.QueryAlias);
    info.MainQuery.Reset(info.QueryAlias, info.QueryPath);
    if (info.QueryAlias.isEmpty())
        return;
    if (const TQueryInfo* query = info.MainQuery.GetQueryInfo(info.QueryAlias, info.QueryPath)) {
        QueryDescEdit->setText(query->Caption);
        // The query is turned into a table description, so the field lists, wizards and checks
        // work the same way for both kinds of source.
        QueryToTblInfo(*m_queryDesc, *query, info.QueryAlias);
        m_queryDescLoaded = true;
    } else {
        QueryDescEdit->setText(QStringLiteral("???"));
    }
}

void TXREditForm::ChooseTable()
{
    // The right mouse button calls this directly, past the disabled button, so view mode has to be
    // tested here as well.
    if (m_model.ViewOnly)
        return;
    TblAliasEdit->setFocus();
    const TTblItemPtr item = GlobalTblMan().SelectTable(this, QString(), m_model.Info.TableAlias);
    if (!item)
        return;
    const QString alias = item->TblInfo->Alias;
    TblAliasEdit->setText(ChosenDisplayText(alias, item->TblInfo->Caption, true));
    m_model.SetSourceTable(alias);
    // Sorting fields of the former table mean nothing in the new one. LoadSourceTable would clear
    // them only after a successful load, so they are cleared here in either case.
    TblSortingEdit->clear();
    LoadSourceTable();
    // LoadSourceTable has just replaced the description object, so the borrowed pointers are
    // renewed before ShowElement shows the selected element again.
    SetSourceTable(m_tableDesc.get());
    ShowElement(SelectedHeaderItem());
    ShowSaveState();
}

void TXREditForm::TblInfoBtnClick()
{
    if (TblAliasEdit->text().isEmpty())
        return;
    const TTblItemPtr item = GlobalTblMan().FindItem(m_model.Info.TableAlias);
    if (!item || !GlobalTblMan().EditTblInfo(this, item, nullptr, m_model.ViewOnly))
        return;
    m_tableDescLoaded = false;
    // The item is read again after the editor closes, because the user may have changed the
    // table's alias or caption there.
    TblAliasEdit->setText(ChosenDisplayText(item->TblInfo->Alias, item->TblInfo->Caption, true));
    m_model.Info.TableAlias = item->TblInfo->Alias;
    // It is still the same table, so its sorting is saved across LoadSourceTable, which would
    // empty the edit.
    const QString sorting = TblSortingEdit->text();
    LoadSourceTable();
    TblSortingEdit->setText(sorting);
    if (!m_model.ViewOnly) {
        SetSourceTable(m_tableDesc.get());
        MarkChanged();
    }
}

void TXREditForm::TblSortingBtnClick()
{
    if (!m_tableDescLoaded)
        return;
    QStringList names;
    // The names keep the order of the fields, so the index returned by the list picks the name
    // directly; a negative index means nothing was chosen.
    for (int i = 0; i < m_tableDesc->Fields.Count(); ++i)
        names << m_tableDesc->Fields.GetItem(i)->FieldName;
    const int chosen = SelectFromList(names, QStringLiteral("Поля таблицы"));
    if (chosen < 0)
        return;
    TblSortingEdit->setText(AppendFieldToList(TblSortingEdit->text(), names[chosen]));
    TblSortingEdit->setFocus();
    // Puts the cursor at the end without selecting, so the user can go on typing after the added
    // field.
    TblSortingEdit->end(false);
    MarkChanged();
}

void TXREditForm::ChooseQueryBtnClick()
{
    TXRInfo& info = m_model.Info;
    // With no DAT file typed, the choice is offered from queries.dat; the fallback serves this
    // call alone and isn't written to the edit.
    const QString path = QueryPathEdit->text().isEmpty() ? QStringLiteral("queries.dat") : QueryPathEdit->text();
    QString alias = info.QueryAlias;
    if (SelectQueryAlias(alias, path)) {
        info.QueryAlias = alias;
        MarkChanged();
    }
    LoadSourceQuery();
    // A query that could not be loaded is passed as null, which turns off the wizards, the checks
    // and the columns by all fields.
    SetSourceTable(m_queryDescLoaded ? m_queryDesc.get() : nullptr);
    ShowElement(SelectedHeaderItem());
}

void TXREditForm::QueryPathEditChange()
{
    // Runs on each change of the typed path; the query is looked up again only when the model
    // answers that this is needed.
    if (m_model.SetQueryDatFile(QueryPathEdit->text())) {
        LoadSourceQuery();
        SetSourceTable(m_queryDescLoaded ? m_queryDesc.get() : nullptr);
    }
    ShowSaveState();
}

void TXREditForm::FilterWizard(bool mergeCondition)
{
    QLineEdit* edit = mergeCondition ? DSrcGroupEdit : DSrcFilterEdit;
    // The wizard works on a copy, so the edit keeps its text when the call answers false.
    QString text = edit->text();
    if (m_model.Info.EditFormula(m_source, text, this, 0, nullptr)) {
        edit->setText(text);
        MarkChanged();
    }
}

void TXREditForm::FilterCheck(bool mergeCondition)
{
    QLineEdit* edit = mergeCondition ? DSrcGroupEdit : DSrcFilterEdit;
    // A blank condition is valid and means none, so there is nothing to check.
    if (edit->text().trimmed().isEmpty())
        return;
    // The last argument tells the two conditions apart: true for the record filter, false for the
    // merge condition. A condition that fails gets the focus for correction.
    if (!m_model.CheckCondition(m_source, edit->text(), !mergeCondition))
        edit->setFocus();
}

void TXREditForm::ChooseTf()
{
    if (m_model.ViewOnly)
        return;
    // The alias is cut back out of the display text to tell the chooser the current form. The
    // choice lives in this edit until GeneralInput hands it to the model.
    const TTfItemPtr item =
        GlobalTfMan().SelectTableForm(this, QString(), false, AliasFromDisplayText(TfAliasEdit->text()));
    if (!item)
        return;
    TfAliasEdit->setText(ChosenDisplayText(item->Alias, item->Caption, true));
    MarkChanged();
}

void TXREditForm::ChooseBP()
{
    if (m_model.ViewOnly)
        return;
    QString alias = AliasFromDisplayText(BPExcelFinEdit->text());
    try {
        // A refused choice and an empty alias are treated alike and leave the edit as it was;
        // removing the procedure is left to the clear button.
        if (!TService<IBPChooser>::Get().Call(this, alias) || alias.isEmpty())
            return;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    BPExcelFinEdit->setText(ProcedureText(alias));
    MarkChanged();
}

void TXREditForm::PrtSetupBtnClick()
{
    // The settings are edited directly in Info, not on a copy held by the window, so a nonzero
    // answer needs just the change mark. The title comes from the caption as typed, even if it
    // isn't stored yet.
    if (EditPrintSettings(this, &m_model.Info.PrtInfo, RepCaptionEdit->text(), false) != 0)
        MarkChanged();
}

// ---------------------------------------------------------------------------
// Header tree

void TXREditForm::AddNode(QTreeWidgetItem* parent, TXRHeaderItem* item)
{
    // Adds the node for an element and then, by recursion, those of its sublevel in their order.
    // Node and element point at each other: the node carries the element's address for NodeItem,
    // and TreeNode lets SelectHeaderItem find the node.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(HeaderTreeView);
    // An element without a description is shown by its name; the root shows its description as it
    // is.
    node->setText(0, item->IsRoot() ? item->Description
                                    : (item->Description.isEmpty() ? item->Name : item->Description));
    node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    node->setFlags(node->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    item->TreeNode = node;
    if (const TXRHeaderLevel* level = item->SubLevel.get())
        for (int i = 0; i < level->Count(); ++i)
            AddNode(node, level->GetItem(i));
}

void TXREditForm::FillHeaderTree()
{
    // Clearing and selecting would otherwise fire currentItemChanged and store into an element
    // that may have just been deleted. ShowElement is therefore called directly at the end.
    const QSignalBlocker block(HeaderTreeView);
    // This destroys the old nodes, so the TreeNode addresses are stale until AddNode has walked
    // the model again.
    HeaderTreeView->clear();
    m_model.Root()->Description = QStringLiteral("[Верхний уровень]");
    AddNode(nullptr, m_model.Root());
    QTreeWidgetItem* root = HeaderTreeView->topLevelItem(0);
    HeaderTreeView->expandAll();
    HeaderTreeView->setCurrentItem(root);
    ShowElement(m_model.Root());
}

TXRHeaderItem* TXREditForm::SelectedHeaderItem() const
{
    return NodeItem(HeaderTreeView->currentItem());
}

void TXREditForm::SelectHeaderItem(TXRHeaderItem* item)
{
    // A null element, or one that has no node, falls back to the root; the tree must have been
    // filled before, so that the root has its node.
    if (!item || !item->TreeNode)
        item = m_model.Root();
    auto* node = static_cast<QTreeWidgetItem*>(item->TreeNode);
    // A selection the window makes itself stores nothing.
    const QSignalBlocker block(HeaderTreeView);
    HeaderTreeView->setCurrentItem(node);
    HeaderTreeView->scrollToItem(node);
    ShowElement(item);
}

void TXREditForm::ShowTreeChange(TXRHeaderItem* select, bool focusTree)
{
    // Filling the tree leaves the root selected, so the wanted element is selected afterwards. The
    // pointer passed in must be one that survived the change in the model.
    FillHeaderTree();
    if (focusTree)
        HeaderTreeView->setFocus();
    SelectHeaderItem(select);
    ShowSaveState();
}

void TXREditForm::NewItemBtnClick()
{
    // Null means that nothing was added, and then tree and selection stay as they are.
    if (TXRHeaderItem* item = m_model.AddItem(SelectedHeaderItem())) {
        ShowTreeChange(item, true);
        ElementPages->setCurrentIndex(0);
    }
}

void TXREditForm::AddToSubLvlBtnClick()
{
    if (TXRHeaderItem* item = m_model.AddToSubLevel(SelectedHeaderItem())) {
        ShowTreeChange(item, true);
        ElementPages->setCurrentIndex(0);
    }
}

void TXREditForm::DelItemBtnClick()
{
    // The Delete key comes here without passing through the button, so its enabled state is tested
    // again.
    if (!DelItemBtn->isEnabled())
        return;
    bool deleted = false;
    // Success is reported apart from the returned element, because that may be null after a
    // deletion; SelectHeaderItem then goes to the root.
    TXRHeaderItem* next = m_model.DeleteItem(SelectedHeaderItem(), &deleted);
    if (deleted)
        ShowTreeChange(next, true);
}

void TXREditForm::ItemMovUpBtnClick()
{
    TXRHeaderItem* item = SelectedHeaderItem();
    // Moving keeps the element object, so the same pointer can be selected again after the
    // rebuild. The focus isn't sent to the tree, which lets the user press the arrow repeatedly.
    if (m_model.MoveUp(item))
        ShowTreeChange(item, false);
}

void TXREditForm::ItemMovDownBtnClick()
{
    TXRHeaderItem* item = SelectedHeaderItem();
    if (m_model.MoveDown(item))
        ShowTreeChange(item, false);
}

bool TXREditForm::DropOn(TXRHeaderItem* target)
{
    // The dragged element is taken from the current selection, not from the drag data. The target
    // may be null after a drop on empty space, and the model decides on that too.
    TXRHeaderItem* item = SelectedHeaderItem();
    if (!m_model.Drop(item, target))
        return false;
    ShowTreeChange(item, false);
    return true;
}

void TXREditForm::ColsByFldsBtnClick()
{
    // The rebuild happens only if at least one column was added.
    if (m_source && m_model.ColumnsByAllFields(*m_source) > 0)
        ShowTreeChange(m_model.Root(), false);
}

// ---------------------------------------------------------------------------
// Buttons and closing

void TXREditForm::Focus(const TXREditFocus& focus)
{
    // Switching the page runs the page handler, so the page being left is stored first. A control
    // without a case here gets no focus of its own, just its page.
    RepPages->setCurrentIndex(int(focus.Page));
    switch (focus.Control) {
    case TXREditControl::Alias: RepAliasEdit->setFocus(); break;
    case TXREditControl::RecordFilter: DSrcFilterEdit->setFocus(); break;
    case TXREditControl::MergeCondition: DSrcGroupEdit->setFocus(); break;
    default: break;
    }
}

void TXREditForm::Finish(int result)
{
    // Raised before done, so that a close event or reject arriving while the window closes goes
    // through without asking the model again. A result of 1 means accepted, any other rejected.
    m_closing = true;
    done(result == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void TXREditForm::OkBtnClick()
{
    // With nothing changed, OK closes as accepted without storing.
    if (!m_model.Modified()) {
        Finish(1);
        return;
    }
    TXREditFocus focus;
    try {
        focus = m_model.StoreTemplate(true, GeneralInput());
    } catch (const std::exception& e) {
        // A store that throws may already have altered the model's state, so the Save button is
        // refreshed before the message, and the window stays open.
        ShowSaveState();
        ShowExceptionMessage(this, &e);
        return;
    }
    ShowSaveState();
    if (focus.Ok)
        Finish(1);
    else
        Focus(focus);
}

void TXREditForm::SaveBtnClick()
{
    if (!SaveBtn->isEnabled())
        return;
    try {
        // The same store as for OK, but the window stays open whatever the outcome; a refusal
        // leads to the control named in the answer.
        const TXREditFocus focus = m_model.StoreTemplate(true, GeneralInput());
        if (!focus.Ok)
            Focus(focus);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    ShowSaveState();
}

void TXREditForm::CancelBtnClick()
{
    // The model decides how closing ends: 0 keeps the window open, 1 closes it as accepted,
    // another value as rejected. Cancel can therefore end as accepted.
    const int result = m_model.CloseResult(GeneralInput());
    ShowSaveState();
    if (result != 0)
        Finish(result);
}

void TXREditForm::reject()
{
    // Escape in a dialog arrives here, so it takes the same path as the Cancel button instead of
    // closing at once.
    if (!m_closing)
        CancelBtnClick();
}

void TXREditForm::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The event is refused first, so the window stays if the model answers 0; otherwise Finish
    // closes it through done.
    event->ignore();
    CancelBtnClick();
}

void TXREditForm::TestBtnClick()
{
    try {
        // Its scope ends with the try block, so the object is gone before an exception message
        // opens.
        TWaitCursor wait;
        m_model.TestRun(GeneralInput(), this, this);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TXREditForm::HelpBtnClick()
{
    // The header page has a topic of its own for the cross page, so the topic depends on the
    // element page as well as the tab.
    const bool cross = ElementPages->currentWidget() == CrossPage;
    OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT,
                 EditorHelpTopic(TXREditPage(RepPages->currentIndex()), cross));
}

bool TXREditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Answering true swallows the press, so the edit doesn't handle it itself. The choosers test
    // view mode on their own, since a read-only edit still receives mouse presses.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (watched == TblAliasEdit) {
            ChooseTable();
            return true;
        }
        if (watched == TfAliasEdit) {
            ChooseTf();
            return true;
        }
        if (watched == BPExcelFinEdit) {
            ChooseBP();
            return true;
        }
    }
    if (watched == HeaderTreeView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both keys are swallowed even when the action is disabled, so the tree never handles
        // them. Insert is tested here, Delete inside DelItemBtnClick.
        if (key == Qt::Key_Insert) {
            if (NewItemBtn->isEnabled())
                NewItemBtnClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DelItemBtnClick();
            return true;
        }
    }
    // Notes, as the description gets the focus, whether it equals the caption apart from outer
    // spaces: "Сумма " and "Сумма" give true. The event goes on, so the edit still receives its
    // focus.
    if (watched == ItemDescEdit && event->type() == QEvent::FocusIn)
        ItemDescEdit->setProperty("follows", ItemCaptEdit->toPlainText().trimmed() == ItemDescEdit->text().trimmed());
    // Stores the group on display before the user works in the list; the answer isn't used here,
    // so a refusal doesn't hold the focus back.
    if (watched == GroupList && event->type() == QEvent::FocusIn)
        StoreShownGroup(false);
    // The two line lists share this code, with kind as the index of list and buttons. A key whose
    // button is disabled isn't swallowed. Enter still works in view mode, because MakeReadOnly
    // spares EditLineBtn.
    for (int kind = 0; kind < 2; ++kind) {
        if (watched != LinesList[kind] || event->type() != QEvent::KeyPress)
            continue;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EditLineBtn[kind]->isEnabled()) {
            EditBandLine(kind);
            return true;
        }
        if (key == Qt::Key_Delete && DelLineBtn[kind]->isEnabled()) {
            DelLineBtnClick(kind);
            return true;
        }
    }
    // A text memo receives mouse events on its viewport, so that is what gets compared. In view
    // mode the double click is swallowed without opening anything.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (QPlainTextEdit* memo : BandMemos)
            if (memo && watched == memo->viewport()) {
                if (!m_model.ViewOnly)
                    bnFullScrClick();
                return true;
            }
    // Filters on the general page are installed before the header tree is built, so the tree
    // pointer is tested before its viewport is asked for.
    if (HeaderTreeView && watched == HeaderTreeView->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The tree moves nothing itself: the model decides, the tree is rebuilt.
        drop->setDropAction(Qt::IgnoreAction);
        // Accepted, so the drop counts as handled, but with the ignore action the drag doesn't end
        // as a move and the view won't remove the dragged row by itself.
        drop->accept();
        if (!m_model.ViewOnly)
            DropOn(NodeItem(HeaderTreeView->itemAt(drop->position().toPoint())));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// An owner that isn't a widget gives a window without a parent. The window lives on the stack, so
// on return its destructor has already taken its callbacks out of the model. True means accepted.
bool EditReportTemplate(QObject* owner, TXREditModel& model)
{
    TXREditForm window(model, qobject_cast<QWidget*>(owner));
    return ExecModal(window) == QDialog::Accepted;
}
