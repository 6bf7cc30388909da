#pragma once
// The lock-objects master (kind 16): lock objects ("LOCKSOBJ")
// with their parameters ("LOCKSPRM").
#include "masters/LockMaster.h"

class TLockObjMaster final : public TLockMaster {
public:
    TLockObjMaster();

    QString LoadSql(const TVersionTables& t) const override;
    void InsertObject(TInstalledWork& w, const TVersionTables& t, const TLockObject& o) const override;
    void InsertElement(TInstalledWork& w, const TVersionTables& t, const QString& objectCode,
                       const TLockElement& e) const override;
    QString DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const override;
    QString UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int position) const override;
    QString UpdateElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;
    QString UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e,
                                  int position) const override;
    QStringList DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString DeleteElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;

    // S1 and S2.
    QString InsertObjectSql(const TVersionTables& t, const TLockObject& o) const;
    QString InsertElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const;
};

TLockObjMaster& LockObjMaster();
void UpgradeLockObj();
void RegisterLockObjMaster();
void UnregisterLockObjMaster();
