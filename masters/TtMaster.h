#pragma once
// The table-type master: carries the table types of "TBLTYPES.DAT" (their
// texts and tool buttons) from a new release into the installed version.
// Every change is written into the installed file at once.
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "masters/MasterBase.h"
#include "workbench/MasterDispatch.h"
#include "tableforms/TTypeMan.h"

#include <QStringList>

#include <memory>
#include <vector>

class IMasterContext;
class TUpgradeNode;
class TObjectList;

// Property nodes of a type and of a button, in the order of their positions.
const QStringList& TtTypeCaptions();    // 5, the last "Кнопки"
const QStringList& TtButtonCaptions();  // 8

class TTtMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TTTypeMan> {
public:
    TTtMaster();
    ~TTtMaster() override;

    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                               const QString&, const QString&) override;
    std::optional<QString> NaimComp(IMasterContext&, const QString& alias, const TObjectHandle& object) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    bool GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed) override;
    bool SetLoginData(IMasterContext&, TUpgradeNode* node, const QString& author, const QString& changed) override;
    std::optional<QString> GetValueSort(IMasterContext&, TObjectList& objects, int index, bool isNewVersion) override;
    bool DeleteObj(IMasterContext&) override;
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;

    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;

private:
    // Saves the installed type of the node; a failed save puts the type in
    // memory back as the backup holds it, so that memory, tree and file agree.
    void SaveOrRestore(IMasterContext& wb, TUpgradeNode* node, TCommandUndo& undo);
    // The type as it was; its buttons come back as the same objects.
    void SnapshotType(TCommandUndo& undo, TTTypeInfo& info);
    // A full description of the entry, read from its file, owned here.
    TTTypeInfo* ReadInfo(TTTypeMan& man, const QString& name);
    // Takes the buttons out of the description and keeps them alive.
    void RetireButtons(TTTypeInfo& info);
    void SaveType(IMasterContext& wb, TUpgradeNode* node);
    bool AddType(IMasterContext& wb, TUpgradeNode* node);
    bool AddButton(IMasterContext& wb, TUpgradeNode* node);

    // The descriptions the nodes show, and the buttons taken out of them:
    // nodes and undo steps may still point at them until the run ends.
    std::vector<std::unique_ptr<TTTypeInfo>> m_infos;
    std::vector<TTTypeItemPtr> m_keep;
    std::vector<std::unique_ptr<TTfToolItem>> m_retired;
};

TTtMaster& TableTypeMaster();
// The kinds this master registers.
TKindList TableTypeMasterKinds();
void UpgradeTt(const QString& newPath, const QString& installedPath);
