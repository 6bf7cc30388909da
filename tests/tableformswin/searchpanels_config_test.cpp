// The operator's own settings of the search strip and the switch, kept in
// the configuration database on Firebird: the case box and the mode.
#include "../QtPrinters.h"
#include "../database/CheckedLogonUsers.h"
#include "../database/ConfigDBFixture.h"
#include "../tables/XTableWriteFixture.h"

#include "tableforms/PrefixSearch.h"
#include "tableformswin/SearchPanels.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

class TOwnKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Adds a small table to the configuration database of the base fixture. IX_NAME exists only in the
// description, not in Firebird; it serves as the order by NAME in which the search runs.
class SearchPanelSettings_ : public ConfigDBTest {
protected:
    SearchPanelSettings_()
    {
        Db.Exec("CREATE TABLE S (ID INTEGER NOT NULL, NAME VARCHAR(20), CONSTRAINT PK_S PRIMARY KEY (ID))");
        Db.Exec("INSERT INTO S VALUES (1, 'alpha')");
        // "Beta" and "beta" differ in case alone, so the record that is found tells whether the
        // search looked at case.
        Db.Exec("INSERT INTO S VALUES (2, 'Beta')");
        Db.Exec("INSERT INTO S VALUES (3, 'beta')");
        xwrite::DescribeTable(Info, "S", {{"ID", 0}, {"NAME", 1}}, "ID");
        Info.DbAlias = Db.Alias;
        TTblIndex* index = Info.Indexes.Add();
        index->IndexName = "IX_NAME";
        index->KeyFields = "NAME";
    }
    TOwnKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TTblInfo Info;
};

// Clicking the box does two things at once: it repeats the search for the text already typed, and
// it stores the choice as a single row ending in "=1".
TEST_F(SearchPanelSettings_, TheCaseBoxIsStoredForTheOperatorAndSearchesAgain)
{
    auto registered = RegisterLocal({&PrefSearchCSDescript(), &SFModeDescript()});
    OpenOrFail();
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    t.SetOrderByName("IX_NAME");
    // Switched on before SetTable, which is asserted to accept this order for searching.
    t.Orders.Current->IncSearch = true;
    TPrefixSearchPanel panel;
    ASSERT_TRUE(panel.SetTable(&t, false));
    EXPECT_FALSE(panel.CaseCheck()->isChecked()) << "the default: without regard to case";
    t.First();
    panel.Edit()->setText("b");
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Beta");
    panel.Edit()->setText("be");
    panel.CaseCheck()->click();  // now "be" in its case: the scan finds "beta"
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "beta");
    EXPECT_EQ(Rows("PrefSearchCS").size(), 1);
    EXPECT_TRUE(Rows("PrefSearchCS").value(0).endsWith("=1"));

    // A new panel has no state of its own, so a checked box here must come from the stored
    // setting.
    TPrefixSearchPanel again;
    ASSERT_TRUE(again.SetTable(&t, false));
    EXPECT_TRUE(again.CaseCheck()->isChecked()) << "read back for the operator";
}

// Mode 0 is the search and 1 the filter. Storing 0, which is not the starting mode, makes a
// successful load visible.
TEST_F(SearchPanelSettings_, TheModeIsStoredAndRestored)
{
    auto registered = RegisterLocal({&PrefSearchCSDescript(), &SFModeDescript()});
    OpenOrFail();
    TSearchAndFilterPanel first;
    auto* filter = new TXTableFilterPanel;
    auto* search = new TPrefixSearchPanel;
    first.SetFilterControl(filter);
    first.SetSearchControl(search);
    EXPECT_TRUE(SFModeDescript().NotForOthers) << "a panel keeps the mode from other operators";
    first.SetMode(0);
    first.SaveMode();
    EXPECT_TRUE(Rows("kfg_SFMode").value(0).endsWith("=0"));

    TSearchAndFilterPanel second;
    second.SetFilterControl(new TXTableFilterPanel);
    EXPECT_EQ(second.Mode(), 1);
    second.LoadMode();
    EXPECT_EQ(second.Mode(), 1) << "search stored, but no search control";
    // The stored 0 was not lost by the load that could not use it; once a search control is there,
    // a second load applies it.
    second.SetSearchControl(new TPrefixSearchPanel);
    second.LoadMode();
    EXPECT_EQ(second.Mode(), 0);
}

}  // namespace
