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

class IMasterContext;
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
    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;

    // ---- the kind's operations ----
    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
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
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;

    // ---- what the comparison and the node commands need beyond them ----
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;
    QString WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting) override;
    bool BlocksAddMerge(const TUpgradeNode* node) override;
    std::optional<bool> DeleteAllowed(const TUpgradeNode* node) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    TPositionedCollection* ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index) override;
    bool LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode* newProperty) override;
    bool ReportsOwnText(const TUpgradeNode* node) override;
    void RevertObject(IMasterContext&, TUpgradeNode* curObject) override;

    // Whether two descriptions are stored alike: their stored images byte
    // for byte, Latin letters without regard to case.
    static bool StoredImagesEqual(const TTfInfo& a, const TTfInfo& b);

private:
    struct TCollectionAdapter;

    // ---- changes ----
    bool AddForm(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddElement(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddListItem(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddColor(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool AddExtraLookup(IMasterContext& wb, TUpgradeNode* node, bool saveNow);
    bool ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceForm(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceGroup(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceElement(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow);
    bool DeleteForm(IMasterContext& wb, TUpgradeNode* node);
    bool DeleteElement(IMasterContext& wb, TUpgradeNode* node);

    // Links the description of a node's object to the installed item of its
    // alias and writes it into the installed catalogue.
    void SaveFormOfNode(IMasterContext& wb, TUpgradeNode* node);
    // Saves when asked; a failed save puts the description back as it was.
    void SaveOrUndo(IMasterContext& wb, TUpgradeNode* node, bool saveNow, TCommandUndo& undo);
    // The description as it was; its elements' objects stay retired.
    void SnapshotForm(TCommandUndo& undo, TTfInfo* info);
    // Takes every element out of the description and keeps it alive until
    // the run ends (nodes may still point at it).
    void RetireElements(TTfInfo& info);
    // The counterpart of an installed-tree node in the new tree.
    TUpgradeNode* NewCounterpart(IMasterContext& wb, TUpgradeNode* curNode);
    // Where a new element goes in its installed collection: right after the
    // installed counterpart of its nearest predecessor that is not new.
    int TargetPosition(IMasterContext& wb, TUpgradeNode* newElementNode);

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
