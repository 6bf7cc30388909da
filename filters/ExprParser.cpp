/*
 * Turns a filter text into linked nodes in one pass of recursive descent. The constructor reads
 * the first token, then ParseExpr, ParseTerm, ParseFactor, ParseComparison and ParsePrimary call
 * one another downwards, from the loosest binding to the tightest. They share one token of
 * lookahead: each starts with its first token already read and leaves the first token it does not
 * use. Nodes are made operands first, so the head of a finished list is the root of the tree. A
 * syntax error leaves the constructor as EDatabaseError.
 */
#include "filters/ExprParser.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

TExprNode* TFilterExpr::NewNode(uint8_t kind, const QVariant& value, TExprNode* left, TExprNode* right, int start,
                                int end)
{
    auto node = std::make_unique<TExprNode>();
    node->Next = m_head;
    node->Kind = kind;
    node->Value = value;
    node->Left = left;
    node->Right = right;
    node->Start = start;
    node->End = end;
    // The vector may move its pointers as it grows, but a node stays at its own heap address, so
    // Next, Left, Right and m_head remain valid.
    m_head = node.get();
    m_nodes.push_back(std::move(node));
    return m_head;
}

TExprParser::TExprParser(TDataSet*, uint8_t, const QString& text)
    : m_expr(std::make_unique<TFilterExpr>()), m_text(text)
{
    NextToken();
    ParseExpr();
    // Text left over after a whole expression is refused, such as the second "=" in "A = B = C" or
    // a ")" without its "(".
    if (m_token != tkEnd)
        throw EDatabaseError(QStringLiteral("Filter expression incorrectly terminated"));
}

namespace {

// Only the ASCII digits: a number of other scripts' digits reads as no
// number anywhere else.
bool IsDecimalDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool IsWellFormedNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && IsDecimalDigit(text[i]))
            ++i;
        return i > from;
    };
    if (i < n && text[i] == u'-')
        ++i;
    if (!digits())
        return false;
    if (i < n && text[i] == u'.') {
        ++i;
        // The result is not looked at, so "1." is a number, while "1e" fails below.
        digits();
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

void TExprParser::NextToken()
{
    const int n = int(m_text.size());
    // Code 0 is not skipped as a blank: outside quotes and brackets it ends as an invalid
    // character.
    while (m_pos < n && m_text[m_pos].unicode() >= 1 && m_text[m_pos].unicode() <= 32)
        ++m_pos;
    const int start = m_pos;
    m_tokenStart = start + 1;
    m_tokenValue = QVariant();
    if (m_pos >= n) {
        m_token = tkEnd;
        m_tokenText.clear();
        m_tokenEnd = m_tokenStart;
        return;
    }
    const QChar c = m_text[m_pos];
    if (c == u'\'') {
        // A string is kept whole, however long.
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= n)
                throw EDatabaseError(QStringLiteral("Unterminated string constant"));
            if (m_text[m_pos] == u'\'') {
                // A doubled quote is one quote of the value: 'it''s' gives it's. A quote that ends
                // the text has nothing after it and closes the string.
                if (m_pos + 1 < n && m_text[m_pos + 1] == u'\'') {
                    value += u'\'';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            value += m_text[m_pos++];
        }
        m_token = tkLiteral;
        m_tokenValue = value;
    } else if (c == u'(' || c == u')') {
        m_token = c == u'(' ? tkLParen : tkRParen;
        ++m_pos;
    } else if (c == u'-' || IsDecimalDigit(c)) {
        ++m_pos;
        while (m_pos < n && (IsDecimalDigit(m_text[m_pos]) || m_text[m_pos] == u'+' || m_text[m_pos] == u'-'
                             || m_text[m_pos] == u'.' || m_text[m_pos] == u'E' || m_text[m_pos] == u'e'))
            ++m_pos;
        // The run is taken whole, and must be one number: a constant goes
        // on as the number it reads, and "--" or "1-2" reads as none.
        const QString number = m_text.mid(start, m_pos - start);
        if (!IsWellFormedNumber(number))
            throw EDatabaseError(QStringLiteral("Выражение фильтра: '%1' не является числом").arg(number));
        m_token = tkLiteral;
        // Kept as text, like a quoted string: only the quote at Start in the filter text tells
        // '12' from 12.
        m_tokenValue = number;
    } else if (c == u'<') {
        ++m_pos;
        m_token = tkLT;
        if (m_pos < n && m_text[m_pos] == u'=') {
            m_token = tkLE;
            ++m_pos;
        } else if (m_pos < n && m_text[m_pos] == u'>') {
            m_token = tkNE;
            ++m_pos;
        }
    } else if (c == u'>') {
        ++m_pos;
        m_token = tkGT;
        if (m_pos < n && m_text[m_pos] == u'=') {
            m_token = tkGE;
            ++m_pos;
        }
    } else if (c == u'=') {
        ++m_pos;
        m_token = tkEQ;
    } else if (c.isLetter() || c == u'_') {
        ++m_pos;
        // A "." ends the symbol and is then an invalid character, so a name with a dot must stand
        // in brackets.
        while (m_pos < n && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
            ++m_pos;
        m_token = tkSymbol;
        m_tokenValue = m_text.mid(start, m_pos - start);
    } else if (c == u'[') {
        ++m_pos;
        // The name runs to the first "]". It may hold blanks, dots or a word such as AND, but no
        // "]".
        const int close = int(m_text.indexOf(u']', m_pos));
        if (close < 0)
            throw EDatabaseError(QStringLiteral("Unterminated field name"));
        m_token = tkName;
        m_tokenValue = m_text.mid(m_pos, close - m_pos);
        m_pos = close + 1;
        m_tokenStart = start + 2; // the name starts after "["
    } else {
        throw EDatabaseError(QStringLiteral("Invalid filter expression character: '%1'").arg(c));
    }
    m_tokenText = m_text.mid(start, m_pos - start);
    m_tokenEnd = m_pos; // 1-based position of the last character
}

bool TExprParser::IsSymbol(const char* word) const
{
    // Only a bare word counts: [AND] is a field name and 'and' a constant.
    return m_token == tkSymbol && m_tokenText.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString TExprParser::TokenForError() const
{
    return m_token == tkEnd ? QStringLiteral("nothing") : u'\'' + m_tokenText + u'\'';
}

TExprNode* TExprParser::ParseExpr()
{
    TExprNode* left = ParseTerm();
    while (IsSymbol("OR")) {
        // Saved before NextToken overwrites them. The node marks the word OR itself, and since its
        // kind and empty value are the same for every operator, that place is what tells them
        // apart.
        const int start = m_tokenStart;
        const int end = m_tokenEnd;
        NextToken();
        TExprNode* right = ParseTerm();
        left = m_expr->NewNode(enOperator, QVariant(), left, right, start, end);
    }
    return left;
}

// Whole runs of AND become the operands of OR, so A OR B AND C reads as A OR (B AND C).
TExprNode* TExprParser::ParseTerm()
{
    TExprNode* left = ParseFactor();
    while (IsSymbol("AND")) {
        const int start = m_tokenStart;
        const int end = m_tokenEnd;
        NextToken();
        TExprNode* right = ParseFactor();
        left = m_expr->NewNode(enOperator, QVariant(), left, right, start, end);
    }
    return left;
}

// NOT takes one comparison: NOT A = 1 AND B = 2 reads as (NOT A = 1) AND B = 2. A longer condition
// needs parentheses.
TExprNode* TExprParser::ParseFactor()
{
    if (IsSymbol("NOT")) {
        const int start = m_tokenStart;
        const int end = m_tokenEnd;
        NextToken();
        TExprNode* operand = ParseComparison();
        return m_expr->NewNode(enOperator, QVariant(), operand, nullptr, start, end);
    }
    return ParseComparison();
}

TExprNode* TExprParser::ParseComparison()
{
    TExprNode* left = ParsePrimary();
    // Relies on the six relations standing together in TToken, from tkEQ to tkLT.
    if (m_token >= tkEQ && m_token <= tkLT) {
        const int start = m_tokenStart;
        const int end = m_tokenEnd;
        NextToken();
        TExprNode* right = ParsePrimary();
        left = m_expr->NewNode(enOperator, QVariant(), left, right, start, end);
    }
    return left;
}

TExprNode* TExprParser::ParsePrimary()
{
    TExprNode* node = nullptr;
    switch (m_token) {
    case tkSymbol:
        // A bare NULL becomes a constant with a null value; [NULL] arrives as tkName and stays a
        // field.
        if (IsSymbol("NULL"))
            node = m_expr->NewNode(enConstant, QVariant(), nullptr, nullptr, m_tokenStart, m_tokenEnd);
        else
            node = m_expr->NewNode(enField, m_tokenValue, nullptr, nullptr, m_tokenStart, m_tokenEnd);
        break;
    case tkName: node = m_expr->NewNode(enField, m_tokenValue, nullptr, nullptr, m_tokenStart, m_tokenEnd); break;
    case tkLiteral:
        node = m_expr->NewNode(enConstant, m_tokenValue, nullptr, nullptr, m_tokenStart, m_tokenEnd);
        break;
    case tkLParen:
        // Counted before the descent: 200 open parentheses pass, the 201st throws. Those closed
        // again do not count.
        if (++m_depth > MaxDepth)
            throw EDatabaseError(QStringLiteral("Выражение фильтра слишком сложное"));
        NextToken();
        node = ParseExpr();
        if (m_token != tkRParen)
            throw EDatabaseError(QStringLiteral("')' expected but %1 found").arg(TokenForError()));
        --m_depth;
        break;
    default: throw EDatabaseError(QStringLiteral("Expression expected but %1 found").arg(TokenForError()));
    }
    // Steps past the name, constant or ")" for all cases, so the caller sees what follows the
    // operand.
    NextToken();
    return node;
}

bool LocateByFieldNo(TDataSet* dataSet, uint8_t fieldNo, const QString& value)
{
    // Locate searches by name, so the index is turned into one first; it must be an index the
    // field list has.
    const QString name = dataSet->Fields(fieldNo)->FieldName();
    return dataSet->Locate(name, QVariantList{value}, 0);
}
