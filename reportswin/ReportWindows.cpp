/*
 * Answers the report logic's questions about printers with Qt's printer classes and registers the
 * services of the report windows. Callers name a printer, Device finds the QPrinter kept for it,
 * and page sizes, font measures and the page setup window are taken from that shared object, so
 * settings made by one call may still be there in the next. The PDF file goes by a name of its own
 * and has its own device. RegisterReportWindows puts the services in, and ReleaseReportWindows
 * takes them out before the printers are destroyed.
 */
#include "reportswin/ReportWindows.h"

#include "reports/ReportWindowsService.h"
#include "reportswin/XREditForm.h"
#include "reportswin/XRListForm.h"
#include "reportswin/ReportFonts.h"
#include "reportswin/RepParamsDlg.h"
#include "reportswin/XRPrintWindows.h"
#include "reportswin/XRViewWindow.h"
#include "reports/ReportOutput.h"

#include <QDialog>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {
// Owned here while the service is given a bare pointer to it, so it must be unregistered before it
// is reset.
std::unique_ptr<TSystemPrinters> g_printers;
TRegistration g_reportOpener;
TFunctionHook<IReportParamsRequest> g_params([](TXReport& report) { return AskReportParams(report); });
}

QString PdfFilePrinter()
{
    return QStringLiteral("Файл PDF");
}

namespace {

// A PDF page as the machine's printers would have it: A4 unless set.
void MakePdfDevice(QPrinter& device)
{
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setPageSize(QPageSize(QPageSize::A4));
}

}  // namespace

TSystemPrinters::TSystemPrinters() = default;
TSystemPrinters::~TSystemPrinters() = default;

QStringList TSystemPrinters::MachinePrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString TSystemPrinters::MachineDefault()
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList TSystemPrinters::Printers()
{
    // Reads of templates side by side ask at once: one of them asks the system.
    const std::lock_guard<std::mutex> lock(m_listLock);
    // An invalid timer means nothing was asked yet. The lock is held through MachinePrinters, so
    // an override of it must not call Printers: one thread cannot lock this mutex twice.
    if (!m_listAge.isValid() || m_listAge.hasExpired(1000)) {
        m_list = MachinePrinters();
        m_list << PdfFilePrinter();
        m_listAge.start();
    }
    return m_list;
}

QString TSystemPrinters::DefaultPrinter()
{
    // A list of one is the PDF entry alone, so the machine has no printer. With printers but no
    // default among them the answer stays empty.
    const QString machine = MachineDefault();
    if (machine.isEmpty() && Printers().size() == 1)
        return PdfFilePrinter();  // no printer: the file is the default
    return machine;
}

bool TSystemPrinters::CanOpen(const QString& name)
{
    return name == PdfFilePrinter() || (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull());
}

QPrinter& TSystemPrinters::Device(const QString& name, bool landscape)
{
    if (name == PdfFilePrinter()) {
        if (!m_pdfDevice) {
            m_pdfDevice = std::make_unique<QPrinter>(QPrinter::HighResolution);
            MakePdfDevice(*m_pdfDevice);
        }
        // The device is kept between calls and may still have the orientation of the last one.
        m_pdfDevice->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return *m_pdfDevice;
    }
    if (!m_device)
        m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // An empty name leaves the device on the printer it already has; a name is set just when it
    // differs.
    if (!name.isEmpty() && m_device->printerName() != name)
        m_device->setPrinterName(name);
    m_device->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return *m_device;
}

QList<TPrinterPaper> TSystemPrinters::Papers(const QString& name)
{
    QList<QPageSize> sizes;
    if (name == PdfFilePrinter())
        for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
            sizes << QPageSize(id);
    else
        sizes = QPrinterInfo::printerInfo(name).supportedPageSizes();
    QList<TPrinterPaper> papers;
    for (const QPageSize& size : sizes) {
        // Sizes are given in tenths of a millimetre: A4, 210 by 297 mm, becomes 2100 by 2970.
        const QSizeF mm = size.size(QPageSize::Millimeter);
        papers.append({size.name(), int16_t(size.windowsId()), int32_t(std::lround(mm.width() * 10)),
                       int32_t(std::lround(mm.height() * 10))});
    }
    return papers;
}

void TSystemPrinters::OpenDevice(const QString& name, QPrinter& device)
{
    if (name == PdfFilePrinter())
        MakePdfDevice(device);
    else if (!name.isEmpty())
        device.setPrinterName(name);
}

TPrinterPage TSystemPrinters::Page(const QString& name, bool landscape, int copies)
{
    QPrinter& device = Device(name, landscape);
    // The copy count stays on the shared device after this call.
    device.setCopyCount(copies);
    const int resolution = device.resolution();
    const QPageLayout layout = device.pageLayout();
    // The paint rectangle is the page less its margins, so its left and top are the offsets from
    // the paper's edge, in pixels at the device's resolution.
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
    // The pixel height of the description is used when it is set, so the measures come out in the
    // device's own pixels.
    const QFontMetrics metrics(FontFromBlock(font, true), &Device(name, landscape));
    return {metrics.horizontalAdvance(QLatin1Char('0')), metrics.height()};
}

bool TSystemPrinters::ShowProperties(QWidget* owner, const QString& name, bool& landscape)
{
    QPrinter& device = Device(name, landscape);
    QPageSetupDialog dialog(&device, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written back on OK alone; after a cancel the caller's value stands.
    landscape = device.pageLayout().orientation() == QPageLayout::Landscape;
    return true;
}

namespace {

// The catalogue's editor and list windows.
struct TTemplateWindows : IReportTemplateWindows {
    bool EditTemplate(QObject* owner, TXREditModel& model) override { return EditReportTemplate(owner, model); }
    bool ShowList(QObject* owner, TReportMan& man, TXRListRequest& request) override
    {
        return ShowReportList(owner, man, request);
    }
} g_templateWindows;

}  // namespace

void RegisterReportWindows()
{
    TService<IReportTemplateWindows>::Register(&g_templateWindows);
    g_reportOpener = RegisterOpener(TWindowKind::Report, OpenReportView);
    // A second registration keeps the printers there are, and with them the pointer already handed
    // out.
    if (!g_printers)
        g_printers = std::make_unique<TSystemPrinters>();
    TService<IPrinterSystem>::Register(g_printers.get());
    TService<IFontDialog>::Register(&QFontDialogChoice());
    TService<IReportParamsRequest>::Register(&g_params);
    RegisterReportPrintWindows();
}

void ReleaseReportWindows()
{
    TService<IReportTemplateWindows>::Unregister(&g_templateWindows);
    g_reportOpener = TRegistration();
    ReleaseReportPrintWindows();
    TService<IReportParamsRequest>::Unregister(&g_params);
    TService<IFontDialog>::Unregister(&QFontDialogChoice());
    TService<IPrinterSystem>::Unregister(g_printers.get());
    g_printers.reset();
}
