// Formulas over a data set: integers and parameter texts of formulas, the
// message of a formula of the wrong type, the one data-set scope an
// evaluator keeps, the lent service the field checks call, and the formula
// builder over a description's fields.
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "evaluator/DataSetFormulas.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaBuilder.h"
#include "tables/TblDescOps.h"
#include "tables/TblInfo.h"
#include "tables/XTableChecks.h"

#include <gtest/gtest.h>

namespace {

// Collects message texts instead of showing boxes and answers each with 1. The presenter's lambda
// writes to Texts through this, so Texts is declared first and outlives Scope.
struct TBoxes {
    QStringList Texts;
    TMessageBoxPresenterScope Scope{[this](const TMessageBoxRequest& r) {
        Texts << r.text;
        return 1;
    }};
};

TEST(DataSetFormulas, IntegersOfFormulas)
{
    TBoxes boxes;
    // A null Box means that the formula must be answered without any message.
    struct TCase {
        const char* Formula;
        int Result;
        const char* Box;
    };
    // Fractions are cut towards zero: 7.9 gives 7, and -12/5, which is -2.4, gives -2. An empty
    // formula is a silent 0, while a text result and a formula that does not compile both give -1
    // with a message.
    for (const TCase& c : {TCase{"2+3", 5, nullptr}, TCase{"", 0, nullptr}, TCase{"7.9", 7, nullptr},
                           TCase{"-12/5", -2, nullptr},
                           TCase{"\"AB\"", -1, "Неправильное описание таблицы или табличной формы!\nНеверный тип выражения:\n'\"AB\"'"},
                           TCase{"2+", -1, "Ошибка вычисления формулы:\n'2+'\n"}}) {
        // Emptied for each case, so the count of one below belongs to this formula alone.
        boxes.Texts.clear();
        EXPECT_EQ(EvaluateFormulaToInteger(QString::fromUtf8(c.Formula), nullptr, QString()), c.Result) << c.Formula;
        if (c.Box) {
            // ASSERT stops the test before Texts[0] is read from an empty list. Only the start of
            // the message is compared, so more text may follow it.
            ASSERT_EQ(boxes.Texts.size(), 1) << c.Formula;
            EXPECT_TRUE(boxes.Texts[0].startsWith(QString::fromUtf8(c.Box))) << boxes.Texts[0].toStdString();
        } else {
            EXPECT_TRUE(boxes.Texts.isEmpty()) << c.Formula;
        }
    }
}

TEST(DataSetFormulas, ParameterTextsByKind)
{
    // An empty formula gives "0" even for kind 1, the kind that otherwise takes a text result.
    EXPECT_EQ(EvalFieldParamText("", 1, nullptr), "0");
    // Kinds 0 and 4 both accept a number and return its text.
    EXPECT_EQ(EvalFieldParamText("2+3", 0, nullptr), "5");
    EXPECT_EQ(EvalFieldParamText("2+3", 4, nullptr), "5");
    EXPECT_EQ(EvalFieldParamText("\"A\"+\"B\"", 1, nullptr), "AB");
    // A logical result for a text parameter, a number for a date one, a
    // formula that does not compile: the conversion error.
    for (auto [formula, kind] : {std::pair{"1=1", 1}, std::pair{"5", 2}, std::pair{"2+", 0}})
        EXPECT_THROW(EvalFieldParamText(QString::fromUtf8(formula), kind, nullptr), EConvertError) << formula;
}

TEST(DataSetFormulas, EvaluatorWithoutFormulaOrWithItsOwn)
{
    // A null evaluator and one with an empty text both return false, so a caller can tell that
    // nothing was calculated.
    EXPECT_FALSE(EvaluateForDataSet(nullptr, nullptr, QString()));
    TEvaluate empty(QString(), 0x12, false);
    EXPECT_FALSE(EvaluateForDataSet(&empty, nullptr, QString()));
    // No data set is needed when the formula names no field: 4*5 is calculated with a null one.
    TEvaluate sum(QStringLiteral("4*5"), 0x12, false);
    EXPECT_EQ(EvaluateAsInteger(sum, nullptr, QString()), 20);
    // A text result comes back as 1 here, unlike the -1 that EvaluateFormulaToInteger gives for
    // text.
    TEvaluate text(QStringLiteral("\"x\""), 0x12, false);
    EXPECT_EQ(EvaluateAsInteger(text, nullptr, QString()), 1);
}

TEST(DataSetFormulas, TheServiceIsLentAndTakenBack)
{
    // Holds only if no earlier test left the service registered, which is why the tests here that
    // register it also release it.
    EXPECT_EQ(TService<IDataSetFormulas>::Find(), nullptr);
    RegisterDataSetFormulas();
    EXPECT_NE(TService<IDataSetFormulas>::Find(), nullptr);
    ReleaseDataSetFormulas();
    EXPECT_EQ(TService<IDataSetFormulas>::Find(), nullptr);
}

// The builder is opened on the expression with the description's fields
// known; what it accepts comes back with its type, what it declines, or no
// builder at all, leaves the expression as it was.
TEST(DataSetFormulas, TableExpressionGoesThroughTheBuilder)
{
    TBoxes boxes;
    RegisterDataSetFormulas();
    TTblInfo info;
    // Two fields of different types: type 0 for the number SUMMA and type 1 for the text NAME.
    for (const auto& [name, type] : {std::pair{"SUMMA", 0}, std::pair{"NAME", 1}}) {
        TTblField* f = info.Fields.Add();
        f->FieldName = f->Alias = QString::fromLatin1(name);
        f->FieldType = uint8_t(type);
    }
    QString expression = QStringLiteral("SUMMA > 0");
    int type = -1;
    // No builder is registered yet, so the call returns false after one message and the expression
    // stays untouched.
    EXPECT_FALSE(EditTblExpression(info, expression, &type, nullptr));
    EXPECT_EQ(boxes.Texts, QStringList{"Конструктор формул в этой программе недоступен"});
    EXPECT_EQ(expression, "SUMMA > 0");

    // Stands in for the user: it records the text it was opened on and whether NAME could be
    // found, then puts in a new formula. The new text is set even when Answer is false, so the
    // declined case below proves that it is not copied back.
    struct TBuilder : IFormulaBuilder {
        bool Answer = true;
        QString Seen;
        bool Known = false;
        bool EditFormula(TEvaluate& ev, QObject*, const QString&) override
        {
            Seen = ev.GetText();
            TEvId* id = ev.FindId("NAME");
            Known = id != nullptr;
            // The identifier was needed only to see whether it exists, and is given back at once.
            TEvId::Release(id);
            ev.SetText("SUMMA > 10");
            return Answer;
        }
    } builder;
    // Declared after builder, so the service is withdrawn before the builder it points to is
    // destroyed.
    TServiceScope<IFormulaBuilder> scope(&builder);
    boxes.Texts.clear();
    EXPECT_TRUE(EditTblExpression(info, expression, &type, nullptr));
    EXPECT_EQ(builder.Seen, "SUMMA > 0");
    EXPECT_TRUE(builder.Known);
    EXPECT_EQ(expression, "SUMMA > 10");
    // SUMMA > 10 is a comparison, so the accepted formula is reported as logical, type 3.
    EXPECT_EQ(type, 3);
    // From here the builder declines: the expression must stay SUMMA although the evaluator's text
    // was changed, and no message may appear.
    builder.Answer = false;
    expression = QStringLiteral("SUMMA");
    EXPECT_FALSE(EditTblExpression(info, expression, &type, nullptr));
    EXPECT_EQ(expression, "SUMMA");
    EXPECT_TRUE(boxes.Texts.isEmpty());
    ReleaseDataSetFormulas();
}

TEST(DataSetFormulas, RequiredResultTypeReachesTheBuilder)
{
    TBoxes boxes;
    RegisterDataSetFormulas();
    TTblInfo info;
    TTblField* f = info.Fields.Add();
    f->FieldName = f->Alias = QStringLiteral("SUMMA");
    // EditFormula returns false, so the checks for true below pass only if the call arrives
    // through EditFormulaOfType with the required type.
    struct TBuilder : IFormulaBuilder {
        int Required = -1;
        int Arguments = -1;
        bool EditFormula(TEvaluate&, QObject*, const QString&) override { return false; }
        bool EditFormulaOfType(TEvaluate&, QObject*, const QString&, int expectedType,
                               const TFormulaArgTypes& argTypes) override
        {
            Required = expectedType;
            Arguments = argTypes.Count();
            return true;
        }
    } builder;
    TServiceScope<IFormulaBuilder> scope(&builder);
    // A given value of -1 stands for leaving the argument out, in which case the builder must see
    // 7. The types 3, 7 and 1 must arrive unchanged.
    for (const auto& [given, seen] : {std::pair{-1, 7}, std::pair{3, 3}, std::pair{7, 7}, std::pair{1, 1}}) {
        QString expression = QStringLiteral("SUMMA");
        // Reset on each pass, so a value left from the previous one cannot satisfy the check.
        builder.Required = -1;
        const bool ok = given < 0 ? EditTblExpression(info, expression, nullptr, nullptr)
                                  : EditTblExpression(info, expression, nullptr, nullptr, given);
        EXPECT_TRUE(ok) << given;
        EXPECT_EQ(builder.Required, seen) << given;
        EXPECT_EQ(builder.Arguments, 0) << "table expressions take no arguments";
    }
    EXPECT_TRUE(boxes.Texts.isEmpty());
    ReleaseDataSetFormulas();
}

TEST(DataSetScope, KeysOfAliases)
{
    // The key is the upper-case file name without folder or drive. Only the last extension is cut:
    // a:b.c.d loses a: and .d, leaving B.C.
    EXPECT_EQ(TEvIdsDB::KeyOfAlias("C:\\DATA\\doc.db"), "DOC");
    EXPECT_EQ(TEvIdsDB::KeyOfAlias("doc"), "DOC");
    EXPECT_EQ(TEvIdsDB::KeyOfAlias("a:b.c.d"), "B.C");
}

}  // namespace
