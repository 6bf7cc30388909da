/*
 * Gives tests two stores of users: tables in a Firebird database and the parts of USERACCS.DAT.
 * UsersFixture prepares the configuration, the logon component and an empty role file; a test then
 * calls MakeTables() and WriteFileUsers() for the stores it needs. CheckUserTest goes further and
 * opens a main connection with three accounts in it, while UserParamsTest needs only the parameter
 * store. Much of the state is global, so each fixture clears it on the way out.
 */
#pragma once
// The users on a real Firebird file and a users file: the fixtures of the
// logic tests and of the window tests of the users part.
#include "AdminTestUtil.h"
#include "../database/ConfigDBFixture.h"
#include "../platform/FbTestDatabase.h"

#include "admin/AdmModules.h"
#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "admin/PasswordHash.h"
#include "admin/RoleMan.h"
#include "admin/UserReg.h"
#include "common/DatabaseConnectSave.h"
#include "common/PlatformInfo.h"
#include "common/RequestTestUtils.h"
#include "database/AliasMan.h"
#include "database/Logon.h"
#include "database/MainConnection.h"
#include "platform/IniFile.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kHashOfPassword = QStringLiteral("744E0434EAABF4ABF0A49FF1AA7EFC02");  // "пароль"
const QUuid G1 = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid G2 = QUuid::fromString(QStringLiteral("{22222222-2222-3333-4444-555555555555}"));
const QUuid G3 = QUuid::fromString(QStringLiteral("{33333333-2222-3333-4444-555555555555}"));
const QUuid G4 = QUuid::fromString(QStringLiteral("{44444444-2222-3333-4444-555555555555}"));

// Events as "number|message|message1|user", or "caption|message" for an
// event without a number.
class TRecordingLog : public TEventLog {
public:
    QStringList Lines;
    void WriteEvent(const TEvent* event) override
    {
        // The numbered type is tested first. Empty fields keep their separators: number 5 with
        // message "m" and user "u" gives "5|m||u".
        if (const auto* n = dynamic_cast<const TNumberedEvent*>(event))
            Lines << QString::number(n->Number) + '|' + n->Message + '|' + n->Message1 + '|' + n->UserName;
        else
            Lines << event->Caption + '|' + event->Message;
    }
};

// Puts a recording log in place of the program's one for a test.
class TLogScope {
public:
    // The global log takes ownership; Log is a plain pointer to the same object and is valid only
    // until the global log is replaced or this scope ends.
    TLogScope()
    {
        auto log = std::make_unique<TRecordingLog>();
        Log = log.get();
        SetGlobalEventLog(std::move(log));
    }
    // Leaves no global log at all; one that was set before the scope does not come back.
    ~TLogScope() { SetGlobalEventLog(nullptr); }
    TRecordingLog* Log;
};

struct TFileUser {
    QUuid Guid;
    QString Login;
    QString FullName;
    QString Roles;
    QString ADIdent;
    int Type;  // under "USERS" + menu key; -1 none
};

// The users tables on a Firebird file, the users file "USERACCS.DAT" under
// the menu key "upgrade", and the logon component of module "UPG".
class UsersFixture : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        FreeAdmUser();
        MakeDat("u/USERACCS.DAT", "", -1);
        // The path leads out of cfg/ into u/, where MakeDat() has just put the users file.
        WriteText("cfg/sys.ini",
                  "[NAME]\r\nUSERACCS.DAT=Пользователи\r\n[PATH]\r\nUSERACCS.DAT=..\\u\\USERACCS.DAT\r\n");
        // The component is built in code, so its properties are set by hand and Loaded() is called
        // after them.
        Reg = std::make_unique<TUserReg>(nullptr);
        Reg->SetDataFile("Upgrade");
        Reg->SetCfgFile("main.cfg");
        Reg->SCodReg = "UPG";
        Reg->Loaded();
        Reg->StartTimer()->stop();  // no session starts here
        MakeDat("u/ROLES.DAT", "RO", -1);
        GlobalRoleMan().FileName = Path("u/ROLES.DAT");
    }
    void TearDown() override
    {
        // The component goes before the database it may refer to, and the base fixture comes last.
        // The global database name is cleared so that the next test does not look for an alias
        // that has gone.
        FreeAdmUser();
        ConfigDB().DatabaseName.clear();
        Reg.reset();
        Fb.reset();
        FreeGlobalRoleMan();
        AdminFixture::TearDown();
    }

    // The users tables; the module and role tables on request.
    void MakeTables(bool moduleTable, bool roleTable, const QString& alias = "USERSDB")
    {
        // Replaces a database made earlier in the same test; the logon configuration is pointed at
        // the new alias at the end.
        Fb = std::make_unique<TFbTestDatabase>(alias);
        Fb->Exec("create table CFG_USERACCS (LOGIN varchar(30), HASHP varchar(32), D_EXPIRE timestamp, "
                 "FIO varchar(60), ROLELIST varchar(255), BANMODULELIST varchar(100), ADM integer)");
        if (moduleTable)
            Fb->Exec("create table CFG_USERACCS_M (LOGIN varchar(30), MODULE varchar(20), ADM integer)");
        if (roleTable)
            Fb->Exec("create table CFG_ROLELIST (LOGIN varchar(30), ROLE varchar(300))");
        ConfigDB().DatabaseName = alias;
    }

    void WriteFileUsers(const std::vector<TFileUser>& users)
    {
        TConfigBase base;
        ASSERT_TRUE(base.OpenReadOnly(false, Path("u/USERACCS.DAT"), false, QString(), 0));
        const int root = base.OpenPart(-1, "USERS", true);
        // A user is spread over two parts: the description under "USERS" and the type under
        // "USERSupgrade". Both use the same name, "USER" plus the GUID text, which is what ties
        // them together.
        const int types = base.OpenPart(-1, "USERSupgrade", true);
        for (const TFileUser& u : users) {
            const QString name = "USER" + GuidToText(u.Guid);
            const int part = base.OpenPart(root, name, true);
            const int coll = base.OpenCollection(part, "DESCUSER", true);
            base.WriteGuid(coll, 1, u.Guid);
            base.WriteString(coll, 2, u.Login);
            base.WriteString(coll, 3, u.FullName);
            base.WriteString(coll, 7, u.Roles);
            base.WriteString(coll, 10, u.ADIdent);
            base.CloseCollection(coll);
            base.ClosePart(part);
            // Type -1 writes no entry, which gives a user who is described but has no type under
            // this menu key. Type 0 is written like the others.
            if (u.Type >= 0) {
                const int t = base.OpenCollection(types, name, true);
                base.WriteLong(t, 5, u.Type);
                base.CloseCollection(t);
            }
        }
        base.ClosePart(types);
        base.ClosePart(root);
        base.Close();
    }

    QVariant Scalar(const QString& sql) const { return Fb->Scalar(sql); }
    // Takes the first column of each row, in the order of the query; no rows give an empty list.
    QStringList Column(const QString& sql) const
    {
        TQuery q;
        q.DatabaseName = Fb->Alias;
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields(0)->AsString();
        return values;
    }

    std::unique_ptr<TFbTestDatabase> Fb;
    std::unique_ptr<TUserReg> Reg;
};

class CheckUserTest : public UsersFixture {
protected:
    // The logon map and the main connection must exist before ConnectAlias() at the end, and the
    // tables and accounts are in place before the connection opens.
    void SetUp() override
    {
        UsersFixture::SetUp();
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        CreateMainConnection();
        MakeTables(true, true, "FBLOGON");
        ConfigDB().DatabaseName.clear();  // the main connection's
        // The values follow the column order in MakeTables(), as the inserts name no columns. All
        // three accounts share one password hash: "barred" lists UPG, this fixture's own module,
        // among its banned modules, and "off" has ADM 3 where the others have 1.
        Fb->Exec("insert into CFG_USERACCS values ('Ivan', '" + kHashOfPassword + "', null, 'Иванов', '', '', 1)");
        Fb->Exec("insert into CFG_USERACCS values ('barred', '" + kHashOfPassword + "', null, '', '', 'A;UPG', 1)");
        Fb->Exec("insert into CFG_USERACCS values ('off', '" + kHashOfPassword + "', null, '', '', '', 3)");
        // Both sections name the same alias, FBLOGON, so TALVEK and TalvekTMP lead to one
        // database.
        WriteText("cfg/vevedoro.ini", "[TALVEK]\r\nBdeAlias=FBLOGON\r\nLP=0\r\nLogin=SYSDBA\r\n[TalvekTMP]\r\n"
                                      "BdeAlias=FBLOGON\r\nLP=0\r\n");
        AliasMan().LoadFromIni(AliasIniPath());
        ASSERT_TRUE(ConnectAlias("TALVEK", true, true));
    }
    // Undoes SetUp() backwards: the connection is freed before the base fixture drops the database
    // beneath it.
    void TearDown() override
    {
        AliasMan().Clear();
        FreeMainConnection();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
        UsersFixture::TearDown();
    }
    TBoxRecorder Boxes;
};

// Built on the parameter store alone, without users tables or a users file. The parameters are
// registered once the base constructor has set the store up and released before its destructor
// runs.
class UserParamsTest : public ConfigDBTest {
protected:
    UserParamsTest()
    {
        FreeAdmUser();
        RegisterUserParams();
    }
    ~UserParamsTest() override
    {
        ReleaseUserParams();
        FreeAdmUser();
    }
};

}  // namespace
