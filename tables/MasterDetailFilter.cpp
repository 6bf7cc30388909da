/*
 * Ties a detail data set to its master by turning a list of alias pairs into a parameterized
 * condition among the detail's server filters. LinkMasterDetail first drops an earlier link, then
 * builds the condition from both table descriptions, and only after that inserts the filter, makes
 * the detail follow the master and switches the filter on. The filter carries a fixed name, by
 * which it is later found or removed. The join and list methods read the same pairs to give SQL
 * text or column names.
 */
#include "tables/MasterDetailFilter.h"

#include "common/FieldAccess.h"
#include "platform/Exception.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

TMasterDetailServFilter::TMasterDetailServFilter(const QString& pairText, TServFilters* collection)
    : TServFilter(collection)
{
    m_pairs = pairText.split(u'\n');
    for (QString& line : m_pairs)
        line = line.trimmed();
    // Only blank lines at the end are dropped; one in the middle keeps its place, because a line's
    // position decides whether it is a master or a detail alias. An unpaired last line is ignored:
    // three lines make 3 / 2 = 1 pair.
    while (!m_pairs.isEmpty() && m_pairs.last().isEmpty())
        m_pairs.removeLast();
    Name = MasterDetailFilterName;
}

// With prefix MAIN, a master column ID and a detail column DEPT_ID give "MAIN.DEPT_ID = :ID".
// Condition is set only after every pair has been resolved, so a throw leaves the former one in
// place.
void TMasterDetailServFilter::BuildClause(const QString& prefix, const TTblInfo& master, const TTblInfo& detail)
{
    auto missing = [](const TTblInfo& info, const QString& alias) {
        return Exception(QStringLiteral("В описании таблицы '") + info.Alias + QStringLiteral("' отсутствует поле '") +
                         alias + u'\'');
    };
    QString clause;
    for (int i = 0; i < GetPairCount(); ++i) {
        const TTblField* masterField = master.FindField(GetMasterAlias(i));
        if (!masterField)
            throw missing(master, GetMasterAlias(i));
        const TTblField* detailField = detail.FindField(GetDetailAlias(i));
        if (!detailField)
            throw missing(detail, GetDetailAlias(i));
        if (i > 0)
            clause += QStringLiteral(" AND ");
        clause += prefix + u'.' + detailField->FieldName + QStringLiteral(" = :") + masterField->FieldName;
    }
    Condition = clause;
}

QString TMasterDetailServFilter::BuildJoinText(const QString& masterPrefix, const TTblInfo& master, int startPair,
                                               const TTblInfo& detail, const QString& detailPrefix) const
{
    QString text;
    for (int i = startPair; i < GetPairCount(); ++i) {
        // Compared with startPair, not zero, so that a text starting at a later pair does not
        // begin with " AND ". A startPair at or beyond the pair count gives an empty text.
        if (i > startPair)
            text += QStringLiteral(" AND ");
        text += detailPrefix + u'.' + detail.GetFieldName(GetDetailAlias(i)) + QStringLiteral(" = ") + masterPrefix +
                u'.' + master.GetFieldName(GetMasterAlias(i));
    }
    return text;
}

void TMasterDetailServFilter::ListMasterFields(QStringList& list, const TTblInfo* info) const
{
    // Without a description the aliases themselves are listed. Names are appended; what the list
    // already holds stays.
    for (int i = 0; i < GetPairCount(); ++i)
        list << (info ? info->GetFieldName(GetMasterAlias(i)) : GetMasterAlias(i));
}

void TMasterDetailServFilter::ListDetailFields(QStringList& list, const TTblInfo* info) const
{
    for (int i = 0; i < GetPairCount(); ++i)
        list << (info ? info->GetFieldName(GetDetailAlias(i)) : GetDetailAlias(i));
}

TMasterDetailServFilter* FindMasterDetailFilter(TXTable& table)
{
    return dynamic_cast<TMasterDetailServFilter*>(table.ServFilters.Find(MasterDetailFilterName));
}

void LinkMasterDetail(TXTable& detail, TXTable& master, const QString& pairText)
{
    UnlinkMasterDetail(detail);
    auto filter = std::make_unique<TMasterDetailServFilter>(pairText, &detail.ServFilters);
    // Stays off until the detail follows the master, whose current record supplies the parameter
    // values.
    filter->Active = false;
    try {
        filter->BuildClause(QStringLiteral("MAIN"), static_cast<const TTblInfo&>(*master.GetTblInfo()),
                            static_cast<const TTblInfo&>(*detail.GetTblInfo()));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ошибка в настройке связи с главной таблицей:\n") + e.Message());
    }
    TServFilter* linked = detail.ServFilters.Insert(std::move(filter));
    detail.FollowMaster(&master);
    linked->Active = true;
}

void UnlinkMasterDetail(TXTable& detail)
{
    // Runs backwards because deleting an entry shifts the ones after it.
    for (int i = detail.ServFilters.Count() - 1; i >= 0; --i)
        if (detail.ServFilters.GetItem(i)->Name == MasterDetailFilterName)
            detail.ServFilters.Delete(i);
    detail.StopFollowingMaster();
}
