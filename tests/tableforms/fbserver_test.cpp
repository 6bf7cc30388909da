// Table forms over a Firebird server reached through the network, as the
// program's users share one: the logon with a password, Cyrillic written and
// read back, two users on one row, and a server that goes away mid-work.
// The server is the suite's own (scripts/fbserver, started by scripts/test
// and named in TALVEK_TEST_FB_SERVER); without it the cases skip.
#include "FbServerFixture.h"

namespace {

using namespace fbserver;

// The logon's password is the server's to check: the right one connects
// through the network, a wrong one is refused in the user's words with the
// server's own after them, and nothing stays connected.
TEST_F(FbServer_, TheLogonTakesTheRightPasswordAndRefusesAWrongOne)
{
    const QString right = SharedServer().Password;
    const struct {
        const char* Name;
        QString Password;
        bool Connected;
    } cases[] = {
        {"a wrong password", right + "x", false},
        {"no password", QString(), false},
        {"the right password", right, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Boxes.clear();
        GivePassword(c.Password);
        EXPECT_EQ(LogOn(), c.Connected);
        EXPECT_EQ(Info("FBSRV").Connected, c.Connected);
        if (c.Connected) {
            EXPECT_TRUE(Boxes.Boxes.empty());
            EXPECT_EQ(Scalar("FBSRV", "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                          .toString()
                          .trimmed(),
                      "TCPv4")
                << "through the network, not the embedded engine";
            EXPECT_EQ(Scalar("FBSRV", "SELECT CURRENT_USER FROM RDB$DATABASE").toString().trimmed(),
                      SharedServer().User);
            continue;
        }
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        const QString shown = Boxes.Boxes[0].text;
        EXPECT_TRUE(shown.startsWith("Не установить связь с 'FBSRV_ENGINE'\nНе удалось подключиться к базе данных."
                                     "\n\nДетали:\n"))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains("Your user name and password are not defined")) << shown.toStdString();
        EXPECT_FALSE(shown.contains(right)) << "the password is never shown";
        EXPECT_FALSE(Main().Connected());
    }
}

// Cyrillic of every kind the users type goes into the WIN1251 database one
// byte a letter and comes back the same, to another user's form as well.
TEST_F(FbServer_, ATableFormWritesCyrillicAndReadsItBack)
{
    ASSERT_TRUE(LogOn());
    MakeGoods();
    const struct {
        const char* Name;
        int Id;
        const char* Text;
    } cases[] = {
        {"an edited row", 1, "Щётка «Ёж» — №5"},
        {"a new row", 3, "ЁЖИК ёжик Ъъ"},
        {"the row read back edited again", 1, "Болт М8х40 (сталь)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = QString::fromUtf8(c.Text);
        {
            TXTable t;
            OpenForm(t);
            if (t.Locate("ID", {c.Id})) {
                t.Edit();
            } else {
                t.Append();
                t.FieldByName("ID")->SetValue(c.Id);
            }
            t.FieldByName("NAME")->SetValue(text);
            ASSERT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
            EXPECT_EQ(t.State(), dsBrowse);
        }
        TXTable read;
        OpenForm(read);
        ASSERT_TRUE(read.Locate("ID", {c.Id}));
        EXPECT_EQ(read.FieldByName("NAME")->AsString(), text);
        OtherUser();
        const QString row = QStringLiteral(" FROM GOODS WHERE ID = %1").arg(c.Id);
        EXPECT_EQ(Scalar("FBSRV_OTHER", "SELECT NAME" + row).toString(), text) << "another user reads it";
        EXPECT_EQ(Scalar("FBSRV_OTHER", "SELECT OCTET_LENGTH(NAME)" + row).toInt(), text.size())
            << "one byte a letter: WIN1251, as the database speaks";
        Other.reset();
    }
}

// The second user's change of a row the first holds is refused at once in
// the program's words, the edit kept; after the first user rolls back it is
// written.
TEST_F(FbServer_, ARowHeldByAnotherUserIsRefusedThenWrittenAfterTheirRollback)
{
    ASSERT_TRUE(LogOn());
    MakeGoods();
    TDatabase& first = OtherUser();
    first.StartTransaction();
    first.Execute("UPDATE GOODS SET NAME = 'Гвоздь' WHERE ID = 1");

    TXTable t;
    OpenForm(t);
    ASSERT_TRUE(t.Locate("ID", {1}));
    t.Edit();
    t.FieldByName("NAME")->SetValue("Шуруп");
    errors.Answers = {esAnswerCancel};
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(errors.Messages, QStringList{"Ошибка при модификации данных в таблице 'GOODS'\nТаблица GOODS\n"
                                           "Запись заблокирована другим пользователем. Повторите попытку позже."});
    EXPECT_EQ(t.State(), dsEdit) << "the edit stays";
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Шуруп");

    first.Rollback();
    errors.Messages.clear();
    t.Post();
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(u'\n').toStdString();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(Scalar("FBSRV_OTHER", "SELECT NAME || '/' || QTY FROM GOODS WHERE ID = 1").toString(), "Шуруп/10");
}

// The same on a server of the test's own, which the test kills and starts
// again.
class FbServerGone_ : public FbServer_ {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        AliasFixture::SetUp();
        Own.Start();
        if (!HasFatalFailure())
            Connect(Own.Address);
    }
    TOwnServer Own;
};

// A server that goes away while a user's transaction runs: what fails says
// so in the program's words (the transaction gone with the connection), the
// program goes on, and once the server is back nothing of the transaction
// is there.
TEST_F(FbServerGone_, IsToldAndLeavesNothingHalfWritten)
{
    const char* const lost =
        "Соединение с сервером было потеряно: транзакция не завершена, её изменения не записаны. База данных: FBSRV.";
    const struct {
        const char* Name;
        bool AtCommit;  // else at the next row's post
    } cases[] = {
        {"the next row posted", false},
        {"the commit", true},
    };
    ASSERT_TRUE(LogOn());
    MakeGoods();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        errors.Messages.clear();
        // The form opened in the user's transaction writes in it.
        Main().StartTransaction();
        TXTable t;
        OpenForm(t);
        t.Append();
        t.FieldByName("ID")->SetValue(10);
        t.FieldByName("NAME")->SetValue("Первая");
        t.Post();
        ASSERT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(u'\n').toStdString();

        Own.Kill();
        if (c.AtCommit) {
            try {
                Main().Commit();
                ADD_FAILURE() << "committed on a server that is gone";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Kind(), TDbErrorKind::TransactionLost) << e.what();
                EXPECT_EQ(EngineErrorUserText(e), lost);
            }
        } else {
            t.Append();
            t.FieldByName("ID")->SetValue(11);
            t.FieldByName("NAME")->SetValue("Вторая");
            errors.Answers = {esAnswerCancel};
            EXPECT_THROW(t.Post(), EAbort);
            EXPECT_EQ(errors.Messages,
                      QStringList{"Ошибка при модификации данных в таблице 'GOODS'\nТаблица GOODS\n" + QString(lost)});
            EXPECT_EQ(t.State(), dsInsert) << "the row typed stays";
            EXPECT_NO_THROW(Main().Rollback());
        }
        t.Close();

        Own.Start();
        ASSERT_FALSE(HasFatalFailure());
        Main().Close();
        ASSERT_TRUE(LogOn());
        EXPECT_EQ(Scalar("FBSRV", "SELECT COUNT(*) FROM GOODS WHERE ID >= 10").toInt(), 0)
            << "the transaction was never committed";
        EXPECT_EQ(Scalar("FBSRV", "SELECT COUNT(*) FROM GOODS").toInt(), 2);
    }
}

}  // namespace
