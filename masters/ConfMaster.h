#pragma once
// The workplace-settings master: carries the table-form settings of a
// workplace ("Config.dat") from a new release into the installed store.
// Each table form shows six groups: its alias, its filter, search and
// colouring settings, its printed columns and its printer setup. Every
// change is written into the installed store at once, and the installed
// objects in memory follow the store.
//
// Table forms pair by alias without regard to letter case, as the store
// names its parts.
#include "masters/MasterRegistration.h"
#include "masters/ConfigTFMan.h"
#include "masters/KindRules.h"
#include "masters/MasterBase.h"
#include "workbench/MasterDispatch.h"

#include <QStringList>

#include <memory>
#include <vector>

class TObjectList;
class TUpgradeNode;
class IMasterContext;

// The six groups under a table form, in their order.
const QStringList& ConfGroupCaptions();
enum : int { cgAlias = 0, cgFilters = 1, cgSearches = 2, cgColourings = 3, cgColumns = 4, cgPrinter = 5 };
// The fourteen printer properties, in their order.
const QStringList& ConfPrinterCaptions();

class TConfMaster : public TMasterOperations, public TConfRules, private TMasterSides<TConfigTFMan> {
public:
    TConfMaster();
    ~TConfMaster() override;

    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                               const QString&, const QString&) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    bool DeleteObj(IMasterContext&) override;
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;

    TConfigTFMan* InstalledMan() const { return m_curMan.get(); }
    TConfigTFMan* NewMan() const { return m_newMan.get(); }

private:
    TConfigTFMan& Installed(IMasterContext& wb) const;
    void AddFormNode(IMasterContext& wb, TUpgradeNode* node, const TConfigTFInfo& source);
    void ReplaceGroup(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    void ReplaceSetting(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    void ReplaceValue(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);

    // Settings taken out of the installed objects; their nodes may still
    // point at them until the workbench removes them.
    std::vector<std::unique_ptr<TAllCondsItem>> m_retiredConds;
    std::vector<std::unique_ptr<TPrintItogItem>> m_retiredColumns;
};

TConfMaster& ConfMaster();
// The kinds this master registers.
TKindList ConfMasterKinds();
void UpgradeConf(const QString& newPath, const QString& installedPath);
