#include "reportswin/XRViewWindow.h"

#include "commonwin/ModalRun.h"
#include "reports/XReport.h"
#include "reportswin/XRBrowse.h"

#include <QVBoxLayout>

TReportViewWindow::TReportViewWindow(std::unique_ptr<TXReport> report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report))
{
    setWindowTitle(m_report->Title.isEmpty() ? m_report->RepAlias : m_report->Title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_browse = std::make_unique<TXRBrowse>(*m_report);
    // The window sizes itself; the view is not fitted to its fixed columns.
    m_browse->BrowseEngine().Flags &= ~efFitFirstResize;
    m_view = new TBrowseView(*m_browse, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(800, 560);
}

TReportViewWindow::~TReportViewWindow()
{
    // The view goes before the browse object it paints.
    delete m_view;
    m_view = nullptr;
}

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
    auto* window = scope.Make<TReportViewWindow>(std::move(report), qobject_cast<QWidget*>(request.Owner));
    if (request.Mode == TOpenMode::Modal) {
        ExecModal(*window);
        return scope.Opened(nullptr, true);
    }
    window->show();
    return scope.Opened(window, true);
}
