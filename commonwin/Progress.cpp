#include "commonwin/Progress.h"

#include "common/MessageBox.h"
#include "commonwin/ProgresControlForm.h"
#include "commonwin/ProgresSimpleForm.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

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
}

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
        form->grabMouse();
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
