// The formula record filter over a real query result: only a logical
// condition filters, a faulty one fails at the first direct test before the
// data set is touched, and the earlier filter state comes back on every exit.
#include "../platform/FbTestDatabase.h"
#include "EvalTestUtils.h"

#include "evaluator/EvDBFilter.h"
#include "evaluator/EvIdsDB.h"

namespace {

// Fixture with a table of five rows, an open query over it and an evaluator that sees its fields.
// The members are destroyed in reverse order: first the evaluator, then the query, and the
// database last, so each is gone before what it works on.
class EvDBFilter_ : public ::testing::Test {
protected:
    EvDBFilter_()
    {
        Db.Exec("CREATE TABLE R (ID INTEGER, NAME VARCHAR(10))");
        // Both places marked %1 take the same number, so row 3 is (3, 'n3').
        for (int i = 1; i <= 5; ++i)
            Db.Exec(QStringLiteral("INSERT INTO R VALUES (%1, 'n%1')").arg(i));
        Query.DatabaseName = Db.Alias;
        Query.SetSQL("SELECT ID, NAME FROM R ORDER BY ID");
        Query.Open();
        // The scope is made with new and handed over to the evaluator; the pointer stays usable
        // for adding the data set while Ev holds it.
        auto* scope = new TEvIdsDB(QStringLiteral("MY DB"));
        Ev.AddIds(scope, true, true);
        scope->AddDataSet(&Query, TEvSId("R"), false);
    }

    TEvalGlobals globals;
    TFbTestDatabase Db{QStringLiteral("FLTDB")};
    TQuery Query;
    // With efKeepProgram, testing the same condition on record after record need not compile it
    // each time.
    TEvaluate Ev{QString(), TEvaluate::efKeepProgram, false};
};

}  // namespace

TEST_F(EvDBFilter_, OnlyALogicalConditionFilters)
{
    struct TCase {
        const char* Condition;
        int Kept;              // rows left, or -1 when refused
        const char* Message;   // the refusal
    };
    // "ID > 2" keeps rows 3, 4 and 5; the second condition keeps row 1 by name and row 5 by
    // number. A number or a text is refused even where it could be read as true, such as 1 or "1".
    const TCase cases[] = {
        {"ID > 2", 3, ""},
        {"R.NAME = \"n1\" | ID = 5", 2, ""},
        {"ID", -1, "Условие фильтра в функции сбора имеет не логический тип"},
        {"1", -1, "Условие фильтра в функции сбора имеет не логический тип"},
        {"\"1\"", -1, "Условие фильтра в функции сбора имеет не логический тип"},
        {"NOSUCH > 1", -1, "Ошибка в условии фильтра функции сбора: Неопределенное имя 'NOSUCH'"},
        {"ID / 0 > 1", -1, "Ошибка в условии фильтра функции сбора: "},
    };
    for (const TCase& c : cases) {
        // It records the filter state before the condition is installed and puts it back at the
        // end of each turn, so the handler does not outlive the filter object it calls.
        TLocal_FilterState kept(&Query);
        TSbor_Ob filter(&Ev, QString::fromUtf8(c.Condition));
        bool accept = true;
        try {
            filter.Install(&Query);
            EXPECT_EQ(Query.RecordCount(), c.Kept) << c.Condition;
        } catch (const Exception& e) {
            EXPECT_EQ(c.Kept, -1) << c.Condition << ": " << e.what();
            // The beginning is compared because the message for the division goes on with the
            // evaluator's own text.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.Message))) << c.Condition << ": " << e.what();
            EXPECT_FALSE(Query.Filtered()) << "a faulty condition never becomes the handler";
            EXPECT_FALSE(Query.FilterHandler());
            // Asking the filter directly for a record must fail as well, and accept must not be
            // changed on the way out.
            EXPECT_THROW(filter.FilterRecord(&Query, accept), Exception);
            EXPECT_TRUE(accept) << "accept keeps its value on a failure";
        }
    }
    EXPECT_EQ(Query.RecordCount(), 5) << "every filter went with its scope";
}

TEST_F(EvDBFilter_, TheEarlierFilterStateComesBackOnEveryExit)
{
    int asked = 0;
    // The earlier filter drops row 3, leaving four, and counts its calls so that its return can be
    // proved later.
    Query.SetFilterHandler([&](TDataSet* d) {
        ++asked;
        return d->FieldByName("ID")->Value().toInt() != 3;
    });
    Query.SetFiltered(true);
    ASSERT_EQ(Query.RecordCount(), 4);
    // The first condition installs and the exception thrown at the end of the block leaves it; the
    // second is not logical, so Install itself throws. Both ways out pass through the destructor
    // of kept.
    for (const char* condition : {"ID < 3", "ID"}) {
        try {
            TLocal_FilterState kept(&Query);
            // The earlier filter is switched off and removed by hand after its state was saved, so
            // bringing it back depends on kept alone.
            Query.SetFiltered(false);
            Query.SetFilterHandler(nullptr);
            TSbor_Ob filter(&Ev, QString::fromUtf8(condition));
            filter.Install(&Query);
            EXPECT_EQ(Query.RecordCount(), 2);
            throw Exception("walk stopped");
        } catch (const Exception&) {
        }
        EXPECT_TRUE(Query.Filtered()) << condition;
        // The count restarts so that the five calls, one for each row, can come only from this
        // Refilter.
        asked = 0;
        Query.Refilter();
        EXPECT_EQ(asked, 5) << condition << ": the earlier handler is back";
        EXPECT_EQ(Query.RecordCount(), 4) << condition;
    }
    {
        // A data set that was not filtered stays so.
        Query.SetFiltered(false);
        TLocal_FilterState kept(&Query);
        TSbor_Ob filter(&Ev, "ID = 1");
        filter.Install(&Query);
        EXPECT_EQ(Query.RecordCount(), 1);
    }
    EXPECT_FALSE(Query.Filtered());
    EXPECT_EQ(Query.RecordCount(), 5);
}
