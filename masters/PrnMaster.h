#pragma once
// The print-form master: carries the print forms of "TMPLS.DAT" (their
// texts, document, internal form and free parameters) from a new release
// into the installed version. Every change is saved into the installed
// file at once; the installed side works on descriptions of its own.
#include "masters/MasterRegistration.h"
#include "masters/KindRules.h"
#include "masters/PrnInfo.h"
#include "masters/MasterBase.h"
#include "workbench/MasterDispatch.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Property nodes of a form (10, the last "Параметры") and of a parameter (5).
const QStringList& PrnFormCaptions();
const QStringList& PrnParamCaptions();

class TPrnMaster : public TMasterOperations, public TPrnRules, private TMasterSides<TPrnMan> {
public:
    TPrnMaster();
    ~TPrnMaster() override;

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

    // Where a moved parameter stands in its form's list, and the move.
    std::optional<int> ListIndex(IMasterContext&, TUpgradeNode* item) override;
    void MoveListItem(IMasterContext&, TUpgradeNode* item, int from, int to) override;
    bool LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode* newProperty) override;

    // The document-path question: the chosen position, -1 when cancelled.
    // Tests answer it in place of the choice box.
    std::function<int(const QString& caption, const QString& question, const QString& choices)> AskDocPath;


private:
    // Parameters taken out of a list: nodes and undo steps may still point
    // at them until the run ends.
    std::vector<std::unique_ptr<TAnyParam>> m_retired;

    int AskPath(IMasterContext& wb, const QString& nodeText, const QString& objectText, bool add);
    void Save(IMasterContext& wb, TPrnInfo& info);
    bool AddForm(IMasterContext& wb, TUpgradeNode* node);
    bool AddParam(IMasterContext& wb, TUpgradeNode* node);
    void RetireParams(TPrnInfo& info);
};

TPrnMaster& PrintFormMaster();
// The kinds this master registers.
TKindList PrintFormMasterKinds();
void UpgradePrn(const QString& newPath, const QString& installedPath);
