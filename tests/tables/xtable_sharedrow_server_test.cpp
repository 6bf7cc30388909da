// Users on one row of a database of a Firebird server reached through the
// network, as the program's users share one: each post writes only what its
// user changed, and only while the server still holds what he read of it;
// several writers at once lose none of the changes they were told were
// written. The server is the suite's own (scripts/fbserver, started by
// scripts/test and named in TALVEK_TEST_FB_SERVER); without it the cases
// skip.
#include "SharedRowCases.h"

#include "../ChildAnswer.h"

#include <QProcess>

namespace {

using namespace sharedrow;

constexpr const char* kWriterVariable = "TALVEK_TEST_SHAREDROW_WRITER";

QString ServerVariable(const char* name) { return qEnvironmentVariable(name); }

// A database of the shared server, opened by two users (A and B) with the
// suite's logon; made anew for each case and dropped after it.
class SharedRowServer_ : public xwrite::TWriteFixture {
protected:
    void SetUp() override
    {
        if (ServerVariable("TALVEK_TEST_FB_SERVER").isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server to reach (scripts/test starts one)";
        const QString task = qEnvironmentVariable(kWriterVariable);
        if (!task.isEmpty()) {
            // A writer of another case's database.
            Path = task.section(u'|', 0, 0);
            Attach(Path);
            return;
        }
        Path = ServerVariable("TALVEK_TEST_FB_SERVER") + u':' + m_files.filePath(QStringLiteral("rows.fdb"));
        CreateFirebirdDatabase(Path, ServerVariable("TALVEK_TEST_FB_USER"), ServerVariable("TALVEK_TEST_FB_PASSWORD"));
        m_created = true;
        Attach(Path);
        UserA().Execute(QString::fromLatin1(kCreateT));
        UserA().Execute(QString::fromLatin1(kTriggerT));
        UserA().Execute(QString::fromUtf8(kRowT));
        UserA().Execute(QStringLiteral("INSERT INTO T (ID, QTY) VALUES (2, 0)"));
        UserA().Execute(QStringLiteral("INSERT INTO T (ID, QTY) VALUES (3, 0)"));
        Users = {QStringLiteral("SRV_A"), QStringLiteral("SRV_B"), &errors};
    }
    void TearDown() override
    {
        m_users.clear();
        TSession::Default().DeleteAlias(QStringLiteral("SRV_ENGINE"));
        if (m_created)
            DropFirebirdDatabase(Path, ServerVariable("TALVEK_TEST_FB_USER"), ServerVariable("TALVEK_TEST_FB_PASSWORD"));
    }
    // The two users' connections to the database at the path.
    void Attach(const QString& path)
    {
        TSession::Default().AddAlias({QStringLiteral("SRV_ENGINE"), QStringLiteral("INTRBASE"),
                                      {QStringLiteral("SERVER NAME=") + path,
                                       QStringLiteral("USER NAME=") + ServerVariable("TALVEK_TEST_FB_USER")}});
        for (const char* name : {"SRV_A", "SRV_B"}) {
            auto db = std::make_unique<TDatabase>();
            db->DatabaseName = QString::fromLatin1(name);
            db->AliasName = QStringLiteral("SRV_ENGINE");
            db->Params = {QStringLiteral("PASSWORD=") + ServerVariable("TALVEK_TEST_FB_PASSWORD")};
            db->Open();
            m_users.push_back(std::move(db));
        }
    }
    TDatabase& UserA() { return *m_users.front(); }

    QString Path;
    TTwoUsers Users;

private:
    QTemporaryDir m_files;
    std::vector<std::unique_ptr<TDatabase>> m_users;
    bool m_created = false;
};

TEST_F(SharedRowServer_, ColumnsOfEveryKindGiveNoFalseConflict) { ColumnsOfEveryKindGiveNoFalseConflict(Users); }
TEST_F(SharedRowServer_, DifferentColumnsBothStay) { DifferentColumnsBothStay(Users); }
TEST_F(SharedRowServer_, TheSameColumnIsAConflict) { TheSameColumnIsAConflict(Users); }
TEST_F(SharedRowServer_, RetryAfterALockMeetsTheCommittedValue) { RetryAfterALockMeetsTheCommittedValue(Users); }
TEST_F(SharedRowServer_, ExtremeNumericsGiveNoFalseConflict) { ExtremeNumericsGiveNoFalseConflict(Users); }
TEST_F(SharedRowServer_, ADeletedRowIsToldAndItsEditEnds) { ADeletedRowIsToldAndItsEditEnds(Users); }

// Several writers at once, each in a process of its own, each setting QTY
// of the three shared rows to what its data set shows plus one, a bounded
// number of times: every increment a writer was told was written is in the
// table, and none it was not told.
TEST_F(SharedRowServer_, SeveralWritersLoseNoIncrementTheyWereToldOf)
{
    constexpr int kWriters = 4;
    constexpr int kIncrements = 40;
    const int before = DatabaseScalar(QStringLiteral("SRV_B"), QStringLiteral("SELECT SUM(QTY) FROM T")).toInt();
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.push_back(std::make_unique<QProcess>());
        StartOwnCase(*writers.back(), QStringLiteral("SharedRowServer_.DISABLED_Writer"), kWriterVariable,
                     Path + u'|' + QString::number(kIncrements));
    }
    int told = 0;
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(180000)) << "a writer still runs after 180 s";
        const QString out = QString::fromUtf8(writer->readAllStandardOutput());
        EXPECT_EQ(writer->exitCode(), 0) << out.toStdString() << writer->readAllStandardError().toStdString();
        const qsizetype at = out.indexOf(QStringLiteral("told="));
        ASSERT_GE(at, 0) << out.toStdString();
        const int count = out.mid(at + 5).section(u'\n', 0, 0).toInt();
        EXPECT_LE(count, kIncrements);
        told += count;
    }
    EXPECT_GT(told, 0) << "some writer's post went through";
    EXPECT_EQ(DatabaseScalar(QStringLiteral("SRV_B"), QStringLiteral("SELECT SUM(QTY) FROM T")).toInt() - before, told)
        << "every increment told as written is in the table, and only those";
}

// One writer of the case above: its own logon to the database the variable
// names, its increments, and the count of those told as written on stdout.
TEST_F(SharedRowServer_, DISABLED_Writer)
{
    const QString task = qEnvironmentVariable(kWriterVariable);
    if (task.isEmpty())
        GTEST_SKIP() << "run by SeveralWritersLoseNoIncrementTheyWereToldOf";
    const int increments = task.section(u'|', 1, 1).toInt();
    TTblInfo info;
    DescribeT(info, QStringLiteral("SRV_A"));
    TXTable t;
    t.SetTblInfo(&info);
    t.Open();
    int told = 0;
    for (int i = 0; i < increments; ++i) {
        ASSERT_TRUE(t.Locate("ID", {i % 3 + 1}));
        t.Edit();
        t.FieldByName("QTY")->SetValue(t.FieldByName("QTY")->AsInteger() + 1);
        try {
            t.Post();
            ++told;
        } catch (const std::exception&) {
            // Refused (held or changed by another writer): nothing told as
            // written; the row as it is now, for the next try.
            t.Cancel();
            t.RefreshRecord(false, false, true, false);
        }
    }
    std::printf("told=%d\n", told);
    std::fflush(stdout);
}

}  // namespace
