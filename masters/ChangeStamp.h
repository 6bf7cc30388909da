#pragma once
// The change stamp a master shows after an object's name in its heading:
// the user and the time of the last change, or only the time when the user
// is not to be shown.
#include <QString>

class TUpgradeNode;
class TWorkbench;

// " (user time)" when the tool is in administrator mode or the object has
// a priority of its own, and the user is known; " (time)" otherwise.
QString ChangeStampText(TWorkbench* workbench, void* object, int priorityType, TUpgradeNode* node,
                        const QString& user, const QString& time);
