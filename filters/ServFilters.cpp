/*
 * Keeps an ordered list of SQL conditions that it owns and joins the ones that count into one
 * WHERE text. A new filter enters through Insert, which Add calls and Find reaches through Add.
 * The list holds pointers, so a filter handed out stays where it is while others are added or
 * removed, and dies with its own Delete, Clear or the collection.
 */
#include "filters/ServFilters.h"

#include "platform/Exception.h"

TServFilter::TServFilter(TServFilters* collection) : m_collection(collection) {}

void TServFilter::Assign(const TServFilter& source)
{
    if (&source == this)
        return;
    Active = source.Active;
    Condition = source.Condition;
    Name = source.Name;
    OnBeforeQuery = source.OnBeforeQuery;
}

void TServFilter::DoBeforeQuery(TQuery* query)
{
    if (OnBeforeQuery)
        OnBeforeQuery(query);
}

TServFilter* TServFilters::Add(const QString& condition)
{
    TServFilter* filter = Insert(std::make_unique<TServFilter>());
    filter->Condition = condition;
    return filter;
}

TServFilter* TServFilters::Insert(std::unique_ptr<TServFilter> filter)
{
    // Set before the move below, which leaves the parameter empty.
    filter->m_collection = this;
    m_items.push_back(std::move(filter));
    return m_items.back().get();
}

void TServFilters::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

int TServFilters::IndexOf(const TServFilter* filter) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == filter)
            return i;
    return -1;
}

TServFilter* TServFilters::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

void TServFilters::SetItem(int index, const TServFilter& source)
{
    if (TServFilter* filter = GetItem(index))
        filter->Assign(source);
}

TServFilter* TServFilters::Find(const QString& name, bool create)
{
    if (name.isEmpty())
        return nullptr;
    for (const auto& filter : m_items)
        if (filter->Name == name)
            return filter.get();
    if (!create)
        return nullptr;
    // Starts with an empty condition, so BuildWhereText skips it until the caller sets one.
    TServFilter* filter = Add(QString());
    filter->Name = name;
    return filter;
}

TServFilter* TServFilters::GetByName(const QString& name)
{
    TServFilter* filter = Find(name, false);
    if (!filter)
        throw Exception(FilterNotFoundText(name));
    return filter;
}

QString TServFilters::BuildWhereText() const
{
    QString out;
    for (const auto& filter : m_items) {
        if (!filter->Active || filter->Condition.isEmpty())
            continue;
        // The parentheses hold an OR inside its own condition: "A = 1 OR B = 2" and "C = 3" give
        // "(A = 1 OR B = 2) AND (C = 3)".
        out += out.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (");
        out += filter->Condition + u')';
    }
    return out;
}

QString FilterNotFoundText(const QString& name)
{
    return QStringLiteral("Фильтр с именем '") + name + QStringLiteral("' не найден");
}
