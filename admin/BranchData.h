#pragma once
// Access by branches: switched on by filling "CFG_BRANCHACCS" (logins and the
// branch codes granted to them). Once on, every operator works in one chosen
// branch at a time, or in all of them at once ("*").
#include "filters/CodeFilters.h"

#include "common/Service.h"
#include "tables/BranchStamp.h"

#include <QString>
#include <QStringList>

#include <optional>

class TDescript;
class TMValue;
class TDataSet;
class TXTable;
struct TLookupKey;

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

    // "<prefix>.X_BRANCH_OFFICE = <code>", empty when branches are off;
    // without a code, the operator's "kfg_self".
    QString GetBranchCondition(const QString& prefix, int selfCode) const;
    QString GetBranchCondition(const QString& prefix) const;

    // Chooses and remembers the working branch of the login (a question
    // when there is a choice to make, or always when forced). False with the
    // message when none could be chosen; never raises for its own work.
    bool ChooseBranch(const QString& login, QString& message, bool forced);

    // Puts the branch code (the operator's "kfg_self" when none is given)
    // into the branch field of the record being inserted or edited; a field
    // that cannot take it refuses the record ("Добавление записей
    // запрещено"), except in "G_X".
    void StampBranchField(TXTable* dataSet, std::optional<int> code = std::nullopt);
    // The same for any data set of the table alias.
    void StampBranchField(TDataSet* dataSet, const QString& tableAlias, std::optional<int> code);
    // After the branch filter went on a table form's data set: the branch
    // column (or its decoding) is hidden in the form and the conditions on
    // it are dropped.
    void HideBranchColumns(TXTable* dataSet);

    // The per-branch value of a parameter: 0 the ordinary storage applies,
    // 1 Value set, 2 the default applies, 3 ValueText holds the value.
    // Errors are shown and answer 0.
    int ReadBranchParam(TDescript& descript);
    // 0 when the ordinary storage must take the value.
    int WriteBranchParam(TDescript& descript, const TMValue& value);
    // An enterprise code that replaces "kfg_self" in the per-branch storage.
    void SetOverride(bool flag, int code, const QString& name);
    // 1 the branch reference has the enterprise (its name set), 0 it has
    // not, -1 the query failed (shown).
    int GetBranchName(int code, QString* name);
    // The operator picks a branch in the lookup of the catalogue query
    // "SPR_BRANCH" (standing on the locate record when given): its COD_F.
    // False when nothing was picked; errors are shown and give false.
    bool SelectBranch(QString& code, const TLookupKey* locate = nullptr);
    // "SVED_NP" of the working enterprise; 0 after an error (shown).
    int GetSvedNp();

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
    int EnterpriseCode();
    bool m_enabled = false;
    bool m_override = false;
    int m_overrideCode = 0;
};

// The branch remembered in this run: empty code until one was chosen.
struct TBranchParamHolder {
    QString Code;
    QString EnterpriseName;
    int EnterpriseCode = 0;
};
const TBranchParamHolder& BranchParamHolder();

// "kfg_lastbr_num": the branch each operator last chose.
TDescript& LastBranchDescript();
// The operator's "kfg_self"; 0 when it is not declared.
int GetSelfCode();
// The parameters whose per-branch value is a column of the branch
// reference: the mode (2 an empty column means the default, 1 it is taken
// as it is) and the column; 0 for any other parameter.
int FindBranchColumn(const TDescript& descript, QString& column);
// Makes those parameters be read again.
void InvalidateBranchColumnParams();

// The name of an enterprise of the partner reference ("PYR3"); false when
// there is no such partner. Lent by the document functions; without it the
// all-branches mode names the enterprise by its code.
class IBranchPartnerName : public IHook<bool, int, QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Наименование предприятия по коду"); }
    static constexpr bool Optional = true;
};

// The common queries of the branch service live in this stored-query file.
inline constexpr const char* kBranchQueryFile = "QUERCOMM.DAT";

// The remembered branch of this run; until one was chosen, the branch the
// operator last chose ("kfg_lastbr_num").
QString GetCurrentBranchCode();
void SetCurrentBranchCode(const QString& code);
// What a choice of branch remembers.
void SetBranchHolder(const QString& code, int enterpriseCode, const QString& enterpriseName);
// Access by branches on, the table branch-dependent (an empty name counts as
// such) and the working branch "*".
bool IsAllBranchesMode(const QString& table);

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
