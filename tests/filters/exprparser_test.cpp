// The filter-expression parser: nodes, their kinds and places in the text,
// and the syntax errors.
#include "filters/ExprParser.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>

namespace {

// "kind:value@start-end" of every node, from the first in the list.
QStringList Nodes(const QString& text)
{
    TExprParser parser(nullptr, 0, text);
    QStringList out;
    // Nodes are linked newest first, and an operator is made after its operands, so the list runs
    // from the root operator back to the leftmost operand: A=1 gives =, then 1, then A.
    for (TExprNode* n = parser.Expression()->First(); n; n = n->Next) {
        // An operator carries no value and prints as nothing; on another node a null value is the
        // constant NULL.
        const QString value = n->Value.isNull() ? (n->Kind == enOperator ? "" : "null") : n->Value.toString();
        out << QString("%1:%2@%3-%4").arg(n->Kind).arg(value).arg(n->Start).arg(n->End);
    }
    return out;
}

// The constructor does the whole parse, so building the parser is enough to raise a syntax error.
// Only EDatabaseError becomes text; another exception type escapes and fails the test.
QString ErrorOf(const QString& text)
{
    try {
        TExprParser parser(nullptr, 0, text);
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "<no error>";
}

TEST(ExprParser, NodesAndPlaces)
{
    // Places count from 1 with both ends included. The constant's 8-16 takes in the outer quotes
    // and the doubled one, though its value holds a single quote.
    EXPECT_EQ(Nodes("NAME = 'O''Neil'"), QStringList({"2:@6-6", "1:O'Neil@8-16", "0:NAME@1-4"}));
    // A bracketed name starts after its opening bracket, at 2, but ends on the closing one, at 10.
    EXPECT_EQ(Nodes("[MY FIELD] <> null"), QStringList({"2:@12-13", "1:null@15-18", "0:MY FIELD@2-10"}));
    EXPECT_EQ(Nodes("A=1 or B>=-2.5e3"),
              QStringList({"2:@5-6", "2:@9-10", "1:-2.5e3@11-16", "0:B@8-8", "2:@2-2", "1:1@3-3", "0:A@1-1"}));
    // NOT binds tighter than AND: its node is made before B is read, and AND heads the list.
    // Parentheses make no node.
    EXPECT_EQ(Nodes("not (A < 'x') AND B"),
              QStringList({"2:@15-17", "0:B@19-19", "2:@1-3", "2:@8-8", "1:x@10-12", "0:A@6-6"}));

    const QString longText(300, u'я');
    TExprParser parser(nullptr, 0, "F = '" + longText + "'");
    // The head is the = operator, so the node after it is the right operand.
    EXPECT_EQ(parser.Expression()->First()->Next->Value.toString(), longText);
    std::unique_ptr<TFilterExpr> taken = parser.TakeExpression();
    EXPECT_NE(taken->First(), nullptr);
}

TEST(ExprParser, Errors)
{
    // Nesting is counted as the text is read: a quote in a bracketed name or
    // a string left open changes nothing, and the stack is never at risk.
    const QString deep = "[x'] = 1 OR " + QString(TExprParser::MaxDepth + 1, u'(') + "A = 1" +
                         QString(TExprParser::MaxDepth + 1, u')');
    // Exactly MaxDepth levels still parse; deep has one more and is refused.
    const QString deepest = QString(TExprParser::MaxDepth, u'(') + "A = 1" + QString(TExprParser::MaxDepth, u')');
    // Both too deep and unterminated: the depth error must come first, before the open quote is
    // reached.
    const QString open = "[x'] = 1 OR " + QString(100000, u'(') + "A = 'x";
    const QString negated = "[x'] = 1 OR " + QString("NOT (").repeated(100000);
    const struct {
        QString text;
        const char* message;
    } cases[] = {
        {"", "Expression expected but nothing found"},
        {"A = 1 AND", "Expression expected but nothing found"},
        {"A = )", "Expression expected but ')' found"},
        {"(A = 1", "')' expected but nothing found"},
        {"(A = 1))", "Filter expression incorrectly terminated"},
        {"A = 1 B", "Filter expression incorrectly terminated"},
        {"A # 1", "Invalid filter expression character: '#'"},
        {"A = 'x", "Unterminated string constant"},
        // A number is read whole and must be one.
        {"A = 1 OR -- = NULL", "Выражение фильтра: '--' не является числом"},
        {"A = 1 --", "Выражение фильтра: '--' не является числом"},
        {"A = -", "Выражение фильтра: '-' не является числом"},
        {"A = 1-2", "Выражение фильтра: '1-2' не является числом"},
        {"A = 2e+", "Выражение фильтра: '2e+' не является числом"},
        {"A = 1.2.3", "Выражение фильтра: '1.2.3' не является числом"},
        {"A = 1E5 AND B = -0.5e-3 AND C = 7.", "<no error>"},
        {"[A = 1", "Unterminated field name"},
        {deep, "Выражение фильтра слишком сложное"},
        {open, "Выражение фильтра слишком сложное"},
        {negated, "Выражение фильтра слишком сложное"},
        {deepest, "<no error>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.text), QString::fromUtf8(c.message)) << c.text.left(40).toStdString();
}

class TListDataSet : public TDataSet {
protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger}, {"NAME", ftString, 10}});
        AppendRow({1, "a"});
        AppendRow({2, "b"});
    }
};

TEST(ExprParser, LocateByFieldNo)
{
    TListDataSet ds;
    ds.Open();
    // Field numbers count from 0, so 1 is NAME; record numbers count from 1, so finding "b" leaves
    // the cursor on record 2.
    EXPECT_TRUE(LocateByFieldNo(&ds, 1, "b"));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(LocateByFieldNo(&ds, 1, "c"));
}

} // namespace
