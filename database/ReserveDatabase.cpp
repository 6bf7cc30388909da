/*
 * Points the main alias at a reserve alias the user picks, and undoes this when no connection
 * comes about. The names are gathered from the alias manager and offered through the chooser
 * service, and the pick is copied over the main alias in memory before connecting. SaveAlias is
 * reached only after a successful connection; a cancel or an exception puts the saved copy back.
 */
#include "database/ReserveDatabase.h"

#include "database/AliasMan.h"
#include "database/Logon.h"

QStringList ReserveDatabaseNames()
{
    QStringList names;
    for (const TAliasEntry& e : AliasMan().GetList())
        if (e.Info && e.Info->Type == AliasReserve && !IsStandardAlias(e.Name))
            names << e.Name;
    return names;
}

bool SelectDatabaseAlias(QString& name)
{
    const QStringList names = ReserveDatabaseNames();
    if (names.isEmpty())
        return false;
    IReserveDatabaseRequest* request = TService<IReserveDatabaseRequest>::Find();
    if (!request)
        return false;
    int selected = name.isEmpty() ? 0 : -1;
    for (int i = 0; selected < 0 && i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            selected = i;
    const int index = request->ChooseReserveDatabase(names, selected);
    if (index < 0 || index >= names.size())
        return false;
    name = names[index];
    return true;
}

bool SwitchToReserveDatabase()
{
    TAliasMan& man = AliasMan();
    TAliasInfo* main = man.FindAlias(MainAliasName);
    if (!main)
        return false;
    TAliasInfo saved;
    saved.Assign(*main);
    try {
        QString chosen;
        bool connected = false;
        // The name stays in chosen between turns, so after a failed connection the chooser opens
        // again with that reserve preselected.
        while (!connected && SelectDatabaseAlias(chosen)) {
            const TAliasInfo* reserve = man.FindAlias(chosen);
            if (!reserve)
                continue;
            main->Assign(*reserve);
            // The entry must remain the main one: its own name and type go back over the reserve's
            // before connecting.
            main->Name = saved.Name;
            main->Type = saved.Type;
            connected = ConnectAlias(MainAliasName, true, true);
        }
        if (connected) {
            man.SaveAlias(*main);
            return true;
        }
        main->Assign(saved);
        return false;
    } catch (...) {
        main->Assign(saved);
        throw;
    }
}
