// The branch filter a report over a table form's table gets, over a table
// on a real embedded Firebird.
#include "../tables/StructureFixture.h"

#include "admin/BranchData.h"
#include "common/Service.h"
#include "printforms/ReportOverTable.h"
#include "tableforms/BranchFilter.h"
#include "tables/BranchStamp.h"
#include "tables/XTable.h"

namespace {

// Branch settings a test changes between calls; no table counts as common.
class TBranches : public ITableFormBranches {
public:
    bool On = true;
    QString Code;
    bool Enabled() override { return On; }
    QString CurrentBranchCode() override { return Code; }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
};

class BranchFilterTest : public TStructureFixture {
protected:
    TBranches Branches;
    // Declared after Branches, whose address it holds, so the service is withdrawn first.
    TServiceScope<ITableFormBranches> scope{&Branches};
    TTblInfo Info;
    TXTable Table;

    BranchFilterTest()
    {
        Db.Exec("CREATE TABLE BR (ID INTEGER NOT NULL PRIMARY KEY, X_BRANCH_OFFICE INTEGER)");
        Info.Alias = Info.TableName = QStringLiteral("BR");
        Info.DbAlias = Db.Alias;
        Info.ServerType = 4;
        for (const char* name : {"ID", "X_BRANCH_OFFICE"}) {
            TTblField* f = Info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = 0;
            f->SubType = 15;
        }
        // The description must be complete and set before the table opens. Info is declared ahead
        // of Table and so outlives it.
        Table.SetTblInfo(&Info);
        Table.Open();
    }
};

TEST_F(BranchFilterTest, OnlyForANumberedWorkingBranch)
{
    struct Case {
        bool On;
        const char* Code;
        int Filter;  // -1 none
    };
    // A filter needs the switch on and a code that is a number from end to end: "12" gives 12,
    // while "*", "12a" and the empty code give none.
    for (const Case& c : {Case{true, "12", 12}, Case{true, "*", -1}, Case{true, "12a", -1}, Case{true, "", -1},
                          Case{false, "12", -1}}) {
        Branches.On = c.On;
        Branches.Code = QString::fromUtf8(c.Code);
        const auto filter = CreateBranchFilter(&Table);
        // A missing filter is turned into -1 so that both outcomes compare as numbers.
        EXPECT_EQ(filter ? filter->Code : -1, c.Filter) << c.Code << " " << c.On;
    }
    // These settings would give a filter, so the null table alone accounts for the missing one.
    Branches.On = true;
    Branches.Code = QStringLiteral("12");
    EXPECT_EQ(CreateBranchFilter(nullptr), nullptr);
}

}  // namespace
