#pragma once
// The translator-table master: the functions formulas may call ("TABTRAN")
// or their groups ("TABGROUP"), as the administrator chooses, carried from
// the new version's database into the installed one.
#include "masters/MasterRegistration.h"
#include "masters/UpgradeFromTable.h"

class IMasterRun;

class UUpgrTabTran : public UUpgradeFromTable {
public:
    bool Run(IMasterRun& run) override;
    // Functions pair by their Latin name, or the local one where the Latin
    // name is NULL; groups by "GRP".
    void PrepareTable(TMetaDataItem& item);
};

bool StartUpgrTabTran(IMasterRun& run);
// The main menu's "Таблица транслятора".
void UpgradeTabtran(const QString& newPath = QString(), const QString& installedPath = QString());
// The kinds this master registers.
TKindList TabtranMasterKinds();
