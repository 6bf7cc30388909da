#pragma once
// The report of roles in the system ("Отчёт о ролях в системе"): the table
// REP_ROLELIST filled, for every user (and for menu items every role), with
// what each may do with the protected objects: the menu items of the running
// module (type 0), branches (1), tax packs (2), departments (3), payroll
// parameters (4), personnel groups (5) and absence types (6). The rows of the
// types 1 to 6 belong to no module and are built only when missing or after
// the administrator discarded all old data; the module's menu rows are built
// anew every time.
#include "admin/AdmUser.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCustMenuItem;
class TCustMenuItems;
class TQuery;
class TTblInfo;

// Report types.
enum : int {
    rtMenu = 0,
    rtBranches = 1,
    rtTaxPacks = 2,
    rtDepartments = 3,
    rtParameters = 4,
    rtGroups = 5,
    rtAbsences = 6,
};

class TUserAccessRep {
public:
    TUserAccessRep();
    ~TUserAccessRep();
    TUserAccessRep(const TUserAccessRep&) = delete;
    TUserAccessRep& operator=(const TUserAccessRep&) = delete;

    // Prepare, then every section needed inside one transaction of the
    // report table's database; an error rolls it back and passes on.
    void Build();
    void Prepare();
    bool IsSectionNeeded(int reportType) const;
    // The user's directory identifier; "?" for an unknown user or a blank one.
    QString UserDirectoryName(const QString& login) const;
    bool IsAllBranchesUser(const QString& login) const;
    bool IsAdmUser(const QString& login) const;
    // The texts cut to their columns: a menu path loses its leading parts,
    // a directory name keeps its whole leading components.
    QString FitObjectName(const QString& path, const TCustMenuItem& item) const;
    QString FitDirectoryName(const QString& text) const;

    void AddMenuRows();
    void AddBranchRows();
    void AddTaxPackRows();
    void AddDepartmentRows();
    void AddParameterRows();
    void AddGroupRows();
    void AddAbsenceRows();

    // The menu section's steps.
    void PrepareUsers();
    void AddItemRows(const TCustMenuItems& items, const QString& path);
    // The entries with, after each role entry, one entry per user of that
    // role (its level and record authorisation).
    std::vector<TAcsUser> ExpandRoles(const std::vector<std::unique_ptr<TAcsUser>>& users) const;
    // The user bans as entries of level 2; role bans are not reported.
    std::vector<TAcsUser> BanEntries(const std::vector<std::unique_ptr<TBanUser>>& bans) const;
    bool IsListedOnParents(const TCustMenuItem& item, const TAcsUser& entry) const;

    std::unique_ptr<TTblInfo> ReportTable;
    std::unique_ptr<TTblInfo> UsersTable;
    std::unique_ptr<TTblInfo> FizPathTable;
    std::unique_ptr<TTblInfo> BranchTable;
    std::unique_ptr<TQuery> InsertQuery;
    // The report types already in the table, each followed by ",".
    QString PresentTypes;
    // 0 all old data discarded, 1 the other modules' data kept, -1 cancelled.
    int Mode = 0;
    // Null: the rows carry no date.
    QDateTime ReportDate;
    QString ModuleName;
    // The logins whose only branch right is "*", sorted.
    QStringList AllBranchLogins;
    QString PathSeparator = QStringLiteral("\\");
    QString DirectorySeparator = QStringLiteral(",");
    // "kfg_NewRights".
    int RightsModel = 0;

private:
    struct TSectionUser {
        QString Login;
        QString FullName;
        QString ADIdent;
    };

    void SetParam(const QString& name, const QString& value);
    void SetIntParam(const QString& name, int value);
    void SetDateParam(const QDateTime& value);
    void WriteRow(const QString& roleName, const QString& description, const QString& directoryName,
                  const QString& object, const QString& access);

    // The section's common values, the remaining users, and for the
    // personnel sections the rows of administrators without settings; the
    // section's all-objects text.
    QString BeginSection(int reportType, bool administratorRows);
    // A user found in the section's query: the row, the access following
    // the all-branches rule unless one is given.
    void WriteUserRow(const QString& login, const QString& fullName, const QString& object,
                      const QString& access = QString());
    QString UserAccessText(const QString& login) const;
    void RemoveRemaining(const QString& login);
    void WriteRemainingRows(const QString& allObjects);
    void WriteAdministratorRows(const QString& allObjects);
    // " FROM <personnel settings> fp left join <users> cu on ..."
    QString FizPathJoin() const;

    std::vector<TSectionUser> m_remaining;
};

// Builds the report once: the result window of the stored query calls it
// before it shows the table.
void BuildUserAccessReport();

// The object of a section's row that stands for all its objects, such as
// "Все филиалы"; empty for the menu.
QString AllObjectsText(int reportType);
