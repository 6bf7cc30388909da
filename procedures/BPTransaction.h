#pragma once
// The procedure class "Transaction": groups a procedure's changes of one
// logical database into a transaction that the object began itself, and
// rolls it back when the object goes with the transaction still open.
#include "procedures/BPObject.h"

#include <memory>

class TXTransaction;

class BP_Transaction : public TClsObject {
public:
    explicit BP_Transaction(const QString& database);
    ~BP_Transaction() override;

    const QString& Database() const { return m_database; }
    void Start();
    void Commit();
    void Rollback();
    bool InTransaction() const;

private:
    QString m_database;
    bool m_startedHere = false;
    std::unique_ptr<TXTransaction> m_transaction;
};

void RegisterTransactionClass();
