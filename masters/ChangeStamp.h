#pragma once
// The change stamp a master shows after an object's name in its heading:
// the user and the time of the last change, or only the time when the user
// is not to be shown.
#include "workbench/ObjectHandle.h"

#include <QString>

class TUpgradeNode;
class IMasterContext;

// " (user time)" when the tool is in administrator mode or the object has
// a priority of its own, and the user is known; " (time)" otherwise.
QString ChangeStampText(IMasterContext* workbench, const TObjectHandle& object, int priorityType, TUpgradeNode* node,
                        const QString& user, const QString& time);

// Sets the change stamp of a description and saves it; a failed save puts
// the old stamp back, so that memory keeps what the file holds.
template <class Info, class Save>
void SetChangeStamp(Info& info, const QString& user, const QString& time, Save save)
{
    const QString oldUser = info.ChangedBy;
    const QString oldTime = info.ChangedAt;
    info.ChangedBy = user;
    info.ChangedAt = time;
    try {
        save();
    } catch (...) {
        info.ChangedBy = oldUser;
        info.ChangedAt = oldTime;
        throw;
    }
}
