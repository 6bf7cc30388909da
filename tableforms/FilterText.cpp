/*
 * Rewrites a filter expression as SQL by parsing it, making one replacement for each field and
 * constant, and putting these into the trimmed text. Operators and the text between the pieces
 * stay as typed. A static service object lends the function to other modules between registration
 * and release.
 */
#include "tableforms/FilterText.h"

#include "common/FmtSQL.h"
#include "filters/CodeFilters.h"
#include "filters/ExprParser.h"
#include "platform/db/DbError.h"

#include <algorithm>
#include <vector>

namespace {

struct TPiece {
    int Begin = 0;  // 0-based
    int End = 0;    // past the last character
    QString Text;
};

// "KOD_1" is plain; "1KOD" and "My field" are not and get quoted.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}

class TFilterTextToSql : public IFilterTextToSql {
public:
    QString FilterTextToSql(TDataSet*, const QString& expression, int, const QString& alias) override
    {
        return ::FilterTextToSql(expression, alias);
    }
};
TFilterTextToSql g_lender;

}  // namespace

QString FilterTextToSql(const QString& expression, const QString& alias)
{
    const QString text = expression.trimmed();
    if (text.isEmpty())
        return QString();
    TExprParser parser(nullptr, 0, text);
    std::vector<TPiece> pieces;
    for (TExprNode* node = parser.Expression() ? parser.Expression()->First() : nullptr; node; node = node->Next) {
        if (node->Kind == enOperator)
            continue;
        TPiece piece;
        // The parser counts from 1 and includes the last character: a node over characters 3 to 5
        // becomes Begin 2, End 5, length 3.
        piece.Begin = node->Start - 1;
        piece.End = node->End;
        if (node->Kind == enField) {
            const QString name = node->Value.toString();
            // The opening bracket lies before the node's start and must be replaced along with the
            // name.
            if (piece.Begin > 0 && text[piece.Begin - 1] == u'[')
                --piece.Begin;
            const QString column = IsPlainName(name) ? name : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
            piece.Text = alias.isEmpty() ? column : alias + u'.' + column;
        } else if (node->Value.isNull()) {
            piece.Text = QStringLiteral("NULL");
        } else if (text[piece.Begin] == u'\'') {
            piece.Text = FmtSQL(TMValue(node->Value.toString()));
        } else {
            bool number = false;
            node->Value.toString().toDouble(&number);
            if (!number)
                throw EDatabaseError(QStringLiteral("Invalid number: '%1'").arg(node->Value.toString()));
            piece.Text = node->Value.toString();
        }
        pieces.push_back(piece);
    }
    // Replaced from right to left, since a replacement of another length would shift the positions
    // after it.
    std::sort(pieces.begin(), pieces.end(), [](const TPiece& a, const TPiece& b) { return a.Begin > b.Begin; });
    QString sql = text;
    for (const TPiece& p : pieces)
        sql.replace(p.Begin, p.End - p.Begin, p.Text);
    return sql;
}

void RegisterFilterTextToSql()
{
    TService<IFilterTextToSql>::Register(&g_lender);
}

void ReleaseFilterTextToSql()
{
    TService<IFilterTextToSql>::Unregister(&g_lender);
}
