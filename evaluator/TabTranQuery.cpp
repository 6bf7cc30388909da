/*
 * Computes a translator function on the records of a stored query. The call's arguments become the
 * names @1 to @5, these serve the formulas that give the query's parameters, and the opened
 * records then serve the row's own formula. One evaluator carries the scopes through the whole
 * call, so the arguments are added before the parameters are computed and the records after the
 * query is open.
 */
#include "evaluator/TabTranQuery.h"

#include "common/MValue.h"
#include "database/KQuery.h"
#include "evaluator/EvDBFilter.h"
#include "evaluator/EvError.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "evaluator/RecordScopes.h"
#include "evaluator/TabTran.h"
#include "platform/Exception.h"

#include <vector>

void CalculateTabTranQuery(TEvIdTabTran& id, Calc_Value& result, TEvCallArgs& args, int depth)
{
    const TEvInfoIdTabTrn& info = *id.Info;
    TEvaluate evaluator(depth);
    evaluator.SetFlags(TEvaluate::efKeepProgram);
    evaluator.UseTabTran(true);
    const std::unique_ptr<ITabTranStoredQuery> stored = TService<ITabTranQueries>::Get().Load(
        info.SqlDatFile.isEmpty() ? QStringLiteral("QUERTRAN.DAT") : info.SqlDatFile, info.SqlName);

    std::unique_ptr<TEvIdsBF> arguments;
    QString condition;
    // A star argument drops both its name and its condition piece, while an omitted one keeps the
    // piece. With the call (5, *) just @1 exists, and pieces 1, 3, 4 and 5, where not empty, are
    // joined by & for a summing function.
    for (int i = 1; i <= 5; ++i) {
        const bool given = i <= args.Count();
        if (given && args.GetArg(i - 1).IsStar())
            continue;
        if (given) {
            if (!arguments)
                arguments = std::make_unique<TEvIdsBF>(QString(), QStringLiteral("ARGUMS"));
            const QString name = QStringLiteral("@%1").arg(i);
            arguments->AddId(new TEvIdConst(name, name, args.GetArg(i - 1), QString()));
        }
        const QString piece = i - 1 < info.SborJfpk.size() ? info.SborJfpk.at(i - 1) : QString();
        if (info.DoSum && !IsEmptyValue(piece))
            condition += (condition.isEmpty() ? QString() : QStringLiteral(" & ")) + u'(' + piece + u')';
    }
    if (arguments)
        evaluator.AddIds(arguments.release(), true, true);

    // One value per name; what a literal or a formula gives counts as given.
    std::vector<TMValue> values;
    int given = 0;
    for (qsizetype p = 0; p < info.SqlPrmNames.size(); ++p) {
        const int type = stored->ParamType(info.SqlPrmNames[p]);
        // An unknown name still takes a place, since values is read by the index of SqlPrmNames;
        // it does not count as given.
        if (type == -2) {
            values.emplace_back();
            continue;
        }
        // A mark missing at the end of SqlPrmIsVal gives a null character and so falls to the
        // formula branch.
        const QChar use = p < info.SqlPrmIsVal.size() ? info.SqlPrmIsVal.at(p) : QChar();
        const QString& text = info.SqlPrmValues.at(p);
        TMValue value;
        if (use == u'1') {
            value.Clear(qint16(ValueTypeOfTblFieldType(type, false)));
            value.SetAsText(text, true);
            ++given;
        } else if (use == u'2') {
            // Left for the user.
        } else {
            evaluator.Calculate(text);
            value = evaluator.GetResult().GetValue();
            ++given;
        }
        values.push_back(value);
    }

    TKQuery query;
    stored->Prepare(query);
    // With three described parameters and two given here the user is asked; a confirmed dialog has
    // then set the query's parameters itself.
    if (given < stored->ParamCount()) {
        for (qsizetype p = 0; p < info.SqlPrmNames.size(); ++p)
            if (!IsEmptyValue(values[std::size_t(p)]))
                stored->SetPresetText(info.SqlPrmNames[p], values[std::size_t(p)].GetText());
        const int answer =
            stored->AskParams(query, QStringLiteral(" для функции '") + id.GetDescription() + u'\'');
        if (answer == 3)
            throw EAbort();
        if (answer != 1)
            throw Exception(QStringLiteral("Пользователь отказался от заполнения параметров запроса"));
    } else {
        for (qsizetype p = 0; p < info.SqlPrmNames.size(); ++p)
            if (TParam* param = query.Params().FindParam(info.SqlPrmNames[p]))
                param->SetValue(values[std::size_t(p)].AsVariant());
    }
    query.Open();

    auto* records = new TEvIdsDB(QStringLiteral("MY DB"));
    evaluator.AddIds(records, true, true);
    records->AddDataSet(&query, info.SqlName, false);

    // The condition gets its own evaluator, because the other one holds the row's formula during
    // the walk over the records.
    TEvaluate summing;
    TEvDBFilter filter(&summing, condition);
    std::unique_ptr<TLocal_FilterState> kept;
    if (info.DoSum) {
        summing.Assign(evaluator);
        kept = std::make_unique<TLocal_FilterState>(&query);
        filter.Install(&query);
        query.First();
    }

    evaluator.SetText(id.GetFormula());
    const quint8 type = id.GetType();
    double sum = 0;
    // Without summing the formula runs once, even on an empty result; with summing, no matching
    // record gives 0.
    for (;;) {
        if (info.DoSum && query.Eof())
            break;
        evaluator.CalculateSelf();
        const Number_Value& value = evaluator.GetResult();
        if (info.DoSum && value.GetType() != evNumber)
            throw Exception(QStringLiteral("SQL-запрос выдал не число"));
        if (value.GetType() != type)
            throw Exception(QStringLiteral("Неверный тип выражения после вычисления по результатам SQL-запроса"));
        if (!info.DoSum)
            break;
        sum += value.AsFloat();
        query.Next();
    }
    result = info.DoSum ? Calc_Value(Number_Value(sum)) : Calc_Value(evaluator.GetResult());
    if (info.DoSum)
        result.SetType(evNumber);
}
