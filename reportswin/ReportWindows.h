#pragma once
// The report logic's printers answered with the system's (Qt's printers,
// their page setup window and the printer fonts measured on the device) and
// the font dialog. Start-up registers them; without them a run has no
// printer and the QFontDialog chooses fonts.
#include "reports/PrtInfo.h"

#include <QString>

#include <memory>

class QPrinter;

class TSystemPrinters : public IPrinterSystem {
public:
    TSystemPrinters();
    ~TSystemPrinters() override;

    QStringList Printers() override;
    QString DefaultPrinter() override;
    bool CanOpen(const QString& name) override;
    TPrinterPage Page(const QString& name, bool landscape, int copies) override;
    TPrinterFontSize MeasureFont(const QString& name, bool landscape, const TPrnFontBlock& font) override;
    bool ShowProperties(QWidget* owner, const QString& name, bool& landscape) override;
    QList<TPrinterPaper> Papers(const QString& name) override;
    void OpenDevice(const QString& name, QPrinter& device) override;

    // The device of a printer (none: the current one), orientation as asked.
    virtual QPrinter& Device(const QString& name, bool landscape);

protected:
    std::unique_ptr<QPrinter> m_device;
};

void RegisterReportWindows();
void ReleaseReportWindows();
