// The running main menu bound to an offscreen main window: the menu bar and
// both tool panels made from a menu of 3,000 items (60 submenus of 49
// items, as the menu master's bench), 40 of them buttons with pictures, the
// rights of every seventh item closed; and the same after the items were
// replaced, as a save of the menu editor does.
#include "BenchOffscreenMain.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"
#include "adminwin/MainMenuWindow.h"
#include "adminwin/MenuItemWidgets.h"

#include <benchmark/benchmark.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>
#include <QToolButton>

#include <unordered_set>

namespace {

void FillMenu(TCustMenuItems& top)
{
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    int n = 0;
    for (int s = 0; s < 60; ++s) {
        TCustMenuItem* sub = top.AddItem(QString(), false);
        sub->Caption = QStringLiteral("Раздел %1").arg(s);
        sub->Code = QStringLiteral("S%1").arg(s);
        sub->SubItems = std::make_unique<TCustMenuItems>(sub);
        ++n;
        for (int i = 0; i < 49; ++i, ++n) {
            TCustMenuItem* item = sub->SubItems->AddItem(QString(), false);
            item->Caption = QStringLiteral("Пункт %1").arg(n);
            item->Code = QStringLiteral("I%1").arg(n);
            item->ActionKind = makTableForm;
            item->TableFormAlias = QStringLiteral("FORM%1").arg(n);
            if (i % 10 == 0)
                item->ShortCut = QStringLiteral("Ctrl+Shift+F%1").arg(1 + (n % 12));
            // 50 items ask for the 40 buttons.
            if (n % 60 == 1) {
                item->ToolPanel = (n / 60) % 2;
                item->ToolPosition = n;
                SetMenuItemGlyph(*item, picture);
                item->NumGlyphs = 2;
            }
        }
    }
}

struct TGround {
    QMainWindow window;
    TMainMenuBinder* binder = nullptr;
    std::unordered_set<QString> closed;
    TGround()
    {
        window.resize(1000, 700);
        auto* area = new QMdiArea(&window);
        window.setCentralWidget(area);
        binder = new TMainMenuBinder(&window, area);
        QToolBar* bars[2] = {window.addToolBar(QStringLiteral("Верхняя")), new QToolBar(&window)};
        window.addToolBar(Qt::BottomToolBarArea, bars[1]);
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < 20; ++i) {
                auto* b = new QToolButton(bars[p]);
                bars[p]->addWidget(b);
                (p == 0 ? binder->Upper : binder->Lower).AddToolButton(b);
            }
        window.show();
        for (int n = 0; n < 3000; n += 7)
            closed.insert(QStringLiteral("I%1").arg(n));
        TMenuAdmin& menu = GlobalMenuAdmin();
        menu.ItemAccess = [this](const TCustMenuItem& item, TAcsUser& access) {
            access = TAcsUser();
            access.Level = closed.count(item.Code) ? 2 : 0;
        };
        menu.MainForm = binder;
        menu.Initialized = true;
        FillMenu(*menu.GetItems());
    }
};

TGround& Ground()
{
    static TGround ground;
    return ground;
}

void BM_BuildMainMenu(benchmark::State& state)
{
    Ground();
    for (auto _ : state) {
        GlobalMenuAdmin().BuildMainMenu();
        benchmark::DoNotOptimize(GlobalMenuAdmin().MainMenu().Lines.size());
    }
    state.counters["buttons"] = double(GlobalMenuAdmin().MainMenu().Buttons[0].size()
                                       + GlobalMenuAdmin().MainMenu().Buttons[1].size());
}
BENCHMARK(BM_BuildMainMenu)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// The editor's save hands over new items; the old lines point at items
// that are gone, so the whole bar is made again.
void BM_RebuildAfterNewItems(benchmark::State& state)
{
    Ground();
    TMenuAdmin& menu = GlobalMenuAdmin();
    for (auto _ : state) {
        state.PauseTiming();
        TCustMenuItems copy;
        copy.Assign(*menu.GetItems());
        menu.GetItems()->TakeFrom(copy);
        state.ResumeTiming();
        menu.BuildMainMenu();
    }
}
BENCHMARK(BM_RebuildAfterNewItems)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
