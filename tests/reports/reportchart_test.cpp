// Charts without a window: numbers from cell texts, the series list and its
// checks, an ordinary chart over a report built on Firebird, Gantt bars and
// their refusals, the date labels, and a table's settings in "CONFIG.DAT".
#include "ReportBuildFixture.h"

#include "reports/ReportChart.h"

namespace {

// A plain alias of the build fixture. Tests that need a built report or the sales template use it;
// the tests under the bare ReportChart name run on data made in place.
class ReportChartTest : public ReportBuildFixture {};

// Each row is a cell text, the decimal separator in force, the number expected and whether the
// text reads at all. Blanks, letters and foreign points are dropped before reading, so "1 234,50"
// becomes 1234.5. A text with no digits left counts as a good 0, while "1,2,3" keeps two
// separators too many and gives 0 with a failed flag.
TEST(ReportChart, NumbersFromCellTexts)
{
    struct TCase {
        const char* Text;
        QChar Separator;
        float Value;
        bool Ok;
    };
    const TCase cases[] = {
        {"1 234,50", u',', 1234.5f, true},
        {"1\u00A0234,50 руб.", u',', 1234.5f, true},
        {"-5", u',', -5.0f, true},         // a negative cell charts negative
        {"- 12,5", u',', -12.5f, true},
        {"10-15", u',', 1015.0f, true},    // a dash inside is no sign
        {"12.5", u'.', 12.5f, true},
        {"12.5", u',', 125.0f, true},      // the point is dropped with a comma separator
        {"", u',', 0.0f, true},
        {"нет", u',', 0.0f, true},
        {"1,2,3", u',', 0.0f, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails
        // the row.
        bool ok = !c.Ok;
        EXPECT_FLOAT_EQ(ParseChartNumber(QString::fromUtf8(c.Text), c.Separator, &ok), c.Value);
        EXPECT_EQ(ok, c.Ok);
    }
}

// One list runs through all the rows, so a refused column must leave it exactly as the earlier
// rows made it. An ordinary chart takes numeric columns; a Gantt chart takes dates as well, and
// text is refused by both, each with its own message.
TEST(ReportChart, SeriesListChecksAndKeepsColumnsBesideLines)
{
    const std::vector<int> types = {0, 1, 2};  // number, text, date
    // Gives -1 outside the three columns. The row with column -1 still has to get the "no column"
    // message, not the one about a wrong type.
    const TChartValueTypes typeOf = [&](int c) { return c >= 0 && c < 3 ? types[size_t(c)] : -1; };
    struct TCase {
        int Column;
        int Type;
        const char* Refusal;  // none: accepted
    };
    const TCase cases[] = {
        {0, kChartOrdinary, nullptr},
        {1, kChartOrdinary, "Вы задали для оси Y колонку не числового типа"},
        {2, kChartOrdinary, "Вы задали для оси Y колонку не числового типа"},
        {-1, kChartOrdinary, "Не указана колонка для включения в список"},
        {0, kChartGantt, nullptr},
        {2, kChartGantt, nullptr},
        {1, kChartGantt, "Колонка может быть числового типа или типа дата"},
    };
    TChartSeriesList list;
    int accepted = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column * 10 + c.Type);
        try {
            SeriesListAdd(typeOf, list, c.Column, QStringLiteral("Колонка %1").arg(c.Column), QString(), c.Type);
            // Reached only when nothing was thrown, so a row that expects a refusal fails here.
            EXPECT_EQ(c.Refusal, nullptr);
            ++accepted;
        } catch (const Exception& e) {
            ASSERT_NE(c.Refusal, nullptr);
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Refusal));
        }
        // Captions and column numbers are parallel lists; both must grow together on success and
        // stay put on a refusal.
        EXPECT_EQ(list.Count(), accepted);
        EXPECT_EQ(list.Columns.size(), accepted);
    }
    // Column 0 is there twice, once from the ordinary row and once from the Gantt row: adding does
    // not look for duplicates.
    EXPECT_EQ(list.Columns, (QList<int32_t>{0, 0, 2}));
    // The check mark belongs to the position, not to the column number: unchecking the second line
    // of {0, 0, 2} still leaves the first 0, giving {0, 2}.
    list.Checked[1] = false;
    EXPECT_EQ(list.CheckedColumns(), (QList<int32_t>{0, 2}));
    // Deleting goes by position too and must take the caption and the column out together, or
    // later lines would point at the wrong columns.
    SeriesListDelete(list, 0);
    EXPECT_EQ(list.Columns, (QList<int32_t>{0, 2}));
    EXPECT_EQ(list.Lines, (QStringList{"Колонка 0", "Колонка 2"}));
    try {
        // With no line selected the index is -1, which is refused with a message instead of being
        // ignored.
        SeriesListDelete(list, -1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не указана серия для удаления из списка"));
    }
    SeriesListClear(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Columns.isEmpty());
    EXPECT_EQ(ChartTypeLabels(kChartGantt).X, QStringLiteral("Колонка с работами"));
    EXPECT_EQ(ChartTypeLabels(kChartOrdinary).Series, QStringLiteral("Список серий графика\n(колонок для сравнения)"));
}

TEST(ReportChart, StoredSeriesComeBackChecked)
{
    TChartSeriesList list;
    // Assign gets captions and column numbers but no check marks, so every restored line starts
    // checked. The numbers may have gaps, as 0, 2, 5 do here.
    list.Assign({"a", "b", "c"}, {0, 2, 5});
    EXPECT_EQ(list.Checked, (QList<bool>{true, true, true}));
    EXPECT_EQ(list.CheckedColumns(), (QList<int32_t>{0, 2, 5}));
}

// Records given as rows of texts; column names "K0", "K1", ...
class TRowRecords : public IChartRecords {
public:
    explicit TRowRecords(std::vector<QStringList> rows) : m_rows(std::move(rows)) {}
    // Puts the cursor back on the first row, so the records can be walked more than once; with no
    // rows it returns false and leaves the cursor alone.
    bool First() override { return !m_rows.empty() && (m_at = 0, true); }
    // Steps first and tests afterwards. Once it returns false the cursor is past the last row, and
    // Text must not be called until First succeeds again.
    bool Next() override { return ++m_at < m_rows.size(); }
    // A column the row does not have reads as an empty text, but the row itself is not checked.
    QString Text(int column) override { return m_rows[m_at].value(column); }
    QString ColumnName(int column) override { return QStringLiteral("K%1").arg(column); }

private:
    std::vector<QStringList> m_rows;
    size_t m_at = 0;
};

TEST(ReportChart, GanttBarsStackAfterTheirStart)
{
    // Column 0 names the work, column 1 holds its start and the others hold lengths in days. The
    // three rows cover a good record, one without a start and one with a length that does not
    // read.
    TRowRecords records({{"Проект", "01.03.2024", "3", "2"},
                         {"Без начала", "", "4", "4"},
                         {"Монтаж", "08.03.2024", "5", "x1,2,3"}});
    const TChartData data = BuildGanttChart(records, 0, {1, 2, 3}, {"Заголовок", "Подвал", "Слева", "Справа"}, u',');
    ASSERT_EQ(data.SeriesCount(), 3);
    ASSERT_EQ(data.PointCount(), 2);  // the record without a start is left out
    // The first series holds the days from the earliest start, 1 March, so 8 March becomes 7.
    // Stacked and hidden, it pushes the visible bars to their place.
    EXPECT_EQ(data.Values[0], (std::vector<float>{0, 7}));
    EXPECT_EQ(data.Values[1], (std::vector<float>{3, 5}));
    // "x1,2,3" does not read, so its length counts as 0 and the record keeps its bar; the text
    // goes into the warning checked below.
    EXPECT_EQ(data.Values[2], (std::vector<float>{2, 0}));
    EXPECT_EQ(data.PointLegends, (QStringList{"Проект", "Монтаж"}));
    EXPECT_EQ(data.SeriesLegends, (QStringList{"K1", "K2", "K3"}));
    EXPECT_TRUE(data.FirstSeriesHidden);
    EXPECT_TRUE(data.Stacked);
    // Turned for the horizontal bars.
    EXPECT_EQ(data.Titles[ctTop], QStringLiteral("Справа"));
    // The titles were given in the order caption, bottom, left, right. The left one ends up at the
    // bottom, the bottom one on the left and the caption on the right.
    EXPECT_EQ(data.Titles[ctBottom], QStringLiteral("Слева"));
    EXPECT_EQ(data.Titles[ctLeft], QStringLiteral("Подвал"));
    EXPECT_EQ(data.Titles[ctRight], QStringLiteral("Заголовок"));
    // The first work ends at 1 + 3 + 2 = 6 March, the second at 8 + 5 + 0 = 13 March. The later
    // end counts, and from 1 to 13 March there are 12 days.
    EXPECT_EQ(data.Latest - data.Earliest, 12.0);
    // Labels go every seven days up to the latest end: 1 and 8 March fit, 15 March is already past
    // the 13th.
    EXPECT_EQ(data.DateLabels, (QStringList{"01.03.24", "08.03"}));
    // One message for the chart, however many texts do not read.
    EXPECT_EQ(data.Warning, QStringLiteral("'x1,2,3' не является правильным числом"));
}

TEST(ReportChart, GanttRefusals)
{
    {
        // No series columns are passed, so the chart is refused for that reason, whatever the
        // records hold.
        TRowRecords none({{"a", "", "1"}, {"b", " ", "2"}});
        try {
            BuildGanttChart(none, 0, {}, {}, u',');
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Не выбрано ни одной серии. Диаграмму Ганта пострить не возможно"));
        }
    }
    {
        // Records without a start are normally just left out; when that leaves none, the chart is
        // refused and the message names the start column.
        TRowRecords empty({{"a", "", "1"}, {"b", "", "2"}});
        try {
            BuildGanttChart(empty, 0, {1, 2}, {}, u',');
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Во всех строках колонки 'K1' содержатся пустые значения.\n"
                                     "Диаграмма не может быть построена"));
        }
    }
    {
        // A start that is filled in but is no date stops the whole chart, unlike an unreadable
        // length, which only warns. The row in the message counts from 1, so the second record is
        // row 2.
        TRowRecords bad({{"a", "01.02.2024", "1"}, {"b", "вчера", "2"}});
        try {
            BuildGanttChart(bad, 0, {1, 2}, {}, u',');
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'вчера' не является правильной датой.\nСтрока 2, колонка 'K1'"));
        }
    }
}

TEST(ReportChart, DateLabelsEverySevenDays)
{
    // The last day is included: a span of 21 days from 1 March has labels at 0, 7, 14 and 21 days.
    const auto labels = [](int y1, int m1, int d1, int days) {
        const TDateTime start = EncodeDate(y1, m1, d1);
        return GanttDateLabels(start, start + days);
    };
    // The second label of the same month is "dd.mm", later ones "dd".
    EXPECT_EQ(labels(2024, 3, 1, 21), (QStringList{"01.03.24", "08.03", "15", "22"}));
    // 1 April opens a month other than the one last written and so is "dd.mm"; 8 April follows in
    // the same month and is "08".
    EXPECT_EQ(labels(2024, 3, 18, 21), (QStringList{"18.03.24", "25.03", "01.04", "08"}));
    // A change of year brings back the full form, even though it comes later than the first label.
    EXPECT_EQ(labels(2024, 12, 20, 14), (QStringList{"20.12.24", "27.12", "03.01.25"}));
    // A "dd.mm.yy" label does not set the month: the next one says it again.
    EXPECT_EQ(labels(2024, 12, 30, 7), (QStringList{"30.12.24", "06.01.25"}));
    EXPECT_EQ(labels(2024, 12, 30, 14), (QStringList{"30.12.24", "06.01.25", "13.01"}));
    // A span of no days still gets its starting label.
    EXPECT_EQ(labels(2024, 3, 1, 0), (QStringList{"01.03.24"}));
}

TEST_F(ReportChartTest, OrdinaryChartHasOnePointPerRecord)
{
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) {
        // Leaves out the third of five records, so the values jump from 20 to 40 and the points
        // show that the chart follows the filtered report.
        i.RecordFilter = QStringLiteral("N <> 3");
        i.Columns.GetItem(0)->HeaderItem->Description = QStringLiteral("Группа");
        i.Columns.GetItem(2)->HeaderItem->Description = QStringLiteral("Сумма");
        i.Columns.GetItem(2)->SumKind = 1;
    });
    TXReport report;
    report.SetTemplate(info);
    report.OutputFormat = 0;
    ASSERT_TRUE(Build(report));
    ASSERT_EQ(report.RecordCount(), 4);
    TReportChartRecords records(report);
    // Series come in the order the columns are asked for, not the order they stand in the report:
    // column 2 is the first series, column 1 the second.
    const TChartData data = BuildOrdinaryChart(records, 0, {2, 1}, {"Продажи", "", "", ""}, u',');
    ASSERT_EQ(data.SeriesCount(), 2);
    EXPECT_EQ(data.PointCount(), 4);
    EXPECT_EQ(data.Values[0], (std::vector<float>{10, 20, 40, 50}));
    EXPECT_EQ(data.Values[1], (std::vector<float>{1, 2, 4, 5}));
    // The legend is taken from each record, so the two records of group "A" stay two points and
    // are not added up.
    EXPECT_EQ(data.PointLegends, (QStringList{"A", "A", "B", "C"}));
    EXPECT_EQ(data.SeriesLegends, (QStringList{"Сумма", "N"}));  // without a description its caption
    EXPECT_EQ(data.Titles[ctTop], QStringLiteral("Продажи"));
    EXPECT_TRUE(data.Warning.isEmpty());
    EXPECT_EQ(ReportChartColumnLines(report.Columns()), (QStringList{"Группа", "N", "Сумма", "NAME"}));
}

TEST_F(ReportChartTest, ColumnLinesFallBackToTheIndex)
{
    TXRInfo info;
    // The description is not set here either, so with the caption cleared nothing is left to show
    // but the column's number, counted from 0.
    SalesTemplate(info, [](TXRInfo& i) { i.Columns.GetItem(2)->HeaderItem->Caption.clear(); });
    EXPECT_EQ(ReportChartColumnLines(info.Columns).value(2), QStringLiteral("Колонка 2"));
}

TEST_F(ReportChartTest, TableSettingsRoundTrip)
{
    const QString path = TChartTableSettings::PathOf(QStringLiteral("SALES_TF"));
    EXPECT_EQ(path, QStringLiteral("TFORMS\\SALES_TF\\DIAGRAM"));
    // Has to be tried before anything is saved under this path; Load reports the absence by its
    // result, not by an exception.
    TChartTableSettings missing;
    EXPECT_FALSE(missing.Load(path));
    TChartTableSettings stored;
    stored.XAlias = QStringLiteral("NAME");
    stored.YAlias = QStringLiteral("AMOUNT");
    stored.Texts = {QStringLiteral("Заголовок"), QStringLiteral("Подвал"), QStringLiteral("Слева"),
                    QStringLiteral("Справа")};
    stored.SeriesAliases = {QStringLiteral("AMOUNT"), QStringLiteral("N")};
    stored.Type = kChartGantt;
    stored.Save(path);
    // A fresh object, so whatever it holds after Load came from the stored settings and not from
    // the object that saved them.
    TChartTableSettings read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.XAlias, stored.XAlias);
    EXPECT_EQ(read.YAlias, stored.YAlias);
    EXPECT_EQ(read.Texts.Caption, stored.Texts.Caption);
    EXPECT_EQ(read.Texts.Right, stored.Texts.Right);
    EXPECT_EQ(read.SeriesAliases, stored.SeriesAliases);
    EXPECT_EQ(read.Type, kChartGantt);
}

}  // namespace
