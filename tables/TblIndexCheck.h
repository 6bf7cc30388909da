#pragma once
// The index check of the batch operations: index names shared by tables of
// one database and tables without a primary index, as rows of "TBLINDEX".
#include <QString>

#include <functional>
#include <vector>

class TTblMan;

struct TIndexRemark {
    int Nom = 0;  // rows of one shared name share it; 0: no primary index
    QString Description;
    QString IndexName;
    QString IndexKey;
    QString IsPrimary;
    QString IsUnique;
    QString IsCaseIns;
    QString UniqViolMsg;
};

// Walks the catalogue's tables of the database `dbAlias`. `step(i, count)`
// runs before catalogue item i and answers false to stop (cancelled).
// Returns false when cancelled; the rows found so far stay.
bool CheckIndexDescriptions(TTblMan& man, const QString& dbAlias, std::vector<TIndexRemark>& rows,
                            const std::function<bool(int, int)>& step = {});
