/*
 * Lets the user pick a form from a list. The widgets live here, while Choice holds the items and
 * decides how they are loaded, sorted, counted and finished. The first show event loads the items
 * and fills the tree; after that, selection changes drive the OK button. Tree rows are copies of
 * Choice.Items(), tied to them by the alias in column 0, so a new item order needs another
 * FillList. OK, Cancel, a double click and the clear button end in done(), which hands the result
 * to Choice before the dialog closes.
 */
#include "screenformswin/ListForms.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TListForms::TListForms(QWidget* owner, bool printTemplates, const QString& clearCaption, const QString& tableFilter,
                       QStringList* selection, bool datFileMode, const QString& alias)
    : QDialog(owner), Choice(printTemplates, clearCaption, tableFilter, selection, datFileMode, alias)
{
    setWindowTitle(QStringLiteral("Выбор формы"));
    // The full set replaces the default flags of a dialog. It is set before the first show,
    // because changing the flags of a visible window hides it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(388, 299);

    Panel2 = new QWidget(this);
    Label1 = new QLabel(Panel2);
    FormList = new QTreeWidget(Panel2);
    FormList->setColumnCount(2);
    FormList->setHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание")});
    FormList->setRootIsDecorated(false);
    FormList->setUniformRowHeights(true);
    FormList->setAllColumnsShowFocus(true);
    FormList->setSelectionMode(QAbstractItemView::SingleSelection);
    Header = FormList->header();
    Header->setDefaultAlignment(Qt::AlignCenter);
    Header->setSectionsClickable(true);
    Header->setSectionsMovable(false);
    Header->setStretchLastSection(true);
    Header->resizeSection(0, 110);
    auto* listLayout = new QVBoxLayout(Panel2);
    listLayout->setContentsMargins(4, 4, 4, 0);
    listLayout->addWidget(Label1);
    listLayout->addWidget(FormList);

    Panel1 = new QWidget(this);
    bOk = new QPushButton(QStringLiteral("OK"), Panel1);
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Отмена"), Panel1);
    bClear = new QPushButton(QStringLiteral("Очистить"), Panel1);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    buttons->addWidget(bClear);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the list the spare height, so the button row keeps its natural one.
    layout->addWidget(Panel2, 1);
    layout->addWidget(Panel1);

    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bClear, &QPushButton::clicked, this, &TListForms::bClearClick);
    // The selection signal, unlike a click, also covers moves made with the keyboard.
    connect(FormList, &QTreeWidget::itemSelectionChanged, this, &TListForms::FormListClick);
    connect(FormList, &QTreeWidget::itemDoubleClicked, this, &TListForms::FormListDblClick);
    connect(Header, &QHeaderView::sectionClicked, this, &TListForms::HeaderSectionClick);
}

void TListForms::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window gets a show event each time it is shown again. The flag limits loading to the first
    // one, so a later show keeps the user's selection and sorting.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TListForms::FormShow()
{
    // Without a choice to clear the button goes; the other two keep the
    // right edge.
    bClear->setVisible(Choice.ClearVisible());
    // An empty caption keeps the button text set in the constructor.
    if (Choice.ClearVisible() && !Choice.ClearCaption.isEmpty())
        bClear->setText(Choice.ClearCaption);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Choice.Load();
    QApplication::restoreOverrideCursor();
    if (Choice.MultiSelect())
        FormList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A negative index means that no item is current. With index 2, the alias of Items()[2] is
    // passed both as the selection and as the current row; with -1 both are empty and FillList
    // marks nothing.
    const int current = Choice.CurrentIndex();
    const QString currentAlias = current >= 0 ? Choice.Items()[std::size_t(current)].FormAlias : QString();
    FillList(current >= 0 ? QStringList{currentAlias} : QStringList(), currentAlias);
    if (current >= 0)
        FormList->setFocus();
    else if (bClear->isVisible())
        bClear->setFocus();
    else if (FormList->topLevelItemCount() > 0) {
        // Focused, not chosen.
        FormList->setCurrentItem(FormList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        FormList->setFocus();
    }
    Label1->setText(Choice.CountText(0));
    // FillList blocks the tree's signals, so FormListClick has not run and the button state is set
    // here. In multiple selection OK starts disabled, even with a row marked, until the selection
    // changes.
    const bool ok = !Choice.MultiSelect() && !FormList->selectedItems().isEmpty();
    bOk->setEnabled(ok);
    bOk->setDefault(ok);
}

// Rebuilds the rows in the order of Choice.Items() and marks them again by alias, since clear()
// deletes the old row objects. An alias with no matching item is dropped silently.
void TListForms::FillList(const QStringList& selected, const QString& current)
{
    // Otherwise clear() and setSelected() would run FormListClick on a half-filled list. The
    // callers therefore have to update the OK button themselves.
    const QSignalBlocker block(FormList);
    FormList->clear();
    QTreeWidgetItem* currentItem = nullptr;
    for (const TFormChoice::TFormItem& f : Choice.Items()) {
        auto* row = new QTreeWidgetItem(FormList, {f.FormAlias, f.FormCaption});
        if (selected.contains(f.FormAlias))
            row->setSelected(true);
        if (!current.isEmpty() && f.FormAlias == current)
            currentItem = row;
    }
    // NoUpdate moves only the current row. The default would select that row alone and undo a
    // multiple selection restored above.
    if (currentItem) {
        FormList->setCurrentItem(currentItem, 0, QItemSelectionModel::NoUpdate);
        FormList->scrollToItem(currentItem);
    }
}

QStringList TListForms::SelectedAliases() const
{
    QStringList aliases;
    // In shown order.
    for (int i = 0; i < FormList->topLevelItemCount(); ++i)
        if (FormList->topLevelItem(i)->isSelected())
            aliases << FormList->topLevelItem(i)->text(0);
    return aliases;
}

// Serves the tree's signal and is also called directly by HeaderSectionClick, so it reads its
// count from the tree and keeps none of its own.
void TListForms::FormListClick()
{
    const int selected = int(SelectedAliases().size());
    if (Choice.MultiSelect())
        Label1->setText(Choice.CountText(selected));
    bOk->setEnabled(Choice.OkEnabled(selected));
    bOk->setDefault(bOk->isEnabled());
}

void TListForms::FormListDblClick()
{
    // The row is not passed on, because done() reads the selection from the tree.
    accept();
}

void TListForms::bClearClick()
{
    // Has to come before accept(), which reaches Choice.Finish through done() before it returns.
    Choice.Cleared = true;
    accept();
}

void TListForms::HeaderSectionClick(int section)
{
    // A second click on the sorted column does nothing, so the order is not reversed.
    if (section == Choice.SortColumn)
        return;
    // Aliases are taken before the rows are destroyed. If B and C are selected among A, B, C and
    // the new order is C, A, B, the same two aliases are selected again in their new rows.
    const QStringList selected = SelectedAliases();
    const QTreeWidgetItem* current = FormList->currentItem();
    const QString currentAlias = current ? current->text(0) : QString();
    Choice.SortBy(section);
    FillList(selected, currentAlias);
    FormListClick();
}

void TListForms::done(int result)
{
    // Finish comes first, because QDialog::done hides the dialog and emits the signals after which
    // a caller may read Choice.
    Choice.Finish(result == QDialog::Accepted, SelectedAliases());
    QDialog::done(result);
}
