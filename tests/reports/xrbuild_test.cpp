// Columns, grouping levels and total items over a real embedded Firebird
// source: cell texts from fields, formulas, value lists, keys and merged
// records; group breaks and their header and footer lines as they reach the
// record store; and every error the preparation raises.
#include "../platform/FbTestDatabase.h"
#include "ReportTestUtil.h"

#include "common/DatabaseConnectSave.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include <functional>

namespace {

// The fixture keeps the five rows of SRC open in one query. Column tests evaluate single cells
// with OneColumn and Cell; group tests hand the same query to XRGroupBuild. A test that changes
// the table has to close and reopen Source to work on the new rows.
class XRBuildTest : public ReportFixture {
protected:
    XRBuildTest()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE SRC (N INTEGER, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION, NAME VARCHAR(20), D DATE)");
        Db.Exec("INSERT INTO SRC VALUES (1, 'A', 1, 'один', '2024-01-05')");
        Db.Exec("INSERT INTO SRC VALUES (2, 'A', 2, 'два', NULL)");
        Db.Exec("INSERT INTO SRC VALUES (3, 'B', 3, NULL, '2024-02-01')");
        Db.Exec("INSERT INTO SRC VALUES (4, 'C', NULL, 'четыре', NULL)");
        Db.Exec("INSERT INTO SRC VALUES (5, 'C', 1.5, 'пять', NULL)");
        Source.DatabaseName = Db.Alias;
        // The order by N makes a row's position equal to N, which GoTo relies on. It also keeps
        // the records of one GRP together, as breaks are looked for record by record.
        Source.SetSQL("SELECT * FROM SRC ORDER BY N");
        Source.Open();
    }
    ~XRBuildTest() override
    {
        Source.Close();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    void GoTo(int n)
    {
        Source.First();
        Source.MoveBy(n - 1);
    }

    // The report's column of a one-column template set up by the function.
    TXRColumn& OneColumn(TXReport& report, const std::function<void(TXRColumn&)>& setUp)
    {
        TXRInfo info;
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QStringLiteral("ITEM1");
        setUp(*item->GetColumn());
        report.SetTemplate(info);
        // The description goes into the report's own template before Prepare receives it. The
        // value list has one pair per line, code and text parted by a tab, so a record with GRP =
        // 'B' decodes to 'Вторая'.
        TTblField* described = report.Template().TblInfo.Fields.Add();
        described->FieldName = described->Alias = QStringLiteral("GRP");
        described->ValueList = QStringLiteral("A\tПервая\r\nB\tВторая");
        TXRColumn& column = *report.Columns().GetItem(0);
        column.Prepare(report.Template(), &Source, QStringLiteral("SRC"));
        return column;
    }

    // The cell after the records were merged into one line.
    QString Cell(TXRColumn& column, std::initializer_list<int> rows, TXRLineCounter counter = {})
    {
        bool merge = false;
        for (int n : rows) {
            GoTo(n);
            column.Evaluate(counter);
            column.UpdateText(merge);
            merge = true;
        }
        return column.Cell.Text;
    }

    // The scope holds the address of rounding, so rounding is declared first: members are
    // destroyed in reverse order and the scope ends before the object it points to. Db outlives
    // Source in the same way.
    TRoundingOff rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    TFbTestDatabase Db;
    TQuery Source;
};

TEST_F(XRBuildTest, ColumnCells)
{
    struct TCase {
        const char* Name;
        std::function<void(TXRColumn&)> SetUp;
        std::initializer_list<int> Rows;
        TXRLineCounter Counter;
        const char* Text;
    };
    // Sum kind 0 adds numbers up over merged records, kind 1 does not: rows 1, 2 and 3 give 6 with
    // 0, but 3, the last row's amount, with 1.
    const auto field = [](const char* name, uint8_t sum = 1) {
        return [=](TXRColumn& c) {
            c.FieldName = QString::fromUtf8(name);
            c.SumKind = sum;
        };
    };
    const auto keyed = [](const char* name, const char* zero) {
        return [=](TXRColumn& c) {
            c.FieldName = QString::fromUtf8(name);
            c.Format = QStringLiteral("0.0");
            c.ZeroFormat = QString::fromUtf8(zero);
        };
    };
    // Both numbering cases start from the counter {7, 5}. Over the report the next number is 7 + 1
    // = 8; per table the second count is taken off, 7 - 5 + 1 = 3.
    const auto numbering = [](bool perTable) {
        return [=](TXRColumn& c) {
            c.SourceKind = 1;
            c.ValueType = xvtNumber;
            c.LineNumbers = true;
            c.NumberPerTable = perTable;
        };
    };
    // A null alone leaves the cell empty; among summed records it adds nothing, so rows 1, 4 and 2
    // give 1 + 2 = 3. Texts are not joined: the first value that is not null stays, so rows 3 and
    // 2 give the name of row 2.
    const TCase cases[] = {
        {"empty formats give the general form", field("AMOUNT"), {5}, {}, "1,5"},
        {"a null number is an empty cell", field("AMOUNT"), {4}, {}, ""},
        {"three records summed", field("AMOUNT", 0), {1, 2, 3}, {}, "6"},
        {"three records not summed", field("AMOUNT", 1), {1, 2, 3}, {}, "3"},
        {"a null among summed records", field("AMOUNT", 0), {1, 4, 2}, {}, "3"},
        {"a text keeps the first record's", field("NAME", 0), {1, 2}, {}, "один"},
        {"a text after a null takes the first value", field("NAME", 0), {3, 2}, {}, "два"},
        {"a date in the short form", field("D"), {1}, {}, "05.01.2024"},
        {"a null date", field("D"), {2}, {}, ""},
        {"formats with sections", keyed("AMOUNT", "\"нет\""), {3}, {}, "3,0"},
        {"a value list decodes", [](TXRColumn& c) { c.SourceKind = 3; c.FieldName = "GRP"; }, {3}, {}, "Вторая"},
        {"a formula over the fields",
         [](TXRColumn& c) {
             c.SourceKind = 1;
             c.ValueType = xvtNumber;
             c.Expression = "AMOUNT * 10";
         },
         {3}, {}, "30"},
        {"numbering over the report", numbering(false), {1}, {7, 5}, "8"},
        {"numbering per table", numbering(true), {1}, {7, 5}, "3"},
        {"a rounded number",
         [](TXRColumn& c) {
             c.FieldName = "AMOUNT";
             c.Round = true;
             c.Decimals = 0;
         },
         {5}, {}, "2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXReport report;
        TXRColumn& column = OneColumn(report, c.SetUp);
        EXPECT_EQ(Cell(column, c.Rows, c.Counter), QString::fromUtf8(c.Text));
    }
    EXPECT_TRUE(boxes.empty());
}

// A column key limits the column to records whose key field holds the key's value. Here the keys
// are added after Prepare and ask for GRP = 'B', which row 3 meets and row 1 does not.
TEST_F(XRBuildTest, ColumnKeysOfMultipliedColumns)
{
    struct TCase {
        const char* Field;
        const char* Zero;
        int Row;
        const char* Text;
    };
    const TCase cases[] = {
        {"AMOUNT", "\"нет\"", 3, "3,0"},  // key B matches
        {"AMOUNT", "\"нет\"", 1, "нет"},  // key differs: empty, shown as the zero text
        {"NAME", "", 1, ""},
        {"D", "", 1, ""},                 // an empty date
    };
    ASSERT_EQ(Source.FieldByName("D")->DataType(), ftDate);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        TXReport report;
        TXRColumn& column = OneColumn(report, [&](TXRColumn& col) {
            col.FieldName = QString::fromUtf8(c.Field);
            if (col.FieldName == "AMOUNT") {
                col.Format = "0.0";
                col.ZeroFormat = QString::fromUtf8(c.Zero);
            }
        });
        column.Keys.Add(new TXColumnKey("GRP", Source.FieldByName("GRP"), TMValue(QStringLiteral("B")), 0));
        EXPECT_EQ(Cell(column, {c.Row}), QString::fromUtf8(c.Text));
    }
    TXReport report;
    TXRColumn& column = OneColumn(report, [](TXRColumn& col) { col.FieldName = "AMOUNT"; });
    column.Keys.Add(new TXColumnKey("GRP", Source.FieldByName("GRP"), TMValue(QStringLiteral("B")), 1));
    // Row 3 does match B, so it is the key's last argument, 1, that blocks it. A blocked number
    // counts as zero, not as null: with empty formats it prints 0, where a null amount prints
    // nothing.
    EXPECT_EQ(Cell(column, {3}), "0") << "a key of a query without rows blocks every record";
}

// A report grouped by GRP with a footer line summing AMOUNT, built by the
// steps the report build takes; rows with a zero or null amount are refused.
class XRGroupBuild {
public:
    XRGroupBuild(XRBuildTest&, TQuery& source, const std::function<void(TXRGroup&, TXRTotalLine&)>& setUp)
        : m_source(source)
    {
        // The template gets two columns, one group and one footer line. setUp runs before
        // SetTemplate, so whatever a case changes or adds is already in the template the report
        // receives.
        TXRInfo info;
        for (const char* name : {"GRP", "AMOUNT"}) {
            TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
            item->Name = QString::fromUtf8(name);
            item->GetColumn()->FieldName = item->Name;
        }
        TXRGroup* group = info.Groups.AddGroup();
        group->Identifier = "GROUP1";
        group->Name = "Группа";
        group->Expression = "GRP";
        group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
        TXRTotalLine& line = *group->Lines.back();
        line.Identifier = "TLINE1";
        line.Name = "Итог группы";
        line.BandKind = 1;
        line.NoSeparators = false;
        line.TopLine = false;
        TXRTotalItem* sum = line.AddItem(info.Columns.GetItem(1), nullptr);
        sum->Identifier = "TITEM1";
        sum->Name = "Сумма";
        setUp(*group, line);
        Report.SetTemplate(info);
        Report.PreparePrint = [](TXReport&) { return true; };
    }

    // Run goes through the records by hand, then reads the record store back from its first line.
    // A data line becomes GRP=AMOUNT, a total line its identifier and cell texts, and a line that
    // starts a new page gets a leading ^.
    QStringList Run()
    {
        TXRGroup& group = *Report.Groups().GetItem(0);
        for (int i = 0; i < Report.Columns().Count(); ++i)
            Report.Columns().GetItem(i)->Prepare(Report.Template(), &m_source, "SRC");
        group.Prepare(Report.Template(), &m_source, "SRC");
        EXPECT_TRUE(Report.AddStart());
        bool written = false;
        bool opened = false;
        for (m_source.First(); !m_source.Eof(); m_source.Next()) {
            if (!opened) {
                group.Open(written);
                opened = true;
            } else if (group.IsBreak()) {
                // The old group is closed before the new one opens, so its footer precedes the
                // next header. The source already stands on the new group's first record, so the
                // footer must rest on what was gathered before: A's total of 3 is written when B
                // is reached.
                group.Close(written, false);
                group.Open(written);
            }
            const QVariant amount = m_source.FieldByName("AMOUNT")->Value();
            // A null or zero amount is refused: the record is still evaluated and passed to Step,
            // but gets no line in the store. Row 4 is such a record, so group C shows just C=1,5.
            const bool accepted = !amount.isNull() && amount.toDouble() != 0;
            for (int i = 0; i < Report.Columns().Count(); ++i) {
                Report.Columns().GetItem(i)->Evaluate(Report.Counter);
                Report.Columns().GetItem(i)->UpdateText(false);
            }
            // Step is called twice per record, with 0 before the data line is added and with 2
            // after it, for refused records as well.
            group.Step(accepted, 0);
            if (accepted) {
                Report.AddRecord();
                ++Report.Counter.Lines;
            }
            group.Step(accepted, 2);
        }
        // The last group has no following record to break on, so it is closed here. The true marks
        // the end of the report, which is what ReportEndTotals = false acts on.
        group.Close(written, true);
        Report.AddFinish();

        QStringList lines;
        Report.First();
        for (bool more = !Report.IsEmpty(); more; more = Report.MoveBy(1) == 1) {
            Report.ReadRecord();
            // Bit 11 of the line attributes marks the start of a new page; with NewPage it is set
            // on each group's first line.
            QString text = (Report.LineAttrs & (1u << 11)) ? QStringLiteral("^") : QString();
            if (TXRTotalLine* line = Report.CurrentTotalLine) {
                text += line->Identifier + u':';
                for (int i = 0; i < line->Count(); ++i)
                    text += (i ? QStringLiteral("|") : QString()) + line->GetItem(i)->Cell.Text;
            } else {
                text += Report.Columns().GetItem(0)->Cell.Text + u'=' + Report.Columns().GetItem(1)->Cell.Text;
            }
            lines << text;
        }
        return lines;
    }

    TXReport Report;

private:
    TQuery& m_source;
};

TEST_F(XRBuildTest, GroupsWriteTheirLines)
{
    struct TCase {
        const char* Name;
        std::function<void(TXRGroup&, TXRTotalLine&)> SetUp;
        QStringList Lines;
    };
    const QStringList data = {"A=1", "A=2", "TLINE1:3", "B=3", "TLINE1:3", "C=1,5", "TLINE1:1,5"};
    // One-line groups are judged by written lines: with OneLineTotals off, C loses its footer just
    // as B does, although it has two source records. The footer condition is tested per group, so
    // GRP = 'B' leaves a single footer.
    const TCase cases[] = {
        {"every footer printed", [](TXRGroup&, TXRTotalLine&) {}, data},
        {"no totals under one-line groups", [](TXRGroup&, TXRTotalLine& l) { l.OneLineTotals = false; },
         {"A=1", "A=2", "TLINE1:3", "B=3", "C=1,5"}},
        {"no totals at the end", [](TXRGroup&, TXRTotalLine& l) { l.ReportEndTotals = false; },
         {"A=1", "A=2", "TLINE1:3", "B=3", "TLINE1:3", "C=1,5"}},
        {"a false footer condition", [](TXRGroup& g, TXRTotalLine&) { g.TotalsCondition = "GRP = 'B'"; },
         {"A=1", "A=2", "B=3", "TLINE1:3", "C=1,5"}},
        {"a false header condition writes no header",
         [](TXRGroup& g, TXRTotalLine&) {
             g.HeaderCondition = "GRP = 'C'";
             g.Lines.insert(g.Lines.begin(), std::make_unique<TXRTotalLine>(&g));
             TXRTotalLine& head = *g.Lines.front();
             head.Identifier = "TLINE2";
             head.BandKind = 0;
             TXRTotalItem* item = head.AddItem(nullptr, nullptr);
             item->FirstCellName = item->LastCellName = "GRP";
             // Source 1 takes the value from Expression. Method 1 accepts a text here, whereas
             // method 0 sums and refuses one, as PreparationErrors shows.
             item->Source = 1;
             item->Method = 1;
             item->Expression = "'Группа ' + GRP";
         },
         {"A=1", "A=2", "TLINE1:3", "B=3", "TLINE1:3", "TLINE2:Группа C", "C=1,5", "TLINE1:1,5"}},
        {"a new page per group", [](TXRGroup& g, TXRTotalLine&) { g.NewPage = true; },
         {"^A=1", "A=2", "TLINE1:3", "^B=3", "TLINE1:3", "^C=1,5", "TLINE1:1,5"}},
        {"kind 4 over the level's totals",
         [](TXRGroup&, TXRTotalLine& l) {
             // This item is worked out from a finished total of its own line: TLINE1.TITEM1 is 3
             // for A, giving 30, and 1.5 for C, giving 15. It comes out first although it was
             // added second.
             TXRTotalItem* item = l.AddItem(nullptr, nullptr);
             item->FirstCellName = item->LastCellName = "GRP";
             item->Identifier = "TITEM2";
             item->Source = 1;
             item->Method = 4;
             item->Expression = "TLINE1.TITEM1 * 10";
         },
         {"A=1", "A=2", "TLINE1:30|3", "B=3", "TLINE1:30|3", "C=1,5", "TLINE1:15|1,5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        XRGroupBuild build(*this, Source, c.SetUp);
        EXPECT_EQ(build.Run(), c.Lines);
    }
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].Text.toStdString());
}

TEST_F(XRBuildTest, EmptyAndAllZeroGroups)
{
    // Group C refuses its null amount and holds 1.5; make every C amount refused.
    Db.Exec("UPDATE SRC SET AMOUNT = 0 WHERE GRP = 'C'");
    Source.Close();
    Source.Open();
    struct TCase {
        const char* Name;
        std::function<void(TXRGroup&, TXRTotalLine&)> SetUp;
        QStringList Lines;
    };
    // C still opens and closes as a group but writes no data line, and its footer shows 0. Either
    // switch alone removes that footer, while A and B, whose sums are not zero, keep theirs.
    const TCase cases[] = {
        {"an empty group keeps its footer", [](TXRGroup&, TXRTotalLine&) {},
         {"A=1", "A=2", "TLINE1:3", "B=3", "TLINE1:3", "TLINE1:0"}},
        {"no totals under an empty group", [](TXRGroup&, TXRTotalLine& l) { l.EmptyGroupTotals = false; },
         {"A=1", "A=2", "TLINE1:3", "B=3", "TLINE1:3"}},
        {"no totals when all sums are zero", [](TXRGroup&, TXRTotalLine& l) { l.ZeroTotals = false; },
         {"A=1", "A=2", "TLINE1:3", "B=3", "TLINE1:3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        XRGroupBuild build(*this, Source, c.SetUp);
        EXPECT_EQ(build.Run(), c.Lines);
    }
}

TEST_F(XRBuildTest, PreparationErrors)
{
    struct TCase {
        const char* Name;
        std::function<void(TXReport&)> Prepare;
        int Ident;
        const char* Part;
    };
    // setUp is copied into the returned function, which runs later in the loop, when the parameter
    // itself is gone.
    const auto column = [this](std::function<void(TXRColumn&)> setUp) {
        return [this, setUp](TXReport& report) { OneColumn(report, setUp); };
    };
    const auto group = [this](std::function<void(TXRGroup&, TXRTotalLine&)> setUp) {
        return [this, setUp](TXReport&) {
            XRGroupBuild build(*this, Source, setUp);
            build.Run();
        };
    };
    const TCase cases[] = {
        {"a field the source lacks", column([](TXRColumn& c) { c.FieldName = "NOPE"; }), 13015, "'NOPE'"},
        {"a formula that does not parse",
         column([](TXRColumn& c) {
             c.SourceKind = 1;
             c.Expression = "AMOUNT +";
         }),
         15032, "'AMOUNT +'"},
        {"a summing item that is not a number",
         group([](TXRGroup&, TXRTotalLine& l) {
             // Method 0 has to sum the text field GRP, which cannot be done. The message names the
             // item, its line and its group on three lines, using the names given here and in
             // XRGroupBuild.
             TXRTotalItem* item = l.AddItem(nullptr, nullptr);
             item->Name = "Текст";
             item->FirstCellName = item->LastCellName = "GRP";
             item->Source = 1;
             item->Method = 0;
             item->Expression = "GRP";
         }),
         13014, "Элемент: 'Текст'\nПолоса: 'Итог группы'\nГруппа: 'Группа'"},
        {"a condition that is not logical", group([](TXRGroup& g, TXRTotalLine&) { g.TotalsCondition = "AMOUNT"; }),
         15034, "'AMOUNT'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXReport report;
        try {
            c.Prepare(report);
            ADD_FAILURE() << "no error";
        } catch (const EXReportError& e) {
            EXPECT_EQ(e.Ident(), c.Ident);
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Part))) << e.Message().toStdString();
        }
    }
}

}  // namespace
