#pragma once
// Scoped transactions: an object begins a transaction only when its database
// has none and ends only the transaction that it began, so objects nest and the
// outermost one alone commits or rolls back.
#include <QString>

class TDatabase;

class TXTransaction {
public:
    // The open database of that name in the default session (any case), or none.
    explicit TXTransaction(const QString& databaseName);
    explicit TXTransaction(TDatabase* database);
    virtual ~TXTransaction();
    TXTransaction(const TXTransaction&) = delete;
    TXTransaction& operator=(const TXTransaction&) = delete;

    void Start();
    void Commit() { Finish(0); }
    void Rollback() { Finish(2); }
    // End mode: 0 commit, 2 abort.
    void Finish(int endMode);
    bool IsDatabaseInTransaction() const;

protected:
    bool Owns() const { return m_owns; }

private:
    TDatabase* m_database = nullptr;
    bool m_owns = false;
};

// Begins at construction and rolls back when it goes out of scope uncommitted.
class TLocXTransaction : public TXTransaction {
public:
    explicit TLocXTransaction(const QString& databaseName);
    explicit TLocXTransaction(TDatabase* database);
    ~TLocXTransaction() override;
    bool IsActive() const { return Owns(); }
};
