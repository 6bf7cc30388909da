#pragma once
// The preparatory- and final-actions master: carries one of the two action
// lists of the menu files ("BEG_ACT" or "END_ACT" of "admin.dat") from a
// new release into the installed menu files, a single file or the menu
// files of a configuration by their priorities. Operations pair by the
// object they call, not by their names; the position of an operation is
// its place in the run order. Every change is saved at once.
#include "masters/MasterRegistration.h"
#include "admin/VspAct.h"
#include "masters/MasterBase.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"

#include <QStringList>

#include <memory>
#include <vector>


class IMasterRun;
class TMenuAdmin;
class TObjectList;
class TUpgradeNode;
class IMasterContext;

// The property lines of an operation of the kind (four preparatory, five final).
QStringList VspActLineCaptions(bool final);
// Both operations call the same object.
bool SameVspAction(const TVspActItem& a, const TVspActItem& b);

class TVspActMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TVspActItems> {
public:
    TVspActMaster();
    ~TVspActMaster() override;

    bool PrepareVspAct(IMasterRun& wb, QString newPath, QString installedPath);
    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    bool GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed) override;
    bool SetLoginData(IMasterContext&, TUpgradeNode* node, const QString& author, const QString& changed) override;
    std::optional<QString> GetValueSort(IMasterContext&, TObjectList& objects, int index, bool isNewVersion) override;
    std::optional<QString> ActionText(IMasterContext&, const TObjectHandle& object) override;
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;
    bool DeleteObj(IMasterContext&) override;
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;

    TVspActItems* InstalledActions() const { return m_curMan.get(); }
    TVspActItems* NewActions() const { return m_newMan.get(); }

private:
    // The collection that holds the operation.
    const TVspActItems* ListOf(const TVspActItem* item) const;
    QString LineText(IMasterContext& wb, TUpgradeNode* line) const;
    // The position line's change: right after the counterpart of the new
    // operation's predecessor, or first.
    void CopyPosition(IMasterContext& wb, TVspActItem* newOp, TVspActItem* curOp);
    void ShowCaption(IMasterContext& wb, TUpgradeNode* node, TVspActItem& action);
    // Changes the installed list and saves it; a failed save puts the list
    // back as it was, order and values.
    template <class Change>
    void ChangeAndSave(IMasterContext& wb, Change change);
    void RecompareAll(IMasterContext& wb);

    std::unique_ptr<TMenuAdmin> m_menu;
    bool m_final = false;
};

TVspActMaster& VspActMaster();
// The kinds this master registers.
TKindList VspActMasterKinds();
// The entry of both menu commands.
void UpgradeVspAct(bool preparatory, const QString& newPath, const QString& installedPath);
