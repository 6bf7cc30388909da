/*
 * Shows the list of report templates in a modal dialog, either as a manager for creating, editing,
 * importing, deleting and building reports, or as a chooser that hands back aliases. The model
 * holds the rows and their order, and the tree widget is a plain copy of them, so a row index
 * means the same entry in both. Each change therefore goes to the model first, then FillRows
 * redraws the tree, then a row is selected again and the caption and buttons are brought up to
 * date. The small creation dialog only supplies the kind of new report, which AddNew turns into an
 * entry and opens for editing. ShowReportList ties it together by running the dialog and copying
 * the choice into the request.
 */
#include "reportswin/XRListForm.h"

#include "common/FileDialogs.h"
#include "common/WindowOpeners.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "database/DatFilePath.h"
#include "reports/ReportWindowsService.h"
#include "reports/XRInfo.h"
#include "tableforms/TfMan.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 37;

// Both dialogs, and both help buttons of the list form, open the same help topic.
void ShowListHelp(QWidget* owner)
{
    OpenHtmlHelp(owner, FrameworkHelpFileName(), HH_HELP_CONTEXT, kHelpContext);
}

}  // namespace

// ---------------------------------------------------------------------------

TXRCreatForm::TXRCreatForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Новый отчет"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Тип создаваемого отчета:"));
    auto* radios = new QVBoxLayout(box);
    SimpleRb = new QRadioButton(QStringLiteral("простой отчет"));
    FreeReportRb = new QRadioButton(QStringLiteral("отчет на основе FreeReport"));
    FromCurrentRb = new QRadioButton(QStringLiteral("новый отчет на основе текущего"));
    FromTableFormRb = new QRadioButton(QStringLiteral("новый отчет на основе табл. формы"));
    for (QRadioButton* rb : {SimpleRb, FreeReportRb, FromCurrentRb, FromTableFormRb})
        radios->addWidget(rb);
    SimpleRb->setChecked(true);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    auto* help = new QPushButton(QStringLiteral("Справка"));
    for (QPushButton* b : {ok, cancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowListHelp(this); });
    // The size is fixed last because sizeHint covers only the widgets already placed in the
    // layout.
    setFixedSize(sizeHint());
}

// Tests three buttons and lets the fourth kind be the fallback, so a new radio button needs its
// own test above the final return.
int TXRCreatForm::ReportType() const
{
    if (SimpleRb->isChecked())
        return nkSimple;
    if (FreeReportRb->isChecked())
        return nkFreeReport;
    if (FromCurrentRb->isChecked())
        return nkFromCurrent;
    return nkFromTableForm;
}

// ---------------------------------------------------------------------------

TXRListForm::TXRListForm(TReportMan& man, const TXRListRequest& request, QWidget* parent)
    : QDialog(parent), m_man(man), m_model(man)
{
    setWindowTitle(QStringLiteral("Мастер отчетов"));
    m_model.ImportMode = request.ImportMode;
    // Multiple selection counts only in a chooser; request.Multiple without request.Chooser is
    // ignored. View-only mode likewise needs both Chooser and ImportMode.
    m_model.Multiple = request.Chooser && request.Multiple;
    m_model.ViewOnly = request.Chooser && request.ImportMode;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    RepList = new QTreeWidget;
    RepList->setColumnCount(3);
    RepList->setHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание"), QStringLiteral("Приоритет")});
    RepList->setRootIsDecorated(false);
    RepList->setUniformRowHeights(true);
    // The widget must not sort by itself, as that would break the match between tree rows and
    // m_model.Rows. Header clicks are handled by HeaderSectionClick instead.
    RepList->setSortingEnabled(false);
    RepList->setTextElideMode(Qt::ElideRight);
    RepList->header()->setDefaultAlignment(Qt::AlignCenter);
    RepList->header()->setSectionsClickable(true);
    RepList->header()->setStretchLastSection(true);
    RepList->setColumnWidth(0, 100);
    RepList->setColumnWidth(1, 220);
    RepList->setColumnWidth(2, 70);
    RepList->setSelectionMode(m_model.Multiple ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    RepList->setMinimumSize(400, 300);
    left->addWidget(RepList, 1);
    NumItemsLabel = new QLabel;
    left->addWidget(NumItemsLabel);
    top->addLayout(left, 1);

    auto* side = new QVBoxLayout;
    NewBtn = new QPushButton(QStringLiteral("&Новый отчет..."));
    ImportBtn = new QPushButton(QStringLiteral("&Импорт шаблона..."));
    DelBtn = new QPushButton(QStringLiteral("&Удалить шаблон"));
    ChngBtn = new QPushButton(QStringLiteral("&Редактировать..."));
    ExecBtn = new QPushButton(QStringLiteral("Построить &отчет..."));
    for (QPushButton* b : {NewBtn, ImportBtn, DelBtn, ChngBtn, ExecBtn}) {
        // Push buttons in a QDialog are auto-default, so Enter would press whichever of them has
        // the focus. Turning this off leaves Enter to the default button chosen below.
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    // These three need a selected entry, so they start disabled until SetItemsPresent reports that
    // there are rows.
    DelBtn->setEnabled(false);
    ChngBtn->setEnabled(false);
    ExecBtn->setEnabled(false);
    side->addStretch();

    PanelExit = new QWidget;
    auto* exitLayout = new QVBoxLayout(PanelExit);
    exitLayout->setContentsMargins(0, 0, 0, 0);
    ExitBtn = new QPushButton(QStringLiteral("&Выход"));
    auto* help1 = new QPushButton(QStringLiteral("&Справка"));
    exitLayout->addWidget(ExitBtn);
    exitLayout->addWidget(help1);
    side->addWidget(PanelExit);

    PanelOk = new QWidget;
    auto* okLayout = new QVBoxLayout(PanelOk);
    okLayout->setContentsMargins(0, 0, 0, 0);
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    auto* help2 = new QPushButton(QStringLiteral("Справка"));
    for (QPushButton* b : {OkBtn, CancelBtn, help2})
        okLayout->addWidget(b);
    side->addWidget(PanelOk);
    top->addLayout(side);
    layout->addLayout(top);

    if (request.Chooser) {
        PanelExit->hide();
        ChngBtn->setDefault(false);
        OkBtn->setDefault(true);
        // The priority column gives its room to the description.
        RepList->setColumnWidth(1, 220 + 70);
        RepList->setColumnHidden(2, true);
    } else {
        PanelOk->hide();
        ChngBtn->setDefault(true);
    }

    connect(RepList->header(), &QHeaderView::sectionClicked, this, &TXRListForm::HeaderSectionClick);
    connect(RepList, &QTreeWidget::itemSelectionChanged, this, &TXRListForm::RepListClick);
    connect(RepList, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(nullptr); });
    connect(NewBtn, &QPushButton::clicked, this, &TXRListForm::NewBtnClick);
    connect(ChngBtn, &QPushButton::clicked, this, &TXRListForm::ChngBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(true); });
    connect(ImportBtn, &QPushButton::clicked, this, &TXRListForm::ImportBtnClick);
    connect(ExecBtn, &QPushButton::clicked, this, &TXRListForm::ExecBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TXRListForm::OkBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(help1, &QPushButton::clicked, this, [this] { ShowListHelp(this); });
    connect(help2, &QPushButton::clicked, this, [this] { ShowListHelp(this); });
    // The filter sits on the list and on the dialog itself, so Insert and Delete also work when a
    // key press reaches the dialog from another child that did not use it.
    RepList->installEventFilter(this);
    installEventFilter(this);

    // A replaceable hook that returns the alias of the chosen table form, or an empty string when
    // the choice was cancelled. AddNew treats an empty result as a reason to stop.
    ChooseTableForm = [](QWidget* owner) {
        QString alias;
        return GlobalTfMan().ExecuteMaster(owner, &alias, nullptr, false, true) ? alias : QString();
    };
    // The earlier callback is kept so the destructor can put it back. The new one captures this,
    // so it must not stay in the manager after the form is gone.
    m_previousOnSaved = m_man.OnSaved;
    m_man.OnSaved = [this] { RefreshSelectedRow(); };
    ShowForm();
}

TXRListForm::~TXRListForm()
{
    m_man.OnSaved = m_previousOnSaved;
}

// Switches the buttons that need an entry to work on. The view-only part runs before the early
// return, so those buttons are disabled even when the presence state has not changed.
void TXRListForm::SetItemsPresent(bool present)
{
    if (m_model.ViewOnly)
        for (QPushButton* b : {NewBtn, DelBtn, ImportBtn, ExecBtn})
            b->setEnabled(false);
    if (present == m_itemsPresent)
        return;
    m_itemsPresent = present;
    ChngBtn->setEnabled(present);
    // In view-only mode just ChngBtn follows the presence of rows, because it serves there as the
    // view button.
    if (!m_model.ViewOnly) {
        DelBtn->setEnabled(present);
        ExecBtn->setEnabled(present);
    }
}

// Rebuilds the whole tree from the model, which drops the selection. Callers that need a selected
// row must restore it afterwards.
void TXRListForm::FillRows()
{
    // Clearing would otherwise emit a selection change, and RepListClick would run while the tree
    // and the model disagree.
    const QSignalBlocker block(RepList);
    RepList->clear();
    for (const TXRListRow& row : m_model.Rows) {
        auto* item = new QTreeWidgetItem(RepList, {row.Item->Alias, row.Item->Description,
                                                   QString::number(row.Item->Priority)});
        item->setTextAlignment(2, Qt::AlignCenter);
    }
}

void TXRListForm::UpdateCount(bool withSelection)
{
    // A value of -1 stands for no selection count, which differs from 0, meaning that nothing is
    // selected.
    NumItemsLabel->setText(m_model.CountText(withSelection ? int(RepList->selectedItems().size()) : -1));
}

void TXRListForm::ShowForm()
{
    m_model.Fill();
    FillRows();
    UpdateCount(m_model.Multiple);
    if (m_model.ViewOnly)
        ChngBtn->setText(QStringLiteral("Просмотр..."));
    if (m_model.Rows.empty()) {
        SetItemsPresent(false);
    } else {
        SelectRow(0);
        SetItemsPresent(true);
        RepList->setFocus();
    }
    // With multiple selection OK starts disabled, and RepListClick decides its state on the next
    // selection change. This must follow SelectRow, whose signal also reaches RepListClick.
    const bool ok = !m_model.Rows.empty() && !m_model.Multiple;
    OkBtn->setEnabled(ok);
    if (!ok)
        OkBtn->setDefault(false);
    UpdateCaption();
}

// Prefers the current item, but only if it is selected, since with extended selection the current
// item may be deselected. Otherwise the first selected item is used, and -1 means no selection.
int TXRListForm::SelectedRow() const
{
    const QTreeWidgetItem* current = RepList->currentItem();
    if (current && current->isSelected())
        return RepList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(current));
    const QList<QTreeWidgetItem*> selected = RepList->selectedItems();
    return selected.isEmpty() ? -1 : RepList->indexOfTopLevelItem(selected.first());
}

// Makes the row current and selected, and scrolls to it. An index outside the list, such as -1,
// yields no item and leaves everything unchanged. With clearOthers false the row is added to the
// existing selection.
void TXRListForm::SelectRow(int row, bool clearOthers)
{
    QTreeWidgetItem* item = RepList->topLevelItem(row);
    if (!item)
        return;
    if (clearOthers)
        RepList->clearSelection();
    RepList->setCurrentItem(item, 0, clearOthers ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    item->setSelected(true);
    RepList->scrollToItem(item);
}

TXRItemPtr TXRListForm::SelectedItem() const
{
    const int row = SelectedRow();
    // The range check turns -1 or a row the model does not have into a null pointer, so callers
    // need to test only the result.
    return row >= 0 && row < int(m_model.Rows.size()) ? m_model.Rows[std::size_t(row)].Item : nullptr;
}

// Sorts by the clicked column while keeping the selection. Clicking the column already sorted by
// does nothing, so it does not reverse the order.
void TXRListForm::HeaderSectionClick(int section)
{
    if (section == m_model.SortColumn)
        return;
    // Entries are remembered by pointer because sorting changes their row numbers: an entry at row
    // 0 may be at row 5 afterwards, and IndexOf finds it there.
    std::vector<const TXRItem*> selected;
    const TXRItem* focused = nullptr;
    for (QTreeWidgetItem* item : RepList->selectedItems())
        selected.push_back(m_model.Rows[std::size_t(RepList->indexOfTopLevelItem(item))].Item.get());
    if (const TXRItemPtr current = SelectedItem())
        focused = current.get();
    m_model.SortBy(section);
    FillRows();
    // Signals stay blocked while rows are reselected one by one, so RepListClick does not run for
    // each partial selection. The caption is therefore updated by hand at the end.
    const QSignalBlocker block(RepList);
    for (const TXRItem* item : selected)
        if (QTreeWidgetItem* row = RepList->topLevelItem(m_model.IndexOf(item)))
            row->setSelected(true);
    // The Select flag adds the focused row without clearing the others just restored.
    if (focused)
        RepList->setCurrentItem(RepList->topLevelItem(m_model.IndexOf(focused)), 0, QItemSelectionModel::Select);
    UpdateCaption();
}

// Installed as the manager's OnSaved callback. Refreshing may move the entry in the sort order, so
// the row to select is the index returned by RefreshRow, not the old one.
void TXRListForm::RefreshSelectedRow()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const int moved = m_model.RefreshRow(row);
    FillRows();
    SelectRow(moved);
    UpdateCaption();
}

void TXRListForm::UpdateCaption()
{
    const TXRItemPtr item = SelectedItem();
    setWindowTitle(m_model.Caption(item.get()));
}

void TXRListForm::RepListClick()
{
    // With multiple selection OK follows the number of selected rows; with single selection its
    // state from ShowForm is left alone.
    if (m_model.Multiple) {
        const int selected = int(RepList->selectedItems().size());
        UpdateCount(true);
        OkBtn->setEnabled(selected > 0);
        OkBtn->setDefault(selected > 0);
    }
    UpdateCaption();
}

// Creates an entry, shows it selected in the list and opens it for editing. It returns without
// adding anything if no table form is chosen, the form cannot be converted or the model supplies
// no entry. Errors from editing pass on to the caller, which shows them.
void TXRListForm::AddNew(int kind)
{
    const TXRItemPtr current = SelectedItem();
    std::unique_ptr<TXRInfo> fromForm;
    if (kind == nkFromTableForm) {
        const QString form = ChooseTableForm ? ChooseTableForm(this) : QString();
        if (form.isEmpty())
            return;
        fromForm = std::make_unique<TXRInfo>();
        if (!fromForm->CreateFromTableForm(form))
            return;
    }
    const TXRItemPtr item = m_model.NewEntry(kind, current.get(), fromForm.get());
    if (!item)
        return;
    const int row = m_model.AddRow(item, false);
    FillRows();
    // The new row must be selected before EditSelected, which takes its entry from the selection.
    SelectRow(row);
    UpdateCount(false);
    SetItemsPresent(true);
    try {
        EditSelected(fromForm.get());
    } catch (...) {
        // An engine template that could not open leaves no entry behind.
        if (kind == nkFreeReport && item->IsNew && SelectedItem() == item)
            DelBtnClick(false);
        throw;
    }
}

void TXRListForm::NewBtnClick()
{
    TXRCreatForm dialog(this);
    // ChngBtn is enabled only while the list has rows, so its state tells whether there is a
    // current report to start from.
    dialog.FromCurrentRb->setEnabled(ChngBtn->isEnabled());
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    const int kind = dialog.ReportType();
    try {
        AddNew(kind);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TXRListForm::ChngBtnClick()
{
    const TXRItemPtr item = SelectedItem();
    if (!item)
        return;
    try {
        if (m_model.EditsCopy(*item))
            AddNew(nkFromCurrent);  // a system template is changed as a copy at the working priority
        else
            EditSelected(nullptr);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Opens the selected entry, with info as optional starting data. An entry still marked IsNew
// afterwards was not kept, so it is removed without a question. The second SelectedItem check
// ensures that DelBtnClick, which also works on the selection, removes this very entry.
void TXRListForm::EditSelected(const TXRInfo* info)
{
    const TXRItemPtr item = SelectedItem();
    if (!item)
        return;
    TWaitCursor wait;
    m_man.EditReport(this, item, m_model.OpensReadOnly(*item), info);
    if (item->IsNew && SelectedItem() == item)
        DelBtnClick(false);
}

// Deletes the selected entry if the model allows it. Passing false skips the question and is used
// to drop new entries that were not kept.
void TXRListForm::DelBtnClick(bool confirm)
{
    const TXRItemPtr item = SelectedItem();
    if (!item || !m_model.CanDelete(*item))
        return;
    if (confirm && ShowMessageBox(QStringLiteral("Удалить шаблон?"), QStringLiteral("Внимание"),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    try {
        const int row = m_model.Delete(item);
        FillRows();
        UpdateCount(m_model.Multiple);
        // Delete returns the row to select next, and a negative value means that no row is left to
        // select.
        if (row >= 0)
            SelectRow(row);
        else
            SetItemsPresent(false);
        UpdateCaption();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TXRListForm::ImportBtnClick()
{
    // The first import starts in the folder of the configuration file, or in the current directory
    // if that is not known. Later ones start in the folder last picked, as it is stored in the
    // manager and outlives this form.
    if (m_man.ImportFolder.isEmpty()) {
        const TDatFilePath* paths = CurrentDatFilePaths();
        m_man.ImportFolder = paths && !paths->ConfigFile.isEmpty() ? QFileInfo(paths->ConfigFile).absolutePath()
                                                                   : QDir::currentPath();
    }
    QString fileName = QStringLiteral("Repman");
    if (!ExecuteOpenFileDialog(this, fileName, QStringLiteral("Выбор файла с шаблонами отчетов"),
                               OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, m_man.ImportFolder,
                               QStringLiteral("(*.dat)|*.dat"), 1, QStringLiteral("DAT")))
        return;
    m_man.ImportFolder = QFileInfo(fileName).absolutePath();
    switch (m_model.CheckImportFile(fileName)) {
    case TXRListModel::icOwnFile:
        ShowErrorBox(QStringLiteral("Файл '%1' уже используется").arg(fileName), QStringLiteral("Сообщение"));
        return;
    case TXRListModel::icOtherType:
        ShowMessageBox(QStringLiteral("Не могу открыть файл \n") + fileName +
                           QStringLiteral("\n\nФайл не содержит описания отчетов."),
                       QString(), MB_ICONHAND);
        return;
    default: break;
    }
    // The callback redraws the list and selects the given row during the import, so the model's
    // changes are visible while it is still running.
    m_model.Import(fileName, this, [this](int row) {
        FillRows();
        SelectRow(row);
        UpdateCount(false);
        SetItemsPresent(true);
    });
    // Redrawn once more, because the callback may not have run or the model may have changed after
    // its last call.
    FillRows();
    UpdateCount(false);
    SetItemsPresent(!m_model.Rows.empty());
    UpdateCaption();
}

void TXRListForm::ExecBtnClick()
{
    const TXRItemPtr item = SelectedItem();
    if (!item)
        return;
    TWaitCursor wait;
    // The report window of the program opens a report by its name.
    try {
        OpenWindow({TWindowKind::Report, item->Alias, TOpenMode::Modal, this});
    } catch (const Exception& e) {
        TReportMan::ReportError(e.Message());
    }
}

// Accepts even without a selection, in which case SelectedAlias keeps its previous value.
void TXRListForm::OkBtnClick()
{
    if (const TXRItemPtr item = SelectedItem())
        SelectedAlias = item->Alias;
    accept();
}

// Collects aliases in displayed order, not in the order of clicking. Selecting row 3 and then row
// 1 gives the alias of row 1 first.
QStringList TXRListForm::ChosenAliases() const
{
    QStringList aliases;
    for (int i = 0; i < RepList->topLevelItemCount(); ++i)
        if (RepList->topLevelItem(i)->isSelected() && m_model.Rows[std::size_t(i)].Item)
            aliases << m_model.Rows[std::size_t(i)].Item->Alias;
    return aliases;
}

// Handles plain Insert and Delete as shortcuts for their buttons. The key is consumed even when
// the button is disabled, and combinations with modifiers go on to the normal handling.
bool TXRListForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            if (NewBtn->isEnabled())
                NewBtnClick();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (DelBtn->isEnabled())
                DelBtnClick(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the dialog and reports whether it was accepted. The request receives results only from an
// accepted chooser; otherwise its fields stay as they were. An owner that is not a widget gives a
// dialog without a parent.
bool ShowReportList(QObject* owner, TReportMan& man, TXRListRequest& request)
{
    TXRListForm window(man, request, qobject_cast<QWidget*>(owner));
    const bool accepted = ExecModal(window) == QDialog::Accepted;
    if (accepted && request.Chooser) {
        // The aliases are copied here because the window and its list are destroyed on return.
        request.SelectedAlias = window.SelectedAlias;
        request.ChosenAliases = window.ChosenAliases();
    }
    return accepted;
}
