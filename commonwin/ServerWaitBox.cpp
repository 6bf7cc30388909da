#include "commonwin/ServerWaitBox.h"

#include "commonwin/FrmWait.h"
#include "commonwin/WaitBox.h"
#include "platform/db/ServerCall.h"

#include <QApplication>
#include <QPushButton>

namespace {

class TServerWaitBox : public FbServerWait::IView {
public:
    void Show(const QString& text, const std::function<void()>& cancel) override
    {
        PushWaitMessage(text, QApplication::activeWindow(), [cancel](QObject*) { cancel(); });
        ++m_levels;
        // Esc reaches the box: it holds the keyboard while it waits.
        if (TfrmWait* box = WaitWindow()) {
            box->activateWindow();
            box->setFocus(Qt::OtherFocusReason);
        }
    }
    void Hide() override
    {
        if (m_levels == 0)
            return;
        --m_levels;
        WaitMessage(QString());
    }
    void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

private:
    int m_levels = 0;  // calls waiting, one within another
};

TServerWaitBox g_box;

}  // namespace

void RegisterServerWaitBox()
{
    // Without a widget application calls wait without a box.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        FbServerWait::SetView(&g_box);
}

void ReleaseServerWaitBox()
{
    if (FbServerWait::View() == &g_box)
        FbServerWait::SetView(nullptr);
}
