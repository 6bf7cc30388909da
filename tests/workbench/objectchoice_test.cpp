// The choice of the objects to compare, without a window: groups, sorting,
// and what the chosen objects leave of the object list.
#include "WorkbenchTestSupport.h"

#include "workbench/ObjectChoice.h"
#include "workbench/ObjectList.h"

namespace {

// The fixture fills a TObjectList, lets a TObjectChoice read it through Fill, and looks at what
// Apply writes back into the same list and into the settings' SelObjLists. Sorting, grouping and
// marking act on the choice alone; the list changes only on Apply.
class ObjectChoiceTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
    }
    void Add(const QStringList& aliases)
    {
        // The items share one dummy object, so tests filled through here can compare texts but not
        // objects.
        for (const QString& a : aliases)
            list.Add(a, &list);
    }
    static QStringList Rows(const TObjectChoice& c)
    {
        QStringList rows;
        for (int r = 0; r < c.Count(); ++r)
            rows << c.Item(r)->Alias + (c.Item(r)->Checked ? "+" : "");
        return rows;
    }
    TObjectList list;
};

TEST_F(ObjectChoiceTest, QueryGroupsNarrowTheListAndStartUnchecked)
{
    Add({"ACC.B", "ACC.A", "PLAIN", "SAL.X", "ACC.C"});
    // Remembered entries read "alias;;;description". No NaimComp is set here, so the description
    // part stays empty and both entries come back checked.
    UpgradeSettings()->SelObjLists[Qry] = QStringList({"ACC.A;;;", "SAL.X;;;"});
    TObjectChoice c(Qry);
    c.Fill(&list);
    // The list order B, A, PLAIN, X, C gives the runs ACC, none, SAL, ACC after the leading ""
    // entry; a group that comes back later is listed again.
    EXPECT_EQ(c.Groups(), QStringList({"", "ACC", "", "SAL", "ACC"})) << "runs as the list brings them";
    EXPECT_EQ(Rows(c), QStringList({"ACC.A+", "ACC.B", "ACC.C", "PLAIN", "SAL.X+"}));
    EXPECT_EQ(c.CounterText(), "Выбрано 2 из 5");

    c.SetGroup("ACC");
    // ACC.A was checked before the group was set and is not now: narrowing drops the marks.
    EXPECT_EQ(Rows(c), QStringList({"ACC.A", "ACC.B", "ACC.C"}));
    c.SetChecked(1, true);
    c.Apply();
    EXPECT_EQ(list.Texts(), QStringList({"ACC.B"})) << "objects outside the group are left out";
    EXPECT_EQ(UpgradeSettings()->SelObjLists[Qry], QStringList({"ACC.B;;;"}));
}

TEST_F(ObjectChoiceTest, SortByDescriptionKeepsMarksAndApplyPairsByPosition)
{
    // Aliases equal but for letter case stay two objects.
    int a = 1, b = 2, c3 = 3;
    list.Add("abc", &a);
    list.Add("ABC", &b);
    list.Add("Zed", &c3);
    TObjectChoice c(Rep);
    c.NaimComp = [](const QString& alias, const TObjectHandle& object) {
        // The descriptions become "2 abc", "1 ABC" and "0 Zed", so sorting by them reverses the
        // order of insertion.
        return QStringLiteral("%1 %2").arg(3 - *object.As<int>()).arg(alias);
    };
    c.Fill(&list);
    ASSERT_TRUE(c.SortBy(1));
    EXPECT_EQ(c.Item(0)->Alias, "Zed");
    c.SetChecked(0, true);
    // In description order row 0 is Zed and row 2 is abc. Apply must therefore keep &a and &c3,
    // and not confuse "abc" with the unmarked "ABC".
    c.SetChecked(2, true);
    EXPECT_TRUE(c.SortBy(0));
    EXPECT_EQ(c.CheckedCount(), 2);
    c.Apply();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Object(0), &a);
    EXPECT_EQ(list.Object(1), &c3);
    EXPECT_EQ(UpgradeSettings()->SelObjLists[Rep], QStringList({"abc;;;2 abc", "Zed;;;0 Zed"}));

    TObjectChoice plain(Conf);
    plain.Fill(&list);
    EXPECT_FALSE(plain.SortBy(1)) << "a kind without descriptions sorts by name only";
}

TEST_F(ObjectChoiceTest, ActionPairsComeBackSortedByName)
{
    Add({"Запуск", "Архив", "Выход"});
    TObjectChoice c(BegAct);
    c.Fill(&list);
    c.SetAllChecked(true);
    // Sorted by name the last row is "Запуск", though it was added first.
    c.SetChecked(c.Count() - 1, false);
    c.Apply();
    EXPECT_EQ(list.Texts(), QStringList({"Архив", "Выход"}));
    EXPECT_EQ(UpgradeSettings()->SelObjLists[BegAct], QStringList({"Архив;;;", "Выход;;;"}));
}

}  // namespace
