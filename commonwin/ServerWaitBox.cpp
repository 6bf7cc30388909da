// The wait box over a call of a database server that has not answered yet:
// a window of its own in front of the window that waits, modal while it
// shows, so that it has the keyboard and nothing else takes the user's
// keys (a form's own Esc would cancel its edit under the call); the other
// windows go on painting.
#include "commonwin/ServerWaitBox.h"

#include "commonwin/FrmWait.h"
#include "platform/db/ServerLane.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

// The window the user waits in: a modal one first, then the active one.
QWidget* WaitingWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    return nullptr;
}

// The rectangle moved, as little as it takes, to lie whole within the area.
QRect Within(QRect r, const QRect& area)
{
    r.moveLeft(qMax(area.left(), qMin(r.left(), area.right() - r.width() + 1)));
    r.moveTop(qMax(area.top(), qMin(r.top(), area.bottom() - r.height() + 1)));
    return r;
}

// The window manager's close of the box is its cancel: the box stays while
// the call waits.
class TCloseIsCancel : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        if (auto* box = qobject_cast<TfrmWait*>(watched); box && !box->BitBtn1->isHidden())
            box->BitBtn1->click();
        return true;
    }
};

class TServerWaitBox : public ServerLane::IView {
public:
    void Show(const QString& text, const std::function<void()>& cancel) override
    {
        m_levels.push_back({text, cancel});
        if (!m_box) {
            QWidget* over = WaitingWindow();
            m_over = over;
            // In front of the waiting window, which the window manager keeps
            // it over.
            auto* box = new TfrmWait();
            if (over)
                box->setParent(over, box->windowFlags() | Qt::Dialog);
            box->setAttribute(Qt::WA_DeleteOnClose, false);
            box->setWindowModality(Qt::ApplicationModal);
            box->BitBtn1->setText(QStringLiteral("Прервать"));
            box->installEventFilter(new TCloseIsCancel(box));
            m_box = box;
        }
        ShowTop();
        if (m_box->isHidden()) {
            Place();
            m_box->show();
        }
        m_box->raise();
        m_box->activateWindow();
        m_box->BitBtn1->setFocus(Qt::OtherFocusReason);
    }
    void Hide() override
    {
        if (m_levels.empty())
            return;
        m_levels.pop_back();
        if (!m_box)
            return;
        if (!m_levels.empty()) {
            ShowTop();
            return;
        }
        const QRect left = m_box->frameGeometry();
        TfrmWait* box = m_box;
        m_box = nullptr;
        box->hide();
        if (box->CancelInProgress())
            box->deleteLater();
        else
            delete box;
        // What lay under the box is drawn again at once: the caller may go
        // on working before the event loop turns.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->frameGeometry().intersects(left))
                w->repaint();
        if (m_over && m_over->isVisible())
            m_over->activateWindow();
    }
    TfrmWait* Shown() const { return m_box && m_box->isVisible() ? m_box.data() : nullptr; }
    void ProcessEvents() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The window manager frames the box once it shows: the frame too
        // stays on the screen.
        if (m_box && m_box->isVisible()) {
            const QRect area = Area();
            const QRect frame = m_box->frameGeometry();
            if (!area.isEmpty() && !area.contains(frame))
                m_box->move(m_box->pos() + Within(frame, area).topLeft() - frame.topLeft());
        }
    }

private:
    struct TLevel {
        QString Text;
        std::function<void()> Cancel;
    };

    void ShowTop()
    {
        const TLevel& top = m_levels.back();
        m_box->Lcaption->setText(top.Text);
        m_box->LCurStr->clear();
        m_box->InstallCancel([cancel = top.Cancel](QObject*) { cancel(); });
    }
    QRect Area() const
    {
        QScreen* screen = m_over ? m_over->screen() : m_box ? m_box->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
    // Centred over the waiting window, whole on its screen.
    void Place()
    {
        const QRect area = Area();
        QRect r(QPoint(), m_box->size());
        r.moveCenter(m_over ? m_over->frameGeometry().center() : area.center());
        if (!area.isEmpty())
            r = Within(r, area);
        m_box->move(r.topLeft());
    }

    std::vector<TLevel> m_levels;  // calls waiting, one within another
    QPointer<TfrmWait> m_box;
    QPointer<QWidget> m_over;
};

TServerWaitBox g_box;

}  // namespace

void RegisterServerWaitBox()
{
    // Without a widget application calls wait without a box.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        ServerLane::SetView(&g_box);
}

void ReleaseServerWaitBox()
{
    if (ServerLane::View() == &g_box)
        ServerLane::SetView(nullptr);
}

TfrmWait* ShownServerWaitBox() { return g_box.Shown(); }
