/*
 * Fills a query's parameters and macros from saved texts and replaces formulas among their values
 * by results worked out on a data set. Evaluation overwrites the values in place, so the texts
 * have to be applied before it.
 */
#include "queries/QueryParamFormulas.h"

#include "common/SysUtils.h"
#include "evaluator/DataSetFormulas.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QStringList>

namespace {

int LeadingIntegerOf(const QString& text)
{
    qsizetype n = 0;
    const QString t = text.trimmed();
    if (n < t.size() && (t.at(n) == u'-' || t.at(n) == u'+'))
        ++n;
    while (n < t.size() && t.at(n).isDigit())
        ++n;
    // No digits, or too many for an int, give 0: "12 pcs" is 12, "abc" is 0.
    return t.left(n).toInt();
}

bool IsFormula(int kind, const QString& value)
{
    if (kind == 2) {
        TDateTime date;
        return !(TryStrToDateTime(value, date) && int(date.Val) != 0);
    }
    if (kind == 3 || kind == 4)
        return value == QLatin1String("0") || LeadingIntegerOf(value) == 0;
    return true;
}

QStringList Lines(const QString& text)
{
    QString plain = text;
    plain.remove(u'\r');
    QStringList lines = plain.split(u'\n');
    // One final empty line is dropped, so a name followed by two line breaks still keeps its empty
    // value.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

void EvalQueryParams(TQueryInfo& info, TDataSet* dataSet)
{
    for (const auto& param : info.Params) {
        if (!IsFormula(param->Type, param->Value))
            continue;
        try {
            // If evaluation throws, the assignment is not reached and the old text stays.
            param->Value = EvalFieldParamText(param->Value, param->Type, dataSet);
        } catch (const std::exception&) {
        }
    }
    for (const auto& macro : info.MacroParams) {
        try {
            macro->Value = EvalFieldParamText(macro->Value, 1, dataSet);
        } catch (const std::exception&) {
        }
    }
}

void FillQueryParamsFromTexts(TQueryInfo& info, const QString& alias, const QString& paramText,
                              const QString& macroText)
{
    GlobalQueryMan().LoadQuery(alias, info);
    ApplyQuerySettings(info, paramText, macroText);
}

void ApplyQuerySettings(TQueryInfo& info, const QString& paramText, const QString& macroText)
{
    const QStringList params = Lines(paramText);
    // Lines go in pairs of name and value; a last name without a value is ignored.
    for (qsizetype i = 0; i + 1 < params.size(); i += 2)
        if (TQueryParam* param = info.Params.FindParam(params.at(i)))
            param->Value = params.at(i + 1);
    const QStringList macros = Lines(macroText);
    // Macros are matched by position: the pair starting at index 2 sets macro 1, and its first
    // line is not read.
    for (qsizetype i = 0; i + 1 < macros.size(); i += 2)
        if (TMacroParam* macro = info.MacroParams.GetItem(int(i / 2)))
            macro->Value = macros.at(i + 1);
}
