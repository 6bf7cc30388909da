/*
 * Answers the print code's questions about printers and rounding with fixed values, and sets up
 * the QPrinter it is handed for PDF output.
 */
#pragma once
// What the print benchmarks stand on: one PDF "printer" writing to a file at
// 600 dpi on A4, and rounding switched off.
#include "common/NumUtils.h"
#include "reports/PrtInfo.h"

#include <QPageSize>
#include <QPrinter>

class TBenchNoRounding : public IRoundingSwitch {
public:
    bool UseRoundN() override { return false; }
};

class TBenchPdfPrinters : public IPrinterSystem {
public:
    // OpenDevice reads this when called, so it must be set before a device is opened.
    QString File;
    QStringList Printers() override { return {QStringLiteral("PDF")}; }
    QString DefaultPrinter() override { return QStringLiteral("PDF"); }
    bool CanOpen(const QString& name) override { return name == QStringLiteral("PDF"); }
    TPrinterPage Page(const QString&, bool, int) override { return {}; }
    TPrinterFontSize MeasureFont(const QString&, bool, const TPrnFontBlock&) override { return {}; }
    // Reports false and leaves the caller's flag as it was.
    bool ShowProperties(QWidget*, const QString&, bool&) override { return false; }
    QList<TPrinterPaper> Papers(const QString&) override { return {{QStringLiteral("A4"), 9, 2100, 2970}}; }
    // The printer name is ignored: whatever name is passed, the device gets the same settings.
    void OpenDevice(const QString&, QPrinter& device) override
    {
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(File);
        device.setResolution(600);
        device.setPageSize(QPageSize(QPageSize::A4));
    }
};
