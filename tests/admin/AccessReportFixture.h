/*
 * Each test gets a fresh set of report and lookup tables in a Firebird base, a table catalogue
 * that maps aliases to those tables, a query file and four users. The set-up runs in that order,
 * since the catalogue and the queries carry the connection's alias and the users go into tables
 * made before. A test then runs report sections through the fixture and reads the report table
 * back as sorted text rows. Settings and the query folder are lent as services for as long as the
 * fixture lives, while the table and menu managers are globals freed after each test.
 */
#pragma once
#include "configbase/TfInfoBase.h"
// The user access report on a real Firebird file: the report table and the
// tables its sections read, described in a table catalogue written here
// (the report table and the branch rights under other physical names than
// their aliases), the users in "CFG_USERACCS" and the users file, and the
// common query "REP_OTDEL_LST" in a "QUERCOMM.DAT" written here.
#include "UsersFixture.h"

#include "admin/MenuAdmin.h"
#include "admin/UserAccessRep.h"
#include "configbase/ConfigBaseFile.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

struct TRepColumn {
    // The name the catalogue gives the column; it must not be null, as it also stands in for a
    // missing Name.
    const char* Alias;
    // The column's name in the database, or null where it equals the alias.
    const char* Name;
    // The VARCHAR length from the CREATE TABLE; 0 for the INTEGER and TIMESTAMP columns.
    int Length;
};

class AccessReportTest : public UsersFixture {
protected:
    void SetUp() override
    {
        // The base goes first: everything below needs its connection, Fb.
        UsersFixture::SetUp();
        MakeTables(false, false, "REPDB");
        // The column names here, the second names in WriteCatalogue and the SQL in Rows and
        // WriteReportQueries must agree; a column renamed in one place has to be renamed in all.
        Fb->Exec("CREATE TABLE REP_ROLES (R_NAME VARCHAR(30), R_DESC VARCHAR(60), ADNAME VARCHAR(20), "
                 "OBJ_NAME VARCHAR(24), MODULE_NAME VARCHAR(40), OPERATION_ACC VARCHAR(20), DATE_PROC TIMESTAMP, "
                 "REPORT_TYPE INTEGER, ROLE_TYPE INTEGER)");
        Fb->Exec("CREATE TABLE BR_ACCESS (LOGIN VARCHAR(30), COD_F VARCHAR(10))");
        Fb->Exec("CREATE TABLE FIZ_PATH (FIZ_LOGIN VARCHAR(30), FIZ_PREF VARCHAR(10), KOD_REG VARCHAR(10), "
                 "SVED_NP INTEGER, ACCPRM VARCHAR(1), FIZ_GROUPS VARCHAR(50))");
        Fb->Exec("CREATE TABLE PL_TR (COD1 VARCHAR(10), PYR3 VARCHAR(40))");
        Fb->Exec("CREATE TABLE NALPACKS (SVED_NP INTEGER, SVED_NAME VARCHAR(40))");
        Fb->Exec("CREATE TABLE KODTAB (NAM_PRM VARCHAR(40), NOM_PRM INTEGER, KOD_ZPL INTEGER)");
        Fb->Exec("CREATE TABLE FIZ_PARAMS (NOM_PRM INTEGER, LOGIN VARCHAR(30))");
        Fb->Exec("CREATE TABLE FIZ_GROUPS (N_GROUP INTEGER, GR_NAME VARCHAR(40))");
        Fb->Exec("CREATE TABLE SPR_OTP (BID_OTP INTEGER, NAME VARCHAR(40))");
        Fb->Exec("CREATE TABLE X_VALUE (XAR_OBOZ VARCHAR(15), COD_OPER VARCHAR(20), XVALUE VARCHAR(250))");
        Fb->Exec("CREATE TABLE OTDEL (PREF VARCHAR(10), D_NAME VARCHAR(40), FIZ INTEGER)");
        WriteCatalogue();
        WriteCommonQueries();
        AddUsers();
    }
    void TearDown() override
    {
        // The managers go before the base's tear-down, because the table manager was pointed at a
        // catalogue in this test's own folder.
        FreeGlobalMenuAdmin();
        FreeGlobalTblMan();
        UsersFixture::TearDown();
    }

    // Writes one table's entry into the open catalogue. Every column gets the same field type,
    // whatever its SQL type, so only the length tells them apart.
    void Describe(TConfigBase& base, const QString& alias, const QString& table, std::vector<TRepColumn> columns)
    {
        TTblInfo info;
        info.Alias = alias;
        info.TableName = table;
        info.DbAlias = Fb->Alias;
        info.ServerType = 4;
        for (const TRepColumn& c : columns) {
            TTblField* f = info.Fields.Add();
            f->Alias = QString::fromUtf8(c.Alias);
            // {"ROLE_NAME", "R_NAME", 30} gives the alias ROLE_NAME over the field R_NAME;
            // {"ADNAME", nullptr, 20} gives ADNAME for both.
            f->FieldName = QString::fromUtf8(c.Name ? c.Name : c.Alias);
            f->FieldType = 1;
            f->Length = c.Length;
        }
        info.WriteParts(base, -1, false);
    }

    void WriteCatalogue()
    {
        const QString path = Path("TBLMAN.DAT");
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(86, "TB");
        Describe(base, "REP_ROLELIST", "REP_ROLES",
                 {{"ROLE_NAME", "R_NAME", 30}, {"ROLE_DESCRIPTION", "R_DESC", 60}, {"ADNAME", nullptr, 20},
                  {"OBJECT_NAME", "OBJ_NAME", 24}, {"MODULE_NAME", nullptr, 40}, {"OPERATION_ACC", nullptr, 20},
                  {"DATE_PROC", nullptr, 0}, {"REPORT_TYPE", nullptr, 0}, {"ROLE_TYPE", nullptr, 0}});
        Describe(base, "CFG_USERACCS", "CFG_USERACCS", {{"LOGIN", nullptr, 30}, {"FIO", nullptr, 60}});
        Describe(base, "CFG_BRANCHACCS", "BR_ACCESS", {{"LOGIN", nullptr, 30}, {"COD_F", nullptr, 10}});
        Describe(base, "FIZ_PATH", "FIZ_PATH",
                 {{"FIZ_LOGIN", nullptr, 30}, {"FIZ_PREF", nullptr, 10}, {"KOD_REG", nullptr, 10},
                  {"SVED_NP", nullptr, 0}, {"ACCPRM", nullptr, 1}, {"FIZ_GROUPS", nullptr, 50}});
        Describe(base, "PL_TR", "PL_TR", {{"COD1", nullptr, 10}, {"PYR3", nullptr, 40}});
        Describe(base, "NALPACKS", "NALPACKS", {{"SVED_NP", nullptr, 0}, {"SVED_NAME", nullptr, 40}});
        Describe(base, "KODTAB", "KODTAB", {{"NAM_PRM", nullptr, 40}, {"NOM_PRM", nullptr, 0}, {"KOD_ZPL", nullptr, 0}});
        Describe(base, "FIZ_PARAMS", "FIZ_PARAMS", {{"NOM_PRM", nullptr, 0}, {"LOGIN", nullptr, 30}});
        Describe(base, "FIZ_GROUPS", "FIZ_GROUPS", {{"N_GROUP", nullptr, 0}, {"GR_NAME", nullptr, 40}});
        Describe(base, "SPR_OTP", "SPR_OTP", {{"BID_OTP", nullptr, 0}, {"NAME", nullptr, 40}});
        // A third alias that differs from its table, with the column names left alike. OTDEL gets
        // no entry: the common query names it directly in its SQL.
        Describe(base, "CFGDB_VAL", "X_VALUE",
                 {{"XAR_OBOZ", nullptr, 15}, {"COD_OPER", nullptr, 20}, {"XVALUE", nullptr, 250}});
        // Closed before the table manager is given the path, so that it meets a finished file.
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{path, 0}});
    }

    void WriteCommonQueries()
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(Path("QUERCOMM.DAT"), 256));
        TQueryInfo query;
        query.Alias = "REP_OTDEL_LST";
        query.DbAlias = Fb->Alias;
        // With fizotdonly 0 every department of the prefix comes back; with 1 only those whose FIZ
        // is 1. The set-up puts no rows into OTDEL, so a test that wants departments inserts its
        // own.
        query.SQL = "SELECT D_NAME FROM OTDEL WHERE PREF = :pref AND (:fizotdonly = 0 OR FIZ = 1) ORDER BY D_NAME";
        query.Params.Add()->Name = "pref";
        query.Params.Add()->Name = "fizotdonly";
        query.SaveToBase(base);
        base.SetVersion(86, "QR");
        base.Close();
        // The folder object is already lent by m_queryScope since construction; only its path is
        // filled in here.
        m_queryFolder.QueryDatFolder = Path("");
    }

    // The program's "queries.dat": the role-list report's query when asked,
    // another query of the same group in any case.
    void WriteReportQueries(bool withReport)
    {
        // The set-up does not call this: a test does, choosing whether the report's query exists.
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(Path("queries.dat"), 256));
        const auto add = [&](const char* alias, const char* sql) {
            TQueryInfo query;
            query.Group = "Отчеты";
            query.Alias = QString::fromUtf8(alias);
            query.DbAlias = Fb->Alias;
            query.SQL = QString::fromUtf8(sql);
            // The result fields and columns, as the wizard writes them.
            const QString select = query.SQL.section(u' ', 1).section(QStringLiteral(" FROM"), 0, 0);
            // "SELECT R_NAME, OBJ_NAME, OPERATION_ACC FROM ..." loses its first word and all from
            // " FROM" on, then splits into three names. The select list must therefore be plain
            // column names: a comma inside an expression would split it.
            for (const QString& name : select.split(u',')) {
                query.Fields.Add()->Name = name.trimmed();
                TTfColumn* column = query.Columns.Add();
                column->FieldName = name.trimmed();
                column->Caption = name.trimmed();
            }
            query.SaveToBase(base);
        };
        add("REP_USERS", "SELECT LOGIN FROM CFG_USERACCS");
        if (withReport)
            add("REP_ROLELIST", "SELECT R_NAME, OBJ_NAME, OPERATION_ACC FROM REP_ROLES ORDER BY R_NAME, OBJ_NAME");
        base.SetVersion(86, "QR");
        base.Close();
        // Reloaded after the file is closed, so that the manager's queries are those just written.
        GlobalQueryMan().Reload();
    }

    // adm: administrator with a directory name; ivan: branch "*" only;
    // petr: branches "*" and 12; olga: nothing anywhere; all but adm simple
    // users.
    void AddUsers()
    {
        Fb->Exec("INSERT INTO CFG_USERACCS (LOGIN, FIO, ROLELIST) VALUES ('adm', 'Админов', '')");
        Fb->Exec("INSERT INTO CFG_USERACCS (LOGIN, FIO, ROLELIST) VALUES ('ivan', 'Иванов', 'BUH')");
        Fb->Exec("INSERT INTO CFG_USERACCS (LOGIN, FIO, ROLELIST) VALUES ('petr', 'Петров', 'BUH;KAS')");
        Fb->Exec("INSERT INTO CFG_USERACCS (LOGIN, FIO, ROLELIST) VALUES ('olga', 'Ольгина', '')");
        // Logins, names and role lists repeat the database rows above and must be changed together
        // with them. The directory name of petr is a single blank, unlike the empty one of ivan
        // and olga.
        WriteFileUsers({{G1, "adm", "Админов", "", "CN=Adm,OU=Staff,DC=corp,DC=x", 1},
                        {G2, "ivan", "Иванов", "BUH", "", 2},
                        {G3, "petr", "Петров", "BUH;KAS", " ", 2},
                        {G4, "olga", "Ольгина", "", "", 2}});
        Fb->Exec("INSERT INTO BR_ACCESS VALUES ('ivan', '*')");
        Fb->Exec("INSERT INTO BR_ACCESS VALUES ('petr', '*')");
        Fb->Exec("INSERT INTO BR_ACCESS VALUES ('petr', '12')");
        // Only branch 12 has a name; "*" has no row here.
        Fb->Exec("INSERT INTO PL_TR VALUES ('12', 'Северный')");
    }

    // Rows of a report type as "login|object|access", sorted.
    QStringList Rows(int type, bool withRoleType = false) const
    {
        // Read by physical names, past the catalogue. A row looks like "ivan|X|Y", and with the
        // role type "ivan|X|Y|2".
        TQuery q;
        q.DatabaseName = Fb->Alias;
        q.SetSQL("SELECT R_NAME, OBJ_NAME, OPERATION_ACC, ROLE_TYPE, R_DESC, ADNAME FROM REP_ROLES "
                 "WHERE REPORT_TYPE = :t");
        q.ParamByName("t")->SetTyped(ftInteger, type);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QString row = q.Fields(0)->AsString() + '|' + q.Fields(1)->AsString() + '|' + q.Fields(2)->AsString();
            if (withRoleType)
                row += '|' + q.Fields(3)->AsString();
            rows << row;
        }
        // The query has no ORDER BY, so the sort is what makes the list comparable; duplicate rows
        // stay in it.
        rows.sort();
        return rows;
    }

    // One section alone, as the build runs it after the menu section.
    void RunSection(void (TUserAccessRep::*section)())
    {
        // Rows of an earlier run go first, so a test must read them before it runs another
        // section. The report object is new on each call and carries nothing over.
        Fb->Exec("DELETE FROM REP_ROLES");
        TUserAccessRep rep;
        rep.Prepare();
        rep.PrepareUsers();
        (rep.*section)();
    }

    // Declared before its scope, so it is built earlier and destroyed later than the loan of it;
    // the same holds for the query folder below.
    TNewRights Rights;
    TServiceScope<IConfigParams> m_rightsScope{&Rights};

private:
    TQueryDatFolder m_queryFolder;
    TServiceScope<TQueryDatFolder> m_queryScope{&m_queryFolder};
};

}  // namespace
