#pragma once
// Folders held open for the run and reached through their descriptors
// ("/proc/self/fd/N"), so that no one can swap them after they were checked:
// the work goes by the held path, the user is told the folder's own.
#include <QString>

// The held path stands for the folder named `own` from now on.
void NameHeldFolder(const QString& held, const QString& own);

// The text with every held path in it told by its folder's own path; the
// text as it is when none is held (or memory runs out).
QString WithOwnFolderNames(QString text) noexcept;
