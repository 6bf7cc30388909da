// Two processes on one catalogue: one saves 1,000 times in a row (three of
// 80 tables deleted and written again, so that blocks move), the other loads
// the whole catalogue again and again meanwhile, pausing after each table
// as a catalogue does. Counts the loads and saves that were refused (none
// may be) and how many of each ran.
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Tables = 80;
constexpr int Rounds = 1000;

// Lays a table out as a part holding a PROPERTY collection and a nested FIELDS part, with one
// collection for each field. LoadAll looks for this same shape, so the two must change together.
void WriteTable(TConfigBaseFile& base, const QString& alias, int fields, int size)
{
    const int t = base.OpenPart(-1, alias, true);
    const int prop = base.OpenCollection(t, QStringLiteral("PROPERTY"), true);
    base.WriteString(prop, 1, alias);
    base.CloseCollection(prop);
    const int f = base.OpenPart(t, QStringLiteral("FIELDS"), true);
    for (int i = 0; i < fields; ++i) {
        const int c = base.OpenCollection(f, QStringLiteral("F%1").arg(i), true);
        // The letter runs from a to z and starts again: field 0 is filled with 'a' and field 26
        // would be too.
        base.WriteString(c, 1, QString(size, QChar(u'a' + i % 26)));
        base.CloseCollection(c);
    }
    base.ClosePart(f);
    base.ClosePart(t);
}

// Every table whole; false when the load was refused or found damage.
bool LoadAll(const QString& path)
{
    // An exception counts as a refused load, like a failed open, so the caller has just one result
    // to tally.
    try {
        TConfigBaseFile base;
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return false;
        bool whole = true;
        QString name, field, text;
        TCfgSearchRec rec, fieldRec;
        for (bool f = base.FindFirst(-1, name, rec); f; f = base.FindNext(-1, name, rec)) {
            const int fields = base.OpenPath(-1, name + QStringLiteral("\\FIELDS"), false, false);
            if (fields < 0) {
                // One missing FIELDS part fails the load, but the walk goes on to the next table.
                whole = false;
                continue;
            }
            for (bool g = base.FindFirst(fields, field, fieldRec); g; g = base.FindNext(fields, field, fieldRec)) {
                const int c = base.OpenCollection(fields, field, false);
                // Once whole is false the && skips ReadString, so later fields are still opened
                // and closed but no longer read.
                whole = whole && c >= 0 && base.ReadString(c, 1, text);
                if (c >= 0)
                    base.CloseCollection(c);
            }
            base.ClosePart(fields);
            // Over 80 tables this adds at least 8 ms to a load, time in which the saving process
            // can get in.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        base.Close();
        return whole;
    } catch (...) {
        return false;
    }
}

void LoadsBesideSaves(benchmark::State& state)
{
    // Refusals are counted, not shown.
    TMessageBoxPresenterScope quiet([](const TMessageBoxRequest&) { return 0; });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    {
        // The file is complete and closed before the fork, so the child inherits no open base.
        TConfigBaseFile base;
        base.Create(path, 128);
        for (int i = 0; i < Tables; ++i)
            WriteTable(base, QStringLiteral("T%1").arg(i), 12, 150);
        base.Close();
    }
    for (auto _ : state) {
        int channel[2];
        if (::pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            int refused = 0;
            for (int round = 0; round < Rounds; ++round) {
                // A round adds at most one refusal, through a failed open or an exception, and is
                // not tried again.
                try {
                    TConfigBaseFile base;
                    if (!base.Open(path, false, QString(), 0)) {
                        ++refused;
                        continue;
                    }
                    // All three exist from the start, as the first file holds T0 to T79.
                    for (const char* table : {"T2", "T40", "T75"}) {
                        base.DeletePart(-1, QString::fromLatin1(table));
                        // Gives 3 to 7 fields of 20 to 219 characters. Round 1 writes 4 fields of
                        // 57 and round 2 writes 5 of 94, so a table's size changes from one save
                        // to the next.
                        WriteTable(base, QString::fromLatin1(table), 3 + round % 5, 20 + (round * 37) % 200);
                    }
                    base.Close();
                } catch (...) {
                    ++refused;
                }
            }
            // The count goes to the parent through the pipe. The child then leaves by _exit, which
            // runs no destructors, so it does not delete the temporary folder that the parent is
            // still using.
            const bool sent = ::write(channel[1], &refused, sizeof refused) == ssize_t(sizeof refused);
            ::_exit(sent ? 0 : 1);
        }
        ::close(channel[1]);
        int loads = 0, refusedLoads = 0, status = 0;
        // With WNOHANG the call returns 0 while the child runs, so loads repeat until the saves
        // are over. The last one may finish after the child has.
        while (::waitpid(child, &status, WNOHANG) == 0) {
            ++loads;
            if (!LoadAll(path))
                ++refusedLoads;
        }
        // If no whole count arrives, every save is reported as refused, so a crashed child cannot
        // look like a success. The few bytes wait in the pipe after the child has exited.
        int refusedSaves = Rounds;
        if (::read(channel[0], &refusedSaves, sizeof refusedSaves) != ssize_t(sizeof refusedSaves))
            refusedSaves = Rounds;
        ::close(channel[0]);
        state.counters["saves"] = Rounds;
        state.counters["refused_saves"] = refusedSaves;
        state.counters["loads"] = loads;
        state.counters["refused_loads"] = refusedLoads;
    }
}

} // namespace

// One iteration already holds all 1,000 saves. Real time is used because the saves run in another
// process, whose processor time is not the parent's.
BENCHMARK(LoadsBesideSaves)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
