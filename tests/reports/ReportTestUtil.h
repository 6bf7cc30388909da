#pragma once
// Report DAT files and "CONFIG.DAT" made in a temporary folder, message boxes
// and audit texts captured, and a printer list of the test's own in place of
// the machine's.
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "reports/PrtInfo.h"
#include "reports/RUtils.h"
#include "tables/TblMan.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

// Printers as the test lists them, on an A4-like page of 100 pixels to the
// centimetre; a font measures from its pixel height.
class TTestPrinter : public IPrinterSystem {
public:
    QStringList System;
    QString Default;
    QStringList Openable;
    bool PropertiesAnswer = false;
    bool PropertiesLandscape = false;
    int PropertiesShown = 0;
    QString PropertiesOf;
    struct TJob {
        QString Name;
        bool Landscape;
        int Copies;
    };
    std::vector<TJob> Jobs;

    QStringList Printers() override { return System; }
    QString DefaultPrinter() override { return Default; }
    bool CanOpen(const QString& name) override { return Openable.contains(name); }
    TPrinterPage Page(const QString& name, bool landscape, int copies) override
    {
        Jobs.push_back({name, landscape, copies});
        TPrinterPage page{1900, 2770, 190, 277, 2100, 2970, 100, 100};
        if (landscape) {
            std::swap(page.PrintableWidth, page.PrintableHeight);
            std::swap(page.PrintableWidthMm, page.PrintableHeightMm);
            std::swap(page.PhysicalWidth, page.PhysicalHeight);
        }
        return page;
    }
    TPrinterFontSize MeasureFont(const QString&, bool, const TPrnFontBlock& font) override
    {
        const int32_t height = std::abs(font.LogFont.Height);
        return {height / 2, height + height / 5};
    }
    bool ShowProperties(QWidget*, const QString& name, bool& landscape) override
    {
        ++PropertiesShown;
        PropertiesOf = name;
        if (PropertiesAnswer)
            landscape = PropertiesLandscape;
        return PropertiesAnswer;
    }
};

// A font table of types 0..29, each "Arial" 12 pixels high.
inline TRepFontTable ThirtyFonts()
{
    TRepFontTable table;
    RepFontTableInit(table);
    TRepLogFont lf;
    lf.SetFace(QStringLiteral("Arial"));
    lf.Height = -12;
    for (int type = 0; type < 30; ++type)
        EXPECT_NE(RepFontTableAdd(table, type, lf), nullptr);
    return table;
}

// Every printer font of a prepared record: its pixel height from the page,
// measured on the printer.
inline void ExpectFontsMeasured(const TPrtInfo& info)
{
    for (int i = 0; i < PrnFontCount; ++i) {
        SCOPED_TRACE(i);
        const TPrnFont& f = info.Fonts.GetItem(i);
        const int32_t expected =
            MulDiv(int64_t(f.Font.Size) * 254, info.PrintableHeight, int64_t(info.PrintableHeightMm) * 720);
        EXPECT_EQ(f.CharHeight, expected);
        EXPECT_EQ(f.Font.LogFont.Height, -expected);
        EXPECT_GT(f.DigitWidth, 0);
        EXPECT_GT(f.TextHeight, 0);
    }
    EXPECT_GT(info.Fonts.GetByType(pftReportHeader).CharHeight, info.Fonts.GetByType(pftData).CharHeight);
}

// The rounding switch off, as before any user logs on.
struct TRoundingOff : IRoundingSwitch {
    bool UseRoundN() override { return false; }
};

struct TBox {
    QString Caption;
    QString Text;
};

class ReportFixture : public ::testing::Test {
protected:
    ReportFixture()
    {
        SetAppPrinter(nullptr);  // made again over the test's printers
        ClearDatFilePaths();
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), Path("CONFIG.DAT"));
        TService<IMetaDataChanges>::Register(&m_changes);
    }
    ~ReportFixture() override
    {
        TService<IMetaDataChanges>::Register(nullptr);
        ClearDatFilePaths();
        SetAppPrinter(nullptr);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // An empty DAT file of the type; a priority is stored unless negative.
    QString MakeDat(const QString& name, const QString& typeCode, int priority = -1) const
    {
        const QString path = Path(name);
        TConfigBase base;
        EXPECT_TRUE(base.Create(path, 512));
        base.SetVersion(86, typeCode);
        if (priority >= 0)
            base.SetPriority(static_cast<uint8_t>(priority));
        base.Close();
        return path;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The property numbers of a collection in stored order.
    static QList<int> PropertyOrder(TCustomConfigBase& base, int coll)
    {
        QList<int> numbers;
        TCfgPropertyRec rec;
        for (bool found = base.FirstProperty(coll, rec); found; found = base.NextProperty(coll, rec))
            numbers << rec.Number;
        return numbers;
    }

    static QByteArray Binary(TCustomConfigBase& base, int coll, int number)
    {
        const int size = base.GetBinarySize(coll, number);
        if (size < 0)
            return {};
        QByteArray bytes(size, '\0');
        base.ReadBinary(coll, number, bytes.data(), size);
        return bytes;
    }

    QTemporaryDir dir;
    TTestPrinter systemPrinters;
    TServiceScope<IPrinterSystem> printerScope{&systemPrinters};
    TTestPrinter* printer = &systemPrinters;
    QStringList audit;
    struct TRecordedChanges : IMetaDataChanges {
        QStringList* Lines;
        explicit TRecordedChanges(QStringList* lines) : Lines(lines) {}
        void Write(const QString& m, const QString& m1) override { *Lines << m + '|' + m1; }
    } m_changes{&audit};
    std::vector<TBox> boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes.push_back({r.caption, r.text});
        return answer;
    }};
    int answer = IDOK;
};
