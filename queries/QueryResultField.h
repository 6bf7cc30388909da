#pragma once
// A stored query's result field as the field choice shows it: its name,
// its type code and its description.
#include <QList>
#include <QString>

class TQueryInfo;

struct TQueryResultField {
    QString Name;
    int Type = -1;  // 0 N, 1 C, 2 D, 3 L, 4 I, 5 M, 6 P
    QString Description;
};

// The result fields of the description, in order.
QList<TQueryResultField> QueryResultFields(const TQueryInfo& info);
