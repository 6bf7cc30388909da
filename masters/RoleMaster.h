#pragma once
// The roles master: carries the roles of "ROLES.DAT" (designation, title,
// switch) from a new release into the installed version, writing every
// change into the installed file at once.
//
// Roles pair by designation without regard to letter case, as the role
// file itself keeps them: a role of the new release is never written over
// an installed role of another spelling as a role of its own.
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "masters/MasterBase.h"
#include "workbench/MasterDispatch.h"
#include "admin/RoleMan.h"

#include <QStringList>

#include <memory>
#include <vector>

class IMasterContext;
class TUpgradeNode;
class TObjectList;

// Property nodes of a role, in the order of their positions.
const QStringList& RoleCaptions();

class TRoleMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TRoleMan> {
public:
    TRoleMaster();
    ~TRoleMaster() override;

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

    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;

private:
    void SaveRoleOfNode(IMasterContext& wb, TUpgradeNode* node);
    // Saves the role of the node; a failed save puts the role in memory
    // back as it was before the change.
    void SaveOrRestore(IMasterContext& wb, TUpgradeNode* node, const TRoleInfo& before);

    // The descriptions the nodes show, and every entry a list points at.
    std::vector<std::unique_ptr<TRoleInfo>> m_infos;
    std::vector<TRoleItemPtr> m_keep;
};

TRoleMaster& RoleMaster();
// The kinds this master registers.
TKindList RoleMasterKinds();
void UpgradeRO(const QString& newPath, const QString& installedPath);
