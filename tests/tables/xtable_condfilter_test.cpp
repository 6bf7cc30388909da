// The "Фильтр" conditions of a table data set over a real Firebird table:
// a pass of many conditions shows its wait box, and Esc there leaves the
// rows, the current one and the conditions as they were.
#include "../filters/CondTestUtils.h"
#include "../filters/EscWaitWindow.h"
#include "XTableWriteFixture.h"

#include "filters/CondMatch.h"

namespace {

class CondFilter_ : public xwrite::TWriteFixture {};

QString Ids(TXTable& t)
{
    QStringList ids;
    for (t.First(); !t.Eof(); t.Next())
        ids << t.FieldByName("ID")->AsString();
    return ids.join(',');
}

TEST_F(CondFilter_, EscOnTheWaitBoxLeavesTheRowsAndTheConditionsAsTheyWere)
{
    // Rows enough for the pass to look at its wait box, which comes up at
    // its first look.
    Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 100100) DO BEGIN "
            "INSERT INTO W (ID, CODE, QTY) VALUES (:I, 'x', 5); I = I + 1; END END");
    TXTable t;
    OpenW(t);
    AddCond(t.FilterGroup, "QTY", coGreater, {"15"}, {}, false, vkNumber);
    t.SetConditionFilter(true);
    ASSERT_EQ(Ids(t), "2,3");
    t.Last();

    TCondGroup many;
    for (int i = 0; i < 5000; ++i)
        AddCond(many, "ID", coGreater, {QString::number(-1000000 - i)}, {}, false, vkNumber);
    {
        TEscAtOnce window;
        TServiceScope<IWaitWindow> windowScope(&window);
        TWaitClick click;
        TServiceScope<TWaitClick> clickScope(&click);
        TWaitBoxDelayScope atOnce(std::chrono::milliseconds(0));
        t.FilterGroup.Assign(many);
        t.SetConditionFilter(true);
        EXPECT_EQ(window.Texts, QStringList{"Отбор записей..."});
    }
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3) << "the current row";
    EXPECT_EQ(t.FilterGroup.Count(), 1) << "the conditions the rows were filtered by";
    EXPECT_EQ(t.FilterGroup.Name, "Фильтр");
    EXPECT_EQ(Ids(t), "2,3");
    EXPECT_EQ(t.RecordCount(), 2);

    // The next filter works.
    t.FilterGroup.Clear();
    AddCond(t.FilterGroup, "QTY", coLess, {"15"}, {}, false, vkNumber);
    t.SetConditionFilter(true);
    EXPECT_EQ(t.RecordCount(), 100001);
    t.SetConditionFilter(false);
    EXPECT_EQ(t.RecordCount(), 100003);
}

}  // namespace
