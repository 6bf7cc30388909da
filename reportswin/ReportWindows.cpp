#include "reportswin/ReportWindows.h"

#include "reportswin/ReportFonts.h"
#include "reportswin/RepParamsDlg.h"
#include "reportswin/XRPrintWindows.h"
#include "reportswin/XRViewWindow.h"
#include "reports/ReportOutput.h"

#include <QDialog>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {
std::unique_ptr<TSystemPrinters> g_printers;
TRegistration g_reportOpener;
TFunctionHook<IReportParamsRequest> g_params([](TXReport& report) { return AskReportParams(report); });
}

TSystemPrinters::TSystemPrinters() = default;
TSystemPrinters::~TSystemPrinters() = default;

QStringList TSystemPrinters::Printers()
{
    // Reads of templates side by side ask at once: one of them asks the system.
    const std::lock_guard<std::mutex> lock(m_listLock);
    if (!m_listAge.isValid() || m_listAge.hasExpired(1000)) {
        m_list = QPrinterInfo::availablePrinterNames();
        m_listAge.start();
    }
    return m_list;
}

QString TSystemPrinters::DefaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

bool TSystemPrinters::CanOpen(const QString& name)
{
    return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
}

QPrinter& TSystemPrinters::Device(const QString& name, bool landscape)
{
    if (!m_device)
        m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!name.isEmpty() && m_device->printerName() != name)
        m_device->setPrinterName(name);
    m_device->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return *m_device;
}

QList<TPrinterPaper> TSystemPrinters::Papers(const QString& name)
{
    QList<TPrinterPaper> papers;
    for (const QPageSize& size : QPrinterInfo::printerInfo(name).supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        papers.append({size.name(), int16_t(size.windowsId()), int32_t(std::lround(mm.width() * 10)),
                       int32_t(std::lround(mm.height() * 10))});
    }
    return papers;
}

void TSystemPrinters::OpenDevice(const QString& name, QPrinter& device)
{
    if (!name.isEmpty())
        device.setPrinterName(name);
}

TPrinterPage TSystemPrinters::Page(const QString& name, bool landscape, int copies)
{
    QPrinter& device = Device(name, landscape);
    device.setCopyCount(copies);
    const int resolution = device.resolution();
    const QPageLayout layout = device.pageLayout();
    const QRect paint = layout.paintRectPixels(resolution);
    const QRect full = layout.fullRectPixels(resolution);
    const QRectF paintMm = layout.paintRect(QPageLayout::Millimeter);
    TPrinterPage page;
    page.PrintableWidth = paint.width();
    page.PrintableHeight = paint.height();
    page.PrintableWidthMm = qRound(paintMm.width());
    page.PrintableHeightMm = qRound(paintMm.height());
    page.PhysicalWidth = full.width();
    page.PhysicalHeight = full.height();
    page.PhysicalOffsetX = paint.left();
    page.PhysicalOffsetY = paint.top();
    return page;
}

TPrinterFontSize TSystemPrinters::MeasureFont(const QString& name, bool landscape, const TPrnFontBlock& font)
{
    const QFontMetrics metrics(FontFromBlock(font, true), &Device(name, landscape));
    return {metrics.horizontalAdvance(QLatin1Char('0')), metrics.height()};
}

bool TSystemPrinters::ShowProperties(QWidget* owner, const QString& name, bool& landscape)
{
    QPrinter& device = Device(name, landscape);
    QPageSetupDialog dialog(&device, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    landscape = device.pageLayout().orientation() == QPageLayout::Landscape;
    return true;
}

void RegisterReportWindows()
{
    g_reportOpener = RegisterOpener(TWindowKind::Report, OpenReportView);
    if (!g_printers)
        g_printers = std::make_unique<TSystemPrinters>();
    TService<IPrinterSystem>::Register(g_printers.get());
    TService<IFontDialog>::Register(&QFontDialogChoice());
    TService<IReportParamsRequest>::Register(&g_params);
    RegisterReportPrintWindows();
}

void ReleaseReportWindows()
{
    g_reportOpener = TRegistration();
    ReleaseReportPrintWindows();
    TService<IReportParamsRequest>::Unregister(&g_params);
    TService<IFontDialog>::Unregister(&QFontDialogChoice());
    TService<IPrinterSystem>::Unregister(g_printers.get());
    g_printers.reset();
}
