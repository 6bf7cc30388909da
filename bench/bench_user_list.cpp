// The user list window filled with 2,000 users, offscreen: the grid built
// afresh from the users module's list, as on each activation.
#include "BenchOffscreenMain.h"
#include "admin/AdmUser.h"
#include "adminwin/UserListWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

namespace {

// The users go into the program-wide AdmUser() list, so FreeAdmUser runs first to give exactly
// 2,000 entries and again at the end to leave none behind. The window is built and shown once,
// outside the measured loop.
void BM_UserListFill2000(benchmark::State& state)
{
    FreeAdmUser();
    for (int i = 0; i < 2000; ++i) {
        auto user = std::make_unique<TDescUser>(uoBoth);
        user->Login = QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0'));
        user->FullName = QStringLiteral("Фамилия%1 Имя Отчество").arg(i);
        user->UserType = utSimple;
        user->ExpiryDate = QDateTime(QDate(2030, 1, 1), QTime());
        TAdmUser::NewGuid(user->GUID);
        AdmUser().Users.push_back(std::move(user));
    }
    TFListUser window;
    window.show();
    for (auto _ : state) {
        // Rows are dropped with the clock stopped, so each pass fills an empty grid and only the
        // fill and the event handling it causes are measured.
        state.PauseTiming();
        window.SG->setRowCount(0);
        state.ResumeTiming();
        window.FillGrid();
        QApplication::processEvents();
    }
    FreeAdmUser();
}
BENCHMARK(BM_UserListFill2000)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
