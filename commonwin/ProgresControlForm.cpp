#include "commonwin/ProgresControlForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TProgresControlForm::TProgresControlForm(QWidget* ownerWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), OwnerWindow(ownerWindow)
{
    setObjectName(QStringLiteral("ProgresControlForm"));
    setFixedSize(341, 104);
    TextLabel = new QLabel(this);
    TextLabel->setGeometry(11, 8, 319, 18);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(11, 32, 319, 20);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    StopBtn = new QPushButton(QStringLiteral("Прервать"), this);
    StopBtn->setGeometry(130, 66, 81, 25);
    StopBtn->setDefault(true);
    connect(StopBtn, &QPushButton::clicked, this, &TProgresControlForm::StopBtnClick);
}

void TProgresControlForm::StopBtnClick()
{
    StopRequested = true;
    QCoreApplication::processEvents();
}

void TProgresControlForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && OwnerWindow)
        OwnerWindow->setEnabled(Closed);
}

void TProgresControlForm::closeEvent(QCloseEvent* event)
{
    Closed = true;
    if (OwnerWindow) {
        OwnerWindow->setEnabled(true);
        OwnerWindow->activateWindow();
        OwnerWindow->setFocus();
    }
    event->accept();
}

void TProgresControlForm::keyPressEvent(QKeyEvent* event)
{
    // Esc must not close the window behind the operation's back.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
