#pragma once
// The window the external core module shows its web pages in: the module
// places its view into the window's native window and tells the window its
// view number; the page closes the window with a result or sends chart
// commands to the chart object.
#include "components/QuarnelAbi.h"

#include <QDialog>

#include <memory>

class QFrame;
class QTimer;
class QToolButton;
class Quarnel;
class TWaitBox;
struct TChartOptionsData;

class TEmptyForm : public QDialog {
    Q_OBJECT
public:
    // Mode bit 0: modal. A start function runs the module at creation.
    TEmptyForm(QWidget* owner, int mode, QuarnelDoWebWorkFn start, const QString& page);
    ~TEmptyForm() override;

    // The handle the module and its callbacks name the window by.
    uint64_t Handle();
    void CloseWithResult(int code, const QString& text);
    // The page's command for the chart object; nothing without one.
    void RunChartCommand(int command, const QString& text);

    int32_t ViewNumber = 0;
    QString Page;
    int32_t Mode = 0;
    int32_t ResultCode = 0;
    QString ResultText;
    bool FreeOnClose = true;
    QuarnelResizeWindowFn ResizeFunction = nullptr;
    QuarnelCloseWindowFn CloseFunction = nullptr;
    QuarnelDoWebWorkFn StartFunction = nullptr;
    TChartOptionsData* Chart = nullptr;
    // A chart that may die before the window (a procedure's chart object):
    // once it is gone the page's messages are dropped.
    std::weak_ptr<TChartOptionsData> ChartLink;
    bool ChartLinked = false;

    QFrame* ToolPanel;
    QToolButton* btnClose;

    // The client size the module's view is made for.
    QSize sizeHint() const override { return {1200, 800}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void ResizeTimer();
    void FormResize();
    QTimer* m_resizeTimer = nullptr;
};

// The open web windows, in opening order.
const QList<TEmptyForm*>& OpenWebWindows();

// Given to the module: find the window by its handle; nothing when none.
extern "C" void WebFormCloseCallback(uint64_t window, int32_t code, const char* text);
extern "C" void WebFormCommandCallback(uint64_t window, int32_t command, const char* text);

// Ends the box's levels; nothing without one.
void CloseWaitBox(TWaitBox* wait);

// Shows a page: modal (mode bit 0) until the page closes the window, its
// result code returned and its text in result; otherwise as a document
// window that stays open, and 0 is returned.
int DoWebWork(Quarnel& bridge, const QString& caption, const QString& page, int mode, QString* result,
              TWaitBox* wait, TChartOptionsData* chart, std::weak_ptr<TChartOptionsData> chartLink = {});
