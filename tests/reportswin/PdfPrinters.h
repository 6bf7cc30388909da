/*
 * Lets printouts run without a real printer: Device prepares a PDF device and leaves the rest to
 * the base class, and OpenDevice counts the opening and directs the output to File, which must be
 * set before that.
 */
#pragma once
// The system's printers with one printer, "PDF", on A4, printing into File.
#include "reportswin/ReportWindows.h"

#include <QPageSize>
#include <QPrinter>

class TPdfPrinters : public TSystemPrinters {
public:
    QString File;
    // Documents the printout opened on the printer.
    int Opened = 0;
    QStringList Printers() override { return {QStringLiteral("PDF")}; }
    QString DefaultPrinter() override { return QStringLiteral("PDF"); }
    bool CanOpen(const QString& name) override { return name == QLatin1String("PDF"); }
    QPrinter& Device(const QString&, bool landscape) override
    {
        // Built on the first call only; later calls reuse the device and just pass on the
        // orientation.
        if (!m_device) {
            m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
            m_device->setOutputFormat(QPrinter::PdfFormat);
            m_device->setPageSize(QPageSize(QPageSize::A4));
        }
        return TSystemPrinters::Device(QString(), landscape);
    }
    void OpenDevice(const QString&, QPrinter& device) override
    {
        ++Opened;
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(File);
        device.setPageSize(QPageSize(QPageSize::A4));
    }
};
