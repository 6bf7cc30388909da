#pragma once
// The named server filters of a data set: SQL conditions that go into the
// WHERE clause of its SELECT. Table forms, restrictions, master/detail links,
// the filter panel, lookups and reports add, switch and remove them.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TQuery;
class TServFilters;

class TServFilter {
public:
    explicit TServFilter(TServFilters* collection = nullptr);
    virtual ~TServFilter() = default;
    TServFilter(const TServFilter&) = delete;
    TServFilter& operator=(const TServFilter&) = delete;

    bool Active = true;          // only an active filter with a condition counts
    QString Condition;           // as it goes into the WHERE clause
    QString Name;                // the key of Find; may stay empty
    bool TotalsOnClient = false; // column totals are counted on the client
    std::function<void(TQuery*)> OnBeforeQuery;

    TServFilters* Collection() const { return m_collection; }
    // Everything but TotalsOnClient.
    virtual void Assign(const TServFilter& source);
    // The data set calls it before it opens its query, for every filter
    // that counts.
    virtual void DoBeforeQuery(TQuery* query);

private:
    friend class TServFilters;
    TServFilters* m_collection;
};

class TServFilters {
public:
    TServFilters() = default;
    virtual ~TServFilters() = default;
    TServFilters(const TServFilters&) = delete;
    TServFilters& operator=(const TServFilters&) = delete;

    int Count() const { return int(m_items.size()); }
    // A new active filter at the end, nameless.
    TServFilter* Add(const QString& condition);
    // Takes a filter of a derived class over.
    TServFilter* Insert(std::unique_ptr<TServFilter> filter);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    int IndexOf(const TServFilter* filter) const;
    // Null outside the range.
    TServFilter* GetItem(int index) const;
    // Nothing outside the range.
    void SetItem(int index, const TServFilter& source);
    // The first filter of the name (with regard to case); with create a new
    // one of that name when there is none. An empty name finds nothing.
    TServFilter* Find(const QString& name, bool create = false);
    // Raises "Фильтр с именем '<name>' не найден".
    TServFilter* GetByName(const QString& name);
    // "(A) AND (B)" of the filters that count, in order.
    QString BuildWhereText() const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TServFilter>> m_items;
};

// The not-found message of the filter collections.
QString FilterNotFoundText(const QString& name);
