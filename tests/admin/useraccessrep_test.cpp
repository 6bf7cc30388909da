// The user access report on Firebird: each data section's rules and edge
// cases, the menu rights under both rights models, the whole build with its
// question, date, old-server switch and rollback, and the fitting of the
// object and directory names to their columns.
#include "AccessReportFixture.h"
#include "TestSlapd.h"

#include "../platform/RecordingSqlDriver.h"

#include "admin/AdminRequests.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDateTime>

#include <array>
#include <map>

namespace {

// One run of a section. Expected holds "login|object|access" strings in code point order of the
// whole string, because the list is compared as it stands: "petr|Все филиалы" goes before
// "petr|Филиал".
struct TSectionCase {
    const char* Name;
    std::vector<const char*> Data;  // statements run before the section
    QStringList Expected;
};

class AccessSectionTest : public AccessReportTest {
protected:
    // Takes the section as a member pointer, so one loop serves all the sections. The named tables
    // are emptied before each case. A table that is not named keeps its rows from the fixture,
    // from the test body and from earlier cases, so a test must name the tables whose rows would
    // otherwise leak into its next case.
    void RunCases(void (TUserAccessRep::*section)(), std::initializer_list<const char*> tables,
                  const std::vector<TSectionCase>& cases)
    {
        for (const TSectionCase& c : cases) {
            SCOPED_TRACE(c.Name);
            for (const char* table : tables)
                Fb->Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
            for (const char* sql : c.Data)
                Fb->Exec(QString::fromUtf8(sql));
            // The result table is not emptied here, so the exact comparison below relies on
            // RunSection leaving no rows of an earlier case.
            RunSection(section);
            EXPECT_EQ(Rows(SectionType(section)), c.Expected);
        }
    }
    // Member pointers cannot be switch labels, hence the chain of comparisons. What matches none
    // of them counts as the absence section, so a new section needs its own test here or its rows
    // are looked up under rtAbsences.
    static int SectionType(void (TUserAccessRep::*section)())
    {
        if (section == &TUserAccessRep::AddBranchRows)
            return rtBranches;
        if (section == &TUserAccessRep::AddTaxPackRows)
            return rtTaxPacks;
        if (section == &TUserAccessRep::AddDepartmentRows)
            return rtDepartments;
        if (section == &TUserAccessRep::AddParameterRows)
            return rtParameters;
        if (section == &TUserAccessRep::AddGroupRows)
            return rtGroups;
        return rtAbsences;
    }
};

// The administrator gets no special treatment in this section: without a row in BR_ACCESS adm has
// no access, just like olga. ivan has "*" alone and may view; petr has "*" and 12, which gives a
// viewing row for all branches and an editing row for the branch.
TEST_F(AccessSectionTest, Branches)
{
    // No table is emptied, so the second case adds to the fixture's access rows: ivan and petr
    // keep theirs. There ' 12 ' still finds the branch "Северный", while '99' finds none and
    // leaves the name between the quotes empty.
    RunCases(&TUserAccessRep::AddBranchRows, {},
             {
                 {"\"*\" alone is all branches; \"*\" and 12 give both rows; the rest have no access",
                  {},
                  {"adm|Все филиалы|Нет доступа", "ivan|Все филиалы|Просмотр", "olga|Все филиалы|Нет доступа",
                   "petr|Все филиалы|Просмотр", "petr|Филиал \"Северный\"|Редактирование"}},
                 {"codes are matched trimmed; an unknown code names no branch; an unknown login gets its row",
                  {"INSERT INTO BR_ACCESS VALUES ('olga', ' 12 ')", "INSERT INTO BR_ACCESS VALUES ('ghost', '99')"},
                  {"adm|Все филиалы|Нет доступа", "ghost|Филиал \"\"|Редактирование", "ivan|Все филиалы|Просмотр",
                   "olga|Филиал \"Северный\"|Редактирование", "petr|Все филиалы|Просмотр",
                   "petr|Филиал \"Северный\"|Редактирование"}},
             });
}

// The level does not come from the settings row but from the login's branches: ivan, who has just
// "*", views pack 5, while petr and olga may edit. For the administrator the right to everything
// is a default that a settings row switches off: with pack 5 stored, adm is left with that pack
// alone.
TEST_F(AccessSectionTest, TaxPacks)
{
    // Both tables are emptied because pack 5 is inserted by two cases, and settings left from one
    // case would take away the "Нет доступа" rows expected in the next.
    RunCases(&TUserAccessRep::AddTaxPackRows, {"FIZ_PATH", "NALPACKS"},
             {
                 {"no personnel settings: the administrator may edit all, the others nothing",
                  {},
                  {"adm|Все пачки ФНС|Редактирование", "ivan|Все пачки ФНС|Нет доступа",
                   "olga|Все пачки ФНС|Нет доступа", "petr|Все пачки ФНС|Нет доступа"}},
                 {"a pack by number; 0 and null mean all; an all-branches login only views",
                  {"INSERT INTO NALPACKS VALUES (5, 'Пятая')", "INSERT INTO FIZ_PATH (FIZ_LOGIN, SVED_NP) VALUES ('ivan', 5)",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, SVED_NP) VALUES ('petr', 0)",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, SVED_NP) VALUES ('olga', NULL)"},
                  {"adm|Все пачки ФНС|Редактирование", "ivan|Пачка ФНС \"Пятая\"|Просмотр",
                   "olga|Все пачки ФНС|Редактирование", "petr|Все пачки ФНС|Редактирование"}},
                 {"an administrator with settings gets only their rows",
                  {"INSERT INTO NALPACKS VALUES (5, 'Пятая')", "INSERT INTO FIZ_PATH (FIZ_LOGIN, SVED_NP) VALUES ('adm', 5)"},
                  {"adm|Пачка ФНС \"Пятая\"|Редактирование", "ivan|Все пачки ФНС|Нет доступа",
                   "olga|Все пачки ФНС|Нет доступа", "petr|Все пачки ФНС|Нет доступа"}},
             });
}

TEST_F(AccessSectionTest, Departments)
{
    // These departments serve both cases, as OTDEL is not among the emptied tables. P1 has two of
    // them, P2 one and P3 none.
    Fb->Exec("INSERT INTO OTDEL VALUES ('P1', 'Бухгалтерия', 0)");
    Fb->Exec("INSERT INTO OTDEL VALUES ('P1', 'Цех', 1)");
    Fb->Exec("INSERT INTO OTDEL VALUES ('P2', 'Склад', 0)");
    // ivan's "*" outweighs his prefix P2: he gets all departments, not just "Склад". olga's P3 has
    // no departments, so she ends with the "Нет доступа" row. In the second case '*1' is an
    // ordinary code, so petr gets P2's "Склад"; his P3 adds nothing, and no "Нет доступа" row
    // either, since he already has a department.
    RunCases(&TUserAccessRep::AddDepartmentRows, {"FIZ_PATH"},
             {
                 {"\"*\" is all departments; a prefix lists its departments; a prefix without any gives nothing",
                  {"INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_PREF, KOD_REG) VALUES ('ivan', 'P2', '*')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_PREF, KOD_REG) VALUES ('petr', 'P1', '01')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_PREF, KOD_REG) VALUES ('olga', 'P3', '01')"},
                  {"adm|Все отделы|Редактирование", "ivan|Все отделы|Просмотр", "olga|Все отделы|Нет доступа",
                   "petr|Отдел \"Бухгалтерия\"|Редактирование", "petr|Отдел \"Цех\"|Редактирование"}},
                 {"\"*\" only as the whole code; two prefixes of one user add up",
                  {"INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_PREF, KOD_REG) VALUES ('petr', 'P2', '*1')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_PREF, KOD_REG) VALUES ('petr', 'P3', '01')"},
                  {"adm|Все отделы|Редактирование", "ivan|Все отделы|Нет доступа", "olga|Все отделы|Нет доступа",
                   "petr|Отдел \"Склад\"|Редактирование"}},
             });
}

// FIZ_PARAMS holds one list per login, and ACCPRM decides how it is read. ivan with "+" and 1, 7
// gets "Оклад" and "Премия". petr with "-" and 1 gets what remains, "Надбавка" and "Премия".
TEST_F(AccessSectionTest, Parameters)
{
    Fb->Exec("INSERT INTO KODTAB VALUES ('Оклад', 1, NULL)");
    // Has no number in the second column, so it can be matched just by the 7 in the third; ivan's
    // entry 7 checks that.
    Fb->Exec("INSERT INTO KODTAB VALUES ('Премия', NULL, 7)");
    Fb->Exec("INSERT INTO KODTAB VALUES ('Надбавка', 3, NULL)");
    // A parameter without a name. petr's "-" list does not exclude 4, yet no row for it is
    // expected.
    Fb->Exec("INSERT INTO KODTAB VALUES (NULL, 4, NULL)");
    RunCases(&TUserAccessRep::AddParameterRows, {"FIZ_PATH", "FIZ_PARAMS"},
             {
                 {"\"+\" lists the allowed, \"-\" the excluded, by number or by payroll code; no mode means all",
                  {"INSERT INTO FIZ_PARAMS VALUES (1, 'ivan')", "INSERT INTO FIZ_PARAMS VALUES (7, 'ivan')",
                   "INSERT INTO FIZ_PARAMS VALUES (1, 'petr')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, ACCPRM) VALUES ('ivan', '+')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, ACCPRM) VALUES ('petr', '-')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, ACCPRM) VALUES ('olga', NULL)"},
                  {"adm|Все параметры|Редактирование", "ivan|Параметр \"Оклад\"|Просмотр",
                   "ivan|Параметр \"Премия\"|Просмотр", "olga|Все параметры|Редактирование",
                   "petr|Параметр \"Надбавка\"|Редактирование", "petr|Параметр \"Премия\"|Редактирование"}},
                 {"\"+\" with nothing listed allows nothing; another mode letter means all",
                  {"INSERT INTO FIZ_PATH (FIZ_LOGIN, ACCPRM) VALUES ('olga', '+')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, ACCPRM) VALUES ('petr', 'x')"},
                  {"adm|Все параметры|Редактирование", "ivan|Все параметры|Нет доступа",
                   "olga|Все параметры|Нет доступа", "petr|Все параметры|Редактирование"}},
             });
}

// FIZ_GROUPS in FIZ_PATH names what is taken away: with four groups and '1,3' ivan keeps 2 and 4.
// Null and the empty string differ: null gives petr all groups, '' gives olga none. In ' 1,2,3'
// the first piece is " 1" with its blank, which does not match group 1, so petr keeps "Цех1"
// beside "Цех4".
TEST_F(AccessSectionTest, Groups)
{
    // arg() replaces both places of %1, so group 2 is named 'Цех2' and the expected names can be
    // read off the numbers.
    for (int n = 1; n <= 4; ++n)
        Fb->Exec(QStringLiteral("INSERT INTO FIZ_GROUPS VALUES (%1, 'Цех%1')").arg(n));
    RunCases(&TUserAccessRep::AddGroupRows, {"FIZ_PATH"},
             {
                 {"the listed groups are the excluded ones; null is all groups; all excluded is no access",
                  {"INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_GROUPS) VALUES ('ivan', '1,3')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_GROUPS) VALUES ('petr', NULL)",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_GROUPS) VALUES ('olga', '1,2,3,4')"},
                  {"adm|Все группы|Редактирование", "ivan|Группа \"Цех2\"|Просмотр", "ivan|Группа \"Цех4\"|Просмотр",
                   "olga|Все группы|Нет доступа", "petr|Все группы|Редактирование"}},
                 {"pieces are not trimmed; an empty list gives no pieces",
                  {"INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_GROUPS) VALUES ('petr', ' 1,2,3')",
                   "INSERT INTO FIZ_PATH (FIZ_LOGIN, FIZ_GROUPS) VALUES ('olga', '')"},
                  {"adm|Все группы|Редактирование", "ivan|Все группы|Нет доступа", "olga|Все группы|Нет доступа",
                   "petr|Группа \"Цех1\"|Редактирование", "petr|Группа \"Цех4\"|Редактирование"}},
             });
}

// In '1;2;x;9' the piece x is no number and 9 is not in SPR_OTP, which leaves ivan two rows. adm's
// '-' is stored under cfg_Other and must not count, so adm falls under the rule for a missing
// value and gets all types.
TEST_F(AccessSectionTest, AbsenceTypes)
{
    Fb->Exec("INSERT INTO SPR_OTP VALUES (1, 'Отпуск')");
    Fb->Exec("INSERT INTO SPR_OTP VALUES (2, 'Болезнь')");
    RunCases(&TUserAccessRep::AddAbsenceRows, {"X_VALUE"},
             {
                 {"numbers by \";\" (others ignored); \"-\" is none; blank or "
                  "missing is all, also for the administrator",
                  {"INSERT INTO X_VALUE VALUES ('cfg_VidOtpusk', 'ivan', '1;2;x;9')",
                   "INSERT INTO X_VALUE VALUES ('cfg_VidOtpusk', 'petr', '-')",
                   "INSERT INTO X_VALUE VALUES ('cfg_VidOtpusk', 'olga', '  ')",
                   "INSERT INTO X_VALUE VALUES ('cfg_Other', 'adm', '-')"},
                  {"adm|Все виды неявок|Редактирование", "ivan|Вид неявки \"Болезнь\"|Просмотр",
                   "ivan|Вид неявки \"Отпуск\"|Просмотр", "olga|Все виды неявок|Редактирование",
                   "petr|Все виды неявок|Нет доступа"}},
             });
}

// ---------------------------------------------------------------- the menu

struct TEntry {
    const char* Login;  // null: the role
    const char* Role;
    // Goes into the record for user entries. Bans have no level, so BuildMenu ignores it there and
    // the cases write 0.
    int Level;
};

// One menu item with its access record in flat form. Items are added in list order, and an item
// must stand after its parent, because BuildMenu looks the parent up among those already made.
struct TItem {
    const char* Code;
    const char* Caption;
    const char* Parent;  // code, null on the top level
    // Any negative value leaves the item in the menu without a record, which is not the same as a
    // record with empty lists: an empty white list gives everybody "Нет доступа", no record gives
    // no rows at all.
    int ListKind = -1;   // -1: no access record
    std::vector<TEntry> Users = {};
    std::vector<TEntry> Bans = {};
    int ActionKind = makSystemProcedure;
    const char* TableForm = "";
};

struct TMenuCase {
    const char* Name;
    // Copied to Rights.Value: 0 selects the classic rules, 1 and 2 the role rules.
    int Model;
    std::vector<TItem> Items;
    QStringList Expected;  // "name|object|access|role type"
};

// The expected rows rest on who belongs to the roles: ivan and petr are in BUH, petr is also in
// KAS, adm and olga are in neither. Changing the memberships in the user data changes most of the
// cases below.
class AccessMenuTest : public AccessReportTest {
protected:
    void SetUp() override
    {
        AccessReportTest::SetUp();
        WriteRoles({{"BUH", "Бухгалтер", "AD_BUH"}, {"KAS", "Кассир", ""}});
    }

    // Writes one sub-part per role under "Roles", named after the role. The parts are closed from
    // the inside out. The function has to return void, because a failed ASSERT_TRUE leaves it with
    // a plain return; the calling test then goes on.
    void WriteRoles(const std::vector<std::array<const char*, 3>>& roles)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(Path("u/ROLES.DAT"), false, QString(), 0));
        const int part = base.OpenPart(-1, "Roles", true);
        for (const auto& [name, desc, group] : roles) {
            TRoleInfo info;
            info.RoleName = QString::fromUtf8(name);
            info.RoleDesc = QString::fromUtf8(desc);
            info.ADGroup = QString::fromUtf8(group);
            const int own = base.OpenPart(part, info.RoleName, true);
            info.WriteTo(base, own);
            base.ClosePart(own);
        }
        base.ClosePart(part);
        base.Close();
    }

    // Users are stored in the access records by GUID, while the cases name them by login. at()
    // throws for a login outside these four, so a misspelt case fails instead of storing an empty
    // GUID.
    QUuid GuidOf(const char* login) const
    {
        static const std::map<QString, QUuid> guids{{"adm", G1}, {"ivan", G2}, {"petr", G3}, {"olga", G4}};
        return guids.at(QString::fromUtf8(login));
    }

    // Builds the global menu and the saved rights anew from the flat list. The menu stays in
    // memory for the report, whereas the rights go through the file.
    void BuildMenu(const std::vector<TItem>& items)
    {
        // Without this the items of the previous case would still be in the menu and be reported
        // too.
        FreeGlobalMenuAdmin();
        TAdmUser& adm = AdmUser();
        adm.ClearMenuRights();
        // Finds parents by code. It holds plain pointers; the items belong to the menu levels, so
        // the map must not be used after the menu is freed.
        std::map<QString, TCustMenuItem*> made;
        for (const TItem& def : items) {
            TCustMenuItems* level = GlobalMenuAdmin().GetItems();
            if (def.Parent) {
                // at() throws when the parent is not made yet or its code is misspelt, so a child
                // cannot land on the top level unnoticed.
                TCustMenuItem* parent = made.at(QString::fromUtf8(def.Parent));
                // The sub-level is made with the first child and reused for the next ones; making
                // it again would drop the children added before.
                if (!parent->SubItems)
                    parent->SubItems = std::make_unique<TCustMenuItems>(parent);
                level = parent->SubItems.get();
            }
            TCustMenuItem* item = level->AddItem(QString(), false);
            item->Code = QString::fromUtf8(def.Code);
            item->Caption = QString::fromUtf8(def.Caption);
            item->ActionKind = def.ActionKind;
            item->TableFormAlias = QString::fromUtf8(def.TableForm);
            made[item->Code] = item;
            if (def.ListKind < 0)
                continue;
            // The record is tied to the menu item by the code alone, so the codes must differ
            // within one case.
            TAccessMenuIt* record = adm.AddMenuAccessItem(item->Code);
            record->ListKind = uint8_t(def.ListKind);
            for (const TEntry& e : def.Users) {
                auto entry = std::make_unique<TAcsUser>();
                // An entry carries either a GUID or a role name, and the other stays at its
                // default. That is how a user's entry is told from a role's.
                if (e.Login)
                    entry->GUID = GuidOf(e.Login);
                else
                    entry->RoleName = QString::fromUtf8(e.Role);
                entry->Level = int8_t(e.Level);
                record->Users.push_back(std::move(entry));
            }
            for (const TEntry& e : def.Bans) {
                auto ban = std::make_unique<TBanUser>();
                if (e.Login)
                    ban->GUID = GuidOf(e.Login);
                // A ban gets its name in both forms; for a role, such as KAS in the cases, the
                // name is all it has, as the GUID stays unset.
                ban->Name = QString::fromUtf8(e.Login ? e.Login : e.Role);
                record->Bans.push_back(std::move(ban));
            }
        }
        adm.SaveMenuRights();
        adm.ClearMenuRights();  // the report reads them from the file
    }
};

// Rows written out as "name|object|access|role type" show role rows (type 0) beside user rows
// (type 1). The enclosing item admits a user but does not cap him: ivan is on "Отчёты" through BUH
// with viewing, and his own entry on "Баланс" still gives editing. petr may edit "Отчёты" but is
// not listed on "Баланс", so he has no access there. petr's second listing on "Отчёты", through
// BUH, adds no second row.
TEST_F(AccessMenuTest, RowsByRightsModel)
{
    // The two ban cases differ in the level known when the ban is met. On "Склад" ivan has editing
    // through BUH, so his ban adds a second row, "Запрет"; petr's own entry is aclNone already and
    // his ban adds none. On "Сейф" ivan's row is written as viewing, then BUH brings aclNone, so
    // the ban adds nothing, although his row still says "Просмотр". In the table form cases ivan's
    // aclFull becomes viewing for PROVODKI but stays editing for spr_branch.
    const std::vector<TMenuCase> cases = {
        {"classic black list: a listed user as listed, the members of a role with its level, the rest may edit",
         0,
         {{"C1", "Касса", nullptr, alkBlack, {{"ivan", nullptr, aclReadOnly}, {nullptr, "BUH", aclNone}}}},
         {"adm|Касса|Редактирование|1", "ivan|Касса|Просмотр|1", "olga|Касса|Редактирование|1",
          "petr|Касса|Запрет|1"}},
        {"classic white list without entries: nobody",
         0,
         {{"C1", "Касса", nullptr, alkWhite}},
         {"adm|Касса|Нет доступа|1", "ivan|Касса|Нет доступа|1", "olga|Касса|Нет доступа|1",
          "petr|Касса|Нет доступа|1"}},
        {"roles: a sub-item's entry counts only when the enclosing item lists the user; submenus come first",
         1,
         {{"P", "Отчёты", nullptr, alkWhite, {{"petr", nullptr, aclFull}}},
          {"S", "Баланс", "P", alkWhite, {{"ivan", nullptr, aclFull}, {"petr", nullptr, aclFull}}}},
         {"adm|Отчёты\\Баланс|Нет доступа|1", "adm|Отчёты|Нет доступа|1", "ivan|Отчёты\\Баланс|Нет доступа|1",
          "ivan|Отчёты|Нет доступа|1", "olga|Отчёты\\Баланс|Нет доступа|1", "olga|Отчёты|Нет доступа|1",
          "petr|Отчёты\\Баланс|Редактирование|1", "petr|Отчёты|Редактирование|1"}},
        {"roles: listed on the enclosing item through a role; the role's own row; a user listed twice once",
         1,
         {{"P", "Отчёты", nullptr, alkWhite, {{"petr", nullptr, aclFull}, {nullptr, "BUH", aclReadOnly}}},
          {"S", "Баланс", "P", alkWhite, {{"ivan", nullptr, aclFull}}}},
         {"BUH|Отчёты|Просмотр|0", "adm|Отчёты\\Баланс|Нет доступа|1", "adm|Отчёты|Нет доступа|1",
          "ivan|Отчёты\\Баланс|Редактирование|1", "ivan|Отчёты|Просмотр|1", "olga|Отчёты\\Баланс|Нет доступа|1",
          "olga|Отчёты|Нет доступа|1", "petr|Отчёты\\Баланс|Нет доступа|1", "petr|Отчёты|Редактирование|1"}},
        {"roles: a ban adds \"Запрет\" after a wider level, none after level 2; role bans are not reported",
         2,
         {{"W", "Склад", nullptr, alkWhite, {{"petr", nullptr, aclNone}, {nullptr, "BUH", aclFull}},
           {{"ivan", nullptr, 0}, {"petr", nullptr, 0}, {nullptr, "KAS", 0}}}},
         {"BUH|Склад|Редактирование|0", "adm|Склад|Нет доступа|1", "ivan|Склад|Запрет|1",
          "ivan|Склад|Редактирование|1", "olga|Склад|Нет доступа|1", "petr|Склад|Запрет|1"}},
        {"roles: a narrower level met later replaces the written one, so a ban then adds nothing",
         2,
         {{"V", "Сейф", nullptr, alkWhite, {{"ivan", nullptr, aclReadOnly}, {nullptr, "BUH", aclNone}},
           {{"ivan", nullptr, 0}}}},
         {"BUH|Сейф|Запрет|0", "adm|Сейф|Нет доступа|1", "ivan|Сейф|Просмотр|1", "olga|Сейф|Нет доступа|1",
          "petr|Сейф|Запрет|1"}},
        {"roles: an unknown role gives no row; its members still do",
         1,
         {{"W", "Склад", nullptr, alkWhite, {{nullptr, "НЕТ", aclFull}, {nullptr, "KAS", aclReadOnly}}}},
         {"KAS|Склад|Просмотр|0", "adm|Склад|Нет доступа|1", "ivan|Склад|Нет доступа|1",
          "olga|Склад|Нет доступа|1", "petr|Склад|Просмотр|1"}},
        {"a table form outside the common tables only viewed by an all-branches login",
         1,
         {{"T1", "Проводки", nullptr, alkWhite, {{"ivan", nullptr, aclFull}, {"petr", nullptr, aclFull}},
           {}, makTableForm, "PROVODKI"},
          {"T2", "Филиалы", nullptr, alkWhite, {{"ivan", nullptr, aclFull}}, {}, makTableForm, "spr_branch"}},
         {"adm|Проводки|Нет доступа|1", "adm|Филиалы|Нет доступа|1", "ivan|Проводки|Просмотр|1",
          "ivan|Филиалы|Редактирование|1", "olga|Проводки|Нет доступа|1", "olga|Филиалы|Нет доступа|1",
          "petr|Проводки|Редактирование|1", "petr|Филиалы|Нет доступа|1"}},
        {"not on a classic black-list item",
         0,
         {{"T1", "Проводки", nullptr, alkBlack, {{"ivan", nullptr, aclFull}}, {}, makTableForm, "PROVODKI"}},
         {"adm|Проводки|Редактирование|1", "ivan|Проводки|Редактирование|1", "olga|Проводки|Редактирование|1",
          "petr|Проводки|Редактирование|1"}},
        {"separators with their submenus and items without a record give nothing; a long path loses its front",
         0,
         {{"SEP", "-", nullptr, alkWhite},
          {"X", "Скрытый", "SEP", alkWhite},
          {"N", "Без записи", nullptr},
          {"L1", "Отчётность квартальная", nullptr},
          {"L2", "Налоговые декларации", "L1"},
          {"L3", "Итог", "L2", alkWhite}},
         {"adm|...Итог|Нет доступа|1", "ivan|...Итог|Нет доступа|1", "olga|...Итог|Нет доступа|1",
          "petr|...Итог|Нет доступа|1"}},
    };
    for (const TMenuCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The model and the saved menu have to be in place before Prepare and AddMenuRows run.
        Rights.Value = c.Model;
        BuildMenu(c.Items);
        // Rows picks by report type, so menu rows of the previous case would be compared as well.
        Fb->Exec("DELETE FROM REP_ROLES");
        // A new object per case, so that nothing the report has read for the former menu is
        // carried over.
        TUserAccessRep rep;
        rep.Prepare();
        rep.AddMenuRows();
        EXPECT_EQ(Rows(rtMenu, true), c.Expected);
    }
}

// With the directory lent, a user's directory groups give him their roles
// in the report: the role's own row (type 0) and his.
TEST_F(AccessMenuTest, DirectoryRolesWithTheClientLent)
{
    REQUIRE_TEST_SLAPD(testslapd::Shared());
    // The scopes end in reverse order. The client is declared before the scope that lends it, so
    // it is still alive when the lending ends.
    testslapd::TDirectoryScope directory(testslapd::Shared().Uri);
    TLdapDirectory client;
    TServiceScope<IDirectoryClient> scope(&client);
    // Both roles name the same group, DIR by its full name and HALF without the dc parts. Both get
    // their own row, which needs no members; olga gets a single row with DIR's level, although
    // HALF stands for aclFull.
    WriteRoles({{"DIR", "Каталог", "cn=Admins,ou=Groups,dc=corp,dc=example"},
                {"HALF", "Часть", "cn=Admins,ou=Groups"}});
    // Gives olga a full directory name, by which her groups can be found. The menu record lists no
    // user and neither BUH nor KAS, so the directory is her one way to a role here.
    WriteFileUsers({{G4, "olga", "Ольгина", "", "cn=Operator,ou=Staff,dc=corp,dc=example", 2}});
    Rights.Value = 1;
    BuildMenu({{"W", "Склад", nullptr, alkWhite, {{nullptr, "DIR", aclReadOnly}, {nullptr, "HALF", aclFull}}}});
    TUserAccessRep rep;
    rep.Prepare();
    rep.AddMenuRows();
    // adm's stored name is unknown to the directory: no groups, no error.
    EXPECT_EQ(Rows(rtMenu, true),
              (QStringList{"DIR|Склад|Просмотр|0", "HALF|Склад|Редактирование|0", "adm|Склад|Нет доступа|1",
                           "ivan|Склад|Нет доступа|1", "olga|Склад|Просмотр|1", "petr|Склад|Нет доступа|1"}));
}

// The role row takes the role's description and directory group; a user's
// directory name is fitted, a blank one is "?".
TEST_F(AccessMenuTest, NamesOfRoleAndUserRows)
{
    Rights.Value = 1;
    // One entry for a role and one for a user bring both kinds of row into the table. olga is in
    // neither, so her "Нет доступа" row is checked for its names as well.
    BuildMenu({{"W", "Склад", nullptr, alkWhite, {{nullptr, "BUH", aclFull}, {"adm", nullptr, aclFull}}}});
    TUserAccessRep rep;
    rep.Prepare();
    rep.AddMenuRows();
    // Queried directly, because the description, directory and module columns are what this test
    // is about.
    TQuery q;
    q.DatabaseName = Fb->Alias;
    q.SetSQL("SELECT R_NAME, R_DESC, ADNAME, MODULE_NAME FROM REP_ROLES ORDER BY R_NAME");
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << q.Fields(0)->AsString() + '|' + q.Fields(1)->AsString() + '|' + q.Fields(2)->AsString() + '|' +
                    q.Fields(3)->AsString();
    // Role rows and user rows alike carry the application name as their module; the build uses it
    // to tell this program's menu rows from those of others. adm's expected directory name ends in
    // a comma because it was cut to fit its column.
    const QString module = QCoreApplication::applicationName();
    EXPECT_EQ(rows, (QStringList{"BUH|Бухгалтер|AD_BUH|" + module, "adm|Админов|CN=Adm,OU=Staff,|" + module,
                                 "ivan|Иванов|?|" + module, "olga|Ольгина|?|" + module, "petr|Петров|?|" + module}));
}

// ---------------------------------------------------------------- the build

class AccessBuildTest : public AccessReportTest {
protected:
    void SetUp() override
    {
        AccessReportTest::SetUp();
        BuildMenuOneItem();
        Fb->Exec("INSERT INTO SPR_OTP VALUES (1, 'Отпуск')");
    }
    // A black list without entries shuts nobody out, so the menu section has rows to write. The
    // record is needed for that: an item without one is left out of the report.
    void BuildMenuOneItem()
    {
        TCustMenuItem* item = GlobalMenuAdmin().GetItems()->AddItem(QString(), false);
        item->Code = "C1";
        item->Caption = "Касса";
        AdmUser().AddMenuAccessItem("C1")->ListKind = alkBlack;
        AdmUser().SaveMenuRights();
    }
    // Leaves OPERATION_ACC null on purpose: that is the mark by which Summary and Dates tell these
    // rows from the ones the build writes. An empty date is stored as NULL.
    void AddOldRow(const QString& name, const QString& module, int type, const QString& date)
    {
        Fb->Exec(QStringLiteral("INSERT INTO REP_ROLES (R_NAME, MODULE_NAME, REPORT_TYPE, DATE_PROC, ROLE_TYPE) "
                                "VALUES ('%1', '%2', %3, %4, 1)")
                     .arg(name, module)
                     .arg(type)
                     .arg(date.isEmpty() ? QStringLiteral("NULL") : u'\'' + date + u'\''));
    }
    // "type:count" of every report type present, and the old rows' names left.
    QString Summary() const
    {
        // The result is the list of types that have built rows, a slash, then the names of the old
        // rows still there, as in "0,2,3,4,5,6/branch,other". The number of rows per type does not
        // show; "/" alone means an empty table.
        QStringList parts;
        for (int type = rtMenu; type <= rtAbsences; ++type) {
            const int count = Scalar(QStringLiteral("SELECT COUNT(*) FROM REP_ROLES WHERE REPORT_TYPE = %1 AND "
                                                    "OPERATION_ACC IS NOT NULL").arg(type))
                                  .toInt();
            if (count > 0)
                parts << QString::number(type);
        }
        return parts.join(',') + u'/' + Column("SELECT R_NAME FROM REP_ROLES WHERE OPERATION_ACC IS NULL "
                                               "ORDER BY R_NAME").join(',');
    }
    QStringList Dates() const
    {
        // DISTINCT makes the size of the list meaningful: one element means that all built rows
        // share one date. The cast gives Firebird's text with four decimals, "2020-01-02
        // 00:00:00.0000".
        return Column("SELECT DISTINCT CAST(DATE_PROC AS VARCHAR(30)) FROM REP_ROLES WHERE OPERATION_ACC IS NOT NULL");
    }

    QStringList Questions;  // "caption|question|items|selected"
    // Index of the chosen item: 0 deletes all the old data, 1 just this module's, -1 stands for
    // cancelling. It is read at the moment the question comes, so it must be set before the build
    // starts.
    int Answer = 1;
    // Answers the build's question in place of a dialog and notes what was asked. It captures this
    // and is declared after Questions and Answer, so it is gone before they are destroyed.
    THookScope<IChoiceRequest> m_choice{[this](const TChoiceQuestion& q) {
        Questions << q.Caption + '|' + q.Question + '|' + q.Items.join(',') + '|' + QString::number(q.Selected);
        return Answer;
    }};
    TBoxRecorder Boxes;
};

TEST_F(AccessBuildTest, EmptyTableAsksNothingAndBuildsEverySectionWithTheTimeOfTheRun)
{
    // The second of slack on either side allows for the stored time having another precision than
    // QDateTime.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    BuildUserAccessReport();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Summary(), "0,1,2,3,4,5,6/");
    TQuery q;
    q.DatabaseName = Fb->Alias;
    // COUNT(*) counts the rows, COUNT(DATE_PROC) those whose date is not null, so equal numbers
    // mean that no row lacks it.
    q.SetSQL("SELECT MIN(DATE_PROC), MAX(DATE_PROC), COUNT(*), COUNT(DATE_PROC) FROM REP_ROLES");
    q.Open();
    EXPECT_GE(q.Fields(0)->AsDateTime(), before);
    EXPECT_LE(q.Fields(1)->AsDateTime(), after);
    EXPECT_EQ(q.Fields(2)->AsInteger(), q.Fields(3)->AsInteger()) << "every row carries the date";
}

TEST_F(AccessBuildTest, EarlierDataKeptOrDiscardedAsAnswered)
{
    const QString module = QCoreApplication::applicationName();
    struct Case {
        const char* Name;
        int Answer;
        QString Summary;  // built types / old rows left
        QStringList Dates;
    };
    // With the old data kept, "mine" goes because its menu rows are built again, and "other" stays
    // as another module's. "branch" stays too and keeps type 1 from being built, which is why 1 is
    // missing from the list. The added rows take the stored 2020-01-02, so the table keeps a
    // single date. With everything discarded the date is the time of the run, unknown beforehand;
    // the empty list asks just for a single value.
    const Case cases[] = {
        {"keep other modules: this module's menu rows replaced, missing types added with the stored date", 1,
         "0,2,3,4,5,6/branch,other", {"2020-01-02 00:00:00.0000"}},
        {"cancel keeps as well", -1, "0,2,3,4,5,6/branch,other", {"2020-01-02 00:00:00.0000"}},
        {"discard all: everything built anew with the time of the run", 0, "0,1,2,3,4,5,6/", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fb->Exec("DELETE FROM REP_ROLES");
        AddOldRow("mine", module, rtMenu, "2020-01-02");
        AddOldRow("other", "Зарплата", rtMenu, "2020-01-02");
        AddOldRow("branch", "Все", rtBranches, "2020-01-02");
        // The list grows with each build, and the comparison below expects exactly one question
        // per case.
        Questions.clear();
        Answer = c.Answer;
        BuildUserAccessReport();
        // The trailing 1 is the preselected item, the one that keeps the data of other modules.
        EXPECT_EQ(Questions, (QStringList{"Режим формирования отчёта|Уже имеются данные для отчёта, собранные ранее|"
                                          "Удалить все старые данные,Удалить только данные по данному модулю|1"}));
        EXPECT_EQ(Summary(), c.Summary);
        if (!c.Dates.isEmpty())
            EXPECT_EQ(Dates(), c.Dates);
        else
            EXPECT_EQ(Dates().size(), 1u) << Dates().join(';').toStdString();
    }
}

TEST_F(AccessBuildTest, OldServerSwitchWarnsAndLeavesOutTheDepartments)
{
    // Set before the build, which then leaves out type 3, the departments, while the other
    // sections are still written.
    AdmUser().ForceMS2000 = true;
    BuildUserAccessReport();
    // ASSERT and not EXPECT, because the lines below read element 0 and must not run on an empty
    // list.
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "При устаревшем SQL-сервере отчёт выводится сокращенным");
    EXPECT_EQ(Boxes.Boxes[0].caption, "Отчёт о ролях в системе");
    EXPECT_EQ(Summary(), "0,1,2,4,5,6/");
}

// A failing section rolls every new row back; discarded old data stays
// discarded, kept old data stays as it was.
TEST_F(AccessBuildTest, AFailingSectionRollsTheBuildBack)
{
    // The absence section reads this table, so the build fails there. One drop serves both passes.
    Fb->Exec("DROP TABLE SPR_OTP");
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        Fb->Exec("DELETE FROM REP_ROLES");
        AddOldRow("mine", QCoreApplication::applicationName(), rtMenu, "2020-01-02");
        Answer = answer;
        EXPECT_NE(ErrorOf([] { BuildUserAccessReport(); }), "no error");
        // After answer 1 "mine" is still there, although a successful build replaces it: its
        // deletion is undone together with the new rows. After answer 0 the table stays empty, so
        // that deletion is not part of what is rolled back.
        EXPECT_EQ(Summary(), answer == 1 ? "/mine" : "/");
    }
}

// Names from the table descriptions go into the statements only when they
// are plain identifiers.
TEST_F(AccessBuildTest, ANameThatIsNoIdentifierIsRefused)
{
    TConfigBase base;
    ASSERT_TRUE(base.Open(Path("TBLMAN.DAT"), false, QString(), 0));
    // The column name behind LOGIN is the one that must be refused; the alias by which the report
    // asks for the column stays as usual.
    Describe(base, "CFG_BRANCHACCS", "BR_ACCESS", {{"LOGIN", "LOGIN FROM X; --", 30}, {"COD_F", nullptr, 10}});
    base.Close();
    GlobalTblMan().SetDatFiles({{Path("TBLMAN.DAT"), 0}});
    EXPECT_EQ(ErrorOf([] { BuildUserAccessReport(); }),
              "Недопустимое имя в описании таблицы CFG_BRANCHACCS: 'LOGIN FROM X; --'");
    // The refusal leaves the report table empty: neither old nor built rows.
    EXPECT_EQ(Summary(), "/");
}

// On MS SQL Server the branch codes are trimmed with LTRIM and RTRIM; on
// Firebird, which has neither, with TRIM.
TEST_F(AccessSectionTest, BranchCodesTrimmedAsTheServerCan)
{
    // Has to exist before the database is opened, so that the statements sent through the MSSQL
    // alias land in its log.
    TRecordingSqlDriver recorder;
    TSession::Default().AddAlias({"REC_MSSQL", "MSSQL", {"ODBC DSN=recorded"}});
    TDatabase remote;
    remote.DatabaseName = remote.AliasName = "REC_MSSQL";
    remote.Open();
    TUserAccessRep rep;
    rep.Prepare();
    rep.PrepareUsers();
    // Redirected after Prepare and PrepareUsers, so these still work with the Firebird data. Both
    // descriptions change together; the report table is not touched, and the rows are read back
    // from Firebird below.
    for (TTblInfo* info : {rep.UsersTable.get(), rep.BranchTable.get()}) {
        info->DbAlias = "REC_MSSQL";
        info->ServerType = skMssql;
    }
    rep.AddBranchRows();
    // Closed before its alias is taken away, and the alias is removed so that the default session
    // is left as it was for other tests.
    remote.Close();
    TSession::Default().DeleteAlias("REC_MSSQL");
    // Keeps the log entries that contain this piece of the join, so the check does not depend on
    // what else was sent.
    const QString branches = recorder.Log.filter("BR_ACCESS a LEFT JOIN").join('\n');
    EXPECT_TRUE(branches.contains("ON LTRIM(RTRIM(a.COD_F)) = LTRIM(RTRIM(c.COD1))")) << branches.toStdString();
    EXPECT_EQ(Rows(rtBranches), (QStringList{"adm|Все филиалы|Нет доступа", "ivan|Все филиалы|Нет доступа",
                                             "olga|Все филиалы|Нет доступа", "petr|Все филиалы|Нет доступа"}))
        << "no rows from the recorded server: everybody is left";
}

// ---------------------------------------------------------------- fitting

TEST(AccessReportFitting, ObjectAndDirectoryNames)
{
    TUserAccessRep rep;
    TCustMenuItem item;
    // The caption has 28 characters, so it needs cutting itself when it stands in for a path: the
    // first 20 are "Очень длинная подпис".
    item.Caption = "Очень длинная подпись пункта";
    EXPECT_EQ(rep.FitObjectName("A\\B", item), "A\\B") << "no report table: unchanged";
    EXPECT_EQ(rep.FitDirectoryName("CN=a,DC=b"), "CN=a,DC=b");

    rep.ReportTable = std::make_unique<TTblInfo>();
    // The fitting looks for its column by alias and takes the limit from its length; 20 is short
    // enough to follow the cases by hand.
    for (const char* alias : {"OBJECT_NAME", "ADNAME"}) {
        TTblField* f = rep.ReportTable->Fields.Add();
        f->Alias = f->FieldName = alias;
        f->Length = 20;
    }
    struct Case {
        QString Text;
        QString Object;
        QString Directory;
    };
    // The first path has 28 characters; without its first level and with the dots it has 14 and
    // fits. A long text without a backslash has no level to drop, so the cut caption takes its
    // place. Directory names are shortened from the end: with two DC parts the result stops after
    // a comma, "CN=Ivanov,OU=Staff,", 19 characters; with one DC part, or with no earlier place to
    // stop, it is simply the first 20.
    const Case cases[] = {
        {"Подсистема учёта\\Отчёт1\\Итог", "...Отчёт1\\Итог", "Подсистема учёта\\Отч"},
        {"Кадры\\Приказы", "Кадры\\Приказы", "Кадры\\Приказы"},
        {"Пункт без разделителя длиной больше", "Очень длинная подпис", "Пункт без разделител"},
        {"CN=Ivanov,OU=Staff,DC=corp,DC=x", "Очень длинная подпис", "CN=Ivanov,OU=Staff,"},
        {"CN=Ivanov,OU=Staff,DC=corp", "Очень длинная подпис", "CN=Ivanov,OU=Staff,D"},
        {"CN=Very-long-common-name,OU=x", "Очень длинная подпис", "CN=Very-long-common-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(rep.FitObjectName(c.Text, item), c.Object);
        EXPECT_EQ(rep.FitDirectoryName(c.Text), c.Directory);
    }
}

}  // namespace
