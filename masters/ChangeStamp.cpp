/*
 * Builds the bracketed change stamp; the object's priority is looked up only when the supervisor
 * setting has not already decided that the user is shown.
 */
#include "masters/ChangeStamp.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"

QString ChangeStampText(IMasterContext* workbench, const TObjectHandle& object, int priorityType, TUpgradeNode* node,
                        const QString& user, const QString& time)
{
    // Without a workbench no priority is read, so the stamp then carries just the time unless a
    // supervisor runs the tool.
    const bool showUser = (UpgradeSettings() && UpgradeSettings()->IsSupervisor) ||
                          (workbench && GetObjectPriority(*workbench, object, priorityType, node) != 0);
    if (showUser && !user.isEmpty())
        return QStringLiteral(" (") + user + QLatin1Char(' ') + time + QLatin1Char(')');
    return QStringLiteral(" (") + time + QLatin1Char(')');
}

