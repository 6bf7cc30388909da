/*
 * Connects the catalogue to windows that other libraries lend as services: the table editor, the
 * table chooser and the master list. Each run passes the catalogue itself to the window, so the
 * window works on the same entries as its caller. Exceptions from the editor and the master list
 * end here as a message and a false result, while those from the chooser pass through.
 */
#include "tables/TblMan.h"

#include "common/MiscUtils.h"
#include "common/Service.h"
#include "database/AliasMan.h"
#include "platform/db/Database.h"

#include <exception>

QStringList TTblMan::EditorDatabaseNames()
{
    // The engine is asked once per catalogue.
    if (m_databaseNames.isEmpty())
        m_databaseNames = TSession::Default().GetAliasNames();
    // Works on a copy, so the logical names are merged afresh on each call and never enter the
    // cached engine list.
    QStringList names = m_databaseNames;
    QStringList logical;
    AliasMan().GetUsableAliases(logical);
    for (const QString& name : logical)
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

bool TTblMan::EditTblInfo(QObject* owner, const TTblItemPtr& item, const TTblInfo* info, bool readOnly)
{
    try {
        ITableEditorWindow& window = TService<ITableEditorWindow>::Get();
        const QStringList databases = EditorDatabaseNames();
        TTblInfo work;
        if (info) {
            work.Assign(*info);
            // Binds the copy to the caller's entry, whichever one the source description belonged
            // to.
            work.Item = item;
        } else {
            GetItemTblInfo(item, work);
        }
        return window.Edit(*this, owner, work, databases, readOnly);
    } catch (const std::exception& e) {
        ShowTableError(this, QStringLiteral("***"), QString::fromUtf8(e.what()));
        return false;
    }
}

TTblItemPtr TTblMan::SelectTable(QObject* owner, const QString& excludedAlias, const QString& currentAlias)
{
    // Without a lent chooser the answer is null, the same as when nothing was chosen.
    ITableChoosers* choosers = TService<ITableChoosers>::Find();
    return choosers ? choosers->SelectTable(*this, owner, excludedAlias, currentAlias) : nullptr;
}

bool TTblMan::ExecuteMaster(QObject* owner, QString* resultAlias, bool importing, QStringList* resultList)
{
    // Put back after success and failure alike, so no hook set during the run outlives its window.
    const std::function<void()> savedHook = OnSaved;
    bool confirmed = false;
    try {
        ReleaseUnusedTables();
        TTblMasterRun run;
        run.Caption = (importing ? QStringLiteral("Импорт описания таблицы  (Файл: %1)")
                                 : QStringLiteral("Описания таблиц баз данных  (Файл: %1)"))
                          .arg(CurrentFile());
        run.Chooser = resultAlias != nullptr;
        run.MultiSelect = run.Chooser && resultList != nullptr;
        run.Importing = run.Chooser && importing;
        confirmed = TService<ITableMasterWindow>::Get().Run(*this, owner, run);
        if (run.Chooser && confirmed) {
            // With a list, the choices are appended and resultAlias stays untouched; it then only
            // marks the run as a chooser.
            if (resultList)
                *resultList << run.ChosenAliases;
            else
                *resultAlias = run.ChosenAlias;
        }
        // The plain master has nothing to confirm, so closing it in any way counts as success.
        if (!run.Chooser)
            confirmed = true;
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), QString(), true);
        confirmed = false;
    }
    OnSaved = savedHook;
    return confirmed;
}
