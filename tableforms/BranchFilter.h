#pragma once
// What a table form asks of the branch access, lent by the users part: a
// form over a branch-dependent table shows the rows of the operator's
// working branch only.
#include "common/Service.h"

#include <QString>

class TXTable;

// The name of the data set's server filter of the working branch.
inline constexpr const char* kBranchServerFilter = "BranchSF";

class ITableFormBranches {
public:
    static QString ServiceName() { return QStringLiteral("Филиалы табличных форм"); }
    virtual ~ITableFormBranches() = default;
    // Access by branches is on.
    virtual bool Enabled() = 0;
    // The working branch, "*" for all of them.
    virtual QString CurrentBranchCode() = 0;
    // Tables shared by every branch.
    virtual bool IsCommonTable(const QString& tableAlias) = 0;
    // The form shows one branch now: its branch column and the conditions
    // on it go.
    virtual void HideBranchColumns(TXTable& dataSet) = 0;
};
