/*
 * Hosts the core module's pages in native windows and carries the page's answers back. DoWebWork
 * creates the form and gives the module its handle, a place for the view number and two callbacks.
 * The callbacks find the form again by handle in a shared list, on the application's thread. A
 * modal page returns its result through the form's fields, while a document window stays open and
 * frees itself on closing.
 */
#include "componentswin/WebForm.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/ModalRun.h"
#include "components/Quarnel.h"
#include "components/QuarnelCharts.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {
QList<TEmptyForm*>& WebWindows()
{
    static QList<TEmptyForm*> windows;
    return windows;
}

void ReportStartResult(int32_t result)
{
    if (result != 0)
        ShowMessageBox(QStringLiteral("Не удалось запустить WEB форму. Код ошибки: ") + QString::number(result),
                       QString(), 0);
}

// Searching by handle instead of keeping a pointer lets a late callback for a closed window find
// nothing.
TEmptyForm* FindWebWindow(uint64_t handle)
{
    for (TEmptyForm* form : WebWindows())
        if (form->Handle() == handle)
            return form;
    return nullptr;
}

// The module may call from its own threads: windows change on theirs only.
template <class F>
void OnWindowThread(F work)
{
    // Queued work runs after the caller has returned, so it must own whatever it uses.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
}  // namespace

const QList<TEmptyForm*>& OpenWebWindows()
{
    return WebWindows();
}

// FormCreate comes last because it may start the module, which needs a sized window. Chart,
// ResizeFunction and CloseFunction are still null at that moment; DoWebWork fills them after
// construction.
TEmptyForm::TEmptyForm(QWidget* owner, int mode, QuarnelDoWebWorkFn start, const QString& page)
    : QDialog(owner), Page(page), Mode(mode), StartFunction(start)
{
    setObjectName(QStringLiteral("EmptyForm"));
    setWindowTitle(QStringLiteral("EmptyForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolPanel = new QFrame(this);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    ToolPanel->setFixedHeight(29);
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->addStretch();
    btnClose = new QToolButton(ToolPanel);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoRaise(true);
    btnClose->setToolTip(QStringLiteral("Закрыть окно"));
    btnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    tools->addWidget(btnClose);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    layout->addWidget(ToolPanel);
    layout->addStretch();
    ToolPanel->hide();
    resize(1200, 800);
    FormCreate();
}

TEmptyForm::~TEmptyForm()
{
    // Covers a form deleted without a close event; removing it a second time does nothing.
    WebWindows().removeAll(this);
}

uint64_t TEmptyForm::Handle()
{
    return uint64_t(winId());
}

void TEmptyForm::FormCreate()
{
    // Still a plain window here: the panel is for document windows.
    ToolPanel->setVisible(false);
    setProperty("tag", QVariant::fromValue<QObject*>(ToolPanel));
    // Listed before the module starts, so that a callback made during the start can find the
    // window.
    WebWindows().push_back(this);
    if (StartFunction) {
        std::fputs("DoStartChart (TEmptyForm::FormCreate)\n", stderr);
        const QByteArray page = Page.toUtf8();
        const int32_t result = StartFunction(Handle(), &ViewNumber, page.constData(), &WebFormCloseCallback, Mode,
                                             &WebFormCommandCallback, WebviewKind());
        StartFunction = nullptr;
        ReportStartResult(result);
    }
    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setInterval(500);
    connect(m_resizeTimer, &QTimer::timeout, this, &TEmptyForm::ResizeTimer);
    m_resizeTimer->start();
}

// The module may fill ViewNumber after its start function has returned. The timer polls every 500
// ms until the number is non-zero, fits the view to the window once and then drops itself.
void TEmptyForm::ResizeTimer()
{
    if (ViewNumber == 0 || !m_resizeTimer)
        return;
    m_resizeTimer->stop();
    m_resizeTimer->deleteLater();
    m_resizeTimer = nullptr;
    FormResize();
}

void TEmptyForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TEmptyForm::FormResize()
{
    if (!ResizeFunction || ViewNumber == 0)
        return;
    ResizeFunction(ViewNumber, width(), height());
    setFocus();
}

void TEmptyForm::CloseWithResult(int code, const QString& text)
{
    // Stored before close(), because DoWebWork reads both fields once the modal loop ends.
    ResultCode = code;
    ResultText = text;
    close();
}

void TEmptyForm::RunChartCommand(int command, const QString& text)
{
    // ChartLinked tells a chart that has died from one that was never linked; a linked window does
    // not fall back to Chart.
    if (ChartLinked) {
        // Held for the command: the chart may not die inside its own message.
        if (std::shared_ptr<TChartOptionsData> chart = ChartLink.lock())
            chart->RunCommand(command, text);
        return;
    }
    if (Chart)
        Chart->RunCommand(command, text);
}

void TEmptyForm::closeEvent(QCloseEvent* event)
{
    // Unlisted first, so callbacks delivered by processEvents below no longer find a window that
    // is closing.
    WebWindows().removeAll(this);
    if (CloseFunction && ViewNumber != 0) {
        CloseFunction(ViewNumber);
        // The module takes its view away before the window goes.
        QCoreApplication::processEvents();
        QThread::msleep(300);
    }
    // Cleared so that a later resize or a second close does not call the module for a view already
    // closed.
    ResizeFunction = nullptr;
    CloseFunction = nullptr;
    StartFunction = nullptr;
    // A modal form is kept, since DoWebWork still reads its result and deletes it. In the
    // workspace the enclosing subwindow is deleted, and the form goes with it as its child.
    if (FreeOnClose) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->deleteLater();
        else
            deleteLater();
    }
    event->accept();
    QDialog::closeEvent(event);
}

extern "C" void WebFormCloseCallback(uint64_t window, int32_t code, const char* text)
{
    // Copied now, because the module's buffer may be gone by the time the queued work runs.
    const QString copy = text ? QString::fromUtf8(text) : QString();
    OnWindowThread([window, code, copy] {
        if (TEmptyForm* form = FindWebWindow(window))
            form->CloseWithResult(code, copy);
    });
}

extern "C" void WebFormCommandCallback(uint64_t window, int32_t command, const char* text)
{
    const QString copy = text ? QString::fromUtf8(text) : QString();
    OnWindowThread([window, command, copy] {
        if (TEmptyForm* form = FindWebWindow(window))
            form->RunChartCommand(command, copy);
    });
}

namespace {
QMdiArea* MainWorkspace()
{
    // The first main window found decides: if its central widget is not an MDI area, the result is
    // null and the form is shown as a top-level window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top))
            return qobject_cast<QMdiArea*>(main->centralWidget());
    return nullptr;
}
}  // namespace

void CloseWaitBox(TWaitBox* wait)
{
    if (wait)
        wait->PopAll();
}

int DoWebWork(Quarnel& bridge, const QString& caption, const QString& page, int mode, QString* result,
              TWaitBox* wait, TChartOptionsData* chart, std::weak_ptr<TChartOptionsData> chartLink)
{
    bridge.GetModule(true);
    auto start = reinterpret_cast<QuarnelDoWebWorkFn>(bridge.Lookup("DoWebWork"));
    QString why;
    if (!bridge.HasFunction(reinterpret_cast<void*>(start), why)) {
        CloseWaitBox(wait);
        bridge.UnloadModule();
        throw Exception(QStringLiteral("Не могу  запустить функцию \"DoWebWork\".\n") + why);
    }
    // Only bit 0 decides: mode 3 is modal, mode 2 opens a document window.
    const bool modal = (mode & 1) != 0;
    QMdiArea* workspace = modal ? nullptr : MainWorkspace();
    // A modal form starts the module inside its constructor; a document form gets no start
    // function here and is started below, once it is shown.
    auto* form = new TEmptyForm(nullptr, mode, modal ? start : nullptr, page);
    form->Chart = chart;
    // A default link counts as expired, so callers that pass none keep using the plain chart
    // pointer.
    if (!chartLink.expired()) {
        form->ChartLink = chartLink;
        form->ChartLinked = true;
    }
    form->setWindowTitle(caption.isEmpty() ? QStringLiteral("График") : caption);
    form->ResizeFunction = reinterpret_cast<QuarnelResizeWindowFn>(bridge.Lookup("ResizeWindow"));
    form->CloseFunction = reinterpret_cast<QuarnelCloseWindowFn>(bridge.Lookup("CloseWindow"));
    if (modal) {
        form->FreeOnClose = false;
        // Closed before the modal loop, which returns only when the window is closed.
        CloseWaitBox(wait);
        ExecModal(*form);
        if (result)
            *result = form->ResultText;
        const int code = form->ResultCode;
        delete form;
        return code;
    }
    if (workspace)
        workspace->addSubWindow(form)->show();
    form->show();
    std::fputs("DoStartChart (Quarnel::DoWebWork)\n", stderr);
    const QByteArray text = page.toUtf8();
    const int32_t started = start(form->Handle(), &form->ViewNumber, text.constData(), &WebFormCloseCallback, mode,
                                  &WebFormCommandCallback, WebviewKind());
    CloseWaitBox(wait);
    // A failed start is reported to the user, but the window stays and the caller still gets 0.
    ReportStartResult(started);
    return 0;
}
