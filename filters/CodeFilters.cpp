/*
 * Decides which records of a data set pass, either by a test run here on the current record or by
 * a condition text joined for the server. Both ways walk the named filters and skip the disabled
 * ones at the time of the call. The tree filter looks the record's codes up among the keys of the
 * selected node, while the group filter hands both jobs to its condition group. A filter must be
 * bound before it tests, because the test reads the fields that binding looked up. Cloning builds
 * a new filter, takes over the common state, which also binds the copy, and then adds the data of
 * its own class.
 */
#include "filters/CodeFilters.h"

#include "common/LongPass.h"
#include "common/TextUtils.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "filters/ServFilters.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TCodeFilter

TCodeFilter::TCodeFilter(const QString& caption, bool clientOnly, bool enabled, uint8_t reportUse, bool marked,
                         uint8_t totalsUse)
    : Caption(caption), Enabled(enabled), Marked(marked), ClientOnly(clientOnly), ReportUse(reportUse),
      TotalsUse(totalsUse)
{
}

QString TCodeFilter::GetSqlCondition(const QString&)
{
    throw Exception(QStringLiteral("Фильтр не может быть преобразован в SQL"));
}

void TCodeFilter::CopyFrom(TCodeFilter& source)
{
    if (&source == this)
        return;
    Caption = source.Caption;
    Enabled = source.Enabled;
    Marked = source.Marked;
    ReportUse = source.ReportUse;
    TotalsUse = source.TotalsUse;
    // The method is asked instead of the field, because a class may work the answer out on the
    // call, as the group filter does.
    ClientOnly = source.IsClientOnly();
    // Bind is virtual and looks fields up by what the copy already holds, so the tree filter's
    // Clone passes the field names to the constructor before it comes here.
    Bind(source.DataSet);
}

// ---------------------------------------------------------------------------
// TCodeFilters

TCodeFilters::~TCodeFilters()
{
    for (auto& [name, filter] : m_filters)
        delete filter;
}

void TCodeFilters::Add(const QString& name, TCodeFilter* filter)
{
    // The check comes before the assignment below, which would otherwise overwrite the pointer of
    // the older filter and leave that one undeleted.
    if (m_filters.count(name))
        throw Exception(QStringLiteral("Фильтр с именем '") + name + QStringLiteral("' уже существует"));
    m_filters[name] = filter;
}

TCodeFilter* TCodeFilters::Get(const QString& name) const
{
    const auto it = m_filters.find(name);
    if (it == m_filters.end())
        throw Exception(FilterNotFoundText(name));
    return it->second;
}

void TCodeFilters::Remove(TCodeFilter* filter)
{
    // The search goes by the object, as the caller gives no name. Erasing ends the iterator's
    // life, so the loop is left at once.
    for (auto it = m_filters.begin(); it != m_filters.end(); ++it)
        if (it->second == filter) {
            m_filters.erase(it);
            return;
        }
}

bool TCodeFilters::HasActive() const
{
    for (const auto& [name, filter] : m_filters)
        if (filter->Enabled)
            return true;
    return false;
}

bool TCodeFilters::HasClientOnly() const
{
    for (const auto& [name, filter] : m_filters)
        if (filter->Enabled && filter->IsClientOnly())
            return true;
    return false;
}

QString TCodeFilters::BuildWhereText(int kind, const QString& alias) const
{
    QString out;
    for (const auto& [name, filter] : m_filters) {
        if (!filter->Enabled)
            continue;
        // Kinds 0 and 1 do not ask IsClientOnly, so a filter that keeps the base GetSqlCondition
        // raises there instead of being left out.
        if ((kind == 0 && filter->ReportUse == 2) || (kind == 1 && !filter->Marked)
            || (kind == 2 && filter->IsClientOnly()))
            continue;
        const QString condition = filter->GetSqlCondition(alias);
        if (condition.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QStringLiteral(" AND ");
        // The brackets keep an OR inside one condition from mixing with the AND between them: "a=1
        // OR b=2" and "c=3" give "(a=1 OR b=2) AND (c=3)".
        out += u'(' + condition + u')';
    }
    return out;
}

bool TCodeFilters::UsesField(const QString& fieldName) const
{
    for (const auto& [name, filter] : m_filters)
        if (filter->Enabled && filter->UsesField(fieldName))
            return true;
    return false;
}

bool TCodeFilters::AcceptRecord(TDataSet* dataSet) const
{
    for (const auto& [name, filter] : m_filters) {
        if (!filter->Enabled)
            continue;
        // Binding is done at the first record and skipped for the following ones while the data
        // set stays the same.
        if (filter->DataSet != dataSet)
            filter->Bind(dataSet);
        StepLongPass();
        // Set anew for each filter, so one that leaves the flag alone lets the record through.
        bool accepted = true;
        filter->Accept(accepted);
        if (!accepted)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TTfTreeFilter

namespace {

// Takes off plain spaces at the end and nothing else; a text of spaces becomes empty. The result
// is a view, so the text behind it must outlive it.
QStringView TrimmedRight(QStringView text)
{
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

}  // namespace

TTfTreeFilter::TTfTreeFilter(const QStringList& fieldNames, const QStringList* values)
    : TCodeFilter(QStringLiteral("Условие отбора строк с учетом ветки дерева"), false, true, 1, true, 1),
      FieldNames(fieldNames), Values(values)
{
}

void TTfTreeFilter::Bind(TDataSet* dataSet)
{
    // The fields are gathered aside, so an error during the lookup leaves the old fields and the
    // old data set together. A null data set empties the list.
    std::vector<TField*> fields;
    if (dataSet)
        for (const QString& name : FieldNames)
            fields.push_back(dataSet->FieldByName(name));
    Fields = std::move(fields);
    DataSet = dataSet;
}

std::unique_ptr<TCodeFilter> TTfTreeFilter::Clone()
{
    // The copy points to the same Values list, which must outlive it too. The key index is not
    // copied; PlacesOf makes it when needed.
    auto copy = std::make_unique<TTfTreeFilter>(FieldNames, Values);
    copy->CopyFrom(*this);
    copy->Keys = Keys;
    copy->KeyValues = KeyValues;
    copy->NodeIndex = NodeIndex;
    copy->Expression = Expression;
    copy->ServerCondition = ServerCondition;
    return copy;
}

QString TTfTreeFilter::GetSqlCondition(const QString& alias)
{
    if (ServerCondition)
        return ServerCondition(alias);
    return TService<IFilterTextToSql>::Get().FilterTextToSql(DataSet, Expression, 0, alias);
}

const QList<qsizetype>* TTfTreeFilter::PlacesOf(const QString& text)
{
    // The kept copy of the list holds the old storage, so a changed Keys cannot turn up at the
    // same address and pass for the indexed one. Keys "A ", "B", "A" give "A" the places 0 and 2,
    // and "B" the place 1.
    if (m_indexedKeys.constData() != Keys.constData() || m_indexedKeys.size() != Keys.size()) {
        m_places.clear();
        m_places.reserve(Keys.size());
        for (qsizetype k = 0; k < Keys.size(); ++k)
            m_places[TrimmedRight(Keys[k]).toString()] << k;
        m_indexedKeys = Keys;
    }
    const auto it = m_places.constFind(text);
    return it == m_places.constEnd() ? nullptr : &*it;
}

void TTfTreeFilter::Accept(bool& accepted)
{
    // The root lets everything through. The second node starts from yes and rejects at the first
    // code that does not match; a deeper node starts from no and accepts at the first that does.
    // With keys "10" and "20" and no Values, a record with codes "30" and "20 " passes at node 2
    // but fails at node 1.
    accepted = NodeIndex <= 1;
    for (qsizetype i = 0; i < FieldNames.size(); ++i) {
        const QString expected = Values && i < Values->size() ? Values->at(i) : QString();
        const TField* field = size_t(i) < Fields.size() ? Fields[size_t(i)] : nullptr;
        // Codes compared without their trailing blanks, letter case
        // counting, as the server compares them: a blank code is the blank
        // group's. A null group is no group, and the second node takes the
        // blank one too.
        const QString text = field && !field->IsNull() ? field->AsString() : QString();
        const QStringView code = TrimmedRight(text);
        if (!field || field->IsNull() || (code.isEmpty() && NodeIndex == 1))
            continue;
        // A code the node holds under a kind the field serves, at any of its
        // places, as the server's condition lists it for that field.
        const QList<qsizetype>* places = PlacesOf(code.toString());
        bool match = places != nullptr;
        // A key without a value, or past the end of KeyValues, suits any field. If the code stands
        // at places 0 and 2 with key values "A" and "B", a field expecting "B" matches through
        // place 2.
        if (match && !expected.isEmpty())
            match = std::any_of(places->begin(), places->end(), [&](qsizetype at) {
                const QString keyValue = KeyValues.value(at);
                return keyValue.isEmpty() || keyValue == expected;
            });
        if (match && NodeIndex != 1) {
            accepted = true;
            return;
        }
        if (!match && NodeIndex == 1) {
            accepted = false;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// TCondGroupFilter

TCondGroupFilter::TCondGroupFilter(const TCondGroup* source)
    : TCodeFilter(QStringLiteral("Отчет по данному шаблону не может быть сформирован\n"
                                 "с учетом обора строк в соответствии с фильтром F6"),
                  true, true, 0, false, 1),
      Group(std::make_unique<TCondGroup>(QStringLiteral("Фильтр"), 0xFFFFFF, true, 0, true, false))
{
    if (source)
        Group->Assign(*source);
}

bool TCondGroupFilter::IsClientOnly()
{
    // Worked out on each call, so the answer follows changes made to the group since the last one.
    ClientOnly = !Group->CanBuildSql();
    return ClientOnly;
}

void TCondGroupFilter::Bind(TDataSet* dataSet)
{
    if (dataSet == DataSet)
        return;
    Group->BindFields(dataSet);
    // No item is passed over for having no condition set: one missing field is enough to refuse
    // the data set.
    for (const auto& item : *Group)
        for (int i = 0; i < item->FieldCount; ++i)
            if (!item->Fields[size_t(i)])
                throw Exception(QStringLiteral("Фильтр не может быть применен к источнику данных"));
    DataSet = dataSet;
}

std::unique_ptr<TCodeFilter> TCondGroupFilter::Clone()
{
    auto copy = std::make_unique<TCondGroupFilter>();
    copy->CopyFrom(*this);
    copy->Group->Assign(*Group);
    return copy;
}

QString TCondGroupFilter::GetSqlCondition(const QString& alias)
{
    // The cast also gives null when no data set is bound, and the base method then raises.
    const auto* table = dynamic_cast<const IDescribedDataSet*>(DataSet);
    if (!table)
        return TCodeFilter::GetSqlCondition(alias);
    return BuildWhereText(*Group, table->TableServerType(), alias, false, false);
}

void TCondGroupFilter::Accept(bool& accepted)
{
    accepted = MatchRecord(*Group, true);
}
