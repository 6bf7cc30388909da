#pragma once
// The working branch written into a new record of a table form, lent by the
// branch access at start-up.
#include "common/Service.h"

#include <QString>

class TXTable;

// The branch field of data tables.
inline constexpr const char* kBranchField = "X_BRANCH_OFFICE";

class INewRecordBranch : public IHook<void, TXTable&> {
public:
    static QString ServiceName() { return QStringLiteral("Филиал новой записи"); }
};
