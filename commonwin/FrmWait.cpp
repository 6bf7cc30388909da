/*
 * Builds the wait window at fixed coordinates and runs its cancel button. The constructor lays out
 * the panels and ends in FormCreate, which installs an empty handler and so gives the window its
 * first size. From then on InstallCancel decides both whether the button shows and how tall the
 * window is. A click or Esc runs the installed handler with m_inCancel raised, and a free-standing
 * window that loses activation brings itself back to the front.
 */
#include "commonwin/FrmWait.h"

#include "common/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {
constexpr int kWidth = 384;
constexpr int kPanel2Top = 80;
}

TfrmWait::TfrmWait(QWidget* embedIn)
    : QFrame(embedIn), m_embedded(embedIn != nullptr)
{
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("Подождите..."));
    if (m_embedded) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(2);
        // A child widget paints no background of its own by default; without this the form would
        // show through between the labels.
        setAutoFillBackground(true);
    } else {
        // With CustomizeWindowHint only the hints named here apply, so the title bar is asked for
        // without a close button.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, 64, kPanel2Top);
    RxSpeedButton1 = new QToolButton(Panel1);
    RxSpeedButton1->setAutoRaise(true);
    RxSpeedButton1->setFocusPolicy(Qt::NoFocus);
    RxSpeedButton1->setGeometry(10, 14, 44, 44);
    RxSpeedButton1->setIconSize(QSize(36, 36));

    Panel = new QFrame(this);
    Panel->setGeometry(64, 0, kWidth - 64, kPanel2Top);
    Lcaption = new QLabel(QStringLiteral("Открытие формы..."), Panel);
    Lcaption->setGeometry(4, 6, kWidth - 76, 36);
    Lcaption->setWordWrap(true);
    QFont bold = Lcaption->font();
    bold.setBold(true);
    Lcaption->setFont(bold);
    LCurStr = new QLabel(Panel);
    LCurStr->setGeometry(4, 44, kWidth - 76, 16);
    Label4 = new QLabel(Panel);
    Label4->setGeometry(4, 60, 150, 14);
    Label5 = new QLabel(Panel);
    Label5->setGeometry(160, 60, 150, 14);

    Panel2 = new QFrame(this);
    Panel2->setGeometry(0, kPanel2Top, kWidth, 100);
    LabelComm = new QLabel(
        QStringLiteral("Это информационное сообщение, не требующее ответа. По окончании операции окно закроется."),
        Panel2);
    LabelComm->setWordWrap(true);
    LabelComm->setGeometry(8, 4, kWidth - 16, 32);
    LabelCancel = new QLabel(QStringLiteral("Выполнение операции можно прервать кнопкой"), Panel2);
    LabelCancel->setGeometry(8, 38, kWidth - 16, 16);
    BitBtn1 = new QPushButton(QStringLiteral("Отмена"), Panel2);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1->setGeometry((kWidth - 96) / 2, 58, 96, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmWait::BitBtn1Click);

    // Must come last: InstallCancel, reached from here, reads the geometry of BitBtn1 and
    // LabelCancel and resizes Panel2, so all of them have to exist.
    FormCreate();
}

void TfrmWait::FormCreate()
{
    RxSpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    InstallCancel({});
}

void TfrmWait::InstallCancel(const TNotifyEvent& onCancel)
{
    m_onCancel = onCancel;
    const bool withButton = static_cast<bool>(onCancel);
    BitBtn1->setVisible(withButton);
    LabelCancel->setVisible(withButton);
    // With a button the height is 80 + 58 + 33 = 171, the 33 being 1.3 times the button's 25,
    // rounded, which leaves a margin under it. Without one it ends at the place of the hidden
    // label: 80 + 53 + 1 = 134, since bottom() is the last row inside the rectangle.
    const int client = kPanel2Top
        + (withButton ? BitBtn1->y() + int(std::lround(1.3 * BitBtn1->height()))
                      : LabelCancel->geometry().bottom() + 1);
    Panel2->resize(kWidth, client - kPanel2Top);
    setFixedSize(kWidth, client);
    // The height has just changed, so an embedded window is centred again. In a form smaller than
    // itself it stays at 0, keeping its top left corner in view.
    if (m_embedded && parentWidget()) {
        const QSize p = parentWidget()->size();
        move(std::max(0, (p.width() - kWidth) / 2), std::max(0, (p.height() - client) / 2));
    }
}

void TfrmWait::BitBtn1Click()
{
    if (!m_onCancel)
        return;
    // The handler may replace itself (a new level) while it runs.
    const TNotifyEvent handler = m_onCancel;
    // Nothing may pass through the window system's dispatch: show it here.
    m_inCancel = true;
    try {
        handler(BitBtn1);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    // Reached after a reported exception too, so CancelInProgress() doesn't stay true once a
    // handler has failed that way.
    m_inCancel = false;
}

void TfrmWait::FormDeactivate()
{
    // A free-standing wait window stays in front; a modal dialog or a popup
    // opened meanwhile keeps its place (a modal wait window is that dialog).
    if (m_embedded || isHidden())
        return;
    // Put off to the event loop, because during the deactivation it isn't settled yet which window
    // becomes active. The conditions are therefore tested again inside, and with this as the
    // context the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (isHidden() || isActiveWindow() || (modal && modal != this) || QApplication::activePopupWidget())
            return;
        raise();
        activateWindow();
    });
}

void TfrmWait::keyPressEvent(QKeyEvent* event)
{
    // isHidden() asks whether the button itself was hidden by InstallCancel, not whether it can be
    // seen on screen.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !BitBtn1->isHidden()) {
        BitBtn1Click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TfrmWait::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // ActivationChange arrives on gaining activation as well as on losing it; only the loss
    // matters here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}
