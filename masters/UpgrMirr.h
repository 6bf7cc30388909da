#pragma once
// The document-mirroring master: the mirrorings ("LST_MIRRORS") with their
// methods, the methods' fields and links, and the mirrorings' data sets,
// carried from the new version's database into the installed one.
#include "masters/MasterRegistration.h"
#include "masters/UpgradeFromTable.h"

class IMasterRun;

class UUpgrMirr : public UUpgradeFromTable {
public:
    bool Run(IMasterRun& run) override;
    // The five tables of both versions.
    void DefineTables();
    // Key and name fields of the five tables; any other table is refused.
    void PrepareTable(TMetaDataItem& item);
};

bool StartUpgrMirr(IMasterRun& run);
// The main menu's "Отражение документов".
void UpgradeMirrors(const QString& newPath = QString(), const QString& installedPath = QString());
// The kinds this master registers.
TKindList MirrorsMasterKinds();
