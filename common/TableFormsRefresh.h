#pragma once
// The open table-form windows over a changed table read their rows again:
// the table's alias, or empty for all; the data set that made the change is
// left out. Lent by the table-form windows; without them nothing is open to
// refresh.
#include "common/Service.h"

#include <QString>

class TDataSet;

class IRefreshTableForms : public IHook<void, const QString&, TDataSet*> {
public:
    static QString ServiceName() { return QStringLiteral("Обновление открытых табличных форм"); }
    static constexpr bool Optional = true;
};
