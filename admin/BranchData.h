#pragma once
// Access by branches: switched on by filling "CFG_BRANCHACCS" (logins and the
// branch codes granted to them). Once on, every operator works in one chosen
// branch at a time, or in all of them at once ("*").
#include <QString>
#include <QStringList>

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
