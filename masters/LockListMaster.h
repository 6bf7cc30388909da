#pragma once
// The lock-settings master (kind 17): every operation ("LOCKOPER") with the
// lock objects it locks ("LOCKLIST"); a setting whose lock object the
// installed database lacks brings the lock object ("LOCKSOBJ") with it.
#include "masters/MasterRegistration.h"
#include "masters/LockMaster.h"

class TLockListMaster final : public TLockMaster {
public:
    TLockListMaster();

    QString LoadSql(const TVersionTables& t) const override;
    QString InsertObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString InsertElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;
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
    // S2 and S3.
    QString CountLockObjectSql(const TVersionTables& t, const TLockElement& e) const;
    QString InsertLockObjectSql(const TVersionTables& t, const TLockElement& e) const;

    // The words of the lock mode and of the breaking flag.
    static QString LockRegimText(int value);
    static QString BreakableText(int value);

protected:
    void BeforeElementInsert(TInstalledWork& w, const TVersionTables& t, const TLockElement& e) const override
    {
        EnsureLockObject(w, t, e);
    }
    std::optional<QStringList> ReadElement(const TKQuery& q) const override;
    QString LeafValue(const TLockElement& e, int position) const override;
};

TLockListMaster& LockListMaster();
void UpgradeLockList();
TKindList LockListMasterKinds();
