// The menu and table-type masters' preparation: both versions loaded and
// their trees built and compared, as the workbench does before it shows its
// window. Two menus of 3,000 items (60 submenus of 49 items, every fifth
// item of the new one changed or new) and two catalogues of 500 types of 20
// buttons each (every tenth type changed).
#include "BenchOffscreenMain.h"
#include "BenchTypes.h"
#include "admin/MenuAdmin.h"
#include "admin/MenuEditor.h"
#include "admin/MenuServices.h"
#include "adminwin/MenuEditorWindow.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "commonwin/CommonWindows.h"
#include "configbase/ConfigBase.h"
#include "masters/MenuMaster.h"
#include "masters/TtMaster.h"
#include "tableforms/TTypeMan.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// Writes one version of the menu. Codes are the same in both versions, so an item can be matched
// while its content differs. In the new one, item 5 gets a longer caption, and item 10 gets that
// and the form FORM100010 instead of FORM10. That makes 9 changed items in a submenu, 540 in all,
// 240 of them with another form.
void WriteMenuFile(const QString& path, bool newVersion)
{
    CreateBenchDat(path, QStringLiteral("ME"));
    TMenuAdmin menu;
    menu.SetMainFile(path, 0);
    menu.UsePriorities = false;
    menu.NoRightsSave = true;
    menu.GetItems()->DefaultFile = path;
    // Submenus and items share this counter: submenu s takes number 50 * s and its items the 49
    // numbers after it. Multiples of 50 therefore fall on submenus, which do not differ between
    // the versions.
    int n = 0;
    for (int s = 0; s < 60; ++s) {
        TCustMenuItem* sub = menu.GetItems()->AddItem(path, false);
        sub->Caption = QStringLiteral("Раздел %1").arg(s);
        sub->Code = QStringLiteral("S%1").arg(s);
        // MakePath is given the item itself, so it is called after Caption and Code are filled in.
        // The submenu's path is set before its items are made.
        sub->Path = TCustMenuItems::MakePath(sub);
        sub->SubItems = std::make_unique<TCustMenuItems>(sub);
        ++n;
        for (int i = 0; i < 49; ++i, ++n) {
            TCustMenuItem* item = sub->SubItems->AddItem(path, false);
            const bool changed = newVersion && n % 5 == 0;
            item->Caption = QStringLiteral("Пункт %1%2").arg(n).arg(changed ? QStringLiteral(" (новый)") : QString());
            item->Code = QStringLiteral("I%1").arg(n);
            item->ActionKind = makTableForm;
            item->TableFormAlias = QStringLiteral("FORM%1").arg(changed && n % 10 == 0 ? n + 100000 : n);
            item->Path = TCustMenuItems::MakePath(item);
        }
        sub->SubItems->MoveShownItem(0, 0);
    }
    menu.GetItems()->MoveShownItem(0, 0);
    menu.Save();
}

// The order of members matters: dir comes first because the initializer of upgrade takes a path
// from it, and it is removed last. The constructor may fill kinds although it is declared below,
// since members are initialized before the body runs.
struct TGround {
    QTemporaryDir dir;
    TUpgradeSettingsLender upgrade{dir.filePath(QStringLiteral("upgr_cfg.ini"))};
    QString newMenu, curMenu, newTypes, curTypes;
    TGround()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("new")));
        QDir().mkpath(dir.filePath(QStringLiteral("cur")));
        newMenu = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
        curMenu = dir.filePath(QStringLiteral("cur/ADMIN.DAT"));
        newTypes = dir.filePath(QStringLiteral("new/TBLTYPES.DAT"));
        curTypes = dir.filePath(QStringLiteral("cur/TBLTYPES.DAT"));
        // Answers message boxes without a user, so that none holds up the run. The low four bits
        // of the flags carry the button set: a box with MB_YESNO gets IDYES even when icon bits
        // are added, and other sets get IDOK. Being static, the answer stays in force after the
        // constructor returns.
        static TMessageBoxPresenterScope answerYes([](const TMessageBoxRequest& r) { return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK; });
        // The settings have to be made first, because the next statement dereferences
        // UpgradeSettings().
        upgrade.MakeSettings();
        UpgradeSettings()->ViewDiff = false;
        RegisterMenuServices();
        // The registrations are moved into kinds so that they last as long as the ground and not
        // just for one pass of the loop.
        for (TKindList list : {MenuMasterKinds(), TableTypeMasterKinds()})
            for (TKindRegistration& k : RegisterKinds(std::move(list)))
                kinds.push_back(std::move(k));
        WriteMenuFile(newMenu, true);
        WriteMenuFile(curMenu, false);
        WriteBenchTypesFile(newTypes, true);
        WriteBenchTypesFile(curTypes, false);
    }
    TKindRegistrations kinds;
};

// The four files are written once, on the first call. The benchmarks call this before their timed
// loops, so writing them is not measured.
TGround& Ground()
{
    static TGround ground;
    return ground;
}

// Times a whole preparation from a new workbench, so nothing loaded in one pass helps the next.
// ReleaseRun is kept out of the figure, but the workbench is destroyed after the timer resumes, so
// its destructor is counted.
void Prepare(benchmark::State& state, MasterKind kind, const QString& newPath, const QString& curPath)
{
    for (auto _ : state) {
        TWorkbench wb(kind);
        wb.SetVersionPaths(newPath, curPath);
        // The comparison is prepared only when both versions have loaded; a failure of either step
        // reports the benchmark as failed.
        if (!wb.LoadVersions() || !wb.PrepareComparison())
            state.SkipWithError("preparation failed");
        benchmark::DoNotOptimize(wb.Counts().Diff);
        state.PauseTiming();
        wb.ReleaseRun();
        state.ResumeTiming();
    }
}

void BM_MenuOf3000Items(benchmark::State& state)
{
    Prepare(state, Menu, Ground().newMenu, Ground().curMenu);
}
BENCHMARK(BM_MenuOf3000Items)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_TableTypes500x20(benchmark::State& state)
{
    Prepare(state, Tt, Ground().newTypes, Ground().curTypes);
}
BENCHMARK(BM_TableTypes500x20)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The menu editor over the 3,000 items: the working copy, the main list and
// the first submenu tree.
void BM_MenuEditorOpen(benchmark::State& state)
{
    // The report catalogue's load protocol stays off screen.
    static THookScope<IProtocolPresenter> quiet([](const TProtocolView&, quint16, int) { return true; });
    // The menu is loaded once before the loop. A pass then covers making the window over it,
    // reading the item count and destroying the window.
    TMenuAdmin menu;
    menu.SetMainFile(Ground().curMenu, 0);
    menu.UsePriorities = false;
    menu.NoRightsSave = true;
    menu.Load(false);
    for (auto _ : state) {
        TMnuAdmForm window(menu);
        benchmark::DoNotOptimize(window.Model().WorkItems().Count());
    }
}
BENCHMARK(BM_MenuEditorOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The editor's save against the menu's own save it wraps.
void SaveMenuOf3000(benchmark::State& state, bool throughEditor)
{
    // Saves go to a separate copy, because the comparison benchmark and the editor benchmark read
    // curMenu and must find it unchanged.
    const QString file = Ground().dir.filePath(QStringLiteral("save/ADMIN.DAT"));
    QDir().mkpath(QFileInfo(file).path());
    // QFile::copy does not overwrite an existing file, and an earlier run of this function leaves
    // one here, so it is removed first.
    QFile::remove(file);
    QFile::copy(Ground().curMenu, file);
    // The copy takes over the permissions of its source, so writing is allowed explicitly before
    // the menu saves to it.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TMenuAdmin menu;
    menu.SetMainFile(file, 0);
    menu.UsePriorities = false;
    menu.NoRightsSave = true;
    menu.Load(false);
    // The model is built once from the loaded items, outside the timing. Both branches of the loop
    // save its working items or the model itself, so the difference between the two benchmarks is
    // the editor's own share.
    TMenuEditModel model(*menu.GetItems());
    TMenuItemFields main;
    TMenuItemFields sub;
    TMenuEditFocus focus = TMenuEditFocus::None;
    for (auto _ : state) {
        if (throughEditor)
            model.SaveMenu(menu, main, sub, focus);
        else
            menu.SetItems(model.WorkItems());
    }
}
void BM_MenuEditorSave(benchmark::State& state)
{
    SaveMenuOf3000(state, true);
}
void BM_MenuSetItems(benchmark::State& state)
{
    SaveMenuOf3000(state, false);
}
BENCHMARK(BM_MenuSetItems)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_MenuEditorSave)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv, RegisterCommonWindows);
}
