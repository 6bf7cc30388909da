#pragma once
// The query master: carries the stored queries of "queries.dat" from a new
// release into an installed version through the two-tree workbench. The
// workbench owns the trees and the commands; the master owns the two
// catalogues, the shape of the trees, the node texts and the changes it
// writes into the installed catalogue.
#include "masters/MasterBase.h"
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "workbench/WorkbenchUtils.h"
#include "queries/QueryMan.h"

#include <QString>

#include <memory>
#include <vector>

class TWorkbench;
class TUpgradeNode;
class TObjectList;

class TQryMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TQueryMan> {
public:
    TQryMaster();
    ~TQryMaster() override;

    // ---- the run ----
    std::optional<bool> LoadVersion(TWorkbench& wb, bool installed, const QString& path,
                                    bool configuration) override;

    // ---- the kind's operations ----
    std::optional<bool> LoadTree(TWorkbench&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetAlias(TWorkbench&, TUpgradeNode* node) override;
    std::optional<QString> GetPrimaryValue(TWorkbench&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(TWorkbench&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(TWorkbench&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(TWorkbench&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(TWorkbench&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(TWorkbench&, TUpgradeNode* node) override;
    std::optional<int> SyncObj(TWorkbench&, void* newObj, void* curObj, const QString& curName,
                               const QString& newName) override;
    bool DeleteObj(TWorkbench&) override;
    std::optional<bool> ObjIsEqu(TWorkbench&, void* newObj, void* curObj, const QString& curName,
                                 const QString& newName) override;
    std::optional<QString> AddText(TWorkbench&, void* newObj, const QString& newName) override;
    bool DeleteDopObj(TWorkbench&) override;
    bool GetLoginData(TWorkbench&, TUpgradeNode* node, QString& author, QString& changed) override;
    bool SetLoginData(TWorkbench&, TUpgradeNode* node, const QString& author, const QString& changed) override;
    std::optional<QString> GetValueSort(TWorkbench&, TObjectList& objects, int index, bool isNewVersion) override;
    std::optional<QString> NaimComp(TWorkbench&, const QString& alias, void* object) override;
    void ApplyComparerText(TWorkbench&, TUpgradeNode* objectNode, const QString& nodeText,
                           const QString& text) override;
    std::optional<int> StoredPriority(TWorkbench&, void* object, int type, bool installedSelection) override;

    // ---- what the comparison and the node commands need beyond them ----
    std::optional<QString> MatchKey(TWorkbench&, TUpgradeNode* node) override;
    std::optional<bool> ValuesEqual(TWorkbench&, TUpgradeNode* newNode, TUpgradeNode* curNode) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    TPositionedCollection* ItemCollection(TWorkbench&, TUpgradeNode* curProperty, int& index) override;
    bool LoadSection(TWorkbench&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(TWorkbench&, TUpgradeNode* item, TUpgradeNode* newProperty) override;
    void RevertObject(TWorkbench&, TUpgradeNode* curObject) override;

    // Both queries were stored byte for byte alike (over the stored blocks
    // kept from loading).
    static bool StoredBlocksEqual(const TQueryInfo& a, const TQueryInfo& b);
    // Copies a whole query, keeping the target's own properties 137 to 140.
    static void CopyDescription(const TQueryInfoBase& source, TQueryInfoBase& target);

private:
    struct TColumnsAdapter;

    // ---- changes ----
    bool AddQuery(TWorkbench& wb, TUpgradeNode* node);
    bool AddElement(TWorkbench& wb, TUpgradeNode* node);
    bool ReplaceWholeQuery(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceGroup(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceElement(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceQueryProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceElementProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceColumnProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode*& curNode);
    // The SQL text with every group bound to it that differs.
    void ReplaceQueryText(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool DeleteQuery(TWorkbench& wb, TUpgradeNode* node);
    bool DeleteElement(TWorkbench& wb, TUpgradeNode* node);

    // The installed query as the running command found it; a command that
    // fails after changing it puts it back (RevertObject).
    void Remember(TQueryInfo* info) { m_command.Remember(info); }
    void Touch() { m_command.Touch(); }
    // Writes the installed query of a node; a query whose stored name
    // (group and alias) changed since it was remembered moves to the new name.
    void SaveQueryOfNode(TWorkbench& wb, TUpgradeNode* node);

    TUpgradeNode* NewCounterpart(TWorkbench& wb, TUpgradeNode* curNode);

    // Every entry and description a list or a node points at stays alive
    // until the run ends, whatever the catalogues let go of meanwhile.
    std::vector<std::shared_ptr<TQueryInfo>> m_keep;
    std::unique_ptr<TColumnsAdapter> m_adapter;
    TCommandObject<TQueryInfo, TQueryInfoBase> m_command;
};

// The one query master of the program; registered at start-up.
TQryMaster& QueryMaster();
// The kinds this master registers.
TKindList QueryMasterKinds();
// Entry of the master: the new and the installed version's paths (empty
// from the main menu).
void UpgradeQry(const QString& newPath, const QString& installedPath);
