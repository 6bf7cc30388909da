#pragma once
// The open table-form windows over a changed table read their rows again.
// While the window's database is in a transaction the refresh waits: the
// pending list keeps a mark per form table ("1" a general refresh, "2" one
// for that table) until "commit tran" carries it out or "rollback tran"
// drops it.
#include <QString>

class TDataSet;
class TTblMan;
class TTfMan;

// what: a table alias, "commit tran", "rollback tran", or empty for all;
// except: the data set that made the change, never refreshed.
void RefreshTableForms(const QString& what, TDataSet* except);
void RefreshTableForms(const QString& what, TDataSet* except, TTfMan& forms, TTblMan& tables);
// One data set refreshed the way its kind wants.
void RefreshDataSet(TDataSet* dataSet);

// The mark pending for a form table ("0" none).
QString PendingRefreshMark(const QString& tableAlias);
void ClearPendingRefreshes();

// Lends the refresh to the lower folders that ask for it.
void RegisterTableFormsRefresh();
void ReleaseTableFormsRefresh();
