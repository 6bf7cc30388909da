// The server object's run loop on Firebird: splitting, the three modes and
// their lifetime, the progress box with its cancel, the error window's
// answers.
#include "ErrorWindowAnswers.h"
#include "../database/ServerTestInfo.h"
#include "../database/TestXTable.h"
#include "commonwin/FrmWait.h"
#include "commonwin/WaitBox.h"
#include "database/InterbaseStoredObject.h"
#include "database/KQuery.h"
#include "database/ServerError.h"
#include "platform/FbTestDatabase.h"

#include "commonwin/WindowTestUtils.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Notes whether a progress box was up when it was opened.
class TProbeQuery : public TKQuery {
public:
    bool SawWaitWindow = false;

protected:
    void InternalOpen() override
    {
        SawWaitWindow = IsWaitWindowShown();
        TKQuery::InternalOpen();
    }
};

class ServerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE T (A INTEGER)");
        info = MakeOrdersInfo(db->Alias);
        ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
        probe.DatabaseName = db->Alias;
    }
    QStringList Rows(const QString& table = QStringLiteral("T"))
    {
        QStringList rows;
        TQuery q;
        q.DatabaseName = db->Alias;
        q.SetSQL(QStringLiteral("SELECT A FROM %1 ORDER BY A").arg(table));
        q.Open();
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString();
        return rows;
    }
    void ExpectInitialModes()
    {
        EXPECT_EQ(ib->ErrorMode, ib->InitErrorMode);
        EXPECT_EQ(ib->AnswerMode, ib->InitAnswerMode);
        EXPECT_EQ(ib->ProgressMode, ib->InitProgressMode);
        EXPECT_EQ(ib->ProgressBox(), nullptr);
        EXPECT_TRUE(ib->Idle);
    }

    TTestRecordServices services;
    std::unique_ptr<TFbTestDatabase> db;
    std::unique_ptr<TTblInfoBase> info;
    std::unique_ptr<TInterbaseStoredObject> ib;
    TProbeQuery probe;
};

const QString Missing = QStringLiteral("INSERT INTO NOPE (A) VALUES (0)");

}  // namespace

TEST_F(ServerRun, SplitsAndRunsAsTheModesSay)
{
    struct TCase {
        const char* Name;
        QString Text;
        int Modes;
        bool Open;
        bool Answer;
        QStringList Rows;
        bool BoxOpened;
    };
    const TCase cases[] = {
        {"only separators", " $#  $# ", 0, false, false, {}, true},
        {"empty text", "", 0, false, true, {}, false},
        {"two executed, the third opened",
         "INSERT INTO T (A) VALUES (1) $# INSERT INTO T (A) VALUES (2)$#SELECT A FROM T ORDER BY A", 0, true, true,
         {"1", "2"}, true},
        {"silent skip passes over", Missing + "$# INSERT INTO T (A) VALUES (3)", 0x414, false, true, {"3"}, false},
        {"silent without skip stops",
         "INSERT INTO T (A) VALUES (4) $#" + Missing + "$# INSERT INTO T (A) VALUES (5)", 0x424, false, false, {"4"},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        db->Exec("DELETE FROM T");
        // Held modes leave the box open after the run, so that it can be seen.
        ib->HoldModes = true;
        ib->SetModes(c.Modes);
        const bool answer = c.Open ? ib->OpenSql(c.Text, &probe) : ib->ExecSql(c.Text);
        EXPECT_EQ(answer, c.Answer);
        EXPECT_EQ(ib->ProgressBox() != nullptr, c.BoxOpened);
        ib->HoldModes = false;
        ib->RestoreFromInit();
        EXPECT_EQ(Rows(), c.Rows);
        ExpectInitialModes();
    }
    // The opened statement is the last one, on the data set given.
    EXPECT_EQ(probe.SQLText(), QStringLiteral("SELECT A FROM T ORDER BY A"));
    EXPECT_EQ(probe.RecordCount(), 2);
    EXPECT_EQ(ib->InsertedRows, 1);
}

TEST_F(ServerRun, OpenedStatementTakesTheObjectNameParameter)
{
    db->Exec("INSERT INTO T (A) VALUES (7)");
    db->Exec("INSERT INTO T (A) VALUES (8)");
    ib->ObjectNameParam = QStringLiteral("8");
    ASSERT_TRUE(ib->OpenSql("SELECT A FROM T WHERE A = CAST(:OBJECT_NAME AS INTEGER)"));
    ASSERT_TRUE(ib->OpenQuery()->Active());
    EXPECT_EQ(ib->OpenQuery()->RecordCount(), 1);
    EXPECT_EQ(ib->OpenQuery()->Fields(0)->AsInteger(), 8);
}

TEST_F(ServerRun, RaiseModeCarriesTheOperationsTextAndTheEnginesEntries)
{
    const QString text = ib->BuildDropTableSql("NOPE");
    const QString errorText = ib->CurrentEM.ErrorText;
    ASSERT_FALSE(errorText.isEmpty());
    try {
        ib->SetModes(0x402).ExecSql(text);
        FAIL() << "no error raised";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Message(), errorText);
        EXPECT_EQ(e.Details, errorText);
        ASSERT_EQ(e.ErrorCount(), 1);
        EXPECT_LT(e.Errors()[0].NativeError, 0);
        EXPECT_TRUE(e.HasNativeError(e.Errors()[0].NativeError));
        EXPECT_FALSE(e.Errors()[0].Message.isEmpty());
        // The modes are back when the caller sees the error.
        ExpectInitialModes();
    }

    // Without an error text of its own the operation shows the user's words
    // of an everyday engine error (a table not there), the engine's message
    // among the details.
    ib->SelectOperation(64);
    try {
        ib->SetModes(0x402).OpenSql("SELECT A FROM NOPE");
        FAIL() << "no error raised";
    } catch (const EServerError& e) {
        ASSERT_EQ(e.ErrorCount(), 1);
        EXPECT_EQ(e.Details, QStringLiteral("Таблица или другой объект не найден в базе данных."));
        EXPECT_TRUE(e.Errors()[0].Message.contains(QStringLiteral("NOPE"))) << e.Errors()[0].Message.toStdString();
    }
}

TEST_F(ServerRun, ModesSetForOneOperationEndWithIt)
{
    ib->SetModes(0x402);
    EXPECT_EQ(ib->ErrorMode, 2);
    EXPECT_EQ(ib->ProgressMode, 0x400);
    ASSERT_TRUE(ib->OpenSql("SELECT A FROM T", &probe));
    EXPECT_FALSE(probe.SawWaitWindow);
    ExpectInitialModes();
    ASSERT_TRUE(ib->OpenSql("SELECT A FROM T", &probe));
    EXPECT_TRUE(probe.SawWaitWindow);

    // The lowest bit of a group wins; a group without a bit stays; values
    // outside the lists are ignored.
    ib->SetModes(0x06 | 0x30);
    EXPECT_EQ(ib->ErrorMode, 2);
    EXPECT_EQ(ib->AnswerMode, 0x10);
    ib->SetInitModes(0x222);
    EXPECT_EQ(ib->InitErrorMode, 2);
    EXPECT_EQ(ib->InitAnswerMode, 0x20);
    EXPECT_EQ(ib->InitProgressMode, 0x200);
    ib->SetErrorMode(3);
    EXPECT_EQ(ib->InitErrorMode, 2);
}

TEST_F(ServerRun, NestedOperationsLeaveTheRestoringToTheOutermost)
{
    {
        TLocal_RestoreFromInit outer(ib.get());
        ib->SetModes(0x424);
        EXPECT_FALSE(ib->ExecSql(Missing));
        // Still silent: no window comes up for the second failure.
        EXPECT_EQ(ib->ErrorMode, 4);
        EXPECT_FALSE(ib->ExecSql(Missing));
        EXPECT_FALSE(ib->Idle);
    }
    ExpectInitialModes();
    TLocal_RestoreFromInit none(nullptr);
}

TEST_F(ServerRun, RetryRepeatsTheStatementUntilItSucceeds)
{
    TErrorWindowAnswers answers({esAnswerRetry, esAnswerRetry});
    answers.BeforeAnswer = [this](int showing) {
        if (showing == 1)
            db->Exec("CREATE TABLE LATER (A INTEGER)");
    };
    ib->SelectOperation(1);
    EXPECT_TRUE(ib->ExecSql("INSERT INTO LATER (A) VALUES (1) $# INSERT INTO LATER (A) VALUES (2)"));
    EXPECT_EQ(Rows("LATER"), QStringList({"1", "2"}));
    ASSERT_EQ(answers.Seen.size(), 2u);
    // Without skip allowed: Retry, Cancel and the engine's entry.
    EXPECT_FALSE(answers.Seen[0].SkipVisible);
    EXPECT_TRUE(answers.Seen[0].RetryVisible);
    EXPECT_TRUE(answers.Seen[0].DetailsVisible);
    EXPECT_EQ(answers.Seen[0].Message, ib->CurrentEM.ErrorText);
    ExpectInitialModes();
}

TEST_F(ServerRun, CancelOnTheSecondOfThreeEndsTheRun)
{
    TErrorWindowAnswers answers({esAnswerCancel});
    EXPECT_FALSE(ib->ExecSql("INSERT INTO T (A) VALUES (1) $#" + Missing + "$# INSERT INTO T (A) VALUES (3)"));
    EXPECT_EQ(Rows(), QStringList({"1"}));
    EXPECT_EQ(answers.Seen.size(), 1u);
    ExpectInitialModes();
}

TEST_F(ServerRun, SkipGoesOnWithTheNextStatement)
{
    TErrorWindowAnswers answers({esAnswerSkip});
    EXPECT_TRUE(ib->SetModes(0x10).ExecSql("INSERT INTO T (A) VALUES (1) $#" + Missing +
                                            "$# INSERT INTO T (A) VALUES (3)"));
    EXPECT_EQ(Rows(), QStringList({"1", "3"}));
    ASSERT_EQ(answers.Seen.size(), 1u);
    EXPECT_TRUE(answers.Seen[0].SkipVisible);
}

TEST_F(ServerRun, CancelInTheProgressBoxAbortsBetweenStatements)
{
    const QString statements = QStringLiteral("INSERT INTO T (A) VALUES (1) $# INSERT INTO T (A) VALUES (2)");
    ib->CancelQuestion = QStringLiteral("Вы действительно хотите прервать обработку?");
    auto pressCancel = [] {
        QTimer::singleShot(0, [] {
            if (TfrmWait* w = WaitWindow())
                w->BitBtn1->click();
        });
    };
    {
        // No: the run goes on.
        TBoxRecorder boxes(IDNO);
        pressCancel();
        EXPECT_TRUE(ib->ExecSql(statements));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, ib->CancelQuestion);
        EXPECT_EQ(Rows(), QStringList({"1", "2"}));
    }
    db->Exec("DELETE FROM T");
    {
        // Yes: the silent abort leaves the run once the box's event
        // processing is over, before any statement, with the modes restored.
        TBoxRecorder boxes(IDYES);
        pressCancel();
        ib->SetModes(0x04);
        EXPECT_THROW(ib->ExecSql(statements), EAbort);
        EXPECT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(Rows(), QStringList());
        ExpectInitialModes();
        EXPECT_FALSE(ib->Cancelled);
        EXPECT_FALSE(IsWaitWindowShown());
    }
    {
        // Held modes keep the mark for the owner that tests it between tables.
        TBoxRecorder boxes(IDYES);
        pressCancel();
        ib->HoldModes = true;
        EXPECT_THROW(ib->ExecSql(statements), EAbort);
        EXPECT_TRUE(ib->Cancelled);
        ib->HoldModes = false;
        ib->RestoreFromInit();
        EXPECT_FALSE(ib->Cancelled);
        ExpectInitialModes();
    }
    // Nothing left pending: the next run goes through.
    EXPECT_TRUE(ib->ExecSql(statements));
}

TEST_F(ServerRun, ProgressBoxShowsTheOperationsTexts)
{
    const QString insert = QStringLiteral("INSERT INTO T (A) VALUES (1)");
    ib->HoldModes = true;
    ib->BuildCreatePrimaryKeySql(info->Indexes.GetItem(0));
    ASSERT_TRUE(ib->ExecSql(insert));
    ASSERT_NE(ib->ProgressBox(), nullptr);
    EXPECT_EQ(WaitWindow()->Lcaption->text(), QStringLiteral("Модификация таблицы ORDERS"));
    EXPECT_EQ(WaitWindow()->LCurStr->text(), QStringLiteral("Создание первичного ключа PK_ORDERS"));
    ib->UpdateProgress(QStringLiteral("Шаг 2"), QString());
    EXPECT_EQ(WaitWindow()->Lcaption->text(), QStringLiteral("Шаг 2"));
    EXPECT_EQ(WaitWindow()->LCurStr->text(), QStringLiteral("Создание первичного ключа PK_ORDERS"));

    // A batch caption heads the box; the operation's text is its status.
    ib->ProgressCaption = QStringLiteral("Массовые операции");
    ASSERT_TRUE(ib->ExecSql(insert));
    EXPECT_EQ(WaitWindow()->Lcaption->text(), QStringLiteral("Массовые операции"));
    EXPECT_EQ(WaitWindow()->LCurStr->text(), QStringLiteral("Модификация таблицы ORDERS"));
    ib->HoldModes = false;
    ib->RestoreFromInit();
    EXPECT_FALSE(IsWaitWindowShown());
    ib->ProgressCaption.clear();

    // Under a wait window already up, a text without a status line goes
    // into that window's status line; no box of its own.
    {
        TWaitBox outer(QStringLiteral("Обновление"));
        ib->HoldModes = true;
        ib->BuildDropTableSql("NOPE");
        ASSERT_TRUE(ib->ExecSql(insert));
        EXPECT_EQ(ib->ProgressBox(), nullptr);
        EXPECT_EQ(WaitWindow()->Lcaption->text(), QStringLiteral("Обновление"));
        EXPECT_EQ(WaitWindow()->LCurStr->text(), QStringLiteral("Удаление таблицы \"NOPE\""));
        ib->HoldModes = false;
        ib->RestoreFromInit();
        EXPECT_EQ(WaitWindow()->LCurStr->text(), QString());
    }
}

// An operation without a text of its own shows an everyday engine error in
// the user's words, naming the table; the engine's text is in the details.
TEST_F(ServerRun, AnEverydayEngineErrorIsToldInTheUsersWords)
{
    db->Exec("CREATE TABLE KV (A INTEGER NOT NULL, CONSTRAINT PK_KV PRIMARY KEY (A))");
    db->Exec("INSERT INTO KV (A) VALUES (1)");
    ib->SelectOperation(64);
    try {
        ib->SetModes(0x402).ExecSql("INSERT INTO KV (A) VALUES (1)");
        FAIL() << "no key violation";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::KeyViolation);
        EXPECT_EQ(e.Details, QStringLiteral("Таблица KV\nНарушение уникальности ключа"));
        ASSERT_EQ(e.ErrorCount(), 1);
        EXPECT_TRUE(e.Errors()[0].Message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"))) << e.what();
    }
}
