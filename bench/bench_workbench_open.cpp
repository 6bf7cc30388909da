// The table master as the user meets it: a fresh program process, the
// version dialog answered with "OK", until the workbench window is shown
// with both trees filled and the counters set. Each measurement runs this
// program again as a child (--child), which prints its figures; the parent
// times GNU diff over the two catalogues' text dumps in the same run.
//
// The child lends the program's start-up steps that this path reaches
// (common windows, DAT paths, field type names, table services, the table
// master, kind rules), so the benchmark needs no folder above the masters.
//
// Arguments: tables, hide identical (1) or show everything (0), and expand
// every table of both trees after the window is shown (1).
// With TALVEK_SCREENSHOTS set the child saves the window it shows there.
#include "common/MessageBox.h"
#include "common/Version.h"
#include "commonwin/CommonWindows.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/ConfigBaseText.h"
#include "database/DatPathServices.h"
#include "masters/KindRules.h"
#include "masters/TblMaster.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TableServices.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/ModalRun.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/UpgradeTreeView.h"
#include "workbench/VersionDialog.h"
#include "controls/GetDialogInputs.h"
#include "workbench/Workbench.h"
#include "workbench/fmUpgrade.h"

#include "TableCatalogPair.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

long PeakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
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
    if (argc < 7)
        return 2;
    const QString newPath = QString::fromLocal8Bit(argv[2]);
    const QString curPath = QString::fromLocal8Bit(argv[3]);
    const bool hide = std::atoi(argv[4]) != 0;
    const bool expand = std::atoi(argv[5]) != 0;
    const QString shotName = QString::fromLocal8Bit(argv[6]);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's start-up steps that the table master's path reaches.
    ProgramVersionText = ProgramVersionOfBuild();
    RegisterCommonWindows();
    RegisterDatPathServices();
    CreateFieldSubtypeNames();
    RegisterTableServices();
    RegisterTableMaster();
    RegisterKindRules();
    RegisterDialogInputs();
    // Questions are answered Yes, messages OK, without a display.
    SetMessageBoxPresenter([](const TMessageBoxRequest& r) { return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK; });
    // The switches live beside the catalogues, not beside the program.
    SettingsFilePath = QFileInfo(newPath).dir().filePath(QStringLiteral("upgr_cfg.ini"));
    delete UpgradeSettings;
    UpgradeSettings = new TCfgUpgrade();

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
        if (wb.NewTree().IsEmpty() || window->tvNew->model()->rowCount() == 0 || wb.laDiff.Text.isEmpty())
            qFatal("the workbench was shown without its trees or counters");
        openSeconds = clock.nsecsElapsed() / 1e9;
        openPeak = PeakKilobytes();
        counter = wb.laDiff.Text;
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
        // The figures are out; the closing is not measured.
        std::_Exit(0);
        return int(QDialog::Rejected);
    });
    RunMasterEntry(Tbl, newPath, curPath);
    return 3;
}

// ---- the parent: the benchmark ---------------------------------------------

struct TSized {
    std::unique_ptr<benchpair::TPair> pair;
    QString newText;
    QString curText;
    double datBytes = 0;
};

void Dump(const QString& dat, const QString& text)
{
    TConfigBaseFile base;
    if (!base.Open(dat, false, QStringLiteral("TB"), 0))
        qFatal("cannot open %s", qPrintable(dat));
    DumpToText(base, dat, text);
    base.Close();
}

TSized& Sized(int tables)
{
    static std::map<int, TSized> all;
    TSized& s = all[tables];
    if (!s.pair) {
        s.pair = std::make_unique<benchpair::TPair>(tables);
        s.newText = s.pair->dir.filePath(QStringLiteral("new.txt"));
        s.curText = s.pair->dir.filePath(QStringLiteral("cur.txt"));
        Dump(s.pair->newPath, s.newText);
        Dump(s.pair->curPath, s.curText);
        s.datBytes = double(QFileInfo(s.pair->newPath).size() + QFileInfo(s.pair->curPath).size());
        if (qEnvironmentVariableIsSet("TALVEK_BENCH_KEEP"))
            std::fprintf(stderr, "%d tables kept in %s\n", tables, qPrintable(s.pair->dir.path()));
    }
    return s;
}

double TimeDiff(const TSized& s)
{
    const QByteArray a = s.newText.toLocal8Bit(), b = s.curText.toLocal8Bit();
    char* args[] = {const_cast<char*>("diff"), const_cast<char*>(a.constData()), const_cast<char*>(b.constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "diff", &actions, nullptr, args, environ) != 0)
        qFatal("cannot run diff");
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

void BM_OpenWorkbench(benchmark::State& state)
{
    const int tables = static_cast<int>(state.range(0));
    const bool hide = state.range(1) != 0;
    const bool expand = state.range(2) != 0;
    TSized& s = Sized(tables);
    const QByteArray shots = qgetenv("TALVEK_SCREENSHOTS");
    double open = 0, expanded = 0, peak = 0, expandPeak = 0, diff = 0, nodes = 0;
    int runs = 0;
    for (auto _ : state) {
        diff += TimeDiff(s);
        QString shot = QStringLiteral("-");
        if (!shots.isEmpty())
            shot = QDir(QString::fromLocal8Bit(shots))
                       .filePath(QStringLiteral("workbench_open_%1_%2").arg(tables).arg(hide ? "hide" : "all"));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), s.pair->newPath, s.pair->curPath, QString::number(hide),
                     QString::number(expand), shot});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError(("child failed: " + child.readAllStandardError().toStdString()).c_str());
            break;
        }
        const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(' ');
        if (f.size() < 6) {
            state.SkipWithError("child printed no figures");
            break;
        }
        state.SetIterationTime(f[0].toDouble() + f[2].toDouble());
        open += f[0].toDouble();
        expanded += f[2].toDouble();
        peak += f[1].toDouble() * 1024.0;
        expandPeak += f[3].toDouble() * 1024.0;
        nodes += f[4].toDouble() + f[5].toDouble();
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["open_s"] = open / runs;
    if (expand) {
        state.counters["expand_s"] = expanded / runs;
        state.counters["expand_peak_MB"] = expandPeak / runs / 1e6;
    }
    state.counters["diff_s"] = diff / runs;
    state.counters["ratio"] = open / diff;
    state.counters["peak_MB"] = peak / runs / 1e6;
    state.counters["dat_MB"] = s.datBytes / 1e6;
    state.counters["peak_per_dat"] = peak / runs / s.datBytes;
    // Nodes built when the last figure was taken.
    state.counters["nodes"] = nodes / runs;
}
BENCHMARK(BM_OpenWorkbench)
    ->ArgNames({"tables", "hide", "expand"})
    ->ArgsProduct({{200, 800, 1700}, {1, 0}, {0}})
    ->Args({1700, 0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
