/*
 * Makes queries from their stored descriptions for C++ callers. The functions that take a datPath
 * work through a TQueryCom: macro values are applied as the query is created, and a given database
 * name replaces the query's own before it is prepared or run. OpenNamedQuery goes by alias to the
 * global query manager instead. The caller owns the query it gets; OpenDatQuery and OpenNamedQuery
 * hand theirs back without calling Open.
 */
#include "queries/NamedQueries.h"

#include "common/DbmsKind.h"
#include "database/KQuery.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"

namespace {

// The plain query a component made; a stored procedure is refused.
std::unique_ptr<TQuery> QueryOf(TQueryCom& com, const QStringList* macroValues)
{
    std::unique_ptr<TDataSet> dataSet = com.CreateDataSet(macroValues);
    if (auto* query = dynamic_cast<TQuery*>(dataSet.get())) {
        // The cast has succeeded, so ownership moves to the new pointer. On the refusal below,
        // dataSet still owns the object and deletes it.
        dataSet.release();
        return std::unique_ptr<TQuery>(query);
    }
    throw Exception(QStringLiteral("Запрос ") + com.QueryAlias() + QStringLiteral(" не является простым запросом"));
}

std::unique_ptr<TQueryCom> TemporaryCom(const QString& datPath, const QString& queryAlias)
{
    auto com = std::make_unique<TQueryCom>();
    com->SetPath(datPath);
    com->SetQueryAlias(queryAlias);
    return com;
}

enum class TRun { Open, Exec };

std::unique_ptr<TQuery> RunQuery(TRun run, const QString& datPath, const QString& queryAlias,
                                 const QStringList* macroValues, const QString& databaseName, const QString& tableName)
{
    std::unique_ptr<TQueryCom> com = TemporaryCom(datPath, queryAlias);
    std::unique_ptr<TQuery> query = QueryOf(*com, macroValues);
    if (!databaseName.isEmpty())
        query->DatabaseName = databaseName;
    // Creating the query stands outside the try, so a refused one keeps its own error; a database
    // error from running it becomes EDatQueryFailed.
    try {
        if (run == TRun::Open)
            query->Open();
        else
            query->ExecSQL();
    } catch (const EDatabaseError& e) {
        throw EDatQueryFailed(tableName, queryAlias, datPath, e.Message());
    }
    return query;
}

}  // namespace

std::unique_ptr<TQuery> OpenDatQuery(const QString& datPath, const QString& queryAlias, const QStringList* macroValues,
                                     const QString& databaseName, const QString& tableName)
{
    std::unique_ptr<TQueryCom> temporary;
    try {
        // A component already known under this alias comes first, and datPath then serves just the
        // error message. A temporary one is held outside the if, as it must live until the query
        // is made.
        TQueryCom* com = TQueryMan::FindQueryComponent(queryAlias);
        if (!com) {
            temporary = TemporaryCom(datPath, queryAlias);
            com = temporary.get();
        }
        std::unique_ptr<TQuery> query = QueryOf(*com, macroValues);
        if (!databaseName.isEmpty())
            query->DatabaseName = databaseName;
        // Errors found in preparing surface here, inside the try, and so carry the table, alias
        // and path. For a non-native alias the preparation is undone at once.
        query->Prepare();
        if (IsNonNativeAlias(query->DatabaseName))
            query->UnPrepare();
        return query;
    } catch (const Exception& e) {
        throw EDatQueryFailed(tableName, queryAlias, datPath, e.Message());
    }
}

std::unique_ptr<TQuery> RunDatQuery(const QString& datPath, const QString& queryAlias, const QStringList* macroValues,
                                    const QString& databaseName, const QString& tableName)
{
    return RunQuery(TRun::Open, datPath, queryAlias, macroValues, databaseName, tableName);
}

std::unique_ptr<TQuery> RunDatQueryText(const QString& datPath, const QString& queryAlias, const QString& macroValue,
                                        const QString& databaseName, const QString& tableName)
{
    const QStringList values{macroValue};
    return RunDatQuery(datPath, queryAlias, &values, databaseName, tableName);
}

void ExecDatQuery(const QString& datPath, const QString& queryAlias, const QStringList* macroValues,
                  const QString& databaseName, const QString& tableName)
{
    RunQuery(TRun::Exec, datPath, queryAlias, macroValues, databaseName, tableName);
}

bool FillMacroValues(TQueryInfo* info, const QStringList* macroValues)
{
    // A null description is the one case answered with false, which OpenNamedQuery reports as an
    // unknown alias. Null macroValues keeps the stored values.
    if (!info)
        return false;
    if (!macroValues)
        return true;
    int line = 0;
    for (auto& macro : info->MacroParams) {
        if (macro->Absent)
            continue;
        if (line >= macroValues->size())
            break;
        const QString& value = macroValues->at(line++);
        macro->Value = value.isEmpty() ? QStringLiteral(" ") : value;
    }
    return true;
}

std::unique_ptr<TQuery> OpenNamedQuery(const QString& queryAlias, const QStringList* macroValues, bool ownCopy)
{
    std::shared_ptr<TQueryInfo> info;
    // With ownCopy the macro values and formulas go into a freshly loaded description; otherwise
    // the values are written into the one FindQueryInfo returned.
    if (!ownCopy) {
        info = GlobalQueryMan().FindQueryInfo(queryAlias, 0);
    } else {
        auto copy = std::make_shared<TQueryInfo>();
        try {
            // A load that throws leaves info null, so it ends in the same message as an unknown
            // alias.
            if (GlobalQueryMan().LoadQuery(queryAlias, *copy))
                info = copy;
        } catch (const Exception&) {
        }
        if (info)
            if (IQueryValueFormulas* formulas = TService<IQueryValueFormulas>::Find())
                formulas->Call(*info);
    }
    if (!FillMacroValues(info.get(), macroValues))
        throw Exception(QStringLiteral("Нет запроса с псевдонимом ") + queryAlias);
    auto query = std::make_unique<TKQuery>();
    TQueryMan::PrepareDataSet(query.get(), *info);
    query->Name = info->Alias;
    return query;
}
