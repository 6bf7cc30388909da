#pragma once
// The evaluator constants of a report: parameters, query parameters, report
// columns and group totals as named constants, the source data sets' fields
// and the common places, each kind a scope of one evaluator.
#include "common/MValue.h"
#include "reports/XRGroups.h"

#include <QString>

#include <memory>

class TDataSet;
class TEvaluate;
class TEvIds;
class TEvIdsBF;
class TEvIdsDB;
class TMasOb;
class TXRGroup;
class TXReport;

// One constant to add: its names, value type (the evaluator's: 0 number,
// 1 text, 2 date, 3 logical, 7 unknown), initial value as text, description.
struct TEvConstRecord {
    QString Name;
    QString Name2;
    int ValueType = 0;
    QString Value;
    QString Description;
};

class TEvConstMan {
public:
    // With ownsScopes the manager frees its scopes when it goes (taking them
    // out of the evaluator first); otherwise the evaluator frees them.
    TEvConstMan() : TEvConstMan(nullptr, false) {}
    TEvConstMan(TEvaluate* evaluator, bool ownsScopes);
    ~TEvConstMan();
    TEvConstMan(const TEvConstMan&) = delete;
    TEvConstMan& operator=(const TEvConstMan&) = delete;

    // A constant per record unless one of that name exists; the group
    // caption lists them in the formula builder.
    void AddConstants(const TEvConstRecord* records, int count, const QString& groupCaption);
    void AddConstant(const TEvConstRecord& record, const QString& groupCaption)
    {
        AddConstants(&record, 1, groupCaption);
    }
    // The data set's fields under the part of the source name after its
    // first ".".
    void AddDataSet(TDataSet* dataSet, const QString& sourceName);
    // False when no constant has that name. SetValue keeps the declared
    // type; SetConstValue gives the constant the value's own type.
    bool SetValue(const QString& name, const TMValue& value);
    bool SetConstValue(const QString& name, const TMValue& value);
    // Only before any scope is made.
    void SetEvaluator(TEvaluate* evaluator) { m_evaluator = evaluator; }
    // The common-places scope is made anew from the model; the places'
    // values are copied into it with copyValues, else they read as empty.
    void AddMasOb(TMasOb& places, bool copyValues = false);

    TEvaluate* Evaluator() const { return m_evaluator; }
    bool HasConstant(const QString& name) const;

private:
    TEvIdsBF* Constants();
    void Add(TEvIds* scope);
    void Drop(TEvIds*& scope);

    TEvaluate* m_evaluator;
    bool m_ownsScopes;
    TEvIdsBF* m_constants = nullptr;
    TEvIdsDB* m_dataSets = nullptr;
    TEvIdsBF* m_places = nullptr;
};

// The part of a source name after its first "." (the whole name without one).
QString SourceKeyOfName(const QString& sourceName);

// A constant per item of every total line of the group, named by the line's
// and the item's identifiers, for formulas over the group's totals.
void AddGroupTotalConstants(const TXRGroup& group, TEvConstMan& constants);

// "REPCOLS." + header item ID per report column, set to the column's typed
// value (an unknown one as the empty value of its type); the column count.
int SetColumnConstants(const TXReport& report, TEvConstMan& constants);
// A constant "line ID.item ID" per total item, grouped by the line's name.
void AddTotalLineConstants(const TXRTotalLines& lines, TEvConstMan& constants);
// Each of them set to the item's value (kinds 1 and 4) or sum (0, 2, 3).
void SetTotalLineConstants(const TXRTotalLines& lines, TEvConstMan& constants);
