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

class IMasterContext;
class TUpgradeNode;
class TObjectList;

class TQryMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TQueryMan> {
public:
    TQryMaster();
    ~TQryMaster() override;

    // ---- the run ----
    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;

    // ---- the kind's operations ----
    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetAlias(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                               const QString& curName, const QString& newName) override;
    bool DeleteObj(IMasterContext&) override;
    std::optional<bool> ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                 const QString& curName, const QString& newName) override;
    std::optional<QString> AddText(IMasterContext&, const TObjectHandle& newObj, const QString& newName) override;
    bool DeleteDopObj(IMasterContext&) override;
    bool GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed) override;
    bool SetLoginData(IMasterContext&, TUpgradeNode* node, const QString& author, const QString& changed) override;
    std::optional<QString> GetValueSort(IMasterContext&, TObjectList& objects, int index, bool isNewVersion) override;
    std::optional<QString> NaimComp(IMasterContext&, const QString& alias, const TObjectHandle& object) override;
    void ApplyComparerText(IMasterContext&, TUpgradeNode* objectNode, const QString& nodeText,
                           const QString& text) override;
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;

    // ---- what the comparison and the node commands need beyond them ----
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;
    QString WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting) override;
    std::optional<bool> ValuesEqual(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    TPositionedCollection* ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index) override;
    bool LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode* newProperty) override;
    void RevertObject(IMasterContext&, TUpgradeNode* curObject) override;

    // Both queries were stored byte for byte alike (over the stored blocks
    // kept from loading).
    static bool StoredBlocksEqual(const TQueryInfo& a, const TQueryInfo& b);
    // Copies a whole query, keeping the target's own properties 137 to 140.
    static void CopyDescription(const TQueryInfoBase& source, TQueryInfoBase& target);

private:
    struct TColumnsAdapter;

    // ---- changes ----
    bool AddQuery(IMasterContext& wb, TUpgradeNode* node);
    bool AddElement(IMasterContext& wb, TUpgradeNode* node);
    bool ReplaceWholeQuery(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceGroup(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceElement(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceQueryProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceElementProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceColumnProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode*& curNode);
    // The SQL text with every group bound to it that differs.
    void ReplaceQueryText(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool DeleteQuery(IMasterContext& wb, TUpgradeNode* node);
    bool DeleteElement(IMasterContext& wb, TUpgradeNode* node);

    // The installed query as the running command found it; a command that
    // fails after changing it puts it back (RevertObject).
    void Remember(TQueryInfo* info) { m_command.Remember(info); }
    void Touch() { m_command.Touch(); }
    // Writes the installed query of a node; a query whose stored name
    // (group and alias) changed since it was remembered moves to the new name.
    void SaveQueryOfNode(IMasterContext& wb, TUpgradeNode* node);

    TUpgradeNode* NewCounterpart(IMasterContext& wb, TUpgradeNode* curNode);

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
