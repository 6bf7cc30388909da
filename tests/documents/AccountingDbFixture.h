/*
 * Builds a small accounting database for each test and points the program's process-wide state at
 * it. The base fixture creates the tables, describes the same tables in a catalogue file and then
 * clears the calendar and rate caches, so lookups by table alias reach this database; its
 * destructor takes all of that down again. User, settings, field kinds and message boxes are
 * answered by member objects lent through service scopes. A derived fixture adds rows of one
 * document and a grid over them, to drive the month-change action and compare the stored rows
 * afterwards.
 */
#pragma once
// The accounting tables on a real embedded Firebird: the holiday calendar,
// rates, currencies, personnel, document types, route tasks and settings,
// contracts and one document register; their descriptions in a table
// catalogue made in a temporary folder.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"
#include "LookupsFixture.h"

#include "database/RecordSql.h"
#include "documents/Calendar.h"
#include "documents/CurrencyRates.h"
#include "documents/GmRasActions.h"
#include "common/FieldAccess.h"
#include "database/KQuery.h"
#include "screenforms/PlaceControls.h"
#include "tables/XTable.h"

namespace accounting {

using lookups::Describe;

// The members are built before the constructor body and destroyed after the destructor body, so
// the database, the folder and the lent services exist during the whole set-up and tear-down.
class AccountingDb : public testing::Test {
protected:
    AccountingDb()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), Dir.path() + '/');
        const QString db = Db.Alias;
        Db.Exec("CREATE TABLE KALEND (ID INTEGER NOT NULL PRIMARY KEY, DT VARCHAR(10), PR_PR INTEGER, "
                "DATE_N DATE, DATE_K DATE)");
        Db.Exec("CREATE TABLE SPR_CURS (KOD VARCHAR(3) NOT NULL, DATA DATE NOT NULL, KURS DOUBLE PRECISION, "
                "PRIMARY KEY (KOD, DATA))");
        Db.Exec("CREATE TABLE SPR_COD (KOD CHAR(3) NOT NULL PRIMARY KEY, VALUTA VARCHAR(10), VAL_NAME VARCHAR(30), "
                "GENDER VARCHAR(1), ROU_VAL INTEGER, VAL_NAME1 VARCHAR(20), VAL_NAME2 VARCHAR(20))");
        Db.Exec("CREATE TABLE KADRY (TAB_N CHAR(5) NOT NULL PRIMARY KEY, FAMALY VARCHAR(30), X_BRANCH_OFFICE INTEGER)");
        Db.Exec("CREATE TABLE SPR_DOK (TIP INTEGER NOT NULL PRIMARY KEY, NAME_D VARCHAR(40), IS_DOK_IN_LIST INTEGER)");
        Db.Exec("CREATE TABLE ORG_TASKS (ID INTEGER NOT NULL PRIMARY KEY, TYP_D INTEGER, DOC_ID INTEGER, "
                "ID_MR INTEGER, MR_STEP_NUM INTEGER, LOGIN_EX VARCHAR(30), ID_STATE INTEGER)");
        Db.Exec("CREATE TABLE MR_SHABL (ID_MR INTEGER NOT NULL, NE INTEGER NOT NULL, MR_STEP_TYPE INTEGER, "
                "PRIMARY KEY (ID_MR, NE))");
        // VALUE is a reserved word in Firebird, so the column name has to stay quoted.
        Db.Exec("CREATE TABLE MR_CONFIG (PARAM VARCHAR(30) NOT NULL PRIMARY KEY, \"VALUE\" INTEGER)");
        Db.Exec("CREATE TABLE ORG_EXECUTORS (ID INTEGER NOT NULL PRIMARY KEY, LOGIN_EX VARCHAR(30), ID_ORG INTEGER)");
        Db.Exec("CREATE TABLE G_DOG (ID INTEGER NOT NULL PRIMARY KEY, DATA_D DATE)");
        Db.Exec("CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, TIP INTEGER, GM_RAS VARCHAR(6))");

        TTblInfo kalend, rates, codes, kadry, types, tasks, steps, config, executors, contracts, docs;
        Describe(kalend, "KALEND", db, {{"ID", 4}, {"DT", 1, 10}, {"PR_PR", 4}, {"DATE_N", 2}, {"DATE_K", 2}});
        Describe(rates, "SPR_CURS", db, {{"KOD", 1, 3}, {"DATA", 2}, {"KURS", 0}});
        // A rate is identified by code and date together, so the index takes both fields. The
        // index search on a local table needs exactly KOD;DATA and raises an error without it.
        rates.Indexes.GetItem(0)->KeyFields = QStringLiteral("KOD;DATA");
        Describe(codes, "SPR_COD", db,
                 {{"KOD", 1, 3}, {"VALUTA", 1, 10}, {"VAL_NAME", 1, 30}, {"GENDER", 1, 1}, {"ROU_VAL", 4},
                  {"VAL_NAME1", 1, 20}, {"VAL_NAME2", 1, 20}});
        Describe(kadry, "KADRY", db, {{"TAB_N", 1, 5}, {"FAMALY", 1, 30}, {"X_BRANCH_OFFICE", 4}});
        // One entry per line, code and text parted by a tab. The codes differ in letter case and
        // the last entry has no tab, so the list tests can show that case is ignored and that an
        // entry without a tab decodes to nothing.
        kadry.Fields.GetItem(1)->ValueList = QStringLiteral("И\tИванов\nп\tПетров\nбез табуляции");
        Describe(types, "SPR_DOK", db, {{"TIP", 4}, {"NAME_D", 1, 40}, {"IS_DOK_IN_LIST", 4}});
        Describe(tasks, "ORG_TASKS", db,
                 {{"ID", 4}, {"TYP_D", 4}, {"DOC_ID", 4}, {"ID_MR", 4}, {"MR_STEP_NUM", 4}, {"LOGIN_EX", 1, 30},
                  {"ID_STATE", 4}});
        Describe(steps, "MR_SHABL", db, {{"ID_MR", 4}, {"NE", 4}, {"MR_STEP_TYPE", 4}});
        Describe(config, "MR_CONFIG", db, {{"PARAM", 1, 30}, {"VALUE", 4}});
        Describe(executors, "ORG_EXECUTORS", db, {{"ID", 4}, {"LOGIN_EX", 1, 30}, {"ID_ORG", 4}});
        Describe(contracts, "G_DOG", db, {{"ID", 4, 0, "DOC@ID"}, {"DATA_D", 2, 0, "DOC@DATA_D"}});
        Describe(docs, "DOCS", db, {{"ID", 4, 0, "DOC@ID"}, {"TIP", 4, 0, "DOC@TYP_D"}, {"GM_RAS", 1, 6}});
        const QString tbl = Dir.filePath(QStringLiteral("TBLMAN.DAT"));
        LoadTableCatalogue(tbl,
                           {&kalend, &rates, &codes, &kadry, &types, &tasks, &steps, &config, &executors, &contracts, &docs});
        TBranchData::Install(false);
        // The calendar and the rates are shared by the whole process; without clearing them a test
        // could be answered from rows of the previous test's database.
        KalendMaster().Clear();
        KursAgent().Reset();
    }
    // Runs while Db and Dir still exist, so the caches and the table manager let go of their
    // tables before the database goes. The logon map, made first, is freed last.
    ~AccountingDb() override
    {
        KalendMaster().Clear();
        KursAgent().Reset();
        TBranchData::Install(false);
        SetCurrentBranchCode(QString());
        FreeGlobalTblMan();
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString());
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // Adds a calendar row. dt is "dd.mm" for a day of every year or "dd.mm.yyyy" for a single
    // date; from and to bound the validity, and nullptr leaves that side open. Holiday("01.06", 0,
    // "2010-01-01") stores DATE_N 2010-01-01 and DATE_K NULL.
    void Holiday(const char* dt, int kind, const char* from = nullptr, const char* to = nullptr)
    {
        // NULL must go into the statement bare, while a date needs its quotes.
        auto date = [](const char* d) { return d ? QStringLiteral("'%1'").arg(QString::fromLatin1(d)) : QStringLiteral("NULL"); };
        Db.Exec(QStringLiteral("INSERT INTO KALEND VALUES (%1, '%2', %3, %4, %5)")
                    .arg(++m_holidays)
                    .arg(QString::fromLatin1(dt))
                    .arg(kind)
                    .arg(date(from), date(to)));
        // Drops the rows already held, so that the new one takes part in the next count.
        KalendMaster().Clear();
    }

    TFbTestDatabase Db{QStringLiteral("ACCDB")};
    QTemporaryDir Dir;
    class TKinds : public ITblFieldKinds {
    public:
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } Kinds;
    // Each scope is declared after the object it lends, so it ends before that object is
    // destroyed.
    TServiceScope<ITblFieldKinds> KindsScope{&Kinds};
    lookups::TConfig Config;
    TServiceScope<IConfigParams> ConfigScope{&Config};
    TCheckedUsers Users;
    TServiceScope<ILogonUsers> UsersScope{&Users};
    class TLogin : public ICurrentLogin {
    public:
        QString Login() override { return Name; }
        // Read again at each Login call, so a test can change the user halfway through.
        QString Name = QStringLiteral("ivanov");
    } CurrentUser;
    TServiceScope<ICurrentLogin> LoginScope{&CurrentUser};
    QStringList Requests;
    // Answers OK at once, so no test waits for a window; a test that expects silence checks that
    // Requests is empty.
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest& r) {
        Requests << r.text;
        return IDOK;
    }};

private:
    // Gives the IDs 1, 2, 3 and so on; a row inserted by hand needs an ID well clear of these.
    int m_holidays = 0;
};

// The document's rows in a grid bound to "GRIDS@TEMPTABLE".
class GmRas : public AccountingDb {
protected:
    // The least a place's control needs to be taken for a grid: it is always active and hands out
    // Rows, which must be set before an action runs.
    class TGrid : public IMestoControl, public IMasGridControl {
    public:
        qintptr RefreshFromPlace() override { return 0; }
        void NotifyPlaceChanged(const QString&) override {}
        TXTable* Table() const override { return Rows; }
        bool Active() const override { return true; }
        TXTable* Rows = nullptr;
    };
    GmRas()
    {
        const char* months[] = {"200901", "200812", "200901", "200903", "200902"};
        // Documents 101 to 105, one month each. The old month 200901 stands at 101 and 103, with
        // another month between them, so a change has to skip rows and not just stop at the first
        // mismatch.
        for (int i = 0; i < 5; ++i)
            Db.Exec(QStringLiteral("INSERT INTO DOCS VALUES (%1, 5, '%2')").arg(101 + i).arg(QString::fromLatin1(months[i])));
        Rows.SetTableAlias("DOCS");
        Rows.Open();
        Grid.Rows = &Rows;
        TMesto* place = Places.AddMesto(MakeRef<TMesto>(
            TMName(QStringLiteral("TEMPTABLE"), QStringLiteral("GRIDS"), QString(), QString(), QString(), QString(),
                   QString()),
            0));
        place->Control = &Grid;
    }
    // The place holds a bare pointer to Grid, so it is unhooked while both still exist.
    ~GmRas() override { Places.FindMesto(QStringLiteral("GRIDS@TEMPTABLE"))->Control = nullptr; }

    // Plays one edit of the month: info is made with the old value and then given the new one, so
    // the action sees both. The caller reads from the returned info whether the edit applies and
    // which value remains.
    TValidInfo Change(const char* from, const char* to, int answer)
    {
        Answer = answer;
        TValidInfo info{TMValue(QString::fromLatin1(from))};
        info.Value = TMValue(QString::fromLatin1(to));
        TGm_rasValidaction(nullptr, &info, nullptr, &Places);
        return info;
    }
    // Asks the database with a query of its own instead of reading the grid, so it shows what was
    // really stored, in the order of documents 101 to 105.
    QString Stored()
    {
        QStringList months;
        TKQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(QStringLiteral("SELECT GM_RAS FROM DOCS ORDER BY ID"));
        for (q.Open(); !q.Eof(); q.Next())
            months << q.Fields(0)->AsString();
        return months.join(u' ');
    }

    TXTable Rows;
    TGrid Grid;
    TMasOb Places;
    int Answer = IDYES;
    // Installed after the base fixture's presenter and takes over from it: a box is recorded once,
    // as flags, caption and text, and gets the answer chosen in Change. The task-modal flag is
    // masked out to keep the expected text simple.
    TMessageBoxPresenterScope Asked{[this](const TMessageBoxRequest& r) {
        Requests << QStringLiteral("%1|%2|%3").arg(r.flags & ~MB_TASKMODAL).arg(r.caption, r.text);
        return Answer;
    }};
};

}  // namespace accounting
