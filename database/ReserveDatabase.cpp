#include "database/ReserveDatabase.h"

#include "database/AliasMan.h"
#include "database/Logon.h"
#include "database/frmSelectDB.h"
#include "workbench/ModalRun.h"

#include <QApplication>
#include <QComboBox>

QStringList ReserveDatabaseNames()
{
    QStringList names;
    for (const TAliasEntry& e : AliasMan().GetList())
        if (e.Info && e.Info->Type == AliasReserve && !IsStandardAlias(e.Name))
            names << e.Name;
    return names;
}

bool SelectReserveDatabase(QString& name)
{
    const QStringList names = ReserveDatabaseNames();
    if (names.isEmpty())
        return false;
    TfrmSelectDB chooser(QApplication::activeWindow());
    chooser.cbDB->addItems(names);
    chooser.cbDB->setCurrentIndex(name.isEmpty() ? 0 : int(names.indexOf(name)));
    if (ExecModal(chooser) != QDialog::Accepted)
        return false;
    // Typed text that picks no item chooses nothing.
    const int index = chooser.cbDB->findText(chooser.cbDB->currentText(), Qt::MatchFixedString);
    if (index < 0)
        return false;
    name = chooser.cbDB->itemText(index);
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
        while (!connected && SelectReserveDatabase(chosen)) {
            const TAliasInfo* reserve = man.FindAlias(chosen);
            if (!reserve)
                continue;
            main->Assign(*reserve);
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
