#pragma once
// Ground of the preparatory- and final-actions masters' tests: two menu
// files with their actions, the workbench of either kind prepared over them.
#include "workbench/TestKinds.h"
#include "ActTestFiles.h"
#include "MasterFixtureBase.h"

#include "admin/MenuServices.h"
#include "masters/VspActMaster.h"

class VspActMasterTest : public TMasterTestBase {
public:
    VspActMasterTest() : TMasterTestBase(BegAct) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        RegisterMenuServices();
        RegisterTestKinds(VspActMasterKinds());
    }

    void TearDown() override
    {
        TMasterTestBase::TearDown();
        UnregisterTestKinds(VspActMasterKinds());
        ReleaseMenuServices();
    }

    // New: Открыть счета, Проверка (CHK), Очистка; installed: Старая, Проверить (CHK).
    void Open(MasterKind kind)
    {
        const bool prep = kind == BegAct;
        newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/ADMIN.DAT"));
        WriteActions(newPath, prep, {{QStringLiteral("Открыть счета=ACC"), QStringLiteral("a")},
                                     {QStringLiteral("Проверка=CHK"), QStringLiteral("c"), true},
                                     {QStringLiteral("Очистка=TMP"), QStringLiteral("t")}});
        WriteActions(curPath, prep, {{QStringLiteral("Старая=OLD"), QStringLiteral("o")},
                                     {QStringLiteral("Проверить=CHK"), QStringLiteral("c")}});
        Prepare(kind);
    }

    QStringList LineTexts(TUpgradeNode* node)
    {
        QStringList texts;
        for (int i = 0; i < node->Count(); ++i)
            texts << node->Child(i)->Text() + QLatin1Char('=') + wb->GetSecondaryValue(node->Child(i));
        return texts;
    }
};
