/*
 * Gives page setup tests a printer system that writes to PDF and a page source that can be queried
 * without drawing. The fixture fixes the global screen resolution, clears the application printer,
 * and puts neutral values back when a test ends. It installs the rounding switch only; a test that
 * needs the printer system opens its own scope for it.
 */
#pragma once
// What the page setup tests share: a PDF test printer of three papers with
// a 5 mm unprintable border, a fixed screen resolution, and numbered pages.
#include "QtPrinters.h"
#include "common/NumUtils.h"
#include "platform/Exception.h"
#include "printforms/PrintPages.h"
#include "printforms/WizPrinter.h"
#include "reports/PrtInfo.h"

#include <QFont>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// One PDF printer, "Тест", with A4, A5 and Letter.
class TTestPrinters : public IPrinterSystem {
public:
    QString File;
    int Dpi = 600;

    QStringList Printers() override { return {QStringLiteral("Тест")}; }
    QString DefaultPrinter() override { return QStringLiteral("Тест"); }
    bool CanOpen(const QString& name) override { return name == QStringLiteral("Тест"); }
    TPrinterPage Page(const QString&, bool, int) override { return {}; }
    TPrinterFontSize MeasureFont(const QString&, bool, const TPrnFontBlock&) override { return {}; }
    bool ShowProperties(QWidget*, const QString&, bool&) override { return false; }
    QList<TPrinterPaper> Papers(const QString&) override
    {
        // Sizes are in tenths of a millimetre: A4 is 2100 by 2970, that is 210 by 297 mm.
        return {{QStringLiteral("A4"), 9, 2100, 2970},
                {QStringLiteral("A5"), 11, 1480, 2100},
                {QStringLiteral("Letter"), 1, 2159, 2794}};
    }
    void OpenDevice(const QString&, QPrinter& device) override
    {
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(File);
        device.setResolution(Dpi);
        device.setPageSize(QPageSize(QPageSize::A4));
        // At the default 600 dpi, 5 mm come to about 118 pixels on each side.
        device.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    }
};

class TPageSetupRounding : public IRoundingSwitch {
public:
    bool UseRoundN() override { return false; }
};

class PageSetupTest : public ::testing::Test {
protected:
    TPageSetupRounding rounding;
    // Declared after the switch it points to, so it is destroyed first.
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    PageSetupTest()
    {
        TWizPrinter::SetScreenResolution(96, 96);
        SetAppPrinter(nullptr);
        printers.File = dir.filePath(QStringLiteral("out.pdf"));
    }
    ~PageSetupTest() override
    {
        SetAppPrinter(nullptr);
        TWizPrinter::SetScreenResolution(0, 0);
    }
    QTemporaryDir dir;
    TTestPrinters printers;
};

// Numbered pages: "Страница n" at the page's corner, in printer pixels.
struct TNumberedPages {
    int Count = 1;
    int FailAt = 0;
    QList<int> Asked;
    void operator()(TPrintInterpr*, TWizPrinter&, int& page, QPicture* picture)
    {
        // Recorded before any check, so the list also shows requests that fail or get clamped.
        Asked.append(page);
        if (page < 1)
            return;
        // With FailAt at 0 nothing fails, since pages below 1 have already returned.
        if (page == FailAt)
            throw Exception(QStringLiteral("Страница не построена"));
        // The caller reads the clamped number back: with Count 3, a request for page 7 leaves 3.
        page = std::min(page, Count);
        if (!picture)
            return;
        QPainter p(picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(100);
        p.setFont(font);
        p.drawText(0, 100, QStringLiteral("Страница %1").arg(page));
        p.drawRect(0, 0, 2000, 150);
    }
};

