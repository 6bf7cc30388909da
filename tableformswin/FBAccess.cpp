/*
 * Edits the access list of a table-form feature: a black or white list mode and two user lists,
 * those outside the access list and those on it, with arrows moving a name across. The model holds
 * both lists, and the widgets are refilled from it after each move. The list text given to the
 * constructor is only kept there; it is split against the users when the dialog is shown. The
 * caller's text is replaced only after OK.
 */
#include "tableformswin/FBAccess.h"

#include "admin/AdmUser.h"
#include "common/MessageBox.h"
#include "commonwin/Help.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

TFBAccess::TFBAccess(const QString& caption, const QString& feature, int mode, const QString& listText,
                     QWidget* owner)
    : QDialog(owner), m_listText(listText)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Настройка табличной формы") : caption);
    resize(542, 345);
    auto* layout = new QVBoxLayout(this);
    RGtype = new QGroupBox(AccessModeCaption(feature));
    auto* modes = new QHBoxLayout(RGtype);
    ModeBtn[0] = new QRadioButton(QStringLiteral("режим \"Черный список\""));
    ModeBtn[1] = new QRadioButton(QStringLiteral("режим \"Белый список\""));
    // The layout makes RGtype the parent of both buttons, and radio buttons with one parent
    // exclude each other; Mode can therefore look at just one of them.
    for (QRadioButton* b : ModeBtn)
        modes->addWidget(b);
    // A mode other than 1 opens as the black list and comes back as 0 unless the user switches.
    ModeBtn[mode == 1 ? 1 : 0]->setChecked(true);
    layout->addWidget(RGtype);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Пользователи раздела")), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Список доступа")), 0, 2);
    LBalluser = new QListWidget;
    LBseluser = new QListWidget;
    lists->addWidget(LBalluser, 1, 0);
    lists->addWidget(LBseluser, 1, 2);
    auto* arrows = new QVBoxLayout;
    SBAdd = new QPushButton(QStringLiteral(">"));
    SBremuv = new QPushButton(QStringLiteral("<"));
    SBAdd->setToolTip(QStringLiteral("Добавить в список доступа"));
    SBremuv->setToolTip(QStringLiteral("Убрать из списка доступа"));
    arrows->addStretch();
    arrows->addWidget(SBAdd);
    arrows->addWidget(SBremuv);
    arrows->addStretch();
    lists->addLayout(arrows, 1, 1);
    layout->addLayout(lists);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    HelpBtn = new QPushButton(QStringLiteral("Справка"));
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) {
        b->setFixedSize(93, 25);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    OkBtn->setDefault(true);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT, 121); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { Move(true); });
    connect(SBremuv, &QPushButton::clicked, this, [this] { Move(false); });
}

int TFBAccess::Mode() const
{
    return ModeBtn[1]->isChecked() ? 1 : 0;
}

void TFBAccess::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TAdmUser& adm = AdmUser();
    // The users are reloaded before the split, so the lists start from the current logins and not
    // from those of an earlier load.
    adm.ReloadUsers();
    QStringList users;
    for (const auto& user : adm.Users)
        users << user->Login;
    m_model.Fill(users, m_listText);
    // An empty list gets -1, no current row, which also disables its arrow.
    Refill(LBalluser, m_model.Outside.isEmpty() ? -1 : 0);
    Refill(LBseluser, m_model.Inside.isEmpty() ? -1 : 0);
}

void TFBAccess::Refill(QListWidget* list, int select)
{
    list->clear();
    list->addItems(list == LBalluser ? m_model.Outside : m_model.Inside);
    // Clearing the list has dropped the current row, so it is set anew each time. The arrow
    // disabled by -1 is the one that takes from this list.
    list->setCurrentRow(select);
    (list == LBalluser ? SBAdd : SBremuv)->setEnabled(select >= 0);
}

void TFBAccess::Move(bool add)
{
    QListWidget* from = add ? LBalluser : LBseluser;
    QListWidget* to = add ? LBseluser : LBalluser;
    const int row = from->currentRow();
    if (row < 0)
        return;
    // The model moves the name first and answers with the row to select next in the source list;
    // both refills below show the state after the move.
    const int next = add ? m_model.Add(row) : m_model.Remove(row);
    Refill(from, next);
    // The count is read before the refill: with 3 names shown it is 3, the row of the fourth name
    // after the move.
    Refill(to, to->count()); // the moved user, now last there
}

int EditAccessList(const QString& caption, const QString& feature, int mode, QString& listText)
{
    try {
        auto dialog = std::make_unique<TFBAccess>(caption, feature, mode, listText, QApplication::activeWindow());
        // Any other way of closing leaves before the assignment, so the caller's text stays as it
        // was.
        if (dialog->exec() != QDialog::Accepted)
            return -1;
        listText = dialog->ListText();
        return dialog->Mode();
    } catch (const std::exception& e) {
        ShowExceptionMessage(nullptr, &e);
        return -1;
    }
}
