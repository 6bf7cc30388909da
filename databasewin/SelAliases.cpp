/*
 * Lets the user pick two engine aliases, one for the new version and one for the installed one,
 * and puts the pair into the TAliasChoice given by the caller. Showing the window loads the choice
 * into the controls; OK checks the two names, stores them and closes the window as accepted. An
 * exception thrown while loading or storing does not leave the event handlers: it is kept, the
 * window is rejected, and the caller finds it through Error(). The choice is held by reference, so
 * it must outlive the window.
 */
#include "databasewin/SelAliases.h"

#include "commonwin/Help.h"
#include "commonwin/WindowPlacement.h"
#include "common/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TSelAliases::TSelAliases(QWidget* owner, TAliasChoice& choice) : QDialog(owner), m_choice(choice)
{
    setObjectName(QStringLiteral("SelAliases"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A little wider than the 289 pixels of the original layout, so that
    // the check box's caption fits in this platform's font.
    setFixedSize(340, 192);

    auto* newLabel = new QLabel(QStringLiteral("Псевдоним BDE (новая версия)"), this);
    newLabel->setGeometry(8, 8, 324, 16);
    cbNewBDEAlias = new QComboBox(this);
    cbNewBDEAlias->setObjectName(QStringLiteral("cbNewBDEAlias"));
    cbNewBDEAlias->setGeometry(8, 26, 324, 22);

    auto* curLabel = new QLabel(QStringLiteral("Псевдоним BDE (обновляемая версия)"), this);
    curLabel->setGeometry(8, 56, 324, 16);
    cbCurBDEAlias = new QComboBox(this);
    cbCurBDEAlias->setObjectName(QStringLiteral("cbCurBDEAlias"));
    cbCurBDEAlias->setGeometry(8, 74, 324, 22);

    cbViewDiff = new QCheckBox(QStringLiteral("Показывать только различающиеся описания "), this);
    cbViewDiff->setObjectName(QStringLiteral("cbViewDiff"));
    cbViewDiff->setGeometry(8, 108, 324, 20);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(8, 152, 85, 28);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(127, 152, 85, 28);
    HelpBtn = new QPushButton(QStringLiteral("Справка"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(247, 152, 85, 28);

    connect(OkBtn, &QPushButton::clicked, this, &TSelAliases::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TSelAliases::HelpBtnClick);

    // move() takes the top left corner, so half the window's size is taken off the screen's
    // centre. On a free area of 1920 by 1040 at the origin, 959 - 169 gives x = 790.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSelAliases::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The title names the master ("Обновление - Отражение документов"):
    // the window widens rather than have it cut.
    if (event->type() == QEvent::WindowTitleChange)
        setFixedWidth(std::max(340, TitleBarWidth(this)));
}

void TSelAliases::showEvent(QShowEvent* event)
{
    // Each show event loads the choice anew, so edits left in the controls from an earlier showing
    // are lost.
    QDialog::showEvent(event);
    FormShow();
}

void TSelAliases::Fail()
{
    // current_exception() is null outside a handler, so Fail must be called from a catch block.
    m_error = std::current_exception();
    // The call is queued because Fail may run inside showEvent; the window is then closed from the
    // event loop, after showing has finished.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TSelAliases::FormShow()
{
    try {
        m_choice.Load();
    } catch (...) {
        Fail();
        return;
    }
    cbViewDiff->setChecked(m_choice.ViewDiff);
    for (QComboBox* box : {cbNewBDEAlias, cbCurBDEAlias}) {
        // Cleared first, so that a second showing does not double the items. Both boxes hold the
        // same list, which lets NewIndex and CurIndex count in the same Aliases.
        box->clear();
        box->addItems(m_choice.Aliases);
    }
    cbNewBDEAlias->setCurrentIndex(m_choice.NewIndex);
    cbCurBDEAlias->setCurrentIndex(m_choice.CurIndex);
}

void TSelAliases::OkBtnClick()
{
    const QString newAlias = cbNewBDEAlias->currentText();
    const QString curAlias = cbCurBDEAlias->currentText();
    const TAliasChoice::TCheck check = TAliasChoice::Check(newAlias, curAlias);
    // A refused pair leaves the window open. Focus goes to the new alias for NoNewAlias and to the
    // installed one for any other refusal.
    if (check != TAliasChoice::Ok) {
        ShowMessageBox(TAliasChoice::CheckMessage(check), QString(), MB_OK);
        (check == TAliasChoice::NoNewAlias ? cbNewBDEAlias : cbCurBDEAlias)->setFocus();
        return;
    }
    // The choice is stored before the dialog accepts, so a failure here ends as a rejection with
    // the error kept.
    try {
        m_choice.Accept(newAlias, curAlias, cbViewDiff->isChecked());
    } catch (...) {
        Fail();
        return;
    }
    accept();
}

void TSelAliases::HelpBtnClick()
{
    OpenHtmlHelp(this, HelpFileName(), HH_HELP_CONTEXT, 13);
}
