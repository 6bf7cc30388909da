#pragma once
// The report master: carries report templates of "REPMAN.DAT" from a new
// release into an installed version through the two-tree workbench: whole
// reports, header chains, columns, parameters, bands, groups and single
// properties, each change saved into the installed version at once.
#include "masters/MasterBase.h"
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "workbench/WorkbenchUtils.h"
#include "reports/ReportMan.h"
#include "reports/XRCollection.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IMasterContext;
class TUpgradeNode;
class TObjectList;
class TXRInfo;
class TXRHeaderItem;

// The holder of one report description: it owns the description. A report
// read for the identity pass alone holds its stored records and, of its
// description, only the alias, caption, time of change and catalogue entry,
// until something needs the rest.
class TXRInfoObj {
public:
    TXRInfoObj();
    ~TXRInfoObj();
    std::unique_ptr<TXRInfo> Info;
    bool Described = true;
    bool HasRecords = false;
    QByteArray Records;
};

// A version's report catalogue and the holders of its reports.
struct TReportSide {
    TReportSide();
    ~TReportSide();
    std::unique_ptr<TReportMan> Man = std::make_unique<TReportMan>();
    // The report map: one holder per report in catalogue order, found by
    // alias without regard to case.
    std::vector<std::unique_ptr<TXRInfoObj>> Holders;
    QHash<QString, TXRInfoObj*> ByAlias;
    // Catalogue entries the object list points at stay alive.
    std::vector<TXRItemPtr> Keep;
    TXRInfoObj* Find(const QString& alias) const;
    TXRInfoObj* Add(std::unique_ptr<TXRInfoObj> holder, const QString& alias);
    // Reads the whole description of the holders that hold only their
    // records, each DAT file opened once.
    void Describe(const std::vector<TXRInfoObj*>& holders);
};

class TRepMaster : public TMasterOperations, public TCompareServices, private TMasterSides<TReportSide> {
public:
    TRepMaster();
    ~TRepMaster() override;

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
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    TPositionedCollection* ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index) override;
    std::optional<int> ListIndex(IMasterContext&, TUpgradeNode* item) override;
    void MoveListItem(IMasterContext&, TUpgradeNode* item, int from, int to) override;
    std::optional<int> BandType(IMasterContext&, TUpgradeNode* band) override;
    bool LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode* newProperty) override;
    bool LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode* newProperty) override;
    void RevertObject(IMasterContext&, TUpgradeNode* curObject) override;

    // Two reports are identical when every stored record of one equals the
    // other's: properties, parameters, free bands and their items, groups,
    // the groups' bands and their items, header items, columns and the
    // printer settings, and the heading trees have one shape.
    static bool StoredRecordsEqual(const TXRInfo& a, const TXRInfo& b);

    // The two catalogues of the run (tests read them).
    TReportMan* NewMan() const { return m_newMan ? m_newMan->Man.get() : nullptr; }
    TReportMan* CurMan() const { return m_curMan ? m_curMan->Man.get() : nullptr; }

private:
    using TSide = TReportSide;

    // ---- changes ----
    bool AddReport(IMasterContext& wb, TUpgradeNode* node);
    bool AddHeaderItem(IMasterContext& wb, TUpgradeNode* node);
    bool AddElement(IMasterContext& wb, TUpgradeNode* node);
    bool DeleteReport(IMasterContext& wb, TUpgradeNode* node);
    bool DeleteElement(IMasterContext& wb, TUpgradeNode* node);
    bool ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceElement(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    // Writes the report of the node's object node into the installed catalogue.
    void SaveInstalledReport(TUpgradeNode* node);
    TUpgradeNode* FindHeaderNode(const TXRHeaderItem* item, TUpgradeNode* objectNode) const;
    int FindHeaderInsertPosition(IMasterContext& wb, TUpgradeNode* curNode) const;
    void MoveHeaderItemAfterPrevious(TUpgradeNode* newProperty, TUpgradeNode* curProperty);
    void ReparentHeaderItem(TUpgradeNode* curProperty, TUpgradeNode* newProperty);
    // The header and column groups of the installed report built again.
    void RefillHeaderSections(TUpgradeNode* objectNode);
    // Moves an installed parameter, group or group band to follow the
    // counterpart of its predecessor in the new version, in memory only (the
    // tree is rebuilt once the report is saved); true when it moved.
    bool FollowPredecessor(IMasterContext& wb, TUpgradeNode* newElement, TUpgradeNode* curElement);

    // Set while a column adds its missing header: only then is a header
    // accepted on its own.
    bool m_addingParentHeader = false;
    // Inside the add of a missing header: a failure there is undone by the
    // column's command, whose node must outlive the header's undo.
    int m_nestedAdds = 0;
    // The ordered collections of a report as the workbench's shifting moves
    // their items.
    struct TCollectionAdapter : TTypedPositions<TXRCollectionItem> {
        std::function<TXRCollectionItem*(int)> At;
        TXRCollectionItem* ItemAt(int position) override { return At ? At(position) : nullptr; }
        void SetItemPosition(TXRCollectionItem* item, int position) override
        {
            if (item)
                item->SetIndex(position);
        }
    };
    std::unique_ptr<TCollectionAdapter> m_adapter;
};

TRepMaster& ReportMaster();
// The kinds this master registers.
TKindList ReportMasterKinds();
// Entry of the master: the new and the installed version's paths (empty
// from the main menu).
void UpgradeRep(const QString& newPath, const QString& installedPath);
