// The data-access layer on Firebird's own client library: character set,
// isolation, lock conflicts, generated keys, exact values, blobs, errors.
#include "platform/FbTestDatabase.h"

#include <QElapsedTimer>
#include <QFile>

#include <ibase.h>

namespace {

// Builds n letters by running through the 66 of the alphabet again and again, so Cyrillic(2) is
// "АБ" and letter 67 is "А" once more. Each letter takes one byte in WIN1251 and two in UTF-8,
// which lets the tests tell character counts from byte counts.
QString Cyrillic(int n)
{
    const QString letters = QString::fromUtf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    QString s;
    for (int i = 0; i < n; ++i)
        s += letters[i % letters.size()];
    return s;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test gets its own database with the rows (1, 'n1') to (3, 'n3') in T. Further connections
// are opened under an alias of their own, and the helpers reach them by that name.
class FirebirdEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        for (int i = 1; i <= 3; ++i)
            db->Exec(QStringLiteral("INSERT INTO T VALUES (%1, 'n%1')").arg(i));
    }
    // Without a database name the query goes to the fixture's own connection.
    std::unique_ptr<TQuery> Query(const QString& sql, const QString& database = {})
    {
        auto q = std::make_unique<TQuery>();
        q->DatabaseName = database.isEmpty() ? db->Alias : database;
        q->SetSQL(sql);
        return q;
    }
    // Returns the first column of the first row, so the statement must yield one. It reads within
    // whatever transaction the named connection has open, which is what the isolation test relies
    // on.
    QVariant Scalar(const QString& sql, const QString& database)
    {
        auto q = Query(sql, database);
        q->Open();
        return q->Fields(0)->Value();
    }
    std::unique_ptr<TFbTestDatabase> db;
};

TEST_F(FirebirdEngine, ARowHeldByAnotherTransactionIsALockConflictAtOnceOrAfterTheTimeOut)
{
    auto first = db->OpenSecond("FIRST");
    first->StartTransaction();
    // The change is never committed while the loop runs, so row 1 stays held through all four
    // cases.
    first->Execute("UPDATE T SET NAME = 'first' WHERE ID = 1");
    struct Case {
        TTransIsolation isolation;
        int timeout;
    } cases[] = {{tiReadCommitted, 0}, {tiRepeatableRead, 0}, {tiDirtyRead, 0}, {tiReadCommitted, 2}};
    for (const Case& c : cases) {
        // Made anew for each case under the same alias; the one before was destroyed at the end of
        // its pass.
        auto second = db->OpenSecond("SECOND");
        second->TransIsolation = c.isolation;
        second->LockTimeout = c.timeout;
        second->StartTransaction();
        // Started after the transaction, so it times the update alone. The first three cases must
        // return in under 30000 ms, and the last, with a time-out of 2 seconds, after no less than
        // 2000 ms.
        QElapsedTimer clock;
        clock.start();
        try {
            second->Execute("UPDATE T SET NAME = 'second' WHERE ID = 1");
            ADD_FAILURE() << "update of a held row went through";
        } catch (const EDatabaseError& e) {
            // The holder has not committed, so this is a conflict over a held row and not
            // RecordChanged. The codes are the same whether the update failed at once or after
            // waiting.
            EXPECT_EQ(e.Kind(), TDbErrorKind::LockConflict) << e.what();
            EXPECT_EQ(e.NativeCode(), "-913");
            EXPECT_EQ(e.GdsCode(), isc_deadlock);
            EXPECT_TRUE(e.Message().contains("update conflicts with concurrent update")) << e.what();
        }
        // The holder lives on in this thread: a waiting transaction would
        // wait for ever, so returning at all is the proof of no wait.
        if (c.timeout == 0)
            EXPECT_LT(clock.elapsed(), 30000) << "no wait";
        else  // the engine counts the time-out in whole seconds of its clock
            EXPECT_GE(clock.elapsed(), 2000) << "waited for the whole time-out";
        second->Rollback();
    }
    // Once the holder is done, the row is free again.
    first->Rollback();
    auto second = db->OpenSecond("SECOND");
    // Execute returns the number of rows changed.
    EXPECT_EQ(second->Execute("UPDATE T SET NAME = 'second' WHERE ID = 1"), 1);
}

TEST_F(FirebirdEngine, ReadCommittedSeesAnotherCommitASnapshotDoesNot)
{
    // Firebird has no dirty reads, so tiDirtyRead is expected to show the same as tiReadCommitted.
    struct Case {
        TTransIsolation isolation;
        const char* seen;
    } cases[] = {{tiReadCommitted, "changed"}, {tiDirtyRead, "changed"}, {tiRepeatableRead, "n1"}};
    for (const Case& c : cases) {
        // Puts the name back, since the case before left it at 'changed'.
        db->Exec("UPDATE T SET NAME = 'n1' WHERE ID = 1");
        auto reader = db->OpenSecond("READER");
        reader->TransIsolation = c.isolation;
        reader->StartTransaction();
        EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 1", "READER").toString(), "n1");
        // Runs on the fixture's connection outside any transaction, so it is committed before the
        // reader looks again.
        db->Exec("UPDATE T SET NAME = 'changed' WHERE ID = 1");
        EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 1", "READER").toString(), c.seen) << c.isolation;
        reader->Commit();
        // Commit ended the reader's transaction, so even after a snapshot the next read sees the
        // new value.
        EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 1", "READER").toString(), "changed");
    }
}

TEST_F(FirebirdEngine, ASnapshotCannotWriteOverARowCommittedSinceItBegan)
{
    auto mine = db->OpenSecond("MINE");
    mine->TransIsolation = tiRepeatableRead;
    // Nothing is read before the other update, so the snapshot has to date from StartTransaction
    // itself; if it began with the first statement, the write below would go through.
    mine->StartTransaction();
    db->Exec("UPDATE T SET NAME = 'theirs' WHERE ID = 2");
    try {
        mine->Execute("UPDATE T SET NAME = 'mine' WHERE ID = 2");
        FAIL() << "lost update";
    } catch (const EDatabaseError& e) {
        // No retry can succeed: the row was changed, not merely held.
        EXPECT_EQ(e.Kind(), TDbErrorKind::RecordChanged) << e.what();
    }
    mine->Rollback();
}

TEST_F(FirebirdEngine, CyrillicTextsFillTheirColumnAndSizesAreExact)
{
    db->Exec("CREATE TABLE V (ID INTEGER NOT NULL, S VARCHAR(40), C CHAR(5), U VARCHAR(10) CHARACTER SET UTF8, "
             "M BLOB SUB_TYPE 1)");
    // A second alias for the same database file, whose connection speaks UTF-8. The loop below
    // runs the same checks through both.
    TSession::Default().AddAlias({"UTF8DB", "INTRBASE", {"SERVER NAME=" + db->Path, "CHARACTER SET=UTF8"}});
    auto utf8 = std::make_unique<TDatabase>();
    utf8->DatabaseName = "UTF8DB";
    utf8->Open();
    for (const QString database : {db->Alias, QStringLiteral("UTF8DB")}) {
        // Both passes use the same table, so each one starts by emptying it.
        db->Exec("DELETE FROM V");
        auto ins = Query("INSERT INTO V (ID, S, C, U, M) VALUES (:ID, :S, :C, :U, :M)", database);
        ins->ParamByName("ID")->SetValue(1);
        ins->ParamByName("S")->SetValue(Cyrillic(40));
        ins->ParamByName("C")->SetValue(Cyrillic(2));
        ins->ParamByName("U")->SetValue(Cyrillic(10));
        ins->ParamByName("M")->SetValue(Cyrillic(3));
        ins->ExecSQL();

        auto q = Query("SELECT S, C, U, M FROM V", database);
        q->Open();
        EXPECT_EQ(q->FieldByName("S")->AsString(), Cyrillic(40)) << database.toStdString();
        // Size counts characters, not bytes: it is 40 on both connections, although the same text
        // takes 40 bytes on one and 80 on the other.
        EXPECT_EQ(q->FieldByName("S")->Size(), 40);
        EXPECT_EQ(q->FieldByName("C")->Size(), 5);
        EXPECT_EQ(q->FieldByName("C")->AsString(), Cyrillic(2) + "   ");  // CHAR keeps its padding
        EXPECT_EQ(q->FieldByName("U")->Size(), 10);
        EXPECT_EQ(q->FieldByName("U")->AsString(), Cyrillic(10));
        EXPECT_EQ(q->FieldByName("M")->AsString(), Cyrillic(3));
        // The engine counts the stored characters itself, independently of how the layer reads
        // them back.
        EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(S) FROM V", database).toInt(), 40);

        // What does not fit is the engine's error and writes nothing.
        struct Bad {
            const char* param;
            QString value;
            const char* text;
            // True when the engine refused the value and gave its code; false when the layer
            // stopped it first, which leaves GdsCode at 0.
            bool engine;
        } bad[] = {
            {"S", Cyrillic(41), "string right truncation", true},
            {"S", Cyrillic(400), "right truncation", false},  // far too long to be sent at all
            {"S", QString::fromUtf8("中"), "Cannot transliterate character", true},
            {"M", QString::fromUtf8("текст 中"), "Cannot transliterate character", true},
        };
        for (const Bad& b : bad) {
            ins->ParamByName("ID")->SetValue(2);
            ins->ParamByName(b.param)->SetValue(b.value);
            try {
                ins->ExecSQL();
                ADD_FAILURE() << b.param << " " << b.value.toStdString() << " was written";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Message().contains(b.text, Qt::CaseInsensitive)) << e.what();
                EXPECT_EQ(e.GdsCode() != 0, b.engine) << e.what();
            }
            // Puts short valid texts back, so that the next case has one bad value and fails for
            // that one alone.
            ins->ParamByName("S")->SetValue(Cyrillic(1));
            ins->ParamByName("M")->SetValue(Cyrillic(1));
        }
        // Just the row with ID 1 is there: none of the attempts with ID 2 left anything behind.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM V", database).toInt(), 1);

        // Bytes given for a text are UTF-8, whatever the connection speaks.
        ins->ParamByName("ID")->SetValue(3);
        // 40 letters are 80 bytes in UTF-8. They fit VARCHAR(40) because the bytes are decoded
        // before the length is measured.
        ins->ParamByName("S")->SetValue(Cyrillic(40).toUtf8());
        ins->ExecSQL();
        EXPECT_EQ(Scalar("SELECT S FROM V WHERE ID = 3", database).toString(), Cyrillic(40)) << database.toStdString();
        db->Exec("DELETE FROM V WHERE ID = 3");
    }
    // Statement texts go in the connection's character set too.
    EXPECT_THROW(db->Exec(QString::fromUtf8("UPDATE V SET S = '中'")), EDatabaseError);
    // The refused statement changed nothing. The row still there was written through the UTF-8
    // connection and is read here through the other one.
    EXPECT_EQ(Scalar("SELECT S FROM V", db->Alias).toString(), Cyrillic(40));
    utf8.reset();
    TSession::Default().DeleteAlias("UTF8DB");

    // An unknown character set makes the connection itself fail, before any statement runs.
    TSession::Default().AddAlias({"BADCS", "INTRBASE", {"SERVER NAME=" + db->Path, "CHARACTER SET=KLINGON"}});
    TDatabase bad;
    bad.DatabaseName = "BADCS";
    try {
        bad.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ConnectFailed);
    }
    TSession::Default().DeleteAlias("BADCS");
}

TEST_F(FirebirdEngine, ReturningGivesTheGeneratedKeyAndRowsAffectedAreExact)
{
    db->Exec("CREATE SEQUENCE K_GEN");
    db->Exec("CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))");
    // The trigger sets ID from the sequence whatever the insert gives, so the client can learn the
    // key only by asking for it back.
    db->Exec("CREATE TRIGGER K_BI FOR K BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(K_GEN, 1); END");
    auto ins = Query("INSERT INTO K (NAME) VALUES (:NAME) RETURNING ID");
    for (int key = 1; key <= 2; ++key) {
        ins->ParamByName("NAME")->SetValue(QStringLiteral("k%1").arg(key));
        // With RETURNING the insert yields a row, so Open both runs it and gives the key to read.
        // Close is needed before the next round can open it again.
        ins->Open();
        ASSERT_EQ(ins->RecordCount(), 1);
        EXPECT_EQ(ins->Fields(0)->AsInteger(), key);
        EXPECT_EQ(ins->RowsAffected(), 1);
        ins->Close();
    }
    // The same insert also runs through ExecSQL, where the returned row is left unread and the
    // count is still 1.
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsAffected(), 1);

    // Asked after the transaction has ended, and after another statement ran.
    auto two = Query("UPDATE T SET NAME = 'c' WHERE ID <= 2");
    db->Db->StartTransaction();
    two->ExecSQL();
    db->Db->Execute("UPDATE T SET NAME = 'd' WHERE ID = 3");
    db->Db->Commit();
    EXPECT_EQ(two->RowsAffected(), 2);

    // The cases build on one another. T starts with three rows, the DELETE leaves two, and the
    // INSERT copies those two as 11 and 12, which makes four. The count is -1 where a statement
    // has none to give, as for CREATE TABLE or a SELECT, and 0 where it ran and matched no row.
    struct Case {
        const char* sql;
        int rows;
    } cases[] = {
        {"UPDATE T SET NAME = NAME || 'x'", 3},
        {"UPDATE T SET NAME = 'y' WHERE ID < 0", 0},
        {"DELETE FROM T WHERE ID = 3", 1},
        {"INSERT INTO T SELECT ID + 10, NAME FROM T", 2},
        {"CREATE TABLE EMPTY_ONE (X INTEGER)", -1},
        {"SELECT * FROM T", -1},
    };
    for (const Case& c : cases) {
        auto q = Query(c.sql);
        q->ExecSQL();
        EXPECT_EQ(q->RowsAffected(), c.rows) << c.sql;
    }
    // Four is the number of rows the cases above left in T.
    EXPECT_EQ(db->Db->Execute("UPDATE T SET NAME = 'w'"), 4);
    EXPECT_EQ(db->Db->Execute("DELETE FROM T WHERE ID > 100"), 0);
    EXPECT_EQ(db->Db->Execute("DROP TABLE EMPTY_ONE"), -1);
    // A change with RETURNING that finds no row gives no row.
    auto none = Query("UPDATE K SET NAME = 'z' WHERE ID = -1 RETURNING ID");
    // Opening it is still valid: the result is empty and the affected count is 0, not -1.
    none->Open();
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_EQ(none->RowsAffected(), 0);
}

TEST_F(FirebirdEngine, NumbersDatesAndTimesAreExact)
{
    db->Exec("CREATE TABLE N (ID INTEGER NOT NULL, A NUMERIC(15,2), B NUMERIC(18,4), C BIGINT, D NUMERIC(15,0), "
             "E DATE, F TIME, G TIMESTAMP, H SMALLINT, I DOUBLE PRECISION, J DECIMAL(9,3), K BOOLEAN)");
    db->Exec("INSERT INTO N (ID) VALUES (0)");
    auto all = Query("SELECT A, B, C, D, E, F, G, H, I, J, K FROM N");
    all->Open();
    // A NUMERIC or DECIMAL with decimal places comes as ftBCD, with Precision giving those places:
    // 2 for NUMERIC(15,2). With no places, as in NUMERIC(15,0), it is an ftLargeint like BIGINT.
    const struct {
        const char* name;
        TFieldType type;
        int precision;
    } types[] = {{"A", ftBCD, 2},     {"B", ftBCD, 4},      {"C", ftLargeint, 0}, {"D", ftLargeint, 0},
                 {"E", ftDate, 0},    {"F", ftTime, 0},     {"G", ftDateTime, 0}, {"H", ftSmallint, 0},
                 {"I", ftFloat, 0},   {"J", ftBCD, 3},      {"K", ftBoolean, 0}};
    for (const auto& t : types) {
        EXPECT_EQ(all->FieldByName(t.name)->DataType(), t.type) << t.name;
        EXPECT_EQ(all->FieldByName(t.name)->Precision(), t.precision) << t.name;
        // The one row was inserted with nothing but its ID, so the selected columns are all NULL.
        EXPECT_TRUE(all->FieldByName(t.name)->IsNull());
    }

    // A value bound to a column, and the column's exact text in the engine.
    struct Case {
        const char* column;
        QVariant value;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"A", 0.29, "0.29"},
        {"A", -1234.565, "-1234.57"},  // half away from zero, from the decimal, not 1234.5649999...
        {"A", QString("1234,565"), "1234.57"},
        {"A", QString(" 2.5e2 "), "250.00"},
        {"A", 0.001, "0.00"},
        {"A", 7, "7.00"},
        {"A", QString(""), "NULL"},
        {"A", QString("12a"), nullptr},
        {"A", 1e20, nullptr},
        {"B", QString("12345678901234.5678"), "12345678901234.5678"},
        {"B", QString("-99999999999999.99995"), "-100000000000000.0000"},
        {"B", QString("999999999999999.99999"), nullptr},  // rounds past the 64-bit range
        {"C", qlonglong(9000000000000000001LL), "9000000000000000001"},
        {"C", QString("-9223372036854775808"), "-9223372036854775808"},
        {"C", QString("9223372036854775808"), nullptr},
        {"D", 123456789012345.0, "123456789012345"},
        {"H", 40000, nullptr},  // the column's range is checked
        {"J", QString("-0.0005"), "-0.001"},
        // Small integers travel in their own width: each end of it fits, a step past it is refused.
        {"ID", 2147483647, "2147483647"},
        {"ID", qlonglong(-2147483648LL), "-2147483648"},
        {"ID", qlonglong(2147483648LL), nullptr},
        {"ID", QString("-2147483649"), nullptr},
        {"ID", 12.5, "13"},
        {"H", -32768, "-32768"},
        {"H", QString("32767"), "32767"},
        {"H", -32769, nullptr},
        {"J", QString("2147483.647"), "2147483.647"},
        {"J", QString("-2147483.6485"), nullptr},
        {"J", 2147483.648, nullptr},
    };
    for (const Case& c : cases) {
        // The column name is put into the text, since a parameter can stand for a value but not
        // for a name.
        auto upd = Query(QStringLiteral("UPDATE N SET %1 = :V").arg(c.column));
        upd->ParamByName("V")->SetValue(c.value);
        try {
            upd->ExecSQL();
            ASSERT_NE(c.stored, nullptr) << c.column << " " << c.value.toString().toStdString() << " accepted";
            // The engine turns the value into text itself, so a mistake in how the layer reads
            // numbers cannot hide one in how it writes them.
            const QVariant text = Scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) FROM N").arg(c.column), db->Alias);
            EXPECT_EQ(text.isNull() ? QString("NULL") : text.toString(), c.stored) << c.column;
        } catch (const EDatabaseError& e) {
            // An exception is right only for a case marked nullptr; for the others it is reported
            // with the engine's or the layer's message.
            EXPECT_EQ(c.stored, nullptr) << c.column << " " << c.value.toString().toStdString() << ": " << e.what();
        }
    }
    db->Exec("UPDATE N SET A = 0.29, B = 12345.6789, C = 9000000000000000001, J = -0.001");
    all->Close();
    all->Open();
    // EXPECT_EQ asks for the very double that the literal gives, with no tolerance.
    EXPECT_EQ(all->FieldByName("A")->AsFloat(), 0.29);
    EXPECT_EQ(all->FieldByName("A")->AsString(), "0.29");
    EXPECT_EQ(all->FieldByName("B")->AsFloat(), 12345.6789);
    EXPECT_EQ(all->FieldByName("C")->AsLargeInt(), 9000000000000000001LL);
    // The whole part is zero here, so the minus sign has to survive on the decimals alone.
    EXPECT_EQ(all->FieldByName("J")->AsFloat(), -0.001);

    // Dates and times, the engine's day 0 and the ends of the calendar.
    const QDateTime stamp(QDate(2003, 12, 31), QTime(23, 59, 58, 123));
    // The leap day has to stay last, because the check after the loop reads the date that the
    // final pass left in the row.
    for (const QDate day : {QDate(1858, 11, 17), QDate(1, 1, 1), QDate(9999, 12, 31), QDate(2004, 2, 29)}) {
        auto upd = Query("UPDATE N SET E = :E, F = :F, G = :G");
        upd->ParamByName("E")->SetValue(day);
        upd->ParamByName("F")->SetValue(QTime(23, 59, 59, 999));
        upd->ParamByName("G")->SetValue(stamp);
        upd->ExecSQL();
        all->Close();
        all->Open();
        EXPECT_EQ(all->FieldByName("E")->Value().toDate(), day);
        // A DATE read as a date and time gives midnight of that day.
        EXPECT_EQ(all->FieldByName("E")->AsDateTime(), QDateTime(day, QTime(0, 0)));
        EXPECT_EQ(all->FieldByName("F")->Value().toTime(), QTime(23, 59, 59, 999));
        EXPECT_EQ(all->FieldByName("G")->AsDateTime(), stamp);
    }
    EXPECT_EQ(Scalar("SELECT CAST(E AS VARCHAR(20)) FROM N", db->Alias).toString(), "2004-02-29");
    auto byText = Query("UPDATE N SET E = :E, K = :K");
    // Text dates are read as day, month, year: this is the 1st of March, not the 3rd of January.
    byText->ParamByName("E")->SetValue(QString("01.03.2004"));
    byText->ParamByName("K")->SetValue(true);
    byText->ExecSQL();
    all->Close();
    all->Open();
    EXPECT_EQ(all->FieldByName("E")->Value().toDate(), QDate(2004, 3, 1));
    EXPECT_TRUE(all->FieldByName("K")->AsBoolean());
    // February has no 31st, so the text is refused and not moved on into March.
    byText->ParamByName("E")->SetValue(QString("31.02.2004"));
    EXPECT_THROW(byText->ExecSQL(), EDatabaseError);
}

TEST_F(FirebirdEngine, EachStatementBindsByItsOwnParameters)
{
    // Statements prepared one after another on one connection, their
    // parameters alike or not: each text, number and date is measured and
    // placed by its own column, whichever statement ran before.
    db->Exec("CREATE TABLE S (C VARCHAR(5), N INTEGER, D DATE)");
    db->Exec("INSERT INTO S VALUES ('a', 1, NULL)");
    // Neighbouring cases differ on purpose in type and width. The 40 letters for NAME come right
    // after a text for a column of 5, and a text of 6 for that narrow column follows them and must
    // still be refused. 3000000000 is above the INTEGER limit of 2147483647.
    const struct {
        const char* set;
        QVariant value;
        const char* read;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"UPDATE S SET C = :V", QString("12345"), "SELECT C FROM S", "12345"},
        {"UPDATE T SET NAME = :V WHERE ID = 1", QString(40, u'ж'), "SELECT NAME FROM T WHERE ID = 1",
         "жжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжж"},
        {"UPDATE S SET C = :V", QString("123456"), "SELECT C FROM S", nullptr},
        {"UPDATE S SET N = :V", 70000, "SELECT N FROM S", "70000"},
        {"UPDATE S SET D = :V", QDate(2004, 2, 29), "SELECT D FROM S", "2004-02-29"},
        {"UPDATE S SET N = :V", qlonglong(3000000000LL), "SELECT N FROM S", nullptr},
        {"UPDATE T SET NAME = :V WHERE ID = 1", QString(41, u'ж'), "SELECT NAME FROM T WHERE ID = 1", nullptr},
        {"UPDATE S SET C = :V", QString("абвгд"), "SELECT C FROM S", "абвгд"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto upd = Query(QString::fromUtf8(c.set));
        upd->ParamByName("V")->SetValue(c.value);
        try {
            upd->ExecSQL();
            ASSERT_NE(c.stored, nullptr) << c.value.toString().toStdString() << " accepted";
            // The column list in R (X) names the result X whatever the inner SELECT reads, so one
            // CAST serves all the cases.
            const QString read = QStringLiteral("SELECT CAST(X AS VARCHAR(60)) FROM (%1) AS R (X)").arg(QString::fromUtf8(c.read));
            EXPECT_EQ(Scalar(read, db->Alias).toString(), QString::fromUtf8(c.stored));
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(c.stored, nullptr) << c.value.toString().toStdString() << ": " << e.what();
        }
    }
}

TEST_F(FirebirdEngine, BlobsTravelInSegments)
{
    db->Exec("CREATE TABLE B (ID INTEGER NOT NULL, BIN BLOB SUB_TYPE 0, MEMO BLOB SUB_TYPE 1)");
    QByteArray bin;
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values, zero included,
    // before it repeats.
    for (int i = 0; i < 200000; ++i)
        bin.append(char(i * 7 % 256));
    // Both values are longer than 65535 bytes, the most that one Firebird segment can hold, so
    // they have to be cut up when written and joined when read.
    const QString memo = Cyrillic(100000);
    auto ins = Query("INSERT INTO B VALUES (1, :BIN, :MEMO)");
    ins->ParamByName("BIN")->SetValue(bin);
    ins->ParamByName("MEMO")->SetValue(memo);
    ins->ExecSQL();
    // The engine's own counts show that the whole value was stored: bytes for the binary column,
    // characters for the text one.
    EXPECT_EQ(Scalar("SELECT OCTET_LENGTH(BIN) FROM B", db->Alias).toInt(), 200000);
    EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(MEMO) FROM B", db->Alias).toInt(), 100000);
    auto q = Query("SELECT BIN, MEMO FROM B");
    q->Open();
    TBlobStream s(q->FieldByName("BIN"), QIODevice::ReadOnly);
    EXPECT_EQ(s.readAll(), bin);
    EXPECT_EQ(q->FieldByName("MEMO")->AsString(), memo);
}

TEST_F(FirebirdEngine, ErrorsCarrySqlcodeGdsCodeAndTheEnginesText)
{
    struct Case {
        const char* sql;
        TDbErrorKind kind;
        const char* sqlcode;
        qint64 gds;
        const char* text;
    } cases[] = {
        {"INSERT INTO T VALUES (1, 'dup')", TDbErrorKind::KeyViolation, "-803", isc_unique_key_violation,
         "violation of PRIMARY or UNIQUE KEY constraint"},
        {"SELECT * FROM NOPE", TDbErrorKind::ObjectMissing, "-204", isc_dsql_error, "Table unknown"},
        {"SELEC 1", TDbErrorKind::Other, "-104", isc_dsql_error, "Token unknown"},
        {"INSERT INTO D VALUES (1, 99)", TDbErrorKind::ForeignKey, "-530", isc_foreign_key,
         "violation of FOREIGN KEY constraint"},
        {"DELETE FROM T WHERE ID = 2", TDbErrorKind::ForeignKey, "-530", isc_foreign_key,
         "violation of FOREIGN KEY constraint"},
        {"UPDATE T SET NAME = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' WHERE ID = 1",
         TDbErrorKind::ValueTooLong, "-802", isc_arith_except, "string right truncation"},
    };
    db->Exec("CREATE TABLE D (ID INTEGER NOT NULL PRIMARY KEY, T_ID INTEGER REFERENCES T (ID))");
    // This row points at row 2 of T, which is what makes the DELETE case fail; the INSERT case
    // fails because T has no row 99. D must exist before the loop starts.
    db->Exec("INSERT INTO D VALUES (2, 2)");
    for (const Case& c : cases) {
        try {
            db->Exec(c.sql);
            ADD_FAILURE() << c.sql;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), c.kind) << c.sql;
            EXPECT_EQ(e.NativeCode(), c.sqlcode) << c.sql;
            EXPECT_EQ(e.GdsCode(), c.gds) << c.sql;
            EXPECT_TRUE(e.Message().contains(c.text)) << e.what();
            // The engine names the table of a violated constraint.
            EXPECT_EQ(e.Table(), c.kind == TDbErrorKind::KeyViolation ? "T"
                                 : c.kind == TDbErrorKind::ForeignKey ? "D" : "") << c.sql;
        }
    }
    // A text too long for its parameter is refused before it reaches the engine.
    auto q = Query("UPDATE T SET NAME = :NAME WHERE ID = 1");
    // One character more than NAME holds. The kind is the same as for the over-long literal above,
    // which the engine itself refuses.
    q->ParamByName("NAME")->SetValue(QString(41, u'x'));
    try {
        q->ExecSQL();
        ADD_FAILURE() << "a text longer than its column was written";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ValueTooLong) << e.what();
    }
    // Blanks past the column's length are dropped, as the engine drops them.
    q->ParamByName("NAME")->SetValue(QString(40, u'я') + QStringLiteral("   "));
    q->ExecSQL();
    EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 1", db->Alias).toString(), QString(40, u'я'));
}

TEST_F(FirebirdEngine, AConnectionEndedByTheServerIsALostConnection)
{
    auto victim = db->OpenSecond("VICTIM");
    // The transaction is left open on purpose: the updates of rows 1 and 3 belong to it and must
    // vanish with the connection.
    victim->StartTransaction();
    victim->Execute("UPDATE T SET NAME = 'lost' WHERE ID = 1");
    // A statement that ran before the end has its rows asked only after.
    auto ran = Query("UPDATE T SET NAME = 'lost' WHERE ID = 3", "VICTIM");
    ran->ExecSQL();
    // Deleting a row of MON$ATTACHMENTS makes Firebird end that connection. The condition spares
    // the fixture's own, which is still needed for the checks below.
    db->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    int rows = 0;
    EXPECT_NO_THROW(rows = ran->RowsAffected()) << "the engine's own exception left the layer";
    EXPECT_EQ(rows, -1) << "a count the engine could not give is unknown";
    // The user's transaction went with the connection: said once, and the
    // connection is attached again only for what comes after.
    try {
        // The layer must not quietly reconnect and run this, since the caller would then believe
        // that the earlier updates still stand. It reports TransactionLost and leaves the
        // connection out of any transaction.
        victim->Execute("UPDATE T SET NAME = 'lost' WHERE ID = 2");
        ADD_FAILURE() << "a statement ran on a connection the server ended";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::TransactionLost) << e.what();
    }
    EXPECT_FALSE(victim->InTransaction());
    // With no transaction left to lose, the next statement may attach again, and it commits by
    // itself.
    EXPECT_EQ(victim->Execute("UPDATE T SET NAME = 'again' WHERE ID = 2"), 1) << "attached again";
    EXPECT_EQ(db->Scalar("SELECT NAME FROM T WHERE ID = 2").toString(), "again");
    EXPECT_EQ(db->Scalar("SELECT NAME FROM T WHERE ID = 1").toString(), "n1") << "its work is rolled back";
    EXPECT_EQ(db->Scalar("SELECT NAME FROM T WHERE ID = 3").toString(), "n3");
}

TEST_F(FirebirdEngine, AParameterMayStandWhereOnlyItsNullnessCounts)
{
    // Both :P are one parameter. In the first place there is no column beside it to give it a
    // type, yet the statement must still accept a value there.
    auto q = Query("SELECT COUNT(*) FROM T WHERE :P IS NULL OR ID = :P");
    // An empty QVariant is sent as NULL, which makes the first condition true for all three rows.
    // With 2 it is false, and ID = :P picks one row.
    q->ParamByName("P")->SetValue(QVariant());
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 3);
    q->Close();
    q->ParamByName("P")->SetValue(2);
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
}

TEST_F(FirebirdEngine, StatementsOutliveTransactionsAndReconnects)
{
    auto count = Query("SELECT COUNT(*) FROM T");
    count->Prepare();
    auto ins = Query("INSERT INTO T (ID) VALUES (:ID)");
    ins->Prepare();
    // T starts with three rows. ID 10 is committed by itself and makes four, 11 is rolled back
    // with its transaction and leaves four, and 12 makes five. The same two prepared statements
    // serve all the rounds.
    for (int id = 10; id < 13; ++id) {
        if (id == 11)
            db->Db->StartTransaction();
        ins->ParamByName("ID")->SetValue(id);
        ins->ExecSQL();
        if (id == 11)
            db->Db->Rollback();
        count->Open();
        EXPECT_EQ(count->Fields(0)->AsInteger(), id == 10 ? 4 : id == 11 ? 4 : 5);
        count->Close();
        // Neither Close nor the rollback on the connection costs the query its prepared state.
        EXPECT_TRUE(count->Prepared());
    }
    db->Db->Close();
    db->Db->Open();
    count->Open();  // prepared again on the new connection
    EXPECT_EQ(count->Fields(0)->AsInteger(), 5);
}

TEST_F(FirebirdEngine, TheRoleIsOneItemOfTheConnection)
{
    db->Exec("CREATE ROLE CLERK");
    db->Exec("GRANT CLERK TO SYSDBA");
    // The second text is passed whole as a role name. No such role exists, so the connection opens
    // with the role NONE, and the part that looks like an option has no effect.
    struct Case {
        const char* role;
        const char* current;
    } cases[] = {{"CLERK", "CLERK"}, {"CLERK;ISC_DPB_LC_CTYPE=UTF8", "NONE"}};
    for (const Case& c : cases) {
        TSession::Default().AddAlias(
            {"ROLEDB", "INTRBASE", {"SERVER NAME=" + db->Path, QStringLiteral("ROLE NAME=") + c.role}});
        TDatabase d;
        d.DatabaseName = "ROLEDB";
        d.Open();
        // trimmed() takes off any blanks that pad the role name.
        EXPECT_EQ(Scalar("SELECT CURRENT_ROLE FROM RDB$DATABASE", "ROLEDB").toString().trimmed(), c.current);
        // The text after ";" set no option: the connection still speaks WIN1251.
        EXPECT_EQ(Scalar("SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION",
                         "ROLEDB")
                      .toInt(),
                  52);
        TSession::Default().DeleteAlias("ROLEDB");
    }
}

TEST(FirebirdFiles, AFileThatIsNoSoundDatabaseIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString garbage = dir.path() + "/garbage.fdb";
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 15 bytes written 2000 times give a file of 30000 bytes that holds nothing but text.
        for (int i = 0; i < 2000; ++i)
            f.write("not a database\n");
    }
    // A real database whose header page is damaged.
    const QString damaged = dir.path() + "/damaged.fdb";
    CreateFirebirdDatabase(damaged);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // ReadWrite keeps the existing contents, so just bytes 16 to 79 are overwritten and the
        // file keeps its length.
        f.seek(16);
        f.write(QByteArray(64, '\xFF'));
    }
    for (const QString& path : {garbage, damaged}) {
        // Taken before the first attempt, to show at the end that opening, creating and dropping
        // all left the file untouched.
        const QByteArray before = FileBytes(path);
        TSession::Default().AddAlias({"BROKEN", "INTRBASE", {"SERVER NAME=" + path}});
        TDatabase d;
        d.DatabaseName = "BROKEN";
        try {
            d.Open();
            ADD_FAILURE() << path.toStdString() << " opened";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), TDbErrorKind::ConnectFailed);
            // A code other than 0 shows that the refusal came from the engine, not from a check in
            // the layer.
            EXPECT_NE(e.GdsCode(), 0);
            EXPECT_TRUE(e.Message().startsWith("Не удалось подключиться к базе данных BROKEN\n")) << e.what();
        }
        TSession::Default().DeleteAlias("BROKEN");
        // Creating does not replace a file that is already there, and dropping does not delete one
        // that cannot be opened as a database.
        EXPECT_THROW(CreateFirebirdDatabase(path), EDatabaseError);
        EXPECT_THROW(DropFirebirdDatabase(path), EDatabaseError);
        EXPECT_EQ(FileBytes(path), before) << path.toStdString();
    }
}

TEST(OdbcConnect, UserNamesAndPasswordsCannotAddAttributes)
{
    // A value that holds a semicolon, starts with a brace or has blanks at its ends is wrapped in
    // braces, so that it stays one value; others pass unchanged, the empty one too. "a}b" needs no
    // braces and goes through, but "a;}b" needs them and holds the brace that would close them
    // early, so it is refused.
    struct Case {
        const char* value;
        const char* passed;  // nullptr: refused
    } cases[] = {
        {"clerk", "clerk"},    {"a;DSN=other", "{a;DSN=other}"}, {"{x", "{{x}"},   {" pad ", "{ pad }"},
        {"a}b", "a}b"},        {"a;}b", nullptr},                {"", ""},
    };
    for (const Case& c : cases) {
        if (c.passed)
            EXPECT_EQ(OdbcConnectValue(c.value), c.passed) << c.value;
        else
            EXPECT_THROW(OdbcConnectValue(c.value), EDatabaseError) << c.value;
    }
}
