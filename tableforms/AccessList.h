#pragma once
// The access list of a table-form feature: an access mode and the users it
// names. The system's users are split into those outside the list and those
// in it; moving a user keeps the order of arrival on the other side. A name
// of the stored list that is no user of the system is dropped.
#include <QString>
#include <QStringList>

#include <cstdint>

class TTfInfoBase;

enum TAccessMode { amBlackList = 0, amWhiteList = 1 };

class TAccessListModel {
public:
    // Users in the order of the user store; the list text is ";"-separated.
    void Fill(const QStringList& users, const QString& listText);
    // Moves line row of the outside list to the end of the list, and back.
    // Each returns the row now to select on the side moved from, -1 when
    // that side is empty (its button then has nothing to move).
    int Add(int row);
    int Remove(int row);
    QString ListText() const;

    QStringList Outside;
    QStringList Inside;
};

// The caption of the mode group: the feature text trimmed, framed by one
// blank on each side.
QString AccessModeCaption(const QString& feature);

// The export rights of a table form, by kind (0 Excel, 1 DBF, 2 CSV): the
// stored mode and user list, and the text naming the kind's mode.
struct TTfExportRight {
    int32_t* Mode = nullptr;
    QString* List = nullptr;
    QString Feature;
};
TTfExportRight TfExportRight(TTfInfoBase& info, int kind);
// The caption of the access-list window for the form alias typed.
QString TfExportRightsCaption(const QString& alias);
