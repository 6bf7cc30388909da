// The data-set scope's cases over real data sets of an embedded Firebird:
// names by key and by the default data set, lookups, values of empty
// fields, names by their first letter, enumeration in key order, and an
// alias entry whose table opens once.
#include "TabTranFixture.h"

#include "evaluator/EvIdsDB.h"
#include "tables/XTable.h"

#include <functional>

namespace {

// Holds three open queries and an evaluator whose data-set scope starts empty. Each test adds the
// data sets it needs, so keys and the default are set up by the test and not here.
class EvIdsDBCases_ : public TabTranFixture {
protected:
    EvIdsDBCases_()
    {
        Db.Exec("INSERT INTO EMPTY_X VALUES (1, NULL, NULL, NULL)");
        Open(Doc, "SELECT ID, KOD, SUMMA, DAT FROM G_X ORDER BY ID");
        Open(Arx, "SELECT ID, SUMMA FROM ARX_G_X ORDER BY ID");
        // RDB$DATABASE is a Firebird system table with a single row, so this gives exactly one
        // record of typed nulls, a text with trailing blanks and a field with a Cyrillic name.
        Open(Nulls, "SELECT CAST(NULL AS BOOLEAN) AS FLAG, CAST(NULL AS DOUBLE PRECISION) AS NUM, "
                    "CAST(NULL AS DATE) AS DT, CAST('ab  ' AS VARCHAR(10)) AS TXT, 1 AS \"ЧИСЛО\" FROM RDB$DATABASE");
        Ev.AddIds(Scope, true, true);
    }
    void Open(TQuery& q, const QString& sql)
    {
        q.DatabaseName = Db.Alias;
        q.SetSQL(sql);
        q.Open();
    }

    TQuery Doc, Arx, Nulls;
    TEvaluate Ev{QString(), 0, false};
    TEvIdsDB* Scope = new TEvIdsDB(QStringLiteral("DS"));
};

}  // namespace

TEST_F(EvIdsDBCases_, NamesValuesAndLookups)
{
    TXTable lookup;
    lookup.SetTableAlias("G_X");
    lookup.Open();
    struct TCase {
        std::function<void()> Add;  // run before the formula, when set
        const char* Formula;
        const char* Expected;       // "!" not found
    };
    // The rows depend on their order, because a data set added by one row stays for the next ones.
    // SUMMA gives 10 while DOC is the only entry and 100 once ARX is added and becomes the
    // default; DOC.SUMMA still gives 10. The key DOC comes from the path without its folder and
    // extension.
    const TCase cases[] = {
        {[&] { Scope->AddDataSet(&Doc, TEvSId("C:\\DATA\\doc.db"), false); }, "DOC.SUMMA", "10"},
        {nullptr, "SUMMA", "10"},
        {[&] { Scope->AddDataSet(&Arx, TEvSId("arx"), false); }, "SUMMA", "100"},
        {nullptr, "DOC.SUMMA", "10"},
        {nullptr, "NOKEY.SUMMA", "!"},
        {nullptr, "ARX.KOD", "!"},
        {nullptr, "KOD", "!"},  // the default has no such field; the first is not tried
        {[&] { Scope->AddDataSet(&Nulls, TEvSId("nulls"), false); }, "\"<\" + TXT + \">\"", "<ab>"},
        {nullptr, "NUM", "0"},
        {nullptr, "IIF(FLAG, 1, 2)", "2"},
        {nullptr, "IIF(EMPTY(DT), 1, 2)", "1"},
        {nullptr, "ЧИСЛО + NULLS.ЧИСЛО", "2"},
        {[&] { Scope->AddDataSet(&lookup, TEvSId("G_X"), true); }, "L_G_X.SUMMA + 1", "11"},
        {[&] { Scope->SelectDataSet("doc.db"); }, "KOD", "A1"},
    };
    for (const TCase& c : cases) {
        if (c.Add)
            c.Add();
        const TEvError error = Ev.Evaluate(QString::fromUtf8(c.Formula));
        const Number_Value& r = Ev.GetResult();
        // Code 1013, an unknown name, is shown as "!". Another error puts its message into the
        // compared text, so a failing row tells what went wrong.
        const QString got = error.Code == 1013 ? QStringLiteral("!")
                            : error.Code != 0  ? error.GetMessage()
                            : r.GetType() == evNumber ? QString::number(r.AsFloat())
                                                      : r.AsString();
        EXPECT_EQ(got, QString::fromUtf8(c.Expected)) << c.Formula;
    }
    struct TNameCase {
        const char* Name;
        const char* Latin;
        const char* Local;
        const char* Description;
        const char* Group;
    };
    // A field name in Cyrillic letters makes the identifier's localised name and leaves the Latin
    // one empty; a Latin field name does the reverse. A lookup entry gets the key prefix L_, and
    // its description and group are marked with (спр).
    const TNameCase names[] = {
        {"NULLS.ЧИСЛО", "", "NULLS.ЧИСЛО", "ЧИСЛО", "NULLS"},
        {"NULLS.TXT", "NULLS.TXT", "", "TXT", "NULLS"},
        {"L_G_X.SUMMA", "L_G_X.SUMMA", "", "(спр)Поле SUMMA", "(спр)G_X"},
    };
    for (const TNameCase& n : names) {
        TEvId* id = Scope->FindId(TEvSId(n.Name));
        ASSERT_NE(id, nullptr) << n.Name;
        EXPECT_EQ(id->GetName().GetText(), QString::fromUtf8(n.Latin)) << n.Name;
        EXPECT_EQ(id->GetLocalName().GetText(), QString::fromUtf8(n.Local)) << n.Name;
        EXPECT_EQ(id->GetDescription(), QString::fromUtf8(n.Description)) << n.Name;
        EXPECT_EQ(id->GetGroup().Name, QString::fromUtf8(n.Group)) << n.Name;
        // FindId hands over an identifier that the caller must release, here once per row.
        TEvId::Release(id);
    }
}

TEST_F(EvIdsDBCases_, EnumerationGoesByKeyAndAnAliasTableOpensOnce)
{
    TQuery three;
    Open(three, "SELECT ID, KOD, SUMMA FROM G_X");
    // The keys are added as b and then a, so a listing that starts with A shows that the order
    // comes from the keys and not from the calls.
    Scope->AddDataSet(&three, TEvSId("b"), false);
    Scope->AddDataSet(&Arx, TEvSId("a"), false);
    QStringList listed;
    // FirstId rewinds the enumeration and returns an identifier of its own, which is released at
    // once; the loop then meets the same field again through NextId.
    TEvId::Release(Scope->FirstId());
    while (TEvId* id = Scope->NextId()) {
        listed << id->GetName().GetText();
        TEvId::Release(id);
    }
    EXPECT_EQ(listed.join(u' '), "A.ID A.SUMMA B.ID B.KOD B.SUMMA");

    Scope->AddAlias("G_X");
    TDSInfo* entry = Scope->FindEntry("G_X");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->DataSet, nullptr) << "nothing opened before a value is asked";
    Ev.Calculate("G_X.SUMMA");
    EXPECT_EQ(Ev.GetResult().AsFloat(), 10.0);
    TDataSet* opened = entry->DataSet;
    ASSERT_NE(opened, nullptr);
    // Moving the open table to its second record is the probe. A table opened anew would stand on
    // the first record again and give SUMMA as 10, not 20.
    opened->Next();
    Ev.Calculate("G_X.KOD");
    EXPECT_EQ(Ev.GetResult().AsString(), "A10") << "the same table, kept on its record";
    // The alias was added last and so is the default, which lets the plain name reach the same
    // table.
    Ev.Calculate("SUMMA");
    EXPECT_EQ(Ev.GetResult().AsFloat(), 20.0);
    EXPECT_EQ(entry->DataSet, opened);
}
