/*
 * Databases tied to one name share a remembered logon: the first to connect asks for user and
 * password, and the others reuse them. CopyDatabaseConnection ties a target to its source through
 * a map of logons kept by name. The fixture swaps the default session's logon dialog for one that
 * records each request, which tells a silent logon from a prompted one.
 */
#include "common/DatabaseConnectSave.h"
#include "platform/FbTestDatabase.h"

using namespace DATABASE_CONNECT_SAVE;

// Counts the logon dialogs; answers with a user name or cancels.
class DatabaseLogon : public ::testing::Test {
protected:
    void SetUp() override
    {
        fb = std::make_unique<TFbTestDatabase>("LOGONDB");
        fb->Db.reset();  // the tests make their own connections
        CreateLogonMap();
        // The lambda holds this, so the former dialog is kept and put back in TearDown, before the
        // fixture is destroyed.
        saved = TSession::Default().SetLoginDialog(
            [this](const QString& name, QString& user, QString& password) {
                asked << name;
                if (cancel)
                    return false;
                user = QStringLiteral("SYSDBA");
                password = QStringLiteral("secret");
                return true;
            });
    }
    void TearDown() override
    {
        // The session and the map outlive a single test, so both are emptied here; a logon left
        // behind could silence the prompts that the next test counts.
        FreeSessionDatabases();
        FreeLogonMap();
        TSession::Default().SetLoginDialog(saved);
    }
    std::unique_ptr<TDatabase> Make(const QString& name)
    {
        auto db = std::make_unique<TDatabase>();
        db->DatabaseName = name;
        db->AliasName = fb->Alias;
        db->LoginPrompt = true;
        return db;
    }

    std::unique_ptr<TFbTestDatabase> fb;
    TLoginDialog saved;
    QStringList asked;
    bool cancel = false;
};

TEST_F(DatabaseLogon, TwoConnectionsOfOneNameAskOnce)
{
    auto first = Make("MAIN");
    // With a null source the database is entered under its own name, as the one whose logon is
    // remembered.
    CopyDatabaseConnection(first.get(), nullptr);
    auto second = std::make_unique<TDatabase>();
    CopyDatabaseConnection(second.get(), first.get());
    EXPECT_EQ(second->AliasName, fb->Alias);
    EXPECT_TRUE(second->LoginPrompt);

    first->Open();
    MarkDatabaseLoggedOn(first.get());
    EXPECT_EQ(asked, QStringList{"MAIN"});
    second->Open();
    EXPECT_TRUE(second->Connected());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(ParamValue(second->ConnectParams(), "USER NAME"), "SYSDBA");
    EXPECT_EQ(ParamValue(second->ConnectParams(), "PASSWORD"), "secret");
    ASSERT_NE(FindDatabaseLogon("MAIN"), nullptr);
    EXPECT_EQ(FindDatabaseLogon("MAIN")->GetUserName(), "SYSDBA");

    // Once marked, even the remembering database logs on again silently.
    first->Close();
    first->Open();
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(DatabaseLogon, CopyConnectsTheSourceFirstAndCancelRemembersNothing)
{
    auto source = Make("SRC");
    CopyDatabaseConnection(source.get(), nullptr);
    auto copy = std::make_unique<TDatabase>();
    CopyDatabaseConnection(copy.get(), source.get());
    // Only the copy is opened here, yet the source ends up connected and the dialog is asked for
    // SRC.
    copy->Open();
    EXPECT_TRUE(source->Connected());
    EXPECT_EQ(asked, QStringList{"SRC"});

    auto other = Make("OTHER");
    CopyDatabaseConnection(other.get(), nullptr);
    cancel = true;
    try {
        other->Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot connect to database 'OTHER'");
    }
    EXPECT_FALSE(other->Connected());
    // The entry made by the null-source copy is still there after the cancel, but holds no user
    // name.
    EXPECT_EQ(FindDatabaseLogon("OTHER")->GetUserName(), QString());
}

TEST_F(DatabaseLogon, EmptySourceNameLeavesTargetAndANewSourceTakesOver)
{
    auto unnamed = std::make_unique<TDatabase>();
    // This source has parameters but no DatabaseName, so neither they nor a login handler may
    // reach the target.
    unnamed->Params << "USER NAME=X";
    auto target = std::make_unique<TDatabase>();
    target->AliasName = "KEEP";
    CopyDatabaseConnection(target.get(), unnamed.get());
    EXPECT_EQ(target->AliasName, "KEEP");
    EXPECT_TRUE(target->Params.isEmpty());
    EXPECT_FALSE(bool(target->OnLogin));

    auto a = Make("SHARED");
    auto b = Make("SHARED");
    auto c = std::make_unique<TDatabase>();
    CopyDatabaseConnection(c.get(), a.get());
    // A second source of the same name replaces the first in the entry, so opening c connects b
    // and leaves a closed.
    CopyDatabaseConnection(c.get(), b.get());
    EXPECT_EQ(FindDatabaseLogon("SHARED")->Database, b.get());
    c->Open();
    EXPECT_TRUE(b->Connected());
    EXPECT_FALSE(a->Connected());
}

TEST_F(DatabaseLogon, RemovedOrFreedMemoryLeavesNoDanglingHandler)
{
    auto source = Make("GONE");
    auto copy = std::make_unique<TDatabase>();
    copy->DatabaseName = "GONE";
    CopyDatabaseConnection(copy.get(), source.get());
    source.reset();  // the remembering database is freed first
    copy->Open();
    EXPECT_TRUE(copy->Connected());
    EXPECT_EQ(asked.size(), 1);
    copy->Close();

    // Removing the entry through the copy also cuts the copy off from the remembered logon, so the
    // next open asks again and the count goes from 1 to 2.
    RemoveDatabaseLogon(copy.get());
    EXPECT_EQ(FindDatabaseLogon("GONE"), nullptr);
    copy->Open();  // asks for itself
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(DatabaseLogon, SessionDatabaseIsMadeOnceAndFailureLeavesNothing)
{
    // The alias is copied by value and renamed, so SESSDB leads to the same test database.
    TDbAlias alias = *TSession::Default().FindAlias(fb->Alias);
    alias.Name = "SESSDB";
    TSession::Default().AddAlias(alias);
    TDatabase* db = GetSessionDatabase("SESSDB", true);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->Connected());
    EXPECT_TRUE(FindDatabaseLogon("SESSDB")->LoggedOn);
    EXPECT_EQ(GetSessionDatabase("sessdb", false), db);
    EXPECT_EQ(asked.size(), 1);

    alias.Name = "BROKEN";
    alias.Params = QStringList{"SERVER NAME=/nonexistent/dir/x.fdb"};
    TSession::Default().AddAlias(alias);
    // Counted while SESSDB exists, so an equal count after the throw means BROKEN left no database
    // in the session.
    const int before = TSession::Default().DatabaseCount();
    EXPECT_THROW(GetSessionDatabase("BROKEN", true), EDatabaseError);
    EXPECT_EQ(TSession::Default().DatabaseCount(), before);
    EXPECT_EQ(FindDatabaseLogon("BROKEN"), nullptr);

    FreeSessionDatabases();
    EXPECT_EQ(TSession::Default().FindDatabase("SESSDB"), nullptr);
    // The aliases were added to the shared default session and would otherwise stay there after
    // the test.
    TSession::Default().DeleteAlias("SESSDB");
    TSession::Default().DeleteAlias("BROKEN");
}
