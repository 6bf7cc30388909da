#pragma once
// What the program offers the report engine: its query data sets and their
// fields, a query manager over the stored queries and an evaluator of the
// system's formulas.
#include "components/Component.h"
#include "components/FastReportAbi.h"
#include "evaluator/EvIdsDB.h"

#include <QStringList>

#include <map>
#include <memory>

class TDataSet;
class TEvaluate;
class TField;
class TFastReport;
class TKQuery;
class TMasOb;
struct TDataSource;

// ---- IDataSet and IField

class TFastReportDataSetWrapper {
public:
    explicit TFastReportDataSetWrapper(TDataSet* dataSet);
    ~TFastReportDataSetWrapper();
    TFastReportDataSetWrapper(const TFastReportDataSetWrapper&) = delete;
    TFastReportDataSetWrapper& operator=(const TFastReportDataSetWrapper&) = delete;

    TalvekObject* Interface() { return &m_header; }
    // The wrapper behind an object, or none when it is not one of ours.
    static TFastReportDataSetWrapper* FromInterface(TalvekObject* object);
    int32_t AddRef() { return ++m_count; }
    int32_t Release();
    int32_t RefCount() const { return m_count; }
    TDataSet* DataSet() const { return m_dataSet; }
    const QString& ErrorText() const { return m_errorText; }

    // The operations the slots call; the guarded ones keep a failure's text.
    TalvekResult Guard(const std::function<void()>& body);
    void Fail(const QString& text) { m_errorText = text; }
    TalvekResult SetMasterDataSet(TalvekObject* master);
    TalvekResult SetParams(bool execute, TalvekStringList* lines);
    // Fills the query's parameters from the master's current record.
    void FillFromMaster();
    TFastReportDataSetWrapper* Master() const { return m_master; }
    // The data set's filter is a handler, not a text: the engine's text is
    // kept here so that it reads back what it set.
    const QString& FilterText() const { return m_filterText; }
    void SetFilterText(const QString& text) { m_filterText = text; }
    // The engine's after-close handler; called with the wrapper.
    void SetAfterClose(void* code, void* context);

private:
    void Unlink();
    struct THeader : TalvekObject {
        TFastReportDataSetWrapper* Owner;
    } m_header;
    int32_t m_count = 1;
    QString m_errorText;
    TDataSet* m_dataSet;
    std::unique_ptr<TDataSource> m_dataSource;
    TFastReportDataSetWrapper* m_master = nullptr;
    int m_masterListener = 0;
    void* m_afterCloseCode = nullptr;
    void* m_afterCloseContext = nullptr;
    QString m_filterText;
};

class TIFieldWrapper {
public:
    TIFieldWrapper(TFastReportDataSetWrapper* owner, TField* field);
    ~TIFieldWrapper();
    TIFieldWrapper(const TIFieldWrapper&) = delete;
    TIFieldWrapper& operator=(const TIFieldWrapper&) = delete;

    TalvekObject* Interface() { return &m_header; }
    static TIFieldWrapper* FromInterface(TalvekObject* object);
    int32_t AddRef() { return ++m_count; }
    int32_t Release();
    TField* Field() const { return m_field; }
    TFastReportDataSetWrapper* Owner() const { return m_owner; }
    TalvekResult Guard(const std::function<void()>& body);
    const QString& ErrorText() const { return m_errorText; }

private:
    struct THeader : TalvekObject {
        TIFieldWrapper* Owner;
    } m_header;
    int32_t m_count = 1;
    QString m_errorText;
    TField* m_field;
    TFastReportDataSetWrapper* m_owner;
};

// The platform's field-type ordinal the engine reads.
uint8_t EngineFieldType(int fieldType);
// The display width of a field without one set: its type's default.
int DefaultDisplayWidth(const TField& field);

// ---- IQueryMan

struct IQueryMan {
    static const TalvekSlot* Slots();
};

class TFastReportQueryManager : public TalvekComponent::Implementation<IQueryMan> {
public:
    explicit TFastReportQueryManager(TFastReport* owner);
    ~TFastReportQueryManager() override;

    // A new wrapper (the caller's reference) over the prepared query.
    TalvekObject* GetQuery(const QString& file, const QString& alias, bool& resultSet);
    bool EditQuery(const QString& file, const QString& alias);
    bool EditQueryDescription(QString& file, QString& alias);

    static QString CacheKey(const QString& file, const QString& alias);
    TKQuery* FindCachedQuery(const QString& key) const;
    void CacheQuery(const QString& key, std::unique_ptr<TKQuery> query);
    void PrepareQuery(const QString& file, const QString& alias, TKQuery& query, bool& resultSet);
    int CachedCount() const { return int(m_cache.size()); }

private:
    TFastReport* m_owner;
    std::map<QString, std::unique_ptr<TKQuery>> m_cache;
};

// ---- IEvaluate

// The evaluator's scope of the engine's data sets.
class TReportIdsDB : public TEvIdsDB {
public:
    TReportIdsDB();
    ~TReportIdsDB() override;
    // Re-files the data set under the new name; raises for an unknown one.
    void RenameDataSet(const QString& oldName, const QString& newName);
    bool HasDataSet(const QString& name) const;
};

struct IEvaluate {
    static const TalvekSlot* Slots();
};

class TFastReportEvaluate : public TalvekComponent::Implementation<IEvaluate> {
public:
    TFastReportEvaluate();
    ~TFastReportEvaluate() override;

    void Init();
    QVariant Calculate(const QString& formula);
    bool EditFormula(QString& formula);
    // False for an object that is not one of the program's data sets.
    bool AddDataSet(TalvekObject* object, const QString& name);
    void RenameDataSet(const QString& oldName, const QString& newName);
    void AddScope(const QString& name);
    void RemoveScope(const QString& name);
    // False for an unknown scope.
    bool AddConstant(const QString& scope, const QString& name, const QVariant& value, const QString& description);

    TEvaluate* Evaluator() const { return m_evaluator.get(); }
    TMasOb* Places() const { return m_places.get(); }
    TReportIdsDB* DataSets() const { return m_dataSets; }

private:
    std::unique_ptr<TEvaluate> m_evaluator;
    std::unique_ptr<TMasOb> m_places;
    TReportIdsDB* m_dataSets = nullptr;
};
