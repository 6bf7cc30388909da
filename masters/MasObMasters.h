#pragma once
// The masters of the common places in "MASOB.DAT": the reference array of
// places GROUP@NAME (kind 4) and the base array of their base kinds (kind 5).
// Every change is written into the installed file at once; the DAT name
// "MASOB.DAT" points at the file in hand for each read or write and is put
// back afterwards.
#include "masters/MasterBase.h"
#include "masters/MasterRegistration.h"
#include "screenforms/MasOb.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"

#include <QStringList>

#include <memory>
#include <vector>

// The eight lines of a place and the eighteen of a base.
const QStringList& PlaceLineCaptions();
const QStringList& BaseLineCaptions();

// A version's place array, read from and written to its own file.
struct TPlaceArraySide {
    std::unique_ptr<TMasOb> Array;
    QString Path;
    std::vector<TRef<TMesto>> Definitions;
};

// A version's base registry and its file.
struct TBaseArraySide {
    std::unique_ptr<TMBases> Registry;
    QString Path;
};

class TEmomMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TPlaceArraySide> {
public:
    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;
    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                               const QString&, const QString&) override;
    std::optional<bool> ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                 const QString&, const QString&) override;
    std::optional<QString> AddText(IMasterContext&, const TObjectHandle& newObj, const QString&) override;
    bool DeleteDopObj(IMasterContext&) override;
    std::optional<QString> NaimComp(IMasterContext&, const QString& alias, const TObjectHandle& object) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    bool DeleteObj(IMasterContext&) override;

private:
    using TSide = TPlaceArraySide;
    void SavePlace(TSide& side, const TRef<TMesto>& place);
};

class TBmomMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TBaseArraySide> {
public:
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
    bool DeleteObj(IMasterContext&) override;

    TMBases* Registry(IMasterContext& wb, bool installed);

private:
    using TSide = TBaseArraySide;
    // Writes the base in place of the installed base of its code in one
    // save, so that a failed write leaves the old one. The installed
    // registry's base of the code, or null when nothing changed.
    TMBase* ReplaceBase(IMasterContext& wb, const TMBase& base);
    void Refile(IMasterContext& wb, const QString& code, TMBase* base);
};

TEmomMaster& PlaceArrayMaster();
TBmomMaster& BaseArrayMaster();
// The kinds this master registers.
TKindList MasObMasterKinds();
void UpgradeEMOM(const QString& newPath, const QString& installedPath);
void UpgradeBMOM(const QString& newPath, const QString& installedPath);
