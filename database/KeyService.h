#pragma once
// New integer keys of configuration and business tables: drawn from the
// configured range, above the largest key present when asked, through the
// counter table "ID_SRVC" (local and InterBase databases) or the server's
// stored query "GET_AND_INC" (MS SQL Server, Oracle), on the temporary
// connection "TMP_LOCKOPER" apart from the caller's transaction.
#include "common/Service.h"

#include <QString>
#include <QVariantList>

#include <memory>

class IXTableRecord;
class TDataSet;
class TQuery;

// The stored query "GET_AND_INC" of the query catalogue, which comes later
// and lends it at start-up.
class IKeyServerQuery {
public:
    static QString ServiceName() { return QStringLiteral("Запрос выдачи ключей GET_AND_INC"); }
    virtual ~IKeyServerQuery() = default;
    // A new query of the catalogue's "GET_AND_INC"; raises when there is none.
    virtual std::unique_ptr<TQuery> OpenKeyQuery() = 0;
    // Whether the catalogue holds the description "GET_AND_INC".
    virtual bool HasKeyQuery() = 0;
};

// Reads the range, the time-out and the strategy once; nothing when done.
void InitKeyService();
// Forgets them: the database settings window calls it when it closes.
void ResetKeyService();
void GetKeyRange(int& rangeStart, int& rangeEnd);
// The row of the counter table that serves a table: "cid" + the table name.
QString KeyRowName(const QString& tableName);

// Reserves `increment` keys at once and gives the last of them.
int GetNewKey(const QString& tableName, const QString& databaseName, const QString& fieldName, bool checkLargest,
              int increment);
// The counter-table strategy: the key after the larger of startValue and the
// row's last key, with the row created at rangeStart when missing.
int NewKeyFromTable(int rangeStart, int rangeEnd, const QString& tableName, int startValue, int increment,
                    const QString& databaseName);
// Fills the key field of the current record when it holds null or "0".
void AssignNewKey(IXTableRecord& table, const QString& fieldName);
// Largest value of the field within the range; 0 when there is none.
int SelectMaxInRange(int rangeStart, int rangeEnd, const QString& tableName, const QString& fieldName,
                     const QString& databaseName);
// The description has that field and it is no auto-increment field.
bool IsKeyFieldAssignable(IXTableRecord& table, const QString& fieldName);
// False, after a message, when the server strategy lacks its query.
bool CheckKeyQuery(const QString& documentMode);

// Loops over a data set, each from the first record to the end.
void NumberEmptyFields(TDataSet& dataSet, const QString& fieldName, int& counter);
void CopyFieldValues(TDataSet& dataSet, const QString& targetField, const QString& sourceField);
int CountEmptyOrZero(TDataSet& dataSet, const QString& fieldName);

namespace IDENTITY_SERVICE {

// Draws keys in blocks and hands them out one by one.
class TIdentity {
public:
    TIdentity() = default;
    TIdentity(const QString& tableName, const QString& databaseName, int blockSize, const QString& fieldName);

    void SetTarget(const QString& tableName, const QString& databaseName, const QString& fieldName);
    int NextKey();
    int GetCurrent() const { return m_current; }

private:
    int m_current = 0;
    int m_blockEnd = 0;
    QString m_database;
    QString m_table;
    QString m_field;
    int m_blockSize = 1;
    int m_checkLargest = 1;
};

}  // namespace IDENTITY_SERVICE
