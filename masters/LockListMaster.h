#pragma once
// The lock-settings master (kind 17): every operation ("LOCKOPER") with the
// lock objects it locks ("LOCKLIST"); a setting whose lock object the
// installed database lacks brings the lock object ("LOCKSOBJ") with it.
#include "masters/LockMaster.h"

class TLockListMaster final : public TLockMaster {
public:
    TLockListMaster();

    QString LoadSql(const TVersionTables& t) const override;
    void InsertObject(TInstalledWork& w, const TVersionTables& t, const TLockObject& o) const override;
    // EnsureLockObject, then S4.
    void InsertElement(TInstalledWork& w, const TVersionTables& t, const QString& objectCode,
                       const TLockElement& e) const override;
    QString DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const override;
    QString UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int position) const override;
    QString UpdateElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;
    QString UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e,
                                  int position) const override;
    // Only the operation's settings: the operation row and its parameters
    // belong to the lock-operations master.
    QStringList DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString DeleteElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;

    // Makes sure the installed lock-object table holds the setting's lock object.
    void EnsureLockObject(TInstalledWork& w, const TVersionTables& t, const TLockElement& e) const;
    // S1 to S4.
    QString InsertObjectSql(const TVersionTables& t, const TLockObject& o) const;
    QString CountLockObjectSql(const TVersionTables& t, const TLockElement& e) const;
    QString InsertLockObjectSql(const TVersionTables& t, const TLockElement& e) const;
    QString InsertElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const;

    // The words of the lock mode and of the breaking flag.
    static QString LockRegimText(int value);
    static QString BreakableText(int value);

protected:
    std::optional<QStringList> ReadElement(const TKQuery& q) const override;
    QString LeafValue(const TLockElement& e, int position) const override;
};

TLockListMaster& LockListMaster();
void UpgradeLockList();
void RegisterLockListMaster();
void UnregisterLockListMaster();
