// How the table data set writes its records on a real embedded Firebird:
// the statements it generates, its edit, insert, post and delete hooks, and
// the write with its retry question, key read-back and BLOB columns.
#include "XTableWriteFixture.h"

#include "dataset/XTableError.h"
#include "platform/db/Database.h"

#include "../platform/RecordingSqlDriver.h"

namespace xwrite {
namespace {

using XTableStatements_ = TWriteFixture;

// The cases run in order and share the server's rows, so each one starts from what the last one
// left. The first leaves the row with ID 1 under a new name, the second turns that ID into 10 and
// the third adds ID 7. Changing the order would break the expected texts and lists.
TEST_F(XTableStatements_, GeneratedTextsAndWhatReachesTheServer)
{
    Db.Exec("CREATE TABLE A (AID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Db.Exec("CREATE GENERATOR G_A");
    // The trigger draws a number only when the insert sent no key, so a record that names its own
    // key, such as 50 further down, keeps it.
    Db.Exec("CREATE TRIGGER A_BI FOR A BEFORE INSERT AS BEGIN IF (NEW.AID IS NULL) THEN NEW.AID = GEN_ID(G_A, 1); END");
    TTblInfo autoInfo;
    DescribeTable(autoInfo, "A", {{"AID", 0, 15}, {"NAME", 1}}, "AID");
    struct TCase {
        const char* Name;
        TTblInfo* Info;
        // Leaves the data set in edit or insert state with the values typed but not posted. The
        // loop below does the posting.
        std::function<void(TXTable&)> Change;
        const char* Text;  // the statement the change generated
        const char* Server;  // checked on the server afterwards
        const char* Expected;
        bool Committed;  // a changed key commits the cache after the post
    };
    const TCase cases[] = {
        {"the changed column alone, found by the value it had", &Info,
         [](TXTable& t) {
             t.Edit();
             t.FieldByName("NAME")->SetValue("первый");
         },
         "UPDATE \"W\" SET\n\"NAME\" = :NAME\nWHERE \"ID\" = 1\nAND (\"NAME\" = :OLD__1)",
         "SELECT NAME || '/' || CODE FROM W WHERE ID = 1", "первый/a", false},
        {"a key change carries the old key", &Info,
         [](TXTable& t) {
             t.Edit();
             t.FieldByName("ID")->SetValue(10);
         },
         "UPDATE \"W\" SET\n\"ID\" = :ID\nWHERE \"ID\" = 1",
         "SELECT LIST(ID) FROM (SELECT ID FROM W ORDER BY ID)", "2,3,10", true},
        {"a new record: the columns with a value", &Info,
         [](TXTable& t) {
             t.Append();
             t.FieldByName("ID")->SetValue(7);
             t.FieldByName("NAME")->SetValue("it's");
         },
         " INSERT INTO \"W\" ( \"ID\",\"NAME\" ) VALUES ( :ID,:NAME ) ", "SELECT NAME FROM W WHERE ID = 7", "it's",
         false},
        {"never the auto-increment field", &autoInfo,
         [](TXTable& t) {
             t.Append();
             t.FieldByName("NAME")->SetValue("новая");
         },
         " INSERT INTO \"A\" ( \"NAME\" ) VALUES ( :NAME )  RETURNING \"AID\"", "SELECT LIST(AID) FROM A", "1",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new data set for each case, so the pending check at the end tells of this one post
        // alone.
        TXTable t;
        t.SetTblInfo(c.Info);
        t.Open();
        c.Change(t);
        // Taken before the post, because a successful post returns to dsBrowse and the state could
        // no longer tell which of the two statements was generated.
        const bool inserting = t.State() == dsInsert;
        t.Post();
        EXPECT_EQ(t.State(), dsBrowse);
        EXPECT_EQ(t.UpdateSQL.SQL(inserting ? ukInsert : ukModify), QString::fromUtf8(c.Text));
        EXPECT_EQ(ServerText(QString::fromUtf8(c.Server)), QString::fromUtf8(c.Expected));
        // Pending here concerns the data set's cache, not the row: the check just above has
        // already found the written value on the server.
        EXPECT_EQ(t.UpdatesPending(), !c.Committed);
    }

    // A new record writes the auto-increment field only with explicit key
    // values; an edit sends it only when it gave the field a new number.
    TXTable a;
    // This data set opens on the row with AID 1 that the last case inserted. The three posts that
    // follow depend on each other, with the key going from 1 to 7 before the record with key 50 is
    // added.
    a.SetTblInfo(&autoInfo);
    a.Open();
    a.Edit();
    a.FieldByName("NAME")->SetValue("правка");
    a.Post();
    // The key stands in the condition as a literal, while the old value of the changed column is a
    // parameter. If another user had changed NAME meanwhile, the statement would touch no row.
    EXPECT_EQ(a.UpdateSQL.ModifySQL(), "UPDATE \"A\" SET\n\"NAME\" = :NAME\nWHERE \"AID\" = 1\nAND (\"NAME\" = :OLD__1)");
    a.Edit();
    // The number typed goes into the SET part as :AID, while the condition still looks for 1, the
    // key as it was read. With 7 in both places the row would not be found.
    a.FieldByName("AID")->SetValue(7);
    a.Post();
    EXPECT_EQ(a.UpdateSQL.ModifySQL(), "UPDATE \"A\" SET\n\"AID\" = :AID\nWHERE \"AID\" = 1");
    EXPECT_EQ(ServerText("SELECT LIST(AID || '=' || NAME) FROM A"), "7=правка");
    EXPECT_FALSE(a.UpdatesPending());
    // This switch is what lets AID into the column list. The generated text then has no RETURNING
    // part either, unlike the insert in the last case of the table above.
    a.ExplicitKeyValues = true;
    a.Append();
    a.FieldByName("AID")->SetValue(50);
    a.FieldByName("NAME")->SetValue("свой ключ");
    a.Post();
    EXPECT_EQ(a.UpdateSQL.InsertSQL(), " INSERT INTO \"A\" ( \"AID\",\"NAME\" ) VALUES ( :AID,:NAME ) ");
    EXPECT_EQ(ServerText("SELECT NAME FROM A WHERE AID = 50"), "свой ключ");

    // A null key value in the key condition; the delete text.
    TTblInfo byName;
    // CODE is named as the key here, although the server's own key is ID. The row inserted next
    // has no CODE, so the condition has to be written as IS NULL, since a comparison with = never
    // matches a null in SQL.
    DescribeTable(byName, "W", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}}, "CODE");
    Db.Exec("INSERT INTO W (ID) VALUES (4)");
    TXTable w;
    w.SetTblInfo(&byName);
    w.Open();
    ASSERT_TRUE(w.Locate("ID", {4}));
    // Only the text is built and compared. No delete is sent.
    EXPECT_EQ(w.BuildDeleteSQL(), "DELETE FROM \"W\"\n WHERE \"CODE\" IS NULL");
}

// The rows are chosen so that a statement kept from the previous append would show. Rows 11 and 12
// need the same text, 13 has to lose the NAME column and 14 has to get it back.
TEST_F(XTableStatements_, EachAppendWritesExactlyTheColumnsItsRowHolds)
{
    // Rows appended one after another through one data set, the set of
    // columns with a value changing between them, then the same data set
    // opened over another table.
    struct TRow {
        int Id;
        const char* Name;  // nullptr: left empty
        const char* Insert;
    };
    const TRow rows[] = {
        {11, "один", " INSERT INTO \"W\" ( \"ID\",\"NAME\" ) VALUES ( :ID,:NAME ) "},
        {12, "два", " INSERT INTO \"W\" ( \"ID\",\"NAME\" ) VALUES ( :ID,:NAME ) "},
        {13, nullptr, " INSERT INTO \"W\" ( \"ID\" ) VALUES ( :ID ) "},
        {14, "четыре", " INSERT INTO \"W\" ( \"ID\",\"NAME\" ) VALUES ( :ID,:NAME ) "},
    };
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Id);
        t.Append();
        t.FieldByName("ID")->SetValue(r.Id);
        // The field is left untouched rather than given an empty text, which is what keeps the
        // column out of the statement.
        if (r.Name)
            t.FieldByName("NAME")->SetValue(QString::fromUtf8(r.Name));
        t.Post();
        // Compared inside the loop, as the next post generates its text in the same place.
        EXPECT_EQ(t.UpdateSQL.InsertSQL(), QString::fromUtf8(r.Insert));
    }
    // The inner query fixes the order in which LIST joins the rows. COALESCE is needed for row 13:
    // a null NAME would make the whole joined piece null and LIST would drop it.
    EXPECT_EQ(ServerText("SELECT LIST(ID || '=' || COALESCE(NAME, '-'), ' ') FROM (SELECT ID, NAME FROM W "
                         "WHERE ID > 10 ORDER BY ID)"),
              "11=один 12=два 13=- 14=четыре");

    Db.Exec("CREATE TABLE W2 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    TTblInfo other;
    DescribeTable(other, "W2", {{"ID", 0}, {"NAME", 1}}, "ID");
    t.Close();
    t.SetTblInfo(&other);
    t.Open();
    t.Append();
    // ID 1 is free in W2 but already taken in W, so an insert still aimed at the first table could
    // not pass unnoticed. The last check looks for a stray row there as well.
    t.FieldByName("ID")->SetValue(1);
    t.FieldByName("NAME")->SetValue("другая");
    t.Post();
    EXPECT_EQ(t.UpdateSQL.InsertSQL(), " INSERT INTO \"W2\" ( \"ID\",\"NAME\" ) VALUES ( :ID,:NAME ) ");
    EXPECT_EQ(ServerText("SELECT NAME FROM W2 WHERE ID = 1"), "другая");
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM W WHERE ID = 1 AND NAME = 'другая'"), "0");
}

TEST_F(XTableStatements_, NothingWritableSendsNothing)
{
    // Every column of the description is excluded: the key is the
    // auto-increment field and the other is a BLOB written apart.
    TTblInfo info;
    DescribeTable(info, "W", {{"ID", 0, 15}, {"MEMO", 4, 133}}, "ID");
    TXTable t;
    t.SetTblInfo(&info);
    t.Open();
    auto other = Db.OpenSecond("OTHER");
    other->StartTransaction();
    // Left uncommitted on purpose: the transaction keeps the row with ID 1 locked until the
    // rollback at the end, and that is the row t is about to edit.
    other->Execute("UPDATE W SET NAME = 'держу' WHERE ID = 1");
    t.Edit();
    t.Post();  // an UPDATE sent would meet the held row
    // An empty text stands for an edit with nothing to write, and the post still goes through
    // without a question to the user.
    EXPECT_EQ(t.UpdateSQL.ModifySQL(), "");
    EXPECT_TRUE(errors.Messages.isEmpty());
    other->Rollback();
}

TEST_F(XTableStatements_, TheKeyOfANewRecordComesFromItsOwnInsert)
{
    Db.Exec("CREATE TABLE A (AID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Db.Exec("CREATE GENERATOR G_A");
    // Unlike a trigger that tests for null, this one replaces the key every time, so only the
    // server knows the number a record got.
    Db.Exec("CREATE TRIGGER A_BI FOR A BEFORE INSERT AS BEGIN NEW.AID = GEN_ID(G_A, 1); END");
    // Another writer takes a key between the insert and a later read of the
    // generator: the generator's current value is no longer ours.
    Db.Exec("CREATE TRIGGER A_AI FOR A AFTER INSERT AS DECLARE K INTEGER; BEGIN K = GEN_ID(G_A, 1); END");
    TTblInfo info;
    DescribeTable(info, "A", {{"AID", 0, 15}, {"NAME", 1}}, "AID");
    TXTable first, second;
    first.SetTblInfo(&info);
    second.SetTblInfo(&info);
    first.Open();
    second.Open();
    // Each insert draws two numbers, one before and one after the row is written. The six records
    // get the keys 1, 3, 5, 7, 9 and 11, while the generator stands one higher after each: 2 after
    // the first insert, whose key is 1.
    for (int round = 0; round < 3; ++round) {
        // The two data sets take turns on one table, so a key picked up from the other's last
        // insert would be caught too.
        for (TXTable* t : {&first, &second}) {
            t->Append();
            const QString name = QStringLiteral("%1-%2").arg(t == &first ? "первый" : "второй").arg(round);
            t->FieldByName("NAME")->SetValue(name);
            t->Post();
            // The row is looked up by its unique name, not by its key, so the number in the field
            // is compared with one found independently of it.
            EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT AID FROM A WHERE NAME = '%1'").arg(name)).toInt(),
                      t->FieldByName("AID")->AsInteger())
                << name.toStdString();
        }
    }
}

// A record posted with a key the server made is edited and deleted at once,
// by that key: the read-back key is the record's identity from then on.
TEST_F(XTableStatements_, ANewRecordIsEditedAndDeletedByItsGeneratedKey)
{
    Db.Exec("CREATE TABLE A (AID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Db.Exec("CREATE GENERATOR G_A");
    Db.Exec("CREATE TRIGGER A_BI FOR A BEFORE INSERT AS BEGIN NEW.AID = GEN_ID(G_A, 1); END");
    // The trigger gives this row the key 1. The new records get 2 in the first round and 3 in the
    // second, and the row with key 1 must come through both rounds unchanged.
    Db.Exec("INSERT INTO A (NAME) VALUES ('старая')");
    TTblInfo info;
    DescribeTable(info, "A", {{"AID", 0, 15}, {"NAME", 1}}, "AID");
    TXTable t;
    t.SetTblInfo(&info);
    t.Open();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        t.Append();
        t.FieldByName("NAME")->SetValue("новая");
        t.Post();
        // Read only after the post, because the field gets its number from the insert.
        const int key = t.FieldByName("AID")->AsInteger();
        // Two edits in a row, because each UPDATE also looks for the NAME it replaces. The second
        // has to look for the text the first one wrote; if the data set still remembered "новая",
        // it would find no row and report a conflict.
        for (const char* name : {"правленая", "ещё раз"}) {
            t.Edit();
            t.FieldByName("NAME")->SetValue(QString::fromUtf8(name));
            ASSERT_NO_THROW(t.Post());
            EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT NAME FROM A WHERE AID = %1").arg(key)).toString(),
                      QString::fromUtf8(name));
        }
        EXPECT_EQ(Db.Scalar("SELECT NAME FROM A WHERE AID = 1").toString(), "старая") << "no other row written";
        ASSERT_NO_THROW(t.Delete());
        EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM A WHERE AID = %1").arg(key)).toInt(), 0);
        // Back to the one old row, so the next round starts from the same contents and differs
        // only in the generated key.
        EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM A").toInt(), 1);
    }
}

TEST_F(XTableStatements_, AnInsertScriptWritesTheRecordAgain)
{
    Db.Exec("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(200), D DATE, N INTEGER)");
    Db.Exec(QStringLiteral("INSERT INTO S VALUES (5, '%1', '2024-03-01', NULL)").arg(QString(150, u'я')));
    TTblInfo info;
    DescribeTable(info, "S", {{"ID", 0}, {"NAME", 1}, {"D", 2}, {"N", 0}}, "ID");
    TXTable t;
    t.SetTblInfo(&info);
    t.Open();
    const QString script = t.BuildInsertScript(false);
    // A long text is cut into literals of 70 characters joined with ||, so the 150 letters come
    // out as 70, 70 and 10.
    const QString piece = u'\'' + QString(70, u'я') + u'\'';
    EXPECT_EQ(script, " INSERT INTO \"S\" ( \n\"ID\",\"NAME\",\"D\" ) VALUES ( \n5,\n" + piece + " ||\n" + piece +
                          " ||\n'" + QString(10, u'я') + "',\n'1-MAR-2024' ) ");
    EXPECT_TRUE(t.BuildInsertScript(true).contains("\"N\"")) << "null fields only with allFields";
    // The script writes the same ID 5 again, so the row has to go first or the primary key would
    // refuse it.
    Db.Exec("DELETE FROM S");
    Db.Exec(script);
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM S WHERE ID = 5").toString(), QString(150, u'я'));

    // A piece that ends in blanks, or is nothing but blanks, keeps them: they
    // are inside the text.
    const QString spaced = QString(69, u'я') + QStringLiteral("  ") + QString(69, u' ') + QStringLiteral("ю");
    // The script is built from the record as it stands in the edit, so the text never has to be
    // posted. The cancel then drops it, and the only way it can reach the server is through the
    // script.
    t.Edit();
    t.FieldByName("NAME")->SetValue(spaced);
    const QString again = t.BuildInsertScript(false);
    t.Cancel();
    Db.Exec("DELETE FROM S");
    Db.Exec(again);
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM S WHERE ID = 5").toString(), spaced);
}

// ---------------------------------------------------------------- hooks

using XTableHooks_ = TWriteFixture;

TEST_F(XTableHooks_, RefusalsDefaultsAndRequiredFields)
{
    TXTable t;
    OpenW(t);
    t.ReadOnly = true;
    const QString readOnly = "Таблица 'W' открыта только для чтения.\nРедактирование таблицы запрещено.";
    // All three ways to change the table must be refused with the same message, whichever was
    // tried, and each must leave the data set in browse state.
    for (const auto& [name, action] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"edit", [&] { t.Edit(); }}, {"insert", [&] { t.Append(); }}, {"delete", [&] { t.Delete(); }}}) {
        try {
            action();
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), readOnly) << name;
        }
        EXPECT_EQ(t.State(), dsBrowse) << name;
    }
    EXPECT_EQ(t.RecordCount(), 3);
    t.ReadOnly = false;

    // A default applied again at every post; one that is no value refuses.
    TTblField* qty = t.WorkingTblInfo().Fields.FindByName("QTY");
    // With both flags set the default replaces what was typed: the edit below sets 1 and the
    // server gets 99. The flags are changed on the open data set and count from the next post on.
    qty->HasDefault = qty->DefaultOnChange = true;
    qty->DefaultValue = "99";
    t.Edit();
    t.FieldByName("QTY")->SetValue(1);
    t.Post();
    EXPECT_EQ(Db.Scalar("SELECT QTY FROM W WHERE ID = 1").toInt(), 99);
    // Neither text is a value for QTY. Blanks would be invisible between the quotes of the
    // message, so they are shown there as a word.
    for (const auto& [value, shown] : {std::pair<QString, QString>{"много", "много"}, {"   ", "<пробел>"}}) {
        qty->DefaultValue = value;
        // Nothing is typed in this edit. The default is applied at the post all the same, so a bad
        // one stops even an unchanged record.
        t.Edit();
        try {
            t.Post();
            ADD_FAILURE() << shown.toStdString();
        } catch (const EXTableError& e) {
            EXPECT_EQ(e.Message(), "Таблица:  W\nОшибочное значение по умолчанию '" + shown + "' для поля QTY");
        }
        t.Cancel();
    }
    // The last default tried was blanks, and left active it would refuse the posts below.
    qty->HasDefault = false;

    // Required fields at the post, not the auto-increment or special ones.
    t.WorkingTblInfo().Fields.FindByName("CODE")->NotNull = true;
    // MEMO is marked as required but never filled. The post at the end goes through nevertheless,
    // which shows that the check passes over the BLOB column.
    t.WorkingTblInfo().Fields.FindByName("MEMO")->NotNull = true;
    t.Append();
    t.FieldByName("ID")->SetValue(8);
    // Named by its caption as the user sees it, else by its name.
    for (const QString caption : {"", "Код «Ё»"}) {
        t.WorkingTblInfo().Fields.FindByName("CODE")->Caption = caption;
        try {
            t.Post();
            ADD_FAILURE();
        } catch (const EXTableError& e) {
            EXPECT_EQ(e.Message(), "Таблица:  W\nПоле \"" + (caption.isEmpty() ? "CODE" : caption) +
                                       "\" должно быть заполнено!");
        }
        // A refused post keeps the new record open, so both rounds and the successful post at the
        // end work on the same append.
        EXPECT_EQ(t.State(), dsInsert);
    }
    t.FieldByName("CODE")->SetValue("h");
    t.Post();
    EXPECT_EQ(ServerText("SELECT CODE FROM W WHERE ID = 8"), "h");
}

TEST_F(XTableHooks_, ProceduresAnsweringFalseAbortSilently)
{
    TXTable t;
    OpenW(t);
    t.NewRecordProc = "NEW";
    t.BeforeEditPostProc = "BEFORE_EDIT";
    t.AfterEditPostProc = "AFTER_EDIT";
    t.BeforeDeleteProc = "BEFORE_DELETE";
    t.AfterDeleteProc = "AFTER_DELETE";
    // These are the names that will answer false. The two procedures that run after a write are
    // not among them.
    procedures.Refused = QStringList{"NEW", "BEFORE_EDIT", "BEFORE_DELETE"};
    EXPECT_THROW(t.Append(), EAbort);
    EXPECT_EQ(t.State(), dsBrowse);
    t.Edit();
    t.FieldByName("NAME")->SetValue("нет");
    EXPECT_THROW(t.Post(), EAbort);
    // A refused post keeps the edit open with what was typed, whereas the refused append above
    // went straight back to browse. The edit therefore has to be cancelled before the delete is
    // tried.
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();
    EXPECT_THROW(t.Delete(), EAbort);
    EXPECT_EQ(ServerText("SELECT NAME FROM W WHERE ID = 1"), "один");
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W").toInt(), 3);

    procedures.Refused.clear();
    // Emptied so that the list compared below holds only the calls of the second half, in the
    // order they were made. NEW is absent from it because nothing is appended there.
    procedures.Runs.clear();
    t.Edit();
    t.FieldByName("NAME")->SetValue("да");
    t.Post();
    t.Delete();
    EXPECT_EQ(procedures.Runs, (QStringList{"BEFORE_EDIT", "AFTER_EDIT", "BEFORE_DELETE", "AFTER_DELETE"}));
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W").toInt(), 2);
}

TEST_F(XTableHooks_, DeleteRecordAnswers)
{
    struct TCase {
        const char* Name;
        int Answer;
        bool ProcedureRefuses;
        bool Deleted;
        bool Aborted;  // else the failure itself passes on
    };
    // The handler's answer decides what becomes of a failed delete, except in the last case: its
    // answer 2 would delete the row, but the procedure's refusal comes first and the row stays.
    const TCase cases[] = {
        {"0 passes the failure on", 0, false, false, false},
        {"1 aborts silently", 1, false, false, true},
        {"2 deletes all the same", 2, false, true, false},
        {"a refusing procedure is final", 2, true, false, true},
    };
    int id = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        OpenW(t);
        // Each case works on the row with its own number. The table starts with rows 1 to 3, so
        // the fourth case has to add row 4.
        if (id > 3)
            Db.Exec(QStringLiteral("INSERT INTO W (ID) VALUES (%1)").arg(id));
        // Reopened so that a row inserted after the first opening is read and can be located.
        t.Close();
        t.Open();
        ASSERT_TRUE(t.Locate("ID", {id}));
        t.BeforeDeleteProc = c.ProcedureRefuses ? "NO" : "";
        procedures.Refused = QStringList{"NO"};
        // An ordinary failure with a text, not an EAbort, so it is put to the handler below, which
        // sets its answer through the reference.
        t.OnDeleteQuery = [](TXTable*) { throw Exception("связанные записи"); };
        QStringList told;
        t.OnDeleteRecord = [&](TXTable*, const std::exception& e, int& answer) {
            told << QString::fromUtf8(e.what());
            answer = c.Answer;
        };
        try {
            t.Delete();
            EXPECT_TRUE(c.Deleted);
        } catch (const EAbort&) {
            // The silent abort is caught ahead of the general exception to keep it apart from the
            // failure itself, which may pass on only with the answer 0.
            EXPECT_TRUE(c.Aborted);
        } catch (const Exception& e) {
            EXPECT_FALSE(c.Aborted || c.Deleted);
            EXPECT_EQ(e.Message(), "связанные записи");
        }
        EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM W WHERE ID = %1").arg(id)).toInt(), c.Deleted ? 0 : 1);
        EXPECT_EQ(told.size(), c.ProcedureRefuses ? 0 : 1) << "a refusal is not the handler's to overrule";
        ++id;
    }
}

TEST_F(XTableHooks_, TheCacheIsCommittedInBatchesAndAfterEveryDelete)
{
    TXTable t;
    OpenW(t);
    // Two posts leave the cache pending and the third commits it. The rows themselves, with
    // quantities 101 to 103, are on the server after each post.
    t.CommitEvery = 3;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(t.Locate("ID", {i}));
        t.Edit();
        t.FieldByName("QTY")->SetValue(100 + i);
        t.Post();
        EXPECT_EQ(t.UpdatesPending(), i < 3) << i;
        EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT QTY FROM W WHERE ID = %1").arg(i)).toInt(), 100 + i)
            << "written at once";
    }
    ASSERT_TRUE(t.Locate("ID", {1}));
    t.Edit();
    t.FieldByName("QTY")->SetValue(5);
    t.Post();
    // The fourth post is pending again, so the count began anew after the batch of three. The
    // delete that follows does not wait for the batch to fill: it commits at once and sets the
    // count back to zero.
    EXPECT_TRUE(t.UpdatesPending());
    t.Delete();
    EXPECT_FALSE(t.UpdatesPending());
    EXPECT_EQ(t.PostCount, 0);
}

// ---------------------------------------------------------------- the write

using XTableApply_ = TWriteFixture;

TEST_F(XTableApply_, AHeldRowIsAskedAboutAndRetried)
{
    auto other = Db.OpenSecond("OTHER");
    TXTable t;
    OpenW(t);
    const QString held = "Ошибка при модификации данных в таблице 'W'\nТаблица W\n"
                         "Запись заблокирована другим пользователем. Повторите попытку позже.";
    other->StartTransaction();
    // Not committed yet, so the row stays locked. The data set read it before this change and
    // knows nothing of the new quantity.
    other->Execute("UPDATE W SET QTY = 11 WHERE ID = 1");
    t.Edit();
    t.FieldByName("NAME")->SetValue("моё");
    // The replies are queued in advance and given to the questions in turn.
    errors.Answers = {esAnswerCancel};
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(errors.Messages, QStringList{held});
    EXPECT_EQ(errors.Flags, QList<int>{esNoSkip}) << "a record cannot be skipped";
    EXPECT_EQ(t.State(), dsEdit) << "the edit stays";
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "моё");

    errors.Answers = {esAnswerRetry, esAnswerRetry};
    // The other user commits while the question is on the screen, before the reply is returned, so
    // the lock is gone when the write is repeated.
    errors.BeforeAnswer = [&](int showing) {
        if (showing == 1)
            other->Commit();
    };
    t.Post();
    // The messages were not cleared, so one belongs to the cancelled post above and one to this
    // post. The first retry succeeded and the second reply was not needed.
    EXPECT_EQ(errors.Messages.size(), 2);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(ServerText("SELECT NAME || '/' || QTY FROM W WHERE ID = 1"), "моё/11")
        << "only the name is written: the other user's quantity stays";
}

TEST_F(XTableApply_, ARecordChangedOrGoneIsAConflictNotAWrite)
{
    auto other = Db.OpenSecond("OTHER");
    const QString lead = "Ошибка при модификации данных в таблице 'W'\nТаблица W\n";
    const QString changed = lead + "Запись была изменена другим пользователем.";
    const QString deleted = lead + "Запись была удалена другим пользователем.";
    struct TCase {
        const char* Name;
        const char* OtherStatement;
        bool Delete;
        bool Gone;
    };
    // A row that got another key is reported as deleted, because nothing is found under the key
    // that was read. In the first case the key is still there and only the name differs, which
    // counts as a change.
    const TCase cases[] = {
        {"edited record changed by another user", "UPDATE W SET NAME = 'чужое' WHERE ID = 1", false, false},
        {"edited record deleted by another user", "DELETE FROM W WHERE ID = 2", false, true},
        {"edited record given another key", "UPDATE W SET ID = 13 WHERE ID = 3", false, true},
    };
    int id = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        OpenW(t);
        ASSERT_TRUE(t.Locate("ID", {id++}));
        // Runs after the data set has read its rows, so the edit below still starts from the old
        // key and name.
        other->Execute(QString::fromUtf8(c.OtherStatement));
        errors.Messages.clear();
        errors.Answers = {esAnswerCancel};
        t.Edit();
        t.FieldByName("NAME")->SetValue("потеряно");
        EXPECT_THROW(t.Post(), EAbort);
        EXPECT_EQ(t.State(), dsEdit) << "the record stays in edit state";
        EXPECT_EQ(errors.Messages, QStringList{c.Gone ? deleted : changed});
    }
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W WHERE NAME = 'потеряно'").toInt(), 0);
}

// Another user deleted the row: «Повторить» ends the edit once, the row
// leaves the data set and the user reads what became of his typing; the
// deletion of a row gone already is done.
TEST_F(XTableApply_, ARowAnotherUserDeletedEndsItsEditOnRetry)
{
    auto other = Db.OpenSecond("OTHER");
    TXTable t;
    OpenW(t);
    ASSERT_TRUE(t.Locate("ID", {2}));
    t.Edit();
    t.FieldByName("NAME")->SetValue("моё");
    other->Execute("DELETE FROM W WHERE ID = 2");
    // Two replies are queued although one question is expected, so a write that kept asking would
    // find the second and show up in the message count.
    errors.Answers = {esAnswerRetry, esAnswerRetry};
    // The retry cannot succeed without a row, so the caller gets the abort even though the user
    // did not cancel. Unlike a cancel, it also ends the edit.
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(errors.Messages.size(), 1) << "asked once, never in a loop";
    EXPECT_EQ(t.State(), dsBrowse) << "the edit ended";
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_FALSE(t.Locate("ID", {2}));
    EXPECT_EQ(boxes, QStringList{"Запись была удалена другим пользователем: введённые изменения не записаны, запись "
                                 "убрана из таблицы."});
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W").toInt(), 2);

    ASSERT_TRUE(t.Locate("ID", {3}));
    other->Execute("DELETE FROM W WHERE ID = 3");
    errors.Messages.clear();
    errors.Answers = {esAnswerRetry};
    // The wanted result is already there, so a retried delete ends normally where a retried edit
    // had to abort. The data set drops the row, leaving one of the three.
    EXPECT_NO_THROW(t.Delete());
    EXPECT_EQ(errors.Messages, QStringList{"Ошибка при модификации данных в таблице 'W'\nТаблица W\n"
                                           "Запись была удалена другим пользователем."});
    EXPECT_EQ(t.RecordCount(), 1);
}

// After a conflict the user gives up his edit: the record shows what the
// server holds, the other user's values or no row at all.
TEST_F(XTableApply_, ACancelAfterAConflictShowsTheServersRow)
{
    auto other = Db.OpenSecond("OTHER");
    TXTable t;
    OpenW(t);
    ASSERT_TRUE(t.Locate("ID", {1}));
    t.Edit();
    t.FieldByName("NAME")->SetValue("моё");
    other->Execute("UPDATE W SET NAME = 'чужое', QTY = 11 WHERE ID = 1");
    errors.Answers = {esAnswerCancel};
    EXPECT_THROW(t.Post(), EAbort);
    // Because of the conflict, the cancel reads the row again instead of restoring the values from
    // the opening. QTY is checked too: it was not part of the conflict, so its 11 shows that the
    // whole row was refreshed.
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "чужое");
    EXPECT_EQ(t.FieldByName("QTY")->AsInteger(), 11);

    ASSERT_TRUE(t.Locate("ID", {2}));
    t.Edit();
    t.FieldByName("NAME")->SetValue("моё");
    other->Execute("DELETE FROM W WHERE ID = 2");
    errors.Answers = {esAnswerCancel};
    EXPECT_THROW(t.Post(), EAbort);
    t.Cancel();
    EXPECT_FALSE(t.Locate("ID", {2})) << "gone with the server's row";
    EXPECT_TRUE(boxes.isEmpty()) << "told once already";

    // A cancel with no conflict before it reads nothing.
    ASSERT_TRUE(t.Locate("ID", {3}));
    // The same outside change, but the edit below never reaches a post. The data set has met no
    // conflict, so the cancel restores the name read at the opening.
    other->Execute("UPDATE W SET NAME = 'третье' WHERE ID = 3");
    t.Edit();
    t.FieldByName("NAME")->SetValue("моё");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "три");
}

// A row whose key the server gives (a trigger's, the description not
// marking it generated) comes back with it and is edited like any other;
// an edit that sends nothing shows the server's row.
TEST_F(XTableApply_, AKeyTheServerGivesComesBackAndANullEditShowsTheServersRow)
{
    Db.Exec("CREATE GENERATOR G_W");
    // The next number drawn is 101, well clear of the keys already in the table.
    Db.Exec("SET GENERATOR G_W TO 100");
    Db.Exec("CREATE TRIGGER W_BI FOR W BEFORE INSERT AS BEGIN "
            "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_W, 1); END");
    // The order matters: a primary key does not allow a nullable column, so it is dropped before
    // NOT NULL is taken off ID. The unique constraint that replaces it accepts nulls.
    Db.Exec("ALTER TABLE W DROP CONSTRAINT PK_W");
    Db.Exec("ALTER TABLE W ALTER ID DROP NOT NULL");
    Db.Exec("ALTER TABLE W ADD CONSTRAINT PK_W UNIQUE (ID)");
    TXTable t;
    OpenW(t);
    t.Append();
    t.FieldByName("NAME")->SetValue("новая");
    ASSERT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 101);
    t.Edit();
    // This edit finds its row by the key read back from the insert. With the field still empty,
    // the condition would match nothing.
    t.FieldByName("QTY")->SetValue(7);
    ASSERT_NO_THROW(t.Post()) << errors.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(u'\n').toStdString();
    EXPECT_EQ(ServerText("SELECT NAME || '/' || QTY FROM W WHERE ID = 101"), "новая/7");

    auto other = Db.OpenSecond("OTHER");
    ASSERT_TRUE(t.Locate("ID", {1}));
    other->Execute("UPDATE W SET NAME = 'чужое' WHERE ID = 1");
    t.Edit();
    // The field is given the very text it was read with, so no column counts as changed, although
    // the server's value is different by now.
    t.FieldByName("NAME")->SetValue("один");
    t.Post();
    EXPECT_EQ(t.UpdateSQL.ModifySQL(), "") << "nothing the user can see changed: nothing sent";
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "чужое") << "the server's value after the post";
    EXPECT_EQ(ServerText("SELECT NAME FROM W WHERE ID = 1"), "чужое");
}

TEST_F(XTableApply_, BlobSkipCommitsWithoutItAndCancelRollsBack)
{
    Db.Exec("CREATE TABLE FLAGS (FAIL INTEGER)");
    Db.Exec("INSERT INTO FLAGS VALUES (1)");
    Db.Exec("CREATE EXCEPTION E_MEMO 'memo refused'");
    // Refuses only an update that changes MEMO. The insert of the record passes and the BLOB,
    // written by an update after it, fails, which separates the two steps. IS DISTINCT FROM is
    // needed because the old value is null, and a comparison with <> would yield null instead of
    // true.
    Db.Exec("CREATE TRIGGER W_BU FOR W BEFORE UPDATE AS BEGIN "
            "IF ((SELECT FAIL FROM FLAGS) = 1 AND NEW.MEMO IS DISTINCT FROM OLD.MEMO) THEN EXCEPTION E_MEMO; END");
    TXTable t;
    OpenW(t);
    // Without a BLOB field nothing would be written apart from the record, and the rounds below
    // would test nothing.
    ASSERT_FALSE(t.BlobFields.empty());
    for (const int answer : {esAnswerCancel, esAnswerSkip}) {
        SCOPED_TRACE(answer);
        errors.Messages.clear();
        errors.Answers = {answer};
        t.Append();
        // Each answer gets its own row: cancel gives 21 and skip gives 22, the keys the checks
        // below look for.
        t.FieldByName("ID")->SetValue(20 + answer);
        t.FieldByName("NAME")->SetValue("с заметкой");
        t.WriteBlobText(t.FieldByName("MEMO"), "заметка");
        if (answer == esAnswerCancel) {
            EXPECT_THROW(t.Post(), EAbort);
            EXPECT_EQ(t.State(), dsInsert);
            // The insert itself had succeeded, so an absent row shows that the cancel undid the
            // record together with its BLOB.
            EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W WHERE ID = 21").toInt(), 0) << "rolled back";
            t.Cancel();
        } else {
            t.Post();
            EXPECT_EQ(ServerText("SELECT NAME FROM W WHERE ID = 22"), "с заметкой");
            EXPECT_TRUE(Db.Scalar("SELECT MEMO FROM W WHERE ID = 22").isNull()) << "committed without its BLOB";
        }
        ASSERT_EQ(errors.Messages.size(), 1);
        EXPECT_EQ(errors.Messages[0], "Ошибка при модификации BLOB-полей в таблице 'W'");
        // Skipping is allowed here, unlike for the record itself, because the row can be kept
        // without its BLOB.
        EXPECT_EQ(errors.Flags.last(), 0) << "retry, skip and cancel";
    }
}


// A binary BLOB keeps its text in code page 1251: a character it lacks as
// its nearest one; one with no nearest character is refused, naming the
// table and the field, and the value stays as it was.
TEST_F(XTableApply_, BinaryBlobTextsTakeTheNearestCharacterOrAreRefused)
{
    Db.Exec("CREATE TABLE WB (ID INTEGER NOT NULL, DATA BLOB SUB_TYPE 0, CONSTRAINT PK_WB PRIMARY KEY (ID))");
    Db.Exec("INSERT INTO WB VALUES (1, NULL)");
    TTblInfo info;
    DescribeTable(info, "WB", {{"ID", 0}, {"DATA", 4, 134}}, "ID");
    TXTable t;
    t.SetTblInfo(&info);
    t.Open();
    ASSERT_TRUE(t.Locate("ID", {1}));
    TField* data = t.FieldByName("DATA");
    // The number sign has a code of its own in 1251, the byte B9, and is kept. The accented
    // letter, the arrow and the two full-width letters have none and become "e", ">" and "AB".
    t.WriteBlobText(data, QStringLiteral("Café № → ＡＢ"));
    t.Post();
    EXPECT_EQ(Db.Scalar("SELECT DATA FROM WB WHERE ID = 1").toByteArray(), QByteArray("Cafe \xB9 > AB"));
    // The field gives back what was stored, not what was typed, so the replacements are visible
    // after the post.
    EXPECT_EQ(t.ReadBlobText(data), QStringLiteral("Cafe № > AB"));

    try {
        // The refusal comes when the text is written to the field, before any post. One character
        // without a replacement is enough to refuse the whole text, though the rest of it would
        // fit.
        t.WriteBlobText(data, QStringLiteral("заметка 中"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Таблица 'WB', поле DATA: 'заметка 中' содержит знак '中', которого нет в кодировке CP1251"));
    }
    // The check holds whether or not the refused write left the data set in edit state: an open
    // edit is posted, and the old bytes must still be there afterwards.
    if (t.State() != dsBrowse)
        t.Post();
    EXPECT_EQ(Db.Scalar("SELECT DATA FROM WB WHERE ID = 1").toByteArray(), QByteArray("Cafe \xB9 > AB"));
    EXPECT_EQ(t.ReadBlobText(data), QStringLiteral("Cafe № > AB"));
}

// ---------------------------------------------------------------- other servers, as text

// A table of an MS SQL Server or Oracle database reached through the
// recording connection: the data set opens on canned rows.
class RecordedServerStatements_ : public TWriteFixture {
protected:
    void Connect(const QString& alias, const QString& driver)
    {
        // The alias is registered first because the database opens through it by name. It goes
        // into the default session, which is not tied to this test object.
        TSession::Default().AddAlias({alias, driver, {QStringLiteral("ODBC DSN=recorded")}});
        m_db = std::make_unique<TDatabase>();
        m_db->DatabaseName = alias;
        m_db->AliasName = alias;
        m_db->Open();
        m_alias = alias;
    }
    ~RecordedServerStatements_() override
    {
        // The database goes before the alias it was opened through. The alias name is empty if
        // Connect was never called, and then there is nothing to remove.
        m_db.reset();
        if (!m_alias.isEmpty())
            TSession::Default().DeleteAlias(m_alias);
    }
    // The destructor resets the database while this member still exists, so the driver outlives
    // the connection that uses it.
    TRecordingSqlDriver recorder;

private:
    std::unique_ptr<TDatabase> m_db;
    QString m_alias;
};

TEST_F(RecordedServerStatements_, InsertTextsOfMssqlAndOracle)
{
    struct TCase {
        const char* Driver;
        int Server;
        const char* Script;
    } cases[] = {
        {"MSSQL", stMssql,
         " INSERT INTO [dbo].[S] ( \n[ID],[NAME],[D] ) VALUES ( \n5,'abc',convert(datetime,'1-MAR-2024') ) "},
        {"ORACLE", stOracle,
         " INSERT INTO \"S\" ( \n\"ID\",\"NAME\",\"D\" ) VALUES ( \n5,'abc',\nto_date('1-MAR-2024','dd-mon-yyyy',"
         "'NLS_DATE_LANGUAGE = AMERICAN') ) "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Driver);
        const QString alias = QStringLiteral("REC_") + c.Driver;
        Connect(alias, c.Driver);
        // One recorder serves both rounds, so the first server's canned answers are dropped before
        // new ones are set.
        recorder.Clear();
        // One row answers every SELECT. Its last column is null, which is why N is missing from
        // the expected scripts.
        recorder.Answer("^SELECT", {"ID", "NAME", "D", "N"}, {{5, "abc", QDate(2024, 3, 1), QVariant()}});
        TTblInfo info;
        DescribeTable(info, "S", {{"ID", 0, 15}, {"NAME", 1}, {"D", 2}, {"N", 0}}, "ID");
        info.DbAlias = alias;
        // The server type in the description selects the dialect: how names are quoted, whether
        // the owner is written before the table and how a date is converted.
        info.ServerType = uint8_t(c.Server);
        TXTable t;
        t.SetTblInfo(&info);
        t.Open();
        ASSERT_FALSE(t.IsEmpty());
        // The script repeats an existing record, so it writes the key 5 itself, while the insert
        // for a new record further down leaves that column to the server.
        EXPECT_EQ(t.BuildInsertScript(false).toStdString(), std::string(c.Script));
        if (c.Server == stMssql) {
            // A new record asks the identity the server gave it.
            t.BuildInsertSQL(true);
            // The question for the key is part of the insert's own text, so both go to the server
            // together, much as RETURNING works on Firebird.
            EXPECT_TRUE(t.UpdateSQL.SQL(ukInsert).endsWith(";SELECT SCOPE_IDENTITY()"))
                << t.UpdateSQL.SQL(ukInsert).toStdString();
            EXPECT_FALSE(t.UpdateSQL.SQL(ukInsert).contains("[ID]")) << "never the identity column";
        }
    }
}

// On MS SQL Server through ODBC the same: only the changed column, found
// by its key and the value read; no row touched is the other user's change.
TEST_F(RecordedServerStatements_, AnMssqlPostWritesTheChangedColumnWhileItHoldsWhatWasRead)
{
    Connect(QStringLiteral("REC_MSSQL"), QStringLiteral("MSSQL"));
    TTblInfo info;
    DescribeTable(info, "S", {{"ID", 0}, {"NAME", 1}, {"QTY", 0}}, "ID");
    info.DbAlias = QStringLiteral("REC_MSSQL");
    info.ServerType = stMssql;
    // The number of rows the recorder reports for the UPDATE. Zero has to be taken as a conflict
    // and one as a successful write, though the statement is the same both times.
    for (const int touched : {0, 1}) {
        SCOPED_TRACE(touched);
        recorder.Clear();
        recorder.Answer("^SELECT", {"ID", "NAME", "QTY"}, {{5, "abc", QVariant()}});
        recorder.Touch("^UPDATE", touched);
        errors.Messages.clear();
        TXTable t;
        t.SetTblInfo(&info);
        t.Open();
        t.Edit();
        t.FieldByName("NAME")->SetValue("новое");
        // Drops what the opening logged, so the statements examined below are those of the post.
        recorder.Log.clear();
        if (touched) {
            t.Post();
            EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join(u'\n').toStdString();
        } else {
            errors.Answers = {esAnswerCancel};
            EXPECT_THROW(t.Post(), EAbort);
            EXPECT_EQ(errors.Messages, QStringList{"Ошибка при модификации данных в таблице 'S'\nТаблица S\n"
                                                   "Запись была изменена другим пользователем."});
            EXPECT_EQ(t.FieldByName("NAME")->AsString(), "новое") << "the typing stays";
        }
        ASSERT_FALSE(recorder.Log.isEmpty());
        const QStringList updates = recorder.Log.filter(QRegularExpression("^UPDATE"));
        // Exactly one in both rounds: a cancelled conflict must not send the statement a second
        // time.
        ASSERT_EQ(updates.size(), 1) << recorder.Log.join(u'\n').toStdString();
        EXPECT_TRUE(updates[0].contains("SET\n[NAME] = ")) << updates[0].toStdString();
        // The condition names the key and the old value of the changed column and nothing else.
        // QTY was read as null and left alone, so it appears in neither part of the statement.
        EXPECT_TRUE(updates[0].endsWith("WHERE [ID] = 5\nAND ([NAME] = 'abc')")) << updates[0].toStdString();
        EXPECT_FALSE(updates[0].contains("[QTY]")) << "a column left as read is not written";
    }
}

}  // namespace
}  // namespace xwrite
