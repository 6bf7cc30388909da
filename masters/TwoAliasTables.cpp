/*
 * Checks the alias and table name chosen for one version and runs statements on the installed
 * database within one transaction. VersionTables takes the names from the settings, and
 * TInstalledWork connects to the alias and creates the transaction. Exec, Open and Count share a
 * single query, so each statement closes the result of the one before. Commit has to come last,
 * after the final statement.
 */
#include "masters/TwoAliasTables.h"

#include "masters/AliasChooser.h"
#include "database/Transaction.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "workbench/CfgUpgrade.h"

QString SqlText(const QString& value)
{
    QString text = value;
    // Doubling keeps the apostrophe inside the literal: O'Neil becomes 'O''Neil'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString ErrorText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

QString TVersionTables::Named(const QString& table) const
{
    return Chosen.contains(QStringLiteral("dbo."), Qt::CaseInsensitive) ? QStringLiteral("dbo.") + table : table;
}

TVersionTables VersionTables(MasterKind kind, bool installed)
{
    if (!UpgradeSettings())
        throw Exception(QStringLiteral("Не выбраны псевдонимы BDE."));
    TVersionTables t;
    t.Alias = installed ? UpgradeSettings()->CurBDEAlias : UpgradeSettings()->NewBDEAlias;
    t.Chosen = installed ? UpgradeSettings()->CurTableName : UpgradeSettings()->NewTableName;
    const QString own = AliasKindTable(kind);
    // For a kind whose table is X only "X" and "dbo.X" pass, compared with case; a kind without a
    // table of its own is refused too.
    if (own.isEmpty() || (t.Chosen != own && t.Chosen != QStringLiteral("dbo.") + own))
        throw Exception(QStringLiteral("Недопустимое имя таблицы: ") + t.Chosen);
    if (t.Alias.isEmpty())
        throw Exception(installed ? QStringLiteral("Не указан псевдоним BDE для таблицы обновляемой версии.")
                                  : QStringLiteral("Не указан псевдоним BDE для таблицы новой версии."));
    return t;
}

std::unique_ptr<TKQuery> AliasQuery(const QString& alias)
{
    auto q = std::make_unique<TKQuery>();
    q->DatabaseName = alias;
    return q;
}

TInstalledWork::TInstalledWork(const QString& alias) : m_query(AliasQuery(alias))
{
    // The transaction needs the connection open first.
    TDatabase* db = TSession::Default().FindDatabase(alias);
    // A database the session knows may still be closed, so both cases go through OpenDatabase.
    if (!db || !db->Connected())
        db = TSession::Default().OpenDatabase(alias);
    m_transaction = std::make_unique<TLocXTransaction>(db);
}

TInstalledWork::~TInstalledWork()
{
    // By declaration order the transaction would be destroyed first; the explicit resets release
    // the query before it.
    m_query.reset();
    m_transaction.reset();
}

int TInstalledWork::Exec(const QString& sql)
{
    m_query->Close();
    m_query->SetSQL(sql);
    m_query->ExecSQL();
    return m_query->RowsAffected();
}

TKQuery& TInstalledWork::Open(const QString& sql)
{
    m_query->Close();
    m_query->SetSQL(sql);
    m_query->Open();
    return *m_query;
}

int TInstalledWork::Count(const QString& sql)
{
    TKQuery& q = Open(sql);
    const int n = q.Eof() ? 0 : q.Fields(0)->Value().toInt();
    q.Close();
    return n;
}

void TInstalledWork::Commit()
{
    m_query->Close();
    m_transaction->Commit();
}
