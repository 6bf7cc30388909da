// Questions of the database logic with no one to ask them (no window
// library, automatic mode): each takes its default answer at once.
#include "ServerTestInfo.h"
#include "TestXTable.h"

#include "common/Service.h"
#include "database/AliasChoice.h"
#include "database/InterbaseStoredObject.h"
#include "database/KQuery.h"
#include "database/ServerErrorView.h"
#include "platform/Exception.h"
#include "platform/FbTestDatabase.h"
#include "platform/IniFile.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(UnansweredRequests, ServerErrorQuestionIsCancelledAndNothingShownIsNone)
{
    // The test means something only while no service is registered; otherwise that service would
    // be asked.
    ASSERT_FALSE(TService<IServerErrorRequest>::Filled());
    const EServerError server(QStringLiteral("Нет таблицы"), QString(), 0, static_cast<const std::exception*>(nullptr));
    const EAbort abort;
    // A real error is a question and so takes Cancel, with or without the skip flag. A null
    // pointer and a silent abort have nothing to show and give None.
    const struct {
        const char* what;
        const std::exception* error;
        int flags;
        int answer;
    } cases[] = {
        {"a server error, retry offered", &server, 0, esAnswerCancel},
        {"a server error, skip refused", &server, esNoSkip, esAnswerCancel},
        {"no error", nullptr, 0, esAnswerNone},
        {"a silent abort", &abort, 0, esAnswerNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestServerErrorAnswer(c.error, c.flags, 0), c.answer) << c.what;
}

// The run loop asks whether to retry a failed statement: unanswered, the
// run ends there, as Cancel would end it, and the object is idle again.
TEST(UnansweredRequests, FailedStatementEndsTheRunWithoutRetry)
{
    TTestRecordServices services;
    TFbTestDatabase db;
    db.Exec("CREATE TABLE T (A INTEGER)");
    const std::unique_ptr<TTblInfoBase> info = MakeOrdersInfo(db.Alias);
    TInterbaseStoredObject ib(info.get(), false);
    // The mark $# parts the statements. The first inserts 1, the second fails because NOPE does
    // not exist, and the third is never reached.
    EXPECT_FALSE(ib.ExecSql("INSERT INTO T (A) VALUES (1) $# INSERT INTO NOPE (A) VALUES (0) $# "
                            "INSERT INTO T (A) VALUES (3)"));
    TQuery q;
    q.DatabaseName = db.Alias;
    q.SetSQL(QStringLiteral("SELECT A FROM T ORDER BY A"));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.Fields(0)->AsString();
    // The row from before the failure stays: ending the run does not undo it.
    EXPECT_EQ(rows, QStringList({"1"}));
    // Both values are back at their resting state, so a failed run leaves no changed error mode
    // for the next one.
    EXPECT_TRUE(ib.Idle);
    EXPECT_EQ(ib.ErrorMode, ib.InitErrorMode);
}

class UnansweredAliasChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TService<IAliasChoiceRequest>::Filled());
        // The session is shared by the whole process, so every alias added here is noted and
        // deleted again in TearDown. One alias has a different driver because the table name
        // depends on it.
        for (const auto& [name, driver] : {std::pair{"UA_NEW", "INTRBASE"}, {"UA_CUR", "INTRBASE"}, {"UA_MS", "MSSQL"}}) {
            TSession::Default().AddAlias({name, driver, {}});
            m_aliases << name;
        }
    }
    void TearDown() override
    {
        // Only aliases that were really added are in the list, so this also fits a SetUp that
        // stopped early.
        for (const QString& name : m_aliases)
            TSession::Default().DeleteAlias(name);
    }
    QString Settings() const { return m_dir.path() + QStringLiteral("/upgr_cfg.ini"); }
    // Each call overwrites the pair in the same section, so a test can store several pairs in
    // turn.
    void Store(const QString& newAlias, const QString& curAlias) const
    {
        TIniFile ini(Settings());
        ini.WriteString("LockOper", "NewBDEAlias", newAlias);
        ini.WriteString("LockOper", "CurBDEAlias", curAlias);
        ini.WriteBool("LockOper", "ViewDiff", true);
    }

private:
    // Each test has its own directory, so there is no settings file until Store writes one.
    QTemporaryDir m_dir;
    QStringList m_aliases;
};

// The stored pair is taken as OK on the unchanged chooser would take it.
TEST_F(UnansweredAliasChoice, StoredPairIsTaken)
{
    Store("UA_MS", "UA_CUR");
    TAliasChoice choice(Settings(), "LockOper", "LOCKOPER");
    ASSERT_TRUE(RequestAliasChoice(choice, "Блокировки"));
    EXPECT_TRUE(choice.Accepted);
    EXPECT_EQ(choice.NewAlias, "UA_MS");
    EXPECT_EQ(choice.CurAlias, "UA_CUR");
    // The MSSQL alias gets the dbo. prefix, while the INTRBASE one keeps the bare table name.
    EXPECT_EQ(choice.NewTableName, "dbo.LOCKOPER");
    EXPECT_EQ(choice.CurTableName, "LOCKOPER");
    EXPECT_TRUE(choice.ViewDiff);
}

// A pair OK would refuse is no answer: nothing chosen, nothing stored.
TEST_F(UnansweredAliasChoice, PairTheChecksRefuseChoosesNothing)
{
    // The pair of nulls has to come first, while nothing is stored yet. After it come a missing
    // current alias, a missing new one, the same alias twice, and an alias the session does not
    // know.
    const struct {
        const char* newAlias;
        const char* curAlias;
    } cases[] = {{nullptr, nullptr}, {"UA_NEW", ""}, {"", "UA_CUR"}, {"UA_NEW", "UA_NEW"}, {"GONE", "UA_CUR"}};
    for (const auto& c : cases) {
        if (c.newAlias)
            Store(c.newAlias, c.curAlias);
        TAliasChoice choice(Settings(), "LockOper", "LOCKOPER");
        EXPECT_FALSE(RequestAliasChoice(choice, "Блокировки")) << (c.newAlias ? c.newAlias : "(none stored)");
        EXPECT_FALSE(choice.Accepted);
        EXPECT_TRUE(choice.Loaded) << "the stored pair is still read";
        // The file is read anew to show that the refusal left the stored alias as it was. With no
        // file the default, an empty text, comes back.
        EXPECT_EQ(TIniFile(Settings()).ReadString("LockOper", "NewBDEAlias", ""), QString(c.newAlias ? c.newAlias : ""));
    }
}

}  // namespace
