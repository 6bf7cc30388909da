// Selection texts with formulas: the three forms run on a real embedded
// Firebird, markers, parameters, restrictions, and the texts that are
// refused because they would put something other than SQL values into SQL.
#include "../platform/FbTestDatabase.h"

#include "evaluator/Evaluate.h"
#include "evaluator/SelectionFormulas.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"

namespace {

// Each test gets a new database, description and evaluator. The members are declared last but are
// built before the constructor body runs, so the body can fill them.
class Selection_ : public ::testing::Test {
protected:
    Selection_()
    {
        Db.Exec("CREATE TABLE GOODS (CODE_N INTEGER, SUM_N INTEGER, KOD VARCHAR(10), NAME VARCHAR(10), DAT DATE)");
        Db.Exec("INSERT INTO GOODS VALUES (1, 150, 'AB', 'b', '2024-01-02')");
        Db.Exec("INSERT INTO GOODS VALUES (1, 50, 'CD', 'a', '2024-01-01')");
        Db.Exec("INSERT INTO GOODS VALUES (2, 500, 'AB', 'c', '2024-01-03')");
        Info.Alias = "G";
        Info.TableName = "GOODS";
        // CODE, SUM and DATE differ from their column names, so a result shows whether an alias
        // was translated; for KOD and NAME the two are equal.
        for (auto [alias, name] : {std::pair{"CODE", "CODE_N"}, std::pair{"SUM", "SUM_N"}, std::pair{"KOD", "KOD"},
                                   std::pair{"NAME", "NAME"}, std::pair{"DATE", "DAT"}}) {
            TTblField* f = Info.Fields.Add();
            f->Alias = QString::fromUtf8(alias);
            f->FieldName = QString::fromUtf8(name);
        }
        auto* scope = new TEvIdsBF(QStringLiteral("T"), QString());
        scope->Add(new TEvIdConst("X", "", QStringLiteral("AB"), QString()));
        scope->Add(new TEvIdConst("LIMIT", "", 100.0, QString()));
        // Put in bare, this text would turn a comparison into one that holds for all rows; the
        // refusal test relies on it.
        scope->Add(new TEvIdConst("EVIL", "", QStringLiteral("1 OR 1=1"), QString()));
        Ev.AddIds(scope, true, true);
    }
    QStringList Rows(const QString& select, const char* column)
    {
        TQuery q;
        q.DatabaseName = "SELDB";
        q.SetSQL(select);
        q.Open();
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.FieldByName(column)->AsString();
        return values;
    }

    TFbTestDatabase Db{QStringLiteral("SELDB")};
    TTblInfo Info;
    TEvaluate Ev{QString(), 0x12, false};
};

const QString Bar(QChar(0x00A6));

TEST_F(Selection_, TheThreeFormsRunOnTheServer)
{
    // The leading semicolon marks a condition taken as SQL once its markers are replaced; the
    // quotes around AB come from <{ }>, not from the text.
    const QString byMarker = BuildSelectFromCondText(";KOD=<{X}>", Info, Ev);
    EXPECT_EQ(byMarker, "Select * From GOODS Where KOD='AB'");
    EXPECT_EQ(Rows(byMarker, "SUM_N"), (QStringList{"150", "500"}));

    // Items go in groups of alias, comparison and value with a linking word between. CODE becomes
    // CODE_N, and LIMIT, a number, goes in without quotes. Of the two rows with code 1 just the
    // one with 150 exceeds 100, hence AB.
    const QString byItems =
        BuildSelectFromCondText(Bar + QStringList{"", "CODE", "=", "1", "AND", "SUM", ">", "<{LIMIT}>"}.join(Bar), Info, Ev);
    EXPECT_EQ(byItems, "Select * From GOODS Where CODE_N = 1 AND SUM_N > 100");
    EXPECT_EQ(Rows(byItems, "KOD"), (QStringList{"AB"}));

    // After ORDER BY the items are column names, not aliases: DAT is given here, although its
    // alias is DATE.
    const QString ordered = BuildSelectFromCondText(Bar + QStringList{"", "ORDER BY", "NAME", "DAT"}.join(Bar), Info, Ev);
    EXPECT_EQ(ordered, "Select * From GOODS ORDER BY NAME, DAT");
    EXPECT_EQ(Rows(ordered, "NAME"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(BuildSelectFromCondText("XYZ", Info, Ev), "Select * From GOODS");
}

TEST_F(Selection_, WhatIsNoSqlValueIsRefused)
{
    struct TCase {
        QString Text;
        const char* Message;
    };
    // Alias, comparison, value, linking word and sort field are broken one at a time, and each has
    // its own message. In the last case items count from 0 with the empty one, so CODE is 1, = is
    // 2 and the missing value would be item 3.
    const std::vector<TCase> cases = {
        {";SUM_N > <[EVIL]>", "Значение формулы 'EVIL' не может войти в текст SQL: '1 OR 1=1'"},
        {Bar + QStringList{"", "CODE", "= 1 OR 1 =", "1"}.join(Bar), "Недопустимое сравнение '= 1 OR 1 =' в тексте отбора"},
        {Bar + QStringList{"", "CODE", "=", "1 OR 1=1"}.join(Bar), "Недопустимое значение '1 OR 1=1' в тексте отбора"},
        {Bar + QStringList{"", "CODE", "=", "1", "OR 1=1 OR", "SUM", "=", "2"}.join(Bar),
         "Недопустимое слово связи 'OR 1=1 OR' в тексте отбора"},
        {Bar + QStringList{"", "ORDER BY", "NAME; DROP TABLE GOODS"}.join(Bar),
         "Недопустимое поле сортировки 'NAME; DROP TABLE GOODS' в тексте отбора"},
        {Bar + QStringList{"", "NOPE", "=", "1"}.join(Bar), "Таблица:  G\nНет поля с псевдонимом 'NOPE'"},
        {Bar + QStringList{"", "CODE", "="}.join(Bar), "List index out of bounds (3)"},
    };
    for (const TCase& c : cases) {
        try {
            BuildSelectFromCondText(c.Text, Info, Ev);
            ADD_FAILURE() << c.Text.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
    EXPECT_EQ(BuildSelectFromCondText(Bar + QStringList{"", "KOD", "=", "'it''s'"}.join(Bar), Info, Ev),
              "Select * From GOODS Where KOD = 'it''s'");
    EXPECT_EQ(BuildSelectFromCondText(";SUM_N > <[LIMIT]>", Info, Ev), "Select * From GOODS Where SUM_N > 100");

    // The description's table name is a name or nothing.
    for (const char* name : {"GOODS WHERE 1=0 UNION SELECT * FROM G2", "GOODS;", ""}) {
        Info.TableName = QString::fromUtf8(name);
        try {
            const QString select = BuildSelectFromCondText(";SUM_N > 1", Info, Ev);
            ADD_FAILURE() << select.toStdString();
        } catch (const Exception& e) {
            // The empty name has a message of its own; the other names are quoted back in theirs.
            EXPECT_TRUE(e.Message().startsWith(*name ? QStringLiteral("Недопустимое имя таблицы '") + Info.TableName + u'\''
                                                     : QStringLiteral("Таблица:  G\nНе задано имя таблицы")))
                << e.Message().toStdString();
        }
    }
}

TEST_F(Selection_, MarkersParametersAndRestrictions)
{
    EXPECT_EQ(ExpandFormulaMarkers("a <{X}> b <[X]> c", Ev), "a 'AB' b AB c");
    EXPECT_EQ(ExpandFormulaMarkers("a <{X}> b <{X", Ev), "a 'AB' b <{X");

    TQuery q;
    q.DatabaseName = "SELDB";
    q.SetSQL("SELECT COUNT(*) N FROM GOODS WHERE KOD = :K AND SUM_N > :S");
    q.ParamByName("S")->DataType = ftInteger;  // a text value is read by the parameter's type
    // Names and values alternate. The value of X reaches the parameter without quotes: with them
    // KOD would match no row, but the two AB rows, 150 and 500, are counted.
    BindParamsFromText(Bar + QStringList{"K", "<{X}>", "S", "100"}.join(Bar), q.Params(), Ev);
    q.Open();
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 2);
    q.Close();
    try {
        BindParamsFromText(Bar + QStringList{"NOPE", "1"}.join(Bar), q.Params(), Ev);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неверное имя параметра 'NOPE' в запросе");
    }

    TRestrictInfo restriction;
    restriction.KeyFields = {"CODE_N", "KOD", "", ""};
    restriction.NumKeyFields = 2;
    restriction.KeyVals[0] = "kept";
    // KOD is key field 1, so its value lands in KeyVals[1], the value at 0 is left alone and the
    // count becomes 2.
    ApplyRestrictionFormulas({"KOD", "X"}, restriction, Ev);
    EXPECT_EQ(restriction.KeyVals[0], "kept");
    EXPECT_EQ(restriction.KeyVals[1], "AB");
    EXPECT_EQ(restriction.NumKeyVals, 2);
    // OTHER is no key field, so the count drops to 0 and the values of the earlier call no longer
    // count.
    ApplyRestrictionFormulas({"OTHER", "X"}, restriction, Ev);
    EXPECT_EQ(restriction.NumKeyVals, 0);
}

}  // namespace
