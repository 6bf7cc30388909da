#pragma once
// The update object of the kinds kept as a tree of database tables in two
// databases chosen by alias: rows of the root table are the objects, rows of
// child tables hang under their parent row, every shown field is a leaf.
// Loading, comparing, copying, replacing and deleting rows are common; a
// master only names its tables. Every change goes to the installed
// version's database, one transaction per command; the new version's
// database is only read.
#include "masters/UpgrBase.h"
#include "tables/TblMan.h"
#include "workbench/MasterDispatch.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDatabase;
class IMasterContext;
class IMasterRun;

class UUpgradeFromTable {
public:
    UUpgradeFromTable();
    virtual ~UUpgradeFromTable();

    QString Title;
    QString DatFileName;
    QString NewVersionText;
    QString CurVersionText;

    TTblMan TblMan;
    std::unique_ptr<TMetaData> NewMetaData;
    std::unique_ptr<TMetaData> CurMetaData;

    // The run the object serves; Run takes it.
    IMasterContext* Context = nullptr;

    // Checks the system table catalogue, asks for the two aliases and has
    // the workbench load and compare both trees.
    virtual bool Run(IMasterRun& run);

    virtual bool LoadTree(TUpgradeTree& tree);
    // Group nodes of the row's child tables with their rows, then the row's
    // field nodes.
    virtual void LoadNodeChildren(TUpgradeNode* node, TMetaDataItem& item, bool isNew);
    virtual QString GetPrimaryValue(TUpgradeNode* node);
    virtual QString GetSecondaryValue(TUpgradeNode* node);
    virtual bool SyncNode(TUpgradeNode* node, TUpgradeNode* other);
    virtual bool AddNodeData(TUpgradeNode* node);
    virtual bool ReplaceNodeData(TUpgradeNode* newNode, TUpgradeNode* curNode);
    virtual bool DeleteNodeData(TUpgradeNode* node);
    // Appends the rows of a new-version node and of all its descendants to
    // the installed database, parents first.
    virtual void CopyNodeData(TUpgradeNode* node);

protected:
    IMasterContext& RunContext() const;

private:
    TNodeObject* MakeObject(const QString& fieldName, const QString& keyValue, TMetaDataItem* item);
    static TNodeObject* ObjectOf(const TUpgradeNode* node);
    TDatabase* InstalledDatabase() const;
    // The rows of the child table that belong to the parent's current row.
    void LoadGroupRows(TUpgradeNode* group, TMetaDataItem& parent, TMetaDataItem& child, bool isNew);
    // A group node's rows again, from the installed database.
    void ReloadGroup(TUpgradeNode* group);
    // Makes the node's row current; false when it is gone.
    static bool MakeCurrent(const TNodeObject& object);
    void AddRows(TUpgradeNode* node);
    void DeleteRows(TUpgradeNode* node);
    void ReplaceRows(TUpgradeNode* newNode, TUpgradeNode* curNode);
    // After a failed command: the installed data sets read again, and the
    // node's children built again from the installed database.
    void RebuildAfterFailure(TUpgradeNode* node);
    // Runs one command in a transaction on the installed database; a failure
    // rolls back, is shown and answers false.
    bool InTransaction(TUpgradeNode* rebuildNode, const std::function<void()>& command);

    std::vector<std::unique_ptr<TNodeObject>> m_objects;
};

// The update object of the running table-kept master, or null; the run
// owns it and releases it with the window.
std::unique_ptr<UUpgradeFromTable>& RunningTableUpgrade();
// The operations of the kinds run through an update object: they answer
// through the running one (nothing while none runs), and leave its objects
// to their owner.
TMasterOperations& TableUpgradeOperations();
// The traits those kinds share: the update object decides whether its tree
// loaded and whether a replace went through, and a replaced row keeps its
// child rows.
TKindTraits TableUpgradeTraits();

// The entry of the kinds run through an update object: the workbench for the
// kind, the start function (which makes the running object and answers its
// Run), the window when it succeeded, then the object released.
void RunTableUpgrade(MasterKind kind, const std::function<bool(IMasterRun&)>& start);
