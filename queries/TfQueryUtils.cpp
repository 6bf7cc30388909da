/*
 * Evaluates formulas kept in stored queries, turns parameter values into saved text and back, and
 * rewrites filter texts into SQL conditions. EvalFormula does the calculating for parameters and
 * macros alike, while the callers decide which texts count as formulas and what happens on an
 * error. Filters go through QualifyFilterFields, which replaces the field names found by the
 * parser and hands the result to RewriteNullComparisons. Two small global objects offer the value
 * formulas and the filter translation as services.
 */
#include "queries/TfQueryUtils.h"

#include "queries/QueryParamValues.h"

#include "common/NullDate.h"
#include "common/SqlNames.h"
#include "common/SysUtils.h"
#include "configbase/TblInfoBase.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "filters/CodeFilters.h"
#include "filters/ExprParser.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryParamFormulas.h"
#include "queries/QueryWindows.h"
#include "tables/XTable.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

QString EvalFormula(const QString& formula, int kind, TXTable* table, TEvIds* scope)
{
    if (formula.isEmpty())
        return QStringLiteral("0");
    TEvaluate evaluator(formula, 0x12, true);
    // The scope is added only together with a table; without one it is ignored and the formula
    // sees neither.
    if (table) {
        auto* tables = new TEvIdsDB(QString());
        evaluator.AddIds(tables, true, true);
        tables->AddTable(table);
        if (scope)
            evaluator.AddIds(scope, true, false);
    }
    // Declared after the evaluator and so destroyed before it: the caller's scope is detached
    // while the evaluator still exists, on a normal return and on an exception alike.
    struct TRemoveScope {
        TEvaluate& evaluator;
        TEvIds* scope;
        ~TRemoveScope()
        {
            if (scope)
                evaluator.RemoveIds(scope, false);
        }
    } removeScope{evaluator, table ? scope : nullptr};
    try {
        evaluator.CalculateSelf();
    } catch (const std::exception&) {
        throw EConvertError(QString());
    }
    const Number_Value& result = evaluator.GetResult();
    const quint8 type = result.GetType();
    const bool number = kind == 0 || kind == 4 || kind == 5;
    // There is no conversion between kinds: a formula giving the number 5 fails for kind 1, and
    // one giving a text fails for kind 0. Kind 6 would refuse all four types, which is why
    // EvalQueryValues stops at 5.
    if ((type == evNumber && !number) || (type == evText && kind != 1) || (type == evDate && kind != 2) ||
        (type == evLogical && kind != 3))
        throw EConvertError(QString());
    // A null date becomes an empty text, not an error.
    if (type == evDate)
        return result.AsDate().IsNull() ? QString() : NullDateToText(result.AsDate());
    return result.AsString();
}

void EvalQueryParam(TQueryParam& param, TXTable* table, TEvIds* scope)
{
    // An empty value must stay empty; EvalFormula would turn it into "0".
    if (param.Value.isEmpty())
        return;
    try {
        param.Value = EvalFormula(param.Value, param.Type, table, scope);
    } catch (const EConvertError&) {
        param.Value.clear();
    }
}

namespace {

// Whether the kept text is a value of the kind rather than a formula.
bool KeepsValue(int kind, const QString& value)
{
    // A text that parses but falls on day 0 is not kept as a date and goes to the evaluator.
    if (kind == 2) {
        TDateTime date;
        return TryStrToDateTime(value, date) && int(date.Val) != 0;
    }
    // For an integer, "5" and "0" are kept while "2+3" is calculated. "0" is compared as text
    // because a zero from the parser does not count as a value here, so "00" is evaluated.
    if (kind == 3 || kind == 4) {
        int number = 0;
        return value == QLatin1String("0") || (TryStrToInt(value, number) && number != 0);
    }
    // Number, text and currency values are evaluated every time, even when they already look like
    // plain values.
    return false;
}

}  // namespace

void EvalQueryValues(TQueryInfo& info, TXTable* table, TEvIds* scope)
{
    for (const auto& param : info.Params)
        if (param->Type <= 5 && !KeepsValue(param->Type, param->Value))
            EvalQueryParam(*param, table, scope);
    // Macros have no check for empty, so an empty one becomes "0". An error leaves the loop at
    // once: the parameters and earlier macros have their new values by then, the later macros
    // still their formulas.
    for (const auto& macro : info.MacroParams)
        macro->Value = EvalFormula(macro->Value, 1, table, scope);
}

void LoadQueryInfoWithSettings(std::unique_ptr<TQueryInfo>& holder, const QString& name,
                               const QString& paramSettings, TQueryMan& catalogue, const QString& macroSettings)
{
    // An existing description is reused for loading; the holder may also come in empty.
    if (!holder)
        holder = std::make_unique<TQueryInfo>();
    bool found = false;
    try {
        found = catalogue.LoadQuery(name, *holder);
    } catch (const std::exception&) {
        found = false;
    }
    if (!found) {
        // A failed load may have filled part of the description, so the object is replaced, not
        // kept. Pointers taken from the old one are invalid after this.
        holder = std::make_unique<TQueryInfo>();
        return;
    }
    ApplyQuerySettings(*holder, paramSettings, macroSettings);
}

QString QueryParamsText(const TQueryInfo& info, bool macros)
{
    // "Bare" values are the empty text and exactly "0"; "0.0" or "00" is written as it stands.
    auto bare = [](const QString& value) { return value.isEmpty() || value == QLatin1String("0"); };
    QString text;
    if (macros) {
        for (const auto& macro : info.MacroParams)
            if (!macro->Absent)
                text += macro->Description + u'\n' + (bare(macro->Value) ? QStringLiteral(" ") : macro->Value) + u'\n';
        return text;
    }
    for (const auto& param : info.Params) {
        if (param->Absent)
            continue;
        // A bare text parameter NAME gives the lines "NAME" and " ", a bare number parameter QTY
        // gives "QTY" and "0".
        const QString value = bare(param->Value) ? (param->Type == 1 ? QStringLiteral(" ") : QStringLiteral("0"))
                                                 : param->Value;
        text += param->Name + u'\n' + value + u'\n';
    }
    return text;
}

QString QueryFieldTypeLetter(int type)
{
    static const char letters[] = "NCDLIMP";
    return type >= 0 && type <= 6 ? QString(QLatin1Char(letters[type])) : QStringLiteral("*");
}

void FillQueryFieldList(TQueryFieldLines& list, const TQueryInfo& info, bool details)
{
    list.Clear();
    for (const TQueryResultField& field : QueryResultFields(info)) {
        QString line = field.Name;
        // With details the bracket is closed whether or not there is a description: "QTY - [I]" or
        // "QTY - [I, Amount]".
        if (details) {
            line += QStringLiteral(" - [") + QueryFieldTypeLetter(field.Type);
            if (!field.Description.isEmpty())
                line += QStringLiteral(", ") + field.Description;
            line += QLatin1Char(']');
        }
        list.Add(line, field);
    }
}

const QString& ReservedTfKeys()
{
    static const QString keys = QStringLiteral(
        "F9\nCtrl+X\nCtrl+B\nCtrl+S\nEsc\nCtrl+N\nF4\nF2\nF6\nF5\nAlt+F6\nAlt+F5\nF7\nF8\nIns\nCtrl+W\n"
        "Alt+Ins\nF1\nCtrl+F4\nAlt+Tab\nCtrl+Tab\nAlt+F4\nCtrl+F4\nCtrl+F6\nCtrl+I");
    return keys;
}

const QString& TfKeyPurposes()
{
    static const QString purposes = QStringLiteral(
        "F9=вызова экранной формы\nCtrl+N=добавления записи\nCtrl+I=вставки новой записи");
    return purposes;
}

namespace {

// Marks the characters inside quoted literals (the quotes too).
std::vector<bool> QuotedMask(const QString& text)
{
    // Only the quote character that opened a literal closes it, so a double quote inside single
    // quotes is plain content. A doubled quote as in 'it''s' closes and reopens at once, which
    // keeps every character marked. An unclosed literal is marked to the end of the text.
    std::vector<bool> mask(size_t(text.size()), false);
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote.isNull()) {
            if (c == u'\'' || c == u'"') {
                quote = c;
                mask[size_t(i)] = true;
            }
        } else {
            mask[size_t(i)] = true;
            if (c == quote)
                quote = QChar();
        }
    }
    return mask;
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

QString RewriteNullComparisons(const QString& text)
{
    QString result = text;
    const std::vector<bool> quoted = QuotedMask(text);
    // Positions and mask belong to the original text, while the edits go into the copy. Working
    // from the end keeps this valid, because each replacement changes only what lies to the right
    // of the part still to be searched. The search stops at 3 since NULL needs four characters.
    for (qsizetype end = text.size() - 1; end >= 3; --end) {
        const qsizetype start = end - 3;
        if (quoted[size_t(end)] || quoted[size_t(start)] ||
            QStringView(text).mid(start, 4).compare(u"NULL", Qt::CaseInsensitive) != 0)
            continue;
        // Skips words that merely begin with NULL, such as NULLABLE.
        if (end + 1 < text.size() && IsNameChar(text.at(end + 1)))
            continue;
        qsizetype before = start - 1;
        QChar leftmost;
        // Walks left over blanks and comparison signs and remembers the sign found last, which is
        // the leftmost. For "A <> NULL" that is "<", giving IS NOT NULL; for "A = NULL" it is "=",
        // giving IS NULL. The walk stops at the A, so the replacement takes in the blanks around
        // the sign.
        while (before >= 0) {
            const QChar c = text.at(before);
            if (c == u'=' || c == u'<' || c == u'>')
                leftmost = c;
            else if (c.unicode() > 32)
                break;
            --before;
        }
        // "IS NULL", a name ending in NULL: no comparison to rewrite.
        if (leftmost.isNull())
            continue;
        result.replace(before + 1, end - before,
                       leftmost == u'=' ? QStringLiteral(" IS NULL ") : QStringLiteral(" IS NOT NULL "));
        // Goes on to the left of the replaced piece; the loop's own decrement lands on the
        // character that ended the walk.
        end = before + 1;
    }
    return result;
}

QString QualifyFilterFields(TDataSet* dataSet, const QString& filter, int options, const QString& prefix)
{
    QString text = filter.trimmed();
    if (text.isEmpty())
        return text;
    if (!prefix.isEmpty()) {
        // The prefix goes into the SQL text unquoted, unlike the column names, so it is checked
        // before anything is built with it.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
        if (!identifier.match(prefix).hasMatch())
            throw Exception(QStringLiteral("Недопустимый псевдоним таблицы в фильтре: ") + prefix);
    }
    std::unique_ptr<TExprParser> parser;
    try {
        parser = std::make_unique<TExprParser>(dataSet, uint8_t(options), text);
    } catch (const std::exception&) {
        // Without a prefix a text of the server's own syntax goes as written.
        if (!prefix.isEmpty())
            throw;
        return RewriteNullComparisons(text);
    }
    // Every field name quoted (USER or ORDER bare would be words of SQL),
    // brackets and all, after the prefix and "."; from the end backwards.
    std::vector<std::pair<int, const TExprNode*>> fields;
    for (const TExprNode* node = parser->Expression() ? parser->Expression()->First() : nullptr; node; node = node->Next)
        if (node->Kind == enField)
            fields.emplace_back(node->Start, node);
    // Descending by position: replacing a name changes the length of the text after it only, so
    // the positions of the names still to come stay right.
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int last = -1;
    for (const auto& [start, node] : fields) {
        // Nodes sharing a start are neighbours after the sort. Replacing the same piece twice
        // would cut into the column just inserted.
        if (start == last)
            continue;
        last = start;
        const QString name = node->Value.toString();
        // A field found in the data set supplies its own spelling of the name; otherwise the name
        // is quoted as written in the filter.
        const TField* field = dataSet ? dataSet->FindField(name) : nullptr;
        QString column = field ? QuotedSqlName(field->FieldName()) : QuotedWrittenName(name);
        if (!prefix.isEmpty())
            column = prefix + u'.' + column;
        // Start counts from 1, so the name begins at index start - 1 and an opening bracket is at
        // start - 2. For "[QTY] > 1" with Start 2 the replacement begins at index 0, for "QTY > 1"
        // with Start 1 also at 0. The check for 2 keeps the index from going negative.
        const bool bracketed = start >= 2 && text.at(start - 2) == u'[';
        const int from = bracketed ? start - 2 : start - 1;
        text.replace(from, node->End - from, column);
    }
    // Comes last, because changing the NULL comparisons first would shift the positions the parser
    // reported.
    return RewriteNullComparisons(text);
}

QPoint PopupPosNearCell(const QRect* cell, const QSize& size, const QRect& screen, const QRect& mainClient)
{
    if (!cell)
        return {mainClient.x() + (mainClient.width() - size.width()) / 2,
                mainClient.y() + (mainClient.height() - size.height()) / 2};
    const int cellRight = cell->x() + cell->width();
    const int cellBottom = cell->y() + cell->height();
    int left = cell->x();
    // With a screen 0 to 1920 wide, a cell at 1800 of width 100 and a window of 300, 1900 + 300
    // passes the edge and the window starts at 1500. The second test asks whether the left side
    // has room: a cell at 100 of width 50 has not, so the window starts at 150. Otherwise it lines
    // up with the cell.
    if (screen.x() + screen.width() < cellRight + size.width())
        left = cell->x() - size.width();
    else if (cell->x() - size.width() < screen.x())
        left = cellRight;
    int top = cellBottom;
    // A cell at 1000 of height 20 and a window of 200 on a screen 1080 high: 1220 is too low, so
    // the window starts at 800.
    if (screen.y() + screen.height() < cellBottom + size.height())
        top = cell->y() - size.height();
    return {left, top};
}

namespace {

class TFilterTextToSql : public IFilterTextToSql {
public:
    QString FilterTextToSql(TDataSet* dataSet, const QString& expression, int options, const QString& alias) override
    {
        return QualifyFilterFields(dataSet, expression, options, alias);
    }
};

class TQueryValueFormulas : public IQueryValueFormulas {
public:
    // No table and no scope are given here, so these formulas cannot refer to the fields of a
    // table.
    void Call(TQueryInfo& info) override { EvalQueryValues(info, nullptr, nullptr); }
};

// The registry is given the addresses of these objects, so they live as long as the program and
// each is unregistered by the same address.
TFilterTextToSql g_filterTextToSql;
TQueryValueFormulas g_queryValueFormulas;

}  // namespace

void RegisterTfQueryUtils()
{
    TService<IFilterTextToSql>::Register(&g_filterTextToSql);
    TService<IQueryValueFormulas>::Register(&g_queryValueFormulas);
    RegisterTfQueryLookups();
}

void ReleaseTfQueryUtils()
{
    TService<IFilterTextToSql>::Unregister(&g_filterTextToSql);
    TService<IQueryValueFormulas>::Unregister(&g_queryValueFormulas);
    ReleaseTfQueryLookups();
}
