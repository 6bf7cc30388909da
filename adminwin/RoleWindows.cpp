/*
 * Puts three role dialogs on the screen, an editor, a list manager and a chooser, and offers them
 * to the program as the IRoleWindows service. Decisions are left to the models: a form passes the
 * user's input to its model, calls it, then sets its widgets from the model's state. The forms
 * hold references, so a model must outlive its form, and OnShowSetup() or ShowForm() must come
 * before the modal run to fill the widgets. Tree lines keep the order of Model.Lines, which lets a
 * line index stand for a role in both.
 */
#include "adminwin/RoleWindows.h"
#include "commonwin/FileDialogWindow.h"
#include "adminwin/ADGroupSelect.h"
#include "adminwin/WindowKeys.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Runs an action and shows a std::exception as a message. Qt does not support exceptions leaving a
// slot, so a failed model call must not get past the handler. Other exception types are not
// caught.
template <class F>
void GuardedRoleAction(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}
} // namespace

// ---------------------------------------------------------------- editor

TRoleEditForm::TRoleEditForm(TRoleEditModel& model, QWidget* owner) : QDialog(owner), Model(model)
{
    auto* pages = new QTabWidget(this);
    auto* sheet = new QWidget(pages);
    pages->addTab(sheet, u"Общие сведения"_s);
    RoleNameEdit = new QLineEdit(sheet);
    RoleDescEdit = new QLineEdit(sheet);
    RoleEnabledCheckBox = new QCheckBox(u"Включена"_s, sheet);
    edADGroup = new QLineEdit(sheet);
    edADGroup->setToolTip(u"Группа пользователей Active Directory"_s);
    auto* form = new QFormLayout(sheet);
    form->addRow(u"Обозначение"_s, RoleNameEdit);
    form->addRow(u"Наименование"_s, RoleDescEdit);
    form->addRow(QString(), RoleEnabledCheckBox);
    BitBtn3 = new QPushButton(u"…"_s, sheet);
    BitBtn3->setToolTip(u"Выбрать группу"_s);
    BitBtn3->setFixedWidth(28);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(edADGroup, 1);
    groupRow->addWidget(BitBtn3);
    form->addRow(u"Группа AD"_s, groupRow);
    OkBtn = new QPushButton(u"OK"_s, this);
    CancelBtn = new QPushButton(u"Отменить"_s, this);
    SaveBtn = new QPushButton(u"Сохранить"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(SaveBtn);
    HelpBtn = new QPushButton(u"Справка"_s, this);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // textEdited and clicked follow the user's input, not setText() or setChecked(), so filling
    // the window in OnShowSetup() does not count as a change.
    for (QLineEdit* edit : {RoleNameEdit, RoleDescEdit, edADGroup})
        connect(edit, &QLineEdit::textEdited, this, &TRoleEditForm::Changed);
    connect(RoleEnabledCheckBox, &QCheckBox::clicked, this, &TRoleEditForm::Changed);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { GuardedRoleAction([this] { BitBtn3Click(); }); });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        GuardedRoleAction([this] {
            // When Ok() answers false or throws, accept() is not reached and the window stays
            // open.
            if (Model.Ok())
                accept();
        });
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        GuardedRoleAction([this] {
            if (Model.SaveEnabled)
                Model.Save();
            SaveBtn->setEnabled(Model.SaveEnabled);
        });
    });
    connect(CancelBtn, &QPushButton::clicked, this, &TRoleEditForm::reject);
}

void TRoleEditForm::OnShowSetup()
{
    Model.FillControls();
    const QSignalBlocker block(RoleEnabledCheckBox);
    RoleNameEdit->setText(Model.Entries.Name);
    RoleNameEdit->setReadOnly(!Model.NameEditable());
    RoleDescEdit->setText(Model.Entries.Desc);
    RoleEnabledCheckBox->setChecked(Model.Entries.Enabled);
    edADGroup->setText(Model.Entries.ADGroup);
    setWindowTitle(Model.Caption());
    SaveBtn->setEnabled(Model.SaveEnabled);
    // The casts give the list a single element type, which mixed widget classes would not let the
    // compiler deduce. SaveBtn is set apart from these because it follows SaveEnabled.
    for (QWidget* w : {static_cast<QWidget*>(RoleNameEdit), static_cast<QWidget*>(RoleDescEdit),
                       static_cast<QWidget*>(RoleEnabledCheckBox), static_cast<QWidget*>(edADGroup),
                       static_cast<QWidget*>(OkBtn)})
        w->setEnabled(!Model.ReadOnly);
}

void TRoleEditForm::Changed()
{
    // The values go in by position: name, description, AD group, enabled flag. Two strings
    // exchanged here would still compile. The caption and SaveEnabled are read only after
    // Model.Changed(), so that they reflect the new entries.
    Model.Entries = {RoleNameEdit->text(), RoleDescEdit->text(), edADGroup->text(), RoleEnabledCheckBox->isChecked()};
    Model.Changed();
    setWindowTitle(Model.Caption());
    SaveBtn->setEnabled(Model.SaveEnabled);
}

void TRoleEditForm::BitBtn3Click()
{
    TFADGroupSelect chooser(this, 1);
    if (ExecModal(chooser) != QDialog::Accepted)
        return;
    edADGroup->setText(chooser.edGroupName->text());
    // setText() emits no textEdited, so the model has to be told by hand; without this call the
    // chosen group would show in the field but not reach Model.Entries.
    Changed();
}

void TRoleEditForm::reject()
{
    // Starts as false so that an exception in AskSave() keeps the window open. The Cancel button,
    // Escape and the title bar's close button arrive here, so none of them gets round AskSave().
    bool close = false;
    GuardedRoleAction([&] { close = Model.AskSave(); });
    if (close)
        QDialog::reject();
}

// ---------------------------------------------------------------- list

TRoleListForm::TRoleListForm(TRoleListModel& model, QWidget* owner) : QDialog(owner), Model(model)
{
    setWindowTitle(u"Менеджер ролей"_s);
    NumItemsLabel = new QLabel(this);
    RoleList = new QTreeWidget(this);
    RoleList->setRootIsDecorated(false);
    RoleList->setHeaderLabels({u"Обозначение"_s, u"Наименование роли"_s});
    RoleList->header()->setDefaultAlignment(Qt::AlignCenter);
    // The header only reports clicks; the sorting is the model's work. The tree's own sorting has
    // to stay off, as it would reorder the lines without the model and break the match of indexes.
    RoleList->header()->setSectionsClickable(true);
    RoleList->setColumnWidth(0, 130);
    NewBtn = new QPushButton(u"&Новая роль..."_s, this);
    DelBtn = new QPushButton(u"&Удалить роль"_s, this);
    ChngBtn = new QPushButton(u"&Редактировать..."_s, this);
    NewFromBtn = new QPushButton(u"Новая из &текущей..."_s, this);
    ImportBtn = new QPushButton(u"&Импорт описания..."_s, this);
    ExitBtn = new QPushButton(u"&Выход"_s, this);
    HelpBtn = new QPushButton(u"&Справка"_s, this);
    OkBtn = new QPushButton(u"OK"_s, this);
    CancelBtn = new QPushButton(u"Отмена"_s, this);
    HelpBtn2 = new QPushButton(u"Справка"_s, this);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {NewBtn, DelBtn, ChngBtn, NewFromBtn, ImportBtn})
        side->addWidget(b);
    side->addStretch();
    for (QPushButton* b : {ExitBtn, HelpBtn, OkBtn, CancelBtn, HelpBtn2})
        side->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addWidget(NumItemsLabel);
    left->addWidget(RoleList, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(600, 360);

    // With no current item the index is -1, which FillRoleLines() takes as no line to restore.
    connect(RoleList, &QTreeWidget::currentItemChanged, this,
            [this] { Model.Current = RoleList->indexOfTopLevelItem(RoleList->currentItem()); });
    // Refresh() stands outside the guard here and in the button handlers, so the list shows the
    // model's state even after a failed action.
    connect(RoleList, &QTreeWidget::itemDoubleClicked, this, [this] {
        GuardedRoleAction([this] { Model.EditCurrent(); });
        Refresh();
    });
    connect(RoleList, &QTreeWidget::itemSelectionChanged, this, [this] {
        // In single selection currentItemChanged already tells the model enough. With several
        // lines, only the count and the OK button are renewed, because a full Refresh() would
        // rebuild the tree in the middle of the user's selecting.
        if (!Model.MultiSelect)
            return;
        std::vector<int> lines;
        for (QTreeWidgetItem* item : RoleList->selectedItems())
            lines.push_back(RoleList->indexOfTopLevelItem(item));
        Model.Select(lines);
        NumItemsLabel->setText(Model.CountText());
        OkBtn->setEnabled(Model.OkEnabled);
        OkBtn->setDefault(Model.OkEnabled);
    });
    connect(RoleList->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        Model.Sort(section);
        Refresh();
        if (Model.ScrollOneLine)
            if (QTreeWidgetItem* top = RoleList->itemAt(0, 0))
                if (QTreeWidgetItem* next = RoleList->itemBelow(top))
                    RoleList->scrollToItem(next, QAbstractItemView::PositionAtTop);
    });
    connect(NewBtn, &QPushButton::clicked, this, [this] {
        GuardedRoleAction([this] { Model.New(false); });
        Refresh();
    });
    connect(NewFromBtn, &QPushButton::clicked, this, [this] {
        GuardedRoleAction([this] { Model.New(true); });
        Refresh();
    });
    connect(ChngBtn, &QPushButton::clicked, this, [this] {
        GuardedRoleAction([this] { Model.EditCurrent(); });
        Refresh();
    });
    connect(DelBtn, &QPushButton::clicked, this, [this] {
        GuardedRoleAction([this] { Model.Delete(true); });
        Refresh();
    });
    // Exit accepts, so ShowRoleList() returns true for it just as for OK, while Cancel and Escape
    // give false.
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ImportBtn, &QPushButton::clicked, this, [this] {
        QString folder = Model.RoleMan.ImportFolder;
        if (folder.isEmpty())
            folder = QDir::currentPath();
        const QString file = ChooseOpenFileName(this, QString(), folder, u"*.dat"_s);
        if (file.isEmpty())
            return;
        // Remembered before the import runs, so the next choice starts in this folder even when
        // Import() fails.
        Model.RoleMan.ImportFolder = QFileInfo(file).absolutePath();
        GuardedRoleAction([&] { Model.Import(file); });
        Refresh();
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // Collected afresh from the tree, since in single selection the handler above passes no
        // lines to the model.
        Model.SelectedLines.clear();
        for (QTreeWidgetItem* item : RoleList->selectedItems())
            Model.SelectedLines.push_back(RoleList->indexOfTopLevelItem(item));
        Model.Ok();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* b : {HelpBtn, HelpBtn2})
        connect(b, &QPushButton::clicked, this, [this] { ShowFrameworkHelp(this, 10001); });
    BindHelpKey(this, 10001);
    // Insert and Delete press the buttons instead of calling the model, so they share the guard
    // and the refresh and respect a disabled button.
    BindWindowKey(this, Qt::Key_Insert, [this] {
        if (NewBtn->isEnabled())
            NewBtn->click();
    });
    BindWindowKey(this, Qt::Key_Delete, [this] {
        if (DelBtn->isEnabled())
            DelBtn->click();
    });
}

void TRoleListForm::ShowForm()
{
    // Runs first because the caption, the selection mode and the visible buttons below are all
    // taken from the model.
    Model.Show();
    if (!Model.Caption.isEmpty())
        setWindowTitle(Model.Caption);
    RoleList->setSelectionMode(Model.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    if (Model.ViewOnly)
        ChngBtn->setText(u"Просмотр..."_s);
    // Two sets of buttons share the window: Exit and Help for managing, and OK, Cancel and a
    // second Help for view-only use.
    ExitBtn->setVisible(!Model.ViewOnly);
    HelpBtn->setVisible(!Model.ViewOnly);
    OkBtn->setVisible(Model.ViewOnly);
    CancelBtn->setVisible(Model.ViewOnly);
    HelpBtn2->setVisible(Model.ViewOnly);
    Refresh();
}

namespace {
// The lines of the list and its current one, as the model holds them.
void FillRoleLines(QTreeWidget* list, QLabel* count, const TRoleListModel& model)
{
    // Signals stay blocked while the lines are rebuilt. Otherwise clear() would report a changed
    // current item, the form's handler would write -1 into Model.Current, and the position to
    // restore below would be lost.
    const QSignalBlocker block(list);
    list->clear();
    for (const TRoleItemPtr& item : model.Lines)
        list->addTopLevelItem(new QTreeWidgetItem({item->Info.RoleName, item->Info.RoleDesc}));
    if (model.MultiSelect) {
        // Where several lines are picked, the current line is not picked by
        // becoming current: the picked ones are the model's.
        if (model.Current >= 0)
            list->setCurrentItem(list->topLevelItem(model.Current), 0, QItemSelectionModel::NoUpdate);
        for (int line : model.SelectedLines)
            if (QTreeWidgetItem* item = list->topLevelItem(line))
                item->setSelected(true);
    } else if (model.Current >= 0) {
        list->setCurrentItem(list->topLevelItem(model.Current));
    }
    count->setText(model.CountText());
}
} // namespace

void TRoleListForm::Refresh()
{
    FillRoleLines(RoleList, NumItemsLabel, Model);
    NewBtn->setEnabled(Model.NewEnabled);
    DelBtn->setEnabled(Model.DelEnabled);
    ChngBtn->setEnabled(Model.ChngEnabled);
    NewFromBtn->setEnabled(Model.NewFromEnabled);
    ImportBtn->setEnabled(Model.ImportEnabled);
    // The selection handler did not run during the blocked refill, so the OK button has to be
    // brought up to date here.
    OkBtn->setEnabled(Model.OkEnabled);
}

// ---------------------------------------------------------------- chooser

TSelRoleForm::TSelRoleForm(TRoleListModel& model, QWidget* owner) : QDialog(owner), Model(model)
{
    setWindowTitle(u"Роли"_s);
    StatusLabel = new QLabel(this);
    ListBox = new QTreeWidget(this);
    ListBox->setRootIsDecorated(false);
    ListBox->setHeaderLabels({u"Имя роли"_s, u"Описание"_s});
    ListBox->header()->setDefaultAlignment(Qt::AlignCenter);
    ListBox->header()->setSectionsClickable(true);
    ListBox->setColumnWidth(0, 140);
    ListBox->setColumnWidth(1, 225);
    OkBtn = new QPushButton(u"OK"_s, this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Отмена"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox, 1);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);
    resize(400, 320);

    connect(ListBox, &QTreeWidget::currentItemChanged, this,
            [this] { Model.Current = ListBox->indexOfTopLevelItem(ListBox->currentItem()); });
    connect(ListBox, &QTreeWidget::itemDoubleClicked, this, &TSelRoleForm::Choose);
    connect(ListBox->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // A click on the column already sorted by does not reach the model, nor does one made
        // while no role is current.
        if (section == Model.SortColumn || !Model.CurrentItem())
            return;
        Model.Sort(section);
        Refresh();
    });
    connect(OkBtn, &QPushButton::clicked, this, &TSelRoleForm::Choose);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelRoleForm::ShowForm()
{
    // Set before Show(), so that the model is already view-only when it prepares itself.
    Model.ViewOnly = true;
    Model.Show();
    Refresh();
}

void TSelRoleForm::Refresh()
{
    FillRoleLines(ListBox, StatusLabel, Model);
}

void TSelRoleForm::Choose()
{
    // The OK button and a double click both land here. Without a current role the result is the
    // same as Cancel, so an accepted chooser has a non-null Chosen.
    Chosen = Model.CurrentItem();
    if (Chosen)
        accept();
    else
        reject();
}

// ---------------------------------------------------------------- service

namespace {
// Implements the service with forms that live on the stack for one modal run, owned by the active
// window if there is one. It has no fields, so the single global object can serve repeated calls.
class TRoleWindows : public IRoleWindows {
public:
    bool EditRole(TRoleEditModel& model) override
    {
        TRoleEditForm form(model, QApplication::activeWindow());
        form.OnShowSetup();
        ExecModal(form);
        // The answer is the model's Saved flag and not the dialog's result, because the Save
        // button works without closing the window and the user may still leave through Cancel
        // afterwards.
        return model.Saved;
    }
    bool ShowRoleList(TRoleListModel& model) override
    {
        TRoleListForm form(model, QApplication::activeWindow());
        form.ShowForm();
        return ExecModal(form) == QDialog::Accepted;
    }
    TRoleItemPtr ChooseRole(TRoleMan& roles) override
    {
        // Declared before the form and therefore destroyed after it, as the form keeps a reference
        // to the model.
        TRoleListModel model(roles);
        TSelRoleForm form(model, QApplication::activeWindow());
        form.ShowForm();
        if (ExecModal(form) != QDialog::Accepted)
            return nullptr;
        return form.Chosen;
    }
};
TRoleWindows g_roleWindows;
} // namespace

void RegisterRoleWindows()
{
    // Hands over the address of a global object, so the pointer does not dangle after this
    // function returns; ReleaseRoleWindows() withdraws the same address.
    TService<IRoleWindows>::Register(&g_roleWindows);
}

void ReleaseRoleWindows()
{
    TService<IRoleWindows>::Unregister(&g_roleWindows);
}
