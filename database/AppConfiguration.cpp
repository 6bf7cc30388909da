/*
 * Keeps and looks up, in the table CFG_APPLICATION, the configuration that a computer, module and
 * user run with. Both constructors settle these three keys, the computer name in upper case.
 * Assign writes the row for exactly these keys, while FindConfiguration asks Ranked about the user
 * first and then about the roles, the lowest rank winning. Both work in the database that
 * DatabaseName holds at the time of the call.
 */
#include "database/AppConfiguration.h"

#include "database/KQuery.h"
#include "database/Transaction.h"
#include "platform/Exception.h"

#include <unistd.h>
#include <QStringList>

namespace {

// Two workstations may take the same MAX(ID) + 1: the later insert fails on
// the key and takes the next number.
constexpr int kInsertAttempts = 20;

}  // namespace

TAppConfiguration::TAppConfiguration() : Computer(ThisComputer())
{
    IAppRegistration& registration = TService<IAppRegistration>::Get();
    Module = registration.ModuleCode();
    UserName = registration.UserLogin();
}

TAppConfiguration::TAppConfiguration(const QString& computer, const QString& module, const QString& userName)
    : Computer(computer.toUpper()), Module(module), UserName(userName)
{
}

QString TAppConfiguration::ThisComputer()
{
    // The array is zeroed and one byte less is offered, so a name cut short by gethostname still
    // ends in a zero.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == 0)
        throw Exception(QStringLiteral("Не удалось получить имя компьютера"));
    return QString::fromLocal8Bit(buffer).toUpper();
}

// The update and the insert of Assign share these four parameter names; the insert binds its ID
// itself.
void TAppConfiguration::BindAssignment(TQuery& query, int configurationId) const
{
    query.ParamByName(QStringLiteral("CFG_ID"))->SetTyped(ftInteger, configurationId);
    query.ParamByName(QStringLiteral("COMPUTER"))->SetTyped(ftString, Computer);
    query.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, Module);
    query.ParamByName(QStringLiteral("USER_NAME"))->SetTyped(ftString, UserName);
}

// Inserts only when the update touched no row, so a repeated call for the same keys changes the
// row rather than adding another.
int TAppConfiguration::Assign(int configurationId)
{
    TKQuery upd;
    upd.DatabaseName = DatabaseName;
    upd.SetSQL(QStringLiteral("update CFG_APPLICATION set CFG_ID = :CFG_ID where COMPUTER = :COMPUTER and "
                              "MODULE = :MODULE and USER_NAME = :USER_NAME"));
    BindAssignment(upd, configurationId);
    upd.ExecSQL();
    if (upd.RowsAffected() != 0)
        return -1;
    for (int attempt = 1;; ++attempt) {
        TKQuery max;
        max.DatabaseName = DatabaseName;
        max.SetSQL(QStringLiteral("select MAX(ID) + 1 from CFG_APPLICATION"));
        max.Open();
        // MAX over an empty table is null, which makes the first ID 0; with 41 as the highest ID
        // the next is 42.
        const int id = max.Fields(0)->IsNull() ? 0 : max.Fields(0)->AsInteger();
        TKQuery ins;
        ins.DatabaseName = DatabaseName;
        ins.SetSQL(QStringLiteral("insert into CFG_APPLICATION(ID, COMPUTER, MODULE, CFG_ID, USER_NAME)values(:ID, "
                                  ":COMPUTER, :MODULE, :CFG_ID, :USER_NAME)"));
        ins.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id);
        BindAssignment(ins, configurationId);
        try {
            ins.ExecSQL();
            return id;
        } catch (const EDatabaseError& e) {
            // A key violation leads to a new reading of MAX; any other error, and the violation of
            // attempt 20, goes to the caller.
            if (e.Kind() != TDbErrorKind::KeyViolation || attempt >= kInsertAttempts)
                throw;
        }
    }
}

// The four selects carry their rank as a constant, from 0 for this computer and user to 3 for
// 'ЛЮБОЙ' in both, so the first sorted row is the best match.
bool TAppConfiguration::Ranked(const QString& userName, int& rank, int& configurationId)
{
    TKQuery q;
    q.DatabaseName = DatabaseName;
    q.SetSQL(QStringLiteral(
        "select 0, CFG_ID from CFG_APPLICATION where COMPUTER = :COMPUTER and MODULE = :MODULE and USER_NAME = "
        ":USER_NAME union select 1, CFG_ID from CFG_APPLICATION where COMPUTER = 'ЛЮБОЙ' and MODULE = :MODULE and "
        "USER_NAME = :USER_NAME union select 2, CFG_ID from CFG_APPLICATION where COMPUTER = :COMPUTER and MODULE = "
        ":MODULE and USER_NAME = 'ЛЮБОЙ' union select 3, CFG_ID from CFG_APPLICATION where COMPUTER = 'ЛЮБОЙ' and "
        "MODULE = :MODULE and USER_NAME = 'ЛЮБОЙ' order by 1"));
    q.ParamByName(QStringLiteral("COMPUTER"))->SetTyped(ftString, Computer);
    q.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, Module);
    q.ParamByName(QStringLiteral("USER_NAME"))->SetTyped(ftString, userName);
    q.Open();
    if (q.IsEmpty())
        return false;
    q.First();
    rank = q.Fields(0)->AsInteger();
    configurationId = q.Fields(1)->AsInteger();
    return true;
}

int TAppConfiguration::FindConfiguration(const QString& roles)
{
    const QString list = roles.trimmed();
    int best = 1;
    int result = -1;
    if (!Ranked(UserName, best, result)) {
        best = 1;
        result = -1;
    }
    // Rank 0 cannot be beaten, so the roles are not looked at then.
    if (best > 0 && !list.isEmpty()) {
        for (const QString& role : list.split(QLatin1Char(';'))) {
            int rank = 0;
            int id = -1;
            // Ranks 2 and 3 are rows of the user 'ЛЮБОЙ', which the search for the user has
            // already covered.
            if (!Ranked(QStringLiteral("РОЛЬ:") + role, rank, id) || rank >= 2)
                continue;
            // Equal ranks keep the earlier find. With the user at rank 2, a role at rank 1 wins,
            // and a later role at rank 0 replaces it.
            if (rank < best) {
                best = rank;
                result = id;
            }
        }
    }
    return result;
}
