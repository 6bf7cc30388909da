#pragma once
// The report logic's printers answered with the system's (Qt's printers,
// their page setup window and the printer fonts measured on the device) and
// the font dialog. Start-up registers them; without them a run has no
// printer and the QFontDialog chooses fonts. Beside the machine's printers
// there is always the PDF file: a report can be saved where no printer is.
#include "reports/PrtInfo.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class QPrinter;

// The printer that writes a PDF file (Qt's PDF output), last in the list.
QString PdfFilePrinter();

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
    // The machine's own printers and its default one.
    virtual QStringList MachinePrinters();
    virtual QString MachineDefault();

    std::unique_ptr<QPrinter> m_device;
    std::unique_ptr<QPrinter> m_pdfDevice;

private:
    // Every report template read refreshes the printer list; asking the
    // print system (a round trip to its server) for each of hundreds of
    // templates cost more than reading them. A list asked for within a
    // second of the last answer is that answer.
    std::mutex m_listLock;
    QStringList m_list;
    QElapsedTimer m_listAge;
};

void RegisterReportWindows();
void ReleaseReportWindows();
