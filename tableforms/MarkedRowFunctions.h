#pragma once
// The marked rows of the table-form window that shows a data set, as the
// business procedures reach them: found through the data set's component
// and its window; without a window or a list they do nothing.
#include <QStringList>

class TDataSet;
class TInsList;

TInsList* GetMarkedRowList(TDataSet* dataSet);
bool IsCurrentRowMarked(TDataSet* dataSet);
int GetMarkedRowCount(TDataSet* dataSet);
// Each repaints the window's grid after the change.
void ClearMarkedRows(TDataSet* dataSet);
void MarkAllRows(TDataSet* dataSet);
void ToggleCurrentRowMark(TDataSet* dataSet);
