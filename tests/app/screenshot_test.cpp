// Pictures of the main window, its menus and the settings dialog, for a
// person to look at: written only when TALVEK_SCREENSHOTS names a folder
// (run under Xvfb for the real window system).
#include "LandedKinds.h"
#include "workbench/WorkbenchTestSupport.h"
#include "Screenshots.h"

#include "app/CfgUpgradeForm.h"
#include "app/MainForm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

TEST_F(AppTest, Screenshots)
{
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    MakeSettings();
    // The menu as start-up leaves it: one command per registered kind.
    const TRegistrations commands = MainFormCommands();
    const TKindRegistrations kinds = RegisterLandedKinds();
    TMainForm form;
    form.show();
    SaveScreenshot(&form, "mainform");
    int i = 0;
    for (QAction* a : form.menuBar()->actions()) {
        QMenu* menu = a->menu();
        menu->popup(form.mapToGlobal(QPoint(0, 0)));
        SaveScreenshot(menu, QStringLiteral("menu%1").arg(i++));
        menu->hide();
    }
    TfmCfgUpgrade dialog;
    dialog.show();
    SaveScreenshot(&dialog, "settings");
}

} // namespace
