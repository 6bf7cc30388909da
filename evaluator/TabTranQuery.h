#pragma once
// Translator functions over stored queries: the row names a stored query,
// its parameters get values from the row, fixed or computed, the user is
// asked for the ones still missing, and the row's formula is computed on the
// result, once or summed. The stored query is reached through a service the
// query catalogue lends.
#include "common/Service.h"

#include <QString>

#include <memory>

class Calc_Value;
class TEvCallArgs;
class TEvIdTabTran;
class TQuery;

// One stored query's description, loaded for one call.
class ITabTranStoredQuery {
public:
    virtual ~ITabTranStoredQuery() = default;
    // The type code of the described parameter (letter case ignored), or
    // -2 when the description has none of that name.
    virtual int ParamType(const QString& name) const = 0;
    // How many parameters the description has.
    virtual int ParamCount() const = 0;
    // The text the parameter dialog proposes for the parameter.
    virtual void SetPresetText(const QString& name, const QString& text) = 0;
    // The query's database and SQL text.
    virtual void Prepare(TQuery& query) = 0;
    // The parameter dialog for the query, its caption followed by the
    // suffix: 1 confirmed (the query's parameters then set), 3 aborted,
    // anything else refused.
    virtual int AskParams(TQuery& query, const QString& captionSuffix) = 0;
};

class ITabTranQueries {
public:
    static QString ServiceName() { return QStringLiteral("Запросы функций транслятора"); }
    virtual ~ITabTranQueries() = default;
    // The stored query of the alias in the file; raises when either is missing.
    virtual std::unique_ptr<ITabTranStoredQuery> Load(const QString& datFile, const QString& alias) = 0;
};

// The value of a query function of the translator table.
void CalculateTabTranQuery(TEvIdTabTran& id, Calc_Value& result, TEvCallArgs& args, int depth);
