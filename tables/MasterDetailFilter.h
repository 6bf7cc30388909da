#pragma once
// The link of a detail table data set to its master: a server filter that
// compares the detail's linking columns with parameters named after the
// master's columns, filled from the master's current record.
#include "filters/ServFilters.h"

#include <QString>
#include <QStringList>

class TTblInfo;
class TXTable;

class TMasterDetailServFilter : public TServFilter {
public:
    // The pair text holds one alias a line: master, detail, master, ...
    explicit TMasterDetailServFilter(const QString& pairText, TServFilters* collection = nullptr);

    int GetPairCount() const { return int(m_pairs.size()) / 2; }
    QString GetMasterAlias(int i) const { return m_pairs.value(2 * i); }
    QString GetDetailAlias(int i) const { return m_pairs.value(2 * i + 1); }

    // "PREFIX.DETAIL = :MASTER" joined by " AND "; raises for an alias that a
    // description lacks, the master side first.
    void BuildClause(const QString& prefix, const TTblInfo& master, const TTblInfo& detail);
    QString BuildJoinText(const QString& masterPrefix, const TTblInfo& master, int startPair, const TTblInfo& detail,
                          const QString& detailPrefix) const;
    void ListMasterFields(QStringList& list, const TTblInfo* info) const;
    void ListDetailFields(QStringList& list, const TTblInfo* info) const;

private:
    QStringList m_pairs;
};

// Links the detail to the master through the filter of that pair text; a
// failure leaves the detail unlinked and is raised with
// "Ошибка в настройке связи с главной таблицей:\n" before its message.
void LinkMasterDetail(TXTable& detail, TXTable& master, const QString& pairText);
void UnlinkMasterDetail(TXTable& detail);
// The master/detail filter of a data set, or null.
TMasterDetailServFilter* FindMasterDetailFilter(TXTable& table);
