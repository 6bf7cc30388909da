#pragma once
// What the three lock masters (operations, lock objects, lock settings)
// share: objects each with one collection of elements read from a left join
// of two tables, a four-level tree (object, its properties with the element
// group last, the elements, their fields), and every add, replace or delete
// written at once into the installed database, the statements of one
// command in one transaction. Each kind gives its tables, labels and
// statements.
#include "masters/TwoAliasTables.h"
#include "workbench/KindRegistry.h"
#include "workbench/MasterDispatch.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <vector>


class IMasterRun;
class TKQuery;

// One element: a parameter or a lock setting; its code first, its name
// second, then the kind's other columns as texts (integers in decimal).
class TLockElement {
public:
    explicit TLockElement(QStringList fields) : Fields(std::move(fields)) {}
    const QString& Code() const { return Fields.at(0); }
    const QString& Name() const { return Fields.at(1); }
    QStringList Fields;
};

// One object: an operation or a lock object; code, name (and subcode) with
// its elements in the order read.
class TLockObject {
public:
    explicit TLockObject(QStringList fields) : Fields(std::move(fields)) {}
    const QString& Code() const { return Fields.at(0); }
    QStringList Fields;
    std::vector<TLockElement*> Elements;
};

class TLockMaster : public TMasterOperations {
public:
    ~TLockMaster() override;

    MasterKind Kind() const { return m_kind; }
    // The master's caption: title of the alias dialog and of its error boxes.
    const QString& Caption() const { return m_caption; }

    // The master's run: the alias dialog, then both versions read and compared.
    bool Prepare(IMasterRun& wb);
    // The entry of the menu command, and the kind it registers at its place
    // in the menu.
    void Upgrade();
    TKindDescriptor Describe(const QString& menuCaption, const QString& menuName, int menuOrder,
                             bool releasesHidden);

    std::optional<bool> LoadTree(IMasterContext& wb, TUpgradeTree& tree, TObjectList&, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool) override;
    std::optional<bool> ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                        bool) override;
    std::optional<bool> DeleteNodeData(IMasterContext& wb, TUpgradeNode* node) override;
    bool DeleteObj(IMasterContext&) override;

    // ---- what each kind gives ----
    // The load statement of a version.
    virtual QString LoadSql(const TVersionTables& t) const = 0;
    // Statements on the installed database (t: its names).
    virtual QString InsertObjectSql(const TVersionTables& t, const TLockObject& o) const = 0;
    virtual QString InsertElementSql(const TVersionTables& t, const QString& objectCode,
                                     const TLockElement& e) const = 0;
    virtual QString DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const = 0;
    // Writes the object's columns other than its code.
    virtual QString UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const = 0;
    // Writes the one column of the property at position (1 name, 2 subcode).
    virtual QString UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int position) const = 0;
    virtual QString UpdateElementSql(const TVersionTables& t, const QString& objectCode,
                                     const TLockElement& e) const = 0;
    // The leaf at position; empty when it has no column to write.
    virtual QString UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e, int position) const = 0;
    virtual QStringList DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const = 0;
    virtual QString DeleteElementSql(const TVersionTables& t, const QString& objectCode,
                                     const TLockElement& e) const = 0;

protected:
    // Runs before each element's insert (kind 17 brings its lock object).
    virtual void BeforeElementInsert(TInstalledWork&, const TVersionTables&, const TLockElement&) const {}

    struct TLabels {
        QStringList ObjectProperties;  // level 1 before the group node
        QString Group;
        QString CountPrefix;           // value of the group node
        QStringList ElementLeaves;     // level 3
        QString ObjectPrefix, CountInfix, ElementInfix;  // headings
        int ObjectColumns = 3;         // object columns of the load statement
        int ElementColumns = 2;
    };
    TLockMaster(MasterKind kind, QString caption, TLabels labels);

    // The fields of the element of the current row, or none when the row
    // has no element.
    virtual std::optional<QStringList> ReadElement(const TKQuery& q) const;
    // The value of a leaf (kind 17 shows words for its integers).
    virtual QString LeafValue(const TLockElement& e, int position) const;
    // A leaf replace writes the whole element (only the name can differ).
    virtual bool LeafWritesElement() const { return false; }

private:
    void InsertElement(TInstalledWork& w, const TVersionTables& t, const QString& objectCode,
                       const TLockElement& e) const;
    bool ReadVersion(TUpgradeTree& tree, TKQuery& q, bool installed);
    void BuildObjectChildren(TUpgradeTree& tree, TUpgradeNode* node, TLockObject* o, bool installed);
    void BuildElements(TUpgradeTree& tree, TUpgradeNode* group, TLockObject* o, bool installed);
    void BuildLeaves(TUpgradeTree& tree, TUpgradeNode* node);
    static bool ElementsDiffer(const TLockObject& a, const TLockObject& b);
    TLockObject* NewObject(const TLockObject& from);
    TLockElement* NewElement(const TLockElement& from);
    void AssignElements(TLockObject& target, const TLockObject& source);
    void RewriteElements(TInstalledWork& w, const TVersionTables& t, const TLockObject& o) const;
    bool Replace(TInstalledWork& w, const TVersionTables& t, TUpgradeNode* newNode, TUpgradeNode* curNode);
    QString ElementCaption(const TLockElement& e) const { return e.Code() + QLatin1Char(':') + e.Name(); }
    int GroupPosition() const { return int(m_labels.ObjectProperties.size()); }

    MasterKind m_kind;
    QString m_caption;
    TLabels m_labels;
    // Everything read or copied lives until DeleteObj: nodes, also those a
    // failed command puts back, point at them.
    std::deque<std::unique_ptr<TLockObject>> m_objects;
    std::deque<std::unique_ptr<TLockElement>> m_elements;
};

// The object a node of any level belongs to.
TLockObject* LockObjectOf(TUpgradeNode* node);
