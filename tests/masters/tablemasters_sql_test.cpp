// The statements of the masters over two databases: each text exactly as
// the masters write it, and each run on Firebird over the real tables;
// values go in as literals with their apostrophes doubled, table names only
// as the alias chooser names them.
#include "TwoAliasFixture.h"

namespace {

// Adds two helpers to the pair of databases: one names the tables of the installed version, the
// other runs a statement whichever kind it is. Both work on the installed database only.
class TableMastersSqlTest : public TTwoAliasTest {
public:
    // Builds the tables directly from the database alias and a given name, without the settings
    // and checks of VersionTables, which the last test covers.
    TVersionTables Installed(const QString& chosen) const { return {curDb->Alias, chosen}; }

    // Runs a statement: with a result set when it selects.
    void Run(const QString& sql)
    {
        // The comparison ignores case because the lock masters write "Select" and the list masters
        // "SELECT". A query goes through Rows, which fetches its result; anything else is just
        // executed.
        if (sql.startsWith(QStringLiteral("Select"), Qt::CaseInsensitive))
            Rows(*curDb, sql);
        else
            curDb->Exec(sql);
    }
};

// The arguments follow the column order of the statements: FUNC_NO, FIELD_N, NPP, FUNC, COMMNT,
// TBLALIAS.
TLFun Fun(const QString& key, const QString& field, int number, const QString& function, const QString& comment,
          const QString& alias)
{
    return TLFun(key, field, number, function, comment, alias);
}

// Each text is compared letter by letter, double spaces included, and then run, so a text that
// matches but does not fit the real tables fails as well.
TEST_F(TableMastersSqlTest, StatementsAreTheMastersTextsAndRunOnFirebird)
{
    const TVersionTables ops = Installed("LOCKOPER");
    const TVersionTables objs = Installed("LOCKSOBJ");
    const TVersionTables list = Installed("LOCKLIST");
    const TLockElement param({"p", "n"});
    // The values stand in column order after the object's code: PRMCODE, PRMNAME, KEYPARM,
    // FUNCNAME, DLLNAME. Field number 3, counted from 0, is therefore FUNCNAME with the value 'F'.
    const TLockElement objParam({"P1", "Имя", "K", "F", "D"});
    // The third and fourth values go into LOCKREGIM and BREAKABLE and are written without quotes,
    // as 2 and 1; the others become quoted texts.
    const TLockElement setting({"OB", "Объект", "2", "1", "F()"});
    TLAct act;
    act.TabForm = "F";
    act.Group = "G";
    act.Field = "X";
    act.Number = 1;
    act.FuncKey = "k";
    // With this set, PREC is written as a bare NULL and not as a quoted text.
    act.PrecNull = true;
    act.Active = "1";
    act.Id = "A1";
    // The rows share one database and run in this order, so each insert meets what the earlier
    // rows left. The parameter of 'B', the setting of 'OP', the function and the action are each
    // inserted before their delete. LockListMaster gives a new operation the SUBCODE '0', and its
    // update leaves that column alone.
    const struct {
        QString sql;
        QString expected;
    } cases[] = {
        {LockOperMaster().LoadSql(ops),
         "Select a1.OPERCODE, a1.OPERNAME, a1.SUBCODE, a2.PRMCODE, a2.PRMNAME From LOCKOPER a1 Left Join LOCKOPRM a2 "
         "On a1.OPERCODE = a2.OPERCODE Order By a1.OPERCODE, a2.PRMCODE"},
        {LockOperMaster().InsertObjectSql(ops, TLockObject({"o", "Имя", "1"})),
         "Insert Into LOCKOPER (OPERCODE, OPERNAME, SUBCODE) Values ('o','Имя','1')"},
        {LockOperMaster().UpdateElementSql(ops, "o", param),
         "Update LOCKOPRM Set PRMNAME = 'n' Where OPERCODE = 'o' And  PRMCODE = 'p'"},
        {LockOperMaster().UpdateObjectSql(ops, TLockObject({"o", "N", "2"})),
         "Update LOCKOPER Set OPERNAME = 'N', SUBCODE = '2' Where OPERCODE = 'o'"},
        {LockOperMaster().UpdateObjectFieldSql(ops, TLockObject({"o", "N", "2"}), 2),
         "Update LOCKOPER Set SUBCODE = '2' Where OPERCODE = 'o'"},
        {LockOperMaster().DeleteElementSql(ops, "o", param),
         "Delete From LOCKOPRM Where OPERCODE = 'o' And  PRMCODE = 'p'"},
        {LockObjMaster().LoadSql(objs),
         "Select a1.OBJCODE, a1.OBJNAME, a1.SUBCODE, a2.PRMCODE, a2.PRMNAME, a2.KEYPARM, a2.FUNCNAME, a2.DLLNAME "
         "From LOCKSOBJ a1 Left Join LOCKSPRM a2 On a1.OBJCODE = a2.OBJCODE Order By a1.OBJCODE, a2.PRMCODE"},
        {LockObjMaster().InsertElementSql(objs, "B", objParam),
         "Insert Into LOCKSPRM (OBJCODE, PRMCODE, PRMNAME, KEYPARM, FUNCNAME, DLLNAME) Values "
         "('B','P1','Имя','K','F','D')"},
        {LockObjMaster().UpdateElementSql(objs, "B", objParam),
         "Update LOCKSPRM Set PRMNAME = 'Имя',KEYPARM = 'K',FUNCNAME = 'F',DLLNAME = 'D' Where OBJCODE = 'B' And "
         "PRMCODE = 'P1'"},
        {LockObjMaster().UpdateElementFieldSql(objs, "B", objParam, 3),
         "Update LOCKSPRM Set FUNCNAME = 'F' Where OBJCODE = 'B' And  PRMCODE = 'P1'"},
        {LockObjMaster().DeleteElementSql(objs, "B", objParam),
         "Delete From LOCKSPRM Where OBJCODE = 'B' And PRMCODE = 'P1'"},
        {LockListMaster().LoadSql(list),
         "Select a1.OPERCODE, a1.OPERNAME, a2.OBJCODE, a2.OBJNAME, a2.LOCKREGIM, a2.BREAKABLE, a2.FORMULA From "
         "LOCKOPER a1 Left Join LOCKLIST a2 On a1.OPERCODE = a2.OPERCODE Order By a1.OPERCODE, a2.OBJCODE"},
        {LockListMaster().InsertObjectSql(list, TLockObject({"OP", "Name"})),
         "Insert Into LOCKOPER (OPERCODE, OPERNAME, SUBCODE) Values ('OP','Name','0')"},
        {LockListMaster().CountLockObjectSql(list, setting), "Select Count(*) From LOCKSOBJ Where OBJCODE = 'OB'"},
        {LockListMaster().InsertLockObjectSql(list, setting),
         "Insert Into LOCKSOBJ (OBJCODE, OBJNAME, SUBCODE) Values ('OB','Объект','0')"},
        {LockListMaster().InsertElementSql(list, "OP", setting),
         "Insert Into LOCKLIST (OPERCODE, OBJCODE, OBJNAME, LOCKREGIM, BREAKABLE, FORMULA) Values "
         "('OP','OB','Объект',2,1,'F()')"},
        {LockListMaster().UpdateElementSql(list, "OP", setting),
         "Update LOCKLIST Set OBJNAME = 'Объект',LOCKREGIM = 2,BREAKABLE = 1,FORMULA = 'F()' Where OPERCODE = 'OP' "
         "And OBJCODE = 'OB'"},
        {LockListMaster().UpdateElementFieldSql(list, "OP", setting, 2),
         "Update LOCKLIST Set LOCKREGIM = 2 Where OPERCODE = 'OP' And  OBJCODE = 'OB'"},
        {LockListMaster().UpdateObjectSql(list, TLockObject({"OP", "Name"})),
         "Update LOCKOPER Set OPERNAME = 'Name' Where OPERCODE = 'OP'"},
        {LockListMaster().DeleteElementSql(list, "OP", setting),
         "Delete From LOCKLIST Where OPERCODE = 'OP' And OBJCODE = 'OB'"},
        {TLFunMaster::NullAliasSql("LST_FUNC"), "UPDATE LST_FUNC SET TBLALIAS='MOVIES' WHERE TBLALIAS IS NULL"},
        {TLFunMaster::LoadSql("LST_FUNC"),
         "SELECT FUNC_NO, FIELD_N, NPP, FUNC, COMMNT, TBLALIAS FROM LST_FUNC ORDER BY TBLALIAS, FIELD_N, NPP"},
        {TLFunMaster::SelectPlaceSql("LST_FUNC", Fun("k", "f", 2, "x", "c", "a")),
         "SELECT FUNC_NO, FIELD_N, NPP, FUNC, COMMNT, TBLALIAS FROM LST_FUNC WHERE FIELD_N = 'f' AND NPP = 2 AND "
         "TBLALIAS='a'"},
        {TLFunMaster::InsertSql("LST_FUNC", Fun("k", "f", 2, "x", "c", "a")),
         "INSERT INTO LST_FUNC (FUNC_NO, FIELD_N, NPP, FUNC, COMMNT, TBLALIAS) VALUES ('k', 'f', 2, 'x', 'c', 'a')"},
        {TLFunMaster::DeletePlaceSql("LST_FUNC", Fun("k", "f", 2, "x", "c", "a")),
         "DELETE FROM LST_FUNC WHERE FIELD_N = 'f' AND NPP = 2 AND TBLALIAS='a'"},
        {TLActMaster::LoadSql(Installed("LST_ACT")),
         "SELECT a1.TAB_FORM, a1.AGROUP, a1.FIELD_N, a1.NPP, a1.FUNC_NO,  a1.PREC, a1.IS_ACTIVE, a1.ID, a2.FUNC, "
         "a2.COMMNT FROM LST_ACT a1 LEFT JOIN LST_FUNC a2 ON a1.FUNC_NO = a2.FUNC_NO ORDER BY a1.TAB_FORM, "
         "a1.AGROUP, a1.FIELD_N, a1.NPP"},
        {TLActMaster::SelectPlaceSql("LST_ACT", act),
         "SELECT TAB_FORM, AGROUP, FIELD_N, NPP, FUNC_NO, PREC, IS_ACTIVE, ID FROM LST_ACT WHERE TAB_FORM = 'F' AND "
         "AGROUP = 'G' AND NPP = 1 AND FIELD_N='X'"},
        {TLActMaster::InsertSql("LST_ACT", act),
         "INSERT INTO LST_ACT (TAB_FORM, AGROUP, FIELD_N, NPP, FUNC_NO, PREC, IS_ACTIVE, ID) VALUES ('F', 'G', 'X', "
         "1, 'k', NULL, '1', 'A1')"},
        {TLActMaster::DeleteGroupSql("LST_ACT", "F", "G"), "DELETE FROM LST_ACT WHERE TAB_FORM = 'F' AND AGROUP = 'G'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sql, c.expected);
        // Runs even when the text differs, so one pass reports both kinds of failure; the
        // statement is added to the message because all rows share this line.
        EXPECT_NO_THROW(Run(c.sql)) << c.sql.toStdString();
    }
    // Rows the statements left behind.
    EXPECT_EQ(Rows(*curDb, "SELECT OBJCODE, OBJNAME, SUBCODE FROM LOCKSOBJ"), QStringList{"OB|Объект|0"});
    EXPECT_EQ(Rows(*curDb, "SELECT FUNC_NO, NPP FROM LST_FUNC"), QStringList{});
}

// Writes values with apostrophes and reads them back: the doubling belongs to the statement's text
// only and must not reach the stored value.
TEST_F(TableMastersSqlTest, ApostrophesAreDoubledAndReadBackUnchanged)
{
    const TVersionTables ops = Installed("LOCKOPER");
    const QString sql = LockOperMaster().InsertObjectSql(ops, TLockObject({"X'1", "O'Neil", "0"}));
    EXPECT_EQ(sql, "Insert Into LOCKOPER (OPERCODE, OPERNAME, SUBCODE) Values ('X''1','O''Neil','0')");
    curDb->Exec(sql);
    // Field 1 is OPERNAME. The key X'1 has to be doubled in the condition too, otherwise the row
    // would not be found. The new name looks like a statement but must arrive as plain text.
    curDb->Exec(LockOperMaster().UpdateObjectFieldSql(ops, TLockObject({"X'1", "'; Delete From LOCKOPER --", "0"}), 1));
    // The row is still there and holds the name character for character, with single apostrophes
    // again.
    EXPECT_EQ(Rows(*curDb, "Select OPERCODE, OPERNAME From LOCKOPER"),
              QStringList{"X'1|'; Delete From LOCKOPER --"});
    // Every apostrophe is doubled, even where two already stand together: two become four, inside
    // the outer quotes.
    EXPECT_EQ(SqlText("a''b"), "'a''''b'");
}

TEST_F(TableMastersSqlTest, TableNamesComeOnlyFromTheChooser)
{
    UseKind(LockOper);
    // Sets the name for the installed version only; the new version's name is left alone, which
    // the check on its tables below relies on.
    UpgradeSettings()->CurTableName = "dbo.LOCKOPER";
    const TVersionTables dbo = VersionTables(LockOper, true);
    // The prefix of the chosen table is carried over to the table that goes with it, so LOCKOPER
    // and LOCKOPRM are taken from the same place.
    EXPECT_EQ(dbo.Named("LOCKOPRM"), "dbo.LOCKOPRM");
    EXPECT_EQ(LockOperMaster().DeleteElementsSql(dbo, "o"), "Delete From dbo.LOCKOPRM Where OPERCODE = 'o'");
    // The versions are decided separately.
    EXPECT_EQ(VersionTables(LockOper, false).Named("LOCKOPRM"), "LOCKOPRM");
    // Names that must be refused: a known table with more text behind it, a table of another kind,
    // an empty name, and a prefix one letter off. VersionTables throws for them and does not fall
    // back to a default.
    for (const char* bad : {"LOCKOPER a1; Delete From LOCKOPER", "LOCKSOBJ", "", "xdbo.LOCKOPER"}) {
        UpgradeSettings()->CurTableName = QString::fromUtf8(bad);
        EXPECT_THROW(VersionTables(LockOper, true), Exception) << bad;
    }
    // For this kind a plain table name is accepted and kept as chosen, here through the new
    // version's setting.
    UpgradeSettings()->NewTableName = "LST_FUNC";
    EXPECT_EQ(VersionTables(LFun, false).Chosen, "LST_FUNC");
}

}  // namespace
