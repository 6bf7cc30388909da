#pragma once
// The workbench's commands: the buttons between the trees and along the
// bottom, and the trees' pop-up menu with its keys. Registered once at
// start-up; each workbench states them and the window lends the handlers.
#include "common/Registration.h"

#include <QString>

namespace WbCmd {
inline const QString Add = QStringLiteral("workbench.add");
inline const QString Replace = QStringLiteral("workbench.replace");
inline const QString Merge = QStringLiteral("workbench.merge");
inline const QString Raise = QStringLiteral("workbench.raise");
inline const QString Delete = QStringLiteral("workbench.delete");
inline const QString AddReplace = QStringLiteral("workbench.addReplace");
inline const QString Journal = QStringLiteral("workbench.journal");
inline const QString External = QStringLiteral("workbench.external");
inline const QString Move = QStringLiteral("workbench.move");
inline const QString Protocol = QStringLiteral("workbench.protocol");
inline const QString DiffAll = QStringLiteral("workbench.diffAll");
inline const QString DiffObject = QStringLiteral("workbench.diffObject");
inline const QString HideIdentical = QStringLiteral("workbench.hideIdentical");
inline const QString Exit = QStringLiteral("workbench.exit");
inline const QString Help = QStringLiteral("workbench.help");
} // namespace WbCmd

// Registers them all in the program's registry (or none, on a conflict).
[[nodiscard]] TRegistrations WorkbenchCommands();
// The start-up and shut-down steps.
void RegisterWorkbenchCommands();
void ReleaseWorkbenchCommands();
