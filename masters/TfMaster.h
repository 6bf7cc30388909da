#pragma once
// The table-form master: carries table-form descriptions of "TFMAN.DAT" from
// a new release into an installed version through the two-tree workbench,
// element by element, saving each change at once. The workbench owns the
// trees and the commands; the master owns the two catalogues, the loaded
// descriptions, the shape of the trees, the node texts and the changes.
#include "masters/MasterRegistration.h"
#include "masters/KindRules.h"
#include "masters/MasterBase.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "tableforms/TfMan.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TWorkbench;
class TUpgradeNode;
class TObjectList;

// One loaded description with the catalogue item it was read from.
class TfInfoObj {
public:
    TTfInfo Info;
    TTfItemPtr Item;
};

class TTfMaster : public TMasterOperations, public TTfRules, private TMasterSides<TTfMan> {
public:
    TTfMaster();
    ~TTfMaster() override;

    // ---- the run ----
    std::optional<bool> LoadVersion(TWorkbench& wb, bool installed, const QString& path,
                                    bool configuration) override;

    // ---- the kind's operations ----
    std::optional<bool> LoadTree(TWorkbench&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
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
    std::optional<int> StoredPriority(TWorkbench&, void* object, int type, bool installedSelection) override;

    // ---- what the comparison and the node commands need beyond them ----
    std::optional<QString> MatchKey(TWorkbench&, TUpgradeNode* node) override;
    bool BlocksAddMerge(const TUpgradeNode* node) override;
    std::optional<bool> DeleteAllowed(const TUpgradeNode* node) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    TPositionedCollection* ItemCollection(TWorkbench&, TUpgradeNode* curProperty, int& index) override;
    bool LoadSection(TWorkbench&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(TWorkbench&, TUpgradeNode* item, TUpgradeNode* newProperty) override;
    bool ReportsOwnText(const TUpgradeNode* node) override;
    void RevertObject(TWorkbench&, TUpgradeNode* curObject) override;

    // Whether two descriptions are stored alike: their stored images byte
    // for byte, Latin letters without regard to case.
    static bool StoredImagesEqual(const TTfInfo& a, const TTfInfo& b);

private:
    struct TCollectionAdapter;

    // ---- changes ----
    bool AddForm(TWorkbench& wb, TUpgradeNode* node, bool saveNow);
    bool AddElement(TWorkbench& wb, TUpgradeNode* node, bool saveNow);
    bool AddListItem(TWorkbench& wb, TUpgradeNode* node, bool saveNow);
    bool AddColor(TWorkbench& wb, TUpgradeNode* node, bool saveNow);
    bool AddExtraLookup(TWorkbench& wb, TUpgradeNode* node, bool saveNow);
    bool ReplaceWhole(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceForm(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceGroup(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceElement(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool DeleteForm(TWorkbench& wb, TUpgradeNode* node);
    bool DeleteElement(TWorkbench& wb, TUpgradeNode* node);

    // Links the description of a node's object to the installed item of its
    // alias and writes it into the installed catalogue.
    void SaveFormOfNode(TWorkbench& wb, TUpgradeNode* node);
    // Saves when asked; a failed save puts the description back as it was.
    void SaveOrUndo(TWorkbench& wb, TUpgradeNode* node, bool saveNow, TCommandUndo& undo);
    // The description as it was; its elements' objects stay retired.
    void SnapshotForm(TCommandUndo& undo, TTfInfo* info);
    // Takes every element out of the description and keeps it alive until
    // the run ends (nodes may still point at it).
    void RetireElements(TTfInfo& info);
    // The counterpart of an installed-tree node in the new tree.
    TUpgradeNode* NewCounterpart(TWorkbench& wb, TUpgradeNode* curNode);
    // Where a new element goes in its installed collection: right after the
    // installed counterpart of its nearest predecessor that is not new.
    int TargetPosition(TWorkbench& wb, TUpgradeNode* newElementNode);

    std::vector<std::unique_ptr<TfInfoObj>> m_newObjs;
    std::vector<std::unique_ptr<TfInfoObj>> m_curObjs;
    // Every catalogue item a list or a node points at stays alive until
    // the run ends, whatever the catalogues delete meanwhile.
    std::vector<TTfItemPtr> m_keep;
    std::unique_ptr<TCollectionAdapter> m_adapter;
};

// The one table-form master of the program; registered at start-up.
TTfMaster& TableFormMaster();
// The kinds this master registers.
TKindList TableFormMasterKinds();
// Entry of the master: the new and the installed version's paths (empty
// from the main menu).
void UpgradeTf(const QString& newPath, const QString& installedPath);
