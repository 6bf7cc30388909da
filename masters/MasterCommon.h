#pragma once
// What the query and business-procedure masters share: the change stamp in
// a node's heading, the error of unreadable configuration paths, and the
// writing of a description whose stored name changed.
#include "workbench/MasterDispatch.h"

#include <QString>

class TUpgradeNode;
class TWorkbench;

// " (user time)" or " (time)": the user is shown to an administrator and
// for objects of a raised priority.
QString ChangeStampText(TWorkbench* workbench, void* object, int priorityType, TUpgradeNode* node,
                        const QString& user, const QString& time);

// The configuration's DAT paths could not be read.
class EDatPathsUnread : public EVersionNotLoaded {
public:
    EDatPathsUnread() : EVersionNotLoaded(QStringLiteral("Не удалось прочитать пути к dat-файлам.")) {}
};

// saveNew writes the description under its new name, deleteOld removes the
// part of the old name, saveOld writes it back there. A change of letter
// case alone rewrites the part (delete first, put back when the write
// fails); any other change writes the new part before the old one goes.
template <class SaveNew, class DeleteOld, class SaveOld>
void SaveUnderNewName(const QString& oldName, const QString& newName, SaveNew saveNew, DeleteOld deleteOld,
                      SaveOld saveOld)
{
    if (oldName == newName) {
        saveNew();
        return;
    }
    if (oldName.compare(newName, Qt::CaseInsensitive) != 0) {
        saveNew();
        deleteOld();
        return;
    }
    deleteOld();
    try {
        saveNew();
    } catch (...) {
        try {
            saveOld();
        } catch (...) {
        }
        throw;
    }
}

// Stamps a description with the user and time of its change and saves it;
// when the save fails the description keeps its old stamp, as the file does.
template <class Info, class Save>
void StampAndSave(Info& info, const QString& user, const QString& time, Save save)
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
