#pragma once
// The batch table operations of one database: create the missing tables,
// restructure, rebuild the indexes, load data and re-create the server
// objects, each failure a line of the error list shown at the end.
#include "tables/TblMan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TCallRestrCond;
class TXTable;

// Operation kinds; the number is the bit of the operation set.
enum : int { boCreate = 0, boRestruct = 1, boReindex = 2, boLoad = 3, boServerObjects = 4 };
QString BatchOperationName(int kind);
bool HasBatchOperation(std::uint8_t operations, int kind);

// A table of the batch: its list text and its catalogue entry.
struct TBatchTable {
    QString Text;
    TTblItemPtr Item;
};
using TBatchTableList = std::vector<TBatchTable>;

// A server object of the "proc.dat" catalogue: name, database, CREATE text.
struct TBatchObject {
    QString Name;
    QString DbAlias;
    QString Text;
};
using TBatchObjectList = std::vector<TBatchObject>;

struct TBatchRequest {
    TXTable* Table = nullptr;  // the work data set
    std::uint8_t Operations = 0;
    QString Alias;
    TBatchTableList Tables;
    TBatchObjectList Objects;
    TCallRestrCond* Options = nullptr;
    // The catalogue the descriptions are read from again; the program's when null.
    TTblMan* Catalogue = nullptr;
    // The version the restructuring stamps on the database ("10.86"); the
    // program's when empty.
    QString VersionText;
    // The database's two version marks; the configuration parameters' when empty.
    std::function<int(int record)> ReadMark;
    std::function<void(int version, int record)> WriteMark;
};

// The kind of a database: 7 Oracle, 3 MS SQL Server, 4 InterBase. Raises for
// local tables and for an unknown kind.
int BatchServerKind(const QString& dbmsName);

// The total of errors, -1 when the server kind has no server object.
int RunBatchOperations(TBatchRequest& request);

// The items of the list whose description is of the server kind and whose
// trimmed database alias is the alias in any letter case.
void SelectTablesOfAlias(TBatchTableList& work, const TBatchTableList& tables, int serverKind,
                         const QString& alias);
// Reports and removes every automatically created table that shares its
// physical name; answers the number of such tables.
int CheckDuplicateTableNames(QStringList& errors, TBatchTableList& work, QString& summary);
