// The users of the program: "CFG_USERACCS" of the configuration database
// (with the module types of "CFG_USERACCS_M" and the role rows of
// "CFG_ROLELIST") merged with the part "USERS" of the users file.
#include "admin/AdmUser.h"

#include "admin/EventLog.h"
#include "admin/PasswordHash.h"
#include "admin/UserReg.h"
#include "common/TextUtils.h"
#include "common/PlatformInfo.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/DatOpen.h"
#include "database/AliasMan.h"
#include "database/ConfigDB.h"
#include "database/MainConnection.h"
#include "database/Transaction.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

// Loads, merges, saves and deletes users kept in two stores: tables of the configuration database
// and parts of the users file. The database must be read first, because that step empties the
// list; the file step then completes the users found and adds its own. Merging matches logins
// without regard to case, while the file names its records by GUID. Saving writes the file and
// then the database in a transaction, and deleting starts with the database. The type for the
// running module comes from the database, or from the file's part for the menu key when the
// database leaves it unset.
const QString kStoredUsersPart = QStringLiteral("USERS");
const QString kDescUser = QStringLiteral("DESCUSER");
// The system's own database account is never a user of the list.
const QString kSystemLogin = QStringLiteral("TALVEK");
// "ROLELIST" holds at most this many characters.
const int kRoleListWidth = 255;

// Property numbers of the stored records. They are part of the file format: with a changed number
// the field could no longer be found in existing files. The module type lies in a collection of
// its own, the others in the user's main record.
enum : int {
    upGuid = 1,
    upLogin = 2,
    upFullName = 3,
    upModuleType = 5,
    upExtra = 6,
    upRoles = 7,
    upBanned = 9,
    upADIdent = 10,
};

// Names both the user's part under "USERS" and his collection among the module types. Loading,
// saving and deleting must all build it here, or they would miss each other's records.
QString UserCollection(const QUuid& guid)
{
    return QStringLiteral("USER") + GuidToText(guid);
}

QString ModuleCode()
{
    const TUserReg* reg = CurrentUserReg();
    return reg ? reg->SCodReg : QString();
}

// A NULL column becomes a null date, which for a user means a password that never expires.
QDateTime FieldDate(const TField* field)
{
    return field->IsNull() ? QDateTime() : field->AsDateTime();
}

// NULL becomes 0, which as a user type is utModuleUnset. A user without a row for the module
// therefore falls back to his general type.
int FieldInt(const TField* field)
{
    return field->IsNull() ? 0 : field->AsInteger();
}

void BindLogin(TQuery& query, const QString& login)
{
    query.ParamByName(QStringLiteral("LOGIN"))->SetTyped(ftString, login);
}

}  // namespace

QString UserTypeText(int type)
{
    switch (type) {
    case utAdministrator: return QStringLiteral("Администратор");
    case utSimple: return QStringLiteral("Простой пользователь");
    case utWithdrawn: return QStringLiteral("Пользователь временно лишенный доступа");
    default: return QStringLiteral("<>");
    }
}

// An unknown number takes access away instead of granting it: 2 stays 2, while 7 and -1 both
// become 3 (withdrawn).
uint8_t MapUserType(int value)
{
    return value >= 0 && value <= 2 ? uint8_t(value) : uint8_t(utWithdrawn);
}

QString TDescUser::JoinRoles() const
{
    return Roles.join(QLatin1Char(';'));
}

// Empty text leaves the list empty, so the result can be tested with isEmpty() for a user without
// roles.
void TDescUser::SplitRoles(const QString& text)
{
    Roles.clear();
    if (!text.isEmpty())
        SplitText(text, Roles, QStringLiteral(";"));
}

// Letter case counts for roles, unlike for logins.
bool TDescUser::HasRole(const QString& role) const
{
    return Roles.contains(role);
}

int CompareUsersByLogin(const TDescUser& a, const TDescUser& b)
{
    return CompareTextNoCase(a.Login, b.Login);
}

int CompareUsersByFullName(const TDescUser& a, const TDescUser& b)
{
    return CompareTextNoCase(a.FullName, b.FullName);
}

// ---------------------------------------------------------------- the tables

QString TAdmUser::DatabaseName() const
{
    // The configuration's own database name comes first, then the database of the main connection,
    // then the main alias, so there is a name to use even without a connection.
    if (!ConfigDB().DatabaseName.isEmpty())
        return ConfigDB().DatabaseName;
    const TDBDop* dop = MainConnection();
    if (dop && dop->MainDatabase)
        return dop->MainDatabase->DatabaseName;
    return MainAliasName;
}

bool TAdmUser::TableHasColumn(const QString& table, const QString& column)
{
    try {
        TQuery query;
        query.DatabaseName = DatabaseName();
        // The condition 1=2 fetches no rows but still opens the column list. A missing table makes
        // the query throw, which is answered with false, as is any other database error. An empty
        // column name asks about the table alone.
        query.SetSQL(QStringLiteral("select * from ") + table + QStringLiteral(" where 1=2"));
        query.Open();
        return column.isEmpty() || query.FindField(column) != nullptr;
    } catch (const Exception&) {
        return false;
    }
}

bool TAdmUser::HasModuleTable()
{
    // Both tables are tested because the joined queries read ADM from each of them.
    return TableHasColumn(QStringLiteral("CFG_USERACCS_M"), QString()) &&
           TableHasColumn(QStringLiteral("CFG_USERACCS"), QStringLiteral("ADM"));
}

bool TAdmUser::HasRoleTable()
{
    return TableHasColumn(QStringLiteral("CFG_ROLELIST"), QString());
}

int TAdmUser::GetRoleNameLimit()
{
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(QStringLiteral("CFG_ROLELIST"));
    const TTblField* field = info->FindField(QStringLiteral("ROLE"));
    // Without a declared ROLE field the limit is 0, and MigrateRoles then refuses every role name
    // that is not empty.
    return field ? field->Length : 0;
}

bool TAdmUser::HasAdmRole(const TDescUser& user)
{
    return user.HasRole(QStringLiteral("ADMIN"));
}

void TAdmUser::NewGuid(QUuid& guid)
{
    guid = QUuid::createUuid();
    // A null GUID must not get out: in the access lists it marks a role, and in a user it means
    // that none has been assigned yet.
    if (guid.isNull())
        throw Exception(QStringLiteral("Не удалось получить новый GUID"));
}

// ---------------------------------------------------------------- reading

void TAdmUser::ReloadUsers()
{
    LoadUsersFromDatabase();
    LoadUsersFromFile();
}

int TAdmUser::FindUser(const QString& login) const
{
    for (size_t i = 0; i < Users.size(); ++i)
        if (CompareTextNoCase(Users[i]->Login, login) == 0)
            return int(i);
    return -1;
}

TDescUser* TAdmUser::UserByLogin(const QString& login) const
{
    const int index = FindUser(login);
    return index < 0 ? nullptr : Users[size_t(index)].get();
}

void TAdmUser::LoadUsersFromDatabase()
{
    const bool moduleTable = HasModuleTable();
    ClearUsers();
    const bool roleTable = HasRoleTable();
    try {
        TQuery query;
        query.DatabaseName = DatabaseName();
        if (moduleTable) {
            // The module is compared in the join condition, not in a where clause. A user without
            // a row for this module is thus still returned, with ADM_M as NULL.
            query.SetSQL(QStringLiteral(
                "select C.LOGIN, C.D_EXPIRE, C.FIO, C.ROLELIST, C.BANMODULELIST, C.ADM, M.ADM ADM_M from "
                "CFG_USERACCS C LEFT JOIN CFG_USERACCS_M M ON C.LOGIN=M.LOGIN AND M.MODULE=:MODULE"));
            query.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, ModuleCode());
        } else {
            query.SetSQL(QStringLiteral("select LOGIN, D_EXPIRE, FIO, ROLELIST, BANMODULELIST from CFG_USERACCS"));
        }
        query.Open();
        TQuery roles;
        roles.DatabaseName = query.DatabaseName;
        roles.SetSQL(QStringLiteral("select ROLE from CFG_ROLELIST where LOGIN = :LOGIN"));
        for (query.First(); !query.Eof(); query.Next()) {
            const QString login = query.FieldByName(QStringLiteral("LOGIN"))->AsString();
            // Rows with a blank login are passed over, since the login is the key by which both
            // stores are matched.
            if (login.trimmed().isEmpty())
                continue;
            Users.push_back(std::make_unique<TDescUser>(uoDatabase));
            TDescUser& user = *Users.back();
            user.Login = login;
            user.ExpiryDate = FieldDate(query.FieldByName(QStringLiteral("D_EXPIRE")));
            user.FullName = query.FieldByName(QStringLiteral("FIO"))->AsString();
            user.BannedModules = query.FieldByName(QStringLiteral("BANMODULELIST"))->AsString();
            if (moduleTable) {
                user.GeneralType = MapUserType(FieldInt(query.FieldByName(QStringLiteral("ADM"))));
                user.UserType = MapUserType(FieldInt(query.FieldByName(QStringLiteral("ADM_M"))));
                // With ADM = 1 and no module row, ADM_M is read as 0 and the user becomes an
                // administrator through the general type. With ADM_M = 2 the module's value
                // stands.
                if (user.UserType == utModuleUnset)
                    user.UserType = user.GeneralType;
            } else {
                // Left unset on purpose: LoadUsersFromFile fills it from the part of the menu key.
                user.UserType = utModuleUnset;
            }
            if (roleTable) {
                // One query serves all users, so it is closed before the next login is bound and
                // opened again.
                roles.Close();
                BindLogin(roles, login);
                roles.Open();
                for (roles.First(); !roles.Eof(); roles.Next())
                    user.Roles << roles.Fields(0)->AsString();
            }
            // The role rows take precedence. Only a user without any gets his roles from the
            // joined text, where "A;B" gives the two roles A and B.
            if (user.Roles.isEmpty())
                user.SplitRoles(query.FieldByName(QStringLiteral("ROLELIST"))->AsString());
        }
    } catch (const Exception&) {
        // A users table that cannot be read leaves the users read so far.
    }
}

void TAdmUser::LoadUsersFromFile()
{
    TConfigBase base;
    OpenDatFile(base, GetUsersFileName(), {.Kind = QString(), .CheckKind = false, .ReadOnly = true});
    {
        TCfgHandle users(base, base.OpenPart(-1, kStoredUsersPart, false), false);
        if (users.IsValid()) {
            for (const QString& name : ListChildren(base, users.Get(), false)) {
                TCfgHandle part(base, base.OpenPart(users.Get(), name, false), false);
                if (!part.IsValid())
                    continue;
                TCfgHandle coll(base, base.OpenCollection(part.Get(), kDescUser, false), true);
                if (!coll.IsValid())
                    continue;
                TCfgProps p(base, coll.Get());
                QString login;
                p.Str(upLogin, login);
                if (login.trimmed().isEmpty() || login.compare(kSystemLogin, Qt::CaseInsensitive) == 0)
                    continue;
                // For a user already read from the database, the name, roles and banned modules of
                // the table stand. The file then adds only what the table queries do not deliver:
                // the GUID, Extra and the directory name.
                TDescUser* user = UserByLogin(login);
                if (user) {
                    user->Origin = uoBoth;
                } else {
                    Users.push_back(std::make_unique<TDescUser>(uoFile));
                    user = Users.back().get();
                    user->Login = login;
                    user->UserType = utModuleUnset;  // the menu key's part decides
                    p.Str(upFullName, user->FullName);
                    QString roles;
                    if (p.Str(upRoles, roles))
                        user->SplitRoles(roles);
                    p.Str(upBanned, user->BannedModules);
                }
                base.ReadGuid(coll.Get(), upGuid, user->GUID);
                p.Long(upExtra, user->Extra);
                p.Str(upADIdent, user->ADIdent);
            }
        }
    }
    // The part's name is "USERS" followed by the menu key, so a key "abc" leads to "USERSabc".
    // Types are kept separately for each menu.
    TCfgHandle types(base, base.OpenPart(-1, kStoredUsersPart + GetMenuFileKey(), false), false);
    for (const auto& user : Users) {
        // Still unset are the users found only in the file, those read without the module table,
        // and those whose two ADM values were both 0.
        if (user->UserType != utModuleUnset)
            continue;
        // Withdrawn is the starting value, so a user without a GUID, without a stored type or with
        // a stored 0 gets no access. No user leaves this loop with the type unset.
        uint8_t type = utWithdrawn;
        if (!user->GUID.isNull() && types.IsValid()) {
            TCfgHandle coll(base, base.OpenCollection(types.Get(), UserCollection(user->GUID), false), true);
            if (coll.IsValid()) {
                int32_t stored = 0;
                TCfgProps(base, coll.Get()).Long(upModuleType, stored);
                type = MapUserType(stored);
                if (type == utModuleUnset)
                    type = utWithdrawn;
            }
        }
        user->UserType = type;
    }
}

// ---------------------------------------------------------------- saving

void TAdmUser::SaveUser(TDescUser& user, bool passwordChanged)
{
    // The length is tested only for a new password, because users loaded from the stores carry no
    // plain password that could be measured.
    if (passwordChanged) {
        const int minimum = GetMinPasswordLength();
        if (user.Password.length() < minimum)
            throw Exception(QStringLiteral("Пароль пользователя '") + user.Login +
                            QStringLiteral("' должен быть не менее ") + QString::number(minimum) +
                            QStringLiteral(" символов"));
        // One the stored hash cannot stand for is refused before anything is written.
        PasswordBytes(user.Password);
    }
    if (user.Login.trimmed().isEmpty())
        throw Exception(QStringLiteral("Имя пользователя не может быть пустым"));
    SaveUserToFile(user);
    // A user known only from the file keeps uoFile until SaveUserToDatabase has committed and sets
    // uoBoth itself. If the database refuses him, his origin still tells that the table lacks him.
    // One read from the database is now in both stores already.
    if (user.Origin != uoFile)
        user.Origin = uoBoth;
    SaveUserToDatabase(user, passwordChanged);
}

void TAdmUser::SaveUserToFile(TDescUser& user)
{
    TConfigBase base;
    OpenDatFile(base, GetUsersFileName(), {.Kind = QString(), .CheckKind = false, .ForWriting = true});
    // A new user, or one known only from the database, gets his GUID here. It is set in the
    // caller's object, so later saves reach the same part instead of making another.
    if (user.GUID.isNull())
        NewGuid(user.GUID);
    const QString name = UserCollection(user.GUID);
    {
        TCfgHandle users(base, base.OpenPart(-1, kStoredUsersPart, true), false);
        RequireHandle(users.Get(), QStringLiteral("оглавление"), kStoredUsersPart);
        TCfgHandle part(base, base.OpenPart(users.Get(), name, true), false);
        RequireHandle(part.Get(), QStringLiteral("оглавление"), name);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), kDescUser, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), kDescUser);
        TCfgProps p(base, coll.Get());
        base.WriteGuid(coll.Get(), upGuid, user.GUID);
        p.WStr(upLogin, user.Login);
        p.WStr(upFullName, user.FullName);
        p.WLong(upExtra, user.Extra);
        p.WStr(upRoles, user.JoinRoles());
        p.WStr(upBanned, user.BannedModules);
        p.WStr(upADIdent, user.ADIdent);
    }
    // The type goes into the part of the menu key, apart from the main record, so the same user
    // can have a different type under another menu.
    const QString typesName = kStoredUsersPart + GetMenuFileKey();
    TCfgHandle types(base, base.OpenPart(-1, typesName, true), false);
    RequireHandle(types.Get(), QStringLiteral("оглавление"), typesName);
    TCfgHandle coll(base, base.OpenCollection(types.Get(), name, true), true);
    RequireHandle(coll.Get(), QStringLiteral("коллекцию"), name);
    TCfgProps(base, coll.Get()).WLong(upModuleType, user.UserType);
}

// Tries an update first and inserts a row only when the update touched none. The module type and
// the role rows are written before the one Commit, so an exception on the way leaves it unreached.
// The origin and save state change only after it.
void TAdmUser::SaveUserToDatabase(TDescUser& user, bool passwordChanged)
{
    const QString hash = passwordChanged ? TPasswordHash().HashPassword(user.Password) : QString();
    QString roleText = user.JoinRoles();
    const bool roleTable = HasRoleTable();
    // A joined text of 255 characters is still stored. At 256 the column is left blank and the
    // roles live only in CFG_ROLELIST, which loading prefers anyway. Without that table the user
    // is refused here, before the transaction begins.
    if (roleText.length() > kRoleListWidth) {
        if (!roleTable)
            throw Exception(QStringLiteral("Отсутствует таблица CFG_ROLELIST. Сохранение пользователя не возможно."));
        roleText.clear();
    }
    const bool moduleTable = HasModuleTable();
    TLocXTransaction transaction(DatabaseName());
    TQuery query;
    query.DatabaseName = DatabaseName();
    QStringList sql{QStringLiteral(
        "update CFG_USERACCS set D_EXPIRE = :EXP_DATE, FIO = :FIO, ROLELIST = :ROLELIST, BANMODULELIST = :BANMODULELIST")};
    // The statement names ADM only when the module table set-up exists, and HASHP only for a new
    // password. An ordinary save thus leaves the stored hash untouched.
    if (moduleTable)
        sql << QStringLiteral(",ADM = :ADM");
    if (passwordChanged)
        sql << QStringLiteral(",HASHP = :HASH");
    sql << QStringLiteral("where LOGIN = :LOGIN");
    // Shared by the update and the insert, so both statements must use these same parameter names.
    // A null expiry date is bound as an empty value and is read back as never expiring.
    auto bindCommon = [&](TQuery& q) {
        q.ParamByName(QStringLiteral("EXP_DATE"))
            ->SetTyped(ftDateTime, user.ExpiryDate.isNull() ? QVariant() : QVariant(user.ExpiryDate));
        q.ParamByName(QStringLiteral("FIO"))->SetTyped(ftString, user.FullName);
        q.ParamByName(QStringLiteral("ROLELIST"))->SetTyped(ftString, roleText);
        q.ParamByName(QStringLiteral("BANMODULELIST"))->SetTyped(ftString, user.BannedModules);
        BindLogin(q, user.Login);
    };
    query.SetSQL(sql);
    bindCommon(query);
    if (moduleTable)
        query.ParamByName(QStringLiteral("ADM"))->SetTyped(ftInteger, int(user.GeneralType));
    if (passwordChanged)
        query.ParamByName(QStringLiteral("HASH"))->SetTyped(ftString, hash);
    query.ExecSQL();
    // No row touched means that the login is not in the table yet.
    if (query.RowsAffected() == 0) {
        TQuery insert;
        insert.DatabaseName = DatabaseName();
        insert.SetSQL(QStringLiteral("insert into CFG_USERACCS(LOGIN, HASHP, D_EXPIRE, FIO, ROLELIST, BANMODULELIST, "
                                     "ADM)values(:LOGIN, :HASH, :EXP_DATE, :FIO, :ROLELIST, :BANMODULELIST, :ADM)"));
        bindCommon(insert);
        insert.ParamByName(QStringLiteral("HASH"))
            ->SetTyped(ftString, passwordChanged ? hash : TPasswordHash().HashPassword(user.Password));
        insert.ParamByName(QStringLiteral("ADM"))->SetTyped(ftInteger, int(user.GeneralType));
        insert.ExecSQL();
        if (insert.RowsAffected() == 0)
            throw Exception(QStringLiteral("Не удалось добавить нового пользователя"));
    }
    // Called before the Commit, so the module type and the roles are stored together with the
    // user's row.
    SetModuleType(user.Login, user.UserType);
    if (roleTable)
        SaveUserRoles(user);
    transaction.Commit();
    user.Origin = uoBoth;
    user.SaveState = 2;
}

// Replaces the whole set: the old rows of the login are deleted and the present roles inserted, so
// a role taken from the user disappears. It starts no transaction itself; SaveUserToDatabase calls
// it within its own.
void TAdmUser::SaveUserRoles(const TDescUser& user)
{
    TQuery query;
    query.DatabaseName = DatabaseName();
    query.SetSQL(QStringLiteral("delete from CFG_ROLELIST where LOGIN = :LOGIN"));
    BindLogin(query, user.Login);
    query.ExecSQL();
    query.SetSQL(QStringLiteral("insert into CFG_ROLELIST(LOGIN, ROLE) values(:LOGIN, :ROLE)"));
    for (const QString& role : user.Roles) {
        // SplitRoles keeps empty pieces, so "A;;B" holds three entries. The blank one is dropped
        // here and two rows are written.
        if (role.trimmed().isEmpty())
            continue;
        // The parameters are bound again for each row, as the same insert statement is executed
        // once per role.
        BindLogin(query, user.Login);
        query.ParamByName(QStringLiteral("ROLE"))->SetTyped(ftString, role);
        query.ExecSQL();
    }
}

int TAdmUser::GetModuleType(const QString& login)
{
    TQuery query;
    query.DatabaseName = DatabaseName();
    query.SetSQL(QStringLiteral("select C.ADM, M.ADM ADM_M from CFG_USERACCS C LEFT JOIN CFG_USERACCS_M M ON "
                                "C.LOGIN=M.LOGIN AND M.MODULE=:MODULE where C.LOGIN = :LOGIN"));
    query.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, ModuleCode());
    BindLogin(query, login);
    query.Open();
    // An unknown login, or a user whose general ADM is empty, gives 0 (unset) without a look at
    // the module's value.
    if (query.IsEmpty() || query.Fields(0)->AsString().isEmpty())
        return 0;
    // The module's type wins over the general one: ADM = 1 with ADM_M = 2 gives 2, while ADM = 1
    // without a module row gives 1.
    const int type = MapUserType(FieldInt(query.FieldByName(QStringLiteral("ADM_M"))));
    return type != utModuleUnset ? type : MapUserType(FieldInt(query.FieldByName(QStringLiteral("ADM"))));
}

void TAdmUser::SetModuleType(const QString& login, int type)
{
    // Without the module table there is nothing to write here; the type is then kept only in the
    // users file, where SaveUserToFile puts it.
    if (!HasModuleTable())
        return;
    TQuery query;
    query.DatabaseName = DatabaseName();
    query.SetSQL(QStringLiteral("update CFG_USERACCS_M set ADM = :ADM where LOGIN = :LOGIN and MODULE = :MODULE"));
    // Binds by name, so it fits both the update and the insert below although they list the
    // columns in a different order. It must run again after each SetSQL, before the statement is
    // executed.
    auto bind = [&] {
        query.ParamByName(QStringLiteral("ADM"))->SetTyped(ftInteger, type);
        BindLogin(query, login);
        query.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, ModuleCode());
    };
    bind();
    query.ExecSQL();
    if (query.RowsAffected() > 0)
        return;
    // Reached only when the update found no row for this login and module.
    query.SetSQL(QStringLiteral("insert into CFG_USERACCS_M(LOGIN, MODULE, ADM)values(:LOGIN, :MODULE, :ADM)"));
    bind();
    query.ExecSQL();
    if (query.RowsAffected() == 0)
        throw Exception(QStringLiteral("Не удалось сохранить признак пользователя"));
}

// Removes the user from the tables, then from the access records and last from the users file, and
// logs the deletion at the end. The list in Users is not changed here, so he stays in it until the
// users are loaded again.
void TAdmUser::DeleteUser(const QUuid& guid)
{
    const TDescUser* user = FindUserByGuid(guid);
    // The tables know users by login, the file by GUID. When no listed user has the GUID, the
    // file's record name stands in for the login in the statements and in the event.
    const QString login = user ? user->Login : UserCollection(guid);

    // The users table first: a failed transaction leaves the users file and
    // the rights as they were.
    {
        TLocXTransaction transaction(DatabaseName());
        TQuery query;
        query.DatabaseName = DatabaseName();
        for (const char* sql :
             {"delete from CFG_USERACCS where LOGIN = :LOGIN", "delete from CFG_ROLELIST where LOGIN = :LOGIN"}) {
            // Without the role table its delete statement would throw, and the deletion from
            // CFG_USERACCS would not be committed either.
            if (QLatin1String(sql).contains(QLatin1String("CFG_ROLELIST")) && !HasRoleTable())
                continue;
            query.SetSQL(QString::fromLatin1(sql));
            BindLogin(query, login);
            query.ExecSQL();
        }
        transaction.Commit();
    }

    for (int i = 0; i < MenuAccessCount(); ++i) {
        TAccessMenuIt* record = MenuAccessItem(i);
        // Role entries carry the null GUID, so the IsRole test keeps them even if a null GUID is
        // passed in.
        std::erase_if(record->Users, [&](const auto& e) { return !e->IsRole() && e->GUID == guid; });
        std::erase_if(record->Bans, [&](const auto& e) { return !e->IsRole() && e->GUID == guid; });
    }
    SaveMenuRights();

    TConfigBase base;
    // Opened only after SaveMenuRights has finished, because the menu rights are kept in this same
    // file.
    OpenDatFile(base, GetUsersFileName(), {.Kind = QString(), .CheckKind = false, .ForWriting = true});
    {
        // Opened without creating: if the part does not exist there is nothing to delete, and no
        // empty part is left behind.
        TCfgHandle users(base, base.OpenPart(-1, kStoredUsersPart, false), false);
        if (users.IsValid())
            base.DeletePart(users.Get(), UserCollection(guid));
        TCfgHandle types(base, base.OpenPart(-1, kStoredUsersPart + GetMenuFileKey(), false), false);
        if (types.IsValid())
            base.DeleteCollection(types.Get(), UserCollection(guid));
    }
    // The handles belong to the block above and are gone by now, so none outlives the closed file.
    // The event follows only when all stores have been dealt with.
    base.Close();

    const TDelUserEvent event(login);
    GlobalEventLog().WriteEvent(&event);
}

// Fills an empty CFG_ROLELIST from the roles of the users in memory, so the list must have been
// loaded before.
void TAdmUser::MigrateRoles()
{
    int rows = 0;
    try {
        TQuery query;
        query.DatabaseName = DatabaseName();
        query.SetSQL(QStringLiteral("select count(*) from CFG_ROLELIST"));
        query.Open();
        rows = query.Fields(0)->AsInteger();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ошибка при выполнении запроса по таблице CFG_ROLELIST: ") + e.Message());
    }
    // A single row is enough to count the table as in use; its contents are then left alone.
    if (rows > 0)
        return;
    // All names are measured before the first row is written, so a name that is too long stops the
    // move with the table still empty. With a limit of 20 and a role of 25 characters, the message
    // asks for a field of 25.
    const int limit = GetRoleNameLimit();
    for (const auto& user : Users)
        for (const QString& role : user->Roles)
            if (role.length() > limit)
                throw Exception(QStringLiteral("Роль '") + role +
                                QStringLiteral("' не может быть сохранена в таблице CFG_ROLELIST, так как ее длина "
                                               "превышает ") +
                                QString::number(limit) +
                                QStringLiteral(" символов. Увеличьте длинну поля ROLE таблицы CFG_ROLELIST до ") +
                                QString::number(role.length()) + QStringLiteral(" символов"));
    for (const auto& user : Users)
        SaveUserRoles(*user);
}

void TAdmUser::SyncUsersToDatabase(QString& errors)
{
    // The logins are collected first and the query ends with its block, before any user is saved
    // to the same table.
    QStringList stored;
    {
        TQuery query;
        query.DatabaseName = DatabaseName();
        query.SetSQL(QStringLiteral("select LOGIN from CFG_USERACCS"));
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            stored << query.Fields(0)->AsString();
    }
    for (const auto& user : Users) {
        if (stored.contains(user->Login))
            continue;
        try {
            // Passing true makes SaveUser check and hash the password held in memory. With a
            // minimum length above 0, a user whose password is not in memory is refused and ends
            // up in the error text.
            SaveUser(*user, true);
        } catch (const Exception& e) {
            // The error is added to the text and the loop goes on, so one refused user does not
            // hold up the rest.
            errors += QStringLiteral("При обработке пользователя '") + user->Login +
                      QStringLiteral("' произошла ошибка: ") + e.Message();
        }
    }
}
