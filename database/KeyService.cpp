/*
 * Hands out integer keys from a configured range and fills or counts key fields in data sets.
 * GetNewKey is the centre: InitKeyService loads range, time-out and strategy into one shared
 * static object, SelectMaxInRange may supply a floor from the table itself, and then either the
 * counter row in ID_SRVC or the server's stored query is stepped. AssignNewKey draws one key for a
 * record, while TIdentity draws a block and serves it from memory. Keys that are drawn and not
 * used are not given back, so gaps in the numbering are normal.
 */
#include "database/KeyService.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "database/KQuery.h"
#include "database/SqlNames.h"
#include "database/MainConnection.h"
#include "database/Transaction.h"
#include "database/XTableRecord.h"
#include "platform/db/Database.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace {

enum class TStrategy { Table, Server };

struct TKeyService {
    bool Initialised = false;
    int RangeStart = 0;
    int RangeEnd = 2147483647;
    // In seconds. With 0, a held row ends the wait at the first failed attempt for which the clock
    // shows at least one millisecond.
    int TimeOut = 0;
    TStrategy Strategy = TStrategy::Table;
    // Built at the first server key and reused with new parameter values; ResetKeyService leaves
    // it in place.
    std::unique_ptr<TQuery> ServerQuery;
};

TKeyService& Service()
{
    static TKeyService service;
    return service;
}

const QString kLockConnection = QStringLiteral("TMP_LOCKOPER");
const QString kSystemDatabase = QStringLiteral("TALVEK");

// Pause between two attempts on a held counter row: long enough not to
// hammer the server, short beside any sensible time-out.
constexpr int kRetryPauseMs = 20;

// Lends the description another default for this one read. The description is reached by pointer
// and outlives the call, so its declared default is put back on success and on failure alike.
int ReadKeyParam(const QString& designation, const QString& defaultText)
{
    TDescript* d = KeyServiceDescript(designation);
    const QString declared = d->DefaultText;
    d->DefaultText = defaultText;
    int value = 0;
    try {
        ConfigDB().GetDescriptInteger(*d, value);
    } catch (...) {
        d->DefaultText = declared;
        throw;
    }
    d->DefaultText = declared;
    return value;
}

// The temporary connection, or null: the strategies then go on the named database.
TDatabase* LockConnection()
{
    try {
        return OpenTemporaryConnection(kLockConnection, kSystemDatabase, true, QString());
    } catch (const EDatabaseError&) {
        // A database error goes on to the caller; other exceptions of the framework become null,
        // which selects the fallback.
        throw;
    } catch (const Exception&) {
        return nullptr;
    }
}

// Compares as unsigned, so keys past 2147483647, stored as negative integers, still rank above the
// positive ones: -1 counts as 4294967295.
bool Above(int a, int b) { return quint32(a) > quint32(b); }

// Failures that another workstation can cause and a new attempt can cure. A key violation belongs
// here because two workstations may both find the counter row missing and both insert it; the
// loser then finds the row on its next round.
bool IsHeld(const EDatabaseError& e)
{
    return e.Kind() == TDbErrorKind::LockConflict || e.Kind() == TDbErrorKind::RecordChanged ||
           e.Kind() == TDbErrorKind::KeyViolation;
}

}  // namespace

// Steps the counter row by increment and returns the last key of the reserved block. With
// startValue 500, a row at 480 and increment 10, the row becomes 510 and the caller owns 501 to
// 510.
int NewKeyFromTable(int rangeStart, int rangeEnd, const QString& tableName, int startValue, int increment,
                    const QString& databaseName)
{
    const TKeyService& s = Service();
    // On a connection of its own the step is committed at once and stays, even if the caller later
    // rolls back; the row is also not held for the length of the caller's transaction.
    TDatabase* db = LockConnection();
    const QString dbName = db ? db->DatabaseName : databaseName;
    TDatabase* target = db ? db : TSession::Default().FindDatabase(dbName);
    const QString row = KeyRowName(tableName);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // A row held by another workstation answers at once with a lock
        // conflict; the row is locked from the select to the commit.
        TXTransaction tr(target);
        tr.Start();
        try {
            TKQuery q;
            q.DatabaseName = dbName;
            // The lock makes read and update one step: without it two workstations could read the
            // same ID_VALUE and return the same key.
            q.SetSQL(QStringLiteral("select ID_VALUE from ID_SRVC where upper(TABLENAME) = upper(:TABLENAME) with lock"));
            q.ParamByName(QStringLiteral("TABLENAME"))->SetTyped(ftString, row);
            q.Open();
            if (q.IsEmpty()) {
                TKQuery ins;
                ins.DatabaseName = dbName;
                ins.SetSQL(QStringLiteral("insert into ID_SRVC(TABLENAME, ID, ID_VALUE) values (:TABLENAME, :ID, :ID_VALUE)"));
                ins.ParamByName(QStringLiteral("TABLENAME"))->SetTyped(ftString, row);
                ins.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, rangeStart);
                ins.ParamByName(QStringLiteral("ID_VALUE"))->SetTyped(ftInteger, rangeStart);
                ins.ExecSQL();
                // No key is given here. Committing makes the row visible to others, and the next
                // round reads it under lock like an existing one.
                tr.Commit();
                continue;
            }
            const int v = q.Fields(0)->AsInteger();
            int n = startValue + increment;
            if (Above(v, startValue))
                n = v + increment;
            // Lifts a counter that lies below the range: with rangeStart 1000, row and startValue
            // 0 and increment 1, n goes from 1 to 1001.
            if (Above(rangeStart, n))
                n = rangeStart + increment;
            // The upper bound is exclusive: with rangeEnd 2000, 1999 passes and 2000 raises. The
            // outer handler rolls back, so the row keeps its old value.
            if (!Above(rangeEnd, n))
                throw Exception(QStringLiteral("Значение нового ID вышло за пределы диапазона. Обратитесь к системному администратору."));
            TKQuery upd;
            upd.DatabaseName = dbName;
            upd.SetSQL(QStringLiteral("update ID_SRVC set ID_VALUE = :ID_VALUE where upper(TABLENAME) = upper(:TABLENAME)"));
            upd.ParamByName(QStringLiteral("ID_VALUE"))->SetTyped(ftInteger, n);
            upd.ParamByName(QStringLiteral("TABLENAME"))->SetTyped(ftString, row);
            upd.ExecSQL();
            tr.Commit();
            return n;
        } catch (const EDatabaseError& e) {
            // Ends the failed transaction before the pause, so nothing stays locked while waiting;
            // the next round builds a new one.
            tr.Rollback();
            if (!IsHeld(e))
                throw;
            // The clock started before the first attempt, so the limit covers all rounds together,
            // not one.
            if (clock.elapsed() > qint64(s.TimeOut) * 1000)
                throw Exception(QStringLiteral("Истекло время ожидания освобождения ресурса."));
            QThread::msleep(kRetryPauseMs);
        } catch (...) {
            tr.Rollback();
            throw;
        }
    }
}

namespace {

// Leaves the stepping to the stored query and reads the result from NEW_ID. The parameter TABLEID
// carries the start value, and the table is named by the same "cid" row name as in the other
// strategy.
int NewKeyFromServer(int rangeStart, int rangeEnd, const QString& tableName, int startValue, int increment)
{
    TKeyService& s = Service();
    if (!s.ServerQuery) {
        s.ServerQuery = TService<IKeyServerQuery>::Get().OpenKeyQuery();
        // Done once, when the query is built. Without a temporary connection the query keeps the
        // database it came with.
        if (TDatabase* db = LockConnection())
            s.ServerQuery->DatabaseName = db->DatabaseName;
    }
    TQuery& q = *s.ServerQuery;
    q.ParamByName(QStringLiteral("DBEGIN"))->SetTyped(ftInteger, rangeStart);
    q.ParamByName(QStringLiteral("DEND"))->SetTyped(ftInteger, rangeEnd);
    q.ParamByName(QStringLiteral("DELTA"))->SetTyped(ftInteger, increment);
    q.ParamByName(QStringLiteral("TABLEID"))->SetTyped(ftInteger, startValue);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetTyped(ftString, KeyRowName(tableName));
    try {
        q.Open();
        const int key = q.FieldByName(QStringLiteral("NEW_ID"))->AsInteger();
        q.Close();
        return key;
    } catch (...) {
        // The query object is kept for the next key, so it must not stay open after a failure.
        q.Close();
        throw;
    }
}

}  // namespace

void InitKeyService()
{
    TKeyService& s = Service();
    if (s.Initialised)
        return;
    s.RangeStart = ReadKeyParam(QStringLiteral("cid_DBEGIN"), QStringLiteral("0"));
    s.RangeEnd = ReadKeyParam(QStringLiteral("cid_DEND"), QString::number(2147483647));
    const QString kind = GetTableDbmsName(nullptr, QString());
    if (kind == QLatin1String("STANDARD") || kind == QLatin1String("INTRBASE") || kind == QLatin1String("INTERBASE"))
        s.Strategy = TStrategy::Table;
    else if (kind == QLatin1String("MSSQL") || kind == QLatin1String("ORACLE"))
        s.Strategy = TStrategy::Server;
    else
        throw Exception(QStringLiteral("Неизвестный сервер БД"));
    s.TimeOut = ReadKeyParam(QStringLiteral("cfg_ID_TimeOut"), QStringLiteral("0"));
    // Set last: if a parameter cannot be read or the server kind is unknown, the next call starts
    // again from the beginning.
    s.Initialised = true;
}

void ResetKeyService()
{
    // The old values stay in place until the next InitKeyService overwrites them, so readers must
    // call that first.
    Service().Initialised = false;
}

void GetKeyRange(int& rangeStart, int& rangeEnd)
{
    InitKeyService();
    rangeStart = Service().RangeStart;
    rangeEnd = Service().RangeEnd;
}

QString KeyRowName(const QString& tableName)
{
    return QStringLiteral("cid") + tableName;
}

// Runs on the table's own database, so rows another transaction has not committed may not show in
// the maximum. Keys already handed out are covered by the counter, not by this query.
int SelectMaxInRange(int rangeStart, int rangeEnd, const QString& tableName, const QString& fieldName,
                     const QString& databaseName)
{
    TKQuery q;
    q.DatabaseName = databaseName;
    const QString column = SqlColumnName(fieldName);
    q.SetSQL(QStringLiteral("select max(") + column + QStringLiteral(") from ") + SqlIdentifier(tableName) +
             QStringLiteral(" where ") + column + QStringLiteral(" between ") + QString::number(rangeStart) +
             QStringLiteral(" and ") + QString::number(rangeEnd));
    q.Open();
    return q.Fields(0)->IsNull() ? 0 : q.Fields(0)->AsInteger();
}

int GetNewKey(const QString& tableName, const QString& databaseName, const QString& fieldName, bool checkLargest,
              int increment)
{
    InitKeyService();
    const TKeyService& s = Service();
    // The largest key guards against a counter that lags behind, for instance after rows were
    // loaded with their own keys. Without the check the counter alone decides above the start of
    // the range.
    const int start = checkLargest ? SelectMaxInRange(s.RangeStart, s.RangeEnd, tableName, fieldName, databaseName)
                                   : s.RangeStart;
    if (s.Strategy == TStrategy::Server)
        return NewKeyFromServer(s.RangeStart, s.RangeEnd, tableName, start, increment);
    return NewKeyFromTable(s.RangeStart, s.RangeEnd, tableName, start, increment, databaseName);
}

void AssignNewKey(IXTableRecord& table, const QString& fieldName)
{
    InitKeyService();
    TField* field = table.DataSet()->FieldByName(fieldName);
    // A key already present is kept, so a second call changes nothing. The method calls neither
    // Edit nor Post; both are left to the caller.
    if (!field->IsNull() && field->AsString() != QLatin1String("0"))
        return;
    const TTblInfoBase* inForce = table.GetTblInfo();
    // For a record that keeps its original description, the working description names the table to
    // count for, while the database still comes from the one in force.
    const TTblInfoBase* named = table.KeepsOriginalTblInfo() ? table.GetWorkingTblInfo() : inForce;
    field->SetAsInteger(GetNewKey(named->TableName, inForce->DbAlias, fieldName, true, 1));
}

bool IsKeyFieldAssignable(IXTableRecord& table, const QString& fieldName)
{
    const TTblField* f = table.GetTblInfo()->FindField(fieldName);
    return f && f->SubType != 15 && f->SubType != 17;
}

bool CheckKeyQuery(const QString& documentMode)
{
    if (GetTableDbmsName(nullptr, QString()) != QLatin1String("MSSQL"))
        return true;
    // A service that was never registered is treated like a missing query. The document mode
    // changes the wording of the message, not the result.
    IKeyServerQuery* queries = TService<IKeyServerQuery>::Find();
    if (queries && queries->HasKeyQuery())
        return true;
    ShowMessageBox(QStringLiteral("Нет запроса с псевдонимом GET_AND_INC.\n") +
                       (documentMode == QLatin1String("MOVIES")
                            ? QStringLiteral("Корректировка документа будет невозможна")
                            : QStringLiteral("Добавление документов будет невозможно")),
                   QString(), MB_ICONINFORMATION);
    return false;
}

// Fills nulls and leaves other values alone, zero included. With counter 5 and the values null,
// 30, null the records become 5, 30, 6 and counter ends at 7, ready for the caller's next data
// set.
void NumberEmptyFields(TDataSet& dataSet, const QString& fieldName, int& counter)
{
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        TField* f = dataSet.FieldByName(fieldName);
        if (!f->IsNull())
            continue;
        dataSet.Edit();
        f->SetAsInteger(counter++);
        dataSet.Post();
    }
}

void CopyFieldValues(TDataSet& dataSet, const QString& targetField, const QString& sourceField)
{
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        dataSet.Edit();
        dataSet.FieldByName(targetField)->SetValue(dataSet.FieldByName(sourceField)->Value());
        dataSet.Post();
    }
}

// Unlike NumberEmptyFields it counts zero as empty too. The cursor is left at the end of the data
// set.
int CountEmptyOrZero(TDataSet& dataSet, const QString& fieldName)
{
    int count = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        TField* f = dataSet.FieldByName(fieldName);
        if (f->IsNull() || f->AsInteger() == 0)
            ++count;
    }
    return count;
}

namespace IDENTITY_SERVICE {

TIdentity::TIdentity(const QString& tableName, const QString& databaseName, int blockSize, const QString& fieldName)
    : m_database(databaseName), m_table(tableName), m_field(fieldName), m_blockSize(blockSize)
{
}

// An unchanged target keeps the rest of its block. A new one drops it, and the two equal zeros
// make the next NextKey draw a fresh block.
void TIdentity::SetTarget(const QString& tableName, const QString& databaseName, const QString& fieldName)
{
    if (tableName == m_table && databaseName == m_database && fieldName == m_field)
        return;
    m_current = m_blockEnd = 0;
    m_table = tableName;
    m_database = databaseName;
    m_field = fieldName;
}

// GetNewKey returns the block's last key, so the first is computed back from it: block size 10 and
// result 510 give 501, then 502 up to 510 from memory, and then a new draw. If the draw raises,
// both counters keep their values.
int TIdentity::NextKey()
{
    int key;
    if (m_current == m_blockEnd) {
        m_blockEnd = GetNewKey(m_table, m_database, m_field, m_checkLargest != 0, m_blockSize);
        key = m_blockSize > 0 ? m_blockEnd + 1 - m_blockSize : m_blockEnd;
    } else {
        key = m_current + 1;
    }
    m_current = key;
    return key;
}

}  // namespace IDENTITY_SERVICE
