/*
 * Finds the number counter that applies to a type, date and branch, and moves it when a document
 * number is stored. LoadNumberingCounter leaves the chosen row's key, branch and values in the
 * TReeInfo record, and SaveNumberingCounter picks UPDATE or INSERT by that key, so a load must
 * come before a save. StoreLastDocNumber runs the whole sequence in one transaction: load, lock,
 * load again, compare the date with the period, save, and update the type's row where that
 * applies.
 */
#include "documents/NumberingCounters.h"

#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/Service.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "documents/DocNumbering.h"
#include "platform/db/Database.h"
#include "documents/SqlNames.h"
#include "filters/CondText.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

TNumberingChanged OnNumberingChanged;

namespace {

std::function<int()> g_branchSource;

// The physical names of the counter table's columns.
struct TCounterTable {
    std::shared_ptr<TTblInfo> Info;
    QString Table, Id, Tip, Start, Pos, Date, Time, CodF;

    TCounterTable() : Info(GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK_NUM")))
    {
        Table = Info->TableName;
        Id = Column("ID");
        Tip = Column("TIP");
        Start = Column("N_START");
        Pos = Column("N_POS");
        Date = Column("N_DATE");
        Time = Column("N_TIME");
        CodF = Column("COD_F");
    }
    QString Column(const char* alias) const { return TSqlNames(*Info).Column(alias); }
};

// Opens the type's rows with the newest date first. LoadNumberingCounter depends on that order: it
// takes the first row that fits, and the first own date as the latest one.
void OpenCounterRows(TKQuery& query, const TCounterTable& t, int docType)
{
    query.DatabaseName = t.Info->DbAlias;
    query.SetSQL(QStringList{QStringLiteral("SELECT %1,%2,%3,%4,%5,%6").arg(t.Id, t.Start, t.Pos, t.Date, t.Time, t.CodF),
                             QStringLiteral(" FROM ") + t.Table, QStringLiteral(" WHERE ") + t.Tip + QStringLiteral("=:tip"),
                             QStringLiteral(" ORDER BY ") + t.Date + QStringLiteral(" DESC")});
    query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, docType);
    query.Open();
}

}  // namespace

int OwnBranchCode()
{
    if (g_branchSource)
        return g_branchSource();
    IConfigOperator* op = TService<IConfigOperator>::Find();
    if (!op || !op->BranchAccessEnabled())
        return 0;
    int code = 0;
    return ConfigDB().GetInteger(QStringLiteral("kfg_self"), code, 1) ? code : 0;
}

void SetOwnBranchSource(std::function<int()> source)
{
    g_branchSource = std::move(source);
}

void NotifyNumberingChanged(int docType)
{
    if (OnNumberingChanged)
        OnNumberingChanged(docType);
}

// Copies the first fitting row into info. If none fits, CounterId stays 0 and info keeps the state
// the caller brought, with N_START at most cut to the column's width, so a later save inserts a
// new row.
void LoadNumberingCounter(TReeInfo& info, const TNullDate& date)
{
    // At least 1 after a load, since GetNewDocDate takes 0 as the sign that none has been made
    // yet.
    info.MaxNumberLength = 1;
    info.CounterId = 0;
    info.CounterBranch = 0;
    info.LatestCounterDate.Clear();
    const int own = OwnBranchCode();
    const TCounterTable t;

    TKQuery query;
    OpenCounterRows(query, t, info.TIP);
    const TField* start = query.FieldByName(t.Start);
    if (start->Size() > 1) {
        info.MaxNumberLength = start->Size();
        info.N_START = TrimTextRight(info.N_START.left(info.MaxNumberLength));
    }
    // A type without rows gets one from the state in info, marked '*' for all branches. A blank
    // number or date gives nothing to start from, so no row is made.
    if (query.IsEmpty() && !info.N_START.isEmpty() && !info.N_DATE.IsNull()) {
        query.Close();
        TKQuery insert;
        insert.DatabaseName = t.Info->DbAlias;
        insert.SetSQL(QStringList{QStringLiteral("INSERT INTO ") + t.Table,
                                  QStringLiteral("(%1,%2,%3,%4,%5,%6)").arg(t.Tip, t.Start, t.Pos, t.Date, t.Time, t.CodF),
                                  QStringLiteral("VALUES (:tip,:n_start,:n_pos,:n_date,:n_time,'*')")});
        insert.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, info.TIP);
        insert.ParamByName(QStringLiteral("n_start"))->SetTyped(ftString, info.N_START);
        insert.ParamByName(QStringLiteral("n_pos"))->SetTyped(ftInteger, info.N_POS);
        SetParamDate(insert.ParamByName(QStringLiteral("n_date")), info.N_DATE);
        insert.ParamByName(QStringLiteral("n_time"))->SetTyped(ftString, info.N_TIME);
        insert.ExecSQL();
        query.Open();
    }
    const QString ownText = QString::number(own);
    for (query.First(); !query.Eof(); query.Next()) {
        const TNullDate rowDate = FieldAsDate(query.FieldByName(t.Date));
        const QString rowTime = query.FieldByName(t.Time)->AsString();
        const QString rowBranch = query.FieldByName(t.CodF)->AsString().trimmed();
        bool mine = rowBranch == u"*" || rowBranch == ownText;
        // Taken before the period test, so it is the newest own date even when the chosen row is
        // older. StoreLastDocNumber uses it to recognise a write into a past period.
        if (mine && info.LatestCounterDate.IsNull())
            info.LatestCounterDate = rowDate;
        const QChar letter = NumberingLetter(rowTime);
        // Without a date, or when the row's numbering has no period, the row's date plays no part
        // and the first own row is taken.
        if (date.IsNull() || !HasNumberingPeriod(letter)) {
            if (mine)
                info.CounterId = query.FieldByName(t.Id)->AsInteger();
        } else {
            TNullDate first, end;
            QString text;
            GetNumberingPeriod(letter, rowDate, first, end, text);
            // The end is exclusive: with a period from 1 March to 1 April, 31 March fits and 1
            // April does not.
            if (first <= date && date < end) {
                // Another branch's row for the same period makes a later insert carry the own
                // branch code instead of '*'.
                if (mine)
                    info.CounterId = query.FieldByName(t.Id)->AsInteger();
                else
                    info.CounterBranch = own;
            } else {
                mine = false;
            }
        }
        if (mine) {
            info.N_START = TrimTextRight(query.FieldByName(t.Start)->AsString());
            info.N_POS = query.FieldByName(t.Pos)->AsInteger();
            info.N_DATE = rowDate;
            info.N_TIME = rowTime;
            if (rowBranch != u"*")
                info.CounterBranch = own;
            break;
        }
    }
}

// The date column takes the date argument, while info.N_DATE keeps what was loaded. An error is
// shown and not raised again, so the caller must test the result and roll back itself.
bool SaveNumberingCounter(TReeInfo& info, const TNullDate& date)
{
    const TCounterTable t;
    try {
        TKQuery query;
        query.DatabaseName = t.Info->DbAlias;
        const bool insert = info.CounterId <= 0;
        if (insert) {
            QString text = QStringLiteral("INSERT INTO %1(%2,%3,%4,%5,%6,%7) VALUES (:n_start,:n_pos,:n_date,:n_time,:codf,:tip)")
                               .arg(t.Table, t.Start, t.Pos, t.Date, t.Time, t.CodF, t.Tip);
            // Keep the new row's key, or the next write inserts a second row.
            if (t.Info->ServerType == stInterbase)
                text += QStringLiteral(" RETURNING ") + t.Id;
            query.SetSQL(text);
            query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, info.TIP);
            query.ParamByName(QStringLiteral("codf"))
                ->SetTyped(ftString, info.CounterBranch == 0 ? QStringLiteral("*") : QString::number(info.CounterBranch));
            query.ParamByName(QStringLiteral("n_time"))->SetTyped(ftString, info.N_TIME);
        } else {
            query.SetSQL(QStringLiteral("UPDATE %1 SET %2 = :n_start, %3 = :n_pos, %4 = :n_date WHERE %5 = :ids")
                             .arg(t.Table, t.Start, t.Pos, t.Date, t.Id));
            query.ParamByName(QStringLiteral("ids"))->SetTyped(ftInteger, info.CounterId);
        }
        query.ParamByName(QStringLiteral("n_start"))->SetTyped(ftString, info.N_START);
        query.ParamByName(QStringLiteral("n_pos"))->SetTyped(ftInteger, info.N_POS);
        SetParamDate(query.ParamByName(QStringLiteral("n_date")), date);
        // INSERT with RETURNING yields a row, so it is opened like a SELECT to fetch the ID. On
        // other servers CounterId stays as it was.
        if (insert && t.Info->ServerType == stInterbase) {
            query.Open();
            info.CounterId = query.FieldByName(t.Id)->AsInteger();
        } else {
            query.ExecSQL();
        }
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

bool IsInNumberingPeriod(const TReeInfo& info, const TNullDate& date)
{
    const QChar letter = NumberingLetter(info.N_TIME);
    if (!HasNumberingPeriod(letter) || info.N_DATE.IsNull())
        return true;
    TNullDate first, end;
    QString text;
    GetNumberingPeriod(letter, info.N_DATE, first, end, text);
    return first <= date && date < end;
}

TNullDate GetNewDocDate(TReeInfo& info)
{
    // NEWDATE "1" starts the document at the counter's date. The empty date asks for the newest
    // own row; a counter without a date falls back to today.
    if (info.NEWDATE == u"1") {
        if (info.MaxNumberLength == 0)
            LoadNumberingCounter(info, TNullDate());
        if (!info.N_DATE.IsNull())
            return info.N_DATE;
    }
    TNullDate today;
    today.SetToday();
    return today;
}

// Database errors are not caught here: they must reach StoreLastDocNumber, whose handler rolls the
// counter row back together with this one.
int UpdateDocTypeRow(const TReeInfo& info, int docType, const TNullDate& date)
{
    // The catalogue's description: the same columns as a private copy read
    // from the DAT file, without reading it for every stored number.
    const std::shared_ptr<TTblInfo> shared = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
    const TTblInfo& description = *shared;
    const TSqlNames names(description);
    TKQuery query;
    query.DatabaseName = description.DbAlias;
    query.SetSQL(QStringLiteral("UPDATE %1 SET %2 = :n_start, %3 = :n_pos, %4 = :n_date WHERE %5 = :tip")
                     .arg(description.TableName, names.Column("N_START"), names.Column("N_POS"),
                          names.Column("N_DATE"), names.Column("TIP")));
    query.ParamByName(QStringLiteral("n_start"))->SetTyped(ftString, info.N_START);
    query.ParamByName(QStringLiteral("n_pos"))->SetTyped(ftInteger, info.N_POS);
    SetParamDate(query.ParamByName(QStringLiteral("n_date")), date);
    query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, docType);
    query.ExecSQL();
    return query.RowsAffected();
}

// Holds the counter row in force until the transaction ends, so that no
// other user reads the same last number meanwhile.
void LockCounterRow(const TReeInfo& info)
{
    if (info.CounterId <= 0)
        return;
    const TCounterTable t;
    if (t.Info->ServerType != stInterbase)
        return;
    TKQuery lock;
    lock.DatabaseName = t.Info->DbAlias;
    lock.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :ids WITH LOCK").arg(t.Id, t.Table));
    lock.ParamByName(QStringLiteral("ids"))->SetTyped(ftInteger, info.CounterId);
    lock.Open();
}

TDatabase* CounterDatabase()
{
    const TCounterTable t;
    return TSession::Default().FindDatabase(t.Info->DbAlias);
}

int StoreLastDocNumber(int docType, const TNullDate& date, const QString& number)
{
    TReeInfo info;
    int code = docType;
    if (code == 0 || !ReadDocType(code, 1, info))
        return -1;
    TDatabase* db = CounterDatabase();
    // A transaction the caller has already begun is joined, and its commit or rollback is left to
    // the caller.
    const bool ownTransaction = db && !db->InTransaction();
    if (ownTransaction)
        db->StartTransaction();
    int result = 1;
    try {
        LoadNumberingCounter(info, date);
        // The first load finds the row to lock. Another user may have moved the number before the
        // lock was granted, so the values are loaded again under it.
        if (info.CounterId > 0) {
            LockCounterRow(info);
            LoadNumberingCounter(info, date);
        }
        // A counter kept for one branch must not overwrite the type's row, which has no branch of
        // its own.
        bool typeRowToo = info.CounterBranch == 0;
        TNullDate first, end;
        QString text;
        const QChar letter = NumberingLetter(info.N_TIME);
        // Example with monthly periods: info holds 10 March and the date is 2 April. No row covers
        // April, so CounterId is 0; the end, 1 April, has been reached, the result is 2 and the
        // save inserts a row. A February date without a row of its own gives 0.
        if (HasNumberingPeriod(letter) && !info.N_DATE.IsNull()) {
            GetNumberingPeriod(letter, info.N_DATE, first, end, text);
            if (date < first)
                result = 0;
            else if (date >= end)
                result = 2;
            // A counter dated past this period's end exists, so the number belongs to an older
            // period and must not set the type's row back.
            if (!info.LatestCounterDate.IsNull() && info.LatestCounterDate > end)
                typeRowToo = false;
        }
        if (result > 0) {
            info.N_START = number;
            // The save has swallowed its exception, so the handler below would not see the failure
            // and the rollback is made here.
            if (!SaveNumberingCounter(info, date)) {
                if (ownTransaction)
                    db->Rollback();
                return -1;
            }
            if (typeRowToo)
                UpdateDocTypeRow(info, docType, date);
        }
        // Result 0 commits as well, because the load may have inserted the type's first row.
        if (ownTransaction)
            db->Commit();
    } catch (const std::exception& e) {
        // The counter row and the type row go together or not at all.
        if (ownTransaction && db->InTransaction())
            db->Rollback();
        ShowExceptionMessage(&e);
        return -1;
    }
    // With an own transaction the listeners are called after the commit; in a joined one the
    // caller has still to commit.
    if (result > 0)
        NotifyNumberingChanged(info.TIP);
    return result;
}
