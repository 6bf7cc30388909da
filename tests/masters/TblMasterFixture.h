#pragma once
// Ground of the table master's tests: two table catalogues written in code
// into a scratch folder and the installed file read back afresh.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"
#include "SampleTables.h"

#include "configbase/ConfigBaseFile.h"
#include "masters/TblMaster.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

inline void WriteCatalog(const QString& path, const std::vector<TTablePtr>& tables, int blockSize = 256)
{
    ASSERT_TRUE(WriteTableCatalog(path, tables, blockSize));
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

    // Writes both catalogues ("new/" and "cur/" TBLMAN.DAT).
    void WriteBoth(const std::vector<TTablePtr>& newTables, const std::vector<TTablePtr>& curTables)
    {
        newPath = dir.filePath(QStringLiteral("new/TBLMAN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/TBLMAN.DAT"));
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        QDir(dir.path()).mkpath(QStringLiteral("cur"));
        WriteCatalog(newPath, newTables);
        WriteCatalog(curPath, curTables);
    }
    // The workbench window over both catalogues, shown with the keyboard.
    void ShowActive(TfmUpgrade& window)
    {
        ShowWorkbenchWindow(window, newPath, curPath);
        if (HasFatalFailure())
            return;
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    }
    // Writes both catalogues and prepares the workbench over them.
    void Open(const std::vector<TTablePtr>& newTables, const std::vector<TTablePtr>& curTables)
    {
        WriteBoth(newTables, curTables);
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
