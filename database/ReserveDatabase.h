#pragma once
// Switching the main logical database over to a reserve database (usage
// type 3), chosen in "Выбор БД"; the switch is stored in the alias file.
#include <QString>
#include <QStringList>

// Reserve logical databases that are not built in, in the manager's order.
QStringList ReserveDatabaseNames();
// The chooser over the reserve databases, preselecting the given name (the
// first item when it is empty); false without showing anything when there
// is none, and when cancelled.
bool SelectReserveDatabase(QString& name);
// True when the main logical database now uses a reserve database and is
// connected.
bool SwitchToReserveDatabase();
