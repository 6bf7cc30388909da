#pragma once
// What the tests of the masters over two databases stand on: two real
// Firebird databases (new and installed) registered under aliases, the
// tables of the lock, function and action lists created in both, the
// tool's settings naming them as the alias chooser would, a chooser that
// answers OK, and the master's operations registered for its kind.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"
#include "../platform/FbTestDatabase.h"

#include "common/Service.h"
#include "masters/AliasChooser.h"
#include "masters/LActMaster.h"
#include "masters/LFunMaster.h"
#include "masters/LockListMaster.h"
#include "masters/LockObjMaster.h"
#include "masters/LockOperMaster.h"
#include "workbench/VersionSelection.h"

inline const QStringList& TwoAliasTablesDdl()
{
    static const QStringList ddl = {
        "CREATE TABLE LOCKOPER (OPERCODE VARCHAR(20) NOT NULL PRIMARY KEY, OPERNAME VARCHAR(100), "
        "SUBCODE VARCHAR(20))",
        "CREATE TABLE LOCKOPRM (OPERCODE VARCHAR(20) NOT NULL, PRMCODE VARCHAR(20) NOT NULL, "
        "PRMNAME VARCHAR(100), PRIMARY KEY (OPERCODE, PRMCODE))",
        "CREATE TABLE LOCKSOBJ (OBJCODE VARCHAR(20) NOT NULL PRIMARY KEY, OBJNAME VARCHAR(100), "
        "SUBCODE VARCHAR(20))",
        "CREATE TABLE LOCKSPRM (OBJCODE VARCHAR(20) NOT NULL, PRMCODE VARCHAR(20) NOT NULL, "
        "PRMNAME VARCHAR(100), KEYPARM VARCHAR(20), FUNCNAME VARCHAR(60), DLLNAME VARCHAR(60), "
        "PRIMARY KEY (OBJCODE, PRMCODE))",
        "CREATE TABLE LOCKLIST (OPERCODE VARCHAR(20) NOT NULL, OBJCODE VARCHAR(20) NOT NULL, "
        "OBJNAME VARCHAR(100), LOCKREGIM INTEGER, BREAKABLE INTEGER, FORMULA VARCHAR(200), "
        "PRIMARY KEY (OPERCODE, OBJCODE))",
        "CREATE TABLE LST_FUNC (FUNC_NO VARCHAR(20) NOT NULL PRIMARY KEY, FIELD_N VARCHAR(31), NPP INTEGER, "
        "FUNC VARCHAR(200), COMMNT VARCHAR(200), TBLALIAS VARCHAR(31))",
        "CREATE TABLE LST_ACT (TAB_FORM VARCHAR(31), AGROUP VARCHAR(31), FIELD_N VARCHAR(31), NPP INTEGER, "
        "FUNC_NO VARCHAR(20), PREC INTEGER, IS_ACTIVE VARCHAR(1), ID VARCHAR(20) NOT NULL PRIMARY KEY)",
    };
    return ddl;
}

// The chooser of the run: the settings already name both versions.
class TChosenAliases : public IAliasChooser {
public:
    bool ChooseAliases(IMasterContext&, const QString& caption) override
    {
        Captions << caption;
        return Answer;
    }
    QStringList Captions;
    bool Answer = true;
};

class TTwoAliasTest : public TMasterTestBase {
public:
    TTwoAliasTest() : TMasterTestBase(LockOper) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        newDb = std::make_unique<TFbTestDatabase>(QStringLiteral("TA_NEW"));
        curDb = std::make_unique<TFbTestDatabase>(QStringLiteral("TA_CUR"));
        for (const QString& sql : TwoAliasTablesDdl()) {
            newDb->Exec(sql);
            curDb->Exec(sql);
        }
        UpgradeSettings()->NewBDEAlias = newDb->Alias;
        UpgradeSettings()->CurBDEAlias = curDb->Alias;
        chooser.emplace(&aliases);
        RegisterTestKinds(LockOperMasterKinds());
        RegisterTestKinds(LockObjMasterKinds());
        RegisterTestKinds(LockListMasterKinds());
        RegisterTestKinds(LFunMasterKinds());
        RegisterTestKinds(LActMasterKinds());
    }

    void TearDown() override
    {
        Close();
        UnregisterTestKinds(LActMasterKinds());
        UnregisterTestKinds(LFunMasterKinds());
        UnregisterTestKinds(LockListMasterKinds());
        UnregisterTestKinds(LockObjMasterKinds());
        UnregisterTestKinds(LockOperMasterKinds());
        chooser.reset();
        curDb.reset();
        newDb.reset();
        TMasterTestBase::TearDown();
    }

    // The settings name the kind's table in both versions, as the chooser
    // does for two Firebird aliases.
    static void UseKind(MasterKind kind)
    {
        UpgradeSettings()->NewTableName = AliasKindTable(kind);
        UpgradeSettings()->CurTableName = AliasKindTable(kind);
    }

    // The master's run up to the window: false when it ended before.
    bool Run(MasterKind kind)
    {
        Close();
        UseKind(kind);
        wb = std::make_unique<TWorkbench>(kind);
        switch (kind) {
        case LockOper: return LockOperMaster().Prepare(*wb);
        case LockObj: return LockObjMaster().Prepare(*wb);
        case LockList: return LockListMaster().Prepare(*wb);
        case LFun: return LFunMaster().PrepareLFun(*wb);
        case LAct: return LActMaster().PrepareLAct(*wb);
        default: return false;
        }
    }

    // Both databases emptied and filled with the rows of each.
    void Seed(const QStringList& newRows, const QStringList& curRows)
    {
        for (TFbTestDatabase* db : {newDb.get(), curDb.get()})
            for (const char* table : {"LOCKOPER", "LOCKOPRM", "LOCKSOBJ", "LOCKSPRM", "LOCKLIST", "LST_FUNC", "LST_ACT"})
                db->Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        ExecAll(*newDb, newRows);
        ExecAll(*curDb, curRows);
    }

    static void ExecAll(TFbTestDatabase& db, const QStringList& statements)
    {
        for (const QString& sql : statements)
            db.Exec(sql);
    }

    // Rows of a statement, columns joined by "|", rows in order.
    static QStringList Rows(TFbTestDatabase& db, const QString& sql)
    {
        TQuery q;
        q.DatabaseName = db.Alias;
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << (q.Fields(i)->IsNull() ? QStringLiteral("<null>") : q.Fields(i)->AsString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<TFbTestDatabase> newDb;
    std::unique_ptr<TFbTestDatabase> curDb;
    TChosenAliases aliases;
    std::optional<TServiceScope<IAliasChooser>> chooser;
};
