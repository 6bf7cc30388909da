#include "commonwin/ServerWaitBox.h"

#include "commonwin/FrmWait.h"
#include "common/Service.h"
#include "commonwin/WaitBox.h"
#include "platform/db/ServerLane.h"

#include <QApplication>
#include <QPushButton>

namespace {

class TServerWaitBox : public ServerLane::IView {
public:
    void Show(const QString& text, const std::function<void()>& cancel) override
    {
        IWaitWindow* window = TService<IWaitWindow>::Find();
        if (!window)
            return;
        // Put up without letting events through: the box is complete when
        // anything sees it.
        window->PushLevel(text, true, QApplication::activeWindow(), [cancel](QObject*) { cancel(); });
        ++m_levels;
        // The call is broken off, not the work cancelled; Esc reaches the
        // box, which holds the keyboard while it waits.
        if (TfrmWait* box = WaitWindow()) {
            m_caption = box->BitBtn1->text();
            box->BitBtn1->setText(QStringLiteral("Прервать"));
            box->activateWindow();
            box->setFocus(Qt::OtherFocusReason);
        }
    }
    void Hide() override
    {
        if (m_levels == 0)
            return;
        --m_levels;
        if (IWaitWindow* window = TService<IWaitWindow>::Find(); window && window->Exists())
            window->PopLevel(false);
        // A box that stays for an outer wait has its own button again.
        if (TfrmWait* box = WaitWindow(); box && !m_caption.isEmpty())
            box->BitBtn1->setText(m_caption);
    }
    void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

private:
    int m_levels = 0;  // calls waiting, one within another
    QString m_caption;  // the button's own caption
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
