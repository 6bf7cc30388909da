#pragma once
// Record filters: objects that test a data set's current record on the
// client and, where they can, also give an SQL condition. A data set keeps
// them in a name map (TCodeFilters) that owns them; its record test walks
// the map in name order, binds a filter that belongs to another data set,
// and stops at the first one that rejects the record.
#include "common/Service.h"
#include "filters/CondGroup.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDataSet;
class TField;

// What a described table data set tells the filters about itself.
class IDescribedDataSet {
public:
    virtual ~IDescribedDataSet() = default;
    // The server type of its table description.
    virtual int TableServerType() const = 0;
};

// The table form's translation of a filter in the data set's filter syntax
// into SQL with the table alias; lent by the table-form windows.
class IFilterTextToSql {
public:
    static QString ServiceName() { return QStringLiteral("Перевод фильтра табличной формы в SQL"); }
    virtual ~IFilterTextToSql() = default;
    virtual QString FilterTextToSql(TDataSet* dataSet, const QString& expression, int options,
                                    const QString& alias) = 0;
};

class TCodeFilter {
public:
    TCodeFilter(const QString& caption, bool clientOnly, bool enabled, uint8_t reportUse, bool marked,
                uint8_t totalsUse);
    virtual ~TCodeFilter() = default;
    TCodeFilter(const TCodeFilter&) = delete;
    TCodeFilter& operator=(const TCodeFilter&) = delete;

    QString Caption;          // shown when a report cannot apply the filter
    TDataSet* DataSet = nullptr;
    bool Enabled = true;
    bool Marked = false;      // chosen by BuildWhereText of kind 1
    bool ClientOnly = false;  // cannot be written wholly in SQL
    uint8_t ReportUse = 0;    // 0 stop the report, 1 drop the filter, 2 keep out of reports
    uint8_t TotalsUse = 1;    // 2 keeps it out of the client-side totals

    virtual bool IsClientOnly() { return ClientOnly; }
    // How much of the filter SQL can say: 0 all of it, 1 a part (the record
    // test is still needed), 2 nothing.
    virtual int SqlAbility() { return IsClientOnly() ? 2 : 0; }
    // Whether the record test reads the field (by name): the data set must
    // then load it with the rows.
    virtual bool UsesField(const QString&) const { return false; }
    virtual void Bind(TDataSet* dataSet) { DataSet = dataSet; }
    // A copy owned by the caller; null when the class makes none.
    virtual std::unique_ptr<TCodeFilter> Clone() { return nullptr; }
    // Raises "Фильтр не может быть преобразован в SQL".
    virtual QString GetSqlCondition(const QString& alias);
    virtual void Accept(bool& accepted) = 0;

    // The common state of the source; binds this filter to its data set.
    void CopyFrom(TCodeFilter& source);
};

class TCodeFilters {
public:
    TCodeFilters() = default;
    virtual ~TCodeFilters();
    TCodeFilters(const TCodeFilters&) = delete;
    TCodeFilters& operator=(const TCodeFilters&) = delete;

    // Takes the filter over; raises "Фильтр с именем '<name>' уже существует"
    // for a name that is there (the caller keeps the filter then).
    void Add(const QString& name, TCodeFilter* filter);
    // Raises "Фильтр с именем '<name>' не найден".
    TCodeFilter* Get(const QString& name) const;
    // Gives the filter back to the caller; nothing when it is not here.
    void Remove(TCodeFilter* filter);
    bool HasActive() const;
    bool HasClientOnly() const;
    // Whether an enabled filter reads the field.
    bool UsesField(const QString& fieldName) const;
    // Kind 0: all but those kept out of reports; 1: the marked ones; 2: those
    // that SQL can express; another kind: every enabled filter.
    QString BuildWhereText(int kind, const QString& alias) const;
    // The record test of a data set: binds and asks every enabled filter in
    // name order, up to the first that rejects.
    bool AcceptRecord(TDataSet* dataSet) const;

    int Count() const { return int(m_filters.size()); }
    auto begin() const { return m_filters.begin(); }
    auto end() const { return m_filters.end(); }

private:
    std::map<QString, TCodeFilter*> m_filters;
};

// The selected node of a table form's group tree.
class TTfTreeFilter : public TCodeFilter {
public:
    // values is the table form's list, kept by reference.
    TTfTreeFilter(const QStringList& fieldNames, const QStringList* values);

    QStringList FieldNames;
    std::vector<TField*> Fields;  // bound by Bind, parallel to FieldNames
    const QStringList* Values;    // the key value each field's key must carry
    QStringList Keys;             // of the selected node
    QStringList KeyValues;
    QString Expression;           // the same restriction as a condition text
    // The same restriction as SQL over the alias's columns; without it the
    // expression is read in the data set's filter syntax and translated.
    std::function<QString(const QString& alias)> ServerCondition;
    int32_t NodeIndex = 0;        // 0 the root, 1 the second node, 2 and above any other

    void Bind(TDataSet* dataSet) override;
    std::unique_ptr<TCodeFilter> Clone() override;
    QString GetSqlCondition(const QString& alias) override;
    void Accept(bool& accepted) override;
    bool UsesField(const QString& name) const override { return FieldNames.contains(name, Qt::CaseInsensitive); }

private:
    // The places of each key, trailing blanks left out, for the keys it
    // was made from (a changed list no longer shares their storage).
    const QList<qsizetype>* PlacesOf(const QString& text);
    QStringList m_indexedKeys;
    QHash<QString, QList<qsizetype>> m_places;
};

// A condition group as a record filter.
class TCondGroupFilter : public TCodeFilter {
public:
    explicit TCondGroupFilter(const TCondGroup* source = nullptr);

    std::unique_ptr<TCondGroup> Group;

    bool IsClientOnly() override;
    // Raises "Фильтр не может быть применен к источнику данных" when a field
    // of the group is missing in the data set.
    void Bind(TDataSet* dataSet) override;
    std::unique_ptr<TCodeFilter> Clone() override;
    QString GetSqlCondition(const QString& alias) override;
    void Accept(bool& accepted) override;
};
