// Hiding the branch column of a table form that shows one branch.
#include "admin/BranchData.h"
#include "filters/CondGroup.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Adds a visible column and returns it, so that a test can look at it after the hiding. The
// pointers are kept across later calls, so Columns.Add must leave earlier items where they are.
TTfColumn* AddColumn(TTfInfo& form, int kind, const char* field, const char* key = "", const char* result = "")
{
    TTfColumn* column = form.Columns.Add();
    column->ColumnKind = uint8_t(kind);
    column->FieldName = QString::fromUtf8(field);
    column->KeyFields = QString::fromUtf8(key);
    column->LookupResultField = QString::fromUtf8(result);
    column->LookupVisible = true;
    return column;
}

void AddCondition(TCondGroup& group, const char* fields)
{
    TCondItem* item = group.Add();
    item->FieldNames = QString::fromUtf8(fields);
    item->Operator = coEqual;
}

QStringList FieldsOf(const TCondGroup& group)
{
    QStringList fields;
    for (int i = 0; i < group.Count(); ++i)
        fields << group.GetItem(i)->FieldNames;
    return fields;
}

}  // namespace

TEST(BranchColumns, HiddenInTheFormAndConditionsDropped)
{
    TTfInfo form;
    TTfColumn* plain = AddColumn(form, 0, "x_branch_office");
    // A decoded column counts as the branch through its key field, and its result field BR_NAME
    // then stands for the branch in conditions too. The next column has another key, so it stays,
    // and so does the condition on OTHER_NAME.
    TTfColumn* decoded = AddColumn(form, 2, "", "X_BRANCH_OFFICE", "BR_NAME");
    TTfColumn* decodedByOther = AddColumn(form, 2, "", "COD_F", "OTHER_NAME");
    // Kind 1 stays visible although its field name is that of the branch.
    TTfColumn* calculated = AddColumn(form, 1, "X_BRANCH_OFFICE");
    TTfColumn* name = AddColumn(form, 0, "NAME");

    TTfCom owner;
    owner.TfInfo = &form;
    TXTable table;
    table.OwnerForm = &owner;

    AddCondition(form.Conds, "NAME");
    AddCondition(form.Conds, "X_BRANCH_OFFICE");
    // Lower case must still match BR_NAME, just as "x_branch_office" above matches the branch
    // field.
    AddCondition(form.Conds, "br_name");
    AddCondition(form.Conds, "OTHER_NAME");
    // Neighbouring items on the branch: both go, the rest keeps its order.
    AddCondition(table.FilterGroup, "X_BRANCH_OFFICE");
    AddCondition(table.FilterGroup, "BR_NAME");
    AddCondition(table.FilterGroup, "NAME");
    // One branch field in the list is enough to drop the whole condition, NAME included: the count
    // expected below is 0.
    AddCondition(table.SearchGroup, "NAME;X_BRANCH_OFFICE");
    AddCondition(table.InitialGroup, "X_BRANCH_OFFICE");
    table.SetColorGroup(15, std::make_unique<TCondGroup>(QStringLiteral("Цвет")));
    AddCondition(*table.GetColorGroup(15), "ID");
    AddCondition(*table.GetColorGroup(15), "X_BRANCH_OFFICE");

    TBranchData::Install(true).HideBranchColumns(&table);

    struct Case {
        TTfColumn* Column;
        bool Hidden;
    } cases[] = {{plain, true}, {decoded, true}, {decodedByOther, false}, {calculated, false}, {name, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.Column->LookupVisible, !c.Hidden) << c.Column->ColumnKind;
        EXPECT_EQ(c.Column->HiddenInEdit, c.Hidden) << c.Column->ColumnKind;
    }
    EXPECT_EQ(FieldsOf(form.Conds), QStringList({"NAME", "OTHER_NAME"}));
    EXPECT_EQ(FieldsOf(table.FilterGroup), QStringList({"NAME"}));
    EXPECT_EQ(table.SearchGroup.Count(), 0);
    EXPECT_EQ(table.InitialGroup.Count(), 0);
    EXPECT_EQ(FieldsOf(*table.GetColorGroup(15)), QStringList({"ID"}));
    TBranchData::Finalize();
}

TEST(BranchColumns, NothingWithoutAForm)
{
    TXTable table;
    AddCondition(table.FilterGroup, "X_BRANCH_OFFICE");
    // Three ways to have no form: a table without an owner, a null table, and an owner whose
    // TfInfo was not set. The filter condition has to survive them.
    TBranchData::Install(true).HideBranchColumns(&table);
    TBranchData::Install(true).HideBranchColumns(nullptr);
    TTfCom owner;
    table.OwnerForm = &owner;
    TBranchData::Install(true).HideBranchColumns(&table);
    EXPECT_EQ(table.FilterGroup.Count(), 1);
    TBranchData::Finalize();
}
