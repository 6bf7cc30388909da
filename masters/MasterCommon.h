#pragma once
// What several masters share: the error of
// unreadable configuration paths and the writing of a description whose
// stored name changed (the change stamp comes from masters/ChangeStamp.h).
#include "masters/ChangeStamp.h"
#include "workbench/MasterDispatch.h"

#include <QString>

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
