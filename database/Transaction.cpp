#include "database/Transaction.h"

#include "common/MessageBox.h"
#include "platform/db/Database.h"

#include <QCoreApplication>

TXTransaction::TXTransaction(const QString& databaseName)
    : m_database(TSession::Default().FindDatabase(databaseName))
{
}

TXTransaction::TXTransaction(TDatabase* database) : m_database(database) {}

TXTransaction::~TXTransaction()
{
    if (!m_owns)
        return;
    ShowMessageBox(QStringLiteral("Нет завершения транзакции."), QString(), MB_OK);
    // Leaving the transaction open would keep its locks and let a later
    // commit write half-done work: end it the safe way.
    try {
        Finish(2);
    } catch (...) {
    }
}

void TXTransaction::Start()
{
    if (!m_database || !m_database->Connected() || m_owns || IsDatabaseInTransaction())
        return;
    // Server databases begin with their own isolation, local ones with
    // dirty read.
    try {
        m_database->StartTransaction(m_database->IsSQLBased() ? m_database->TransIsolation : tiDirtyRead);
        m_owns = true;
    } catch (const Exception&) {
        m_owns = false;
    }
}

void TXTransaction::Finish(int endMode)
{
    if (!m_database || !m_owns)
        return;
    m_owns = false;
    if (endMode == 0)
        m_database->Commit();
    else
        m_database->Rollback();
}

bool TXTransaction::IsDatabaseInTransaction() const
{
    return m_database && m_database->Connected() && m_database->InTransaction();
}

TLocXTransaction::TLocXTransaction(const QString& databaseName) : TXTransaction(databaseName) { Start(); }

TLocXTransaction::TLocXTransaction(TDatabase* database) : TXTransaction(database) { Start(); }

TLocXTransaction::~TLocXTransaction()
{
    if (IsActive()) {
        try {
            Rollback();
        } catch (...) {
        }
    }
}
