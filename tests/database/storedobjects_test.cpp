// Triggers and stored objects of the catalogues, and the temporary table of
// a restructuring, on Firebird.
#include "OrdersFixture.h"
#include "common/MessageBox.h"
#include "database/CallRestrCond.h"
#include "database/ServerError.h"
#include "database/StoredObjectTexts.h"

#include <QHash>

#include <deque>
#include <optional>

namespace {

// The catalogues of trigger and procedure texts, held by the test.
class TTestObjectTexts : public IStoredObjectTexts {
public:
    // The scope is handed the object itself, so stored objects under test read their catalogue
    // texts from the two hashes below.
    TTestObjectTexts() : m_scope(this) {}
    // The lookup upper-cases the name but not the stored keys, so a test has to enter its texts
    // under upper-case keys. A name with no entry gives an empty text.
    QString TriggerText(const QString& name) override { return Triggers.value(name.toUpper()); }
    QString ProcedureText(const QString& name) override { return Procedures.value(name.toUpper()); }
    QHash<QString, QString> Triggers;
    QHash<QString, QString> Procedures;

private:
    // Declared after both hashes, so it is built once they exist and destroyed before them.
    TServiceScope<IStoredObjectTexts> m_scope;
};

// Answers the message boxes in turn and keeps what they said.
class TBoxAnswers {
public:
    // The handler captures this and reads Answers and Seen through it, so the object has to stay
    // where it was built for as long as the hook is in place.
    explicit TBoxAnswers(std::initializer_list<int> answers)
        : Answers(answers), m_scope([this](const TMessageBoxRequest& r) {
              // The request is kept before an answer is looked for, so Seen counts the boxes that
              // found no prepared answer as well.
              Seen.push_back(r);
              // A box beyond the prepared answers is cancelled, not reported as a failure. A test
              // that expects silence therefore has to check that Seen is empty.
              if (Answers.empty())
                  return IDCANCEL;
              const int answer = Answers.front();
              Answers.pop_front();
              return answer;
          })
    {
    }
    std::deque<int> Answers;
    std::vector<TMessageBoxRequest> Seen;

private:
    THookScope<IMessageBoxPresenter> m_scope;
};

class StoredObjects : public TOrdersOnFirebird {
protected:
    // Gives each user trigger of the table as name:state, sorted by name, where 0 is active and 1
    // inactive, so ORD_X:1 is a trigger switched off. The table name goes into the text as it is
    // and must be spelled as the system tables hold it.
    QStringList Triggers(const QString& table)
    {
        QStringList names;
        TQuery q;
        q.DatabaseName = db->Alias;
        // The system tables pad names with blanks, hence the TRIM. A null state counts as active
        // and a null system flag as a user trigger, so COALESCE keeps such rows from dropping out
        // or turning into null.
        q.SetSQL(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) || ':' || COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM "
                                "RDB$TRIGGERS WHERE RDB$RELATION_NAME = '%1' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                "ORDER BY 1")
                     .arg(table));
        for (q.Open(); !q.Eof(); q.Next())
            names << q.Fields(0)->AsString();
        return names;
    }
    // ORDERS with its generator, auto-increment trigger and two triggers of its own.
    void OrdersWithTriggers()
    {
        // A failed ASSERT here returns from this helper only, and the calling test goes on to its
        // next line.
        ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
        for (const char* name : {"ORD_X", "ORD_Y"})
            db->Exec(QStringLiteral("CREATE TRIGGER %1 FOR ORDERS ACTIVE BEFORE UPDATE AS BEGIN END").arg(name));
    }
    TTestObjectTexts texts;
};

}  // namespace

TEST_F(StoredObjects, CatalogueTriggerIsMadeAndDroppedUnderTheNameItsTextGives)
{
    auto sales = MakeOrdersInfo(db->Alias, QStringLiteral("SALES"));
    sales->Indexes.Clear();
    // SAL_BI is the key into the catalogue texts, not the name the trigger gets in the database.
    // That one is formed from the text: %TABLE_NAME_BI with table SALES gives SALES_BI.
    sales->Triggers.Add()->TriggerName = QStringLiteral("SAL_BI");
    texts.Triggers[QStringLiteral("SAL_BI")] = QStringLiteral(
        "CREATE TRIGGER %TABLE_NAME_BI FOR %TABLE_NAME ACTIVE BEFORE INSERT POSITION 5 AS BEGIN NEW.NAME = "
        "UPPER(NEW.NAME); END");
    TInterbaseStoredObject object(sales.get(), false);
    object.SetInitModes(0x422);
    EXPECT_EQ(object.GetObjectNameFromText(QStringLiteral("SAL_BI"), okTrigger, QString()), QStringLiteral("SALES_BI"));
    EXPECT_TRUE(object.BuildObjectText(QStringLiteral("SAL_BI"), okTrigger, QString())
                    .startsWith(QStringLiteral("CREATE TRIGGER SALES_BI FOR SALES ")));

    // Two triggers are expected from this one call: SALES_ATRG, which is no entry of the
    // description, and SALES_BI from the catalogue text.
    ASSERT_TRUE(object.CreateTable(false, true, true, 1));
    EXPECT_EQ(Triggers("SALES"), QStringList({"SALES_ATRG:0", "SALES_BI:0"}));
    // Reading ABC back after storing abc shows that the body of the catalogue trigger really runs,
    // beyond its being listed as active.
    db->Exec("INSERT INTO SALES (NAME) VALUES ('abc')");
    EXPECT_EQ(db->Scalar("SELECT NAME FROM SALES").toString(), QStringLiteral("ABC"));

    // Made again over itself, then dropped by the name of its text.
    EXPECT_TRUE(object.CreateTrigger(*sales->Triggers.GetItem(0), true));
    // The description still says SAL_BI, so the drop has to go through the text to reach SALES_BI.
    // SALES_ATRG, which has no entry in the description, stays.
    EXPECT_TRUE(object.DropTriggerByName(*sales->Triggers.GetItem(0)));
    EXPECT_EQ(Triggers("SALES"), QStringList({"SALES_ATRG:0"}));
    EXPECT_TRUE(object.CreateTriggers(true));
    EXPECT_EQ(Triggers("SALES"), QStringList({"SALES_ATRG:0", "SALES_BI:0"}));

    // A trigger of no catalogue text runs nothing and its drop is by its bare name.
    TTblTrigger missing;
    // NOPE has no entry in the hash, so its text comes back empty. CreateTrigger treats that as
    // success, and the unchanged trigger list is what shows that nothing was made.
    missing.TriggerName = QStringLiteral("NOPE");
    EXPECT_TRUE(object.CreateTrigger(missing, false));
    EXPECT_EQ(Triggers("SALES"), QStringList({"SALES_ATRG:0", "SALES_BI:0"}));
}

TEST_F(StoredObjects, CreateObjectAskReplacesAsToldAndAsksOnlyWhenAsked)
{
    // Each version of P1 returns its own constant, so selecting R tells which version the database
    // holds.
    const auto proc = [](int value) {
        return QStringLiteral("CREATE PROCEDURE P1 RETURNS (R INT) AS BEGIN R = %1; SUSPEND; END").arg(value);
    };
    {
        TBoxAnswers boxes({});
        EXPECT_TRUE(ib->CreateObjectAsk(QStringLiteral("P1"), proc(1), true, nullptr));
        EXPECT_TRUE(boxes.Seen.empty()) << "nothing to replace, nothing asked";
    }
    // The order of the cases matters. The No comes first and must leave the P1 that returns 1, and
    // only then does the Yes replace it with the one that returns 2.
    struct TCase {
        int Answer;
        bool Result;
        int Value;
    } cases[] = {{IDNO, false, 1}, {IDYES, true, 2}};
    for (const TCase& c : cases) {
        TBoxAnswers boxes({c.Answer});
        EXPECT_EQ(ib->CreateObjectAsk(QStringLiteral("P1"), proc(2), true, nullptr), c.Result);
        ASSERT_EQ(boxes.Seen.size(), 1u);
        EXPECT_EQ(boxes.Seen[0].text, QStringLiteral("Объект существует P1. Заменить?"));
        EXPECT_EQ(boxes.Seen[0].caption, QStringLiteral("Внимание"));
        EXPECT_EQ(db->Scalar("SELECT R FROM P1").toInt(), c.Value);
    }

    // Without asking an existing view goes silently and comes back anew.
    TBoxAnswers boxes({});
    db->Exec("CREATE TABLE T1 (A INT)");
    db->Exec("INSERT INTO T1 VALUES (7)");
    EXPECT_TRUE(ib->CreateObjectAsk(QStringLiteral("V1"), QStringLiteral("CREATE VIEW V1 AS SELECT A FROM T1"), false,
                                    nullptr));
    // The second text renames the column to B and adds 1, so reading 8 from B, with 7 in the
    // table, can only come from the new view.
    EXPECT_TRUE(ib->CreateObjectAsk(QStringLiteral("V1"), QStringLiteral("CREATE VIEW V1 (B) AS SELECT A + 1 FROM T1"),
                                    false, nullptr));
    EXPECT_EQ(db->Scalar("SELECT B FROM V1").toInt(), 8);
    EXPECT_TRUE(boxes.Seen.empty());

    // A blank text is the procedure catalogue's, its owner part left out.
    texts.Procedures[QStringLiteral("OWN.P2")] =
        QStringLiteral("CREATE PROCEDURE %OBJECT_NAME RETURNS (R INT) AS BEGIN R = 3; SUSPEND; END");
    // The lookup uses the whole name OWN.P2, while %OBJECT_NAME in the text becomes P2 alone,
    // which is the name selected from below.
    EXPECT_TRUE(ib->CreateObjectAsk(QStringLiteral("OWN.P2"), QString(), false, nullptr));
    EXPECT_EQ(db->Scalar("SELECT R FROM P2").toInt(), 3);
}

TEST_F(StoredObjects, CatalogueTextsThatAreNoObjectCreateNothing)
{
    // An unknown type word is reported and nothing runs.
    QStringList list;
    // With a list given, the failure is both thrown and added to the list, where the entry names
    // the word that was not understood.
    EXPECT_THROW(ib->CreateObjectAsk(QStringLiteral("W1"), QStringLiteral("CREATE TABLE2 W1 (A INT)"), false, &list),
                 EServerError);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].contains(QStringLiteral("TABLE2")));
    // With mode 0x4 set and no list, the same text ends in a plain false and no exception reaches
    // the caller.
    EXPECT_FALSE(ib->SetModes(0x4).CreateObjectAsk(QStringLiteral("W1"), QStringLiteral("CREATE TABLE2 W1 (A INT)"),
                                                   false, nullptr));

    // A name that would change the statements around it is refused before any run.
    EXPECT_THROW(ib->CreateObjectAsk(QStringLiteral("X"),
                                     QStringLiteral("CREATE VIEW \"V2') or (1=1\" AS SELECT 1 AS A FROM RDB$DATABASE"),
                                     true, nullptr),
                 Exception);
    EXPECT_FALSE(ib->ObjectExists(QStringLiteral("V2"), okView));
}

TEST_F(StoredObjects, SwitchingAndDroppingTheTablesTriggers)
{
    OrdersWithTriggers();
    // False spares the auto-increment trigger ORDERS_ATRG and switches off only the other two. The
    // call with true further down takes it in as well.
    EXPECT_TRUE(ib->DisableTriggers(false));
    EXPECT_EQ(Triggers("ORDERS"), QStringList({"ORDERS_ATRG:0", "ORD_X:1", "ORD_Y:1"}));
    EXPECT_TRUE(ib->EnableTrigger(QStringLiteral("ORD_X")));
    EXPECT_EQ(Triggers("ORDERS"), QStringList({"ORDERS_ATRG:0", "ORD_X:0", "ORD_Y:1"}));
    EXPECT_TRUE(ib->DisableTriggers(true));
    EXPECT_EQ(Triggers("ORDERS"), QStringList({"ORDERS_ATRG:1", "ORD_X:1", "ORD_Y:1"}));
    // All three triggers are off at this point, so each 0 in the next list is the work of this
    // call.
    EXPECT_TRUE(ib->EnableAllTriggers());
    EXPECT_EQ(Triggers("ORDERS"), QStringList({"ORDERS_ATRG:0", "ORD_X:0", "ORD_Y:0"}));

    // The flag works as it does for DisableTriggers: false leaves ORDERS_ATRG in place, true
    // removes it too.
    EXPECT_TRUE(ib->DropAllTriggers(false));
    EXPECT_EQ(Triggers("ORDERS"), QStringList({"ORDERS_ATRG:0"}));
    EXPECT_TRUE(ib->DropAllTriggers(true));
    EXPECT_EQ(Triggers("ORDERS"), QStringList());
}

TEST_F(StoredObjects, DropByKind)
{
    ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
    db->Exec("CREATE VIEW V1 AS SELECT ID FROM ORDERS");
    // An index is not dropped by this route. The call answers false, raises nothing and leaves the
    // index where it was.
    EXPECT_FALSE(ib->DropObjectByKind(okIndex, QStringLiteral("IX_ORDERS_NAME")));
    EXPECT_TRUE(ib->ObjectExists(QStringLiteral("IX_ORDERS_NAME"), okIndex));
    // A name of blanks alone is refused with false, without an exception.
    EXPECT_FALSE(ib->DropObjectByKind(okView, QStringLiteral("  ")));
    EXPECT_TRUE(ib->DropObjectByKind(okView, QStringLiteral("V1")));
    EXPECT_FALSE(ib->ObjectExists(QStringLiteral("V1"), okView));
    // okAnyObject finds the generator without being told its kind, and the dropped view is no
    // longer found under any kind either.
    EXPECT_TRUE(ib->ObjectExists(QStringLiteral("ORDERS_GEN"), okAnyObject));
    EXPECT_FALSE(ib->ObjectExists(QStringLiteral("V1"), okAnyObject));
}

// ---------------------------------------------------------------- the temporary table

TEST_F(StoredObjects, TemporaryTableDecisions)
{
    // The mark lies outside the option values 0 to 3 used here, so option 0 stays distinct from
    // having no options at all.
    enum { kNone = -1 };
    // The expected results follow the Windows button codes: Yes is 6, No is 7, Cancel is 2. An OK
    // when only the leftover exists also gives 6. With option 1 a Cancel becomes an error and not
    // 2. Where Error is set, Answer is not compared, because the call throws.
    struct TCase {
        const char* What;
        bool Live;
        int LiveRows;
        int Option;  // kNone: no options
        int Box;     // kNone: no box expected
        int Answer;
        const char* Error;
    } cases[] = {
        {"live, asked, yes", true, 0, kNone, IDYES, 6, nullptr},
        {"live, asked, no", true, 0, kNone, IDNO, 7, nullptr},
        {"live, asked, cancel", true, 0, kNone, IDCANCEL, 2, nullptr},
        {"live, option 1, yes", true, 2, 1, IDYES, 6, nullptr},
        {"live, option 1, cancel", true, 0, 1, IDCANCEL, 0, "Временная таблица уже существует"},
        {"live, option 0", true, 0, 0, kNone, 0, "Временная таблица уже существует"},
        {"live empty, option 2", true, 0, 2, kNone, 6, nullptr},
        {"live with rows, option 2", true, 2, 2, kNone, 0, "без подтверждения"},
        {"live, option 3", true, 2, 3, kNone, 7, nullptr},
        {"leftover only, asked, ok", false, 0, kNone, IDOK, 6, nullptr},
        {"leftover only, asked, cancel", false, 0, kNone, IDCANCEL, 2, nullptr},
        {"leftover only, option 1, cancel", false, 0, 1, IDCANCEL, 0, "Существует только временная таблица"},
        {"leftover only, option 0", false, 0, 0, kNone, 0, "Существует только временная таблица"},
        {"leftover only, option 2", false, 0, 2, kNone, 6, nullptr},
        {"leftover only, option 3", false, 0, 3, kNone, 0, "Существует только временная таблица"},
    };
    {
        // This has to run before ORDERS__ is created below: without a leftover the answer is 0 and
        // no box appears.
        TBoxAnswers boxes({});
        EXPECT_EQ(ib->CheckTempTable(nullptr), 0) << "no leftover";
        EXPECT_TRUE(boxes.Seen.empty());
    }
    // The leftover is made once, with one row, and the loop never rebuilds it, so a case that
    // changed it would show in the row count at the end of its pass.
    db->Exec("CREATE TABLE ORDERS__ (ID INT)");
    db->Exec("INSERT INTO ORDERS__ VALUES (1)");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each pass starts without ORDERS, whatever the pass before left. The check is needed
        // because dropping a missing table is an error, and EXECUTE STATEMENT because a block
        // cannot hold DDL directly.
        db->Exec("EXECUTE BLOCK AS BEGIN IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ORDERS')) "
                 "THEN EXECUTE STATEMENT 'DROP TABLE ORDERS'; END");
        if (c.Live) {
            db->Exec("CREATE TABLE ORDERS (ID INT)");
            for (int i = 0; i < c.LiveRows; ++i)
                db->Exec("INSERT INTO ORDERS VALUES (1)");
        }
        // An empty optional becomes a null pointer in the call, which means asking the user. A
        // filled one with TmpTblExist 0 means refusing without a box.
        std::optional<TCallRestrCond> options;
        if (c.Option != kNone) {
            options.emplace();
            options->TmpTblExist = uint8_t(c.Option);
        }
        // For cases without a box the prepared answer is kNone. It is never used, since the size
        // check below requires that nothing was asked.
        TBoxAnswers boxes({c.Box});
        try {
            // With option 2 the live rows decide: no rows gives 6, while 2 rows raise an error, as
            // they would be lost without confirmation.
            EXPECT_EQ(ib->CheckTempTable(options ? &*options : nullptr), c.Answer);
            // Reached only if nothing was thrown, so it fails for a case that names an error.
            EXPECT_EQ(c.Error, nullptr) << "no error raised";
        } catch (const Exception& e) {
            ASSERT_NE(c.Error, nullptr) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Error))) << e.Message().toStdString();
        }
        ASSERT_EQ(boxes.Seen.size(), c.Box == kNone ? 0u : 1u);
        if (c.Box != kNone && c.Live) {
            EXPECT_TRUE(boxes.Seen[0].text.contains(
                QStringLiteral("ORDERS (%1 записей)\nнеобходима временная таблица с именем ORDERS__ (1 записей)")
                    .arg(c.LiveRows)));
            EXPECT_EQ(boxes.Seen[0].caption, QStringLiteral("Реструктуризация"));
        }
        // Deciding leaves both tables as they were.
        EXPECT_EQ(ib->TableExists(QString()), c.Live);
        EXPECT_EQ(ib->GetRecordCount(QStringLiteral("ORDERS__")), 1);
    }
}

TEST_F(StoredObjects, MovingTheTableAside)
{
    ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
    for (const char* name : {"a", "b"})
        db->Exec(QStringLiteral("INSERT INTO ORDERS (NAME) VALUES ('%1')").arg(name));
    ASSERT_TRUE(ib->DropAllIndexes(true));

    // No leftover: the table is copied under the temporary name, its rows with it.
    TBoxAnswers boxes({});
    EXPECT_EQ(ib->RestructureTable(nullptr, 0), QStringLiteral("ORDERS__"));
    EXPECT_FALSE(ib->TableExists(QString()));
    EXPECT_EQ(ib->GetRecordCount(QStringLiteral("ORDERS__")), 2);
    // The generator goes with the table and does not stay behind under its old name.
    EXPECT_FALSE(ib->ObjectExists(QStringLiteral("ORDERS_GEN"), okSequence));

    // An older leftover that is not to be used goes without a question.
    db->Exec("CREATE TABLE ORDERS (ID INT, NAME VARCHAR(20))");
    db->Exec("INSERT INTO ORDERS VALUES (9, 'new')");
    // The 7 is what CheckTempTable returns for a No, passed in as a decision already taken, so no
    // box is needed.
    EXPECT_EQ(ib->RestructureTable(nullptr, 7), QStringLiteral("ORDERS__"));
    // The value new exists only in the second ORDERS, so the two rows copied earlier are gone and
    // the leftover was made afresh.
    EXPECT_EQ(db->Scalar("SELECT NAME FROM ORDERS__").toString(), QStringLiteral("new"));
    EXPECT_FALSE(ib->TableExists(QString()));
    // The object still describes ORDERS after the move, which the TableExists calls with an empty
    // name rely on.
    EXPECT_EQ(ib->GetTableName(), QStringLiteral("ORDERS"));

    // The leftover as the source: a live table with rows goes only on a yes
    // to a question that shows both counts, never on the options' word.
    db->Exec("CREATE TABLE ORDERS (ID INT)");
    db->Exec("INSERT INTO ORDERS VALUES (1)");
    TCallRestrCond useLeftover;
    // Option 2 accepts the leftover only over an empty live table. ORDERS holds one row here, so
    // the call throws and the table stays.
    useLeftover.TmpTblExist = 2;
    EXPECT_THROW(ib->RestructureTable(&useLeftover, 0), Exception);
    EXPECT_TRUE(ib->TableExists(QString()));
    // The first of the next two runs takes the Cancel, which surfaces as an exception, and the
    // second takes the Yes.
    boxes.Answers = {IDCANCEL, IDYES};
    EXPECT_THROW(ib->RestructureTable(nullptr, 0), Exception);
    EXPECT_TRUE(ib->TableExists(QString()));
    EXPECT_EQ(ib->RestructureTable(nullptr, 0), QStringLiteral("ORDERS__"));
    EXPECT_FALSE(ib->TableExists(QString()));
    // The same recorder has been listening since the first move, so two boxes in all also shows
    // that the three earlier calls asked nothing.
    ASSERT_EQ(boxes.Seen.size(), 2u);
    EXPECT_TRUE(boxes.Seen[1].text.contains(QStringLiteral("ORDERS (1 записей)")));
    EXPECT_TRUE(boxes.Seen[1].text.contains(QStringLiteral("ORDERS__ (1 записей)")));
}

TEST_F(StoredObjects, RecreateIndexesCountsFailuresOnlyForTablesMadeAutomatically)
{
    ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
    // The table already has IX_ORDERS_NAME. With the description emptied it is not made again, and
    // its absence at the end shows that existing indexes are dropped first.
    info->Indexes.Clear();
    // The failing index stands first, so finding IX_ORDERS_QTY afterwards shows that one failure
    // does not stop the rest.
    AddIndex(*info, "IX_BAD", "NO_SUCH_COLUMN", false, false);
    AddIndex(*info, "IX_ORDERS_QTY", "QTY", false, false);
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        // The same failure counts as 1 and is listed when AutoCreate is set. Otherwise the result
        // is 0 and the list stays empty, though the good index is still made.
        info->AutoCreate = automatic;
        QStringList failures;
        EXPECT_EQ(ib->RecreateIndexes(&failures), automatic ? 1 : 0);
        // The engine's cause follows: the index's column is not there.
        ASSERT_EQ(failures.size(), automatic ? 1 : 0);
        if (automatic) {
            EXPECT_TRUE(failures[0].startsWith(QStringLiteral("ORDERS. Ошибка создания индекса IX_BAD: ")))
                << failures[0].toStdString();
            EXPECT_TRUE(failures[0].contains(QStringLiteral("Unknown columns"))) << failures[0].toStdString();
        }
        EXPECT_TRUE(ib->ObjectExists(QStringLiteral("IX_ORDERS_QTY"), okIndex));
        EXPECT_FALSE(ib->ObjectExists(QStringLiteral("IX_ORDERS_NAME"), okIndex));
    }
}

TEST_F(StoredObjects, DeferredDefaultsAfterTheLoad)
{
    ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
    // Without its default the column stays null in row a, as in rows loaded before the default is
    // put back.
    db->Exec("ALTER TABLE ORDERS ALTER \"SUM\" DROP DEFAULT");
    db->Exec("INSERT INTO ORDERS (NAME) VALUES ('a')");
    EXPECT_FALSE(ib->ApplyDeferredDefaults()) << "an empty list";
    // The list carries field names only, no values.
    ib->DeferredDefaultFields = QStringList{QStringLiteral("SUM")};
    EXPECT_TRUE(ib->ApplyDeferredDefaults());
    db->Exec("INSERT INTO ORDERS (NAME) VALUES ('b')");
    EXPECT_EQ(db->Scalar("SELECT \"SUM\" FROM ORDERS WHERE NAME = 'b'").toDouble(), 5.0);
    // A default acts on later inserts, so row a keeps its null while row b gets 5.
    EXPECT_TRUE(db->Scalar("SELECT \"SUM\" FROM ORDERS WHERE NAME = 'a'").isNull());
}
