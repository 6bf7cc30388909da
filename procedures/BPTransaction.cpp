/*
 * Publishes a database transaction to stored procedures as an object with commands and readable
 * properties. RegisterTransactionClass installs the handle, whose CreateObject makes the object,
 * and the constructor binds the members through small adapters that turn the script target back
 * into BP_Transaction. The m_startedHere flag links the calls: Start raises it, and without it
 * Commit, Rollback and the destructor do nothing.
 */
#include "procedures/BPTransaction.h"

#include "database/Transaction.h"
#include "procedures/BPError.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPValueList.h"

namespace {

BP_Transaction& TransactionOf(TClsObject* target)
{
    return MemberTarget<BP_Transaction>(target);
}
using TTranReader = TReadOnlyProp<BP_Transaction>;

// Carries a pointer to a parameterless BP_Transaction method, so one class serves Start, Commit
// and Rollback; the argument list is ignored.
class TTranCommand : public TFunction {
public:
    using TRun = void (BP_Transaction::*)();
    TTranCommand(const QString& caption, TRun run) : TFunction(caption, 0), m_run(run) {}
    void Execute(TValueList&, TClsObject* target) override { (TransactionOf(target).*m_run)(); }

private:
    TRun m_run;
};

class H_BP_Transaction : public TClsHandle {
public:
    H_BP_Transaction() : TClsHandle(QStringLiteral("Transaction")) {}
    PBPObject CreateObject(TClsObject*, TValueList& args) override
    {
        const QString alias = args.Count() > 0 ? ArgText(args, 0) : QStringLiteral("TALVEK");
        return PBPObject(new BP_Transaction(alias));
    }
};

}  // namespace

BP_Transaction::BP_Transaction(const QString& database)
    : m_database(database), m_transaction(std::make_unique<TXTransaction>(database))
{
    AddProperty(this, QStringLiteral("Database"), new TTranReader([](BP_Transaction& t, xVar& r) {
        r.AssignText(t.Database());
    }));
    AddMethod(this, QStringLiteral("Start"), new TTranCommand(QStringLiteral("Старт транзакции"), &BP_Transaction::Start));
    AddMethod(this, QStringLiteral("Commit"),
              new TTranCommand(QStringLiteral("Подтверждение транзакции"), &BP_Transaction::Commit));
    AddMethod(this, QStringLiteral("Rollback"),
              new TTranCommand(QStringLiteral("Откат транзакции"), &BP_Transaction::Rollback));
    AddProperty(this, QStringLiteral("InTransaction"), new TTranReader([](BP_Transaction& t, xVar& r) {
        r.AssignBool(t.InTransaction());
    }));
    AddProperty(this, QStringLiteral("DefaultPropertyName"), new TTranReader([](BP_Transaction&, xVar& r) {
        r.AssignText(QStringLiteral("InTransaction"));
    }));
}

BP_Transaction::~BP_Transaction()
{
    // The transaction object rolls back only what it began itself.
    try {
        // An exception must not leave a destructor, so a failed rollback is swallowed.
        if (m_startedHere && InTransaction())
            m_transaction->Rollback();
    } catch (...) {
    }
}

void BP_Transaction::Start()
{
    // With a transaction already open the flag is not raised: for an object that has begun nothing
    // yet, Commit and Rollback then do nothing.
    if (m_transaction->IsDatabaseInTransaction())
        return;
    m_transaction->Start();
    // The flag follows the call, so a Start that throws leaves it as it was.
    m_startedHere = true;
}

void BP_Transaction::Commit()
{
    if (m_startedHere && InTransaction())
        m_transaction->Commit();
}

void BP_Transaction::Rollback()
{
    if (m_startedHere && InTransaction())
        m_transaction->Rollback();
}

bool BP_Transaction::InTransaction() const
{
    return m_transaction->IsDatabaseInTransaction();
}

void RegisterTransactionClass()
{
    AddClass(QStringLiteral("Transaction"), new H_BP_Transaction);
}
