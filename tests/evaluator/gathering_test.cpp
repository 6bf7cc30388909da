// Gathering functions on a real embedded Firebird: one table of translator
// rows and calls against sums the test asks the server for, the errors in
// their own words, the walked data set's filter state and the gathering
// table after a failing call, and the SQL substitution's handling of
// values that must not change a statement's shape.
#include "TabTranFixture.h"
#include "EvalTestUtils.h"
#include "../common/RequestTestUtils.h"

#include "evaluator/EvDBFilter.h"
#include "evaluator/EvIdsDB.h"
#include "filters/ServFilters.h"
#include "tables/XTable.h"

namespace {

class Gathering_ : public TabTranFixture {
protected:
    // The server's answer to a query of one number, as Run writes numbers.
    QString Sum(const QString& sql) const
    {
        const QVariant value = Db.Scalar(sql);
        // SUM over no rows is NULL on the server and becomes 0 here, to match what a gathering
        // call returns when it finds nothing. The 'g' format drops trailing zeros, so 350.0 is
        // written 350. The texts are compared exactly, so the format here has to agree with that
        // of Run.
        return QString::number(value.isNull() ? 0.0 : value.toDouble(), 'g', 15);
    }
};

using TRow = std::map<QString, QString>;

// A gathering row over G_X summing SUMMA, changed by the case's columns.
TRow Gathering(const QString& name, const TRow& changes)
{
    // The defaults declare a text argument @1 and a numeric argument @2 with the default 0, which
    // is why cases may call F("A1") with one argument.
    TRow row{{"LATNAME", name},     {"RETTYPE", "N"},     {"SBORTABLE", "G_X"}, {"SBORFUNC", "SBOR_OB"},
             {"FORMULA", "SUMMA"}, {"ARG1TYPE", "C"},    {"ARG2TYPE", "N"},    {"ARG2DEF", "0"}};
    for (const auto& [column, value] : changes)
        row[column] = value;
    return row;
}

}  // namespace

TEST_F(Gathering_, EachModeAgainstTheServersSums)
{
    struct TCase {
        const char* What;
        TRow Row;
        QString Call;      // the function is F
        QString Expected;  // "sql:" a query the server answers; "~" a beginning; else the text
    };
    const QString prefix = QStringLiteral("~error -1: Ошибка в формуле функции сбора: ");
    // Blanks in OPTIONS count, since the flags go by place: a 1 in the second place turns on SQL
    // mode, a 1 in the third takes the first value instead of the sum, and " 11" does both. With
    // SBORINDEX the key comes from SBORIND1, and the text key A1 also gathers keys that merely
    // begin with it. When nothing is found the result keeps the type in RETTYPE: 0 for N, an empty
    // text for C.
    const TCase cases[] = {
        {"SQL mode, sum", {{"OPTIONS", " 1"}, {"SBORSQL1", "KOD = @1"}}, "F(\"A1\")",
         "sql:SELECT SUM(SUMMA) FROM G_X WHERE KOD = 'A1'"},
        {"SQL mode, first value", {{"OPTIONS", " 11"}, {"SBORSQL2", "ID = @2"}}, "F(\"\", 3)",
         "sql:SELECT SUMMA FROM G_X WHERE ID = 3"},
        {"SQL mode, values put in", {{"OPTIONS", " 1"}, {"FORMULA", "SUMMA * <{@2}>"}, {"SBORSQL1", "SUMMA > <[@2 * 5]>"}},
         "F(\"\", 2)", "sql:SELECT SUM(SUMMA * 2) FROM G_X WHERE SUMMA > 10"},
        {"SQL mode, an apostrophe and @2 in a text stay one literal", {{"OPTIONS", " 1"}, {"SBORSQL1", "KOD <> @1"}},
         "F(\"x@2'y\", 5)", "sql:SELECT SUM(SUMMA) FROM G_X"},
        {"walking with SQL pieces and a filter",
         {{"SBORSQL1", "KOD STARTING WITH @1"}, {"SBORJFPK2", "SUMMA > @2"}}, "F(\"A\", 7)",
         "sql:SELECT SUM(SUMMA) FROM G_X WHERE KOD STARTING WITH 'A' AND SUMMA > 7"},
        {"walking every record with a two-piece filter",
         {{"FORMULA", "G_X.SUMMA * 2"}, {"SBORJFPK1", "KOD = @1"}, {"SBORJFPK3", "SUMMA < 100"}}, "F(\"A1\")",
         "sql:SELECT SUM(SUMMA * 2) FROM G_X WHERE KOD = 'A1'"},
        {"walking, no filter", {}, "F(\"\")", "sql:SELECT SUM(SUMMA) FROM G_X"},
        {"first value of a text", {{"OPTIONS", "  1"}, {"RETTYPE", "C"}, {"FORMULA", "KOD"}, {"SBORJFPK2", "ID = @2"}},
         "F(\"\", 3)", "A2"},
        {"first value of a date", {{"OPTIONS", "  1"}, {"RETTYPE", "D"}, {"FORMULA", "DAT"}, {"SBORJFPK2", "ID = @2"}},
         "YEAR(F(\"\", 4)) * 100 + MONTH(F(\"\", 4))", "202403"},
        {"keyed reading, a text key gathers its prefix", {{"SBORINDEX", "IX_G_X"}, {"SBORIND1", "@1"}}, "F(\"A1\")",
         "sql:SELECT SUM(SUMMA) FROM G_X WHERE KOD STARTING WITH 'A1'"},
        {"keyed reading, a missing key", {{"SBORINDEX", "IX_G_X"}, {"SBORIND1", "@1"}}, "F(\"Z\")", "0"},
        {"keyed reading, first value", {{"OPTIONS", "  1"}, {"FORMULA", "ID"}, {"SBORINDEX", "IX_G_X"}, {"SBORIND1", "@1"}},
         "F(\"A2\")", "3"},
        {"keyed reading, a missing key keeps the empty text", {{"OPTIONS", "  1"}, {"RETTYPE", "C"}, {"FORMULA", "KOD"},
          {"SBORINDEX", "IX_G_X"}, {"SBORIND1", "@1"}}, "\"<\" + F(\"Z\") + \">\"", "<>"},
        {"an empty table in SQL mode", {{"SBORTABLE", "EMPTY_X"}, {"OPTIONS", " 1"}}, "F(\"\")", "0"},
        {"an empty table walked", {{"SBORTABLE", "EMPTY_X"}}, "F(\"\")", "0"},
        {"an empty table walked keeps the declared type", {{"SBORTABLE", "EMPTY_X"}, {"RETTYPE", "C"}},
         "\"<\" + F(\"\") + \">\"", "<>"},
        {"SBOR_GOD from the journal", {{"SBORFUNC", "SBOR_GOD"}, {"SBORJFPK1", "KOD = @1"}}, "F(\"A1\")",
         "sql:SELECT (SELECT SUM(SUMMA) FROM G_X WHERE KOD = 'A1') + (SELECT SUM(SUMMA) FROM ARX_G_X WHERE KOD = 'A1') "
         "FROM RDB$DATABASE"},
        {"SBOR_GOD from the archive", {{"SBORFUNC", "SBOR_GOD"}, {"SBORTABLE", "ARX_G_X"}}, "F(\"\")",
         "sql:SELECT (SELECT SUM(SUMMA) FROM G_X) + (SELECT SUM(SUMMA) FROM ARX_G_X) FROM RDB$DATABASE"},
        {"SBOR_SPR finds a value", {{"SBORFUNC", "SBOR_SPR"}, {"RETTYPE", "C"}, {"FORMULA", "KOD"}, {"SBORJFPK2", "ID = @2"}},
         "F(\"\", 5)", "A1"},
        {"a formula that is no number", {{"FORMULA", "KOD"}}, "F(\"\")", prefix + "Формула выдала не число"},
        {"an index the description lacks", {{"SBORINDEX", "NOIDX"}, {"SBORIND1", "@1"}}, "F(\"A1\")",
         prefix + "Нет описания индекса NOIDX"},
        {"a key of the wrong type", {{"SBORINDEX", "IX_G_X"}, {"SBORIND1", "@2"}}, "F(\"\", 1)",
         prefix + "Неверное значение индекса для поля KOD"},
        {"an evaluator error while walking", {{"FORMULA", "NOSUCH"}}, "F(\"\")", prefix + "Неопределенное имя 'NOSUCH'"},
        {"an evaluator error in the substitution", {{"OPTIONS", " 1"}, {"FORMULA", "<{NOSUCH}>"}}, "F(\"\")",
         "~error -1: Ошибка в SQL-подcтановке функции сбора: "},
        {"a display text that would change the statement", {{"OPTIONS", " 1"}, {"SBORSQL1", "KOD = <[@1]>"}},
         "F(\"A1' OR 1=1 --\")", "~error -1: Ошибка в SQL-подcтановке функции сбора: "},
        {"SBOR_GOD on another table", {{"SBORFUNC", "SBOR_GOD"}, {"SBORTABLE", "EMPTY_X"}}, "F(\"\")",
         "error -1: Ошибка в функции SBOR_GOD: допустимы только таблицы G_X и ARX_G_X"},
        {"a filter that is no logical", {{"SBORJFPK1", "SUMMA"}}, "F(\"\")",
         "error -1: Условие фильтра в функции сбора имеет не логический тип"},
        {"a filter naming nothing", {{"SBORJFPK1", "NOSUCH > 1"}}, "F(\"\")",
         "error -1: Ошибка в условии фильтра функции сбора: Неопределенное имя 'NOSUCH'"},
        {"an unregistered name", {{"SBORFUNC", "SBOR_XX"}}, "F(\"\")", "~error 1077: "},
        {"names are compared exactly", {{"SBORFUNC", "sbor_ob"}}, "F(\"\")", "~error 1077: "},
        {"a library that is not there", {{"SBORFUNC", "SBOR_LIB"}}, "F(\"\")", "~error 1077: "},
    };
    TBoxRecorder boxes;
    // SBOR_LIB is found in the registry but its library is not. The call returns error 1077, the
    // same as for an unknown name, so the recorded message box is what tells a failed load apart.
    auto* lib = GatheringFunctions()->Add(new TFSItem);
    lib->Name = "SBOR_LIB";
    lib->Library = "NOSUCHLIB.DLL";
    for (const TCase& c : cases) {
        // The old F is deleted first so that one row of that name is left, and the refresh comes
        // after the insert so that the call sees the new description.
        Db.Exec("DELETE FROM TABTRAN");
        AddFunction(Gathering("F", c.Row));
        RefreshTabTran();
        const QString got = Run(c.Call);
        // The mark is cut off before use: "sql:" takes four characters, "~" one. For "~error 1077:
        // " the result need just begin with "error 1077: ".
        if (c.Expected.startsWith("sql:"))
            EXPECT_EQ(got, Sum(c.Expected.mid(4))) << c.What;
        else if (c.Expected.startsWith(u'~'))
            EXPECT_TRUE(got.startsWith(c.Expected.mid(1))) << c.What << ": " << got.toStdString();
        else
            EXPECT_EQ(got, c.Expected) << c.What;
    }
    ASSERT_EQ(boxes.Boxes.size(), 1u) << "the loader tells of the missing library once";
    EXPECT_EQ(boxes.Boxes[0].text, "Не найдена библиотека \"NOSUCHLIB.DLL\".");
}

// SBOR_GOD is called directly with a prepared table, so the state it leaves behind after an
// exception can be looked at; through Run the error would come back as text.
TEST_F(Gathering_, AFailingCallPutsTheWalkedDataSetAndTheGatheringTableBack)
{
    AddFunction(Gathering("F", {{"SBORFUNC", "SBOR_GOD"}, {"FORMULA", "KOD"}}));
    TEvId* found = GetTabTranScope()->FindId(TEvSId("F"));
    ASSERT_NE(found, nullptr);
    auto* id = static_cast<TEvIdTabTran*>(found);
    TXTable table;
    table.SetTableAlias("G_X");
    TServFilter* filter = table.ServFilters.Add("1=2");
    table.Open();
    table.ServFilters.Add("1=1");
    // Counts the calls of the table's own handler. It accepts each record, so it filters nothing
    // out and serves purely as a mark of which handler is installed.
    int asked = 0;
    table.SetFilterHandler([&](TDataSet*) {
        ++asked;
        return true;
    });
    table.SetFiltered(true);
    // Both pointers are compared with these values after the failure, so the call must have them
    // back in place whatever it uses in between.
    id->Info->GatherTable = &table;
    id->Info->GatherFilter = filter;
    TEvCallArgs args(0, id, nullptr);
    Calc_Value result;
    try {
        SBOR_GOD(&result, nullptr, id, &args, 1);
        ADD_FAILURE() << "a text summed must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ошибка в формуле функции сбора: Формула выдала не число");
    }
    EXPECT_EQ(id->Info->GatherTable, &table);
    EXPECT_EQ(id->Info->GatherFilter, filter);
    EXPECT_TRUE(table.Filtered());
    // Reset because the failed call may have raised the count while moving through the records;
    // what is counted from here comes from Refilter.
    asked = 0;
    table.Refilter();
    EXPECT_GT(asked, 0) << "the data set's own handler is back";
    // table is a local object, and Info would otherwise keep its address after the test ends.
    id->Info->GatherTable = nullptr;
    TEvId::Release(found);
}

TEST(GatheringSql, SubstitutionKeepsValuesInsideTheirLiterals)
{
    TEvalGlobals globals;
    TEvaluate ev(1);
    auto* arguments = new TEvIdsBF(QString(), "ARGUMS");
    ev.AddIds(arguments, true, true);
    // The value holds both the name of another argument and an apostrophe. The expected 'x@2''y'
    // shows that text put in is not searched for names again and that the apostrophe is doubled.
    arguments->AddId(new TEvIdConst("@1", "@1", QString("x@2'y"), QString()));
    arguments->AddId(new TEvIdConst("@2", "@2", 2.5, QString()));
    arguments->AddId(new TEvIdConst("@3", "@3", QString("ab"), QString()));
    TEvCallArgs args(3, nullptr, &ev);
    struct TCase {
        QString Text;
        QString Expected;  // "!" the substitution fails
    };
    // Outside markers a name becomes a literal, but '@1' in quotes stays and @12 is not read as @1
    // followed by 2. <{ }> quotes a text and <[ ]> puts it in bare, so @3 gives 'ab' or ab; a
    // number looks the same in both, 2.5 * 2 being 5. The bare form refuses a blank, a semicolon
    // or an apostrophe, yet lets T.NAME_1 through. A marker that is not closed is left as it
    // stands.
    const TCase cases[] = {
        {"A = @1 AND B = @2", "A = 'x@2''y' AND B = 2.5"},
        {"C = '@1' AND D = @12 AND E = @3", "C = '@1' AND D = @12 AND E = 'ab'"},
        {"<{@2 * 2}> <[@2 * 2]> <[@3]>", "5 5 ab"},
        {"<{@3}>@1", "'ab''x@2''y'"},
        {"X <{ 1 + 1", "X <{ 1 + 1"},
        {"<[@1]>", "!"},
        {"<[\"a b\"]>", "!"},
        {"<[\"a;b\"]>", "!"},
        {"<[NOSUCH]>", "!"},
        {"<[\"T.NAME_1\"]>", "T.NAME_1"},
    };
    for (const TCase& c : cases) {
        QString got;
        try {
            got = SubstituteGatheringSql(c.Text, ev, args);
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith("Ошибка в SQL-подcтановке функции сбора: ")) << e.what();
            got = "!";
        }
        EXPECT_EQ(got, c.Expected) << c.Text.toStdString();
    }
    // More arguments than @ names: the seventh is no name of the evaluator.
    TEvCallArgs many(7, nullptr, &ev);
    // The text "A" names no argument, so it is the argument count that makes the call fail, not
    // the text.
    EXPECT_THROW(SubstituteGatheringSql("A", ev, many), Exception);
}

TEST(GatheringSql, TableNamesAndTheRegistry)
{
    // Accepted names come back unchanged, arx_g_x in its lower case too. One dot may part two
    // names, but neither side may be empty, as ".T" and "T." below show.
    for (const char* good : {"G_X", "arx_g_x", "T$1", "_T", "DBO.G_X"})
        EXPECT_EQ(CheckedSqlTableName(good), good);
    for (const char* bad : {"", "1T", "G_X; DROP TABLE G_X", "\"G\"", "A B", "S..T", ".T", "T.", "G_X--"})
        EXPECT_THROW(CheckedSqlTableName(bad), Exception) << bad;

    struct TCase {
        const char* Left;
        const char* Right;
        int Expected;
    };
    // SBOR_OB comes first even against "A"; the other names go by character code, where "a" (97)
    // comes after "B" (66).
    for (const TCase& c : {TCase{"SBOR_OB", "SBOR_OB", 0}, TCase{"SBOR_OB", "A", -1}, TCase{"A", "SBOR_OB", 1},
                           TCase{"SBOR_GOD", "SBOR_SPR", -1}, TCase{"SBOR_SPR", "SBOR_GOD", 1},
                           TCase{"a", "B", 1}})
        EXPECT_EQ(CompareGatheringNames(c.Left, c.Right), c.Expected) << c.Left << " " << c.Right;

    // Emptied first, because a function added by another test, such as SBOR_LIB above, would spoil
    // the count of three.
    DestroyGatheringFunctions();
    RegisterGatheringFunctions();
    ASSERT_EQ(GatheringFunctions()->Count(), 3);
    EXPECT_EQ(GatheringFunctions()->Items(1)->Name, "SBOR_GOD");
    EXPECT_EQ(GatheringFunctions()->Items(2)->Description, "Поиск значения в таблице");
    EXPECT_EQ(GatheringFunctions()->IndexOfName("SBOR_SPR"), 2);
    EXPECT_EQ(GatheringFunctions()->IndexOfName("sbor_spr"), -1);
    DestroyGatheringFunctions();
}
