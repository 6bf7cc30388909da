// The catalogue's commands on physical tables, on a real embedded Firebird
// file and a folder of table files: tables without description dropped
// with their generators, the clean-up of temporary objects (only the
// user's own), the table lists and the commands on a description.
#include "XTableWriteFixture.h"

#include "common/DatabaseConnectSave.h"
#include "tables/TblMan.h"

#include <QFile>
#include <QTemporaryDir>

namespace xwrite {
namespace {

// Runs TTblMan's commands on an embedded Firebird database and, through the CMDFILES alias, on a
// temporary folder, then reads the outcome back from the server's system tables or the file
// system. The alias exists as long as the fixture object does. While a test runs, message boxes
// are answered by a presenter that records each text in answered and replies with answer, so a
// test sets the reply before it calls a command. W is created by none of these tests, yet the
// expected relation lists contain it, so a command that drops too much shows up there.
class TblCommands_ : public TWriteFixture {
protected:
    TblCommands_() { TSession::Default().AddAlias({"CMDFILES", "STANDARD", {"PATH=" + Files.path()}}); }
    ~TblCommands_() override
    {
        // The session's databases are released first, while the alias that they may have been
        // opened through is still registered.
        DATABASE_CONNECT_SAVE::FreeSessionDatabases();
        TSession::Default().DeleteAlias("CMDFILES");
    }
    // The derived table sorts the names before LIST joins them, TRIM removes the padding of the
    // CHAR column, and COALESCE turns the null of an empty set into an empty string. Views would
    // be listed too, because RDB$RELATIONS holds them as well.
    QString Relations() const
    {
        return ServerText("SELECT COALESCE(LIST(TRIM(RDB$RELATION_NAME), ','), '') FROM (SELECT RDB$RELATION_NAME "
                          "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1)");
    }
    QString Generators() const
    {
        return ServerText("SELECT COALESCE(LIST(TRIM(RDB$GENERATOR_NAME), ','), '') FROM (SELECT RDB$GENERATOR_NAME "
                          "FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1)");
    }
    // ASSERT_TRUE leaves only this helper, not the calling test. The file stays empty, which is
    // enough because the tests look at names and existence, not at contents.
    void Touch(const QString& name) const
    {
        QFile file(Files.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir Files;
    QStringList answered;
    int answer = IDYES;
    // Declared after answered and answer, which the lambda reaches through this, so the presenter
    // is destroyed before them.
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        answered << r.text;
        return answer;
    }};
};

TEST_F(TblCommands_, DroppingAServerTableWithoutDescription)
{
    struct TCase {
        const char* Name;
        const char* Setup;  // statements separated by ";;"
        const char* Table;
        bool WithGenerator;
        const char* Error;  // a part of the error; empty: none
        const char* Tables;
        const char* Generators;
    };
    const TCase cases[] = {
        {"the table and its generator", "CREATE TABLE DT (ID INTEGER);;CREATE SEQUENCE DT_GEN", "DT", true, "", "W",
         ""},
        {"the generator stays unless asked", "CREATE TABLE DT (ID INTEGER);;CREATE SEQUENCE DT_GEN", "DT", false, "",
         "W", "DT_GEN"},
        {"no table: the table's own error", "", "NOPE", true, "NOPE", "W", ""},
        {"no table but its generator", "CREATE SEQUENCE GONE_GEN", "GONE", true, "Генератор успешно удален", "W",
         ""},
        {"a name that would split the statement", "", "W; DROP TABLE W", true, "W; DROP TABLE W", "W", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty Setup yields no statements because empty parts are skipped.
        for (const QString& statement : QString::fromUtf8(c.Setup).split(QStringLiteral(";;"), Qt::SkipEmptyParts))
            Db.Exec(statement);
        QString error;
        try {
            // When the table is missing, its generator is still dropped and the error says so: for
            // GONE the call throws, the text contains the generator message, and GONE_GEN is no
            // longer listed afterwards.
            TTblMan::DropPhysicalTable(QString::fromUtf8(c.Table), 4, Db.Alias, c.WithGenerator);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (*c.Error)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(Relations(), QString::fromUtf8(c.Tables));
        EXPECT_EQ(Generators(), QString::fromUtf8(c.Generators));
        // Each row expects an exact generator list, so the DT_GEN left by the second row has to go
        // before the third row, which expects none.
        for (const QString& name : Generators().split(u',', Qt::SkipEmptyParts))
            Db.Exec(QStringLiteral("DROP SEQUENCE ") + name);
    }
}

TEST_F(TblCommands_, DroppingADesktopTableFile)
{
    struct TCase {
        const char* Name;
        const char* File;
        const char* Table;
        int ServerType;
        bool Dropped;
    };
    // Blanks around a name are trimmed and an extension already present is not doubled: " TEMP.DB
    // " removes TEMP.DB. Without an extension, server type 0 adds .db and type 1 adds .dbf.
    const TCase cases[] = {
        {"Paradox gets its extension", "TEMP.db", "TEMP", 0, true},
        {"a name with an extension is kept", "TEMP.DB", " TEMP.DB ", 0, true},
        {"dBase gets its own", "TEMP.dbf", "TEMP", 1, true},
        {"a path out of the folder is refused", "TEMP.db", "../TEMP", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Touch(QString::fromUtf8(c.File));
        bool raised = false;
        try {
            // The generator flag is set although a folder has no generators; the first three rows
            // require that this raises nothing.
            TTblMan::DropPhysicalTable(QString::fromUtf8(c.Table), c.ServerType, QStringLiteral("CMDFILES"), true);
        } catch (const Exception&) {
            raised = true;
        }
        EXPECT_EQ(raised, !c.Dropped);
        EXPECT_EQ(QFile::exists(Files.path() + u'/' + QString::fromUtf8(c.File)), !c.Dropped);
        // Removes the file that a refused drop leaves behind; where the drop worked, remove simply
        // returns false.
        QFile::remove(Files.path() + u'/' + QString::fromUtf8(c.File));
    }
}

TEST_F(TblCommands_, TheCleanUpTakesOnlyTheUsersOwnGeneratedObjects)
{
    // Nothing to take.
    EXPECT_EQ(TTblMan::DropTemporaryObjects(Db.Alias), 0);
    // Nothing found gives 0 and a notice, which a caller can tell from the -1 of a declined
    // question.
    EXPECT_EQ(answered.last(), "Не обнаружено ни одного временного объекта");

    // The prefix decides: MYZZX contains ZZX but does not begin with it, so it must survive.
    // ZZXSEQ belongs to no table here and shows that generators are also found by their own names.
    Db.Exec("CREATE TABLE ZZXA (ID INTEGER)");
    Db.Exec("CREATE TABLE ZZXB (ID INTEGER)");
    Db.Exec("CREATE TABLE MYZZX (ID INTEGER)");
    Db.Exec("CREATE SEQUENCE ZZXA_GEN");
    Db.Exec("CREATE SEQUENCE ZZXSEQ");
    // Another user's work table may be in use right now.
    Db.Exec("GRANT CREATE TABLE TO USER OTHERU");
    // A second connection under another user name is needed because Firebird makes the creating
    // user the owner of a table. It is closed and destroyed before the clean-up runs.
    auto other = std::make_unique<TDatabase>();
    other->DatabaseName = QStringLiteral("OTHERUSER");
    other->AliasName = Db.Alias;
    other->Params = QStringList{QStringLiteral("USER NAME=OTHERU")};
    other->Open();
    other->Execute(QStringLiteral("CREATE TABLE ZZXO (ID INTEGER)"));
    other->Close();
    other.reset();

    answered.clear();
    answer = IDNO;
    EXPECT_EQ(TTblMan::DropTemporaryObjects(Db.Alias), -1);
    EXPECT_EQ(Relations(), "MYZZX,W,ZZXA,ZZXB,ZZXO");
    // value(0) gives an empty string if no question was asked, so the checks below fail instead of
    // reading past the list.
    const QString question = answered.value(0);
    for (const char* name : {"ZZXA", "ZZXB", "ZZXA_GEN", "ZZXSEQ"})
        EXPECT_TRUE(question.contains(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(question.contains(QLatin1String("ZZXO")));
    EXPECT_FALSE(question.contains(QLatin1String("MYZZX")));

    answered.clear();
    answer = IDYES;
    // The four are the tables ZZXA and ZZXB and the generators ZZXA_GEN and ZZXSEQ. The closing
    // notice comes after the question, hence last() below.
    EXPECT_EQ(TTblMan::DropTemporaryObjects(Db.Alias), 4);
    EXPECT_EQ(answered.last(), "Удалено временных объектов: 4");
    EXPECT_EQ(Relations(), "MYZZX,W,ZZXO");
    EXPECT_EQ(Generators(), "");
}

TEST_F(TblCommands_, TheTablesOfADatabase)
{
    Touch(QStringLiteral("CLIENTS.DB"));
    Touch(QStringLiteral("orders.dbf"));
    Touch(QStringLiteral("notes.txt"));
    struct TCase {
        const char* Name;
        const char* Database;
        QStringList Tables;
    };
    const TCase cases[] = {
        {"a server database without its system tables", "XWDB", {"W"}},
        {"a folder's table files with their extensions", "CMDFILES", {"CLIENTS.DB", "orders.dbf"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The old entry must vanish: the list is replaced, not appended to.
        QStringList names{QStringLiteral("old")};
        TTblMan::GetTableNames(QString::fromUtf8(c.Database), names);
        for (QString& name : names)
            name = name.trimmed();
        EXPECT_EQ(names, c.Tables);
    }
}

TEST_F(TblCommands_, CommandsOnADescription)
{
    TTblInfo info;
    DescribeTable(info, "CMD", {{"ID", 0}, {"NAME", 1}}, "ID");
    TTblIndex* byName = info.Indexes.Add();
    byName->IndexName = QStringLiteral("CMD_NAME");
    byName->KeyFields = QStringLiteral("NAME");
    TTblMan catalogue;
    // Filling in the description creates nothing on the server; only CreateTable does, and it
    // builds the described index along with the table.
    EXPECT_FALSE(catalogue.TableExists(info));
    EXPECT_TRUE(catalogue.CreateTable(info, false));
    EXPECT_TRUE(catalogue.TableExists(info));
    // Filters on the one index name so that the index behind the primary key does not disturb the
    // comparison.
    auto indexes = [this] {
        return ServerText("SELECT COALESCE(LIST(TRIM(RDB$INDEX_NAME), ','), '') FROM (SELECT RDB$INDEX_NAME FROM "
                          "RDB$INDICES WHERE RDB$RELATION_NAME = 'CMD' AND RDB$INDEX_NAME = 'CMD_NAME')");
    };
    EXPECT_EQ(indexes(), "CMD_NAME");
    EXPECT_TRUE(catalogue.DropIndexes(info, false));
    EXPECT_EQ(indexes(), "");
    EXPECT_TRUE(catalogue.CreateIndexes(info, false));
    EXPECT_EQ(indexes(), "CMD_NAME");
    TXTable table;
    EXPECT_TRUE(catalogue.DropTable(info));
    EXPECT_FALSE(catalogue.TableExists(info));
    EXPECT_THROW(TTblMan::OpenDatabase(QStringLiteral("NOSUCHDB")), Exception);
}

// Trigger statements name the table and the trigger bare: a name that is no
// identifier is refused before the server sees anything.
TEST_F(TblCommands_, TriggerCommandsRefuseNamesThatAreNoIdentifiers)
{
    TTblInfo info;
    DescribeTable(info, "CMD", {{"ID", 0}}, "ID");
    info.Triggers.Add()->TriggerName = QStringLiteral("CMD_BI");
    TTblMan catalogue;
    const struct {
        const char* Table;
        const char* Trigger;
        const char* Message;
    } cases[] = {
        {"CMD; DROP TABLE X", "CMD_BI", "Недопустимое имя таблицы: \"CMD; DROP TABLE X\""},
        {"CMD", "X; DROP TABLE CMD", "Недопустимое имя триггера: \"X; DROP TABLE CMD\""},
    };
    for (const auto& c : cases) {
        // Both names are set anew for each row, so only one of them is bad at a time and the
        // message shows which check refused it.
        info.TableName = QString::fromUtf8(c.Table);
        info.Triggers.GetItem(0)->TriggerName = QString::fromUtf8(c.Trigger);
        try {
            catalogue.CreateTriggers(info);
            ADD_FAILURE() << c.Table;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << e.Message().toStdString();
        }
        EXPECT_THROW(catalogue.DropTriggers(info), Exception) << c.Table;
    }
}

}  // namespace
}  // namespace xwrite
