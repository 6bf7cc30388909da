#include "commonwin/Progress.h"

#include "common/MessageBox.h"
#include "commonwin/ProgresControlForm.h"
#include "commonwin/ProgresSimpleForm.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

TProgressDialog::TProgressDialog(QWidget* ownerWindow) : Form(new TProgresControlForm(ownerWindow)) {}

TProgressDialog::~TProgressDialog()
{
    SetShown(false);
    delete Form;
}

// The form goes with the window it stands in front of: what it showed is
// then gone, and the work has no one left to show it to.
int TProgressDialog::GetMin() const { return Form ? Form->ProgressBar->minimum() : 0; }
void TProgressDialog::SetMin(int value)
{
    if (Form)
        Form->ProgressBar->setMinimum(value);
}
int TProgressDialog::GetMax() const { return Form ? Form->ProgressBar->maximum() : 0; }
void TProgressDialog::SetMax(int value)
{
    if (Form)
        Form->ProgressBar->setMaximum(value);
}
quint16 TProgressDialog::GetPosition() const { return Form ? quint16(Form->ProgressBar->value()) : 0; }

void TProgressDialog::SetPosition(int value)
{
    if (Form)
        Form->ProgressBar->setValue(value);
    QCoreApplication::processEvents();
}

QString TProgressDialog::GetCaption() const { return Form ? Form->windowTitle() : QString(); }
void TProgressDialog::SetCaption(const QString& caption)
{
    if (Form)
        Form->setWindowTitle(caption);
}
QString TProgressDialog::GetText() const { return Form ? Form->TextLabel->text() : QString(); }
void TProgressDialog::SetText(const QString& text)
{
    if (Form)
        Form->TextLabel->setText(text);
}
bool TProgressDialog::IsStopped() const { return !Form || Form->StopRequested; }

void TProgressDialog::SetShown(bool shown)
{
    if (shown == Shown)
        return;
    if (shown && Form) {
        Form->StopRequested = false;
        Form->Closed = false;
        Form->show();
        Form->raise();
        Form->activateWindow();
        // Painted before the work goes on.
        QCoreApplication::processEvents();
    } else if (Form) {
        Form->CloseAtTheEnd();
        Form->hide();
    }
    Shown = shown;
}

// ---------------------------------------------------------------------------

namespace {

QPointer<TProgresSimpleForm> g_simple;

// The simple progress window stands above every window and holds the mouse,
// so that clicks elsewhere in the program do nothing while the work runs. A
// dialog that comes up meanwhile (an error box of the work, a question)
// stands in front of it and takes the mouse for as long as it is up:
// otherwise its buttons would be hidden and answer the keyboard only.
class TMouseHold : public QObject {
public:
    explicit TMouseHold(QWidget* holder) : QObject(holder), m_holder(holder)
    {
        qApp->installEventFilter(this);
        m_holder->grabMouse();
    }
    ~TMouseHold() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    TMouseHold(const TMouseHold&) = delete;
    TMouseHold& operator=(const TMouseHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w != m_holder && w->isWindow() && (w->isModal() || w->windowType() == Qt::Dialog)
                && !m_front.contains(w)) {
                m_front.append(w);
                // Only its address is kept: a window may go without hiding first.
                connect(w, &QObject::destroyed, this, [this](QObject* gone) { Leave(gone); });
                m_holder->releaseMouse();
                // Shown before the dialog's own window: the dialog comes on top.
                KeepOnTop(false);
            }
        } else if (event->type() == QEvent::Hide && m_front.contains(watched)) {
            Leave(watched);
        }
        return false;
    }

private:
    void Leave(QObject* window)
    {
        if (!m_front.removeOne(window))
            return;
        disconnect(window, &QObject::destroyed, this, nullptr);
        if (!m_front.isEmpty() || !m_holder->isVisible())
            return;
        KeepOnTop(true);
        m_holder->grabMouse();
    }
    // On the window itself: the widget's flags would hide it to change.
    void KeepOnTop(bool on)
    {
        QWindow* window = m_holder->windowHandle();
        if (!window)
            return;
        window->setFlag(Qt::WindowStaysOnTopHint, on);
        // Still seen above the program's windows, only not above the dialog.
        window->raise();
    }

    QWidget* m_holder;
    QList<QObject*> m_front;
};

}  // namespace

void ShowSimpleProgress(int minimum, int maximum, int step, const QString& text)
{
    if (g_simple)
        return;
    auto* form = new TProgresSimpleForm();
    try {
        form->ProgressBar->setRange(minimum, maximum);
        form->ProgressBar->setValue(minimum);
        form->Step = step;
        form->TextLabel->setText(text);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            form->move(r.center() - QPoint(form->width() / 2, form->height() / 2));
        }
        form->show();
        new TMouseHold(form);
    } catch (...) {
        delete form;
        throw;
    }
    g_simple = form;
    QCoreApplication::processEvents();
}

void UpdateSimpleProgress(int position, const QString& text)
{
    if (!g_simple)
        return;
    g_simple->ProgressBar->setValue(position);
    if (!text.isEmpty())
        g_simple->TextLabel->setText(text);
}

void HideSimpleProgress()
{
    if (!g_simple)
        return;
    TProgresSimpleForm* form = g_simple;
    g_simple = nullptr;
    form->releaseMouse();
    form->close();
    delete form;
}

TProgresSimpleForm* SimpleProgressForm()
{
    return g_simple;
}
