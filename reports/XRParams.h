#pragma once
// Report parameters: named, typed values the user is asked for before a
// report is built and that the template's formulas read as constants; and
// the query sources a template names.
//
// Stored form: part "REP_PARAMS" of the template part, one collection per
// parameter named by its name in upper case (0 name, 1 type, 2 value,
// 3 description, 4 visible).
#include "reports/XRCollection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TCustomConfigBase;
class TXRRecordSink;

class TXRParam : public TXRCollectionItem {
public:
    QString Name;
    // 0 "Числовой", 1 "Символьный", 2 "Дата", 3 "Логический", 4 "Целый".
    uint8_t Type = 0;
    QString Value;
    QString Description;
    bool Visible = true;  // false: "Скрытый параметр"
    QByteArray RawData;

    void Assign(const TXRParam& source);
    void LoadFromBase(TCustomConfigBase& base, int collection);
    void SaveToBase(TCustomConfigBase& base, int collection) const;
};

class TXRParams : public TXRCollection<TXRParam> {
public:
    TXRParam* AddParam();
    void Assign(const TXRParams& source);
    // The first parameter of the name, compared without regard to case.
    TXRParam* FindParam(const QString& name) const;
    void FreeRawCopies();

    void LoadFromBase(TCustomConfigBase& base, int templatePart, bool keepRaw);
    // The records a load with records kept reads, without the parameters.
    static void ReadRecords(TCustomConfigBase& base, int templatePart, TXRRecordSink& out);
    void SaveToBase(TCustomConfigBase& base, int templatePart) const;
};

// The evaluator's value type of a parameter type: 0, 4 and 5 a number,
// 1 text, 2 date, 3 logical, any other 7 (unknown).
int ParamValueType(int type);

class TEvConstMan;
class TDataSet;
class TQueryInfo;
class TReportQueryCom;
class TXReport;
class TCodeFilters;

// Every parameter as a constant, group "Параметры отчета".
void AddParamConstants(TEvConstMan& constants, const TXRParams& params);

// What a report being built lends the queries it creates.
struct TReportQueryContext {
    // The report's query handler, called with each component before its
    // data set is made: for every query, or only the template's own.
    std::function<void(TReportQueryCom&)> QueryHandler;
    bool HandlerForEveryQuery = false;
    // The template's source kind (1: a stored query) and query alias.
    uint8_t SourceKind = 2;
    QString QueryAlias;
    // Puts the user's parameter values into the description's parameters.
    std::function<void(const QStringList& values, TQueryInfo& info)> FillQueryParams;
    QStringList MacroValues;
};

// A query a template names: its alias and the DAT file it is read from
// (empty: the query catalogue), and its description once read.
class TRepQueryInfo {
public:
    TRepQueryInfo();
    ~TRepQueryInfo();
    TRepQueryInfo(const TRepQueryInfo&) = delete;
    TRepQueryInfo& operator=(const TRepQueryInfo&) = delete;

    QString Alias;
    QString Path;

    // Forgets the description (freeing an own copy) and takes the names.
    void Reset(const QString& alias, const QString& path);
    // The description, read once per alias and path; null after an error,
    // which the report catalogue's error window shows.
    TQueryInfo* GetQueryInfo(const QString& alias, const QString& path);
    // A prepared, unopened data set of the query; null after an error shown
    // in the report catalogue's error window. With a report context the
    // report's handler, parameter values and macro values take part.
    std::unique_ptr<TDataSet> CreateDataSet(const QString& alias, const QString& path,
                                            const TReportQueryContext* report, const QStringList* parameterValues);
    // The same for a report being built: the filters' SQL condition goes
    // into the report's macro texts (filled once), the rest into its own
    // filters. A filter's error reaches the caller.
    std::unique_ptr<TDataSet> CreateDataSet(const QString& alias, const QString& path, TXReport& report,
                                            TCodeFilters* filters);
    // The query's parameters as constants, group "Параметры запроса " + alias.
    void AddParamConstants(TEvConstMan& constants) const;

    TQueryInfo* Description() const { return m_description; }
    bool OwnsDescription() const { return m_owned != nullptr; }

private:
    TQueryInfo* m_description = nullptr;
    std::unique_ptr<TQueryInfo> m_owned;
    std::shared_ptr<TQueryInfo> m_catalogue;
};
