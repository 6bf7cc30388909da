// The data-set scope over real query results: a field by its name in the
// default data set or as KEY.NAME, values read when the formula runs, and
// the forms empty values take.
#include "../platform/FbTestDatabase.h"

#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"

namespace {

// Two queries read the same table but stand on different rows, so a value tells which data set it
// came from. Db is declared before the queries, so they are destroyed while the database still
// exists.
class EvIdsDB_ : public ::testing::Test {
protected:
    EvIdsDB_()
    {
        // A CHAR(8) column pads 'ab' with blanks to eight characters, which the trimming check
        // relies on.
        Db.Exec("CREATE TABLE D (SUMMA INTEGER, NAME CHAR(8), DAT DATE)");
        Db.Exec("INSERT INTO D VALUES (7, 'ab', NULL)");
        Db.Exec("INSERT INTO D VALUES (NULL, NULL, '2024-01-02')");
        for (TQuery* q : {&Doc, &Other}) {
            q->DatabaseName = "EVDB";
            q->SetSQL("SELECT SUMMA, NAME, DAT FROM D");
            q->Open();
        }
        Other.Last();
    }
    // Runs the formula and gives its result as text, numbers included, so DOC.SUMMA + 1 on the
    // first row comes back as "8". A faulty formula leaves through the exception of Calculate.
    QString Eval(TEvaluate& ev, const QString& formula)
    {
        ev.Calculate(formula);
        return ev.GetResult().AsString();
    }

    TFbTestDatabase Db{QStringLiteral("EVDB")};
    TQuery Doc, Other;
};

TEST_F(EvIdsDB_, FieldsByNameAndByKeyReadWhenEvaluated)
{
    TEvaluate ev(QString(), 0x12, false);
    auto* scope = new TEvIdsDB(QStringLiteral("DS"));
    ev.AddIds(scope, true, true);
    scope->AddDataSet(&Doc, TEvSId("C:\\DATA\\doc.db"), false);
    EXPECT_EQ(Eval(ev, "DOC.SUMMA + 1"), "8");
    EXPECT_EQ(Eval(ev, "SUMMA"), "7");
    EXPECT_EQ(Eval(ev, "NAME + \"|\""), "ab|") << "trailing blanks of a CHAR go";
    scope->AddDataSet(&Other, TEvSId("other"), false);
    EXPECT_EQ(Eval(ev, "SUMMA"), "0") << "the last added is the default; a null number is 0";
    EXPECT_EQ(Eval(ev, "DOC.SUMMA"), "7");
    EXPECT_EQ(Eval(ev, "NAME + \"|\""), "|");
    Doc.Last();
    EXPECT_EQ(Eval(ev, "DOC.SUMMA"), "0") << "read at evaluation, not when found";
    EXPECT_THROW(ev.Calculate("NOKEY.SUMMA"), EEvExcept) << "an unknown key does not fall back to the default";
    scope->SelectDataSet("C:\\DATA\\doc.db");
    EXPECT_EQ(scope->Default()->DataSet, &Doc);

    // True adds a lookup entry, whose prefix makes the key L_DOC. The entry DOC is therefore not
    // replaced, and the count below covers DOC, OTHER and L_DOC.
    scope->AddDataSet(&Other, TEvSId("doc"), true);
    EXPECT_NE(scope->FindEntry("L_DOC"), nullptr);
    int ids = 0;
    TEvId::Release(scope->FirstId());  // rewinds; the next one is the same
    while (TEvId* id = scope->NextId()) {
        ++ids;
        TEvId::Release(id);
    }
    EXPECT_EQ(ids, 9) << "three entries of three fields";
}

}  // namespace
