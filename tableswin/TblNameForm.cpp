/*
 * Lets the user pick a database, one of its tables and an action for the field descriptions. The
 * constructor leaves AliasesCmb empty, so the caller fills it and sets FDatabaseIndex, FTableName
 * and FFieldAction before calling PrepareTblNameForm. SelectDatabase then lists the tables, both
 * for that first state and for later choices by the user. SelectBtnClick writes the choice back to
 * the same three fields and accepts; a cancelled dialog leaves them as they were.
 */
#include "tableswin/TblNameForm.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/Help.h"
#include "tables/TblMan.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TTblNameForm::TTblNameForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Выбор таблицы из базы"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("База данных:")));
    AliasesCmb = new QComboBox;
    root->addWidget(AliasesCmb);
    root->addWidget(new QLabel(QStringLiteral("Список таблиц:")));
    TablesList = new QListWidget;
    TablesList->setSortingEnabled(true);
    TablesList->setFlow(QListView::TopToBottom);
    // With the flow from top to bottom, names that don't fit the height go on in a further column;
    // Adjust lays the columns out again on resizing.
    TablesList->setWrapping(true);
    TablesList->setResizeMode(QListView::Adjust);
    TablesList->setMinimumSize(420, 200);
    root->addWidget(TablesList, 1);
    auto* group = new QGroupBox(QStringLiteral("Действия с описаниями полей"));
    auto* groupLay = new QVBoxLayout(group);
    DoNothingRbtn = new QRadioButton(QStringLiteral("ничего не менять"));
    AppendRbtn = new QRadioButton(QStringLiteral("добавить новые к уже имеющимся"));
    ReplaceRbtn = new QRadioButton(QStringLiteral("добавить новые, а старые удалить"));
    for (QRadioButton* b : {DoNothingRbtn, AppendRbtn, ReplaceRbtn}) {
        // Nothing can be chosen until SelectDatabase has found tables.
        b->setEnabled(false);
        groupLay->addWidget(b);
    }
    root->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    SelectBtn = new QPushButton(QStringLiteral("Выбрать"));
    CancelBtn = new QPushButton(QStringLiteral("Отменить"));
    HelpBtn = new QPushButton(QStringLiteral("Справка"));
    SelectBtn->setDefault(true);
    SelectBtn->setEnabled(false);
    for (QPushButton* b : {SelectBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    root->addLayout(buttons);
    connect(AliasesCmb, &QComboBox::activated, this, [this] { SelectDatabase(true); });
    connect(TablesList, &QListWidget::itemDoubleClicked, this, &TTblNameForm::SelectBtnClick);
    connect(SelectBtn, &QPushButton::clicked, this, &TTblNameForm::SelectBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TTblNameForm::HelpBtnClick);
}

void TTblNameForm::PrepareTblNameForm()
{
    AliasesCmb->setCurrentIndex(FDatabaseIndex);
    // With index -1 the list stays empty and the Select button disabled.
    if (FDatabaseIndex >= 0) {
        SelectDatabase(false);
        // The name must match exactly, case included. If it isn't found, the first row, selected
        // by SelectDatabase, stays current.
        for (int row = TablesList->count() - 1; row >= 0; --row)
            if (TablesList->item(row)->text() == FTableName) {
                TablesList->setCurrentRow(row);
                break;
            }
    }
    (FFieldAction == 1 ? AppendRbtn : FFieldAction == 2 ? ReplaceRbtn : DoNothingRbtn)->setChecked(true);
}

void TTblNameForm::SelectDatabase(bool fromUser)
{
    TablesList->setUpdatesEnabled(false);
    TablesList->clear();
    const QString database = AliasesCmb->currentText();
    {
        QStringList names;
        bool failed = false;
        QString message;
        {
            // The inner block closes the wait box before an error message opens, which is why the
            // failure is carried out in variables and not shown in the handler.
            TWaitBox wait(QStringLiteral("Загрузка перечня таблиц"));
            try {
                TTblMan::GetTableNames(database, names);
            } catch (const std::exception& e) {
                failed = true;
                message = QString::fromUtf8(e.what());
            }
        }
        if (failed)
            ShowOwnedMessageBox(this, database + u'\n' + message, QStringLiteral("Невозможно открыть базу данных"),
                                MB_ICONHAND);
        else
            TablesList->addItems(names);
    }
    TablesList->sortItems();
    TablesList->setUpdatesEnabled(true);
    // False both for a database without tables and for one that couldn't be read; the actions and
    // the Select button are then disabled.
    const bool any = TablesList->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{DoNothingRbtn, AppendRbtn, ReplaceRbtn, SelectBtn})
        w->setEnabled(any);
    if (any) {
        TablesList->setCurrentRow(0);
        // On the first fill the window isn't shown yet; showEvent sets the focus then.
        if (fromUser)
            TablesList->setFocus();
    }
}

void TTblNameForm::SelectBtnClick()
{
    // Without a current row the dialog stays open and the fields keep their values.
    if (!TablesList->currentItem())
        return;
    FTableName = TablesList->currentItem()->text();
    FDatabaseIndex = AliasesCmb->currentIndex();
    // The same codes PrepareTblNameForm reads: 0 keeps the descriptions, 1 adds new ones, 2
    // replaces the old.
    FFieldAction = DoNothingRbtn->isChecked() ? 0 : AppendRbtn->isChecked() ? 1 : 2;
    accept();
}

void TTblNameForm::HelpBtnClick()
{
    ShowHelpTopic(this, QStringLiteral("HC_CHOOSING_TABLE@..\\help\\Talvek2.chm"));
}

void TTblNameForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TablesList->setFocus();
}
