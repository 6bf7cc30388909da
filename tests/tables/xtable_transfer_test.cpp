// Rows moved into a described table from another data set on a real
// embedded Firebird: which way a move takes, what it counts, the
// auto-increment key copied, and what a move leaves behind.
#include "XTableWriteFixture.h"
#include "../common/WaitWindowModel.h"

#include "configbase/TfInfoBase.h"
#include "dataset/XTableError.h"
#include "platform/db/Database.h"

namespace xwrite {
namespace {

// Sets the scene for moves from either database: T in Db receives rows, W in Db or in Other
// supplies them. T already holds key 2, so a load of W's rows 1, 2 and 3 meets exactly one taken
// key unless a test clears T, limits the source or removes that row.
class XTableTransfer_ : public TWriteFixture {
protected:
    XTableTransfer_()
    {
        Db.Exec("CREATE TABLE T (ID INTEGER NOT NULL, CODE VARCHAR(10), NAME VARCHAR(20), QTY INTEGER, "
                "MEMO BLOB SUB_TYPE 1, CONSTRAINT PK_T PRIMARY KEY (ID))");
        // The name differs from W's 'два', so the text of TargetRows tells whether the old row
        // survived or was overwritten.
        Db.Exec("INSERT INTO T (ID, NAME) VALUES (2, 'занято')");
        DescribeTable(TargetInfo, "T", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}, {"MEMO", 4, 133}}, "ID");
        Other.Exec("CREATE TABLE W (ID INTEGER NOT NULL, CODE VARCHAR(10), NAME VARCHAR(20), QTY INTEGER, "
                   "MEMO BLOB SUB_TYPE 1, CONSTRAINT PK_W PRIMARY KEY (ID))");
        Other.Exec("INSERT INTO W VALUES (1, 'a', 'один', 10, 'м1')");
        Other.Exec("INSERT INTO W VALUES (2, 'b', 'два', 20, 'м2')");
        Other.Exec("INSERT INTO W VALUES (3, 'c', 'три', 30, 'м3')");
        DescribeTable(OtherInfo, "W", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}, {"MEMO", 4, 133}}, "ID");
        // Data sets described by OtherInfo reach the second database through this alias. Info and
        // OtherInfo both name a table W, so the alias is what tells the two apart.
        OtherInfo.DbAlias = Other.Alias;
    }
    QString TargetRows() const
    {
        // Folds T into one string such as "1:один,2:занято,3:три". The inner query sorts before
        // LIST joins. COALESCE matters because joining text with a null gives null, and LIST would
        // then skip the row silently instead of showing "1:-".
        return ServerText("SELECT LIST(ID || ':' || COALESCE(NAME, '-'), ',') FROM (SELECT * FROM T ORDER BY ID)");
    }

    TFbTestDatabase Other{QStringLiteral("XWDB2")};
    TTblInfo TargetInfo;
    TTblInfo OtherInfo;
};

// MEMO is left out on purpose: with a large value among the fields a move goes row by row and
// counts the refused row too, 3 copied instead of 2, as the last case of the next test shows.
const QStringList kNames{"ID", "CODE", "NAME", "QTY"};

TEST_F(XTableTransfer_, TheWayAMoveTakesAndWhatItCounts)
{
    struct TCase {
        const char* Name;
        bool OtherDatabase;
        bool SourceOpen;
        bool CrossDatabase;
        // Each pair reads target field first, then source field.
        QStringList Pairs;
        // The expected route, recognised by a SELECT among the statements of the target's server:
        // only a move by query leaves one there.
        bool ByQuery;
        int Copied, Violations;
        const char* Rows;
    };
    const QStringList plain{"ID=ID", "NAME=NAME"};
    const QStringList withMemo{"ID=ID", "NAME=NAME", "MEMO=MEMO"};
    const TCase cases[] = {
        // A query would fail on the taken key as a whole: the conflicting
        // row is removed from the source for it.
        {"a closed source of the same database: by query", false, false, false, plain, true, 2, 0,
         "1:один,2:занято,3:три"},
        {"an open source is never moved by query", false, true, false, plain, false, 2, 1, "1:один,2:занято,3:три"},
        {"another database without the flag: by statements", true, false, false, plain, false, 2, 1,
         "1:один,2:занято,3:три"},
        {"an open source of another database: by statements", true, true, true, plain, false, 2, 1,
         "1:один,2:занято,3:три"},
        {"large values go row by row, counting the refused row", true, false, false, withMemo, false, 3, 1,
         "1:один,2:занято,3:три"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one T. Removing what the previous case brought, but keeping row 2, gives
        // each case the same taken key.
        Db.Exec("DELETE FROM T WHERE ID <> 2");
        // With row 2 gone from W, keys 1 and 3 remain, hence 2 copied and 0 violations for the
        // query.
        if (c.ByQuery)
            Db.Exec("DELETE FROM W WHERE ID = 2");
        TXTable target;
        target.SetTblInfo(&TargetInfo);
        TXTable source;
        source.SetTblInfo(c.OtherDatabase ? &OtherInfo : &Info);
        // Opened before the move, because the state of the source at the call takes part in
        // choosing the route.
        if (c.SourceOpen)
            source.Open();
        // Clears the log so that the check below sees only statements issued by the move itself.
        target.Server()->StatementList.clear();
        // Values no move can produce. They show that MoveData sets both counters itself: adding 2
        // to a leftover -5 would give -3.
        int copied = -5, violations = -5;
        target.MoveData(&source, c.Pairs, copied, violations, false, QString(), c.CrossDatabase);
        EXPECT_EQ(copied, c.Copied);
        EXPECT_EQ(violations, c.Violations);
        EXPECT_EQ(target.Server()->StatementList.join(u' ').contains(QLatin1String("SELECT")), c.ByQuery)
            << target.Server()->StatementList.join(u'\n').toStdString();
        EXPECT_EQ(TargetRows(), QString::fromUtf8(c.Rows));
        // A move leaves both data sets as it found them: an open source stays open, a closed one
        // is closed again, and the target is not left open.
        EXPECT_EQ(source.Active(), c.SourceOpen);
        EXPECT_FALSE(target.Active());
        // Puts back the row taken out above, since the next case reads the same W and expects its
        // conflict on key 2. MEMO may be null because that case does not copy it.
        if (c.ByQuery)
            Db.Exec("INSERT INTO W VALUES (2, 'b', 'два', 20, NULL)");
    }
}

TEST_F(XTableTransfer_, TheMessageOfACopy)
{
    struct TCase {
        const char* Name;
        // Asks for a message only when some key was refused; with no violations the copy returns
        // an empty text.
        bool OnlyViolations;
        bool DataTransfer;
        // Empties T before the load. Key 2 is then free, so there is no violation to report.
        bool ClearFirst;
        const char* Message;
    };
    const TCase cases[] = {
        {"a data transfer", false, true, false,
         "Данные успешно перенесены.\n\nСкопировано записей:  2\nНарушений уникальности первичного ключа:  1"},
        {"a changed structure", false, false, false,
         "Структура таблицы успешно изменена.\n\nСкопировано записей:  2\nНарушений уникальности первичного "
         "ключа:  1"},
        {"only violations, and there is one", true, true, false,
         "Данные успешно перенесены.\n\nСкопировано записей:  2\nНарушений уникальности первичного ключа:  1"},
        {"only violations, and there is none", true, true, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Exec("DELETE FROM T WHERE ID <> 2");
        // Restores the old row whether it is still there, was overwritten or was cleared away, so
        // a case does not depend on the one before it.
        Db.Exec("UPDATE OR INSERT INTO T (ID, NAME) VALUES (2, 'занято') MATCHING (ID)");
        TXTable target;
        target.SetTblInfo(&TargetInfo);
        TXTable source;
        source.SetTblInfo(&OtherInfo);
        qint64 generator = 0;
        // The list of numbers maps target fields to source fields by position: entry i is an index
        // into the source names, and -1 means no source. Here ID comes from 0 and NAME from 2,
        // while CODE and QTY get nothing.
        const QString message = target.CopyDataFrom(&source, kNames, kNames, {0, -1, 2, -1}, generator, c.ClearFirst,
                                                     false, c.OnlyViolations, false, QString(), c.DataTransfer, false);
        EXPECT_EQ(message, QString::fromUtf8(c.Message));
    }
    // The last case cleared T first, so row 2 now carries the source's name instead of 'занято'.
    EXPECT_EQ(TargetRows(), "1:один,2:два,3:три");
}

// A row-by-row load shows its count in a progress box whose cancel ends it
// after the current row; the cancelled load leaves the old rows.
TEST_F(XTableTransfer_, ARowByRowLoadShowsItsCountAndCanBeCancelled)
{
    // Brings W to 25 rows. The count is shown at each tenth row, so a whole load shows 10 and 20
    // and its last status says 20, not 25.
    for (int id = 4; id <= 25; ++id)
        Other.Exec(QStringLiteral("INSERT INTO W VALUES (%1, 'x', 'ещё', 1, 'м')").arg(id));
    const QStringList names{"ID", "CODE", "NAME", "QTY", "MEMO"};
    const struct {
        const char* what;
        bool cancel;
        const char* error;
        const char* status;
    } cases[] = {
        {"the whole load", false, "", "Загружено 20, ошибок 1"},
        {"cancelled at the first count", true, "Таблица:  T\nПеренос данных прерван", "Загружено 10, ошибок 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Db.Exec("DELETE FROM T WHERE ID <> 2");
        // Must exist before the load starts, as it receives the progress box that the load opens.
        TWaitWindowModel window;
        QStringList seen;
        window.OnStatus = [&](const QString& status) {
            // Other texts pass through the same handler; only the running counts are of interest
            // here.
            if (!status.startsWith(QStringLiteral("Загружено")))
                return;
            // Keeps the lines of the box together with the count, so the check below also proves
            // that the heading names the table and the row-by-row way.
            seen << window.Levels.join(u'|') + u':' + status;
            // Cancels from inside the first status call, in the middle of the load. The handler
            // may be unset, hence the test before the call.
            if (c.cancel && window.Cancel)
                window.Cancel(nullptr);
        };
        TXTable target;
        target.SetTblInfo(&TargetInfo);
        TXTable source;
        source.SetTblInfo(&OtherInfo);
        qint64 generator = 0;
        QString error;
        try {
            // MEMO is mapped as well, index 4 to index 4, which makes this load go row by row.
            target.CopyDataFrom(&source, names, names, {0, -1, 2, -1, 4}, generator, false, false, true, false,
                                QString(), true, false);
        } catch (const EXTableError& e) {
            // A cancelled load ends in an exception; for the whole load the text stays empty, as
            // the case expects.
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        // Stops the test here if nothing was shown, because last() on an empty list is not
        // allowed.
        ASSERT_FALSE(seen.isEmpty()) << "no count was shown";
        EXPECT_EQ(seen.last(), QStringLiteral("Загрузка данных в таблицу 'T' построчно:") + QString::fromUtf8(c.status));
        EXPECT_FALSE(window.Exists()) << "the box closes with the load";
        // Only the beginning is compared, since a whole load goes on up to row 25. After a cancel
        // none of the rows loaded so far may remain.
        EXPECT_EQ(TargetRows().startsWith("1:один,2:занято,3:три"), !c.cancel) << TargetRows().toStdString();
        if (c.cancel)
            EXPECT_EQ(TargetRows(), "2:занято");
    }
}

// Copies into a table whose key is normally generated. The source keys must arrive unchanged, and
// generation must then continue beyond them.
TEST_F(XTableTransfer_, CopiedAutoIncrementKeysKeepTheirValues)
{
    TTblInfo autoInfo;
    DescribeTable(autoInfo, "A", {{"AID", 0, 15}, {"NAME", 1}}, "AID");
    TXTable target;
    target.SetTblInfo(&autoInfo);
    // A has to exist on the server, with its auto-increment, before rows can be copied in. Without
    // it the rest of the test has no meaning, so a failure ends it.
    ASSERT_TRUE(target.Server()->CreateTable(true, true, false, 1));
    // Leaves a gap in the keys. Newly generated keys would run 1, 2, 3, so a 40 in the target
    // proves that the value was copied.
    Other.Exec("UPDATE W SET ID = 40 WHERE ID = 3");
    TXTable source;
    source.SetTblInfo(&OtherInfo);
    qint64 generator = 0;
    // The target has two fields, so the map has two entries: AID takes source name 0, ID, and NAME
    // takes source name 2.
    const QString message = target.CopyDataFrom(&source, {"AID", "NAME"}, kNames, {0, 2}, generator, false, true,
                                                false, false, QString(), true, false);
    EXPECT_TRUE(message.contains(QStringLiteral("Скопировано записей:  3"))) << message.toStdString();
    // The mode for writing given key values must not outlast the copy, or later inserts through
    // this data set would still run under it.
    EXPECT_FALSE(target.ExplicitKeyValues);
    EXPECT_EQ(ServerText("SELECT LIST(AID, ',') FROM (SELECT AID FROM A ORDER BY AID)"), "1,2,40");
    // The auto-increment is on again, and past the largest copied key.
    Db.Exec("INSERT INTO A (NAME) VALUES ('новая')");
    EXPECT_EQ(ServerText("SELECT AID FROM A WHERE NAME = 'новая'"), "41");
}

TEST_F(XTableTransfer_, DeferredColumnsArriveReRead)
{
    TXTable source;
    source.SetTblInfo(&OtherInfo);
    // Configured from a form that shows every column but NAME: the fields
    // built at the opening leave NAME to be read when needed.
    source.FromTfInfo = true;
    source.LoadAllFields = false;
    TTfColumn shown;
    // One column object serves for all shown fields. What matters is that NAME is the one field
    // left without a column.
    for (const auto& field : source.WorkingTblInfo().Fields)
        if (field->FieldName != "NAME")
            field->FormColumn = &shown;
    source.DisableAutoRefresh();
    source.Open();
    ASSERT_EQ(source.DeferredFields, QStringList{"NAME"});
    source.First();
    // The server holds 'один' here; the null only means that the field has not been read yet.
    EXPECT_TRUE(source.FieldByName("NAME")->IsNull());
    TXTable target;
    target.SetTblInfo(&TargetInfo);
    int copied = 0, violations = 0;
    // The source is open with NAME still unread. If the move took the field as it stands, the
    // result would begin with "1:-".
    target.MoveData(&source, {"ID=ID", "NAME=NAME"}, copied, violations, false, QString(), false);
    EXPECT_EQ(TargetRows(), "1:один,2:занято,3:три");
}

TEST_F(XTableTransfer_, AConditionLimitsTheSourceAndIsTakenAwayAfter)
{
    TXTable source;
    source.SetTblInfo(&OtherInfo);
    TXTable target;
    target.SetTblInfo(&TargetInfo);
    int copied = 0, violations = 0;
    // Only row 3 passes the condition, so the taken key 2 is not met and one row is copied.
    target.MoveData(&source, {"ID=ID", "NAME=NAME"}, copied, violations, false, QStringLiteral("ID > 2"), false);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(TargetRows(), "2:занято,3:три");
    // The condition travels as the source's extra filter. Its slot stays filled after the move but
    // switched off; left active, it would narrow later readings of the source.
    ASSERT_TRUE(source.RestrictionFilters[TXTable::ofExtra]);
    EXPECT_FALSE(source.RestrictionFilters[TXTable::ofExtra]->Active);
}

TEST_F(XTableTransfer_, RefusedInputLosesNothing)
{
    TXTable target;
    target.SetTblInfo(&TargetInfo);
    TXTable source;
    source.SetTblInfo(&OtherInfo);
    int copied = 0, violations = 0;
    EXPECT_THROW(target.MoveData(nullptr, {"ID=ID"}, copied, violations, false, QString(), false), Exception);
    EXPECT_THROW(target.MoveData(&source, {}, copied, violations, false, QString(), false), Exception);
    // A text that is no number refuses its row by the field's name, instead
    // of writing 0 in its place.
    try {
        // QTY takes its value from CODE, whose first text is 'a'. MEMO is added to send the move
        // row by row, where a single field is converted and can be named in the error.
        target.MoveData(&source, {"ID=ID", "QTY=CODE", "MEMO=MEMO"}, copied, violations, false, QString(), false);
        FAIL() << "no refusal";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("QTY"))) << e.what();
    }
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM T WHERE QTY = 0"), "0");
    // The exception left MoveData halfway, yet the target must be closed and the temporary
    // new-record handler removed, or it would act on later inserts.
    EXPECT_FALSE(target.Active());
    EXPECT_TRUE(target.NewRecordProc.isEmpty());
}

}  // namespace
}  // namespace xwrite

namespace xwrite {
namespace {

// Gives the tests two views of a work table: which tables with the ZZX prefix exist on the server,
// and what a data set reads from them.
class XTableWorkTable_ : public TWriteFixture {
protected:
    QString WorkTables() const
    {
        // System names are padded with spaces, hence TRIM. LIST over no rows gives null, which
        // COALESCE turns into an empty text, so "no work table" compares equal to "".
        return ServerText("SELECT COALESCE(LIST(TRIM(RDB$RELATION_NAME)), '') FROM RDB$RELATIONS "
                          "WHERE RDB$RELATION_NAME STARTING WITH 'ZZX'");
    }
    // Walks the set from the first row and leaves it at the end, so callers cannot rely on the
    // current record afterwards.
    QStringList Column(TDataSet& set, const char* name)
    {
        QStringList values;
        for (set.First(); !set.Eof(); set.Next())
            values << set.FieldByName(QString::fromUtf8(name))->AsString().trimmed();
        return values;
    }
};

TEST_F(XTableWorkTable_, ACopyUnderGeneratedNamesLivesWhileTheDataSetIsOpen)
{
    TXTable t;
    t.SetTblInfo(&Info);
    // A blank source still turns the mode on, but the copy takes only the structure: it opens
    // empty although W has rows.
    t.SetWorkTableSource(QStringLiteral("   "));
    EXPECT_TRUE(t.WorkTableMode);
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    // The rest of the system sees the table; the data set reads the copy.
    EXPECT_EQ(t.GetTblInfo()->TableName, "W");
    const QString work = t.WorkingTblInfo().TableName;
    EXPECT_TRUE(work.startsWith(QLatin1String("ZZX"))) << work.toStdString();
    EXPECT_TRUE(t.SQLText().contains(work)) << t.SQLText().toStdString();
    EXPECT_EQ(WorkTables(), work);
    // Closing drops the copy and puts the description of W back, while the mode stays on, so the
    // next opening would make another copy.
    t.Close();
    EXPECT_EQ(WorkTables(), "");
    EXPECT_EQ(t.WorkingTblInfo().TableName, "W");
    EXPECT_TRUE(t.WorkTableMode);
    // This is what ends the mode, and it releases the saved description as well.
    t.SetKeepOriginalTblInfo(false);
    EXPECT_FALSE(t.WorkTableMode);
    EXPECT_FALSE(t.SavedTblInfo);
}

TEST_F(XTableWorkTable_, TheCopyHasAKeyOfItsOwnAndKeepsTheOldKeyValues)
{
    Db.Exec("CREATE TABLE A (AID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Db.Exec("INSERT INTO A VALUES (7, 'семь')");
    Db.Exec("INSERT INTO A VALUES (9, 'девять')");
    TTblInfo autoInfo;
    DescribeTable(autoInfo, "A", {{"AID", 0, 15}, {"NAME", 1}}, "AID");
    TXTable t;
    t.SetTblInfo(&autoInfo);
    t.SetWorkTableSource(QStringLiteral("A"));
    t.Open();
    const TTblInfoBase& work = t.WorkingTblInfo();
    // The copy gets a key field of its own in front of AID and NAME, which makes three.
    ASSERT_EQ(work.Fields.Count(), 3);
    const TTblField* key = work.Fields.GetItem(0);
    EXPECT_TRUE(key->FieldName.startsWith(u'T'));
    EXPECT_EQ(key->SubType, 15);
    // The new key takes over subtype 15, and AID is changed to 11 so that it can keep the old
    // values 7 and 9 as plain data.
    EXPECT_EQ(work.Fields.FindByName("AID")->SubType, 11);
    EXPECT_TRUE(work.Indexes.GetItem(0)->Primary);
    EXPECT_EQ(work.Indexes.GetItem(0)->KeyFields, key->FieldName);
    EXPECT_EQ(Column(t, "AID"), QStringList({"7", "9"}));
    EXPECT_EQ(Column(t, key->FieldName.toUtf8().constData()), QStringList({"1", "2"}));
    // Taken as a copy before closing, because Close changes the table name in the description that
    // the reference points to.
    const QString first = work.TableName;
    t.Close();
    // A new opening makes a new copy under new names.
    t.Open();
    EXPECT_NE(t.WorkingTblInfo().TableName, first);
    EXPECT_EQ(Column(t, "NAME"), QStringList({"семь", "девять"}));
    t.Close();
    EXPECT_EQ(WorkTables(), "");
}

// Follows rows through a work table: from W into the copy, then from the copy into W2, first
// limited by a client filter and then by a condition.
TEST_F(XTableWorkTable_, RowsCopiedInAndSavedBack)
{
    Db.Exec("CREATE TABLE W2 (ID INTEGER NOT NULL, CODE VARCHAR(10), NAME VARCHAR(20), QTY INTEGER, "
            "MEMO BLOB SUB_TYPE 1, CONSTRAINT PK_W2 PRIMARY KEY (ID))");
    TTblInfo info2;
    DescribeTable(info2, "W2", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}, {"MEMO", 4, 133}}, "ID");
    TXTable source;
    source.SetTblInfo(&Info);
    TXTable t;
    t.SetTblInfo(&info2);
    t.SetWorkTableSource(QStringLiteral(" "));
    t.Open();
    EXPECT_TRUE(t.CopyRecordsFrom(&source));
    EXPECT_EQ(Column(t, "NAME"), QStringList({"один", "два", "три"}));
    // The copied rows are only in the work table so far; W2 receives nothing until SaveWorkTable.
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM W2"), "0");

    // Filtered on the client: only the rows the filter lets through.
    t.SetFilterHandler([](TDataSet* d) { return d->FieldByName("QTY")->AsInteger() >= 20; });
    // Quantities are 10, 20 and 30, so the filter passes rows 2 and 3 and only these are saved.
    t.SetFiltered(true);
    EXPECT_TRUE(t.SaveWorkTable(nullptr, QString()));
    EXPECT_EQ(ServerText("SELECT LIST(ID) FROM (SELECT ID FROM W2 ORDER BY ID)"), "2,3");
    t.SetFiltered(false);
    // Empties W2 so that the second save meets no taken keys and its result shows the condition
    // alone: 10 and 20 are below 30, giving rows 1 and 2.
    Db.Exec("DELETE FROM W2");
    EXPECT_TRUE(t.SaveWorkTable(nullptr, QStringLiteral("QTY < 30")));
    EXPECT_EQ(ServerText("SELECT LIST(ID) FROM (SELECT ID FROM W2 ORDER BY ID)"), "1,2");
    t.Close();

    TXTable plain;
    plain.SetTblInfo(&Info);
    // This data set has no work table, so there is nothing to save back and the call is refused.
    EXPECT_THROW(plain.SaveWorkTable(nullptr, QString()), EXTableError);
}

TEST_F(XTableWorkTable_, ADataSetDropsOnlyTheCopyItMade)
{
    Db.Exec("CREATE TABLE ZZXFOREIGN (ID INTEGER)");
    TXTable t;
    t.SetTblInfo(&Info);
    t.SetWorkTableSource(QStringLiteral(" "));
    t.Open();
    const QString made = t.WorkingTblInfo().TableName;
    // Makes the description point to a table the data set did not create. Close must notice the
    // difference, report it in one box and leave that table in place.
    t.WorkingTblInfo().TableName = QStringLiteral("ZZXFOREIGN");
    t.Close();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(WorkTables().contains(QLatin1String("ZZXFOREIGN")));
    EXPECT_EQ(t.WorkingTblInfo().TableName, "W");
    // The real copy was not dropped by the closing above, so the test removes it itself.
    Db.Exec("DROP TABLE " + made);
}

}  // namespace
}  // namespace xwrite

#include "tables/QTable.h"

namespace xwrite {
namespace {

using XTableCompanions_ = TWriteFixture;

TEST_F(XTableCompanions_, FieldsByAliasOverAPlainQuery)
{
    Info.Fields.FindByName("NAME")->Alias = QStringLiteral("Имя");
    TQuery query;
    query.DatabaseName = Db.Alias;
    query.SetSQL(QStringLiteral("SELECT ID, NAME FROM W ORDER BY ID"));
    query.Open();
    TQTable q;
    q.Bind(&query);
    // The query is bound but no description is set yet, so there is nothing to look an alias up
    // in.
    EXPECT_THROW(q.FieldByAlias(QStringLiteral("Имя")), Exception);
    try {
        q.FieldByAlias(QStringLiteral("Имя"));
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Неверное использование класса TQTable");
    }
    q.TblInfo = &Info;
    q.Bind(&query);
    // The alias is found regardless of letter case.
    EXPECT_EQ(q.FieldText(QStringLiteral("имя"), false), "один");
    EXPECT_EQ(q.FieldText(QStringLiteral("Имя"), true).size(), 19);
    // CODE is described but not selected.
    try {
        q.FieldByAlias(QStringLiteral("CODE"));
        FAIL() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Таблица:  W\nНет поля с псевдонимом 'CODE'");
    }
}

TEST_F(XTableCompanions_, LocatingOneRecordByAServerFilter)
{
    // Two leading spaces make the stored value differ from 'b'. Trailing ones alone would not, as
    // Firebird ignores them when comparing.
    Db.Exec("UPDATE W SET CODE = '  b ' WHERE ID = 2");
    TSLocateTable t;
    t.SetTblInfo(&Info);
    // The third argument makes the search disregard the outer spaces. With false, two lines below,
    // the same text finds nothing.
    EXPECT_TRUE(t.Locate(QStringLiteral("CODE"), QStringLiteral("b"), true, false));
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    EXPECT_FALSE(t.Locate(QStringLiteral("CODE"), QStringLiteral("b"), false, false));
    EXPECT_TRUE(t.Locate(QStringLiteral("ID"), 3, false, false));
    // Changes the row behind the data set's back, so the name it returns tells whether Locate went
    // to the server again.
    Db.Exec("UPDATE W SET NAME = 'иначе' WHERE ID = 3");
    // The value is current already: nothing is read unless forced.
    EXPECT_TRUE(t.Locate(QStringLiteral("ID"), 3, false, false));
    EXPECT_EQ(t.FieldByName("NAME")->AsString().trimmed(), "три");
    // The last argument forces a new reading even though the record is already the wanted one.
    EXPECT_TRUE(t.Locate(QStringLiteral("ID"), 3, false, true));
    EXPECT_EQ(t.FieldByName("NAME")->AsString().trimmed(), "иначе");
}

TEST_F(XTableCompanions_, AMissingWorkTableOnAServerIsMadeAndOpened)
{
    TTblInfo info;
    DescribeTable(info, "CW", {{"ID", 0}, {"NAME", 1}}, "ID");
    TXTable t;
    t.SetTblInfo(&info);
    // CW is described but was not created. The result is false, yet the call makes the table and
    // leaves the data set open on it.
    EXPECT_FALSE(ClearWorkTable(t, nullptr));
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM CW"), "0");
}

TEST_F(XTableCompanions_, ATemporaryServerFilter)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    {
        // The object adds an active server filter for the length of the block. Rows already read
        // do not change until Requery.
        TDeleteServFilter narrow(t, QStringLiteral("ID > 1"));
        EXPECT_TRUE(narrow.Filter->Active);
        t.Requery();
        EXPECT_EQ(t.RecordCount(), 2);
    }
    // Leaving the block removed the filter and read the rows again, with no Requery needed here.
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.ServFilters.Count(), 0);
    {
        // An empty condition gives a filter that is switched off, so the object can be used
        // without checking the text first.
        TDeleteServFilter none(t, QString());
        EXPECT_FALSE(none.Filter->Active);
    }
    EXPECT_EQ(t.RecordCount(), 3);
}

}  // namespace
}  // namespace xwrite

namespace xwrite {
namespace {

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class XTableOwnRows_ : public TWriteFixture {};

TEST_F(XTableOwnRows_, AWorkTableFilledFromItsOwnTableTakesTheFilteredRows)
{
    struct TCase {
        const char* Name;
        const char* Filter;
        QStringList Names;
    };
    const TCase cases[] = {
        {"every row", "", {"один", "два", "три"}},
        {"the rows of the server filter", "QTY > 10", {"два", "три"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        t.SetTblInfo(&Info);
        // Turns the work table mode on without naming a source. With the fill set on the next
        // line, the copy is filled from W, the data set's own table.
        t.SetKeepOriginalTblInfo(true);
        t.WorkTableFill = 1;
        // Set before opening, since the copy is filled then. Of the quantities 10, 20 and 30 the
        // second case takes the last two; an empty filter takes all three rows.
        t.SetExtraFilter(QString::fromUtf8(c.Filter));
        t.Open();
        EXPECT_TRUE(t.WorkingTblInfo().TableName.startsWith(QLatin1String("ZZX")));
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName(QStringLiteral("NAME"))->AsString().trimmed();
        EXPECT_EQ(names, c.Names);
        t.Close();
        // Filling and dropping the copy must leave W itself with its three rows.
        EXPECT_EQ(ServerText("SELECT COUNT(*) FROM W"), "3");
        EXPECT_EQ(ServerText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'ZZX'"), "0");
    }
}

}  // namespace
}  // namespace xwrite
