#pragma once
// The parser of a data set's filter expression: comparisons of fields and
// constants joined by AND, OR and NOT. It does not evaluate; it records for
// every field name, constant and operator its kind and its place in the
// text, so that the table-form code can put a table alias in front of every
// field name. Errors are the data-access error with the texts of the filter
// syntax. Parentheses nest no deeper than TExprParser::MaxDepth: a deeper
// text is refused, so that neither the descent here (one call chain per
// parenthesis) nor a walk of the nodes runs out of stack.
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TDataSet;

enum : uint8_t { enField = 0, enConstant = 1, enOperator = 2 };

struct TExprNode {
    TExprNode* Next = nullptr;  // the node made before this one
    uint8_t Kind = enField;
    QVariant Value;             // name or constant text; null for NULL; empty for an operator
    TExprNode* Left = nullptr;  // the operand of NOT
    TExprNode* Right = nullptr; // null for NOT
    int32_t Start = 0;          // 1-based, inclusive
    int32_t End = 0;
};

// The nodes, from the last made to the first; owns them.
class TFilterExpr {
public:
    TFilterExpr() = default;
    virtual ~TFilterExpr() = default;
    TFilterExpr(const TFilterExpr&) = delete;
    TFilterExpr& operator=(const TFilterExpr&) = delete;

    TExprNode* First() const { return m_head; }
    TExprNode* NewNode(uint8_t kind, const QVariant& value, TExprNode* left, TExprNode* right, int start, int end);

private:
    std::vector<std::unique_ptr<TExprNode>> m_nodes;
    TExprNode* m_head = nullptr;
};

class TExprParser {
public:
    // A run of ORs or ANDs is one level of any length.
    static constexpr int MaxDepth = 200;

    // Parses the whole text; the data set and option are not used.
    TExprParser(TDataSet* dataSet, uint8_t option, const QString& text);
    virtual ~TExprParser() = default;
    TExprParser(const TExprParser&) = delete;
    TExprParser& operator=(const TExprParser&) = delete;

    // The expression goes to the caller.
    std::unique_ptr<TFilterExpr> TakeExpression() { return std::move(m_expr); }
    TFilterExpr* Expression() const { return m_expr.get(); }

private:
    enum TToken { tkEnd, tkSymbol, tkName, tkLiteral, tkLParen, tkRParen, tkEQ, tkNE, tkGE, tkLE, tkGT, tkLT };

    void NextToken();
    TExprNode* ParseExpr();
    TExprNode* ParseTerm();
    TExprNode* ParseFactor();
    TExprNode* ParseComparison();
    TExprNode* ParsePrimary();
    bool IsSymbol(const char* word) const;
    QString TokenForError() const;

    std::unique_ptr<TFilterExpr> m_expr;
    QString m_text;
    int m_pos = 0;             // 0-based scan position
    TToken m_token = tkEnd;
    QString m_tokenText;       // the token as written
    QVariant m_tokenValue;     // a string without quotes, a name without brackets
    int m_tokenStart = 0;      // 1-based
    int m_tokenEnd = 0;
    int m_depth = 0;           // parentheses open around the scan position
};

// A number as a constant of the text is written: an optional "-", digits,
// optionally "." and more digits, optionally an exponent ("E", a sign,
// digits). Nothing else, not even blanks.
bool IsWellFormedNumber(QStringView text);

// Locates the first record whose field at that index of the data set's
// field list equals the value; true when found.
bool LocateByFieldNo(TDataSet* dataSet, uint8_t fieldNo, const QString& value);
