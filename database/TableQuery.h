#pragma once
// An editable query over one described table: it selects every data field
// under its alias, caches the changes and writes them with statements built
// from the description's primary key.
#include "database/KQuery.h"

#include <memory>
#include <vector>

class TTblInfoBase;

class TTableQuery : public TKQuery {
public:
    TTableQuery();
    ~TTableQuery() override;

    // Sets the SELECT, the database, cached updates, the update object and
    // the handlers; whether any field was selected. Raises when the table has
    // no primary key, unless none is required: it is then read-only.
    bool SetTblInfo(const TTblInfoBase& info, bool primaryKeyRequired = true);
    // The update object of the description; sets the auto-increment column
    // and, on Oracle, the key query; on InterBase the insert returns the key.
    static std::unique_ptr<TKUpdateSQL> BuildUpdateSql(TTableQuery* query, const TTblInfoBase& info);

    void UpdateRecord(TDataSet* dataSet, TUpdateKind kind, TUpdateAction& action);
    void UpdateError(TDataSet* dataSet, const EDatabaseError& error, TUpdateKind kind, TUpdateAction& action);
    void AfterPostHandler(TDataSet* dataSet);
    void StoreNewKey();

    TKUpdateSQL* UpdateSql() const { return m_update.get(); }
    const QString& AutoIncColumn() const { return m_autoIncColumn; }
    TKQuery* KeyQuery() const { return m_keyQuery.get(); }

    bool UpdateHandling = true;

private:
    // The changed columns of the applied record, written while each still
    // holds what was read of it; a row that no longer holds them is another
    // user's change, one that is gone stays no one's concern.
    void ApplyModify(TDataSet* dataSet);
    struct TWrittenColumn {
        QString Column;
        QString Alias;
        bool Key = false;
    };
    std::vector<TWrittenColumn> m_columns;
    QString m_table;
    QString m_updateCondition;
    QString m_autoIncColumn;
    QString m_autoIncAlias;
    std::unique_ptr<TKQuery> m_keyQuery;
    bool m_insertReturnsKey = false;  // the insert statement gives the new key back
    TField* m_autoIncField = nullptr;
    std::unique_ptr<TKUpdateSQL> m_update;
};
