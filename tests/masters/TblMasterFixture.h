#pragma once
// Ground of the table master's tests: two table catalogues written in code
// into a scratch folder and the installed file read back afresh.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"

#include "configbase/ConfigBaseFile.h"
#include "masters/TblMaster.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using TTablePtr = std::shared_ptr<TTblInfo>;

// A table "alias" with fields F1..Fn (F2 with a value list, F3 with a
// lookup and one additional link), index IX1 and trigger TR1.
inline TTablePtr MakeTable(const QString& alias, int fields = 4)
{
    auto t = std::make_shared<TTblInfo>();
    t->Alias = alias;
    t->Caption = QStringLiteral("Таблица ") + alias;
    t->DbAlias = QStringLiteral("TALVEK");
    t->TableName = alias;
    t->TableType = QStringLiteral("SPR");
    t->ServerType = 4;
    t->IndexCreation = 1;
    t->ChangedBy = QStringLiteral("ivanov");
    t->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    for (int i = 1; i <= fields; ++i) {
        TTblField* f = t->Fields.Add();
        f->Alias = QStringLiteral("F%1").arg(i);
        f->FieldName = f->Alias;
        f->Caption = QStringLiteral("Поле %1").arg(i);
        f->FieldType = 1;
        f->Length = 10;
        if (i == 2) {
            f->HasValueList = true;
            f->ValueList = QStringLiteral("1\tОдин\r\n2\tДва\r\n3\tТри");
        }
        if (i == 3) {
            f->LookupLink = 1;
            f->LookupForm = QStringLiteral("SPR_FORM");
            f->LookupField = QStringLiteral("CODE");
            TImportedLookup* l = f->ImportedLookups.Add();
            l->GroupNo = 1;
            l->Form = QStringLiteral("EXTRA");
            l->Field = QStringLiteral("ID");
        }
    }
    TTblIndex* ix = t->Indexes.Add();
    ix->IndexName = QStringLiteral("IX1");
    ix->KeyFields = QStringLiteral("F1");
    ix->Primary = true;
    TTblTrigger* tr = t->Triggers.Add();
    tr->TriggerName = QStringLiteral("TR1");
    return t;
}

inline void WriteCatalog(const QString& path, const std::vector<TTablePtr>& tables, int blockSize = 256)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, blockSize));
    for (const TTablePtr& t : tables)
        t->WriteParts(base, -1, false);
    base.SetVersion(10, QStringLiteral("TB"));
    base.Close();
}

// Reads a catalogue file afresh, fields and all.
inline std::unique_ptr<TTblMan> ReadCatalog(const QString& path)
{
    auto man = std::make_unique<TTblMan>();
    man->SetCurrentFile(path);
    man->AddDatFile(path, 0);
    man->SetUsePriorities(false);
    man->LoadCatalog(TBL_READ_NO_TRANSLATE, false);
    return man;
}

class TblMasterTest : public TMasterTestBase {
public:
    TblMasterTest() : TMasterTestBase(Tbl) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        RegisterTestKinds(TableMasterKinds());
    }
    void TearDown() override
    {
        UnregisterTestKinds(TableMasterKinds());
        TMasterTestBase::TearDown();
    }

    // Writes both catalogues and prepares the workbench over them.
    void Open(const std::vector<TTablePtr>& newTables, const std::vector<TTablePtr>& curTables)
    {
        newPath = dir.filePath(QStringLiteral("new/TBLMAN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/TBLMAN.DAT"));
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        QDir(dir.path()).mkpath(QStringLiteral("cur"));
        WriteCatalog(newPath, newTables);
        WriteCatalog(curPath, curTables);
        Prepare();
    }

    // Objects are compared in full when opened (expanded), as in the window.
    void Expand(const QString& alias)
    {
        if (TUpgradeNode* n = NewNode(alias))
            wb->NewTree().Expand(n);
    }

    // The installed table as its file now holds it (null when absent).
    std::shared_ptr<TTblInfo> Installed(const QString& alias)
    {
        auto man = ReadCatalog(curPath);
        TTblItemPtr item = man->FindItem(alias);
        if (!item)
            return nullptr;
        auto info = std::make_shared<TTblInfo>();
        man->LoadTblInfo(alias, *info, TBL_READ_NO_TRANSLATE);
        return info;
    }

    static QStringList FieldAliases(const TTblInfo& t)
    {
        QStringList list;
        for (const auto& f : t.Fields)
            list << f->Alias;
        return list;
    }
};
