/*
 * Two dialogs put the list of database aliases and its editor on screen, while the rules on names,
 * deletion and storing come from the alias functions they call. The list is read from AliasMan()
 * each time the window is shown. New and Edit each open a TAlEditForm through RunEditor, and once
 * it is accepted they pass its fields to AddAlias or EditAlias. The list widget changes only after
 * the store reports success, so a refused change leaves the rows as they were. Rows are found
 * again by name, because the list sorts itself and positions move.
 */
#include "databasewin/AliasList.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "database/AliasEdit.h"
#include "database/AliasMan.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both windows of the logical databases share one help topic.
void OpenAliasHelp(QWidget* owner) { OpenHtmlHelp(owner, QStringLiteral("..\\help\\Talvek2.chm"), 15, 50); }

}  // namespace

// Builds the editor empty. The caller fills the public widgets and sets EditedName before running
// it, and reads the same widgets back after acceptance, so the editor itself stores nothing.
TAlEditForm::TAlEditForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AlEditForm"));
    setWindowTitle(QStringLiteral("Редактирование псевдонима"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Наименование псевдонима"), this));
    edAlias = new QLineEdit(this);
    edAlias->setObjectName(QStringLiteral("edAlias"));
    layout->addWidget(edAlias);
    layout->addWidget(new QLabel(QStringLiteral("Краткое описание псевдонима"), this));
    meAlias = new QPlainTextEdit(this);
    meAlias->setObjectName(QStringLiteral("meAlias"));
    meAlias->setFixedHeight(80);
    layout->addWidget(meAlias);
    layout->addWidget(new QLabel(QStringLiteral("Для каких версий пакета используется"), this));
    cbTypeAlias = new QComboBox(this);
    cbTypeAlias->setObjectName(QStringLiteral("cbTypeAlias"));
    // The position in this list is the stored type number: EditBtnClick sets the index from
    // info->Type and both callers write the index back. The order of the names therefore has to
    // match the stored numbers.
    cbTypeAlias->addItems(AliasUsageTypeNames());
    // No type is chosen at first, so a new alias can't pass OkBtnClick until the user picks one.
    cbTypeAlias->setCurrentIndex(-1);
    layout->addWidget(cbTypeAlias);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отменить"), this);
    HelpBtn = new QPushButton(QStringLiteral("Справка"), this);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    resize(380, 260);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { OpenAliasHelp(this); });
    // Leaving the name field checks it at once. When the focus has gone to the cancel button the
    // check is skipped, or a bad name would bring up a message and pull the focus back from
    // someone who only wants to leave.
    connect(edAlias, &QLineEdit::editingFinished, this, [this] {
        if (!CancelBtn->hasFocus())
            edAliasExit();
    });
}

// Passes EditedName along with the typed text, so that the check knows which alias is being
// edited; it is empty for a new one. An empty message from CheckAliasName means that the name is
// accepted.
bool TAlEditForm::edAliasExit()
{
    const QString message = CheckAliasName(AliasMan(), edAlias->text(), EditedName);
    if (message.isEmpty())
        return true;
    ShowMessageBox(message, QString(), MB_OK);
    edAlias->setFocus();
    return false;
}

// Checks the name, then the type, and accepts only when both pass; each refusal puts the focus on
// the field at fault and keeps the editor open.
void TAlEditForm::OkBtnClick()
{
    // A disabled name field belongs to a standard alias, whose name can't be changed here, so it
    // isn't checked. Otherwise the check runs again, since the one on leaving the field only warns
    // and doesn't block OK.
    if (edAlias->isEnabled() && !edAliasExit())
        return;
    if (cbTypeAlias->currentIndex() < 0) {
        ShowMessageBox(QStringLiteral("Не указано, когда используется псевдоним"), QString(), MB_OK);
        cbTypeAlias->setFocus();
        return;
    }
    accept();
}

// Builds the window without rows; they come with showEvent. A change of the current row, by mouse,
// keyboard or code, leads to lbAliasesClick.
TAliasListForm::TAliasListForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AliasListForm"));
    setWindowTitle(QStringLiteral("Псевдонимы баз данных"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* header = new QLabel(QStringLiteral("Наименование"), this);
    header->setAlignment(Qt::AlignCenter);
    header->setFrameStyle(QFrame::Panel | QFrame::Raised);
    left->addWidget(header);
    lbAliases = new QListWidget(this);
    lbAliases->setObjectName(QStringLiteral("lbAliases"));
    left->addWidget(lbAliases);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    NewBtn = new QPushButton(QStringLiteral("&Новый псевдоним"), this);
    DelBtn = new QPushButton(QStringLiteral("&Удалить псевдоним"), this);
    EditBtn = new QPushButton(QStringLiteral("&Редактировать..."), this);
    // Enter in the window opens the editor for the current alias, as a double click does.
    EditBtn->setDefault(true);
    ExitBtn = new QPushButton(QStringLiteral("Выход"), this);
    HelpBtn = new QPushButton(QStringLiteral("Справка"), this);
    for (QPushButton* b : {NewBtn, DelBtn, EditBtn})
        right->addWidget(b);
    right->addStretch();
    right->addWidget(ExitBtn);
    right->addWidget(HelpBtn);
    layout->addLayout(right);
    resize(420, 300);
    connect(lbAliases, &QListWidget::currentRowChanged, this, [this] { lbAliasesClick(); });
    connect(lbAliases, &QListWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { OpenAliasHelp(this); });
}

// Refills the list at every show, so changes made to the aliases while the window was hidden
// appear.
void TAliasListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAliasListForm::FormShow()
{
    lbAliases->clear();
    for (const TAliasEntry& e : AliasMan().GetList())
        lbAliases->addItem(e.Name);
    // Sorting stays on after this, so a name added later by NewBtnClick goes to its sorted place
    // and not to the end.
    lbAliases->setSortingEnabled(true);
    lbAliases->sortItems();
    if (lbAliases->count() > 0)
        lbAliases->setCurrentRow(0);
    // An empty list gives no change of current row to react to, so the state of the delete button
    // is set directly.
    lbAliasesClick();
    lbAliases->setFocus();
}

// Allows deletion only for a current alias that AliasDeletable accepts; with no current row the
// button is off.
void TAliasListForm::lbAliasesClick()
{
    const QListWidgetItem* item = lbAliases->currentItem();
    DelBtn->setEnabled(item && AliasDeletable(item->text()));
}

// Returns a QDialog result code. With OnEditor set, no modal loop runs and the code is whatever
// the hook left in the editor; a hook that neither accepts nor rejects leaves 0, which equals
// Rejected.
int TAliasListForm::RunEditor(TAlEditForm& editor)
{
    if (OnEditor) {
        OnEditor(editor);
        return editor.result();
    }
    return ExecModal(editor);
}

// Adds one alias. When the editor is cancelled or AddAlias returns false the list isn't touched,
// and an Exception from the alias functions is shown here and goes no further.
void TAliasListForm::NewBtnClick()
{
    try {
        TAlEditForm editor(this);
        editor.setWindowTitle(QStringLiteral("Новый псевдоним"));
        if (RunEditor(editor) != QDialog::Accepted)
            return;
        // The trimmed name goes both to the store and to the list, so later lookups by the row's
        // text use the same spelling.
        const QString name = TrimText(editor.edAlias->text());
        // OkBtnClick refuses index -1, which this cast would turn into type 255.
        if (AddAlias(AliasMan(), name, editor.meAlias->toPlainText(), std::uint8_t(editor.cbTypeAlias->currentIndex()))) {
            lbAliases->addItem(name);
            // The sorted list decides the row of the new item, so it is looked up by its text.
            const auto found = lbAliases->findItems(name, Qt::MatchExactly);
            if (!found.isEmpty())
                lbAliases->setCurrentItem(found.first());
            lbAliasesClick();
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// Deletes the current alias after a confirmation. The store goes first and the row follows only if
// DeleteAlias succeeds, so the list doesn't lose a name that still exists.
void TAliasListForm::DelBtnClick()
{
    const int row = lbAliases->currentRow();
    if (row < 0)
        return;
    const QString name = lbAliases->item(row)->text();
    // Repeats the test behind the button's state, because this method is public and can be called
    // without the button.
    if (!AliasDeletable(name))
        return;
    if (ShowMessageBox(QStringLiteral("Вы действительно хотите удалить псевдоним ") + name + QStringLiteral("?"),
                       windowTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!AliasMan().DeleteAlias(name))
        return;
    // takeItem gives up the widget's ownership of the item, so it has to be deleted here.
    delete lbAliases->takeItem(row);
    // The count passed is the one after the removal: taking row 4 out of five rows passes 4 and 4,
    // so row 4 no longer exists.
    lbAliases->setCurrentRow(SelectionAfterRemove(row, lbAliases->count()));
    // The signal comes only when the current row changes, so the delete button is refreshed
    // directly as well.
    lbAliasesClick();
}

// Edits the current alias. The row's text is the key: it finds the description, goes to the editor
// as EditedName and tells EditAlias which entry to change.
void TAliasListForm::EditBtnClick()
{
    const QListWidgetItem* item = lbAliases->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // The entry is read only to fill the editor. After the dialog has run, the code goes by its
    // own copy of the name and not by this pointer.
    const TAliasInfo* info = AliasMan().FindAlias(name);
    if (!info) {
        ShowMessageBox(QStringLiteral("Не найдено описание логического алиаса ") + name, windowTitle(),
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    try {
        TAlEditForm editor(this);
        editor.EditedName = name;
        editor.edAlias->setText(info->Name);
        editor.meAlias->setPlainText(info->Description);
        editor.cbTypeAlias->setCurrentIndex(info->Type);
        // A standard alias keeps its name and type; only its description stays open to editing.
        if (IsStandardAlias(name)) {
            editor.edAlias->setEnabled(false);
            editor.cbTypeAlias->setEnabled(false);
        }
        if (RunEditor(editor) != QDialog::Accepted)
            return;
        const QString newName = TrimText(editor.edAlias->text());
        const TAliasEditResult result = EditAlias(AliasMan(), name, newName, editor.meAlias->toPlainText(),
                                                  std::uint8_t(editor.cbTypeAlias->currentIndex()));
        // Any other result leaves the row with its old text.
        if (result != TAliasEditResult::Stored)
            return;
        // The row shows the name under which the alias is now kept, which for a standard alias is
        // the old one.
        const QString stored = IsStandardAlias(name) ? name : newName;
        lbAliases->currentItem()->setText(stored);
        lbAliases->sortItems();
        // Setting the text and sorting may have moved the row, so the selection is restored by
        // name.
        const auto found = lbAliases->findItems(stored, Qt::MatchExactly);
        if (!found.isEmpty())
            lbAliases->setCurrentItem(found.first());
        lbAliasesClick();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}
