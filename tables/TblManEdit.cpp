#include "tables/TblMan.h"

#include "common/Service.h"
#include "database/AliasMan.h"
#include "platform/db/Database.h"

#include <exception>

QStringList TTblMan::EditorDatabaseNames()
{
    // The engine is asked once per catalogue.
    if (m_databaseNames.isEmpty())
        m_databaseNames = TSession::Default().GetAliasNames();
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
    ITableChoosers* choosers = TService<ITableChoosers>::Find();
    return choosers ? choosers->SelectTable(*this, owner, excludedAlias, currentAlias) : nullptr;
}
