// Table forms over a Firebird server reached through the network, as the
// program's users share one: the logon with a password, Cyrillic written and
// read back, two users on one row, and a server that goes away mid-work.
// The server is the suite's own (scripts/fbserver, started by scripts/test
// and named in TALVEK_TEST_FB_SERVER); without it the cases skip.
#include "../database/AliasTestUtil.h"
#include "../tables/XTableWriteFixture.h"

#include "database/ServerError.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"

#include <QProcess>

#include <signal.h>

namespace {

using namespace xwrite;

struct TServerAddress {
    QString Server;  // "host/port"
    QString User;
    QString Password;
};

TServerAddress SharedServer()
{
    return {qEnvironmentVariable("TALVEK_TEST_FB_SERVER"), qEnvironmentVariable("TALVEK_TEST_FB_USER"),
            qEnvironmentVariable("TALVEK_TEST_FB_PASSWORD")};
}

#define REQUIRE_TEST_SERVER()                                                                               \
    do {                                                                                                    \
        if (SharedServer().Server.isEmpty())                                                                \
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server to reach (scripts/test " \
                            "starts one)";                                                                  \
    } while (0)

// A server of the test's own, started and stopped by the suite's script:
// the shared one stays up for the other tests while this one is killed.
class TOwnServer {
public:
    TServerAddress Address;

    // Starts it, or starts it again on its port, users and databases.
    void Start()
    {
        ASSERT_FALSE(Script().isEmpty()) << "TALVEK_SOURCE_DIR names the source folder, whose scripts/fbserver "
                                            "starts the server";
        QProcess script;
        script.start(Script(), {QStringLiteral("start"), m_dir.path()});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        for (const QString& line : QString::fromUtf8(script.readAllStandardOutput()).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QStringLiteral("TALVEK_TEST_FB_SERVER=")))
                Address.Server = value;
            else if (line.startsWith(QStringLiteral("TALVEK_TEST_FB_USER=")))
                Address.User = value;
            else if (line.startsWith(QStringLiteral("TALVEK_TEST_FB_PASSWORD=")))
                Address.Password = value;
        }
        ASSERT_FALSE(Address.Server.isEmpty());
    }
    // The server's process ends at once, as a crash or a pulled cable ends it
    // for its clients.
    void Kill() const
    {
        QFile pid(m_dir.filePath(QStringLiteral("pid")));
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        const pid_t id = pid_t(pid.readAll().trimmed().toLong());
        ASSERT_GT(id, 0);
        ASSERT_EQ(::kill(id, SIGKILL), 0);
    }
    ~TOwnServer()
    {
        if (!Script().isEmpty())
            QProcess::execute(Script(), {QStringLiteral("stop"), m_dir.path()});
    }

private:
    static QString Script()
    {
        const QString source = qEnvironmentVariable("TALVEK_SOURCE_DIR");
        return source.isEmpty() ? QString() : source + QStringLiteral("/scripts/fbserver");
    }

    QTemporaryDir m_dir;
};

// GOODS on a new WIN1251 database of the server, reached as
// "host/port:path"; the program's logical database FBSRV on it, whose user
// gives the password at the logon.
class FbServer_ : public AliasFixture {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        AliasFixture::SetUp();
        Connect(SharedServer());
    }
    void TearDown() override
    {
        if (SharedServer().Server.isEmpty())
            return;
        AliasMan().Clear();
        Other.reset();
        if (!m_path.isEmpty()) {
            try {
                DropFirebirdDatabase(m_path, m_address.User, m_address.Password);
            } catch (const EDatabaseError&) {
                // A server that did not come back has nothing to drop; the
                // file goes with its folder.
            }
        }
        if (m_loginSaved)
            TSession::Default().SetLoginDialog(m_savedLogin);
        AliasFixture::TearDown();
    }

    void Connect(const TServerAddress& address)
    {
        m_address = address;
        m_path = address.Server + u':' + Files.filePath(QStringLiteral("server.fdb"));
        CreateFirebirdDatabase(m_path, address.User, address.Password);
        AddEngineAlias("FBSRV_ENGINE", "INTRBASE", {"SERVER NAME=" + m_path, "USER NAME=" + address.User});
        WriteIni("[FBSRV]\nBdeAlias=FBSRV_ENGINE\nLP=1\nLogin=" + address.User + "\n");
        AliasMan().LoadFromIni(IniPath());
        GivePassword(address.Password);
    }
    // What the user types in the login dialog.
    void GivePassword(const QString& password)
    {
        const QString user = m_address.User;
        TLoginDialog saved = TSession::Default().SetLoginDialog([user, password](const QString&, QString& u, QString& p) {
            u = user;
            p = password;
            return true;
        });
        if (!m_loginSaved)
            m_savedLogin = std::move(saved);
        m_loginSaved = true;
    }
    bool LogOn() { return ConnectAlias(QStringLiteral("FBSRV"), true, true); }
    TDatabase& Main() { return *Info("FBSRV").Database; }

    // Another user of the same database, on a connection of their own.
    TDatabase& OtherUser()
    {
        Other = std::make_unique<TDatabase>();
        Other->DatabaseName = QStringLiteral("FBSRV_OTHER");
        Other->AliasName = QStringLiteral("FBSRV_ENGINE");
        Other->Params = {"PASSWORD=" + m_address.Password};
        Other->Open();
        return *Other;
    }
    static QVariant Scalar(const QString& database, const QString& sql) { return DatabaseScalar(database, sql); }

    // The goods table, its description and a form over it with a column
    // for each field.
    void MakeGoods()
    {
        Main().Execute("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY INTEGER)");
        Main().Execute("INSERT INTO GOODS VALUES (1, 'Болт', 10)");
        Main().Execute("INSERT INTO GOODS VALUES (2, 'Гайка', 20)");
        DescribeTable(Goods, "GOODS", {{"ID", 0}, {"NAME", 1}, {"QTY", 0}}, "ID");
        Goods.DbAlias = QStringLiteral("FBSRV");
        Goods.Fields.GetItem(1)->Length = 40;
        Form.Alias = QStringLiteral("GOODS_FORM");
        Form.TblAlias = QStringLiteral("GOODS");
        using TPair = std::pair<const char*, const char*>;
        for (const auto& [field, caption] : {TPair{"ID", "Код"}, TPair{"NAME", "Наименование"}, TPair{"QTY", "Количество"}}) {
            TTfColumn* column = Form.Columns.Add();
            column->FieldName = QString::fromUtf8(field);
            column->Caption = column->Title = QString::fromUtf8(caption);
        }
    }
    void OpenForm(TXTable& t)
    {
        t.SetTblInfo(&Goods);
        SetTfInfo(t, &Form);
        t.Open();
    }

    QTemporaryDir Files;
    std::unique_ptr<TDatabase> Other;
    TTblInfo Goods;
    TTfInfo Form;
    // The columns a form adds are computed, not read from the table.
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TAnsweredErrors errors;
    TServiceScope<IServerErrorRequest> errorsScope{&errors};
    TAnsweredProcedures procedures;
    TServiceScope<ITfEventProcedures> proceduresScope{&procedures};
    TBoxRecorder Boxes;

private:
    TServerAddress m_address;
    QString m_path;
    TLoginDialog m_savedLogin;
    bool m_loginSaved = false;
};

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
// so in the program's words, the program goes on, and once the server is
// back nothing of the transaction is there.
TEST_F(FbServerGone_, IsToldAndLeavesNothingHalfWritten)
{
    const char* const lost = "Соединение с сервером потеряно.";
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
                EXPECT_EQ(e.Kind(), TDbErrorKind::ConnectionLost) << e.what();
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
