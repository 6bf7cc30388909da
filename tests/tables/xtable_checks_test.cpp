// The checks of a value entered into a table data set, in their order, and
// finding records again: keys, the position guard, locating by value and
// the small data-set utilities.
#include "XTableWriteFixture.h"

#include "dataset/XTableError.h"
#include "filters/CondText.h"
#include "platform/db/Database.h"
#include "tables/DataSetTools.h"
#include "tables/SavePos.h"
#include "tables/XTableChecks.h"

namespace xwrite {
namespace {

// The check formula's value, given by the test.
class TGivenFormulas : public IDataSetFormulas {
public:
    // Ignores the data set and answers from the public members, so a case can change the outcome
    // of the formula check without changing the expression itself.
    TFormulaValue EvaluateForDataSet(const QString& formula, TXTable&) override
    {
        // Recorded before the failure is thrown, so a failing evaluation still counts in the total
        // compared at the end of the test.
        Formulas << formula;
        if (!Failure.isEmpty())
            throw Exception(Failure);
        return Value;
    }
    QString CheckTblExpression(const QString&, const TTblInfoBase&) override { return QString(); }
    QStringList Formulas;
    // The starting value lets the formula check pass; cases that need another outcome overwrite it
    // and leave it changed for the cases after them.
    TFormulaValue Value{3, true};
    QString Failure;
};

using XTableChecks_ = TWriteFixture;

// Runs one table of cases through SetValue on a single edited record. Each check is switched on or
// reconfigured by a case's Setup, and the exception type, the message and the value kept
// afterwards show which check answered.
TEST_F(XTableChecks_, ValuesEnteredAreCheckedInOrder)
{
    TGivenFormulas formulas;
    // The formulas object is declared before the scope that points to it, so it is destroyed after
    // the scope has ended.
    TServiceScope<IDataSetFormulas> formulasScope(&formulas);
    TXTable t;
    t.SetTblInfo(&Info);
    TTblInfo& info = t.WorkingTblInfo();
    TTblField* code = info.Fields.FindByName("CODE");
    TTblField* name = info.Fields.FindByName("NAME");
    TTblField* qty = info.Fields.FindByName("QTY");
    code->HasValueList = true;
    // One entry per line, with a tab between value and caption. The last entry has no tab, which
    // gives the cases a value without a caption; "Второй" is a caption only and must be refused as
    // a value.
    code->ValueList = "a\tПервый\nb\tВторой\nz";
    qty->RangeCheck = true;
    // Only the lower bound is set. That is why 999 passes the range check and why the range
    // message shows "..." in place of an upper bound.
    qty->RangeFrom = "10";
    qty->VerifyCheck = true;
    qty->VerifyExpr = "QTY < 1000";
    t.SetColumnSettings("QTY", {0, false, false, true, true});
    t.FieldCheckProc = "CHECK";
    int checks = 0;
    t.OnFieldCheck = [&](TField*, TXTable*) { ++checks; };
    t.Open();

    // TableError is an EXTableError and PlainError any other Exception, both compared by full
    // message. Silent is an EAbort, for which only the type is checked.
    enum TOutcome { Passes, TableError, PlainError, Silent };
    struct TCase {
        const char* Name;
        // May be null when a case runs under the settings left by the previous one.
        std::function<void()> Setup;
        const char* Field;
        QVariant Value;
        TOutcome Outcome;
        const char* Message;
    };
    // The order of the cases matters, because what a Setup changes stays changed. NotNull is set
    // by the first case and cleared by the second, and the formula's value set to false serves two
    // cases in a row, so moving or removing a case can alter the outcome of later ones.
    const TCase cases[] = {
        {"required comes first", [&] { code->NotNull = true; }, "CODE", QString("  "), TableError,
         "Таблица:  W\nПоле должно быть заполнено!"},
        {"an optional empty value skips the rest", [&] { code->NotNull = false; }, "CODE", QString(), Passes, ""},
        {"the value of a list line", nullptr, "CODE", QString(" b "), Passes, ""},
        {"a line without caption", nullptr, "CODE", QString("z"), Passes, ""},
        {"not the caption", nullptr, "CODE", QString("Второй"), TableError, "Таблица:  W\nНедопустимое значение поля"},
        {"at the lower bound", nullptr, "QTY", 10, Passes, ""},
        {"far above a lower bound alone", nullptr, "QTY", 999, Passes, ""},
        {"below it", nullptr, "QTY", 9, PlainError, "Значение должно входить в диапазон:\nот  10  до  ..."},
        {"the range's own message", [&] { qty->RangeMessage = "Не меньше десяти"; }, "QTY", 9, PlainError,
         "Не меньше десяти"},
        {"a duplicate refused", [&] { name->UniqueCheck = 1; }, "NAME", QString("два"), Silent, ""},
        {"a new value", nullptr, "NAME", QString("четыре"), Passes, ""},
        {"blanks and case count without ignore-blanks", nullptr, "NAME", QString(" ДВА "), Passes, ""},
        {"but not with it", [&] { name->UniqueTrim = true; }, "NAME", QString(" ДВА "), Silent, ""},
        {"a duplicate warned about and kept", [&] { name->UniqueCheck = 2; }, "NAME", QString("два"), Passes, ""},
        {"a false formula", [&] { formulas.Value = {3, false}; }, "QTY", 50, PlainError, "Неверное значение"},
        {"its own message", [&] { qty->VerifyMessage = "Слишком много"; }, "QTY", 50, PlainError, "Слишком много"},
        {"a formula of another type", [&] { formulas.Value = {0, 1}; }, "QTY", 50, TableError,
         "Таблица:  W\nНеправильное описание таблицы или табличной формы!\nНеверный тип выражения:\n'QTY < 1000'"},
        {"a formula that fails refuses", [&] { formulas.Failure = "Неизвестное имя QTYY"; }, "QTY", 50, TableError,
         "Таблица:  W\nНеправильное описание таблицы или табличной формы!\nНеверный тип выражения:\n'QTY < 1000'\n"
         "Неизвестное имя QTYY"},
        {"the check procedure refuses", [&] {
             // Undoes the failure and the wrong type left by the two cases before. Otherwise the
             // formula check would refuse the value first and the procedure would never be
             // reached.
             formulas.Failure.clear();
             formulas.Value = {3, true};
             procedures.Refused = QStringList{"CHECK"};
         },
         "QTY", 50, Silent, ""},
        {"and accepts", [&] { procedures.Refused.clear(); }, "QTY", 50, Passes, ""},
    };
    // All cases share this one edit, so an accepted value stays in the field for the next case.
    // Cancel at the end drops them together.
    t.Edit();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Setup)
            c.Setup();
        // Emptied for each case, so that the count of one below can only come from the value just
        // entered.
        boxes.clear();
        TField* field = t.FieldByName(c.Field);
        // Taken after Setup and just before the entry. When 9 is refused for QTY, for example, the
        // field must still hold the 999 accepted by the case before.
        const QVariant before = field->Value();
        try {
            // A refusal leaves by exception, so the line after this is reached only when the value
            // was accepted.
            field->SetValue(c.Value);
            EXPECT_EQ(c.Outcome, Passes);
        } catch (const EXTableError& e) {
            EXPECT_EQ(c.Outcome, TableError);
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        } catch (const EAbort&) {
            EXPECT_EQ(c.Outcome, Silent);
        } catch (const Exception& e) {
            EXPECT_EQ(c.Outcome, PlainError);
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        if (c.Outcome != Passes)
            EXPECT_EQ(field->Value(), before) << "the value is refused";
        // Chosen by the start of the case name, so renaming a case can drop this check. It covers
        // both the refused duplicate and the one that is only warned about: the box appears in
        // either case, and only the first also aborts.
        if (QString(c.Name).startsWith("a duplicate")) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0], "Таблица:  W\nТакое значение поля уже есть в таблице");
        }
    }
    EXPECT_TRUE(procedures.Runs.contains("CHECK/проверка введенного значения/QTY"));
    // The eight are the QTY entries that get past the range check: 10, 999 and the six cases with
    // 50. The two entries of 9 stop at the range, and CODE and NAME have no formula.
    EXPECT_EQ(formulas.Formulas.size(), 8) << "not asked of empty values or of values out of range";
    t.Cancel();
}

// Shows that OnFieldCheck is skipped only when the value is empty and EmptyFieldValid is off; the
// other three combinations fire it exactly once.
TEST_F(XTableChecks_, TheFieldCheckEventAndEmptyValues)
{
    TXTable t;
    OpenW(t);
    // Set before the table is closed and opened again, so the settings are in place for the Open
    // under which the edits run.
    t.SetColumnSettings("NAME", {0, false, false, true, false});
    t.Close();
    t.Open();
    QStringList fired;
    t.OnFieldCheck = [&](TField* f, TXTable*) { fired << f->AsString(); };
    struct TCase {
        bool EmptyValid;
        const char* Value;
        bool Fires;
    };
    // The second case enters the same empty text as the first and still expects the event, so a
    // check must not be left out because the value has not changed.
    const TCase cases[] = {{false, "", false}, {true, "", true}, {false, "x", true}, {true, "y", true}};
    t.Edit();
    for (const TCase& c : cases) {
        fired.clear();
        t.EmptyFieldValid = c.EmptyValid;
        t.FieldByName("NAME")->SetValue(QString::fromUtf8(c.Value));
        EXPECT_EQ(fired.size(), c.Fires ? 1 : 0) << c.EmptyValid << " " << c.Value;
    }
    t.Cancel();
}

// ---------------------------------------------------------------- keys and location

using XTableLocate_ = TWriteFixture;

TEST_F(XTableLocate_, KeysAndThePositionGuard)
{
    // A key of a number and a text shows both forms in the key text: the number is bare, the text
    // is quoted, and a comma joins them.
    Db.Exec("CREATE TABLE K (N INTEGER NOT NULL, S VARCHAR(5) NOT NULL, PRIMARY KEY (N, S))");
    Db.Exec("INSERT INTO K VALUES (5, 'AB')");
    TTblInfo keyed;
    DescribeTable(keyed, "K", {{"N", 0}, {"S", 1}}, "N;S");
    TXTable k;
    k.SetTblInfo(&keyed);
    EXPECT_EQ(k.GetKeyText(), "") << "closed";
    k.Open();
    EXPECT_EQ(k.GetKeyText(), "5,'AB'");

    TXTable t;
    t.SetTblInfo(&Info);
    {
        // A guard made on a closed data set has nothing to restore, and reports that as success
        // rather than as an error.
        TLocal_SavePos closed(&t);
        EXPECT_FALSE(closed.Pending());
        EXPECT_TRUE(closed.Restore()) << "nothing saved on a closed data set";
    }
    t.Open();
    ASSERT_TRUE(t.Locate("ID", {2}));
    {
        TLocal_SavePos guard(&t);
        t.First();
        EXPECT_TRUE(guard.Restore());
        EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
        // The first Restore used up the saved position, so the second returns true but leaves the
        // table on record 3 instead of going back to 2.
        t.Last();
        EXPECT_TRUE(guard.Restore()) << "the second restore moves nothing";
        EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    }
    {
        TLocal_SavePos guard(&t);
        t.First();
        // The guard's destructor now meets a closed data set, and must neither open it nor fail.
        t.Close();
    }
    EXPECT_FALSE(t.Active()) << "a data set closed inside is left alone";
    t.Open();
    ASSERT_TRUE(t.Locate("ID", {3}));
    {
        TLocal_SavePos guard(&t);
        t.First();
    }
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3) << "back at the end of the guard";

    // Written past the open table, so the new name can only be seen once Reopen has read the rows
    // again. Reopen must also keep the current record, 3.
    Db.Exec("UPDATE W SET NAME = 'снова' WHERE ID = 3");
    EXPECT_TRUE(t.Reopen());
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "снова");
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    try {
        t.LocateInOrder({1});
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Message(), "Таблица:  W\nНе задано условие для поиска !");
    }
    EXPECT_TRUE(t.LocateByOrder({2}, "ID"));
    // The key has one field but two values are given. Only the leading 1 is matched, and the
    // surplus 99 does not prevent record 1 from being found.
    EXPECT_TRUE(t.LocateByOrderKeys({1, 99}));
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1) << "by the primary key's leading field";
}

TEST(XTableCompare, VariantsAndLocatingNotLess)
{
    struct TCase {
        QVariant A, B;
        bool AsText;
        int Answer;
    };
    // An empty value sorts below a filled one, and two empty values are equal. The pair 10 and 9
    // shows the effect of AsText: 10 is greater as a number, but "10" comes before "9" as text
    // because the first characters decide.
    const TCase cases[] = {
        {QVariant(), QVariant(), false, 0},
        {QVariant(), 5, false, -1},
        {5, QVariant(), false, 1},
        {10, 9, false, 1},
        {10, 9, true, -1},
        {QString("b"), QString("a"), false, 1},
        {QDate(2024, 1, 2), QDate(2024, 1, 10), false, -1},
        {2.5, 2.5, false, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompareVariants(c.A, c.B, c.AsText), c.Answer) << c.A.toString().toStdString() << " "
                                                                 << c.B.toString().toStdString() << " " << c.AsText;
    // A list has no order relative to a number, so the comparison throws instead of returning an
    // arbitrary answer.
    EXPECT_THROW(CompareVariants(QVariant(QStringList{"x"}), 1, false), Exception);
}

TEST_F(XTableLocate_, NotLessByValueAndStartEditing)
{
    Db.Exec("CREATE TABLE D (ID INTEGER NOT NULL PRIMARY KEY, DT DATE, N INTEGER)");
    Db.Exec("INSERT INTO D VALUES (1, '2024-01-05', 2)");
    Db.Exec("INSERT INTO D VALUES (2, '2024-01-20', 9)");
    // The N values 2, 9 and 10 separate the two ways of comparing. As text, "2" is already not
    // less than "10", so the search would stop at record 1; by number it reaches record 3.
    Db.Exec("INSERT INTO D VALUES (3, '2024-02-01', 10)");
    TTblInfo info;
    DescribeTable(info, "D", {{"ID", 0}, {"DT", 2}, {"N", 0}}, "ID");
    TXTable t;
    t.SetTblInfo(&info);
    EXPECT_FALSE(LocateNotLess(t, "N", 5, true)) << "closed";
    t.Open();
    EXPECT_TRUE(LocateNotLess(t, "DT", QDate(2024, 1, 20), true));
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2) << "an equal date";
    EXPECT_TRUE(LocateNotLess(t, "N", 10, true));
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3) << "numbers by value, though asked as text";
    // True is returned even though no row qualifies, so a caller has to look at Eof to learn
    // whether a record was found. False is what the closed table gave above.
    EXPECT_TRUE(LocateNotLess(t, "DT", QDate(2025, 1, 1), true));
    EXPECT_TRUE(t.Eof()) << "at the end when every value is less";

    EXPECT_TRUE(StartEditing(t));
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();
    // The rows are removed past the table, which is then closed and opened so that it sees itself
    // empty.
    Db.Exec("DELETE FROM D");
    t.Close();
    t.Open();
    EXPECT_TRUE(StartEditing(t));
    EXPECT_EQ(t.State(), dsInsert) << "an empty data set gets a new record";
    // The result tells whether this call began the editing. The table is already inserting, so the
    // answer is false and the new record is left as it is.
    EXPECT_FALSE(StartEditing(t));
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
}

// ---------------------------------------------------------------- utilities

using DataSetTools_ = TWriteFixture;

TEST_F(DataSetTools_, IndexesStatementsCountsAndScopes)
{
    TTblInfo info;
    DescribeTable(info, "W", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}}, "ID");
    TTblIndex* byCode = info.Indexes.Add();
    byCode->IndexName = "IX_W_CODE";
    // The lookup accepts the leading fields of an index in their order. "CODE" and "CODE;NAME"
    // therefore match, while "NAME" is not leading and "NAME;CODE" is reversed; the message
    // differs for one field and for several.
    byCode->KeyFields = "CODE;NAME";
    EXPECT_EQ(FindIndexByFields(info, "CODE"), byCode);
    EXPECT_EQ(FindIndexByFields(info, "CODE;NAME"), byCode);
    for (const auto& [names, message] : {std::pair{"NAME", "Не найден индекс для поля NAME"},
                                         std::pair{"NAME;CODE", "Не найден индекс для полей NAME;CODE"}}) {
        try {
            FindIndexByFields(info, names);
            ADD_FAILURE() << names;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }

    // Orders chosen by an index's fields or by their aliases.
    {
        // Added to the fixture's own description before the table is opened on it, so the index
        // and the alias are there when the orders are chosen.
        TTblIndex* ix = Info.Indexes.Add();
        ix->IndexName = "IX_W_CODE";
        ix->KeyFields = "CODE;NAME";
        Info.Fields.FindByName("CODE")->Alias = "Код";
        TXTable ordered;
        OpenW(ordered);
        // The cases run on one table, and each starts from the order left by the last. The primary
        // key case returns the order to "", which makes the alias case prove a real change; the
        // two failing cases must leave IX_W_CODE in force.
        const struct {
            const char* what;
            std::function<void()> set;
            const char* order;
            const char* error;
        } cases[] = {
            {"fields of an index", [&] { SetOrderByIndexFields(ordered, "CODE"); }, "IX_W_CODE", nullptr},
            {"the primary key is the default order", [&] { SetOrderByIndexFields(ordered, "ID"); }, "", nullptr},
            {"aliases", [&] { SetOrderByFieldAliases(ordered, "код"); }, "IX_W_CODE", nullptr},
            {"no index over the fields", [&] { SetOrderByIndexFields(ordered, "NAME"); }, "IX_W_CODE",
             "Таблица с псевдонимом W\nне имеет индекса по полям NAME"},
            {"an unknown alias", [&] { SetOrderByFieldAliases(ordered, "Код;Имя"); }, "IX_W_CODE",
             "Таблица 'W' не содержит поля с псевдонимом 'Имя'"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            try {
                c.set();
                EXPECT_EQ(c.error, nullptr);
            } catch (const Exception& e) {
                // If a case that expects no error throws, its message is compared with an empty
                // text, so the failure output shows what was thrown.
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.error ? c.error : ""));
            }
            EXPECT_EQ(ordered.GetOrderName(), QString::fromUtf8(c.order));
        }
        ordered.Close();
        Info.ServerType = stOracle;
        TXTable oracle;
        oracle.SetTblInfo(&Info);
        SetOrderByIndexFields(oracle, "ID");
        EXPECT_EQ(oracle.GetOrderName(), "PK_W") << "Oracle names its primary order";
        // Put back because the same description is used again when a table is opened further down.
        Info.ServerType = stInterbase;
    }

    EXPECT_EQ(CountRowsWhere(info, "ID > 1"), 2);
    EXPECT_EQ(CountRowsWhere(info, "  "), 3) << "no condition counts every row";
    TParams params;
    // The result holds one count of affected rows per statement, in order: the update touches
    // records 2 and 3, and the delete finds no record 99.
    EXPECT_EQ(ExecuteStatements({"UPDATE W SET QTY = 0 WHERE ID > 1", "DELETE FROM W WHERE ID = 99"}, "XWDB",
                                nullptr),
              (QList<int>{2, 0}));

    // A transaction given no database ends the one it began on the table's.
    TXTable t;
    OpenW(t);
    TDatabase* db = t.GetPrivateDatabase();
    // Asserted first, since the checks below prove that the scope began the transaction only if
    // none was running.
    ASSERT_FALSE(db->InTransaction());
    {
        TTransaction transaction(nullptr, &t);
        EXPECT_TRUE(transaction.Active());
        EXPECT_TRUE(db->InTransaction());
        // The scope ends without Commit, so its destructor rolls the change back and the server
        // still has the old name.
        db->Execute("UPDATE W SET NAME = 'откат' WHERE ID = 1");
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(ServerText("SELECT NAME FROM W WHERE ID = 1"), "один");
    {
        TTransaction transaction(nullptr, &t);
        db->Execute("UPDATE W SET NAME = 'принято' WHERE ID = 1");
        // Commit ends the transaction at once, not at the end of the scope, and the destructor
        // that follows must not undo it.
        transaction.Commit();
        EXPECT_FALSE(db->InTransaction());
    }
    EXPECT_EQ(ServerText("SELECT NAME FROM W WHERE ID = 1"), "принято");

    {
        TLocal_DisableControls outer(&t);
        {
            // Ends while the outer scope is still alive, so its destructor must leave the controls
            // disabled.
            TLocal_DisableControls inner(&t);
        }
        EXPECT_TRUE(t.ControlsDisabled()) << "only the outermost enables";
    }
    EXPECT_FALSE(t.ControlsDisabled());
    bool flag = false;
    {
        TLocal_Change_Bool change(&flag, true);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
}

TEST_F(DataSetTools_, SaveAreaGivesTheTableBack)
{
    TXTable t;
    OpenW(t);
    t.Last();
    // Moves past the last record, so the area is created at the end of the table and still has to
    // come back to record 3.
    t.Next();
    ASSERT_TRUE(t.Eof());
    {
        TSaveArea area(&t, 0);
        EXPECT_TRUE(t.NoFieldChange) << "field changes are suspended meanwhile";
        area.ClearFilters();
        t.First();
        // Changed past the table while the area is alive. The new name appears afterwards only if
        // the end of the area reads the rows again.
        Db.Exec("UPDATE W SET NAME = 'заново' WHERE ID = 3");
    }
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "заново") << "read again, back on the saved record";
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    EXPECT_FALSE(t.NoFieldChange);
    ASSERT_TRUE(t.Locate("ID", {2}));
    {
        TSaveArea area(&t, saGoBack);
        t.First();
        area.Restore();
        EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2) << "back at once";
        // Moves away after the explicit Restore. The destructor must not restore a second time, or
        // the table would be back on record 2.
        t.Last();
    }
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3) << "restored once only";
    TSaveAreas areas(&t, 0);
    EXPECT_NO_THROW(areas.Find(&t));
    TXTable other;
    try {
        // Only t was handed to the areas, so asking for another table throws instead of returning
        // an empty result.
        areas.Find(&other);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds");
    }
}

TEST(DataSetToolsIni, ComputerNumberWithoutTheKeyIsZero)
{
    // Nothing is set up beforehand, so 0 is expected from the plain environment the test runs in.
    EXPECT_EQ(GetComputerNumber(true), 0);
}

}  // namespace
}  // namespace xwrite
