#pragma once
// The query component a report creates for a query it reads.
#include "queries/QueryCom.h"

class TReportQueryCom : public TQueryCom {
public:
    explicit TReportQueryCom(QObject* owner);

    // Loads the description when none is loaded.
    void EnsureDescription();
};
