// A master as the user meets it: a fresh program process that runs the
// program's own start-up (the memory-fill hook first), the version dialog
// answered with "OK", until the workbench window is shown with both trees
// filled and the counters set. Each measurement runs this program again as
// a child (--child) and, alternated with it, GNU diff over the two
// catalogues' text dumps: whole process against whole process, wall and CPU
// seconds, medians and minima of the runs (at least five), with the load
// average of the machine over the runs, and the child's peak memory against
// the two files.
//
// The table master on two pairs of each size: the full one (every field
// property written) and the lean one (only the properties that say
// something; see TableCatalogPair.h). Arguments: lean pair (1) or full (0),
// tables, hide identical (1) or show everything (0), and expand every table
// of both trees after the window is shown (1).
//
// The query, procedure, table-form, report and screen-form masters on the
// pairs their own benchmarks load (MasterPairs.h, ScreenFormPair.h).
// Arguments: the kind (1 table forms, 6 reports, 7 queries, 8 procedures,
// 9 screen forms) and hide identical (1) or not (0).
//
// With TALVEK_SCREENSHOTS set the child saves the window it shows there.
#include "app/Program.h"
#include "app/Startup.h"
#include "common/MemoryFillHook.h"
#include "common/MessageBox.h"
#include "common/Version.h"
#include "commonwin/CommonWindows.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/ConfigBaseText.h"
#include "workbench/DatPathServices.h"
#include "masters/KindRules.h"
#include "masters/TblMaster.h"
#include "platform/ProgramLocale.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TableServices.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "commonwin/ModalRun.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/UpgradeTreeView.h"
#include "workbench/VersionDialog.h"
#include "controls/GetDialogInputs.h"
#include "workbench/Workbench.h"
#include "workbench/fmUpgrade.h"

#include "DiffAnchor.h"
#include "MasterPairs.h"
#include "ScreenFormPair.h"
#include "TableCatalogPair.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using benchanchor::Dump;
using benchanchor::LoadAverage;
using benchanchor::Median;
using benchanchor::Minimum;
using benchanchor::RunProcess;
using benchanchor::TProcessRun;

// The peak of this process's own memory. Not the resource usage's maximum:
// a process started by posix_spawn keeps there the parent's size at the
// moment it was started.
long PeakKilobytes()
{
    return long(benchanchor::PeakBytes() / 1024);
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// ---- the child: one master run ---------------------------------------------

int RunChild(int argc, char** argv)
{
    if (argc < 8)
        return 2;
    const auto kind = static_cast<MasterKind>(std::atoi(argv[2]));
    const QString newPath = QString::fromLocal8Bit(argv[3]);
    const QString curPath = QString::fromLocal8Bit(argv[4]);
    const bool hide = std::atoi(argv[5]) != 0;
    const bool expand = std::atoi(argv[6]) != 0;
    const QString shotName = QString::fromLocal8Bit(argv[7]);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's main does: the application object, then the start-up
    // steps, the memory-fill hook first.
    QApplication app(argc, argv);
    PinProgramLocale();
    QApplication::setApplicationName(QStringLiteral("Обновление"));
    QApplication::setOrganizationName(QStringLiteral("Talvek"));
    InitializeProgram(StartupSteps(InstallMemoryFillHook));
    static TProgramVersion version{ProgramVersionOfBuild()};
    TService<TProgramVersion>::Register(&version);
    // Questions are answered Yes, messages OK, without a display.
    static TMessageBoxPresenterScope answerYes([](const TMessageBoxRequest& r) { return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK; });
    // The switches live beside the catalogues, not beside the program.
    TUpgradeSettingsLender upgrade(QFileInfo(newPath).dir().filePath(QStringLiteral("upgr_cfg.ini")));
    upgrade.MakeSettings();

    QElapsedTimer clock;
    double openSeconds = -1, expandSeconds = 0;
    long openPeak = 0;
    QString counter;
    TModalPresenterScope modal([&](QDialog& d) {
        if (auto* versions = qobject_cast<TKGDialog*>(&d)) {
            versions->gcbViewDiff->setChecked(hide);
            d.accept();
            clock.start();
            return d.result();
        }
        auto* window = qobject_cast<TfmUpgrade*>(&d);
        if (!window)
            return int(QDialog::Rejected);
        window->resize(1200, 800);
        window->show();
        Settle();
        window->repaint();
        TWorkbench& wb = window->Bench();
        if (wb.NewTree().IsEmpty() || window->tvNew->model()->rowCount() == 0 || wb.DiffCount.Text.isEmpty())
            qFatal("the workbench was shown without its trees or counters");
        openSeconds = clock.nsecsElapsed() / 1e9;
        openPeak = PeakKilobytes();
        counter = wb.DiffCount.Text;
        if (!shotName.isEmpty() && shotName != QLatin1String("-"))
            window->grab().save(shotName + QStringLiteral("_shown.png"));
        if (expand) {
            clock.restart();
            for (TUpgradeTree* tree : {&wb.NewTree(), &wb.CurTree()})
                for (int i = 0; i < tree->RootCount(); ++i)
                    tree->Expand(tree->Root(i));
            Settle();
            window->repaint();
            expandSeconds = clock.nsecsElapsed() / 1e9;
            if (!shotName.isEmpty() && shotName != QLatin1String("-"))
                window->grab().save(shotName + QStringLiteral("_expanded.png"));
        }
        std::printf("%.6f %ld %.6f %ld %d %d %s\n", openSeconds, openPeak, expandSeconds, PeakKilobytes(),
                    wb.NewTree().Count(), wb.CurTree().Count(), qPrintable(counter));
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("TMP_SMAPS"))
            std::system(qPrintable(QStringLiteral("cat /proc/%1/smaps > %2").arg(::getpid()).arg(qEnvironmentVariable("TMP_SMAPS"))));
        // The figures are out; the closing is not measured.
        std::_Exit(0);
        return int(QDialog::Rejected);
    });
    RunMasterEntry(kind, newPath, curPath);
    return 3;
}

// ---- the parent: the benchmark ---------------------------------------------

// A pair with its text dumps beside it, made once per run of the benchmark.
struct TSized {
    std::unique_ptr<benchpair::TPair> tables;
    std::unique_ptr<QTemporaryDir> dir;
    QString newPath;
    QString curPath;
    QString newText;
    QString curText;
    double datBytes = 0;
    double textBytes = 0;
};

void Finish(TSized& s, const QString& folder, const QString& what)
{
    s.newText = QDir(folder).filePath(QStringLiteral("new.txt"));
    s.curText = QDir(folder).filePath(QStringLiteral("cur.txt"));
    Dump(s.newPath, s.newText);
    Dump(s.curPath, s.curText);
    s.datBytes = double(QFileInfo(s.newPath).size() + QFileInfo(s.curPath).size());
    s.textBytes = double(QFileInfo(s.newText).size() + QFileInfo(s.curText).size());
    if (qEnvironmentVariableIsSet("TALVEK_BENCH_KEEP"))
        std::fprintf(stderr, "%s kept in %s\n", qPrintable(what), qPrintable(folder));
}

TSized& TablePair(bool lean, int tables)
{
    static std::map<std::pair<bool, int>, TSized> all;
    TSized& s = all[{lean, tables}];
    if (!s.tables) {
        s.tables = std::make_unique<benchpair::TPair>(tables, lean);
        s.newPath = s.tables->newPath;
        s.curPath = s.tables->curPath;
        Finish(s, s.tables->dir.path(), QStringLiteral("%1 pair of %2 tables").arg(lean ? "lean" : "full").arg(tables));
    }
    return s;
}

// Each version in a folder of its own, under the name its master knows.
TSized& KindPair(MasterKind kind)
{
    static std::map<int, TSized> all;
    TSized& s = all[kind];
    if (!s.dir) {
        s.dir = std::make_unique<QTemporaryDir>();
        if (qEnvironmentVariableIsSet("TALVEK_BENCH_KEEP"))
            s.dir->setAutoRemove(false);
        const QDir root(s.dir->path());
        root.mkpath(QStringLiteral("new"));
        root.mkpath(QStringLiteral("cur"));
        const QString name = kind == Scr ? QStringLiteral("FORMS.DAT") : benchkinds::DatName(kind);
        s.newPath = root.filePath(QStringLiteral("new/") + name);
        s.curPath = root.filePath(QStringLiteral("cur/") + name);
        if (kind == Scr)
            benchscreens::WritePair(s.newPath, s.curPath);
        else
            benchkinds::WritePair(kind, s.newPath, s.curPath);
        Finish(s, root.path(), QStringLiteral("pair of kind %1").arg(int(kind)));
    }
    return s;
}

// Child runs alternated with diff runs, and the counters of both.
void MeasureOpen(benchmark::State& state, MasterKind kind, const TSized& s, bool hide, bool expand, const QString& shotStem)
{
    const QByteArray shots = qgetenv("TALVEK_SCREENSHOTS");
    std::vector<double> toolWall, toolCpu, diffWall, diffCpu, open, expanded, peak, nodes, load;
    for (auto _ : state) {
        load.push_back(LoadAverage());
        const TProcessRun diff = RunProcess({"diff", s.newText.toLocal8Bit(), s.curText.toLocal8Bit()}, false);
        diffWall.push_back(diff.Wall);
        diffCpu.push_back(diff.Cpu);
        QString shot = QStringLiteral("-");
        if (!shots.isEmpty())
            shot = QDir(QString::fromLocal8Bit(shots)).filePath(shotStem);
        const TProcessRun tool = RunProcess({QCoreApplication::applicationFilePath().toLocal8Bit(), "--child",
                                             QByteArray::number(int(kind)), s.newPath.toLocal8Bit(),
                                             s.curPath.toLocal8Bit(), QByteArray::number(int(hide)),
                                             QByteArray::number(int(expand)), shot.toLocal8Bit()},
                                            true);
        const QStringList f = QString::fromStdString(tool.Out).simplified().split(' ');
        if (tool.Status != 0 || f.size() < 6) {
            state.SkipWithError("the child failed or printed no figures");
            break;
        }
        state.SetIterationTime(tool.Wall);
        toolWall.push_back(tool.Wall);
        toolCpu.push_back(tool.Cpu);
        open.push_back(f[0].toDouble());
        expanded.push_back(f[2].toDouble());
        peak.push_back(f[3].toDouble() * 1024.0);
        nodes.push_back(f[4].toDouble() + f[5].toDouble());
    }
    if (toolWall.empty())
        return;
    // The tool's whole process against diff's whole process.
    state.counters["tool_s"] = Median(toolWall);
    state.counters["diff_s"] = Median(diffWall);
    state.counters["ratio"] = Median(toolWall) / Median(diffWall);
    state.counters["tool_min_s"] = Minimum(toolWall);
    state.counters["diff_min_s"] = Minimum(diffWall);
    state.counters["min_ratio"] = Minimum(toolWall) / Minimum(diffWall);
    state.counters["tool_cpu_s"] = Median(toolCpu);
    state.counters["diff_cpu_s"] = Median(diffCpu);
    state.counters["cpu_ratio"] = Median(toolCpu) / Median(diffCpu);
    // From "OK" to the filled window, inside the process.
    state.counters["open_s"] = Median(open);
    if (expand)
        state.counters["expand_s"] = Median(expanded);
    state.counters["peak_MB"] = Median(peak) / 1e6;
    state.counters["dat_MB"] = s.datBytes / 1e6;
    state.counters["dump_MB"] = s.textBytes / 1e6;
    state.counters["peak_per_dat"] = Median(peak) / s.datBytes;
    // Nodes built when the last figure was taken.
    state.counters["nodes"] = Median(nodes);
    state.counters["load_avg"] = Median(load);
}

void BM_OpenWorkbench(benchmark::State& state)
{
    const bool lean = state.range(0) != 0;
    const int tables = static_cast<int>(state.range(1));
    const bool hide = state.range(2) != 0;
    const bool expand = state.range(3) != 0;
    MeasureOpen(state, Tbl, TablePair(lean, tables), hide, expand,
                QStringLiteral("workbench_open_%1_%2_%3").arg(lean ? "lean" : "full").arg(tables).arg(hide ? "hide" : "all"));
}
BENCHMARK(BM_OpenWorkbench)
    ->ArgNames({"lean", "tables", "hide", "expand"})
    ->ArgsProduct({{0, 1}, {200, 800, 1700}, {1, 0}, {0}})
    ->Args({0, 1700, 0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_OpenMaster(benchmark::State& state)
{
    const auto kind = static_cast<MasterKind>(state.range(0));
    const bool hide = state.range(1) != 0;
    MeasureOpen(state, kind, KindPair(kind), hide, false,
                QStringLiteral("workbench_open_kind%1_%2").arg(int(kind)).arg(hide ? "hide" : "all"));
}
BENCHMARK(BM_OpenMaster)
    ->ArgNames({"kind", "hide"})
    ->ArgsProduct({{Qry, BP, Tf, Rep, Scr}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    PinProgramLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
