// Pictures of the main window, its menus and the settings dialog, for a
// person to look at: written only when TALVEK_SCREENSHOT_DIR names a folder
// (run under Xvfb for the real window system).
#include "workbench/WorkbenchTestSupport.h"

#include "app/CfgUpgradeForm.h"
#include "app/MainForm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

TEST_F(AppTest, Screenshots)
{
    const QString out = qEnvironmentVariable("TALVEK_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOT_DIR not set";
    MakeSettings();
    TMainForm form;
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(out + "/mainform.png"));
    int i = 0;
    for (QAction* a : form.menuBar()->actions()) {
        QMenu* menu = a->menu();
        menu->popup(form.mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        EXPECT_TRUE(menu->grab().save(out + QStringLiteral("/menu%1.png").arg(i++)));
        menu->hide();
    }
    TfmCfgUpgrade dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(out + "/settings.png"));
}

} // namespace
