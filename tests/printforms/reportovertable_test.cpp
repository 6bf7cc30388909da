// A report template printed over a table form's table on a real embedded
// Firebird: the rows the printed report holds when the table's user filter
// is kept, lifted or the question cancelled, when the template's order goes
// against the key restriction, when the table's own filters (with a
// parameter and the window's MAIN qualifier) are in force, and the branch
// filter carried into the report's conditions.
#include "../database/CheckedLogonUsers.h"
#include "../database/TestXTable.h"
#include "../reports/ReportBuildFixture.h"

#include "admin/BranchData.h"
#include "common/Service.h"
#include "filters/CondGroup.h"
#include "printforms/ReportOverTable.h"
#include "tables/BranchStamp.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

namespace {

// The data set wants a key: N, with its index.
void AddKey(TTblInfo& info)
{
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_") + info.TableName;
    key->KeyFields = QStringLiteral("N");
    key->Primary = key->Unique = true;
}

int g_filterAnswer = 0;
int g_filterAsked = 0;

int AnswerFilter()
{
    ++g_filterAsked;
    return g_filterAnswer;
}

class TBranches : public ITableFormBranches {
public:
    QString Code = QStringLiteral("2");
    bool Enabled() override { return true; }
    QString CurrentBranchCode() override { return Code; }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
};

// The printed report's N column, and how often it was printed.
class TPrintCapture : public IReportPrintDialog {
public:
    QStringList Numbers;
    QStringList MacroTexts;
    int Shown = 0;
    uint8_t Show(TXReport& report, QObject*, uint8_t) override
    {
        ++Shown;
        MacroTexts = report.MacroTexts();
        Numbers.clear();
        if (report.IsEmpty())
            return 2;
        report.First();
        for (bool more = true; more; more = report.MoveBy(1) == 1) {
            report.ReadRecord();
            // The whole report's sum closes the records: its N is empty.
            const QString number = report.Columns().GetItem(1)->Cell.Text;
            if (!report.CurrentTotalLine && !number.isEmpty())
                Numbers << number;
        }
        return 2;
    }
};

class ReportOverTableTest : public ReportBuildFixture {
protected:
    TTblInfo Info;
    TXTable Table;
    TPrintCapture Printed;
    TServiceScope<IReportPrintDialog> printScope{&Printed};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TTestRecordServices recordServices;

    ReportOverTableTest()
    {
        EXPECT_TRUE(GlobalTblMan().FillTblInfo(QStringLiteral("SALES"), Info, 0));
        AddKey(Info);
        Table.SetTblInfo(&Info);
        Table.Open();
        g_filterAnswer = 0;
        g_filterAsked = 0;
        SetReportFilterQuestion(&AnswerFilter);
    }
    ~ReportOverTableTest() override { SetReportFilterQuestion(nullptr); }

    // The template over SALES; no index covers the order "GRP;N", so the
    // report is read from its own source with the table's filters carried
    // over. The order "N" has the key's index: the table itself is walked.
    void Print(const QString& order = QStringLiteral("GRP;N"))
    {
        TXRInfo info;
        SalesTemplate(info, [&](TXRInfo& i) { i.SortFields = order; });
        TXReport report;
        report.SetTemplate(info);
        report.OutputFormat = 0;
        report.AddRef();  // the print lets the report go once
        PrintReportOverTable(&Table, report);
    }

    void FilterGroupOnGrp(const char* value)
    {
        TCondItem* item = Table.FilterGroup.Add();
        item->FieldNames = QStringLiteral("GRP");
        item->Operator = coEqual;
        item->Values.SetFromText(QString::fromUtf8(value), true);
    }
};

TEST_F(ReportOverTableTest, WithoutFiltersEveryRowInTheTemplatesOrder)
{
    Print();
    EXPECT_EQ(Printed.Shown, 1);
    EXPECT_EQ(Printed.Numbers, (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(g_filterAsked, 0);
    // Without an order, or with one an index covers, the table itself is walked.
    for (const QString& order : {QString(), QStringLiteral("N")}) {
        Printed.Numbers.clear();
        Print(order);
        EXPECT_EQ(Printed.Numbers, (QStringList{"1", "2", "3", "4", "5"})) << order.toStdString();
    }
}

TEST_F(ReportOverTableTest, TheUserFilterKeptLiftedOrTheQuestionCancelled)
{
    FilterGroupOnGrp("A");
    ASSERT_TRUE(Table.FilterGroup.HasConditions());
    struct Case {
        int Answer;
        int Shown;
        QStringList Numbers;
    };
    for (const Case& c : {Case{0, 1, {"1", "2"}}, Case{1, 1, {"1", "2", "3", "4", "5"}}, Case{-1, 0, {}}}) {
        Printed.Shown = 0;
        Printed.Numbers.clear();
        g_filterAnswer = c.Answer;
        g_filterAsked = 0;
        Print();
        EXPECT_EQ(g_filterAsked, 1) << c.Answer;
        EXPECT_EQ(Printed.Shown, c.Shown) << c.Answer;
        EXPECT_EQ(Printed.Numbers, c.Numbers) << c.Answer;
    }
}

TEST_F(ReportOverTableTest, AnOrderAgainstTheKeyRestrictionPrintsTheRestrictedRows)
{
    Table.Restriction.KeyFields[0] = QStringLiteral("GRP");
    Table.Restriction.KeyVals[0] = QStringLiteral("B");
    Table.Restriction.UpdateCounts();
    Table.SetRestriction(nullptr);
    // N has its index, but stands where the restriction's GRP does.
    Print(QStringLiteral("N"));
    EXPECT_EQ(Printed.Numbers, (QStringList{"3", "4"}));
}

TEST_F(ReportOverTableTest, TheTablesOwnFiltersApplyToThePrintedRows)
{
    // As the window writes them: the table named MAIN, a value bound late.
    TServFilter* low = Table.ServFilters.Add(QStringLiteral("MAIN.N >= :LOW_N"));
    low->OnBeforeQuery = [](TQuery* query) { query->ParamByName(QStringLiteral("LOW_N"))->SetValue(2); };
    Table.ServFilters.Add(QStringLiteral("main.NAME <> 'MAIN.три' AND MAIN.NAME <> 'три'"));
    TServFilter* off = Table.ServFilters.Add(QStringLiteral("N = 5"));
    off->Active = false;
    Print();
    EXPECT_EQ(Printed.Numbers, (QStringList{"2", "5"}));

    // Together with the key restriction.
    Table.Restriction.KeyFields[0] = QStringLiteral("GRP");
    Table.Restriction.KeyVals[0] = QStringLiteral("A");
    Table.Restriction.UpdateCounts();
    Table.SetRestriction(nullptr);
    Print();
    EXPECT_EQ(Printed.Numbers, QStringList{"2"});
}

// An engine template takes the current row's texts for its parameters named
// like the table's fields, and does not ask them.
TEST_F(ReportOverTableTest, AnEngineTemplateTakesTheRowsValuesForItsParameters)
{
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) {
        i.TemplateKind = 3;
        TXRParam* name = i.Params.AddParam();
        name->Name = QStringLiteral("NAME");
        TXRParam* other = i.Params.AddParam();
        other->Name = QStringLiteral("ПЕРИОД");
        other->Value = QStringLiteral("2024");
    });
    TXReport report;
    report.SetTemplate(info);
    Table.First();
    Table.Next();
    try {
        PrintReportOverTable(&Table, report);
    } catch (const std::exception&) {
        // No report engine in the tests: its build refuses after the parameters.
    }
    const TXRParams& params = report.Template().Params;
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.GetItem(0)->Value, "два");
    EXPECT_FALSE(params.GetItem(0)->Visible);
    EXPECT_EQ(params.GetItem(1)->Value, "2024");
    EXPECT_TRUE(params.GetItem(1)->Visible);
    EXPECT_EQ(g_filterAsked, 0);
}

// SALES with a branch column, described in a second catalogue file.
class ReportOverBranchTableTest : public ReportOverTableTest {
protected:
    TBranches Branches;
    TServiceScope<ITableFormBranches> branchScope{&Branches};

    ReportOverBranchTableTest()
    {
        Db.Exec("CREATE TABLE BSALES (N INTEGER, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION, NAME VARCHAR(20), "
                "X_BRANCH_OFFICE INTEGER)");
        Db.Exec("INSERT INTO BSALES VALUES (1, 'A', 1, 'один', 1)");
        Db.Exec("INSERT INTO BSALES VALUES (2, 'A', 2, 'два', 2)");
        Db.Exec("INSERT INTO BSALES VALUES (3, 'B', 3, 'три', 2)");
        TTblInfo branches;
        DescribeTable(branches, "BSALES", "BSALES", Db.Alias, stInterbase,
                      {{"N", 0}, {"GRP", 1}, {"AMOUNT", 0}, {"NAME", 1}, {"X_BRANCH_OFFICE", 0}});
        const QString file = Path("TBLMAN2.DAT");
        TConfigBase base;
        EXPECT_TRUE(base.Create(file, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(40);
        branches.WriteParts(base, -1, false);
        base.Close();
        GlobalTblMan().SetDatFiles({{Path("TBLMAN.DAT"), 50}, {file, 40}});
        GlobalTblMan().LoadCatalog();
        Table.Close();
        Info.Clear();
        EXPECT_TRUE(GlobalTblMan().FillTblInfo(QStringLiteral("BSALES"), Info, 0));
        AddKey(Info);
        Table.SetTblInfo(&Info);
        Table.Open();
    }
    void PrintBranches()
    {
        TXRInfo info;
        SalesTemplate(info, [](TXRInfo& i) {
            i.TableAlias = QStringLiteral("BSALES");
            i.SortFields = QStringLiteral("GRP;N");
        });
        TXReport report;
        report.SetTemplate(info);
        report.OutputFormat = 0;
        report.AddRef();
        PrintReportOverTable(&Table, report);
    }
};

TEST_F(ReportOverBranchTableTest, TheWorkingBranchLimitsTheRowsAndNamesItsCondition)
{
    PrintBranches();
    EXPECT_EQ(Printed.Numbers, (QStringList{"2", "3"}));
    ASSERT_EQ(Printed.MacroTexts.size(), 1);
    EXPECT_TRUE(Printed.MacroTexts[0].contains(QStringLiteral("X_BRANCH_OFFICE"))) << Printed.MacroTexts[0].toStdString();
    // Every branch: no filter, every row.
    Branches.Code = QStringLiteral("*");
    PrintBranches();
    EXPECT_EQ(Printed.Numbers.size(), 3);
    EXPECT_TRUE(Printed.MacroTexts.isEmpty());
}

}  // namespace
