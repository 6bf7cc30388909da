#pragma once
// Two users on one row of a Firebird database, each on a connection of his
// own: the cases that hold on the embedded engine and on a server alike.
// A fixture gives the database (its first user's connection named A, the
// second's B) and the server-error question answered in code.
#include "XTableWriteFixture.h"

#include "database/ReadValueCheck.h"
#include "platform/db/Database.h"

#include <QDateTime>

namespace sharedrow {

using xwrite::DescribeTable;
using xwrite::TAnsweredErrors;

inline const QString ChangedText = QStringLiteral(
    "Ошибка при модификации данных в таблице 'T'\nТаблица T\nЗапись была изменена другим пользователем.");
inline const QString HeldText = QStringLiteral("Ошибка при модификации данных в таблице 'T'\nТаблица T\n"
                                               "Запись заблокирована другим пользователем. Повторите попытку позже.");

// A column of each kind the program reads and writes, two a trigger
// changes as they are written (UP to upper case, CNT one up), and a BLOB.
inline const char* const kCreateT =
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N18 NUMERIC(18,4), DP DOUBLE PRECISION, FL FLOAT, "
    "TS TIMESTAMP, CH CHAR(10), NUL INTEGER, T1251 VARCHAR(20) CHARACTER SET WIN1251, "
    "TU8 VARCHAR(20) CHARACTER SET UTF8, UP VARCHAR(20), CNT INTEGER, NM VARCHAR(20), QTY INTEGER, "
    "MEMO BLOB SUB_TYPE 1)";
inline const char* const kTriggerT =
    "CREATE TRIGGER T_BIU FOR T BEFORE INSERT OR UPDATE AS BEGIN NEW.UP = UPPER(NEW.UP); "
    "IF (INSERTING OR NEW.CNT IS DISTINCT FROM OLD.CNT) THEN NEW.CNT = COALESCE(NEW.CNT, 0) + 1; END";
// Values the program's reading cannot give back digit for digit: 18 digits
// read as a double, a tenth of a millisecond, a float, blanks of a CHAR.
inline const char* const kRowT =
    "INSERT INTO T VALUES (1, 12345678901234.5678, 0.30000000000000004, 1.1, '2026-12-25 10:20:30.1234', 'ab', "
    "NULL, 'Ёлка', 'ёжик Ёж', 'abc', 0, 'Болт', 10, 'заметка')";

inline void DescribeT(TTblInfo& info, const QString& alias)
{
    DescribeTable(info, "T",
                  {{"ID", 0}, {"N18", 0}, {"DP", 0}, {"FL", 0}, {"TS", 2}, {"CH", 1}, {"NUL", 0}, {"T1251", 1},
                   {"TU8", 1}, {"UP", 1}, {"CNT", 0}, {"NM", 1}, {"QTY", 0}, {"MEMO", 4, 133}},
                  "ID");
    info.DbAlias = alias;
}

// A table data set of T on a database, standing on row 1.
inline void OpenRowOne(TXTable& t, TTblInfo& info, const QString& database)
{
    DescribeT(info, database);
    t.SetTblInfo(&info);
    t.Open();
    ASSERT_TRUE(t.Locate("ID", {1}));
}

// A's table data set and B's over one database, with the server-error
// question answered by `errors`.
struct TTwoUsers {
    QString A, B;  // the databases' names
    TAnsweredErrors* Errors = nullptr;

    QVariant ValueOnServer(const QString& column) const
    {
        TQuery q;
        q.DatabaseName = B;
        q.SetSQL(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM T WHERE ID = 1"));
        q.Open();
        return q.Fields(0)->Value();
    }
    void ExecAsB(const QString& sql) const { TSession::Default().FindDatabase(B)->Execute(sql); }
};

// Writing a column of each kind twice, while another user changes another
// column in between: never a conflict, the value written is the server's,
// and the other user's change stays.
inline void ColumnsOfEveryKindGiveNoFalseConflict(const TTwoUsers& users)
{
    struct TCase {
        const char* Column;
        QVariant First, Second;
    };
    const TCase cases[] = {
        {"N18", 1.5, 98765432109.8765},
        {"DP", 0.1, 1e300},
        {"FL", 2.25, 3.3},
        {"TS", QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5, 678)), QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59, 999))},
        {"CH", QStringLiteral("cd"), QStringLiteral("ef ")},
        {"NUL", 5, QVariant()},
        {"T1251", QStringLiteral("Щётка «Ёж»"), QStringLiteral("ъЪ")},
        {"TU8", QStringLiteral("Ёж"), QStringLiteral("ёлка")},
        {"UP", QStringLiteral("abc"), QStringLiteral("где")},
        {"CNT", 5, 7},
    };
    TTblInfo info;
    TXTable a;
    OpenRowOne(a, info, users.A);
    int other = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column);
        const QString column = QString::fromLatin1(c.Column);
        for (const QVariant& value : {c.First, c.Second}) {
            users.Errors->Messages.clear();
            a.Edit();
            a.FieldByName(column)->SetValue(value);
            users.ExecAsB(QStringLiteral("UPDATE T SET QTY = %1 WHERE ID = 1").arg(++other));
            ASSERT_NO_THROW(a.Post()) << users.Errors->Messages.join(u'\n').toStdString();
            EXPECT_TRUE(users.Errors->Messages.isEmpty()) << users.Errors->Messages.join(u'\n').toStdString();
            EXPECT_TRUE(SameFieldValue(a.FieldByName(column)->Value(), users.ValueOnServer(column)))
                << "the record shows what the server holds: " << a.FieldByName(column)->AsString().toStdString()
                << " against " << users.ValueOnServer(column).toString().toStdString();
            EXPECT_EQ(users.ValueOnServer("QTY").toInt(), other) << "the other user's change stays";
        }
    }
    EXPECT_EQ(users.ValueOnServer("UP").toString(), "ГДЕ");

    // A record inserted here and edited again: the trigger's values are the
    // ones expected on the server.
    a.Append();
    a.FieldByName("ID")->SetValue(9);
    a.FieldByName("UP")->SetValue(QStringLiteral("новая"));
    a.Post();
    a.Edit();
    a.FieldByName("UP")->SetValue(QStringLiteral("другая"));
    a.FieldByName("CNT")->SetValue(3);
    users.Errors->Messages.clear();
    ASSERT_NO_THROW(a.Post()) << users.Errors->Messages.join(u'\n').toStdString();
    EXPECT_TRUE(users.Errors->Messages.isEmpty()) << users.Errors->Messages.join(u'\n').toStdString();
    TQuery inserted;
    inserted.DatabaseName = users.B;
    inserted.SetSQL(QStringLiteral("SELECT UP || '/' || CNT FROM T WHERE ID = 9"));
    inserted.Open();
    EXPECT_EQ(inserted.Fields(0)->AsString(), "ДРУГАЯ/4");
    EXPECT_EQ(users.ValueOnServer("CNT").toInt(), 8) << "the trigger counted on the second write";
    EXPECT_EQ(users.ValueOnServer("N18").toDouble(), 98765432109.8765);
}

// A changes the price, B the name, A posts last: both stay. A BLOB is
// written apart and not compared: B's new note does not stop A.
inline void DifferentColumnsBothStay(const TTwoUsers& users)
{
    TTblInfo infoA, infoB;
    TXTable a, b;
    OpenRowOne(a, infoA, users.A);
    OpenRowOne(b, infoB, users.B);
    a.Edit();
    a.FieldByName("N18")->SetValue(2.5);
    b.Edit();
    b.FieldByName("NM")->SetValue(QStringLiteral("Болт новый"));
    b.WriteBlobText(b.FieldByName("MEMO"), QStringLiteral("другая заметка"));
    b.Post();
    a.Post();
    EXPECT_TRUE(users.Errors->Messages.isEmpty()) << users.Errors->Messages.join(u'\n').toStdString();
    EXPECT_EQ(users.ValueOnServer("NM").toString(), "Болт новый");
    EXPECT_EQ(users.ValueOnServer("N18").toDouble(), 2.5);
    EXPECT_EQ(users.ValueOnServer("MEMO").toString(), "другая заметка");

    // An edit that changes nothing sends nothing: B's row held by another
    // open change does not stop it.
    TDatabase& held = *TSession::Default().FindDatabase(users.B);
    held.StartTransaction();
    held.Execute(QStringLiteral("UPDATE T SET QTY = 99 WHERE ID = 1"));
    a.Edit();
    a.FieldByName("NM")->SetValue(a.FieldByName("NM")->Value());
    a.Post();
    EXPECT_EQ(a.UpdateSQL.ModifySQL(), "");
    EXPECT_TRUE(users.Errors->Messages.isEmpty());
    held.Rollback();
}

// A NUMERIC(18,4) at either end of its range reads as the nearest double,
// which no exact number of 64 bits beyond the end stands for: a post of it
// is no conflict, and another user's change of it is one.
inline void ExtremeNumericsGiveNoFalseConflict(const TTwoUsers& users)
{
    for (const char* stored : {"-922337203685477.5808", "922337203685477.5807"}) {
        SCOPED_TRACE(stored);
        users.ExecAsB(QStringLiteral("UPDATE T SET N18 = %1 WHERE ID = 1").arg(QString::fromLatin1(stored)));
        TTblInfo info;
        TXTable a;
        OpenRowOne(a, info, users.A);
        users.Errors->Messages.clear();
        a.Edit();
        a.FieldByName("N18")->SetValue(2.5);
        ASSERT_NO_THROW(a.Post()) << users.Errors->Messages.join(u'\n').toStdString();
        EXPECT_TRUE(users.Errors->Messages.isEmpty()) << users.Errors->Messages.join(u'\n').toStdString();
        EXPECT_EQ(users.ValueOnServer("N18").toDouble(), 2.5);

        users.ExecAsB(QStringLiteral("UPDATE T SET N18 = %1 WHERE ID = 1").arg(QString::fromLatin1(stored)));
        a.RefreshRecord(false, false, true, false);
        a.Edit();
        a.FieldByName("N18")->SetValue(3.5);
        users.ExecAsB("UPDATE T SET N18 = 0 WHERE ID = 1");
        users.Errors->Answers = {esAnswerCancel};
        EXPECT_THROW(a.Post(), EAbort);
        EXPECT_EQ(users.Errors->Messages, QStringList{ChangedText});
        EXPECT_EQ(users.ValueOnServer("N18").toDouble(), 0.0);
        a.Cancel();
    }
}

// A and B change the same column: the one who posts last is told, nothing
// of his is written, his typing stays; «Повторить» reads the row again
// keeping it, and his next post writes it over what he now sees. Cancel
// leaves the other user's value.
inline void TheSameColumnIsAConflict(const TTwoUsers& users)
{
    TTblInfo info;
    TXTable a;
    OpenRowOne(a, info, users.A);
    a.Edit();
    a.FieldByName("QTY")->SetValue(15);
    users.ExecAsB("UPDATE T SET QTY = 12, NM = 'Шуруп' WHERE ID = 1");
    users.Errors->Answers = {esAnswerCancel};
    EXPECT_THROW(a.Post(), EAbort);
    EXPECT_EQ(users.Errors->Messages, QStringList{ChangedText});
    EXPECT_EQ(a.State(), dsEdit) << "the edit stays";
    EXPECT_EQ(a.FieldByName("QTY")->AsInteger(), 15) << "the typing stays";
    EXPECT_EQ(users.ValueOnServer("QTY").toInt(), 12) << "nothing written";
    EXPECT_EQ(users.ValueOnServer("NM").toString(), "Шуруп");

    users.Errors->Messages.clear();
    users.Errors->Answers = {esAnswerRetry};
    EXPECT_THROW(a.Post(), EAbort);
    EXPECT_EQ(users.Errors->Messages, QStringList{ChangedText});
    EXPECT_EQ(a.State(), dsEdit);
    EXPECT_EQ(a.FieldByName("QTY")->AsInteger(), 15) << "the typing kept through the re-read";
    EXPECT_EQ(a.FieldByName("NM")->AsString(), "Шуруп") << "the rest as the server has it now";
    EXPECT_EQ(users.ValueOnServer("QTY").toInt(), 12);

    users.Errors->Messages.clear();
    a.Post();
    EXPECT_TRUE(users.Errors->Messages.isEmpty()) << users.Errors->Messages.join(u'\n').toStdString();
    EXPECT_EQ(users.ValueOnServer("QTY").toInt(), 15);
    EXPECT_EQ(users.ValueOnServer("NM").toString(), "Шуруп");

    // Cancelled after the conflict: the other user's value stays.
    a.Edit();
    a.FieldByName("QTY")->SetValue(16);
    users.ExecAsB("UPDATE T SET QTY = 20 WHERE ID = 1");
    users.Errors->Answers = {esAnswerCancel};
    EXPECT_THROW(a.Post(), EAbort);
    a.Cancel();
    EXPECT_EQ(users.ValueOnServer("QTY").toInt(), 20);
}

// B deletes the row A edits: A is told so, «Повторить» ends his edit once
// and the row leaves his data set; nothing of his is written anywhere.
inline void ADeletedRowIsToldAndItsEditEnds(const TTwoUsers& users)
{
    users.ExecAsB("INSERT INTO T (ID, QTY, NM) VALUES (7, 1, 'удаляемая')");
    TTblInfo info;
    TXTable a;
    DescribeT(info, users.A);
    a.SetTblInfo(&info);
    a.Open();
    const int rows = a.RecordCount();
    ASSERT_TRUE(a.Locate("ID", {7}));
    a.Edit();
    a.FieldByName("QTY")->SetValue(2);
    users.ExecAsB("DELETE FROM T WHERE ID = 7");
    users.Errors->Messages.clear();
    users.Errors->Answers = {esAnswerRetry, esAnswerRetry};
    EXPECT_THROW(a.Post(), EAbort);
    EXPECT_EQ(users.Errors->Messages,
              QStringList{"Ошибка при модификации данных в таблице 'T'\nТаблица T\nЗапись была удалена другим пользователем."});
    EXPECT_EQ(a.State(), dsBrowse);
    EXPECT_EQ(a.RecordCount(), rows - 1);
    EXPECT_FALSE(a.Locate("ID", {7}));
    TQuery q;
    q.DatabaseName = users.B;
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 7"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 0);
}

// A row held by another user's open change: «Повторить» once he committed
// meets his committed value, so A's stale value is a conflict, not a write.
inline void RetryAfterALockMeetsTheCommittedValue(const TTwoUsers& users)
{
    TTblInfo info;
    TXTable a;
    OpenRowOne(a, info, users.A);
    TDatabase& other = *TSession::Default().FindDatabase(users.B);
    other.StartTransaction();
    other.Execute(QStringLiteral("UPDATE T SET QTY = 11 WHERE ID = 1"));
    a.Edit();
    a.FieldByName("QTY")->SetValue(a.FieldByName("QTY")->AsInteger() + 1);
    users.Errors->Answers = {esAnswerRetry, esAnswerCancel};
    users.Errors->BeforeAnswer = [&](int showing) {
        if (showing == 0)
            other.Commit();
    };
    EXPECT_THROW(a.Post(), EAbort);
    users.Errors->BeforeAnswer = nullptr;
    EXPECT_EQ(users.Errors->Messages, (QStringList{HeldText, ChangedText}));
    EXPECT_EQ(users.ValueOnServer("QTY").toInt(), 11) << "the committed value stays";
    EXPECT_EQ(a.State(), dsEdit);
}

}  // namespace sharedrow
