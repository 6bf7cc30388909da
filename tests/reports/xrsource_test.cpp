// The report's source: the SELECT over the template's table with the
// filters' and the caller's conditions and the template's sort, and the
// filters split between SQL and the report's own record test.
#include "ReportBuildFixture.h"

#include "queries/QueryInfo.h"

namespace {

class XRSourceTest : public ReportBuildFixture {
protected:
    // Returns the SELECT as text for comparison. Each call puts a new template into the shared
    // report, so cases run in a loop don't see the table or sort of the one before.
    QString Select(const QString& tableAlias, const QString& sort, TCodeFilters* filters = nullptr,
                   const QString& condition = QString())
    {
        TXRInfo info;
        info.SourceKind = 0;
        info.TableAlias = tableAlias;
        info.SortFields = sort;
        report.SetTemplate(info);
        return report.SourceSelectText(condition, filters);
    }
    TXReport report;
};

// The sort list is split at semicolons, and a tilde before a name turns ASC into DESC: "A;~B"
// becomes A ASC, then B DESC. Blanks around the names are dropped, and a list with nothing else in
// it leaves out ORDER BY. The table is given by alias, while the expected text carries what the
// alias stands for, such as a quoted file name for DESK.
TEST_F(XRSourceTest, SelectTexts)
{
    struct TCase {
        const char* Name;
        const char* Table;
        const char* Sort;
        const char* Condition;
        QString Text;
    };
    const TCase cases[] = {
        {"the sort example", "DESK", "A;~B", "", "SELECT * FROM \n\"goods.DB\"\n ORDER BY \nA ASC\n,\nB DESC"},
        {"no filters nor condition: no WHERE", "SALES", "", "", "SELECT * FROM \nSALES"},
        {"a blank sort list", "SALES", " ; ", "", "SELECT * FROM \nSALES"},
        {"dBase file name", "XBASE", "", "", "SELECT * FROM \n\"clients.DBF\""},
        {"the caller's condition in parentheses", "SALES", "~N", "N > 2",
         "SELECT * FROM \nSALES\nWHERE (N > 2)\n ORDER BY \nN DESC"},
        {"names that keep their case are quoted", "ODD", "Id", "", "SELECT * FROM \n\"Sales 2024\"\n ORDER BY \n\"Id\" ASC"},
        {"sort names by alias, any case", "SALES", "grp; ~ amount", "",
         "SELECT * FROM \nSALES\n ORDER BY \nGRP ASC\n,\nAMOUNT DESC"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Select(c.Table, c.Sort, nullptr, c.Condition), c.Text);
    }
}

// The sort list ends up inside the statement, so each name has to match a field of the table. It
// is cut at semicolons first, which is why the pasted DROP TABLE arrives as a name of its own and
// is looked up like the others.
TEST_F(XRSourceTest, SortNamesMustBeFieldsOfTheTable)
{
    // A pasted statement is refused by name before anything runs.
    for (const char* sort : {"N;NAME; DROP TABLE SALES", "N; 1=1 --", "UNKNOWN"}) {
        SCOPED_TRACE(sort);
        try {
            Select("SALES", sort);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Поле сортировки '"))) << e.Message().toStdString();
        }
    }
    // Opened, the error is shown for the table and nothing opens.
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) { i.SortFields = QStringLiteral("N;X Y"); });
    report.SetTemplate(info);
    QString alias = QStringLiteral("before");
    // OpenSource, unlike SourceSelectText, keeps the exception in: it returns null, leaves the
    // caller's alias as it was and reports in a message box.
    EXPECT_EQ(report.OpenSource(alias, QString(), nullptr), nullptr);
    EXPECT_EQ(alias, "before");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Менеджер таблиц");
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("Поле сортировки 'X Y'")));
}

TEST_F(XRSourceTest, OpenedSourceTakesTheTablesAlias)
{
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) { i.SortFields = QStringLiteral("~N"); });
    report.SetTemplate(info);
    QString alias;
    // The alias is an output, filled in when the source opens. The condition keeps 1 to 3 and the
    // tilde reverses them, so the order read shows that both reached the query.
    std::unique_ptr<TDataSet> source = report.OpenSource(alias, QStringLiteral("N < 4"), nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(alias, "SALES");
    QStringList seen;
    for (source->First(); !source->Eof(); source->Next())
        seen << source->FieldByName("N")->AsString();
    EXPECT_EQ(seen, QStringList({"3", "2", "1"}));
}

// Filters named so that the map's name order is the order written here.
TCodeFilters& Filters(TCodeFilters& map, std::initializer_list<std::pair<const char*, TTestFilter*>> list)
{
    for (const auto& [name, filter] : list)
        map.Add(QString::fromUtf8(name), filter);
    return map;
}

// The second argument of TTestFilter decides where a filter goes: 0 into the SQL condition only, 1
// into the condition and the report's copies, 2 into the copies only. Each SQL text gets its own
// parentheses before the AND, so an OR inside one filter cannot spill over into the next.
TEST_F(XRSourceTest, FiltersSplitBetweenSqlAndTheReport)
{
    struct TCase {
        const char* Name;
        std::function<void(TCodeFilters&)> SetUp;
        QString Condition;
        QStringList Copied;
    };
    const TCase cases[] = {
        {"two SQL filters",
         [](TCodeFilters& m) { Filters(m, {{"a", new TTestFilter("N > 1", 0)}, {"b", new TTestFilter("N < 5", 0)}}); },
         "(N > 1) AND (N < 5)", {}},
        {"a partly SQL one: condition and copy",
         [](TCodeFilters& m) { Filters(m, {{"a", new TTestFilter("N > 1", 1)}}); }, "(N > 1)", {"a"}},
        {"a none one: copy only", [](TCodeFilters& m) { Filters(m, {{"a", new TTestFilter("N > 1", 2)}}); }, "",
         {"a"}},
        {"switched off and kept out of reports",
         [](TCodeFilters& m) {
             // With 1 this filter would otherwise show up in both the condition and the copies,
             // and b with 2 in the copies, so two empty results mean that both were passed over.
             auto* off = new TTestFilter("N > 1", 1);
             off->Enabled = false;
             Filters(m, {{"a", off}, {"b", new TTestFilter("N > 2", 2, -1, false, 2)}});
         },
         "", {}},
        {"an empty SQL text adds nothing",
         [](TCodeFilters& m) { Filters(m, {{"a", new TTestFilter("", 0)}, {"b", new TTestFilter("N = 2", 0)}}); },
         "(N = 2)", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new report for each case, because copies stay in it: two cases copy a filter named a,
        // and the second would be refused as a duplicate.
        TXReport built;
        TCodeFilters map;
        c.SetUp(map);
        EXPECT_EQ(built.BuildFilterCondition(&map, nullptr), c.Condition);
        QStringList copied;
        for (const auto& [name, filter] : built.Filters())
            copied << name;
        EXPECT_EQ(copied, c.Copied);
        EXPECT_TRUE(built.MacroTexts().isEmpty());
    }
    // The filters go into the WHERE of the table's SELECT, the caller's
    // condition after them.
    TCodeFilters map;
    Filters(map, {{"a", new TTestFilter("N > 1", 0)}, {"b", new TTestFilter("GRP = 'A'", 1)}});
    EXPECT_EQ(Select("SALES", "", &map, "N < 9"),
              "SELECT * FROM \nSALES\nWHERE (N > 1) AND (GRP = 'A') AND (N < 9)");
}

TEST_F(XRSourceTest, QueryMacroTextsAndTheTableAlias)
{
    TQueryInfo noMacros;
    TQueryInfo twoMacros;
    twoMacros.MacroParams.Add();
    twoMacros.MacroParams.Add();

    // Without a macro parameter every active filter is copied, no condition.
    {
        TXReport built;
        TCodeFilters map;
        Filters(map, {{"a", new TTestFilter("N > 1", 0)}, {"b", new TTestFilter("N < 5", 2)}});
        // Without macros the query has nowhere to take a condition, so even the filter with 0 is
        // left to the report's own test.
        EXPECT_EQ(built.BuildFilterCondition(&map, &noMacros), QString());
        EXPECT_EQ(built.Filters().Count(), 2);
        EXPECT_TRUE(built.MacroTexts().isEmpty());
    }
    // With macros the texts are filled once, on the first call that finds
    // them empty; "TblAlias" names the table.
    TXRInfo info;
    TXRParam* alias = info.Params.AddParam();
    alias->Name = QStringLiteral("TblAlias");
    alias->Value = QStringLiteral("T1");
    TXReport built;
    built.SetTemplate(info);
    TCodeFilters map;
    auto* filter = new TTestFilter("T1.N > 1", 0);
    Filters(map, {{"a", filter}});
    EXPECT_EQ(built.BuildFilterCondition(&map, &twoMacros), "(T1.N > 1)");
    EXPECT_EQ(filter->AskedAlias, "T1");
    // One text per macro parameter, each holding the whole condition in parentheses after an AND,
    // so that it can follow a condition already in the query.
    EXPECT_EQ(built.MacroTexts(), QStringList({" AND ((T1.N > 1)) ", " AND ((T1.N > 1)) "}));
    TCodeFilters other;
    Filters(other, {{"b", new TTestFilter("N = 7", 0)}});
    EXPECT_EQ(built.BuildFilterCondition(&other, &twoMacros), "(N = 7)");
    EXPECT_EQ(built.MacroTexts(), QStringList({" AND ((T1.N > 1)) ", " AND ((T1.N > 1)) "}));
    // No filters: empty texts.
    TXReport plain;
    EXPECT_EQ(plain.BuildFilterCondition(nullptr, &twoMacros), QString());
    // A null map still gives one entry per macro parameter, not an empty list.
    EXPECT_EQ(plain.MacroTexts(), QStringList({QString(), QString()}));
}

TEST_F(XRSourceTest, ACopyUnderANameTheReportHoldsIsRefused)
{
    TXReport built;
    built.Filters().Add(QStringLiteral("a"), new TTestFilter("", 2));
    TCodeFilters map;
    Filters(map, {{"a", new TTestFilter("N > 1", 1)}});
    try {
        // The 1 asks for a copy, and the name is taken. The exception must leave the report's own
        // filter in place, hence the count of 1 below.
        built.BuildFilterCondition(&map, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Фильтр с именем 'a' уже существует");
    }
    EXPECT_EQ(built.Filters().Count(), 1);
}

}  // namespace
