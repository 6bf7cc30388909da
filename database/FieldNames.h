#pragma once
// Column names for moving data between tables: the names of a physical
// table, the pairing of two name lists, and a description fitted to the
// limits of a dBase table.
#include <QString>
#include <QStringList>

#include <vector>

class TTblInfoBase;

// Pairs every name of the first list with the last equal name (without
// regard to case) of the second: firstIndex gets that index or -1 per name
// of the first list, secondCount how many names chose each name of the
// second. Answers the number of names that found a partner.
int MatchFieldNames(const QStringList& first, const QStringList& second, std::vector<int>& firstIndex,
                    std::vector<int>& secondCount);

// The column names of a table of a logical database; with skipKind the
// kind of the database is not asked and the table's own structure is read.
void GetTableColumnNames(const QString& dbAlias, const QString& tableName, QStringList& list, bool skipKind);

// Fits the description to a dBase table: names of more than 10 characters
// shortened (each renaming reported when a list is given), character fields
// cut to 254, numeric fields without a length given one by their subtype;
// the server type becomes dBase.
void ShortenDbfFieldNames(TTblInfoBase& info, QStringList* report);
