#include "commonwin/ProgresControlForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The window in front when the work starts: a modal window blocks every
// window but its own, so the progress window belongs to it.
QWidget* FrontWindow(QWidget* owner)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return owner ? owner->window() : nullptr;
}

}  // namespace

TProgresControlForm::TProgresControlForm(QWidget* ownerWindow)
    : QDialog(FrontWindow(ownerWindow), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      OwnerWindow(ownerWindow)
{
    setObjectName(QStringLiteral("ProgresControlForm"));
    // The windows behind wait; disabling them would disable this one too.
    setWindowModality(Qt::WindowModal);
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

void TProgresControlForm::closeEvent(QCloseEvent* event)
{
    // Any close but the work's own (Alt+F4, the window manager) asks the
    // work to stop, as "Прервать" does; the window goes when the work ends.
    if (!m_workEnds) {
        event->ignore();
        StopRequested = true;
        return;
    }
    Closed = true;
    if (OwnerWindow) {
        OwnerWindow->activateWindow();
        OwnerWindow->setFocus();
    }
    event->accept();
}

void TProgresControlForm::CloseAtTheEnd()
{
    m_workEnds = true;
    close();
    m_workEnds = false;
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
