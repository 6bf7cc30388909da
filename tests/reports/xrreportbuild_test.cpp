// A report built on Firebird as one table: records walked once with
// filters, record condition, groups, merges, duplicates and the grand total
// into the record store; the wait box's stages and cancel; the refusals.
#include "ReportBuildFixture.h"

#include "common/ChoiceRequest.h"
#include "reports/FRWrapper.h"

namespace {

// Adds one helper to the build fixture, so that a case is just a change to the sales template, a
// change to the report and the lines expected in the record store.
class XRReportBuildTest : public ReportBuildFixture {
protected:
    // Fills the template through setUp, builds the report in format 0 and returns its stored lines
    // as text. The lines come back after a failed build too, so refusals can be checked for having
    // written nothing.
    QStringList Run(const std::function<void(TXRInfo&)>& setUp, const std::function<void(TXReport&)>& before = {},
                    bool* result = nullptr, TCodeFilters* filters = nullptr)
    {
        TXRInfo info;
        SalesTemplate(info, setUp);
        TXReport report;
        report.SetTemplate(info);
        report.OutputFormat = 0;
        // This runs after the template is set and before Build, the moment when filters and events
        // can still take effect.
        if (before)
            before(report);
        const bool ok = Build(report, filters);
        if (result)
            *result = ok;
        return Lines(report);
    }
};

// The source has five records: 10 and 20 in group A, 30 and 40 in B, 50 in C. In the expected
// lines, TLINE1 is a group footer with its sum, and the line with empty first and second columns
// is the grand total, 150 when nothing is refused.
TEST_F(XRReportBuildTest, RecordsGroupsAndTotals)
{
    struct TCase {
        const char* Name;
        std::function<void(TXRInfo&)> SetUp;
        std::function<void(TXReport&)> Before;
        QStringList Lines;
    };
    // Makes a report filter that refuses the record with the given N. For 2 the amount 20 drops
    // out, leaving 10 in A's footer and 130 in the grand total.
    const auto refuse = [](int n) {
        return [n](TXReport& r) { r.Filters().Add(QStringLiteral("f"), new TTestFilter("", 2, n)); };
    };
    const TCase cases[] = {
        {"plain with the grand total", {}, {},
         {"A|1|10|один", "A|2|20|два", "B|3|30|три", "B|4|40|три", "C|5|50|пять", "||150|"}},
        {"an empty data set: a grand total of zero",
         [](TXRInfo& i) { i.RecordFilter = QStringLiteral("N < 0"); }, {}, {"||0|"}},
        {"an empty data set keeps the footers meant for empty groups",
         [](TXRInfo& i) {
             // No record passes, yet with a group set up its footer is still written with 0 ahead
             // of the zero grand total.
             i.RecordFilter = QStringLiteral("N < 0");
             GroupOnGrp(i);
         },
         {}, {"TLINE1:0", "||0|"}},
        {"a record a report filter refuses takes part in nothing",
         [](TXRInfo& i) { GroupOnGrp(i); }, refuse(2),
         {"A|1|10|один", "TLINE1:10", "B|3|30|три", "B|4|40|три", "TLINE1:70", "C|5|50|пять", "TLINE1:50",
          "||130|"}},
        {"a record the condition refuses: only groups of all records count it",
         [](TXRInfo& i) {
             // Record 2 fails the condition, so without AllRecords group A sums to 10 and the
             // grand total to 130.
             i.RecordFilter = QStringLiteral("N <> 2");
             GroupOnGrp(i);
         },
         {},
         {"A|1|10|один", "TLINE1:10", "B|3|30|три", "B|4|40|три", "TLINE1:70", "C|5|50|пять", "TLINE1:50",
          "||130|"}},
        {"the same with HasAllRecordsLine",
         [](TXRInfo& i) {
             i.RecordFilter = QStringLiteral("N <> 2");
             // With AllRecords the footer of A counts the refused 20 and shows 30, while the
             // record's line stays out and the grand total remains 130.
             GroupOnGrp(i).AllRecords = true;
         },
         {},
         {"A|1|10|один", "TLINE1:30", "B|3|30|три", "B|4|40|три", "TLINE1:70", "C|5|50|пять", "TLINE1:50",
          "||130|"}},
        {"a refused whole group opens only with HasAllRecordsLine",
         [](TXRInfo& i) {
             // Both records of A are refused, but the group still opens and prints 30. The grand
             // total takes only the accepted records: 30 + 40 + 50 = 120.
             i.RecordFilter = QStringLiteral("GRP <> 'A'");
             GroupOnGrp(i).AllRecords = true;
         },
         {}, {"TLINE1:30", "B|3|30|три", "B|4|40|три", "TLINE1:70", "C|5|50|пять", "TLINE1:50", "||120|"}},
        {"OnFilterRecord refuses as the condition does: group C never opens",
         [](TXRInfo& i) { GroupOnGrp(i); },
         [](TXReport& r) {
             // Record 5 is the only one in group C, so refusing it leaves no footer for C and a
             // total of 100.
             r.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("N")->AsInteger() != 5; };
         },
         {"A|1|10|один", "A|2|20|два", "TLINE1:30", "B|3|30|три", "B|4|40|три", "TLINE1:70", "||100|"}},
        // A merged number that is not summed shows the run's last record.
        {"a merge run crossing a group value stays one line in its group",
         [](TXRInfo& i) {
             // The condition holds for records 2 to 5, which become one line: group and name from
             // record 2, N from record 5, amount 20 + 30 + 40 + 50 = 140. The whole sum belongs to
             // A, whose footer shows 150, and B and C never open.
             i.MergeCondition = QStringLiteral("AMOUNT > 15");
             GroupOnGrp(i);
         },
         {}, {"A|1|10|один", "A|5|140|два", "TLINE1:150", "||150|"}},
        {"merged records by name", [](TXRInfo& i) { i.MergeCondition = QStringLiteral("NAME"); }, {},
         {"A|1|10|один", "A|2|20|два", "B|4|70|три", "C|5|50|пять", "||150|"}},
        {"duplicates mode 2 prints the value after a group header",
         [](TXRInfo& i) {
             // Column 0 marks a repeated value with "- // -", column 3 leaves it blank, as for
             // record 4, whose name equals that of record 3.
             i.Columns.GetItem(0)->Repeats = 2;
             i.Columns.GetItem(3)->Repeats = 1;
             GroupOnGrp(i);
         },
         {},
         {"A|1|10|один", "- // -|2|20|два", "TLINE1:30", "B|3|30|три", "- // -|4|40|", "TLINE1:70", "C|5|50|пять",
          "TLINE1:50", "||150|"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting from false makes the case fail if Run never reports a result.
        bool ok = false;
        EXPECT_EQ(Run(c.SetUp, c.Before, &ok), c.Lines);
        EXPECT_TRUE(ok);
    }
    // The boxes are not cleared between cases, so this one check covers the whole table.
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].Text.toStdString());
}

TEST_F(XRReportBuildTest, StageTextsEveryHundredRecords)
{
    QStringList stages;
    wait.OnStatus = [&](const QString& text) { stages << text; };
    const QStringList lines = Run([](TXRInfo& i) { i.TableAlias = QStringLiteral("BIG"); });
    // 250 records and the grand total make 251 lines.
    EXPECT_EQ(lines.size(), 251);
    EXPECT_EQ(lines.back(), "||250|");
    // A progress text appears at each full hundred, and the last one gives the final count, so the
    // remaining 50 records are reported too.
    EXPECT_EQ(stages, QStringList({"Подготовка", "Наполнение отчета", "Выгружено 100 записей",
                                   "Выгружено 200 записей", "Выгружено 250 записей"}));
    EXPECT_TRUE(wait.Levels.isEmpty());
}

// The cancel is raised from inside the filter event of the third record, that is, in the middle of
// a record's processing, and confirmed through the message box.
TEST_F(XRReportBuildTest, AConfirmedCancelWritesNothingMore)
{
    answer = IDYES;
    int seen = 0;
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) { GroupOnGrp(i); });
    TXReport report;
    report.SetTemplate(info);
    report.OutputFormat = 0;
    report.OnFilterRecord = [&](TDataSet*, bool&) {
        if (++seen == 3) {
            // A failed ASSERT here leaves only the lambda, not the test; it keeps an empty Cancel
            // from being called.
            ASSERT_TRUE(wait.Cancel);
            wait.Cancel(nullptr);
        }
    };
    EXPECT_FALSE(Build(report));
    // The third record is finished, then nothing: A1, A2 and A's footer
    // went out before it; its line, the footers and the grand total do not.
    EXPECT_EQ(seen, 3);
    // This counts stored lines, not source records: two record lines and one group footer. It
    // equals the number of records seen only by coincidence.
    EXPECT_EQ(report.RecordCount(), 3);
    EXPECT_EQ(report.State(), 6);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              "Вы действительно хотите прервать обработку?\n(текущая строка будет обработана до конца)");
    EXPECT_TRUE(click.Question.isEmpty());
    EXPECT_TRUE(wait.Levels.isEmpty());
}

// Each case gives the answer for the message boxes, the result of Build, the box texts and the
// stored lines. An optional filter that cannot bind asks the user, while a required one ends the
// build at once.
TEST_F(XRReportBuildTest, Refusals)
{
    struct TCase {
        const char* Name;
        std::function<void(TXRInfo&)> SetUp;
        std::function<void(TXReport&)> Before;
        int Answer;
        bool Result;
        QStringList Texts;
        QStringList Lines;
    };
    const QString dropped = QStringLiteral(
        "Следующие условия отбора не будут учтены или\nбудут учтены не полностью при построении отчета:\nb");
    // The two cases with filters a and b differ only in the answer. Cancel stops the build; OK
    // drops b and keeps a, which refuses record 3, so the total is 150 - 30 = 120.
    const TCase cases[] = {
        {"no columns",
         [](TXRInfo& i) {
             i.HeaderRoot()->SubLevel->Clear();
         },
         {}, IDOK, false, {"В шаблоне отчета не заданы колонки!"}, {}},
        {"a cancelled parameter dialog: no message", {}, [this](TXReport&) { paramsAnswer = false; }, IDOK, false,
         {}, {}},
        {"an optional filter failing to bind, then Cancel", {},
         [](TXReport& r) {
             r.Filters().Add(QStringLiteral("a"), new TTestFilter("", 2, 3));
             r.Filters().Add(QStringLiteral("b"), new TTestFilter("", 2, -1, true, 1));
         },
         IDCANCEL, false, {dropped}, {}},
        {"an optional filter failing to bind, then OK: the others still apply", {},
         [](TXReport& r) {
             r.Filters().Add(QStringLiteral("a"), new TTestFilter("", 2, 3));
             r.Filters().Add(QStringLiteral("b"), new TTestFilter("", 2, -1, true, 1));
         },
         IDOK, true, {dropped},
         {"A|1|10|один", "A|2|20|два", "B|4|40|три", "C|5|50|пять", "||120|"}},
        {"a required filter failing to bind", {},
         [](TXReport& r) { r.Filters().Add(QStringLiteral("b"), new TTestFilter("", 2, -1, true, 0)); }, IDOK,
         false, {"b\nнеприменим к источнику данных для данного отчета:\nНет поля KIND"}, {}},
        {"a record condition that is no logical",
         [](TXRInfo& i) { i.RecordFilter = QStringLiteral("N + 1"); }, {}, IDOK, false,
         {"Формула:\n'N + 1'\nдолжна возвращать логический тип!"}, {}},
        {"a failing title query",
         [](TXRInfo& i) { i.TitleQueryAlias = QStringLiteral("NO_SUCH_QUERY"); }, {}, IDOK, false, {}, {}},
        {"a table source that does not open",
         [](TXRInfo& i) { i.TableAlias = QStringLiteral("DESK"); }, {}, IDOK, false, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        answer = c.Answer;
        // One case switches the parameter answer off, and the fixture keeps it between cases, so
        // it is set back here before each run.
        paramsAnswer = true;
        // Starting from the opposite of the expected result makes an unset result fail.
        bool ok = !c.Result;
        const QStringList lines = Run(c.SetUp, c.Before, &ok);
        EXPECT_EQ(ok, c.Result);
        EXPECT_EQ(lines, c.Lines);
        QStringList texts;
        for (const TBox& box : boxes)
            texts << box.Text;
        // Where a case lists no texts but a box was shown, the text is not compared here.
        // FailingSourcesAreShown looks at the boxes of the failing title query and table source.
        if (!c.Texts.isEmpty() || boxes.empty())
            EXPECT_EQ(texts, c.Texts);
        EXPECT_TRUE(wait.Levels.isEmpty());
    }
}

TEST_F(XRReportBuildTest, FailingSourcesAreShown)
{
    // The title query and the table each tell their error; nothing is built.
    for (const auto& [setUp, text] : std::initializer_list<std::pair<std::function<void(TXRInfo&)>, QString>>{
             {[](TXRInfo& i) { i.TitleQueryAlias = QStringLiteral("NO_SUCH_QUERY"); }, QStringLiteral("NO_SUCH_QUERY")},
             {[](TXRInfo& i) { i.TableAlias = QStringLiteral("DESK"); }, QStringLiteral("Таблица:")}}) {
        boxes.clear();
        bool ok = true;
        Run(setUp, {}, &ok);
        EXPECT_FALSE(ok);
        ASSERT_FALSE(boxes.empty());
        // Only the last box is examined, and only for a telling part of its text, as the wording
        // around it is not fixed by this test.
        EXPECT_TRUE(boxes.back().Text.contains(text)) << boxes.back().Text.toStdString();
    }
}

// Checks what a build prepares for printing: switches of the template turned into report options,
// band texts filled in, and a measure event supplied, while a draw event set by the caller stays.
TEST_F(XRReportBuildTest, BandsPreparedByDefault)
{
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) {
        // The template's switches are cleared first, so the options checked below come from the
        // four set here and from nothing else.
        i.BandSwitches = {};
        i.BandSwitches[bsHasTitle] = true;
        i.BandSwitches[bsHasPageFooter] = true;
        i.BandSwitches[bsNoPageFooterOnLast] = true;
        i.BandSwitches[bsTitleOwnSheet] = true;
        i.ReportTitle = QStringList{QStringLiteral("Продажи")};
        i.PageFooter = QStringList{QStringLiteral("Подвал")};
    });
    // The caller's draw event is kept; only the measure event is put in.
    TXReport report;
    report.SetTemplate(info);
    report.OutputFormat = 0;
    int drawn = 0;
    report.OnDrawBand = [&](TXReport&, TXRBandType, int, int) { ++drawn; };
    ASSERT_TRUE(Build(report));
    EXPECT_EQ(paramsAsked, 1);
    EXPECT_TRUE(report.OnMeasureBand);
    report.OnDrawBand(report, 0, 0, 0);
    // The count is exactly one after the direct call, which shows both that the handler was kept
    // and that the build itself drew nothing.
    EXPECT_EQ(drawn, 1);
    const TXROptions expected = XROption(xoNoPageNumber) | XROption(xoTitleBand) | XROption(xoPageFooterBand) |
                                XROption(xoPageFooterNoLastPage) | XROption(xoTitleSeparated);
    EXPECT_EQ(report.Options, expected);
    EXPECT_EQ(report.BandTexts[xbReportTitle].trimmed(), "Продажи");
    EXPECT_EQ(report.BandTexts[xbPageFooter].trimmed(), "Подвал");

    // Every preparation sets xoNoPageNumber, with or without bands.
    TXRInfo plain;
    SalesTemplate(plain, [](TXRInfo& i) { i.BandSwitches = {}; });
    TXReport other;
    other.SetTemplate(plain);
    // The preparation is called directly, without a build, so it can be checked with no band
    // switched on.
    EXPECT_TRUE(other.DefaultPreparePrint());
    EXPECT_EQ(other.Options, XROption(xoNoPageNumber));

    // Measuring needs a canvas; an unknown band is refused.
    int height = 0;
    try {
        other.DefaultMeasureBand(xbReportTitle, height);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удалось определить высоту текста");
    }
    try {
        // This report has no canvas either, yet the message differs from the one above: the band
        // number is checked before the canvas is needed.
        other.DefaultMeasureBand(7, height);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неизвестная полоса отчета");
    }
}

TEST_F(XRReportBuildTest, EngineTemplatesGoToTheEngine)
{
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) { i.TemplateKind = 3; });
    TXReport report;
    report.SetTemplate(info);
    // The engine's refusal comes out of Build as an exception, before the user has been asked for
    // any parameters.
    EXPECT_THROW(Build(report), EFastReportIsOutOfService);
    EXPECT_EQ(paramsAsked, 0);
}

TEST_F(XRReportBuildTest, TheFormatQuestion)
{
    // Answers with a preset index and keeps the question, so its texts can be compared afterwards.
    struct TChoices : IChoiceRequest {
        int Answer = 0;
        TChoiceQuestion Asked;
        int Call(const TChoiceQuestion& q) override
        {
            Asked = q;
            return Answer;
        }
    } choices;
    TServiceScope<IChoiceRequest> scope(&choices);
    // Index 0 gives format 0 and the cancelling -1 gives 2. Index 3, which is beyond the two items
    // offered, gives 1 just as index 1 does.
    for (const auto& [answerIndex, format] : {std::pair{0, 0}, {1, 1}, {3, 1}, {-1, 2}}) {
        choices.Answer = answerIndex;
        EXPECT_EQ(AskReportFormat(), format);
    }
    EXPECT_EQ(choices.Asked.Caption, "Мастер отчетов");
    EXPECT_EQ(choices.Asked.Question, "В каком формате печатать отчет?");
    EXPECT_EQ(choices.Asked.Items, QStringList({"стандартный отчет", "отчет в формате MS Excel"}));
    EXPECT_EQ(choices.Asked.GroupCaption, "Возможные варианты");
    EXPECT_EQ(choices.Asked.OkCaption, "Печать");
    EXPECT_EQ(choices.Asked.Selected, 0);

    // A cancelled question ends the build.
    choices.Answer = -1;
    TXRInfo info;
    SalesTemplate(info);
    TXReport report;
    report.SetTemplate(info);
    // The other tests set OutputFormat to 0 before building; here it is left alone, so Build asks
    // the question itself, stores 2 for the cancel and stops.
    EXPECT_FALSE(Build(report));
    EXPECT_EQ(report.OutputFormat, 2);
}

}  // namespace
