#pragma once
// The function-list master (kind 19): the rows of "LST_FUNC" (functions of
// table fields) carried from the new version's database into the installed
// one, a row at a time. The rows of each version live in the workbench's
// object list of its side; every change is written at once, the statements
// of one command in one transaction.
#include "masters/MasterRegistration.h"
#include "masters/TwoAliasTables.h"
#include "workbench/MasterDispatch.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

class IMasterRun;

// One row of the function list.
class TLFun {
public:
    TLFun(QString key, QString field, int number, QString function, QString comment, QString tableAlias)
        : Key(std::move(key)), Field(std::move(field)), Number(number), Function(std::move(function)),
          Comment(std::move(comment)), TableAlias(std::move(tableAlias))
    {
    }
    void Assign(const TLFun& other) { *this = other; }
    // Entry text and node caption: "MOVIES. Поле NAME. Номер 2".
    QString EntryText() const;

    QString Key;         // FUNC_NO
    QString Field;       // FIELD_N
    int Number = 0;      // NPP
    QString Function;    // FUNC
    QString Comment;     // COMMNT
    QString TableAlias;  // TBLALIAS
};

// The run of the function and action masters: the alias dialog, both
// versions read by the loader (new first) under the wait box, their lists
// sorted, then the comparison.
bool PrepareTableList(IMasterRun& wb, const QString& title, const std::function<bool(bool isNew)>& load);
// A data conflict found before writing: its message; nothing is written.
bool DataConflict(const QString& text);
// The checks of a one-row write: the rows at the row's place (placeSql;
// keyColumn of it holds the key) and, for an insert or a changed key, the
// key's own row (keySql). False after a conflict, whose message is shown.
bool CheckRowPlace(TInstalledWork& w, const QString& placeSql, int keyColumn, const QString& key,
                   const QString& keySql, bool insert, const QString& placeTaken);
// Runs a delete and commits, telling when no row went (and when several,
// unless several are meant).
bool DeleteRows(TInstalledWork& w, const QString& sql, bool several);

class TLFunMaster final : public TMasterOperations {
public:
    static QString Title() { return QStringLiteral("Мастер списка функций"); }

    bool PrepareLFun(IMasterRun& wb);
    bool LoadFunctionList(IMasterContext& wb, bool isNew);

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                        bool) override;
    std::optional<bool> DeleteNodeData(IMasterContext& wb, TUpgradeNode* node) override;
    bool DeleteObj(IMasterContext& wb) override;

    // Checks and writes one row into the installed table; false after a
    // data conflict or an error (nothing written then).
    bool SaveFunctionRow(const TLFun& fun, bool insert);
    // Deletes one row from the installed table; false after an error.
    bool DeleteFunctionRow(const TLFun& fun);

    // The statements (table: the version's name).
    static QString NullAliasSql(const QString& table);
    static QString LoadSql(const QString& table);
    static QString SelectPlaceSql(const QString& table, const TLFun& fun);
    static QString SelectKeySql(const QString& table, const QString& key);
    static QString DeletePlaceSql(const QString& table, const TLFun& fun);
    static QString InsertSql(const QString& table, const TLFun& fun);

private:
    void AddPropertyNodes(TUpgradeTree& tree, TUpgradeNode* node);
    TLFun* Keep(const TLFun& fun);

    std::deque<std::unique_ptr<TLFun>> m_funs;
};

TLFunMaster& LFunMaster();
void UpgradeLFun();
// The kinds this master registers.
TKindList LFunMasterKinds();
