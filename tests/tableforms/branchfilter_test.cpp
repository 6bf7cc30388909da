// The branch server filter of a table form's data set: when it is made, its
// condition, its switching on and off, and the branch column hidden once.
#include "tableforms/BranchFilter.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The branch service the code under test sees while a TServiceScope registers it. Tests set On and
// Code before the call to SetBranchFilter and read Hidden afterwards, so one object carries both
// the input and the record of what was asked.
class TBranches : public ITableFormBranches {
public:
    bool Enabled() override { return On; }
    QString CurrentBranchCode() override { return Code; }
    // Compares without regard to case, so the alias "spr_branch" in the cases below counts as
    // shared although it is written in lower case.
    bool IsCommonTable(const QString& table) override { return table.compare("SPR_BRANCH", Qt::CaseInsensitive) == 0; }
    // Appends at each call, so the list's size is also the number of calls: hiding the column
    // twice for one data set would show as two entries.
    void HideBranchColumns(TXTable& dataSet) override { Hidden << dataSet.GetTblInfo()->Alias; }

    bool On = true;
    QString Code = "5";
    QStringList Hidden;
};

// With branchField false the loop skips the name that starts with X, which leaves ID as the one
// field of the table.
void Describe(TTblInfo& info, const char* alias, bool branchField)
{
    info.Alias = info.TableName = QString::fromLatin1(alias);
    info.ServerType = 4;
    for (const char* name : {"ID", "X_BRANCH_OFFICE"}) {
        if (!branchField && name[0] == 'X')
            continue;
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(name);
        f->FieldType = 0;
    }
}

// Gives null when the table has no such filter, so a caller checks the result once before reading
// through it.
TServFilter* BranchFilter(TXTable& table)
{
    return table.ServFilters.Find(QLatin1String(kBranchServerFilter));
}

}  // namespace

TEST(BranchFilter, WhenTheFilterIsMade)
{
    struct Case {
        const char* Name;
        const char* Table;
        bool BranchField;
        bool On;
        const char* Code;
        const char* Condition;  // null: no filter
    };
    const Case cases[] = {
        {"one branch", "DOCS", true, true, "5", "MAIN.X_BRANCH_OFFICE=5"},
        {"blanks around the code", "DOCS", true, true, " 12 ", "MAIN.X_BRANCH_OFFICE=12"},
        {"a code that is no number stays a literal", "DOCS", true, true, "5 OR 1=1", "MAIN.X_BRANCH_OFFICE='5 OR 1=1'"},
        {"all branches", "DOCS", true, true, "*", nullptr},
        {"branches off", "DOCS", true, false, "5", nullptr},
        {"no branch field", "PLAIN", false, true, "5", nullptr},
        {"a table shared by the branches", "spr_branch", true, true, "5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBranches branches;
        branches.On = c.On;
        branches.Code = QString::fromUtf8(c.Code);
        TServiceScope<ITableFormBranches> scope(&branches);
        TTblInfo info;
        Describe(info, c.Table, c.BranchField);
        TXTable table;
        table.SetTblInfo(&info);
        TTfMan::SetBranchFilter(table);
        TServFilter* filter = BranchFilter(table);
        // Presence is compared first: the cases with a null Condition expect no filter and leave
        // the loop body at the check below.
        EXPECT_EQ(filter != nullptr, c.Condition != nullptr);
        if (!filter)
            continue;
        EXPECT_EQ(filter->Condition, QString::fromUtf8(c.Condition));
        EXPECT_TRUE(filter->Active);
        EXPECT_EQ(branches.Hidden, QStringList{c.Table});
    }
}

TEST(BranchFilter, SwitchedOffAndOnAgainWithoutAskingTwice)
{
    TBranches branches;
    TServiceScope<ITableFormBranches> scope(&branches);
    TTblInfo info;
    Describe(info, "DOCS", true);
    TXTable table;
    table.SetTblInfo(&info);
    TTfMan::SetBranchFilter(table);
    ASSERT_TRUE(BranchFilter(table));
    TTfMan::ClearBranchFilter(table);
    EXPECT_FALSE(BranchFilter(table)->Active);
    // The filter switched off stays in the collection but adds nothing to the text of the
    // condition.
    EXPECT_EQ(table.ServFilters.BuildWhereText(), "");
    // The working branch changed meanwhile: the filter keeps its condition.
    branches.Code = "7";
    // Finds the filter made with code 5 and switches it on again: the condition stays at 5 and not
    // 7, the count stays at 1, and the column is not hidden a second time.
    TTfMan::SetBranchFilter(table);
    EXPECT_TRUE(BranchFilter(table)->Active);
    EXPECT_EQ(BranchFilter(table)->Condition, "MAIN.X_BRANCH_OFFICE=5");
    EXPECT_EQ(table.ServFilters.Count(), 1);
    EXPECT_EQ(branches.Hidden.size(), 1);
}

TEST(BranchFilter, WithoutTheBranchAccessTheFormDoesNotOpenUnfiltered)
{
    TServiceScope<ITableFormBranches> none(nullptr);
    TTblInfo info;
    Describe(info, "DOCS", true);
    TXTable table;
    table.SetTblInfo(&info);
    // The table has a branch field, so the service is needed to decide on a filter; with none
    // registered the call throws instead of leaving the data set unfiltered.
    EXPECT_THROW(TTfMan::SetBranchFilter(table), EServiceMissing);
    // A data set without one has nothing to switch off.
    TTfMan::ClearBranchFilter(table);
    EXPECT_EQ(table.ServFilters.Count(), 0);
}
