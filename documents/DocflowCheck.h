#pragma once
// Documents on a route: a routed document may not be deleted and may be
// edited only by an executor of its current step (unless the route settings
// open editing to all); route tasks may be neither edited nor deleted.
#include <QString>

#include <exception>

class TDataSet;

// 0 allowed; 1 deleting a route task refused, 2 editing one; 3 deleting a
// routed document refused, 4 editing one. Action 2 deletes, any other
// edits. With raise set a refusal raises DocflowException. A route query
// that fails refuses (logged with its statement): a guard that cannot look
// lets nothing through.
int CheckDocflowAction(TDataSet* dataSet, int action, bool raise);

// These raise when a route query fails (after logging it).
bool IsRouteDocType(int type);
bool CanActOnRoutedDocument(int type, int documentId, int action);

bool IsOrgTasksTable(TDataSet* dataSet);
// The fields of aliases "ID_MR" and "MR_STEP_NUM" both above 0.
bool IsRouteTask(TDataSet* dataSet);
// To the standard error stream.
void LogDocflowError(const std::exception& error, const QString& sql);

// Lends the check to procedures.
void RegisterDocflowCheck();
void ReleaseDocflowCheck();
