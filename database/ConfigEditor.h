#pragma once
// The administrator's editor of the configurations kept in the database:
// the configurations (CFG_CONFIGURATION), all bases (CFG_METADATA), the bases
// of the selected configuration under their DAT names (CFG_CONFIGDATA), the
// import and export of a base, and the assignment tree's rows
// (CFG_APPLICATION). The window shows these trees and lists and asks the
// questions through ShowMessageBox.
#include "database/StorData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCfgNodeInfo;
class TCfgTree;

// One node of an editor tree; the tree owns the node and its payload.
class TCfgTreeNode {
public:
    TCfgTreeNode(TCfgTree* owner, TCfgTreeNode* parent) : m_owner(owner), m_parent(parent) {}
    TCfgTreeNode(const TCfgTreeNode&) = delete;
    TCfgTreeNode& operator=(const TCfgTreeNode&) = delete;

    QString Text;
    int Image = -1;
    TCfgNodeInfo* Data = nullptr;

    TCfgTree* Owner() const { return m_owner; }
    TCfgTreeNode* Parent() const { return m_parent; }
    int Count() const { return int(m_children.size()); }
    TCfgTreeNode* Item(int index) const { return m_children.at(size_t(index)).get(); }
    TCfgTreeNode* GetFirstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    // The next node in the tree's linear order (depth first).
    TCfgTreeNode* GetNext() const;
    int Index() const;
    // Position in the tree's linear order, from 0.
    int AbsoluteIndex() const;

private:
    friend class TCfgTree;
    TCfgTree* m_owner;
    TCfgTreeNode* m_parent;
    std::vector<std::unique_ptr<TCfgTreeNode>> m_children;
};

// A tree view's contents without the widget: nodes in order, a selection,
// and a deletion event run for every node before its payload is freed.
class TCfgTree {
public:
    TCfgTree() = default;
    ~TCfgTree();
    TCfgTree(const TCfgTree&) = delete;
    TCfgTree& operator=(const TCfgTree&) = delete;

    TCfgTreeNode* Add(TCfgTreeNode* parent, const QString& text);
    // The node with its subtree, children first.
    void Delete(TCfgTreeNode* node);
    void Clear();
    TCfgTreeNode* GetFirstNode() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    int RootCount() const { return int(m_roots.size()); }
    TCfgTreeNode* Root(int index) const { return m_roots.at(size_t(index)).get(); }
    // All nodes.
    int Count() const;
    // Puts the roots (and every level) in the order of Compare; stable.
    void Sort();
    // The tree's nodes in linear order.
    std::vector<TCfgTreeNode*> Nodes() const;

    TCfgTreeNode* Selected = nullptr;
    std::function<int(TCfgTreeNode*, TCfgTreeNode*)> Compare;
    std::function<void(TCfgTreeNode*)> OnDeletion;
    // Any change of nodes or texts, for the widget that shows the tree.
    std::function<void()> OnChanged;
    void Changed();

private:
    friend class TCfgTreeNode;
    std::vector<std::unique_ptr<TCfgTreeNode>>& Siblings(TCfgTreeNode* parent);
    const std::vector<std::unique_ptr<TCfgTreeNode>>& Siblings(const TCfgTreeNode* parent) const;
    void Release(TCfgTreeNode* node);
    std::vector<std::unique_ptr<TCfgTreeNode>> m_roots;
};

// What the pop-up menu of the assignment tree offers.
struct TCfgPopup {
    bool Workplace = true;  // "&Рабочее место"
    bool Delete = true;     // "&Удалить"
};

// A tree node's payload.
class TCfgNodeInfo {
public:
    TCfgNodeInfo() = default;
    TCfgNodeInfo(const TCfgNodeInfo&) = delete;
    TCfgNodeInfo& operator=(const TCfgNodeInfo&) = delete;
    virtual void Attach(TCfgTreeNode* node);
    virtual bool CanEdit() const { return true; }
    virtual void SetText(const QString&) {}
    virtual void PreparePopup(TCfgPopup&) {}
    virtual ~TCfgNodeInfo();

    // A new child of the parent (a root without one) carrying this payload;
    // the tree takes the payload over.
    TCfgTreeNode* AddToTree(TCfgTree& tree, TCfgTreeNode* parent);
    TCfgTreeNode* FNode = nullptr;
};

class TConfigurationNode : public TCfgNodeInfo {
public:
    TConfigurationNode(int id, const QString& name) : FId(id), FName(name) {}
    void Attach(TCfgTreeNode* node) override;
    void PreparePopup(TCfgPopup& popup) override;
    void SetName(const QString& name);

    int FId;
    QString FName;
};

// A configuration assigned in the assignment tree, with the CFG_APPLICATION
// row that holds it.
class TUConfigurationNode : public TConfigurationNode {
public:
    TUConfigurationNode(int rowId, const TConfigurationNode& configuration)
        : TConfigurationNode(configuration.FId, configuration.FName), FRowId(rowId)
    {
    }
    bool CanEdit() const override { return false; }
    int FRowId;
};

// From the start node on in linear order, the first configuration payload
// with the ID; null when there is none.
TConfigurationNode* FindConfigurationNode(TCfgTreeNode* start, int id);

// Descending by the names' code page 1251 bytes; nodes without a payload first.
int CompareConfigurationNodes(TCfgTreeNode* first, TCfgTreeNode* second);

struct TMetadataRow {
    int Id = 0;
    QString Description;
    int Version = 0;
    QString Sign;
};

struct TCfgDataRow {
    int Id = 0;
    int MetadataId = 0;
    QString Name;
    QString Description;
    int Version = 0;
    QString Sign;
};

// Refuses anyone but an administrator.
void CheckConfigAdministrator();

class TConfigBaseEditor {
public:
    // Raises the refusal for anyone but an administrator.
    TConfigBaseEditor();
    virtual ~TConfigBaseEditor();
    TConfigBaseEditor(const TConfigBaseEditor&) = delete;
    TConfigBaseEditor& operator=(const TConfigBaseEditor&) = delete;

    // The configurations and all bases.
    void Load();
    static QStringList NamePickList();
    static QString MetadataHint();

    void SelectConfiguration(TConfigurationNode* node);
    void RefreshConfigurationData();
    void RefreshMetadata();
    void SetModified();

    TConfigurationNode* NewConfiguration();
    // Asks first; false when the administrator said No.
    bool RenameConfiguration(TConfigurationNode* node, const QString& name);
    // The current configuration, its bases, assignments and row, after the
    // question; false when the administrator said No.
    bool DeleteConfiguration();
    // Puts the base into the configuration as "UNKNOWN.DAT".
    void PutMetadata(TCfgTreeNode* target, int metadataId);

    // The NAME of a base of the current configuration.
    void PostCfgDataName(int row, const QString& name);
    // After the question; false when the administrator said No.
    bool DeleteCfgData(int row);

    TMetadataRow NewMetadataRow() const;
    // Writes a base's row; an inserted row gets its ID.
    void PostMetadata(TMetadataRow& row, bool inserted);
    // Refuses a base in use; else asks and removes the base with its rows.
    bool DeleteMetadataRow(int row);

    // Fills the base from a DAT file.
    void ImportMetadata(int row, const QString& path);
    // Writes the base into a DAT file; an existing DAT file is replaced
    // only when confirmed, and only by a complete new one. False when
    // nothing was written.
    bool ExportMetadata(int row, const QString& path);

    // The assignment tree, built once.
    virtual void LoadUsersTree() {}
    // A NAME of "USERACCS.DAT" was saved: the users go into the database.
    virtual void TransferUsers() {}
    void DeleteAssignment(TUConfigurationNode* node);

    TStorData& ConfigurationStore() { return FConfigurationStore.Get(); }
    TStorData& ConfigDataStore() { return FConfigDataStore.Get(); }
    TStorData& MetadataStore() { return FMetadataStore.Get(); }
    TStorData& ApplicationStore() { return FApplicationStore.Get(); }
    QString ConfigurationAlias();
    QString MetadataAlias();
    QString ApplicationAlias();

    TCfgTree Configurations;
    TCfgTree Users;
    TConfigurationNode* FCurrentConfiguration = nullptr;
    bool FModified = false;
    // Rows of the assignment tree are deleted with their nodes only while the
    // window is shown.
    bool Visible = true;
    std::vector<TMetadataRow> Metadata;
    std::vector<TCfgDataRow> CfgData;
    std::function<void()> OnModified;

private:
    void NodeDeleted(TCfgTreeNode* node);
    void ReadMetadata();
    int NameFieldSize();

    PStorData FConfigurationStore{QStringLiteral("CFG_CONFIGURATION"), true};
    PStorData FConfigDataStore{QStringLiteral("CFG_CONFIGDATA"), true};
    PStorData FMetadataStore{QStringLiteral("CFG_METADATA"), true};
    PStorData FApplicationStore{QStringLiteral("CFG_APPLICATION"), true};
};
