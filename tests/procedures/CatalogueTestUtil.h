#pragma once
#include "QtPrinters.h"
// DAT files of descriptions kept by group, made in a temporary folder; the
// tree of a file as text; message boxes captured; no configuration in force
// (so the default priorities hold: system 40, working and writable 50).
#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>


class CatalogueFixture : public ::testing::Test {
protected:
    CatalogueFixture()
    {
        FreeDatFilePaths();
        ClearDatFilePaths();
    }
    ~CatalogueFixture() override
    {
        FreeDatFilePaths();
        ClearDatFilePaths();
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // A DAT file of the kind, with its priority unless that is negative,
    // filled by the writer.
    QString MakeDat(const QString& name, const QString& typeCode, int priority,
                    const std::function<void(TConfigBase&)>& fill = {}) const
    {
        const QString path = Path(name);
        TConfigBase base;
        EXPECT_TRUE(base.Create(path, 512));
        base.SetVersion(86, typeCode);
        if (priority >= 0)
            base.SetPriority(static_cast<uint8_t>(priority));
        if (fill)
            fill(base);
        base.Close();
        return path;
    }

    // Every part and collection of a file as a path, collections in
    // brackets: "Склад", "Склад/Приход", "Склад/Приход/[PROP]".
    static QStringList Tree(const QString& path)
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return {QStringLiteral("<not opened>")};
        QStringList out;
        Walk(base, -1, QString(), out);
        return out;
    }

    QTemporaryDir dir;
    QStringList boxes;

private:
    static void Walk(TConfigBase& base, int part, const QString& prefix, QStringList& out)
    {
        for (const QString& name : ListChildren(base, part, true))
            out << prefix + QLatin1Char('[') + name + QLatin1Char(']');
        for (const QString& name : ListChildren(base, part, false)) {
            out << prefix + name;
            TCfgHandle child(base, base.OpenPart(part, name, false), false);
            Walk(base, child.Get(), prefix + name + QLatin1Char('/'), out);
        }
    }

    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};
