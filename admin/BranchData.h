#pragma once
// Access by branches: switched on by filling "CFG_BRANCHACCS" (logins and the
// branch codes granted to them). Once on, every operator works in one chosen
// branch at a time, or in all of them at once ("*").
#include "filters/CodeFilters.h"

#include <QString>
#include <QStringList>

class TMValue;

// The all-branches code.
inline constexpr const char* kAllBranchesCode = "*";

class TBranchData {
public:
    // Made on first use; an error of the initialisation leaves no instance,
    // so the next call tries again.
    static TBranchData& GetInstance();
    // Drops the instance: the next use reads "CFG_BRANCHACCS" again.
    static void Reset();
    static void Finalize();
    // Puts in an instance whose state is known without reading the table.
    static TBranchData& Install(bool enabled);

    // Access by branches is on when "CFG_BRANCHACCS" holds a row. A table
    // that cannot be read raises: it never means "branches off".
    void Init();
    bool IsEnabled() const { return m_enabled; }

    // "<prefix>.X_BRANCH_OFFICE = <code>", empty when branches are off.
    QString GetBranchCondition(const QString& prefix, int selfCode) const;

    // Replaces the branch rights of the new login by a copy of the old
    // login's; an old login without rows leaves the new one's alone.
    // Errors are shown, not passed on.
    void CopyUserBranches(const QString& oldLogin, const QString& newLogin);
    // Runs also with branches off: the user's deletion removes his rows.
    void DeleteUserBranches(const QString& login);
    // The branch of one record: 0 the table has no branch field, 1 no such
    // record, 2 a null branch, 3 the code set.
    int GetRecordBranch(int& code, const QString& tableAlias, const QString& keyAlias, const TMValue& key);

    // Tables shared by every branch, never branch-dependent.
    static bool IsCommonTable(const QString& table);

private:
    TBranchData() = default;
    bool m_enabled = false;
};

// The remembered branch of this run; empty until one was chosen.
QString GetCurrentBranchCode();
void SetCurrentBranchCode(const QString& code);
// Access by branches on, the table branch-dependent (an empty name counts as
// such) and the working branch "*".
bool IsAllBranchesMode(const QString& table);

// The branch field of data tables.
inline constexpr const char* kBranchField = "X_BRANCH_OFFICE";

// Passes only the rows of one branch; registered as "BranchFilter".
class TBranchFilter : public TCodeFilter {
public:
    explicit TBranchFilter(int code);

    int Code;
    TField* Field = nullptr;

    // Raises the data set's missing-field error without the branch field.
    void Bind(TDataSet* dataSet) override;
    std::unique_ptr<TCodeFilter> Clone() override;
    QString GetSqlCondition(const QString& alias) override;
    void Accept(bool& accepted) override;
};
// The filter under "BranchFilter" when it is a branch filter.
TBranchFilter* FindBranchFilter(const TCodeFilters& filters);
