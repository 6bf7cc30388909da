// Band texts with marker formulas: plain texts, the errors with their
// positions in the whole band, nested formulas, values that add nothing,
// the page constants of a printed and of an Excel report; and the report
// constants manager's declarations and values.
#include "ReportTestUtil.h"

#include "evaluator/EvError.h"
#include "evaluator/EvId.h"
#include "evaluator/Evaluate.h"
#include "reports/BandText.h"
#include "reports/EvConstMan.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/GroupTreeLink.h"
#include "tables/XTable.h"

#include <QObject>
#include <optional>

namespace {

class BandTextTest : public ReportFixture {
protected:
    // Declared before its scope and so destroyed after it: the switch handed to the scope is alive
    // for as long as the scope is.
    TRoundingOff rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};

    // The value of a formula over the manager's constants.
    static Number_Value Value(TEvaluate& evaluator, const QString& formula)
    {
        // A formula that fails marks the test as failed but does not stop it, as EXPECT_EQ goes
        // on. The value returned then is whatever the evaluator holds, so the first failure
        // reported is the one to read.
        const TEvError error = evaluator.Evaluate(formula);
        EXPECT_EQ(error.Code, 0) << error.GetMessage().toStdString();
        return evaluator.GetResult();
    }
};

// The position the evaluator gives an error inside the formula alone.
int EvaluatorPosition(const QString& formula)
{
    // The bare formula runs in a fresh evaluator. The band cases add the offset of the formula to
    // this position, so the table does not fix where the evaluator itself puts an error.
    TEvaluate evaluator;
    return evaluator.Evaluate(formula).Position;
}

TEST_F(BandTextTest, MarkedTexts)
{
    struct TCase {
        QStringList Lines;
        const char* Text;   // the result, when no error is expected
        const char* Error;  // else the error
        // Counted from 1 over the joined lines with their two-character line ends; 0 marks a case
        // that expects a text. In "x «» y" the opening marker is character 3, the position given
        // for an empty or an unclosed formula.
        int Position;
    };
    const QString crlf = QStringLiteral("\r\n");
    // The number 0, a blank text and a logical result put nothing into the band, so the third case
    // gives abcd2. In the seventh the first line takes 6 + 2 characters and "итог: «" 7 more,
    // hence 15 before the formula; in the last, 9 characters stand before the inner formula.
    const TCase cases[] = {
        {{"без формул", "вторая"}, "без формул\r\nвторая\r\n", nullptr, 0},
        {{"a » b"}, "a » b\r\n", nullptr, 0},
        {{"a«0»b«' '»c«1=1»d«2»"}, "abcd2\r\n", nullptr, 0},
        {{"««2+3» * 2»"}, "10\r\n", nullptr, 0},
        {{"x «» y"}, nullptr, "Обнаружена пустая формула", 3},
        {{"x «1+2"}, nullptr, "Отсутствует закрывающая скобка", 3},
        {{"первая", "итог: «1 +» конец"}, nullptr, nullptr, 15 + EvaluatorPosition("1 +")},
        {{"ab «1 + «2 +»»"}, nullptr, nullptr, 9 + EvaluatorPosition("2 +")},
    };
    TXRInfo info;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines.join(u'|').toStdString());
        TEvaluate evaluator;
        if (!c.Position) {
            EXPECT_EQ(BuildMarkedText(c.Lines, evaluator, info, false), QString::fromUtf8(c.Text));
            continue;
        }
        // With the last argument false an error comes out as EBuildTextError. A failure added by
        // ADD_FAILURE is no exception, so the catch below does not swallow it.
        try {
            BuildMarkedText(c.Lines, evaluator, info, false);
            ADD_FAILURE() << "no error";
        } catch (const EBuildTextError& e) {
            EXPECT_EQ(e.Position(), c.Position);
            // Cases without a message here have one worded by the evaluator; for them only the
            // position is compared.
            if (c.Error)
                EXPECT_EQ(e.Message(), QStringLiteral("Ошибка при вычислении формулы:\n") + c.Error);
        }
    }
    TEvaluate evaluator;
    // With the last argument true the error is shown in one message box instead of thrown, and the
    // text built before the failing formula is kept.
    EXPECT_EQ(BuildMarkedText({"до «1 +» после"}, evaluator, info, true), "до ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith("Ошибка при формировании текста\nзаголовка или подвала отчета:\n"));
}

TEST_F(BandTextTest, PageConstantsOfAReport)
{
    TXRInfo info;
    info.Caption = QStringLiteral("Ведомость");
    TXRParam* param = info.Params.AddParam();
    param->Name = QStringLiteral("WHO");
    param->Type = 1;
    // The apostrophe would end a text quoted with apostrophes if it went into a formula as it
    // stands; the band has to show the name unchanged.
    param->Value = QStringLiteral("O'Brien");
    TXReport report;
    report.SetTemplate(info);
    report.PageNumber = 3;
    report.FragmentNumber = 2;
    report.LastLineCount = 12;
    const QStringList lines = {"«НАЗВАНИЕ_ОТЧЕТА», стр. «НОМЕР_СТР»/«FRAGM_NUM», строк «REP_LINES», «WHO»"};
    report.OutputFormat = 0;
    EXPECT_EQ(BuildReportBandText(lines, &report, false), "Ведомость, стр. 3/2, строк 12, O'Brien\r\n");
    // In this format both page constants become the code &P in place of 3 and 2, while the line
    // count and the parameter are still written as values.
    report.OutputFormat = 1;
    EXPECT_EQ(BuildReportBandText(lines, &report, false), "Ведомость, стр. &P/&P, строк 12, O'Brien\r\n");
    TEvId* left = report.Evaluator().FindId(QStringLiteral("PAGE_NUM"));
    EXPECT_EQ(left, nullptr) << "the constants leave the report's evaluator again";
    // Released whatever was found, so that an id wrongly left in the evaluator is not also kept
    // held when the check above fails.
    TEvId::Release(left);
    EXPECT_EQ(BuildReportBandText({}, &report, false), "");
    EXPECT_TRUE(boxes.empty());
}

// A screen form's grid that owns a report, with the form's places.
class TTestGrid : public QObject, public IMasGridControl {
public:
    TMasOb Array;
    TXTable* Table() const override { return nullptr; }
    bool Active() const override { return true; }
    // The method is const but hands out a pointer through which places can be changed, hence the
    // cast. The array stays the grid's own, so the pointer is good only while the grid lives.
    TMasOb* Places() const override { return const_cast<TMasOb*>(&Array); }
};

// The group tree of the window the report's table comes from.
class TTestGroupTree : public ITableGroupTree {
public:
    const TXTable* Table = nullptr;
    std::optional<TTreeSelection> Selection;
    // Answers only for the one table set above, compared by address, and only while a selection is
    // set; otherwise the caller's selection is left untouched.
    bool FindSelection(const TXTable& table, TTreeSelection& selection) const override
    {
        if (&table != Table || !Selection)
            return false;
        selection = *Selection;
        return true;
    }
};

// The same band is built for several owners and selections. DOC@SUM comes from the owner's places,
// so a plain QObject, which is no IMasGridControl, makes the band fail. The two tree constants
// come from the registered group tree and are empty when it has no selection to give.
TEST_F(BandTextTest, TheOwnersPlacesAndTheTablesGroupTree)
{
    TTestGroupTree tree;
    TServiceScope<ITableGroupTree> treeScope{&tree};
    TTestGrid grid;
    grid.Array.AddGroup(MakeRef<TMGroup>(QStringLiteral("DOC"), QStringLiteral("Документ")));
    TRef<TMesto> sum = MakeRef<TMesto>(
        TMName(QStringLiteral("SUM"), QStringLiteral("DOC"), QStringLiteral("PLNUM"), {}, {}, {}, {}), 0);
    // The band shows this number as 17, without decimals.
    sum->Value = TMValue(17.0);
    grid.Array.AddMesto(sum);
    QObject plainOwner;
    TXTable table;
    tree.Table = &table;

    struct TCase {
        const char* Name;
        QObject* Owner;
        int SourceKind;
        std::optional<TTreeSelection> Selection;
        const char* Text;  // none: the band fails
    };
    const TCase cases[] = {
        {"a grid's places", &grid, 0, std::nullopt, "17 [/]"},
        {"another owner has no places", &plainOwner, 0, std::nullopt, nullptr},
        {"a node selecting through its sub-groups", &grid, 0, TTreeSelection{QStringLiteral("Склад 1"), true},
         "17 [Склад 1/Сквозной отбор]"},
        {"a node selecting its own group", &grid, 0, TTreeSelection{QStringLiteral("Склад 2"), false},
         "17 [Склад 2/Строгий отбор]"},
        {"a query report has no tree", &grid, 1, TTreeSelection{QStringLiteral("Склад 1"), true}, "17 [/]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tree.Selection = c.Selection;
        TXRInfo info;
        // Kind 1 keeps the tree constants empty although the tree would answer for this table: the
        // last case sets the same selection as the third and still gets [/].
        info.SourceKind = uint8_t(c.SourceKind);
        TXReport report(c.Owner);
        report.SetTemplate(info);
        report.SetSourceDataSet(&table, false);
        const QStringList lines = {"«DOC@SUM» [«ПУНКТ_ДЕРЕВА»/«РЕЖИМ_ОТБОРА»]"};
        if (c.Text) {
            EXPECT_EQ(BuildReportBandText(lines, &report, false), QString::fromUtf8(c.Text) + "\r\n");
        } else {
            EXPECT_THROW(BuildReportBandText(lines, &report, false), EBuildTextError);
        }
        // Takes the shared table off the report before the report is destroyed at the end of the
        // pass; the next case uses the same table again.
        report.SetSourceDataSet(nullptr, false);
    }
}

TEST_F(BandTextTest, QuotedTextsReadBackAsTheyWere)
{
    for (const char* text : {"plain", "O'Brien", "скобка \" и 'апостроф'"}) {
        SCOPED_TRACE(text);
        const QString quoted = QuoteFormulaText(QString::fromUtf8(text));
        TEvaluate evaluator;
        const TEvError error = evaluator.Evaluate(quoted);
        ASSERT_EQ(error.Code, 0) << quoted.toStdString();
        // With both kinds of quote in the text, apostrophes enclose it and those inside are
        // doubled, so the closing one makes three in a row at the end. This text is compared in
        // its quoted form, the others by their evaluated value.
        if (QString::fromUtf8(text).contains(u'"') && QString::fromUtf8(text).contains(u'\''))
            EXPECT_EQ(quoted, "'скобка \" и ''апостроф'''") << "both quotes: the apostrophes doubled";
        else
            EXPECT_EQ(evaluator.GetResult().AsString(), QString::fromUtf8(text));
    }
    // Only the first dot cuts, so the second one stays in the result; a name without a dot comes
    // back whole.
    EXPECT_EQ(NameAfterFirstDot("a.b.c"), "b.c");
    EXPECT_EQ(NameAfterFirstDot("abc"), "abc");
}

TEST_F(BandTextTest, ConstantDeclarationsAndValues)
{
    TEvaluate evaluator;
    // The manager declares its constants in the evaluator, which is created first and therefore
    // outlives it.
    TEvConstMan constants(&evaluator, false);
    AddPageConstants(constants);
    // Set between the two declarations: the repeated AddPageConstants has to leave the 5 in place
    // and not start PAGE_NUM afresh.
    EXPECT_TRUE(constants.SetConstValue("PAGE_NUM", TMValue(QStringLiteral("5"))));
    AddPageConstants(constants);
    EXPECT_EQ(Value(evaluator, "PAGE_NUM").AsString(), "5") << "the first declaration wins";
    EXPECT_FALSE(constants.SetConstValue("NO_SUCH", TMValue(1.0)));

    // The third field tells how the fourth, a text, is read: 2 as a date, 3 as a logical, 0 as a
    // number. "1" reads as true and "False" as false; "abc" is no number and stays a text after
    // one message box.
    const TEvConstRecord records[] = {
        {"EMPTY_DATE", "EMPTY_DATE", 2, "", ""},
        {"YES", "YES", 3, "1", ""},
        {"NO", "NO", 3, "False", ""},
        {"NUM", "NUM", 0, "2.5", ""},
        {"BAD", "BAD", 0, "abc", ""},
    };
    constants.AddConstants(records, 5, "Параметры отчета");
    EXPECT_EQ(Value(evaluator, "EMPTY_DATE").GetType(), 1) << "an empty date is an empty text";
    EXPECT_TRUE(Value(evaluator, "YES").AsBool());
    EXPECT_FALSE(Value(evaluator, "NO").AsBool());
    EXPECT_EQ(Value(evaluator, "NUM * 2").AsFloat(), 5.0);
    EXPECT_EQ(Value(evaluator, "BAD").AsString(), "abc");
    ASSERT_EQ(boxes.size(), 1u) << "only the unreadable number";
    EXPECT_TRUE(boxes[0].Text.startsWith("Ошибка при обработке параметров отчёта. Сообщение:\n"));

    // Column and total-line constants of a report.
    TXRInfo info;
    for (const char* name : {"C1", "C2"}) {
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QString::fromUtf8(name);
        item->GetColumn()->ValueType = xvtNumber;
    }
    info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
    TXRTotalLine& line = *info.TotalLines.back();
    line.Identifier = "TLINE1";
    line.Name = "Итоги";
    TXRTotalItem* sum = line.AddItem(info.Columns.GetItem(0), nullptr);
    sum->Identifier = "TITEM1";
    sum->ValueType = xvtNumber;
    TXRTotalItem* flag = line.AddItem(info.Columns.GetItem(1), nullptr);
    flag->Identifier = "TITEM2";
    flag->ValueType = xvtLogical;
    flag->Method = 1;
    TXReport report;
    report.SetTemplate(info);
    // Drops the box shown for BAD, so that the next check sees only what AddTotalLineConstants
    // shows.
    boxes.clear();
    // An item is declared under the identifiers of its line and of itself joined by a dot, as
    // TLINE1.TITEM2; the line's Name plays no part in it.
    AddTotalLineConstants(report.TotalLines(), constants);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Value(evaluator, "TLINE1.TITEM2").AsBool()) << "a logical item starts as false";

    // Taken from the report, as its lines and not those of info are passed on below. 2.26 to one
    // decimal has to give 2.3, which merely cutting digits off would not; the second item is left
    // without a value.
    TXRTotalItem* own = report.TotalLines().front()->GetItem(0);
    own->Round = true;
    own->Decimals = 1;
    own->Sum = 2.26;
    SetTotalLineConstants(report.TotalLines(), constants);
    EXPECT_DOUBLE_EQ(Value(evaluator, "TLINE1.TITEM1").AsFloat(), 2.3);
    EXPECT_FALSE(Value(evaluator, "TLINE1.TITEM2").AsBool()) << "a null value: the empty value of its type";

    constants.AddConstant({"REPCOLS.C1", "REPCOLS.C1", 0, "0", ""}, "Колонки отчета");
    constants.AddConstant({"REPCOLS.C2", "REPCOLS.C2", 0, "0", ""}, "Колонки отчета");
    // Only the first column gets a value. SetColumnConstants still sets both constants and returns
    // 2, and the sum is 4 + 0.
    report.Columns().GetItem(0)->Cell.Value = TMValue(4.0);
    EXPECT_EQ(SetColumnConstants(report, constants), 2);
    EXPECT_EQ(Value(evaluator, "REPCOLS.C1 + REPCOLS.C2").AsFloat(), 4.0) << "an unknown value counts as 0";
}

TEST_F(BandTextTest, DetachedScopesLeaveTheEvaluator)
{
    TEvaluate evaluator;
    {
        // With true the manager takes its constants out of the evaluator when it is destroyed. The
        // inner block ends its life before the second search, so REP_LINES is found inside the
        // block and no longer after it.
        TEvConstMan constants(&evaluator, true);
        AddPageConstants(constants);
        TEvId* id = evaluator.FindId("REP_LINES");
        EXPECT_NE(id, nullptr);
        TEvId::Release(id);
    }
    TEvId* id = evaluator.FindId("REP_LINES");
    EXPECT_EQ(id, nullptr);
    TEvId::Release(id);
}

}  // namespace
