/*
 * Fills the access report table with rows telling which user or role has what access to which
 * object: menu items first, then branches, tax packs, departments, parameters, groups and absence
 * kinds. Build drives it: Prepare loads the table descriptions and composes a single INSERT, and
 * the sections then run inside one transaction. That INSERT is shared state: a section sets its
 * module, date and type once, and WriteRow fills in the rest and executes. The six sections after
 * the menu also keep a list of users not yet given a row and end by writing those as having no
 * access.
 */
#include "admin/UserAccessRep.h"

#include "admin/AdminRequests.h"
#include "admin/BranchData.h"
#include "admin/DirectoryClient.h"
#include "admin/MenuAdmin.h"
#include "admin/RoleMan.h"
#include "admin/Session.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"
#include "database/Transaction.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "queries/NamedQueries.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

const QString kRepEdit = u"Редактирование"_s;
const QString kRepView = u"Просмотр"_s;
const QString kRepBanned = u"Запрет"_s;
const QString kRepNoAccess = u"Нет доступа"_s;

// Names taken from table descriptions go into statement texts bare: only
// plain identifiers pass.
QString RepTableName(const TTblInfo& info)
{
    if (!IsPlainSqlIdentifier(info.TableName))
        throw Exception(u"Недопустимое имя таблицы в описании "_s + info.Alias + u": '"_s + info.TableName + u'\'');
    return info.TableName;
}

QString RepColumnName(const TTblInfo& info, const QString& alias)
{
    const QString name = info.GetFieldName(alias);
    if (!IsIdentifier(name))
        throw Exception(u"Недопустимое имя в описании таблицы "_s + info.Alias + u": '"_s + name + u'\'');
    return name;
}

std::unique_ptr<TTblInfo> RepLoadTable(const QString& alias)
{
    auto info = std::make_unique<TTblInfo>();
    GlobalTblMan().LoadTblInfo(alias, *info, 0);
    return info;
}

std::unique_ptr<TKQuery> RepOpenQuery(const QString& databaseName, const QString& sql)
{
    // The caller owns the query and receives it already open; the loops below still call First
    // before reading.
    auto query = std::make_unique<TKQuery>();
    query->DatabaseName = databaseName;
    query->SetSQL(sql);
    query->Open();
    return query;
}

// Firebird has no LTRIM and RTRIM of its own.
QString RepTrimmed(const TTblInfo& info, const QString& column)
{
    return info.ServerType == skInterbase ? u"TRIM("_s + column + u')' : u"LTRIM(RTRIM("_s + column + u"))"_s;
}

// "Филиал \"name\"" and the like.
QString RepQuoted(const QString& prefix, const QString& name)
{
    return prefix + u'"' + name + u'"';
}

QString RepLevelText(int level)
{
    // Only two levels are told apart; whatever else an entry holds reads as a ban.
    switch (level) {
    case aclFull:
        return kRepEdit;
    case aclReadOnly:
        return kRepView;
    default:
        return kRepBanned;
    }
}

// The declared length of a column of the report table; -1 without it.
int RepColumnLength(const TTblInfo* info, const char* alias)
{
    const TTblField* field = info ? info->FindFieldC(alias) : nullptr;
    return field ? field->Length : -1;
}

TDescript& FizOtdOnlyDescript()
{
    // Built on the first call; later calls hand out the same object.
    static TDescript descript(u"kfg_FizOtdOnly"_s, u"Разграничение доступа только по отделам"_s, cfgInteger, false,
                              u"0"_s);
    return descript;
}

QString ApplicationTitle()
{
    // The title becomes ModuleName, the key by which AddMenuRows deletes and rewrites this
    // program's rows. It has to come out the same on each run, or the rows stored under a former
    // title stay in the table beside the new ones.
    if (ISessionHost* host = TService<ISessionHost>::Find())
        return host->ApplicationTitle();
    return QCoreApplication::applicationName();
}

}  // namespace

QString AllObjectsText(int reportType)
{
    // Report types not listed here give an empty string. The sections use the text as the object
    // name both for full access and for no access at all.
    switch (reportType) {
    case rtBranches:
        return u"Все филиалы"_s;
    case rtTaxPacks:
        return u"Все пачки ФНС"_s;
    case rtDepartments:
        return u"Все отделы"_s;
    case rtParameters:
        return u"Все параметры"_s;
    case rtGroups:
        return u"Все группы"_s;
    case rtAbsences:
        return u"Все виды неявок"_s;
    default:
        return {};
    }
}

// The current time stands for a fresh report; Prepare replaces it when rows collected earlier are
// kept.
TUserAccessRep::TUserAccessRep()
    : InsertQuery(std::make_unique<TKQuery>()),
      ReportDate(QDateTime::currentDateTime()),
      ModuleName(ApplicationTitle())
{
}

TUserAccessRep::~TUserAccessRep() = default;

// A new object for every run, so that the logins and section types collected by an earlier run do
// not carry over into this one.
void BuildUserAccessReport()
{
    TUserAccessRep report;
    report.Build();
}

// ---------------------------------------------------------------- rows

void TUserAccessRep::SetParam(const QString& name, const QString& value)
{
    // The names are those of the INSERT's parameters, that is, the aliases in Prepare's column
    // list. A value stays in the query until it is set again, which the sections rely on.
    InsertQuery->ParamByName(name)->SetTyped(ftString, value);
}

void TUserAccessRep::SetIntParam(const QString& name, int value)
{
    InsertQuery->ParamByName(name)->SetTyped(ftInteger, value);
}

void TUserAccessRep::SetDateParam(const QDateTime& value)
{
    // An invalid date is written as NULL but keeps its type. It comes about when the date read
    // from the kept rows is NULL, and the new rows then carry the same.
    TParam* param = InsertQuery->ParamByName(u"DATE_PROC"_s);
    param->SetTyped(ftDateTime, value.isValid() ? QVariant(value) : QVariant());
}

// Fills only the five values that change from row to row. Module, date, report type and role type
// must have been set before, by BeginSection or by the menu code, and go into the row as they last
// stood.
void TUserAccessRep::WriteRow(const QString& roleName, const QString& description, const QString& directoryName,
                              const QString& object, const QString& access)
{
    SetParam(u"ROLE_NAME"_s, roleName);
    SetParam(u"ROLE_DESCRIPTION"_s, description);
    SetParam(u"ADNAME"_s, directoryName);
    SetParam(u"OBJECT_NAME"_s, object);
    SetParam(u"OPERATION_ACC"_s, access);
    InsertQuery->ExecSQL();
}

// ---------------------------------------------------------------- preparation

void TUserAccessRep::Prepare()
{
    // The steps build on each other: the descriptions first, as each statement takes its names
    // from them, then the INSERT, then the question about old rows, and last the logins known only
    // by the '*' branch code. A failure on the way frees the descriptions and goes on to the
    // caller.
    try {
        ReportTable = RepLoadTable(u"REP_ROLELIST"_s);
        UsersTable = RepLoadTable(u"CFG_USERACCS"_s);
        FizPathTable = RepLoadTable(u"FIZ_PATH"_s);
        BranchTable = RepLoadTable(u"CFG_BRANCHACCS"_s);

        const QString table = RepTableName(*ReportTable);
        static const char* const columns[] = {"ROLE_NAME",   "ROLE_DESCRIPTION", "ADNAME",
                                              "OBJECT_NAME", "MODULE_NAME",      "OPERATION_ACC",
                                              "DATE_PROC",   "REPORT_TYPE",      "ROLE_TYPE"};
        QStringList names;
        QStringList params;
        // Column names come from the table description while parameters are called by alias, so
        // the setters need not know the real columns: an alias ROLE_NAME stored as RNAME would
        // give (RNAME,...) VALUES(:ROLE_NAME,...).
        for (const char* alias : columns) {
            names << RepColumnName(*ReportTable, QLatin1String(alias));
            params << u':' + QLatin1String(alias);
        }
        InsertQuery->DatabaseName = ReportTable->DbAlias;
        InsertQuery->SetSQL(u"INSERT INTO "_s + table + u'(' + names.join(u',') + u") VALUES("_s + params.join(u',') +
                            u')');

        const QString typeColumn = RepColumnName(*ReportTable, u"REPORT_TYPE"_s);
        PresentTypes.clear();
        {
            // Leaves a text such as "0,2,3,", which IsSectionNeeded later splits to find the
            // sections an earlier run has written. An empty table leaves it empty, and then no
            // question is asked.
            auto query = RepOpenQuery(ReportTable->DbAlias, u"SELECT DISTINCT "_s + typeColumn + u" FROM "_s + table);
            for (query->First(); !query->Eof(); query->Next())
                PresentTypes += query->Fields(0)->AsString() + u',';
        }

        const QString caption = u"Отчёт о ролях в системе"_s;
        if (AdmUser().ForceMS2000)
            ShowMessageBox(u"При устаревшем SQL-сервере отчёт выводится сокращенным"_s, caption,
                           MB_OK | MB_ICONEXCLAMATION);

        if (!PresentTypes.isEmpty()) {
            TChoiceQuestion question;
            question.Caption = u"Режим формирования отчёта"_s;
            question.Question = u"Уже имеются данные для отчёта, собранные ранее"_s;
            question.Items = {u"Удалить все старые данные"_s, u"Удалить только данные по данному модулю"_s};
            question.Selected = 1;
            Mode = RequestChoice(question);
            // Answer 0 empties the table for all modules and, by clearing PresentTypes, makes
            // every section needed again. Any other answer keeps the rows and with them their
            // sections.
            if (Mode == 0) {
                TKQuery query;
                query.DatabaseName = ReportTable->DbAlias;
                query.SetSQL(u"DELETE FROM "_s + table);
                query.ExecSQL();
                PresentTypes.clear();
            } else {
                // New rows carry the date of the data kept.
                auto query = RepOpenQuery(ReportTable->DbAlias, u"SELECT DISTINCT "_s +
                                                                    RepColumnName(*ReportTable, u"DATE_PROC"_s) +
                                                                    u" FROM "_s + table);
                // If the kept rows have several dates, the first one returned is taken; no row or
                // a NULL gives an invalid date.
                query->First();
                ReportDate = query->Eof() || query->Fields(0)->IsNull() ? QDateTime() : query->Fields(0)->AsDateTime();
            }
        }

        const QString branches = RepTableName(*BranchTable);
        const QString login = RepColumnName(*BranchTable, u"LOGIN"_s);
        const QString code = RepColumnName(*BranchTable, u"COD_F"_s);
        // Picks the logins that have the '*' code and no other: one with '*' alone is in, one with
        // '*' and '05' is not. The unqualified names inside the subquery belong to its own copy of
        // the table, and cb to the outer one.
        auto query = RepOpenQuery(BranchTable->DbAlias,
                                  u"SELECT DISTINCT cb."_s + login + u" FROM "_s + branches + u" cb WHERE cb."_s +
                                      code + u" = '*' AND NOT EXISTS (SELECT "_s + login + u" FROM "_s + branches +
                                      u" WHERE "_s + login + u" = cb."_s + login + u" AND "_s + code + u" <> '*') "_s);
        AllBranchLogins.clear();
        for (query->First(); !query->Eof(); query->Next())
            AllBranchLogins << query->Fields(0)->AsString();
        AllBranchLogins.sort(Qt::CaseInsensitive);
    } catch (...) {
        ReportTable.reset();
        UsersTable.reset();
        FizPathTable.reset();
        BranchTable.reset();
        throw;
    }
}

bool TUserAccessRep::IsSectionNeeded(int reportType) const
{
    // The pieces between the commas are compared whole, so type 1 is not found in a list that
    // holds only 12.
    return !PresentTypes.split(u',', Qt::SkipEmptyParts).contains(QString::number(reportType));
}

// Prepare has to come first, as the transaction takes its alias from the table loaded there.
// AddMenuRows comes before the sections because it reloads the users they go through. The menu
// part is rewritten on every run, while a section whose rows were kept is skipped, since those
// rows belong to no single module.
void TUserAccessRep::Build()
{
    Prepare();
    TXTransaction transaction(ReportTable->DbAlias);
    transaction.Start();
    try {
        AddMenuRows();
        if (IsSectionNeeded(rtBranches))
            AddBranchRows();
        if (IsSectionNeeded(rtTaxPacks))
            AddTaxPackRows();
        // Departments are the part left out for an old SQL server, which the message in Prepare
        // announces.
        if (IsSectionNeeded(rtDepartments) && !AdmUser().ForceMS2000)
            AddDepartmentRows();
        if (IsSectionNeeded(rtParameters))
            AddParameterRows();
        if (IsSectionNeeded(rtGroups))
            AddGroupRows();
        if (IsSectionNeeded(rtAbsences))
            AddAbsenceRows();
        transaction.Commit();
    } catch (...) {
        // Undoes the deletion of this module's former rows along with the inserts, so that a
        // failed run does not leave the menu part half written.
        transaction.Rollback();
        throw;
    }
}

// ---------------------------------------------------------------- users

QString TUserAccessRep::UserDirectoryName(const QString& login) const
{
    // An unknown login and a blank identity both come out as a question mark, so the column is not
    // left empty.
    const TDescUser* user = AdmUser().UserByLogin(login);
    if (!user || user->ADIdent.trimmed().isEmpty())
        return u"?"_s;
    return user->ADIdent;
}

bool TUserAccessRep::IsAllBranchesUser(const QString& login) const
{
    return AllBranchLogins.contains(login, Qt::CaseInsensitive);
}

bool TUserAccessRep::IsAdmUser(const QString& login) const
{
    const TDescUser* user = AdmUser().UserByLogin(login);
    return user && user->UserType == utAdministrator;
}

QString TUserAccessRep::FitDirectoryName(const QString& text) const
{
    const int n = RepColumnLength(ReportTable.get(), "ADNAME");
    if (n < 0)
        return text;
    QString result;
    QString rest = text;
    // Takes whole parts, each with its separator, as long as they fit. With a limit of 8 and a
    // one-character separator, "abc,defg,hij" gives "abc,", because adding "defg," would make 9.
    // The last part has no separator after it; it is appended as it is and cut by the final left.
    for (;;) {
        const qsizetype comma = rest.indexOf(DirectorySeparator);
        if (comma < 0) {
            result += rest;
            rest.clear();
            break;
        }
        const QString part = rest.left(comma + DirectorySeparator.size());
        if (result.size() + part.size() > n)
            break;
        result += part;
        rest = rest.mid(part.size());
    }
    // Even the first part was too long, so its beginning is kept rather than nothing.
    if (result.isEmpty() && !rest.isEmpty())
        result = rest;
    return result.left(n);
}

QString TUserAccessRep::FitObjectName(const QString& path, const TCustMenuItem& item) const
{
    const int n = RepColumnLength(ReportTable.get(), "OBJECT_NAME");
    if (n < 0)
        return path;
    QString text = path;
    // Drops leading menu levels one at a time; the dots of the previous round go away with the
    // level they precede, so they do not pile up. With a limit of 9 and "/" as separator,
    // "File/Reports/List" becomes "...Reports/List" (15) and then "...List" (7). When no separator
    // is left, the item's own caption is used, cut to the limit.
    while (text.size() > n) {
        const qsizetype separator = text.indexOf(PathSeparator);
        if (separator < 0)
            return item.Caption.left(n);
        text = u"..."_s + text.mid(separator + PathSeparator.size());
    }
    return text;
}

// ---------------------------------------------------------------- common rules of the sections

QString TUserAccessRep::BeginSection(int reportType, bool administratorRows)
{
    // Sets the four parameters that hold for the whole section and copies all users into
    // m_remaining. The section strikes off the users it writes and must end with
    // WriteRemainingRows, or users without rights would be missing from the report. The module is
    // a fixed text and not ModuleName, so AddMenuRows, which deletes by ModuleName, leaves these
    // rows in place.
    SetParam(u"MODULE_NAME"_s, u"Все"_s);
    SetDateParam(ReportDate);
    SetIntParam(u"REPORT_TYPE"_s, reportType);
    SetIntParam(u"ROLE_TYPE"_s, 1);
    m_remaining.clear();
    for (const auto& user : AdmUser().Users)
        m_remaining.push_back({user->Login, user->FullName, user->ADIdent});
    const QString all = AllObjectsText(reportType);
    // Wanted by the sections that read FIZ_PATH, where administrators may have no row. The branch
    // and absence sections start from other tables and pass false.
    if (administratorRows)
        WriteAdministratorRows(all);
    return all;
}

QString TUserAccessRep::UserAccessText(const QString& login) const
{
    return IsAllBranchesUser(login) ? kRepView : kRepEdit;
}

// An empty access stands for the user's general one from UserAccessText: view for a login known
// only by the '*' branch code, edit for the others. The branch section passes its own text
// instead.
void TUserAccessRep::WriteUserRow(const QString& login, const QString& fullName, const QString& object,
                                  const QString& access)
{
    WriteRow(login, fullName, FitDirectoryName(UserDirectoryName(login)), object,
             access.isEmpty() ? UserAccessText(login) : access);
}

void TUserAccessRep::RemoveRemaining(const QString& login)
{
    // Logins are compared exactly, letter case included, unlike in IsAllBranchesUser. A login
    // already struck off is passed over, so a section may call this for each of a user's rows.
    const auto it = std::find_if(m_remaining.begin(), m_remaining.end(),
                                 [&](const TSectionUser& user) { return user.Login == login; });
    if (it != m_remaining.end())
        m_remaining.erase(it);
}

void TUserAccessRep::WriteRemainingRows(const QString& allObjects)
{
    // Uses the directory name copied by BeginSection as it stands, so a blank one stays blank
    // here, where WriteUserRow would put a question mark.
    for (const TSectionUser& user : m_remaining)
        WriteRow(user.Login, user.FullName, FitDirectoryName(user.ADIdent), allObjects, kRepNoAccess);
    m_remaining.clear();
}

void TUserAccessRep::WriteAdministratorRows(const QString& allObjects)
{
    const QString users = RepTableName(*UsersTable);
    const QString login = RepColumnName(*UsersTable, u"LOGIN"_s);
    const QString fio = RepColumnName(*UsersTable, u"FIO"_s);
    const QString fizLogin = RepColumnName(*FizPathTable, u"FIZ_LOGIN"_s);
    // The left join with the NULL test keeps only users that have no FIZ_PATH row, whom the
    // section's own query cannot return. Administrators among them get a row for all objects; the
    // others stay in m_remaining and end up without access. One statement reads both tables
    // through the users' alias, so both must be reachable there.
    auto query = RepOpenQuery(UsersTable->DbAlias, u"SELECT cu."_s + login + u", cu."_s + fio + u" from "_s + users +
                                                       u" cu left join "_s + RepTableName(*FizPathTable) +
                                                       u" fp on cu."_s + login + u" = fp."_s + fizLogin +
                                                       u" WHERE fp."_s + fizLogin + u" IS NULL"_s);
    for (query->First(); !query->Eof(); query->Next()) {
        const QString user = query->Fields(0)->AsString();
        if (!IsAdmUser(user))
            continue;
        WriteUserRow(user, query->Fields(1)->AsString(), allObjects);
        RemoveRemaining(user);
    }
}

// ---------------------------------------------------------------- sections 1 to 6

QString TUserAccessRep::FizPathJoin() const
{
    // Starts from FIZ_PATH, so a login missing from the users table still comes through, with a
    // NULL name. Callers rely on the aliases fp and cu and append their own joins, WHERE or ORDER
    // BY.
    return u" FROM "_s + RepTableName(*FizPathTable) + u" fp left join "_s + RepTableName(*UsersTable) +
           u" cu on fp."_s + RepColumnName(*FizPathTable, u"FIZ_LOGIN"_s) + u" = cu."_s +
           RepColumnName(*UsersTable, u"LOGIN"_s);
}

void TUserAccessRep::AddBranchRows()
{
    const QString all = BeginSection(rtBranches, false);
    const auto partners = RepLoadTable(u"PL_TR"_s);
    const QString codF = RepColumnName(*BranchTable, u"COD_F"_s);
    const QString branchLogin = RepColumnName(*BranchTable, u"LOGIN"_s);
    // Codes are trimmed on both sides of the join, so that padding in one of the tables does not
    // hide the branch name. The left joins keep a rights row even if its user or its branch is not
    // found.
    const QString sql = u"SELECT a."_s + codF + u", a."_s + branchLogin + u", b."_s +
                        RepColumnName(*UsersTable, u"FIO"_s) + u", c."_s + RepColumnName(*partners, u"PYR3"_s) +
                        u" FROM "_s + RepTableName(*BranchTable) + u" a LEFT JOIN "_s + RepTableName(*UsersTable) +
                        u" b ON a."_s + branchLogin + u" = b."_s + RepColumnName(*UsersTable, u"LOGIN"_s) +
                        u" LEFT JOIN "_s + RepTableName(*partners) + u" c ON "_s + RepTrimmed(*UsersTable, u"a."_s + codF) +
                        u" = "_s + RepTrimmed(*UsersTable, u"c."_s + RepColumnName(*partners, u"COD1"_s));
    auto query = RepOpenQuery(UsersTable->DbAlias, sql);
    for (query->First(); !query->Eof(); query->Next()) {
        const QString login = query->Fields(1)->AsString();
        const QString fullName = query->Fields(2)->AsString();
        // Access is given outright here: the all-branches code means view, a named branch means
        // edit. A user with both kinds of row gets both in the report.
        if (query->Fields(0)->AsString().trimmed() == QLatin1String(kAllBranchesCode))
            WriteUserRow(login, fullName, all, kRepView);
        else
            WriteUserRow(login, fullName, RepQuoted(u"Филиал "_s, query->Fields(3)->AsString()), kRepEdit);
        RemoveRemaining(login);
    }
    WriteRemainingRows(all);
}

void TUserAccessRep::AddTaxPackRows()
{
    const QString all = BeginSection(rtTaxPacks, true);
    const auto packs = RepLoadTable(u"NALPACKS"_s);
    const QString svedNp = RepColumnName(*FizPathTable, u"SVED_NP"_s);
    const QString sql = u"SELECT fp."_s + RepColumnName(*FizPathTable, u"FIZ_LOGIN"_s) + u", cu."_s +
                        RepColumnName(*UsersTable, u"FIO"_s) + u", fp."_s + svedNp + u", np."_s +
                        RepColumnName(*packs, u"SVED_NAME"_s) + FizPathJoin() + u" left join "_s +
                        RepTableName(*packs) + u" np on fp."_s + svedNp + u" = np."_s +
                        RepColumnName(*packs, u"SVED_NP"_s);
    auto query = RepOpenQuery(FizPathTable->DbAlias, sql);
    for (query->First(); !query->Eof(); query->Next()) {
        const QString login = query->Fields(0)->AsString();
        const TField* pack = query->Fields(2);
        // NULL and 0 both mean that no single pack is set, and the user then gets all of them. The
        // NULL test comes first, so the number is read only where there is one.
        const bool onePack = !pack->IsNull() && pack->AsInteger() != 0;
        WriteUserRow(login, query->Fields(1)->AsString(),
                     onePack ? RepQuoted(u"Пачка ФНС "_s, query->Fields(3)->AsString()) : all);
        RemoveRemaining(login);
    }
    WriteRemainingRows(all);
}

void TUserAccessRep::AddDepartmentRows()
{
    const QString all = BeginSection(rtDepartments, true);
    int departmentsOnly = 0;
    ConfigDB().GetDescriptInteger(FizOtdOnlyDescript(), departmentsOnly);
    const QString fizLogin = RepColumnName(*FizPathTable, u"FIZ_LOGIN"_s);
    const QString fizPref = RepColumnName(*FizPathTable, u"FIZ_PREF"_s);
    const QString sql = u"SELECT fp."_s + fizPref + u", fp."_s + fizLogin + u", cu."_s +
                        RepColumnName(*UsersTable, u"FIO"_s) + u", fp."_s +
                        RepColumnName(*FizPathTable, u"KOD_REG"_s) + FizPathJoin() + u" ORDER BY fp."_s + fizLogin +
                        u", fp."_s + fizPref;
    auto query = RepOpenQuery(FizPathTable->DbAlias, sql);
    std::unique_ptr<TQuery> departments = OpenDatQuery(QString::fromLatin1(kBranchQueryFile), u"REP_OTDEL_LST"_s,
                                                       nullptr, QString(), u"OTDEL, FIZ_CONF"_s);
    for (query->First(); !query->Eof(); query->Next()) {
        const QString login = query->Fields(1)->AsString();
        const QString fullName = query->Fields(2)->AsString();
        int written = 0;
        if (query->Fields(3)->AsString() == QLatin1String(kAllBranchesCode)) {
            WriteUserRow(login, fullName, all);
            ++written;
        } else {
            // One query serves all FIZ_PATH rows. It is closed before its parameters change, so
            // that Open fetches the departments of this row's prefix and not those of the row
            // before.
            departments->Close();
            departments->ParamByName(u"pref"_s)->SetTyped(ftString, query->Fields(0)->AsString());
            departments->ParamByName(u"fizotdonly"_s)->SetTyped(ftInteger, departmentsOnly);
            departments->Open();
            for (departments->First(); !departments->Eof(); departments->Next()) {
                WriteUserRow(login, fullName,
                             RepQuoted(u"Отдел "_s, departments->FieldByName(u"D_NAME"_s)->AsString()));
                ++written;
            }
        }
        // A prefix that matches no department writes nothing, and the user stays in m_remaining
        // for a no-access row. With several FIZ_PATH rows, one hit is enough to strike the user
        // off.
        if (written > 0)
            RemoveRemaining(login);
    }
    WriteRemainingRows(all);
}

void TUserAccessRep::AddParameterRows()
{
    const QString all = BeginSection(rtParameters, true);
    const QString fizLogin = RepColumnName(*FizPathTable, u"FIZ_LOGIN"_s);
    const QString accprm = RepColumnName(*FizPathTable, u"ACCPRM"_s);
    const QString join = FizPathJoin();
    const QString fio = RepColumnName(*UsersTable, u"FIO"_s);
    {
        // In SQL, NULL NOT IN (...) is neither true nor false, so an unset sign needs its own
        // test. DISTINCT folds a login's several FIZ_PATH rows into one.
        auto query = RepOpenQuery(FizPathTable->DbAlias, u"SELECT DISTINCT fp."_s + fizLogin + u", cu."_s + fio +
                                                             join + u" WHERE fp."_s + accprm + u" is NULL OR fp."_s +
                                                             accprm + u" NOT IN ('+', '-') ORDER BY fp."_s + fizLogin);
        for (query->First(); !query->Eof(); query->Next()) {
            const QString login = query->Fields(0)->AsString();
            WriteUserRow(login, query->Fields(1)->AsString(), all);
            RemoveRemaining(login);
        }
    }

    const auto kodtab = RepLoadTable(u"KODTAB"_s);
    const auto listed = RepLoadTable(u"FIZ_PARAMS"_s);
    const QString kt = RepTableName(*kodtab);
    const QString namPrm = RepColumnName(*kodtab, u"NAM_PRM"_s);
    const QString nomPrm = RepColumnName(*kodtab, u"NOM_PRM"_s);
    const QString kodZpl = RepColumnName(*kodtab, u"KOD_ZPL"_s);
    const QString ofUser = u"(SELECT "_s + RepColumnName(*listed, u"NOM_PRM"_s) + u" FROM "_s +
                           RepTableName(*listed) + u" WHERE "_s + RepColumnName(*listed, u"LOGIN"_s) + u" = :login)"_s;
    // With "+" the listed parameters are the allowed ones, with "-" the
    // excluded ones.
    const auto half = [&](const QString& a, const QString& in, const QString& sign) {
        // AND binds tighter than OR: a parameter with a NOM_PRM is looked up by it, one without by
        // its KOD_ZPL, both in the same list of the user. The closing test of :accprm makes a half
        // return nothing for the other sign.
        return u"SELECT "_s + a + u'.' + namPrm + u" FROM "_s + kt + u' ' + a + u" WHERE "_s + a + u'.' + namPrm +
               u" is not null AND ("_s + a + u'.' + nomPrm + u" is not null AND "_s + a + u'.' + nomPrm + in + ofUser +
               u" OR "_s + a + u'.' + nomPrm + u" is null AND "_s + a + u'.' + kodZpl + in + ofUser +
               u")AND :accprm = '"_s + sign + u"' "_s;
    };
    TKQuery names;
    names.DatabaseName = kodtab->DbAlias;
    // Only one half of the union yields rows for a given user. With parameters 1, 2 and 3 and only
    // 2 listed, "+" gives the name of 2, and "-" those of 1 and 3. With nothing listed, "+" gives
    // no names and "-" gives all of them.
    names.SetSQL(half(u"kt"_s, u" IN "_s, u"+"_s) + u"\nUNION\n"_s + half(u"kt2"_s, u" NOT IN "_s, u"-"_s) +
                 u"\nORDER BY 1"_s);

    auto query = RepOpenQuery(FizPathTable->DbAlias, u"SELECT DISTINCT fp."_s + fizLogin + u", cu."_s + fio +
                                                         u", fp."_s + accprm + join + u" WHERE fp."_s + accprm +
                                                         u" IN ('+', '-') ORDER BY fp."_s + fizLogin);
    for (query->First(); !query->Eof(); query->Next()) {
        const QString login = query->Fields(0)->AsString();
        const QString fullName = query->Fields(1)->AsString();
        names.Close();
        names.ParamByName(u"login"_s)->SetTyped(ftString, login);
        names.ParamByName(u"accprm"_s)->SetTyped(ftString, query->Fields(2)->AsString());
        names.Open();
        int written = 0;
        for (names.First(); !names.Eof(); names.Next()) {
            WriteUserRow(login, fullName, RepQuoted(u"Параметр "_s, names.Fields(0)->AsString()));
            ++written;
        }
        // A "+" with nothing listed writes no row, which leaves the user to the no-access rows.
        if (written > 0)
            RemoveRemaining(login);
    }
    WriteRemainingRows(all);
}

void TUserAccessRep::AddGroupRows()
{
    const QString all = BeginSection(rtGroups, true);
    const auto groupTable = RepLoadTable(u"FIZ_GROUPS"_s);
    const QString fizLogin = RepColumnName(*FizPathTable, u"FIZ_LOGIN"_s);
    auto query = RepOpenQuery(FizPathTable->DbAlias,
                              u"SELECT DISTINCT fp."_s + fizLogin + u", cu."_s + RepColumnName(*UsersTable, u"FIO"_s) +
                                  u", fp."_s + RepColumnName(*FizPathTable, u"FIZ_GROUPS"_s) + FizPathJoin() +
                                  u" ORDER BY fp."_s + fizLogin);
    const QString number = RepColumnName(*groupTable, u"N_GROUP"_s);
    // Read once before the loop, since each user's rows are this whole list less the excluded
    // numbers.
    std::vector<std::pair<QString, QString>> groups;
    {
        auto list = RepOpenQuery(groupTable->DbAlias, u"SELECT fg."_s + number + u", fg."_s +
                                                          RepColumnName(*groupTable, u"GR_NAME"_s) + u" FROM "_s +
                                                          RepTableName(*groupTable) + u" fg ORDER BY fg."_s + number);
        for (list->First(); !list->Eof(); list->Next())
            groups.emplace_back(list->Fields(0)->AsString(), list->Fields(1)->AsString());
    }
    for (query->First(); !query->Eof(); query->Next()) {
        const QString login = query->Fields(0)->AsString();
        const QString fullName = query->Fields(1)->AsString();
        const TField* excluded = query->Fields(2);
        int written = 0;
        // NULL excludes nothing and means all groups. A text that is empty but not NULL takes
        // neither branch, so it writes no row.
        if (excluded->IsNull()) {
            WriteUserRow(login, fullName, all);
            ++written;
        } else if (const QString text = excluded->AsString(); !text.isEmpty()) {
            // The listed groups are the excluded ones.
            const QStringList pieces = text.split(u',');
            // Pieces are compared whole: with groups 1, 2 and 11 and the text "1", groups 2 and 11
            // are written. If every group is excluded, nothing is written and the user falls to
            // the no-access rows.
            for (const auto& [groupNumber, name] : groups) {
                if (pieces.contains(groupNumber, Qt::CaseInsensitive))
                    continue;
                WriteUserRow(login, fullName, RepQuoted(u"Группа "_s, name));
                ++written;
            }
        }
        if (written > 0)
            RemoveRemaining(login);
    }
    WriteRemainingRows(all);
}

void TUserAccessRep::AddAbsenceRows()
{
    const QString all = BeginSection(rtAbsences, false);
    const auto kinds = RepLoadTable(u"SPR_OTP"_s);
    const auto values = RepLoadTable(u"CFGDB_VAL"_s);
    std::map<int, QString> names;
    {
        const QString number = RepColumnName(*kinds, u"BID_OTP"_s);
        auto query = RepOpenQuery(UsersTable->DbAlias, u"SELECT "_s + number + u", "_s +
                                                           RepColumnName(*kinds, u"NAME"_s) + u" from "_s +
                                                           RepTableName(*kinds) + u" ORDER BY "_s + number);
        // Serves the lookups by number below; of two kinds with the same number the first one read
        // is kept.
        for (query->First(); !query->Eof(); query->Next())
            names.emplace(query->Fields(0)->AsInteger(), query->Fields(1)->AsString());
    }
    const QString login = RepColumnName(*UsersTable, u"LOGIN"_s);
    // The setting's name is tested in the join and not in a WHERE, so that users without this
    // setting are still returned, with a NULL value.
    auto query = RepOpenQuery(UsersTable->DbAlias,
                              u"SELECT cu."_s + login + u", cu."_s + RepColumnName(*UsersTable, u"FIO"_s) + u", xv."_s +
                                  RepColumnName(*values, u"XVALUE"_s) + u" FROM "_s + RepTableName(*UsersTable) +
                                  u" cu left join "_s + RepTableName(*values) + u" xv on xv."_s +
                                  RepColumnName(*values, u"COD_OPER"_s) + u" = cu."_s + login + u" AND xv."_s +
                                  RepColumnName(*values, u"XAR_OBOZ"_s) + u" = 'cfg_VidOtpusk' ORDER BY cu."_s + login);
    for (query->First(); !query->Eof(); query->Next()) {
        const QString user = query->Fields(0)->AsString();
        const QString fullName = query->Fields(1)->AsString();
        const QString value = query->Fields(2)->IsNull() ? QString() : query->Fields(2)->AsString();
        int written = 0;
        // A missing or blank value means all kinds, while "-" means none: it writes nothing and
        // leaves the user to the no-access rows.
        if (value.trimmed().isEmpty()) {
            WriteUserRow(user, fullName, all);
            ++written;
        } else if (value != QLatin1String("-")) {
            for (const QString& piece : value.split(u';')) {
                bool ok = false;
                const int number = piece.toInt(&ok);
                // A piece that is not a number is looked up as 0, and numbers without a kind are
                // passed over. "3;7;" splits into 3, 7 and an empty piece, which counts as 0.
                const auto it = names.find(ok ? number : 0);
                if (it == names.end())
                    continue;
                WriteUserRow(user, fullName, RepQuoted(u"Вид неявки "_s, it->second));
                ++written;
            }
        }
        if (written > 0)
            RemoveRemaining(user);
    }
    WriteRemainingRows(all);
}

// ---------------------------------------------------------------- menu rights

void TUserAccessRep::AddMenuRows()
{
    // Replaces this module's rows and leaves those of other modules alone: the old ones are
    // deleted by ModuleName inside the transaction Build has started, then the whole menu is
    // walked from the top with an empty path. ROLE_TYPE is not set here, because AddItemRows sets
    // it before each kind of row.
    RightsModel = 0;
    ReadConfigInteger(u"kfg_NewRights"_s, RightsModel);
    SetParam(u"MODULE_NAME"_s, ModuleName);
    SetDateParam(ReportDate);
    SetIntParam(u"REPORT_TYPE"_s, rtMenu);
    {
        TKQuery query;
        query.DatabaseName = ReportTable->DbAlias;
        query.SetSQL(u"DELETE FROM "_s + RepTableName(*ReportTable) + u" WHERE "_s +
                     RepColumnName(*ReportTable, u"MODULE_NAME"_s) + u" = :mn"_s);
        query.ParamByName(u"mn"_s)->SetTyped(ftString, ModuleName);
        query.ExecSQL();
    }
    PrepareUsers();
    AddItemRows(*GlobalMenuAdmin().GetItems(), QString());
}

void TUserAccessRep::PrepareUsers()
{
    // The users are reloaded first, then the menu rights, and the directory roles are added last,
    // to the reloaded users. ExpandRoles depends on this: a user whose role is missing here gets
    // no row through that role's entries.
    TAdmUser& adm = AdmUser();
    adm.ReloadUsers();
    adm.LoadMenuRights();
    // Without a directory client the users keep the roles stored for them.
    if (IDirectoryClient* client = TService<IDirectoryClient>::Find())
        for (const auto& user : adm.Users)
            adm.AddDirectoryRoles(*user, *client);
}

// Copies each entry and puts after a role entry one entry for each user holding the role, with the
// role's level. Role R held by A and B gives R, A, B. A user named both directly and through a
// role appears more than once, so AddItemRows has to check by GUID whom it has already written.
std::vector<TAcsUser> TUserAccessRep::ExpandRoles(const std::vector<std::unique_ptr<TAcsUser>>& users) const
{
    std::vector<TAcsUser> entries;
    for (const auto& entry : users) {
        entries.push_back(*entry);
        if (!entry->IsRole())
            continue;
        for (const auto& user : AdmUser().Users) {
            if (!user->HasRole(entry->RoleName))
                continue;
            TAcsUser member;
            member.GUID = user->GUID;
            member.Level = entry->Level;
            member.RecordAuth = entry->RecordAuth;
            entries.push_back(member);
        }
    }
    return entries;
}

// Turns bans on single users into entries at aclNone, so that they can go into the same list of
// written entries in AddItemRows. Bans on roles are left out.
std::vector<TAcsUser> TUserAccessRep::BanEntries(const std::vector<std::unique_ptr<TBanUser>>& bans) const
{
    std::vector<TAcsUser> entries;
    for (const auto& ban : bans) {
        if (ban->IsRole())
            continue;
        TAcsUser entry;
        entry.GUID = ban->GUID;
        entry.Level = aclNone;
        entry.RoleName = ban->Name;
        entries.push_back(entry);
    }
    return entries;
}

// Climbs the menu from the item: one without a parent passes; otherwise the parent must have an
// access record naming the entry, and is then checked the same way. An entry present on the item
// and on its group, but not on the group above that, gives false.
bool TUserAccessRep::IsListedOnParents(const TCustMenuItem& item, const TAcsUser& entry) const
{
    const TCustMenuItem* parent = item.Parent();
    if (!parent)
        return true;
    const int index = AdmUser().FindMenuAccessItem(parent->Code);
    if (index < 0)
        return false;
    for (const auto& e : AdmUser().MenuAccessItem(index)->Users) {
        bool matches = false;
        if (e->IsRole()) {
            // Under model 0 a role entry on the parent matches nobody. Under the others a user
            // matches through a role held, and a role entry through an equal name.
            if (RightsModel != 0) {
                const TDescUser* user = entry.IsRole() ? nullptr : AdmUser().FindUserByGuid(entry.GUID);
                matches = (user && user->HasRole(e->RoleName)) || entry.RoleName == e->RoleName;
            }
        } else {
            matches = e->GUID == entry.GUID;
        }
        // The first match is enough: what the climb finds further up depends on the parent and the
        // entry, not on which of the parent's entries matched.
        if (matches)
            return IsListedOnParents(*parent, entry);
    }
    return false;
}

void TUserAccessRep::AddItemRows(const TCustMenuItems& items, const QString& path)
{
    TAdmUser& adm = AdmUser();
    for (int i = 0; i < items.Count(); ++i) {
        const TCustMenuItem& item = *items.GetItem(i);
        if (item.Caption == QLatin1String("-"))
            continue;
        const QString itemPath = path.isEmpty() ? item.Caption : path + PathSeparator + item.Caption;
        // A group's contents are written before its own rows, and they are reported even if the
        // group itself has no access record.
        if (item.SubItems)
            AddItemRows(*item.SubItems, itemPath);
        const int index = adm.FindMenuAccessItem(item.Code);
        if (index < 0)
            continue;
        const TAccessMenuIt& record = *adm.MenuAccessItem(index);
        // A black list counts only under model 0, and there whoever is not named may edit. In the
        // other cases the users not named have no access.
        const bool open = RightsModel == 0 && record.ListKind == alkBlack;
        const QString object = FitObjectName(itemPath, item);
        std::vector<const TDescUser*> unlisted;
        for (const auto& user : adm.Users)
            unlisted.push_back(user.get());
        // Compares addresses, so it relies on FindUserByGuid returning the very objects held in
        // adm.Users.
        const auto listUser = [&](const TDescUser* user) {
            const auto it = std::find(unlisted.begin(), unlisted.end(), user);
            if (it != unlisted.end())
                unlisted.erase(it);
        };
        std::vector<TAcsUser> written;
        const auto findWritten = [&](const QUuid& guid) {
            return std::find_if(written.begin(), written.end(), [&](const TAcsUser& w) { return w.GUID == guid; });
        };

        for (const TAcsUser& entry : ExpandRoles(record.Users)) {
            // Skipped before listUser, so a user whose right is not repeated on the groups above
            // stays in unlisted and is reported without access, unless another entry or a ban
            // names the same user.
            if (RightsModel == 1 && !IsListedOnParents(item, entry))
                continue;
            QString access = RepLevelText(entry.Level);
            if (entry.IsRole()) {
                // Model 0 shows a role only through its holders, whose entries ExpandRoles has put
                // right after this one.
                if (RightsModel == 0)
                    continue;
                const TRoleItemPtr role = GlobalRoleMan().FindRole(entry.RoleName);
                if (!role)
                    continue;
                // Role rows are marked 0 and user rows 1. The INSERT keeps the last value, so the
                // user rows set it back before they are written.
                SetIntParam(u"ROLE_TYPE"_s, 0);
                WriteRow(entry.RoleName, role->Info.RoleDesc, FitDirectoryName(role->Info.ADGroup), object, access);
                continue;
            }
            const TDescUser* user = adm.FindUserByGuid(entry.GUID);
            if (!user)
                continue;
            // Done ahead of the checks below, so that no way out of the loop body leaves a user
            // who has a row among the unlisted.
            listUser(user);
            // On a form whose table is not a common one, a user known only by the '*' branch code
            // is shown as viewing, in place of the level's own text. Open items are exempt.
            if (item.ActionKind == makTableForm && IsAllBranchesUser(user->Login) && !open &&
                !TBranchData::IsCommonTable(item.TableFormAlias))
                access = kRepView;
            if (const auto it = findWritten(entry.GUID); it != written.end()) {
                if (it->Level < entry.Level)
                    *it = entry;
                continue;
            }
            written.push_back(entry);
            SetIntParam(u"ROLE_TYPE"_s, 1);
            WriteRow(user->Login, user->FullName, FitDirectoryName(UserDirectoryName(user->Login)), object, access);
        }

        // Bans on users count only outside model 0. Those named are struck off the unlisted, so
        // that they do not get a no-access row on top of the ban.
        if (RightsModel != 0) {
            for (const TAcsUser& ban : BanEntries(record.Bans)) {
                const TDescUser* user = adm.FindUserByGuid(ban.GUID);
                if (!user)
                    continue;
                listUser(user);
                if (const auto it = findWritten(ban.GUID); it != written.end() && it->Level >= aclNone)
                    continue;
                written.push_back(ban);
                SetIntParam(u"ROLE_TYPE"_s, 1);
                WriteRow(user->Login, user->FullName, FitDirectoryName(UserDirectoryName(user->Login)), object,
                         kRepBanned);
            }
        }

        // Needed when the last row written was a role's: without it the users below would be
        // stored with role type 0.
        SetIntParam(u"ROLE_TYPE"_s, 1);
        // Take users A, B and C and an open item that names only B, at a level that reads as a
        // ban: B has a ban row from above, and A and C get edit rows here. Were the item not open,
        // A and C would be written as having no access.
        for (const TDescUser* user : unlisted) {
            WriteRow(user->Login, user->FullName, FitDirectoryName(UserDirectoryName(user->Login)), object,
                     open ? kRepEdit : kRepNoAccess);
        }
    }
}
