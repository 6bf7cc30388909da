#pragma once
// The marked rows of the table-form window that shows a data set, as the
// business procedures reach them: found through the data set's component
// and its window; without a window or a list they do nothing.
#include "common/Service.h"

#include <QStringList>

class TDataSet;
class TInsList;

// The embedded table-form control showing a data set, for the same
// functions: its marked rows (null when none) and its grid repainted. The
// table-form windows lend it.
class IControlMarkedRows {
public:
    static QString ServiceName() { return QStringLiteral("Отмеченные строки встроенной табличной формы"); }
    virtual ~IControlMarkedRows() = default;
    virtual TInsList* MarkedRows(const TDataSet* dataSet) = 0;
    virtual void RepaintGrid(const TDataSet* dataSet) = 0;
};

TInsList* GetMarkedRowList(TDataSet* dataSet);
bool IsCurrentRowMarked(TDataSet* dataSet);
int GetMarkedRowCount(TDataSet* dataSet);
// Each repaints the window's grid after the change.
void ClearMarkedRows(TDataSet* dataSet);
void MarkAllRows(TDataSet* dataSet);
void ToggleCurrentRowMark(TDataSet* dataSet);
