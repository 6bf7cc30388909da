#pragma once
// Table forms over a Firebird server reached through the network: the
// suite's own server (scripts/fbserver, started by scripts/test and named in
// TALVEK_TEST_FB_SERVER; without it the cases skip) or one of a test's own,
// which the test kills, stops and starts again.
#include "../database/AliasTestUtil.h"
#include "../tables/XTableWriteFixture.h"

#include "database/ServerError.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"

#include "../ChildAnswer.h"

#include <QProcess>

#include <cstdio>
#include <cstdlib>

#include <signal.h>

namespace fbserver {

using namespace xwrite;

struct TServerAddress {
    QString Server;  // "host/port"
    QString User;
    QString Password;
};

inline TServerAddress SharedServer()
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
    void Kill() const { Signal(SIGKILL); }
    // Stopped, it answers nothing and refuses nothing, as a hung machine or
    // a cut network looks; continued, it goes on where it was.
    void Pause() const { Signal(SIGSTOP); }
    void Continue() const { Signal(SIGCONT); }
    QString Folder() const { return m_dir.path(); }
    pid_t Pid() const
    {
        QFile pid(m_dir.filePath(QStringLiteral("pid")));
        return pid.open(QIODevice::ReadOnly) ? pid_t(pid.readAll().trimmed().toLong()) : 0;
    }
    void Signal(int signal) const
    {
        const pid_t id = Pid();
        ASSERT_GT(id, 0);
        ASSERT_EQ(::kill(id, signal), 0);
    }
    ~TOwnServer()
    {
        // A stopped server is let go on first, to end.
        if (const pid_t id = Pid(); id > 0)
            ::kill(id, SIGCONT);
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

// Cases of the test program that each run in a child of their own on a
// server of the test's own, handed on through the environment under the
// prefix (PREFIX_CASE names the case, PREFIX_SERVER, _USER, _PASSWORD, _PID
// and _FOLDER the server). The child's own checks decide; the bound only
// keeps a hung child from holding the suite. The server is let go on after
// the child whatever it did.
struct TServerChildren {
    const char* Prefix;
    QString ChildCase;  // the child's test, as a filter
    int BoundMs = 240000;

    QByteArray Variable(const char* name) const { return QByteArray(Prefix) + '_' + name; }
    // The child's output.
    QString Run(TOwnServer& own, const char* scenario) const
    {
        qputenv(Variable("SERVER").constData(), own.Address.Server.toUtf8());
        qputenv(Variable("USER").constData(), own.Address.User.toUtf8());
        qputenv(Variable("PASSWORD").constData(), own.Address.Password.toUtf8());
        qputenv(Variable("PID").constData(), QByteArray::number(own.Pid()));
        qputenv(Variable("FOLDER").constData(), own.Folder().toUtf8());
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        StartOwnCase(child, ChildCase, Variable("CASE").constData(), QString::fromLatin1(scenario));
        const bool ended = child.waitForFinished(BoundMs);
        own.Continue();
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_TRUE(ended) << scenario << ": the child did not end within its bound\n" << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("CHILD-CASE-DONE"))) << output.toStdString();
        return output;
    }
    // In the child: what the parent handed on.
    QString HandedOn(const char* name) const { return qEnvironmentVariable(Variable(name).constData()); }
    // The child ends here with its verdict: nothing it still holds is let
    // go on a server that does not answer.
    [[noreturn]] static void End(bool failed)
    {
        std::printf("%s\n", failed ? "CHILD-CASE-FAILED" : "CHILD-CASE-DONE");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(failed ? 1 : 0);
    }
};

// The parent's side of such cases: a server of its own for each.
class TServerChildCases : public ::testing::Test {
protected:
    explicit TServerChildCases(const TServerChildren& children) : m_children(children) {}
    void SetUp() override
    {
        if (SharedServer().Server.isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server (scripts/test starts one)";
        Own.Start();
    }
    QString RunChild(const char* scenario) { return m_children.Run(Own, scenario); }
    TOwnServer Own;

private:
    const TServerChildren& m_children;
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

}  // namespace fbserver
