#pragma once
// The change stamp of a description (who changed it last, and when), set
// and saved at once: when the save fails the file keeps the old stamp, and
// so does memory.
#include <QString>

template <class Info, class Save>
void SetStampAndSave(Info& info, const QString& author, const QString& changed, Save save)
{
    const QString oldAuthor = info.ChangedBy;
    const QString oldChanged = info.ChangedAt;
    info.ChangedBy = author;
    info.ChangedAt = changed;
    try {
        save();
    } catch (...) {
        info.ChangedBy = oldAuthor;
        info.ChangedAt = oldChanged;
        throw;
    }
}
