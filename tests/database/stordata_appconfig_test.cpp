// Row statements by primary key, and the configuration that applies to a
// computer, module and user.
#include "CfgTablesFixture.h"
#include "ConfigDBFixture.h"

#include "database/AppConfiguration.h"
#include "database/StorData.h"

#include <unistd.h>

namespace {

// Every call builds a new description, so tests can change theirs freely. The alias NM differs
// from the column NAME to show where each is used: the column in the SQL lists, the alias for the
// parameter and the result field. The primary key is recognised by the index name PK_MYTAB.
std::shared_ptr<TTblInfoBase> MyTab()
{
    auto info = std::shared_ptr<TTblInfoBase>(
        DescribeTable("MYTAB", "MYTAB", "TALVEK", {{"ID", 0, 10}, {"NAME", 1, 40}}).release());
    info->Fields.GetItem(1)->Alias = "NM";
    TTblIndex* pk = info->Indexes.Add();
    pk->IndexName = "PK_MYTAB";
    pk->KeyFields = "ID";
    return info;
}

class TTestDescriptions : public ITblDescriptions {
public:
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override
    {
        // Counted before the alias is checked, so failed requests count too.
        ++Calls;
        if (alias != "MYTAB")
            throw Exception("Таблица " + alias + " не найдена");
        return MyTab();
    }
    int Calls = 0;
};

}  // namespace

class StorDataTest : public CfgTablesFixture {};

TEST_F(StorDataTest, MyTabStatementsAreExactAndRun)
{
    // With true the ready-made select is limited to one row by key; with false, as in the next
    // test, it reads the whole table. BuildSelect(false) gives the unlimited form in either case.
    TStorData data(MyTab(), true);
    EXPECT_EQ(data.SelectSql, "select ID,NAME AS NM from MYTAB where ID = :ID");
    EXPECT_EQ(data.InsertSql, "insert into MYTAB(ID,NAME) values (:ID,:NM)");
    // Key fields appear in the condition and not in the SET list, so an update cannot move a row
    // to another key.
    EXPECT_EQ(data.UpdateSql, "update MYTAB set NAME = :NM where ID = :ID");
    EXPECT_EQ(data.DeleteSql, "delete from MYTAB where ID = :ID");
    EXPECT_EQ(data.BuildSelect(false), "select ID,NAME AS NM from MYTAB");

    Db.Exec("CREATE TABLE MYTAB (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
    // Runs any of the four statements. Select and delete have no :NM, so that parameter is set
    // only where it exists. A select without a row answers "-", which tells a missing row from an
    // empty name.
    auto run = [](const QString& sql, int id, const QString& name) {
        TKQuery q;
        q.DatabaseName = "TALVEK";
        q.SetSQL(sql);
        q.ParamByName("ID")->SetTyped(ftInteger, id);
        if (TParam* p = q.Params().FindParam("NM"))
            p->SetTyped(ftString, name);
        if (sql.startsWith("select")) {
            q.Open();
            return q.IsEmpty() ? QString("-") : q.FieldByName("NM")->AsString();
        }
        q.ExecSQL();
        return QString();
    };
    run(data.InsertSql, 1, "один");
    EXPECT_EQ(run(data.SelectSql, 1, {}), "один");
    run(data.UpdateSql, 1, "первый");
    EXPECT_EQ(run(data.SelectSql, 1, {}), "первый");
    run(data.DeleteSql, 1, {});
    EXPECT_EQ(run(data.SelectSql, 1, {}), "-");
}

TEST_F(StorDataTest, KeysAutoIncrementsAndMissingKey)
{
    auto info = MyTab();
    // Two key fields, an auto-increment (left out) and a key-ID field (kept).
    TTblField* f = info->Fields.Add();
    f->Alias = f->FieldName = "SEQ";
    TTblField* autoInc = info->Fields.Add();
    autoInc->Alias = autoInc->FieldName = "AUTO";
    // Subtype 15 is numbered by the server, so it is left out of insert and update but still read
    // by select. Subtype 17 below is written like an ordinary field.
    autoInc->SubType = 15;
    TTblField* autoId = info->Fields.Add();
    autoId->Alias = autoId->FieldName = "AUTOID";
    autoId->SubType = 17;
    // Must be set before TStorData is made, as the statements are built in its constructor.
    info->Indexes.GetItem(0)->KeyFields = "ID;SEQ";
    TStorData data(info, false);
    EXPECT_EQ(data.BuildWhere(), "ID = :ID and SEQ = :SEQ");
    EXPECT_EQ(data.InsertSql, "insert into MYTAB(ID,NAME,SEQ,AUTOID) values (:ID,:NM,:SEQ,:AUTOID)");
    EXPECT_EQ(data.UpdateSql, "update MYTAB set NAME = :NM,AUTOID = :AUTOID where ID = :ID and SEQ = :SEQ");
    EXPECT_EQ(data.SelectSql, "select ID,NAME AS NM,SEQ,AUTO,AUTOID from MYTAB");

    auto noKey = MyTab();
    // The index is still there with its key field, but under this name it does not count as the
    // primary key of MYTAB, and the constructor refuses the table.
    noKey->Indexes.GetItem(0)->IndexName = "PK_OTHER";
    try {
        TStorData bad(noKey, true);
        ADD_FAILURE() << "no exception";
    } catch (const ELinks& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В описании таблицы 'MYTAB' отсутствует первичный ключ"));
    }
}

TEST_F(StorDataTest, HolderBuildsOnceAndKeepsNothingOnFailure)
{
    TTestDescriptions catalogue;
    TServiceScope<ITblDescriptions> scope(&catalogue);
    PStorData good("MYTAB", true);
    // The description is fetched at the first Get and the result kept: the second call returns the
    // same object, and the catalogue has been asked once.
    TStorData& first = good.Get();
    EXPECT_EQ(&good.Get(), &first);
    EXPECT_EQ(catalogue.Calls, 1);
    PStorData bad("NONE", true);
    // A failed load leaves the holder empty, so the next Get tries again: one call for the good
    // holder and two for the bad one make 3.
    EXPECT_THROW(bad.Get(), Exception);
    EXPECT_FALSE(bad.Data);
    EXPECT_THROW(bad.Get(), Exception);
    EXPECT_EQ(catalogue.Calls, 3);
}

namespace {
// The login can be changed, so a test can switch users while the stub stays registered.
class TAppRegistrationStub : public IAppRegistration {
public:
    QString ModuleCode() override { return QStringLiteral("UPGR"); }
    QString UserLogin() override { return Login; }
    QString Login = QStringLiteral("IVANOV");
};
}  // namespace

class AppConfigurationTest : public CfgTablesFixture {
public:
    // Computer and user are filled in by a single arg call, so a percent sign and digit inside the
    // first cannot be taken for the place of the second.
    void Row(int id, const QString& computer, const QString& user, int cfg)
    {
        Db.Exec(QStringLiteral("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) "
                               "VALUES (%1, '%2', 'UPGR', '%3', %4)")
                    .arg(id)
                    .arg(computer, user)
                    .arg(cfg));
    }
};

TEST_F(AppConfigurationTest, RanksCases)
{
    // The word that stands for any computer or any user in the table's columns.
    const QString any = QStringLiteral("ЛЮБОЙ");
    // Each case gives the rows, the user's roles separated by semicolons and the configuration
    // expected, -1 for none. A user's own row on any computer (10) outranks the row for any user
    // on PC1 (20). A role's row for any computer (30) counts only when some more general or
    // personal row is found beside it. Role rows carry the prefix "РОЛЬ:", and blanks around the
    // role names are ignored.
    struct TCase {
        const char* Name;
        std::function<void(AppConfigurationTest&)> Rows;
        const char* Roles;
        int Expected;
    } cases[] = {
        {"user on any computer beats any user here",
         [&](AppConfigurationTest& t) { t.Row(1, any, "IVANOV", 10); t.Row(2, "PC1", any, 20); }, "", 10},
        {"no row at all", [](AppConfigurationTest&) {}, "АДМ", -1},
        {"a role on any computer is not taken without a general row",
         [&](AppConfigurationTest& t) { t.Row(1, any, "РОЛЬ:АДМ", 30); }, "АДМ", -1},
        {"a role on any computer and any user here: the role is more specific",
         [&](AppConfigurationTest& t) { t.Row(1, any, "РОЛЬ:АДМ", 30); t.Row(2, "PC1", any, 40); }, "АДМ", 30},
        {"a role on any computer beside the user's own row elsewhere: the user's",
         [&](AppConfigurationTest& t) { t.Row(1, any, "РОЛЬ:АДМ", 30); t.Row(2, any, "IVANOV", 40); }, "АДМ", 40},
        {"only a general row and a role for any computer: the role",
         [&](AppConfigurationTest& t) { t.Row(1, any, any, 40); t.Row(2, any, "РОЛЬ:АДМ", 30); }, "  АДМ  ", 30},
        {"two roles for this computer: the first one",
         [&](AppConfigurationTest& t) { t.Row(1, "PC1", "РОЛЬ:Б", 50); t.Row(2, "PC1", "РОЛЬ:А", 60); }, "А;Б", 60},
        {"the user here beats every role",
         [&](AppConfigurationTest& t) { t.Row(1, "PC1", "IVANOV", 70); t.Row(2, "PC1", "РОЛЬ:А", 60); }, "А", 70},
    };
    for (const TCase& c : cases) {
        Db.Exec("DELETE FROM CFG_APPLICATION");
        c.Rows(*this);
        // Given in lower case on purpose: the computer name is raised to capitals, and the rows
        // are stored that way.
        TAppConfiguration app("pc1", "UPGR", "IVANOV");
        EXPECT_EQ(app.Computer, "PC1");
        EXPECT_EQ(app.FindConfiguration(QString::fromUtf8(c.Roles)), c.Expected) << c.Name;
    }
}

TEST_F(AppConfigurationTest, AssignAddsOrChangesAndThisComputerIsTheHostName)
{
    TAppConfiguration app("PC1", "UPGR", "IVANOV");
    // Assign returns the number of a row it adds, 0 in an empty table, and -1 when it changes an
    // existing one.
    EXPECT_EQ(app.Assign(1), 0);
    EXPECT_EQ(app.Assign(2), -1);
    EXPECT_EQ(Db.Scalar("select CFG_ID from CFG_APPLICATION where ID = 0").toInt(), 2);
    // Another workstation took the next number meanwhile: the insert goes on.
    TAppConfiguration other("PC2", "UPGR", "IVANOV");
    // The autonomous transaction commits a row with ID 1 just before PC2's own insert, which then
    // clashes and must go on to 2. The condition on PC2 keeps the trigger from answering its own
    // insert, and NOT EXISTS makes it act once. Rows 0, 1 and 2 remain.
    Db.Exec("CREATE TRIGGER STEAL FOR CFG_APPLICATION BEFORE INSERT POSITION 0 AS BEGIN "
            "IF (NEW.COMPUTER = 'PC2' AND NOT EXISTS(SELECT 1 FROM CFG_APPLICATION WHERE ID = 1)) THEN "
            "IN AUTONOMOUS TRANSACTION DO INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) "
            "VALUES (1, 'PC3', 'UPGR', 'X', 1); END");
    EXPECT_EQ(other.Assign(1), 2);
    EXPECT_EQ(Count("CFG_APPLICATION"), 3);

    // Zero-filled and passed one byte short, so the name is terminated even if it had to be cut.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    TAppRegistrationStub registration;
    TServiceScope<IAppRegistration> scope(&registration);
    EXPECT_EQ(TAppConfiguration().Computer, QString::fromLocal8Bit(host).toUpper());
}

// The running program is the module and login that the logon lends; without
// a lender it is not identified at all.
TEST_F(AppConfigurationTest, TheRunningProgramIsTheLogonsModuleAndLogin)
{
    // Has to come before the stub is registered below.
    EXPECT_THROW(TAppConfiguration(), EServiceMissing);
    TAppRegistrationStub registration;
    TServiceScope<IAppRegistration> scope(&registration);
    Db.Exec("DELETE FROM CFG_APPLICATION");
    Row(1, TAppConfiguration::ThisComputer(), "IVANOV", 70);
    Row(2, TAppConfiguration::ThisComputer(), "ЛЮБОЙ", 80);
    TAppConfiguration app;
    EXPECT_EQ(app.Module, "UPGR");
    EXPECT_EQ(app.UserName, "IVANOV");
    EXPECT_EQ(app.FindConfiguration(QString()), 70);
    // The login is read when the object is made, so a new one is needed here. PETROV has no row of
    // his own and gets the one for any user, 80.
    registration.Login = "PETROV";
    EXPECT_EQ(TAppConfiguration().FindConfiguration(QString()), 80);
}
