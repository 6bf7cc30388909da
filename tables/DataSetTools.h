#pragma once
// Routines around data sets and the table data set: a scoped transaction,
// the saved state of a table (order, filters, position), the table check,
// sort orders by index fields, running statements and counting rows, scope
// objects that suspend data-set behaviour, and the workstation number.
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDatabase;
class TDataSet;
class TParams;
class TRecordTest;
class TTblIndex;
class TXTable;
class TLocal_SavePos;

// A transaction begun at construction and rolled back by the destructor
// unless committed; ends only what it began. With a local database and a
// table it stands for the table's write lock, which our tables do not
// have: only the transaction remains.
class TTransaction {
public:
    TTransaction(TDatabase* database, TDataSet* table);
    virtual ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    void Start(bool lock);
    void Commit();
    void Rollback();
    bool Active() const { return m_database != nullptr; }

private:
    void Finish(bool commit);
    TDatabase* m_database = nullptr;
    TDataSet* m_table = nullptr;
};

// Suspends bound controls of a data set for its lifetime; nests.
class TLocal_DisableControls {
public:
    explicit TLocal_DisableControls(TDataSet* dataSet);
    virtual ~TLocal_DisableControls();
    TLocal_DisableControls(const TLocal_DisableControls&) = delete;
    TLocal_DisableControls& operator=(const TLocal_DisableControls&) = delete;

protected:
    TDataSet* m_dataSet;
};

// The same, telling the data set's listeners of the change at the end.
class TLocal_DisableControls2 : public TLocal_DisableControls {
public:
    using TLocal_DisableControls::TLocal_DisableControls;
    ~TLocal_DisableControls2() override;
};

// Sets a flag for a scope and puts the old value back.
class TLocal_Change_Bool {
public:
    TLocal_Change_Bool(bool* flag, bool value);
    explicit TLocal_Change_Bool(bool* flag);
    virtual ~TLocal_Change_Bool();
    TLocal_Change_Bool(const TLocal_Change_Bool&) = delete;
    TLocal_Change_Bool& operator=(const TLocal_Change_Bool&) = delete;

private:
    bool* m_flag;
    bool m_saved;
};

// Suspends the calculated fields of a table; at the end an edited record's
// dependent values are brought up to date.
class TLocal_DisableCalcFields {
public:
    explicit TLocal_DisableCalcFields(TXTable* table);
    virtual ~TLocal_DisableCalcFields();
    TLocal_DisableCalcFields(const TLocal_DisableCalcFields&) = delete;
    TLocal_DisableCalcFields& operator=(const TLocal_DisableCalcFields&) = delete;

private:
    TXTable* m_table;
    bool m_wasOn;
};

// Options of TSaveArea.
constexpr unsigned saKeepCurrent = 1;     // the record current at restore comes back
constexpr unsigned saGoBack = 2;          // always back to the saved record
constexpr unsigned saKeepRestriction = 4;  // the restriction stays as it is at restore

// What narrows or orders a table, saved so that code can work on the whole
// table and give it back as it was.
class TSaveArea {
public:
    TSaveArea(TXTable* table, unsigned options);
    virtual ~TSaveArea();
    TSaveArea(const TSaveArea&) = delete;
    TSaveArea& operator=(const TSaveArea&) = delete;

    void Restore();
    // Lifts the table's filters; the saved state comes back at restore.
    void ClearFilters();
    TXTable* Table() const { return m_table; }
    bool Restored() const { return m_table == nullptr; }

private:
    QString m_orderName;
    QString m_orderFields;
    TXTable* m_table;
    std::unique_ptr<TLocal_SavePos> m_position;
    bool m_atEnd = false;
    bool m_noFieldChange = false;
    bool m_filterActive = false;
    std::function<bool(TXTable*)> m_filterRecord;
    bool m_filtered = false;
    QString m_filterText;
    std::shared_ptr<TRecordTest> m_filterTest;
    std::unique_ptr<TRestrictInfo> m_restriction;
    unsigned m_options;
};

class TSaveAreas {
public:
    TSaveAreas() = default;
    TSaveAreas(TXTable* table, unsigned options);
    virtual ~TSaveAreas();
    TSaveAreas(const TSaveAreas&) = delete;
    TSaveAreas& operator=(const TSaveAreas&) = delete;

    TSaveArea* Add(TXTable* table, unsigned options);
    // Restores from the last added to the first.
    void Clear();
    // Raises "List index out of bounds" for a table without an area.
    TSaveArea* Find(const TXTable* table) const;
    int Count() const { return int(m_areas.size()); }

private:
    std::vector<std::unique_ptr<TSaveArea>> m_areas;
};

// Opens the table of an alias without reading a row: the description and
// the database agree when it opens.
class TCheckTable {
public:
    TCheckTable(const QString& tableAlias, bool copy);
    virtual ~TCheckTable();
    void Check();
    const TTblInfo& Info() const { return m_info; }

private:
    QString m_alias;
    bool m_copy;
    TTblInfo m_info;
};

// The first index whose key fields begin with the names (";"-separated, at
// most 16); raises "Не найден индекс для поля ..." when there is none.
const TTblIndex* FindIndexByFields(const TTblInfo& info, const QString& names);
// The order of the index over the field names (";"-separated) becomes the
// table's; the primary index is the default order, save on Oracle without a
// kept original description. Raises when no index covers the names.
void SetOrderByIndexFields(TXTable& table, const QString& names);
// The same for field aliases; an unknown alias raises.
void SetOrderByFieldAliases(TXTable& table, const QString& aliases);

// The rows each statement changed, in order; parameters of the same names
// take the given values. An error stops the run and reaches the caller.
QList<int> ExecuteStatements(const QStringList& statements, const QString& databaseName, const TParams* params);
// The rows of the description's table that satisfy the condition; an empty
// condition counts every row.
int CountRowsWhere(const TTblInfoBase& info, const QString& condition);

// "Number" of the section "Computer" of "TALVEK.INI" in the configuration
// folder, read once (again when asked); 0 when absent.
int GetComputerNumber(bool reread);
