#pragma once
// A master's own run over a configuration as the installed version, its
// version dialog filled as a user would.
#include "commonwin/ModalRun.h"
#include "workbench/VersionDialog.h"
#include "workbench/Workbench.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QString>

// The configuration's master file chosen, and an administrator's working
// priority when one is given; then both versions loaded and compared. shown
// takes the priority the dialog offered.
inline bool RunOverConfiguration(TWorkbench& wb, const QString& newPath, const QString& cfgPath,
                                 const QString& masterFile, int priority = -1, int* shown = nullptr)
{
    TModalPresenterScope modal([&](QDialog& d) {
        auto& dialog = static_cast<TKGDialog&>(d);
        EXPECT_EQ(dialog.GetFileType(), 1);
        if (shown)
            *shown = dialog.rseCurrentPriority->value();
        dialog.geMasterFromCfg->SetValue(masterFile);
        if (priority >= 0)
            dialog.rseCurrentPriority->setValue(priority);
        dialog.gbOK->click();
        return d.result();
    });
    return wb.PrepareRun(newPath, cfgPath);
}
