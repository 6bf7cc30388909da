/*
 * Refuses modes other than window and modal, builds the named report, and hands it to a data view
 * window that is either left open or run modally. The build comes before the window, so a failed
 * one leaves no window behind.
 */
#include "reportswin/XRViewWindow.h"

#include "commonwin/ModalRun.h"
#include "reports/XReport.h"
#include "reportswin/XRPrintWindows.h"

TOpenResult OpenReportView(const TOpenRequest& request, TOpenScope& scope)
{
    if (request.Mode != TOpenMode::Window && request.Mode != TOpenMode::Modal)
        return scope.Refused(QStringLiteral("Отчет ") + request.Name + QStringLiteral(" открывается только в окне"));
    auto report = std::make_unique<TXReport>();
    report->LoadTemplate(request.Name);
    report->OutputFormat = 0;  // shown on screen, not sent to Excel
    QString alias;
    if (!report->BuildReport(nullptr, alias, nullptr, QString()))
        return scope.Refused();
    auto* window = scope.Make<TXRViewForm>(qobject_cast<QWidget*>(request.Owner));
    // The window takes ownership here, so the local pointer is empty from now on.
    window->TakeReport(std::move(report));
    window->resize(800, 560);
    if (request.Mode == TOpenMode::Modal) {
        window->ToolPanel->show();
        ExecModal(*window);
        return scope.Opened(nullptr, true);
    }
    window->show();
    return scope.Opened(window, true);
}
