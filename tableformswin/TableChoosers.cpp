/*
 * Shows catalogue entries in a sorted two-column list, hands back the one the user picks, and
 * lends these dialogs to the program as services. A subclass holds the entries and numbers them in
 * the order of adding; the base form keeps a key and that number for a row, asks TextOf for the
 * texts and calls TakeChosen on OK. Rows are added first and an alias selected afterwards, because
 * adding a row refills the list and loses the selection.
 */
#include "tableformswin/TableChoosers.h"
#include "tableforms/TTypeList.h"

#include "common/Service.h"
#include "commonwin/WindowPlacement.h"
#include "queries/DataLibrary.h"
#include "tableforms/TTypeMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tableswin/TblFieldChooser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QTreeWidget* MakeTwoColumnList(const QString& first, const QString& second)
{
    auto* list = new QTreeWidget;
    list->setColumnCount(2);
    list->setHeaderLabels({first, second});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->header()->setDefaultAlignment(Qt::AlignCenter);
    list->header()->resizeSection(0, 140);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

TSelRowsForm::TSelRowsForm(const QString& caption, QWidget* owner) : QDialog(owner)
{
    resize(388, 360);
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    ListBox = MakeTwoColumnList(QStringLiteral("Псевдоним"), QStringLiteral("Описание"));
    ListBox->header()->setSectionsClickable(true);
    root->addWidget(ListBox, 1);
    StatusLabel = new QLabel;
    root->addWidget(StatusLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TSelRowsForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox, &QTreeWidget::itemDoubleClicked, this, &TSelRowsForm::OkBtnClick);
    connect(ListBox->header(), &QHeaderView::sectionClicked, this, &TSelRowsForm::HeaderControlSectionClick);
}

void TSelRowsForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        WidenToTitle(this);
}

// The subclass must have stored the object before this call, since TextOf reads it by its number
// at once.
void TSelRowsForm::AddObjectRow(int object)
{
    const QString key = TextOf(object, SortColumn);
    // Sorted by key without regard to case; equal keys keep their order.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), key, [](const QString& k, const TRow& row) {
        return k.compare(row.Key, Qt::CaseInsensitive) < 0;
    });
    m_rows.insert(at, TRow{key, object});
    Fill();
}

// Keeps list line i equal to m_rows[i], which SelectedRow and RowObject rely on to get from a line
// to its object. Clearing drops the selection, so a caller that needs it restores it afterwards.
void TSelRowsForm::Fill()
{
    const QSignalBlocker block(ListBox);
    ListBox->clear();
    for (const TRow& row : m_rows)
        ListBox->addTopLevelItem(new QTreeWidgetItem({TextOf(row.Object, 0), TextOf(row.Object, 1)}));
}

int TSelRowsForm::RowObject(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)].Object : -1;
}

// A current line may be left without being selected, so both are checked; -1 means that nothing is
// chosen.
int TSelRowsForm::SelectedRow() const
{
    QTreeWidgetItem* current = ListBox->currentItem();
    return current && current->isSelected() ? ListBox->indexOfTopLevelItem(current) : -1;
}

// A row outside the list, such as -1, has no item and leaves nothing selected.
void TSelRowsForm::SelectRow(int row)
{
    QTreeWidgetItem* item = ListBox->topLevelItem(row);
    ListBox->setCurrentItem(item);
    if (!item)
        ListBox->clearSelection();
}

// Keys are aliases only while the form is sorted by column 0. Sorted by description, no key is
// compared and the first row is taken; an empty list gives -1.
void TSelRowsForm::SelectAlias(const QString& alias)
{
    int found = RowCount() > 0 ? 0 : -1;
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[size_t(i)].Key.compare(alias, Qt::CaseInsensitive) == 0 && SortColumn == 0) {
            found = i;
            break;
        }
    SelectRow(found);
}

void TSelRowsForm::ShowForm()
{
    StatusLabel->setText(QStringLiteral("%1 шаблон(а,ов)").arg(RowCount()));
}

// Serves the button and the double click. Without a selected row it ends as a cancel, so the
// callers return null.
void TSelRowsForm::OkBtnClick()
{
    const int row = SelectedRow();
    if (row < 0) {
        reject();
        return;
    }
    TakeChosen(RowObject(row));
    accept();
}

// Re-sorts by the clicked column and puts the selection back by text, since row numbers change.
// The selected row's text in the new column is noted before the keys are replaced. If rows 4 and 5
// both end up with that text, row 5 is selected. The sort is stable, so rows with equal keys stay
// in the order of the former column.
void TSelRowsForm::HeaderControlSectionClick(int section)
{
    if (section == SortColumn)
        return;
    const int selected = SelectedRow();
    const bool noted = selected >= 0;
    const QString key = noted ? TextOf(RowObject(selected), section) : QString();
    for (TRow& row : m_rows)
        row.Key = TextOf(row.Object, section);
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const TRow& a, const TRow& b) { return a.Key.compare(b.Key, Qt::CaseInsensitive) < 0; });
    Fill();
    SortColumn = section;
    int last = -1;
    if (noted)
        for (int i = 0; i < RowCount(); ++i)
            if (m_rows[size_t(i)].Key == key)
                last = i;
    SelectRow(last);
}

TSelTableForm::TSelTableForm(QWidget* owner) : TSelRowsForm(QStringLiteral("Таблицы"), owner) {}

// A missing entry or description gives an empty text, so such a row still has a key to sort by.
QString TSelTableForm::TextOf(int object, int column) const
{
    const TTblItemPtr& item = m_items[size_t(object)];
    if (!item || !item->TblInfo)
        return QString();
    return column == 0 ? item->TblInfo->Alias : item->TblInfo->Caption;
}

void TSelTableForm::AddRow(const TTblItemPtr& item)
{
    m_items.push_back(item);
    AddObjectRow(int(m_items.size()) - 1);
}

// Goes from the shown row to the object number and then to the entry, because sorting moves rows
// but not m_items. A row out of range gives null.
TTblItemPtr TSelTableForm::RowItem(int row) const
{
    const int object = RowObject(row);
    return object >= 0 ? m_items[size_t(object)] : nullptr;
}

TSelTfForm::TSelTfForm(QWidget* owner) : TSelRowsForm(QStringLiteral("Табличные формы"), owner) {}

QString TSelTfForm::TextOf(int object, int column) const
{
    const TTfItemPtr& item = m_items[size_t(object)];
    if (!item)
        return QString();
    return column == 0 ? item->Alias : item->Caption;
}

void TSelTfForm::AddRow(const TTfItemPtr& item)
{
    m_items.push_back(item);
    AddObjectRow(int(m_items.size()) - 1);
}

TTfItemPtr TSelTfForm::RowItem(int row) const
{
    const int object = RowObject(row);
    return object >= 0 ? m_items[size_t(object)] : nullptr;
}

namespace {

class TTableChoosers : public ITableChoosers {
public:
    bool SelectTableType(QObject* owner, QString& typeName) override
    {
        return SelectTableTypeFromList(GlobalTTypeMan(), typeName);
    }

    // An empty excluded alias excludes nothing; otherwise the comparison regards case, unlike the
    // search for the current alias. The rows go in before SelectAlias and ShowForm, which select
    // among them and count them.
    TTblItemPtr SelectTable(TTblMan& man, QObject* owner, const QString& excludedAlias,
                            const QString& currentAlias) override
    {
        TSelTableForm form(qobject_cast<QWidget*>(owner));
        form.setWindowTitle(QStringLiteral("Выбор таблицы"));
        TTblList list;
        man.FillList(list, false);
        for (const TTblListEntry& entry : list)
            if (entry.Item && (excludedAlias.isEmpty() || entry.Item->TblInfo->Alias != excludedAlias))
                form.AddRow(entry.Item);
        form.SelectAlias(currentAlias);
        form.ShowForm();
        return form.exec() == QDialog::Accepted ? form.Chosen : nullptr;
    }

    // The flag tells an unknown type from a known one whose description is empty, as both return
    // an empty string.
    QString TableTypeCaption(const QString& typeName, bool& known) override
    {
        const TTTypeItemPtr item = GlobalTTypeMan().FindItem(typeName);
        known = item != nullptr;
        return item ? item->Info.Description : QString();
    }
};
TTableChoosers g_choosers;

class TTableFormChooser : public ITableFormChooser {
public:
    TTfItemPtr Choose(QObject* owner, const TTfChooserRows& rows) override
    {
        TSelTfForm form(qobject_cast<QWidget*>(owner));
        form.setWindowTitle(rows.Caption);
        for (const TTfItemPtr& item : rows.Items)
            form.AddRow(item);
        form.SelectAlias(rows.CurrentAlias);
        form.ShowForm();
        return form.exec() == QDialog::Accepted ? form.Chosen : nullptr;
    }
};
TTableFormChooser g_tfChooser;

// The procedure functions "SelectTable" and "SelectField": the catalogue's
// alias or the field's column name, empty when cancelled.
TFunctionHook<ITableChooser> g_procedureTables([](const QString& current) {
    const TTblItemPtr item = GlobalTblMan().SelectTable(nullptr, QString(), current);
    return item ? item->TblInfo->Alias : QString();
});
TFunctionHook<ITableFieldChooser> g_procedureFields([](TTblInfo& info, const QString& current) {
    const TTblField* field = SelectTableField(info, nullptr, current);
    return field ? field->FieldName : QString();
});

} // namespace

void RegisterTableChoosers()
{
    TService<ITableChoosers>::Register(&g_choosers);
    TService<ITableFormChooser>::Register(&g_tfChooser);
    TService<ITableChooser>::Register(&g_procedureTables);
    TService<ITableFieldChooser>::Register(&g_procedureFields);
}

// Takes back the same four objects that RegisterTableChoosers lent; a service added there needs
// its line here.
void ReleaseTableChoosers()
{
    TService<ITableChoosers>::Unregister(&g_choosers);
    TService<ITableFormChooser>::Unregister(&g_tfChooser);
    TService<ITableChooser>::Unregister(&g_procedureTables);
    TService<ITableFieldChooser>::Unregister(&g_procedureFields);
}
