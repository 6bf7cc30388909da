#pragma once
// The action-list master (kind 20): the rows of "LST_ACT" (functions a
// table form runs when fields change) carried from the new version's
// database into the installed one, a group (table form and group) or an
// action at a time. It runs as the function-list master does.
#include "masters/MasterRegistration.h"
#include "masters/LFunMaster.h"
#include "workbench/ObjectList.h"

class IMasterRun;

// One row of the action list with the text and comment of its function.
class TLAct {
public:
    void Assign(const TLAct& other) { *this = other; }
    // Entry in its group's list: "F. Группа G. Поле X. Номер 1".
    QString EntryText() const;
    // Node caption: "X. Номер 1".
    QString NodeCaption() const;

    QString TabForm;      // TAB_FORM
    QString Group;        // AGROUP
    QString Field;        // FIELD_N
    int Number = 0;       // NPP
    QString FuncKey;      // FUNC_NO
    int Prec = 0;         // PREC
    bool PrecNull = false;
    QString Active;       // IS_ACTIVE
    QString Id;           // ID
    QString Function;     // FUNC of the function list
    QString Comment;      // COMMNT of the function list
};

// One action group; its actions may be shared with another group.
class TLActHeader {
public:
    TLActHeader(QString tabForm, QString group) : TabForm(std::move(tabForm)), Group(std::move(group)) {}
    TLActHeader(const TLActHeader& other) : TLActHeader(QString(), QString()) { Assign(other); }
    TLActHeader& operator=(const TLActHeader& other)
    {
        Assign(other);
        return *this;
    }
    void Assign(const TLActHeader& other);
    // Entry in the version's list and node caption: "F. Группа G.".
    QString GroupText() const;
    TLAct* Action(int i) const { return Actions.Object(i).As<TLAct>(); }

    QString TabForm;
    QString Group;
    TObjectList Actions;
};

class TLActMaster final : public TMasterOperations {
public:
    static QString Title() { return QStringLiteral("Мастер списка действий"); }

    bool PrepareLAct(IMasterRun& wb);
    bool LoadActionList(IMasterContext& wb, bool isNew);

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                        bool) override;
    std::optional<bool> DeleteNodeData(IMasterContext& wb, TUpgradeNode* node) override;
    bool DeleteObj(IMasterContext& wb) override;

    // Checks and writes all rows of a group, or one row; false after a data
    // conflict or an error (nothing written then).
    bool SaveActionGroup(const TLActHeader& group, bool insert);
    bool SaveActionRow(const TLAct& action, bool insert);
    // False after an error.
    bool DeleteActionGroup(const TLActHeader& group);
    bool DeleteActionRow(const TLAct& action);

    // The statements (table: the version's action table).
    static QString LoadSql(const TVersionTables& t);
    static QString SelectGroupSql(const QString& table, const QString& tabForm, const QString& group);
    static QString SelectPlaceSql(const QString& table, const TLAct& a);
    static QString SelectKeySql(const QString& table, const QString& id);
    static QString DeleteGroupSql(const QString& table, const QString& tabForm, const QString& group);
    static QString DeletePlaceSql(const QString& table, const TLAct& a);
    static QString InsertSql(const QString& table, const TLAct& a);

private:
    void AddGroupPropertyNodes(TUpgradeTree& tree, TUpgradeNode* node, bool installed);
    void AddActionNodes(TUpgradeTree& tree, TUpgradeNode* node, bool installed);
    void AddActionPropertyNodes(TUpgradeTree& tree, TUpgradeNode* node);
    TLActHeader* Keep(const TLActHeader& group);
    TLAct* Keep(const TLAct& action);
    bool SaveGroupAndRebuild(TUpgradeNode* newGroupNode, TUpgradeNode* curGroupNode, TUpgradeNode* rebuilt);

    std::deque<std::unique_ptr<TLActHeader>> m_groups;
    std::deque<std::unique_ptr<TLAct>> m_actions;
};

TLActMaster& LActMaster();
void UpgradeLAct();
// The kinds this master registers.
TKindList LActMasterKinds();
