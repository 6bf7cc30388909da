#pragma once
// Report DAT files and "CONFIG.DAT" made in a temporary folder, message boxes
// and audit texts captured, and a printer list of the test's own in place of
// the machine's.
#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "reports/PrtInfo.h"
#include "tables/TblMan.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Printers as the test lists them; the device prints into a PDF file.
class TTestPrinter : public TPrtPrinter {
public:
    QStringList System;
    QString Default;
    QStringList Openable;
    bool PropertiesAnswer = false;
    bool PropertiesLandscape = false;
    int PropertiesShown = 0;

    QStringList SystemPrinters() const override { return System; }
    QString DefaultPrinter() const override { return Default; }
    bool CanOpen(const QString& name) const override { return Openable.contains(name); }
    QPrinter& Device(bool landscape) override
    {
        if (!m_device) {
            m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
            m_device->setOutputFormat(QPrinter::PdfFormat);
        }
        m_device->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return *m_device;
    }
    bool ShowProperties(QWidget*, bool& landscape) override
    {
        ++PropertiesShown;
        if (PropertiesAnswer)
            landscape = PropertiesLandscape;
        return PropertiesAnswer;
    }
};

struct TBox {
    QString Caption;
    QString Text;
};

class ReportFixture : public ::testing::Test {
protected:
    ReportFixture()
    {
        auto own = std::make_unique<TTestPrinter>();
        printer = own.get();
        SetAppPrinter(std::move(own));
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
    TTestPrinter* printer = nullptr;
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
