#pragma once
// Switching the main logical database over to a reserve database (usage
// type 3), chosen in "Выбор БД"; the switch is stored in the alias file.
#include "common/Service.h"

#include <QString>
#include <QStringList>

// The window library's chooser "Выбор БД": the names with the preselected
// index (-1: none); the index of the name chosen, -1 when cancelled or when
// nothing is selected.
class IReserveDatabaseRequest {
public:
    static QString ServiceName() { return QStringLiteral("Выбор резервной БД"); }
    virtual ~IReserveDatabaseRequest() = default;
    virtual int ChooseReserveDatabase(const QStringList& names, int selected) = 0;
};

// Reserve logical databases that are not built in, in the manager's order.
QStringList ReserveDatabaseNames();
// The chooser over the reserve databases, preselecting the given name
// without regard to case (the first item when it is empty, none when it is
// not listed); false without showing anything when there is none, and when
// cancelled. With no one to ask nothing is chosen.
bool SelectDatabaseAlias(QString& name);
// True when the main logical database now uses a reserve database and is
// connected.
bool SwitchToReserveDatabase();
