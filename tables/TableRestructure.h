#pragma once
// Bringing the physical table of a described data set into line with its
// description: the check whether it must be created or rebuilt, and the
// rebuild that sets the rows aside in a temporary table, creates the table
// anew and carries the rows back.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <vector>

class TCallRestrCond;
class TXTable;

// The automatic rebuild's lists: the destination fields (the description's
// physical names), the source columns on the server, the source table and
// for each destination field the source column of the same name (compared
// without regard to case) or -1, with each source column's usage count.
class TTblRestruct {
public:
    // False when the server's table list cannot be read.
    bool Prepare(TXTable& table, int tempAnswer);
    // Pairs the lists by name; the table editor's dialog does the same.
    void MapByName();
    // The restructure dialog's pairing: every destination field, from the
    // last, takes the last source column of its name; then, while both
    // lists have room, an unpaired field takes the last unused column named
    // as its alias (a renamed field finds its old column).
    void MapByNameThenAlias(const QStringList& destAliases);
    int MappedCount() const;
    // Source columns taken by at least one destination field.
    int UsedSourceCount() const;

    // The restructure dialog's steps. The tables of the data set's database
    // (empty when the server cannot list them); the old table looked for
    // first: the temporary table of an earlier run for mode 6, else the
    // table itself.
    static QStringList TableNames(TXTable& table);
    static QString WantedName(TXTable& table, int mode);
    // The old table's columns as the source list, the mapping cleared;
    // raises the server's error (the list then stays as far as it got).
    void ReadSource(TXTable& table, const QString& oldName);
    void ClearMap();
    // Pairs the field with the column; its own column again only unpairs.
    void Pair(int dest, int source);
    void Unpair(int dest);

    QStringList DestFields;
    QStringList SourceFields;
    QString SourceTable;
    std::vector<int> FieldMap;
    std::vector<int> SourceUsage;
};

// The restructure dialog of the table editor, lent by its window library.
class ITableRestructDialog {
public:
    static QString ServiceName() { return QStringLiteral("Диалог изменения структуры таблицы"); }
    static constexpr bool Optional = true;
    virtual ~ITableRestructDialog() = default;
    // False when it could not be prepared; else whether it closed with OK.
    virtual bool Run(TXTable& table, bool versionWarning, int tempAnswer) = 0;
};

// True when the table was created or rebuilt; raises on refusal.
bool CheckTableStructure(TXTable& table, TCallRestrCond* options);
bool RunTableRestructure(TXTable& table, TCallRestrCond* options, bool automatic, bool versionWarning,
                         int tempAnswer);
// The rebuild proper; raises on failure. The source table is dropped only
// when the new table holds every row of it.
void RestructureTableData(TXTable& table, TCallRestrCond* options, const QStringList& destFields,
                          const QStringList& sourceFields, QString sourceName, const std::vector<int>& fieldMap,
                          bool moveData, int tempAnswer, bool interactive);
void CheckAllSourceFieldsUsed(const QStringList& sourceFields, const std::vector<int>& usage, bool ask);
void ResetTableServerObject(TXTable& table);
