// The settings report of "Информация об окружении" (sections 3 to 13) over
// an installation of 60 configured DAT files, as the window gathers it;
// the processor's half-second count included.
#include "BenchMain.h"

#include "admin/SysReport.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatFilePath.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The constructor takes this count for both the files it creates and the check at its end, so
// changing it here is enough.
constexpr int kDatFiles = 60;

// Member order matters: folder is built from dir, and scope takes the address of folder. On
// destruction the paths are freed first, then scope, folder and finally the directory go.
struct TInstallation {
    QTemporaryDir dir;
    TDatFolder folder{dir.path() + u'/'};
    TServiceScope<TDatFolder> scope{&folder};

    TInstallation()
    {
        QString names = QStringLiteral("[NAME]\r\n");
        QString paths = QStringLiteral("[PATH]\r\n");
        for (int i = 0; i < kDatFiles; ++i) {
            const QString name = QStringLiteral("F%1.DAT").arg(i);
            const QString path = dir.filePath(name);
            TConfigBaseFile base;
            base.Create(path, 256);
            const int part = base.OpenPart(-1, QStringLiteral("Часть"), true);
            base.ClosePart(part);
            base.SetVersion(86, QStringLiteral("TB"));
            // With 60 files the priorities run from 0 to 59, all different; from 100 files on they
            // would repeat.
            base.SetPriority(uint8_t(i % 100));
            base.Close();
            // Both sections use the bare file name as key: F3.DAT gets its caption under [NAME]
            // and its full path under [PATH].
            names += name + QStringLiteral("=Мастер\r\n");
            paths += name + u'=' + path + QStringLiteral("\r\n");
        }
        Write(QStringLiteral("paths.ini"), names + paths);
        // Both files must be on disk before CreateDatFilePaths is given main.cfg, which leads to
        // paths.ini.
        Write(QStringLiteral("main.cfg"), QStringLiteral("[DATPATH]\r\nDB1=paths.ini\r\n"));
        DatPathLogon().CfgFile = QStringLiteral("main.cfg");
        CreateDatFilePaths(dir.filePath(QStringLiteral("main.cfg")));
        QStringList existing;
        CurrentDatFilePaths()->ListExistingFiles(existing);
        if (existing.size() != kDatFiles)
            qFatal("%d DAT files configured instead of %d", int(existing.size()), kDatFiles);
    }
    ~TInstallation() { FreeDatFilePaths(); }
    void Write(const QString& name, const QString& text)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
};

void BM_SettingsReport(benchmark::State& state)
{
    TInstallation installation;
    TSysReport report;
    RegisterReportProviders(&report);
    qsizetype lines = 0;
    for (auto _ : state) {
        // A fresh list for each pass keeps the line count that of one report, not a running sum.
        QStringList out;
        report.GetOptionsReport(out);
        lines = out.size();
    }
    state.counters["lines"] = double(lines);
}

BENCHMARK(BM_SettingsReport)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
