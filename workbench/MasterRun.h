#pragma once
// The pattern of every master's entry: the window for the kind becomes the
// current workbench, the run function chooses and loads both versions, the
// window is shown when it succeeded, and released under "Завершение операции".
// Declared apart from the window so that a master's entry needs no widgets.
#include "workbench/MasterContext.h"
#include "workbench/MasterKinds.h"

#include <functional>

using TMasterRun = std::function<bool(IMasterRun& run)>;
void RunUpgradeMaster(MasterKind kind, const TMasterRun& run);
// The entry of a master that needs nothing before its run: the versions
// chosen under the kind's title and default DAT file, loaded and compared.
void RunDatMaster(MasterKind kind, const QString& newPath, const QString& installedPath);
