#pragma once
// Filling a described table with the rows of a table of another (or the
// same) database: the source database and table, the columns paired by name
// and re-paired by hand, and the copy itself through the table data set.
// The window "Заполнение таблицы данными" is a thin view over this state.
#include "common/Service.h"
#include "database/KQuery.h"

#include <QString>
#include <QStringList>

#include <vector>

class TCallRestrCond;
class TTblInfoBase;
class TXTable;

// The source database used last; it outlives the windows.
extern QString LastLoadSourceAlias;

class TTblLoad {
public:
    TTblLoad();
    ~TTblLoad();
    TTblLoad(const TTblLoad&) = delete;
    TTblLoad& operator=(const TTblLoad&) = delete;

    // The databases offered as sources (the session's database names).
    QStringList SourceAliases;
    // The chosen source database and its tables; empty when none.
    QString SelectedAlias;
    QStringList SourceTables;
    QString SelectedTable;
    // Physical names of the destination's shown fields, the source's columns.
    QStringList DestFields;
    QStringList SourceFields;
    // Per destination field the paired source field or -1; per source field
    // how many destination fields take it.
    std::vector<int> FieldMap;
    std::vector<int> SourceUseCount;
    int MappedCount = 0;
    int CurrentDest = -1;
    int CurrentSource = -1;
    QString ListedAlias;
    QString SourceDbms;
    // "Использовать запрос для выборки данных", its condition, and
    // "Источник и приемник на одном сервере".
    bool UseQuery = false;
    QString Where;
    bool OneServerChecked = false;
    bool OneServer = false;
    // Set when a source database could not be listed; the window shows it.
    QString ListError;

    // Prepares for the destination; true when a source table is selected,
    // or when no source database was remembered.
    bool SetDestTable(TXTable* table);
    TXTable* DestTable() const { return m_dest; }
    QString Caption() const;
    // Lists the tables of the database (once per database).
    void SetSourceAlias(const QString& alias);
    // The user chose a database.
    void SourceAliasChosen(const QString& alias);
    // Selects the source table of the destination's name; whether found.
    bool SelectMatchingSourceTable();
    // Reads the columns of the chosen table and pairs them by name.
    void SelectSrcTable(const QString& table);
    void ClearMapping();

    // The destination field d becomes current.
    void SelectDstField(int d);
    // The source field s picked for the current destination field: the pair
    // is made, or removed when it was that pair already.
    void SelectSrcField(int s);
    // Removes the pair of the current destination field.
    void RemoveCurrentPair();
    bool CanRun() const { return MappedCount > 0; }
    // Whether "Источник и приемник на одном сервере" may be set.
    bool OneServerEnabled() const;
    void SetUseQuery(bool on);
    void SetOneServer(bool on);
    // "Полей: N   Отмечено: M"; the source's is empty without columns.
    QString DestStatus() const;
    QString SourceStatus() const;

    // The query road's statement lines; empty when the road is not allowed.
    QStringList QuerySql() const;
    // Runs the copy. Answers false when the question about the old data was
    // cancelled (nothing copied); raises on failure.
    bool RunLoad(bool ask, bool clear, bool report);

private:
    TXTable* m_dest = nullptr;
    const TTblInfoBase* m_destInfo = nullptr;
    void RebuildMapping();
    QString QueryColumns(bool& allowed) const;
};

// Shows the loading window modally over a prepared load; true when it was
// closed by "&Выполнить". The window library lends it at start-up.
class ITblLoadWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно заполнения таблицы данными"); }
    virtual ~ITblLoadWindow() = default;
    virtual bool Execute(TTblLoad& load) = 0;
};

// Fills the data set's table from a source database: automatically (raises
// "Таблица-источник не найдена" when the source has no table of its name),
// else in the window. The table editor's "Загрузить данные..." and the batch
// operations call it; true when data were loaded.
bool LoadTableFromSource(TXTable* table, bool automatic, const QString& sourceAlias,
                         const TCallRestrCond* options);
inline bool RunTableLoading(TXTable* table, bool automatic, const QString& sourceAlias,
                            const TCallRestrCond* options)
{
    return LoadTableFromSource(table, automatic, sourceAlias, options);
}

// A read-only data set over a whole table of a database: the table file of
// a folder database (its values as texts), else "SELECT * FROM" the table.
class TLoadSourceTable : public TKQuery {
public:
    TLoadSourceTable(const QString& alias, const QString& table);
    const QString& TableName() const { return m_table; }

protected:
    void InternalOpen() override;

private:
    QString m_table;
};
