#pragma once
// The table master: carries table descriptions of "TBLMAN.DAT" from a new
// release into an installed version through the two-tree workbench. The
// workbench owns the trees and the commands; the master owns the two
// catalogues, the shape of the trees, the node texts and the changes it
// writes into the installed catalogue.
#include "masters/MasterBase.h"
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "tables/TblMan.h"

#include <QString>

#include <memory>
#include <vector>

class IMasterContext;
class TUpgradeNode;
class TObjectList;

class TTblMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TTblMan> {
public:
    TTblMaster();
    ~TTblMaster() override;

    // ---- the run ----
    // Loads one version's catalogue into the workbench's list of that side:
    // a single DAT file, or every DAT file of a configuration.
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
    std::optional<QString> DatabaseTypeCaption(IMasterContext&, bool newVersion) override;
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;

    // ---- what the comparison and the node commands need beyond them ----
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;
    bool MatchedByOccurrence(const TUpgradeNode* parent) override;
    std::optional<bool> ValuesEqual(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode) override;
    QString WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting) override;
    bool BlocksAddMerge(const TUpgradeNode* node) override;
    bool IsGrowthNode(const TUpgradeNode* node) override;
    bool AllowsGrowth(const TUpgradeNode* newNode, const TUpgradeNode* curNode) override;
    std::optional<bool> DeleteAllowed(const TUpgradeNode* node) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    TPositionedCollection* ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index) override;
    bool LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode* newProperty) override;
    bool ReportsOwnText(const TUpgradeNode* node) override;
    bool InSkippableSection(const TUpgradeNode* node) override;
    bool StartsSkip(const TUpgradeNode* node, const QString& curValue, const QString& newValue) override;
    void RevertObject(IMasterContext&, TUpgradeNode* curObject) override;

    // Both trees' objects are compared byte for byte, Latin letters without
    // regard to case.
    static bool StoredImagesEqual(const TTblInfo& a, const TTblInfo& b);

private:
    struct TCollectionAdapter;

    // ---- changes ----
    // Each change alters the installed description in memory, saves it when
    // asked (a failed save undoes the change in memory), then updates the
    // installed tree.
    bool AddTable(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddElement(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddValueItem(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddExtraLookup(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool DeleteTable(IMasterContext& wb, TUpgradeNode* node);
    bool DeleteElement(IMasterContext& wb, TUpgradeNode* node);
    void SaveOrUndo(IMasterContext& wb, TUpgradeNode* node, bool saveNow, TCommandUndo& undo);

    // Writes the installed table of a node into the installed catalogue.
    void SaveTableOfNode(IMasterContext& wb, TUpgradeNode* node);
    // The counterpart of an installed-tree node in the new tree.
    TUpgradeNode* NewCounterpart(IMasterContext& wb, TUpgradeNode* curNode);
    // Where a new element goes in its installed collection: right after the
    // installed counterpart of its nearest predecessor that is not new.
    int TargetPosition(IMasterContext& wb, TUpgradeNode* curElementNode, TUpgradeNode* newElementNode);
    // Where the installed field of curField goes to stand where the new
    // version has it: the position in the collection after the field is
    // taken out; -1 when it stays.
    int FieldMoveTarget(IMasterContext& wb, TUpgradeNode* newField, TUpgradeNode* curField);
    // Rebuilds the installed "Поля" group after a move; curNode follows into
    // the rebuilt group (the property node of the same position, or the field).
    void RebuildFieldsGroup(TUpgradeNode*& curNode, int fieldPosition);

    // Every catalogue entry a list or a node points at stays alive until
    // the run ends, whatever the catalogues delete meanwhile.
    std::vector<TTblItemPtr> m_keep;
    // The descriptions the nodes carry: a save gives the catalogue entry a
    // fresh copy, the nodes keep theirs.
    std::vector<std::shared_ptr<TTblInfo>> m_infos;
    std::unique_ptr<TCollectionAdapter> m_adapter;
};

// The one table master of the program; registered at start-up.
TTblMaster& TableMaster();
// The kinds this master registers.
TKindList TableMasterKinds();
// Entry of the master: the new and the installed version's paths (empty
// from the main menu).
void UpgradeTbl(const QString& newPath, const QString& installedPath);
