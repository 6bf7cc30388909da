// A DAT file near the 16-bit block limit: 3,000 parts of 20 collections,
// each collection a mix of property types in one 1024-byte block. Written
// once, then opened, walked property by property and closed; and its first
// read in a fresh process of its own, with the program's memory fill on.
#include "BenchMain.h"

#include "common/MemoryFillHook.h"
#include "configbase/ConfigBaseFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the child gets
// the same environment.
extern char** environ;

namespace {

// With 49 properties in each collection this makes 60,000 collections and 2,940,000 properties.
constexpr int Parts = 3000;
constexpr int CollectionsPerPart = 20;

// One folder for all the benchmarks of the process, removed with its files when the static is
// destroyed at exit.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString FilePath() { return Folder().filePath(QStringLiteral("BENCH.DAT")); }

// Parts and collections are opened with the create flag and closed innermost first, a collection
// before its part and the part before the file.
void WriteFile(const QString& path)
{
    TConfigBaseFile base;
    if (!base.Create(path, 1024))
        throw std::runtime_error("cannot create the file");
    base.SetVersion(86, QStringLiteral("TB"));
    const QString text = QStringLiteral("Наименование поля таблицы 12");
    char binary[48];
    // Only the low byte is kept: i = 47 gives 329, stored as 73.
    for (int i = 0; i < 48; ++i)
        binary[i] = char(i * 7);
    QString partName, collName;
    for (int p = 0; p < Parts; ++p) {
        partName = QStringLiteral("P%1").arg(p, 4, 10, QLatin1Char('0'));
        const int part = base.OpenPart(-1, partName, true);
        for (int c = 0; c < CollectionsPerPart; ++c) {
            collName = QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
            const int coll = base.OpenCollection(part, collName, true);
            // 49 is seven rounds of the seven cases, so each kind of property occurs seven times
            // in a collection.
            for (int n = 0; n < 49; ++n) {
                switch (n % 7) {
                case 0: base.WriteInt(coll, n, n); break;
                case 1: base.WriteInt(coll, n, 1000 + p); break;
                case 2: base.WriteInt(coll, n, 100000 + p * c); break;
                // The three integer cases differ in magnitude: 0 to 42 in the first, 1,000 to
                // 3,999 in the second, and up to 156,981 here (p = 2999, c = 19).
                case 3: base.WriteFloat(coll, n, p + c / 8.0); break;
                // Eighths are exact in binary, so part 5, collection 3 stores precisely 5.375.
                case 4: base.WriteString(coll, n, text); break;
                case 5: base.WriteBinary(coll, n, binary, sizeof binary); break;
                default: base.WriteBool(coll, n, (p + c) & 1); break;
                }
            }
            base.CloseCollection(coll);
        }
        base.ClosePart(part);
    }
    base.Close();
}

// Opens the file, reads every property of every collection by its type.
int64_t WalkFile(const QString& path)
{
    // Three nested walks: parts under the root (-1), collections under each part, then properties
    // in each collection. The result is the number of properties met, 2,940,000 for a file from
    // WriteFile.
    TConfigBaseFile base;
    if (!base.Open(path, false, QStringLiteral("TB"), 0))
        throw std::runtime_error("cannot open the file");
    int64_t properties = 0;
    QString partName, collName, text;
    char buffer[256];
    int32_t i;
    double d;
    // Each level needs its own search record, since the outer search resumes from pr after the
    // inner one has used cr to its end.
    TCfgSearchRec pr, cr;
    TCfgPropertyRec rec;
    for (bool p = base.FindFirst(-1, partName, pr); p; p = base.FindNext(-1, partName, pr)) {
        const int part = base.OpenPart(-1, partName, false);
        for (bool c = base.FindFirst(part, collName, cr); c; c = base.FindNext(part, collName, cr)) {
            const int coll = base.OpenCollection(part, collName, false);
            for (bool f = base.FirstProperty(coll, rec); f; f = base.NextProperty(coll, rec)) {
                switch (rec.Type) {
                case cptDouble: base.ReadFloat(coll, rec.Number, d); break;
                case cptStr: base.ReadString(coll, rec.Number, text); break;
                case cptBinary: base.ReadBinary(coll, rec.Number, buffer, sizeof buffer); break;
                // Any type other than the three above is read as an integer.
                default: base.ReadInt(coll, rec.Number, i); break;
                }
                ++properties;
            }
            base.CloseCollection(coll);
        }
        base.ClosePart(part);
    }
    base.Close();
    // Keeps the compiler from dropping the numeric reads, whose values are otherwise unused.
    benchmark::DoNotOptimize(i);
    benchmark::DoNotOptimize(d);
    return properties;
}

void BM_WriteDat(benchmark::State& state)
{
    // A file of its own, so that rewriting it leaves alone the BENCH.DAT that the other benchmarks
    // read.
    const QString path = Folder().filePath(QStringLiteral("WRITE.DAT"));
    for (auto _ : state)
        WriteFile(path);
    const int64_t size = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / 1e6;
    // 1024 is the block size that WriteFile passes to Create; the two must agree for this count to
    // hold.
    state.counters["blocks"] = double(size / 1024);
}

void BM_OpenWalkCloseDat(benchmark::State& state)
{
    const QString path = FilePath();
    // Whichever benchmark comes first writes the file, before its timed loop, and the later ones
    // reuse it.
    if (!QFileInfo::exists(path))
        WriteFile(path);
    const int64_t size = QFileInfo(path).size();
    int64_t properties = 0;
    for (auto _ : state)
        properties = WalkFile(path);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["properties"] = double(properties);
    // The count is that of one walk. This flag multiplies it by the iterations and divides by the
    // time, giving properties per second over the whole run.
    state.counters["props_per_s"] = benchmark::Counter(double(properties), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: the same bytes read from the page cache in block-sized pieces.
void BM_ReadFileInBlocks(benchmark::State& state)
{
    const QString path = FilePath();
    if (!QFileInfo::exists(path))
        WriteFile(path);
    QFile file(path);
    // Opened without the Unbuffered flag, so QFile may serve several blocks from its own buffer,
    // and a 1024-byte read need not be a system call.
    file.open(QIODevice::ReadOnly);
    const int64_t size = file.size();
    char block[1024];
    for (auto _ : state) {
        // Rewinds for each pass; otherwise every pass after the first would find the end of the
        // file at once and measure nothing.
        file.seek(0);
        while (file.read(block, sizeof block) > 0)
            benchmark::DoNotOptimize(block[0]);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// The whole-base check a save runs before its first write, on the file
// near the block limit.
void BM_CheckStructure(benchmark::State& state)
{
    const QString path = FilePath();
    if (!QFileInfo::exists(path))
        WriteFile(path);
    TConfigBaseFile base;
    for (auto _ : state) {
        if (!base.Open(path, false, QString(), 0))
            state.SkipWithError("cannot open");
        // An empty result means that no damage was found.
        if (!base.CheckStructure().isEmpty())
            state.SkipWithError("damaged");
        base.Close();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// The child of BM_FirstReadFresh: opens the file, reads it whole and prints
// the seconds that took, then the seconds of walking every property.
int FirstReadChild(const char* file)
{
    // Installed before the clock starts, so the installation is not timed while the reading and
    // walking run with it in place.
    InstallMemoryFillHook();
    const QString path = QString::fromLocal8Bit(file);
    const auto start = std::chrono::steady_clock::now();
    TConfigBaseFile base;
    // On failure nothing is printed, and the parent takes the empty output as a failed child.
    if (!base.Open(path, false, QStringLiteral("TB"), 0) || !base.ShareWholeFile())
        return 2;
    const auto read = std::chrono::steady_clock::now();
    // This close comes after the read mark, so the second figure holds closing, reopening and
    // walking.
    base.Close();
    WalkFile(path);
    const auto walked = std::chrono::steady_clock::now();
    // The parent parses these two numbers with sscanf, so their order and the space between them
    // must match there.
    std::printf("%.6f %.6f\n", std::chrono::duration<double>(read - start).count(),
                std::chrono::duration<double>(walked - read).count());
    return 0;
}

// The first read of the file in a fresh process (the file itself in the
// system's cache, as after any recent use): opened and read whole, and then
// walked, medians of the runs.
void BM_FirstReadFresh(benchmark::State& state)
{
    const QString path = FilePath();
    if (!QFileInfo::exists(path))
        WriteFile(path);
    // These arrays own the text that args points to and must live until posix_spawn has returned.
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray file = path.toLocal8Bit();
    std::vector<double> reads, walks;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, so its printf reaches the
        // parent.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Matches the test in main: the flag comes as argv[1] and the file as argv[2]. The list
        // must end with a null pointer.
        char* args[] = {const_cast<char*>(self.constData()), const_cast<char*>("--first-read"),
                        const_cast<char*>(file.constData()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char out[128] = {};
        // The parent has closed its own write end by now, so a child that dies silently gives end
        // of file, not an endless wait. One byte of the zeroed buffer is held back to end the
        // string for sscanf.
        const ssize_t n = spawned == 0 ? ::read(fds[0], out, sizeof out - 1) : -1;
        ::close(fds[0]);
        int status = 0;
        // Reaps the child, so that repeated runs leave no zombies.
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        double read = 0, walk = 0;
        if (n <= 0 || std::sscanf(out, "%lf %lf", &read, &walk) != 2) {
            state.SkipWithError("the child failed");
            break;
        }
        // Only the read time counts as the iteration's time, as UseManualTime below requires;
        // starting the process and walking stay out of it.
        state.SetIterationTime(read);
        reads.push_back(read);
        walks.push_back(walk);
    }
    // Nothing was gathered if the first run failed, and the medians below would index an empty
    // vector.
    if (reads.empty())
        return;
    // Sorted separately, so the two medians may come from different runs. With seven runs the
    // median is element 3.
    std::sort(reads.begin(), reads.end());
    std::sort(walks.begin(), walks.end());
    const double size = double(QFileInfo(path).size());
    state.counters["file_MB"] = size / 1e6;
    state.counters["read_s"] = reads[reads.size() / 2];
    state.counters["read_GB_per_s"] = size / reads[reads.size() / 2] / 1e9;
    state.counters["walk_s"] = walks[walks.size() / 2];
}

} // namespace

BENCHMARK(BM_FirstReadFresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_CheckStructure)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteDat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenWalkCloseDat)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFileInBlocks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    // Tested before the benchmark library sees the arguments, so the child does its one read and
    // exits without running any benchmarks.
    if (argc > 2 && std::strcmp(argv[1], "--first-read") == 0)
        return FirstReadChild(argv[2]);
    return RunBenchmarks(argc, argv);
}
