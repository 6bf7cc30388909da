#pragma once
// What the tests of the two document generators share: three goods on the
// print fixture's database with their table catalogue, the stored query
// folder, configuration settings answered from a table, the configuration's
// folder, an evaluator with the document's scope, a "templates" folder, and
// the office program stubbed by a script that notes its arguments.
#include "PrintDbFixture.h"

#include "common/ConfigAccess.h"
#include "database/DatFilePath.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/OfficeRunner.h"
#include "queries/QueryMan.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

// Settings answered from Values; the rest are not declared.
struct TOfficeTestParams : IConfigParams {
    bool GetInteger(const QString&, int&) override { return false; }
    bool GetString(const QString& designation, QString& value) override
    {
        if (!Values.contains(designation))
            return false;
        value = Values.value(designation);
        return true;
    }
    QHash<QString, QString> Values;
};

class TOfficeGenerationFixture : public TPrintDbFixture {
protected:
    TOfficeGenerationFixture()
    {
        for (int i = 1; i <= 3; ++i)
            Db.Exec(QStringLiteral("INSERT INTO GOODS (NAME, QTY) VALUES ('товар %1', %2)").arg(i).arg(i * 10));
        Release();
        LoadTableCatalogue(Dir.filePath(QStringLiteral("tbl.dat")), {&New});
        queryFolder.QueryDatFolder = Dir.path();
        QDir(Dir.path()).mkdir(QStringLiteral("templates"));
        Doc = new TEvIdsBF(QStringLiteral("DOC"), QString());
        Ev.AddIds(Doc, true, true);
        SetOfficeProgramForTest(QString());  // no office unless a test gives one
    }
    ~TOfficeGenerationFixture() override { SetOfficeProgramForTest(QString{}); }

    QString TemplatePath(const QString& name) const { return Dir.filePath(QStringLiteral("templates/") + name); }

    // A program in place of the office that notes its arguments and runs
    // `extra` after, to make what the office would make.
    QString StubOffice(const QString& extra = QString())
    {
        const QString script = Dir.filePath(QStringLiteral("office.sh"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\necho \"$@\" >> '" + Dir.filePath(QStringLiteral("office.log")) + "'\n" + extra)
                       .toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        SetOfficeProgramForTest(script);
        return script;
    }
    QStringList OfficeLog() const
    {
        QFile file(Dir.filePath(QStringLiteral("office.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TOfficeTestParams Params;
    TServiceScope<IConfigParams> ParamsScope{&Params};
    TDatFolder DatFolderOf{Dir.path() + QLatin1Char('/')};
    TServiceScope<TDatFolder> DatFolderScope{&DatFolderOf};
    TEvaluate Ev{QString(), 0, false};
    TEvIdsBF* Doc = nullptr;
};
