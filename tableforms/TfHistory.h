#pragma once
// The view of a table at a past date, read from its change-history table
// through the installation's stored query "История_изменений.TBL_CHILD_HIST":
// the seven macro lines of that query and its "Date" and "Time" values.
#include <QString>
#include <QStringList>

class TRestrictInfo;
class TTblInfo;

inline const QString HistoryDateParam = QStringLiteral("kfg_actd_hist");
inline const QString HistoryDateCaption = QStringLiteral("Дата актуальности истории изменений");
inline const QString HistoryQueryAlias = QStringLiteral("История_изменений.TBL_CHILD_HIST");

struct THistoryQuery {
    // The message shown instead, empty when the query can run.
    QString Error;
    // Common fields, table, restriction, history table, date field, key
    // list, join condition.
    QStringList Macros;
    QString Date, Time;
};

// Names from the descriptions go into the query's text only when they are
// identifiers; key values go as SQL literals; the date text's first ten
// characters are a date and its last five a time of day.
THistoryQuery BuildHistoryQuery(const TTblInfo& table, const TTblInfo& history, const TRestrictInfo& keys,
                                const QString& actualDate);
