#pragma once
// The business-procedure master: carries the procedures of "BP.DAT" from a
// new release into an installed version through the two-tree workbench. A
// procedure shows four property nodes; its text is compared without
// trailing blanks and line-end conventions and may go to the external
// comparer.
#include "masters/MasterBase.h"
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "procedures/BPMan.h"

#include <QString>

#include <memory>
#include <vector>

class IMasterContext;
class TUpgradeNode;
class TObjectList;

// The captions of a procedure's property nodes, by position.
const QStringList& BPPropertyCaptions();
// The group a procedure is stored under: empty for the default group.
QString BPStoredGroup(const TBPInfoBase& info);
// Order of two procedures by group ("Основная" and an empty group being
// one) and then alias, letter case counting: 0 a before b, 1 the same
// procedure, 2 after.
int CompareProcedureNames(const TBPInfoBase& a, const TBPInfoBase& b);

class TBPMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TBPMan> {
public:
    TBPMaster();
    ~TBPMaster() override;

    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;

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
    bool GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed) override;
    bool SetLoginData(IMasterContext&, TUpgradeNode* node, const QString& author, const QString& changed) override;
    std::optional<QString> GetValueSort(IMasterContext&, TObjectList& objects, int index, bool isNewVersion) override;
    std::optional<QString> NaimComp(IMasterContext&, const QString& alias, const TObjectHandle& object) override;
    void ApplyComparerText(IMasterContext&, TUpgradeNode* objectNode, const QString& nodeText,
                           const QString& text) override;
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;

    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;
    QString WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting) override;
    std::optional<bool> ValuesEqual(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode) override;
    void RevertObject(IMasterContext&, TUpgradeNode* curObject) override;

private:
    // Writes the installed procedure through the catalogue, into the file
    // its priorities choose; a procedure whose group or alias changed since
    // the command began leaves no part behind under the old names.
    void SaveProcedure(IMasterContext& wb, TBPInfo& info);

    // Descriptions the lists and nodes point at, those this master made
    // included, live until the run ends.
    std::vector<std::shared_ptr<TBPInfo>> m_keep;
    TCommandObject<TBPInfo, TBPInfoBase> m_command;
};

TBPMaster& ProcedureMaster();
// The kinds this master registers.
TKindList BPMasterKinds();
void UpgradeBP(const QString& newPath, const QString& installedPath);
