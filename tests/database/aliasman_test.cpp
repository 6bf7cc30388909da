// The logical databases of "vevedoro.ini": loading with the built-in ones in
// front, the file's key order and forms, usable types, the manager's list
// operations and the settings a description gives its database object.
#include "AliasTestUtil.h"

#include "configbase/ConfigBase.h"
#include "configbase/CfgRecordIO.h"
#include "common/MessageBox.h"
#include "database/ParadoxTable.h"
#include "platform/IniFile.h"
#include "platform/PlainFile.h"

#include "../ChildAnswer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iostream>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The temporary-tables logical database in terminal mode on the engine's
// alias "PDX", for the user.
void TerminalTempAlias(TAliasInfo& info, const QString& user)
{
    info.Name = TempAliasName;
    info.BdeAlias = "PDX";
    info.TerminalMode = true;
    info.Credentials.UserName = user;
    info.Database = std::make_unique<TDatabase>();
}

class AliasMan_ : public AliasFixture {
protected:
    // The engine's alias "PDX" on the shared folder "tmp", and the user's
    // folder under it prepared; the shared folder.
    QString PrepareTerminalFolder(TAliasInfo& info, const QString& user)
    {
        const QString base = Dir.path() + "/tmp";
        EXPECT_TRUE(QDir().mkpath(base));
        AddEngineAlias("PDX", "STANDARD", {"PATH=" + base});
        TerminalTempAlias(info, user);
        info.PrepareTempPath();
        return base;
    }
};

// Whether two paths reach the same file or folder.
bool SameEntry(const QString& a, const QString& b)
{
    struct stat x {}, y {};
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

TEST_F(AliasMan_, BuiltInsGoInFrontAndTheFileStaysUnchanged)
{
    const QString text = "[ARCH]\nBdeAlias=ARCHDB\nType=2\n";
    WriteIni(text);
    AliasMan().LoadFromIni(IniPath());
    EXPECT_EQ(ListNames(), (QStringList{"TALVEK", "TalvekTMP", "ARCH"}));
    EXPECT_EQ(Info("TALVEK").BdeAlias, "TALVEK");
    EXPECT_EQ(Info("TalvekTMP").BdeAlias, "TalvekTMP");
    EXPECT_EQ(Info("TalvekTMP").Type, AliasForAll);
    EXPECT_EQ(ReadIni(), text);
    EXPECT_EQ(AliasMan().IniFileName(), IniPath());
}

TEST_F(AliasMan_, BuiltInOfTypeZeroIsRewrittenAsTwo)
{
    WriteIni("[TALVEK]\nBdeAlias=MAINDB\nType=0\n[ARCH]\nType=0\n");
    AliasMan().LoadFromIni(IniPath());
    EXPECT_EQ(Info("TALVEK").Type, AliasForAll);
    EXPECT_EQ(Info("ARCH").Type, AliasForSqlServer) << "only the built-in ones";
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadInteger("TALVEK", "Type", -1), 2);
    EXPECT_EQ(ini.ReadString("TALVEK", "BdeAlias", ""), "MAINDB");
    EXPECT_EQ(ini.ReadInteger("ARCH", "Type", -1), 0);
    EXPECT_EQ(ListNames(), (QStringList{"TalvekTMP", "TALVEK", "ARCH"})) << "the missing one in front";
}

TEST_F(AliasMan_, KeysAreWrittenInOrderAndReadBack)
{
    WriteIni("");
    AliasMan().LoadFromIni(IniPath());
    TAliasInfo info;
    info.Name = "ARCH";
    info.BdeAlias = "ARCHDB";
    info.OwnerBase = "OWN";
    info.OneConnect = true;
    info.TI = 1;
    info.LP = false;
    info.Params = "USER NAME=ivan\nPASSWORD=x;y";
    info.Credentials.UserName = "SYSDBA";
    info.Credentials.SetPassword("пароль");
    info.Type = AliasReserve;
    info.Description = "архив\nстарый";
    info.TerminalMode = true;
    info.ANSIPadding = true;
    ASSERT_TRUE(AliasMan().SaveAlias(info));

    const QString text = ReadIni();
    QStringList keys;
    for (const QString& line : text.split('\n'))
        if (line.contains('='))
            keys << line.section('=', 0, 0);
    EXPECT_EQ(keys, (QStringList{"BdeAlias", "OwnerBase", "OneConnect", "TI", "LP", "Params", "Login", "Password",
                                 "Type", "Description", "TerminalMode", "ANSIPadding"}))
        << "ODBCAlias only when not empty";
    EXPECT_TRUE(text.contains("Params=USER NAME=ivan;PASSWORD=x;y\n"));
    EXPECT_TRUE(text.contains("Description=архив;старый\n"));
    EXPECT_FALSE(text.contains("пароль")) << "the password is stored encrypted";

    AliasMan().LoadFromIni(IniPath());
    TAliasInfo& back = Info("arch");
    EXPECT_EQ(back.ParamLines(), (QStringList{"USER NAME=ivan", "PASSWORD=x", "y"})) << "\";\" comes back as a break";
    EXPECT_EQ(back.Description, "архив\nстарый");
    EXPECT_EQ(back.Credentials.GetPassword(), "пароль");
    EXPECT_EQ(back.Credentials.UserName, "SYSDBA");
    EXPECT_EQ(back.OwnerBase, "OWN");
    EXPECT_TRUE(back.OneConnect);
    EXPECT_EQ(back.TI, 1);
    EXPECT_FALSE(back.LP);
    EXPECT_EQ(back.Type, AliasReserve);
    EXPECT_TRUE(back.TerminalMode);
    EXPECT_TRUE(back.ANSIPadding);

    back.ODBCAlias = "dsn";
    ASSERT_TRUE(AliasMan().SaveAlias(back));
    EXPECT_TRUE(ReadIni().contains("ODBCAlias=dsn\n"));
    back.ODBCAlias.clear();
    ASSERT_TRUE(AliasMan().SaveAlias(back));
    EXPECT_FALSE(ReadIni().contains("ODBCAlias"));
}

// A password the stored form cannot hold as it is (it would decrypt to
// another one) is refused before any key of the description changes.
TEST_F(AliasMan_, APasswordThatCannotBeStoredLeavesTheFileAsItWas)
{
    const QString text = "[ARCH]\nBdeAlias=ARCHDB\nLogin=ivan\nType=2\n";
    WriteIni(text);
    AliasMan().LoadFromIni(IniPath());
    TAliasInfo info;
    info.Assign(Info("ARCH"));
    info.BdeAlias = "OTHERDB";
    info.Credentials.UserName = "SYSDBA";
    info.Credentials.SetPassword(QStringLiteral("пароль中"));
    EXPECT_FALSE(AliasMan().SaveAlias(info));
    EXPECT_EQ(ReadIni(), text);
}

TEST_F(AliasMan_, NamesAndLookUps)
{
    WriteIni("[ARCH]\n[RES]\nType=3\n");
    AliasMan().LoadFromIni(IniPath());
    EXPECT_EQ(AliasMan().FindAlias("talvek"), AliasMan().FindAlias("TALVEK"));
    EXPECT_NE(AliasMan().FindAlias("talvek"), nullptr);
    EXPECT_EQ(AliasMan().FindAlias(""), nullptr);
    EXPECT_EQ(AliasMan().FindAlias("NONE"), nullptr);
    EXPECT_TRUE(IsStandardAlias("TALVEK"));
    EXPECT_TRUE(IsStandardAlias("TalvekTMP"));
    EXPECT_FALSE(IsStandardAlias("talvek"));
    EXPECT_EQ(AliasMan().GetAliasAt(2)->Name, "ARCH");

    // Deleting a name the list lacks still erases its section.
    {
        TIniFile ini(IniPath());
        ini.WriteString("GHOST", "Type", "2");
    }
    EXPECT_TRUE(AliasMan().DeleteAlias("ghost"));
    EXPECT_FALSE(TIniFile(IniPath()).SectionExists("GHOST"));
    EXPECT_TRUE(AliasMan().DeleteAlias("arch"));
    EXPECT_EQ(ListNames(), (QStringList{"TALVEK", "TalvekTMP", "RES"}));
    EXPECT_FALSE(TIniFile(IniPath()).SectionExists("ARCH"));
}

TEST_F(AliasMan_, UsableTypesFollowTheMainServer)
{
    AddEngineAlias("PDX", "STANDARD", {"PATH=/tmp"});
    AddEngineAlias("ORA", "ORACLE");
    const struct {
        const char* mainAlias;
        QStringList usable;
    } cases[] = {
        {"PDX", {"TalvekTMP", "TALVEK", "FILE", "ALL"}},
        {"ORA", {"TalvekTMP", "TALVEK", "SQL", "ALL"}},
    };
    for (const auto& c : cases) {
        WriteIni(QStringLiteral("[TALVEK]\nBdeAlias=%1\n[SQL]\nType=0\n[FILE]\nType=1\n[ALL]\nType=2\n[RES]\nType=3\n")
                     .arg(c.mainAlias));
        AliasMan().LoadFromIni(IniPath());
        QStringList usable{"ALL"};
        AliasMan().GetUsableAliases(usable);
        EXPECT_EQ(usable, c.usable) << c.mainAlias << ": names not yet listed come in front, in the list's order";
        EXPECT_EQ(IsSqlServerVersion(AliasMan()), QString(c.mainAlias) == "ORA");
    }
}

TEST_F(AliasMan_, ClearFreesTheDescriptionsAndTheMainConnection)
{
    WriteIni("[TALVEK]\nBdeAlias=MAINDB\n");
    AliasMan().LoadFromIni(IniPath());
    TAliasInfo& main = Info("TALVEK");
    main.Database = std::make_unique<TDatabase>();
    MainConnection()->MainDatabase = main.Database.get();

    AliasMan().Clear();
    EXPECT_EQ(MainConnection()->MainDatabase, nullptr) << "no record keeps the freed database object";
    EXPECT_FALSE(AliasMan().IsLoaded());
    // The missing built-in went in front; asking for the list loads the
    // (here absent) alias base behind the names that stayed.
    EXPECT_EQ(ListNames(), (QStringList{"TalvekTMP", "TALVEK"})) << "the names stay";
    try {
        AliasMan().GetAliasAt(0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Информация о псевдониме не загружена");
    }
}

TEST_F(AliasMan_, ListBeforeAnyIniLoadComesFromTheAliasBase)
{
    const QString base = Dir.path() + "/TBLTYPES.DAT";
    {
        TConfigBase cfg;
        ASSERT_TRUE(cfg.Create(base, 512));
        cfg.SetVersion(1, "TT");
        TCfgHandle part(cfg, cfg.OpenPath(-1, "DATABASES\\ARCH", false, true), false);
        TCfgHandle coll(cfg, cfg.OpenCollection(part.Get(), "COMMON", true), true);
        const std::uint8_t type = AliasReserve;
        cfg.WriteBinary(coll.Get(), 0, &type, 1);
        cfg.WriteString(coll.Get(), 1, "архив");
        coll.Close();
        part.Close();
        cfg.Close();
    }
    AliasMan().AliasBaseName = base;
    const TAliasInfo* arch = AliasMan().FindAlias("ARCH");
    ASSERT_NE(arch, nullptr);
    EXPECT_EQ(arch->Type, AliasReserve);
    EXPECT_EQ(arch->Description, "архив");
    EXPECT_TRUE(arch->BdeAlias.isEmpty()) << "the base carries no connection settings";

    // A base that does not open ends the load silently; the list counts as loaded.
    AliasMan().Clear();
    AliasMan().AliasBaseName = Dir.path() + "/missing.dat";
    TBoxRecorder boxes;
    EXPECT_THROW(AliasMan().GetList(), EAbort);
    EXPECT_TRUE(AliasMan().IsLoaded());
}

TEST_F(AliasMan_, SwitchMainAliasTakesTheOtherSettings)
{
    WriteIni("[TALVEK]\nBdeAlias=MAINDB\nType=2\n[RES]\nBdeAlias=RESDB\nType=3\nLogin=ivan\nTI=2\n");
    AliasMan().LoadFromIni(IniPath());
    SwitchMainAlias(AliasMan(), "RES");
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("TALVEK", "BdeAlias", ""), "RESDB");
    EXPECT_EQ(ini.ReadString("TALVEK", "Login", ""), "ivan");
    EXPECT_EQ(ini.ReadInteger("TALVEK", "Type", -1), 2);
    EXPECT_EQ(ini.ReadInteger("TALVEK", "TI", -1), 2);
    EXPECT_EQ(Info("TALVEK").Name, "TALVEK");
    EXPECT_EQ(Info("RES").BdeAlias, "RESDB");
}

TEST_F(AliasMan_, LoginValuesByTheDescription)
{
    TAliasInfo info;
    info.Name = "ARCH";
    TDatabase db;
    db.DatabaseName = "ARCH";
    const struct {
        bool lp;
        QString login;
        QString params;
        QString user;
        QString password;
    } cases[] = {
        {false, "ivan", "USER NAME=petr\nPASSWORD=p", "ivan", "secret"},   // the stored login first
        {false, "", "USER NAME=petr\nPASSWORD=p", "petr", "p"},            // then the parameter lines
        {true, "ivan", "", "typed", "typed-password"},                      // the login dialog
    };
    auto dialog = TSession::Default().SetLoginDialog([](const QString&, QString& user, QString& password) {
        user = "typed";
        password = "typed-password";
        return true;
    });
    for (const auto& c : cases) {
        info.LP = c.lp;
        info.Credentials.UserName = c.login;
        info.Credentials.SetPassword("secret");
        info.Params = c.params;
        db.Params = info.ParamLines();
        QStringList login{"USER NAME=", "PASSWORD="};
        info.DatabaseLogin(&db, login);
        EXPECT_EQ(ParamValue(login, "USER NAME"), c.user);
        EXPECT_EQ(ParamValue(login, "PASSWORD"), c.password);
        EXPECT_EQ(ParamValue(db.Params, "USER NAME"), c.user) << "kept for copies of the connection";
        EXPECT_EQ(ParamValue(db.Params, "PASSWORD"), c.password);
    }
    // A cancelled dialog ends silently.
    TSession::Default().SetLoginDialog([](const QString&, QString&, QString&) { return false; });
    info.LP = true;
    QStringList login;
    EXPECT_THROW(info.DatabaseLogin(&db, login), EAbort);
    TSession::Default().SetLoginDialog(dialog);
}

TEST_F(AliasMan_, OpenDatabaseRefusals)
{
    TAliasInfo info;
    info.Name = "ARCH";
    auto message = [&] {
        try {
            info.OpenDatabase();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(), "Не создан объект БД");
    info.Database = std::make_unique<TDatabase>();
    EXPECT_EQ(message(), "Не задан псевдоним BDE");
    info.BdeAlias = "NO_SUCH_ENGINE_ALIAS";
    EXPECT_EQ(message(), "Псевдоним BDE NO_SUCH_ENGINE_ALIAS не найден");
    EXPECT_FALSE(info.Connected);
}

TEST_F(AliasMan_, TemporaryTablesFolderPerUser)
{
    TAliasInfo info;
    const QString base = PrepareTerminalFolder(info, "ivan");
    EXPECT_TRUE(SameEntry(ParamValue(info.Database->Params, "PATH"), base + "/ivan"))
        << ParamValue(info.Database->Params, "PATH").toStdString();
    EXPECT_TRUE(QDir(base + "/ivan").exists());
    auto rights = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    };
    EXPECT_EQ(rights(base + "/ivan"), mode_t(0700)) << "the user's own, open to no one else";
    // One of his own made open to others before is his alone again.
    ASSERT_EQ(::chmod(QFile::encodeName(base + "/ivan").constData(), 0777), 0);
    info.Database->Params.clear();
    info.PrepareTempPath();
    EXPECT_EQ(rights(base + "/ivan"), mode_t(0700));

    // Checked, the folder is the one reached: moved away and replaced by a
    // link or by another folder, it still takes the tables, and the entry
    // put in its place gets nothing.
    const QString elsewhere = Dir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link put in its place" : "a folder put in its place");
        info.Database->Params.clear();
        info.PrepareTempPath();
        const QString path = ParamValue(info.Database->Params, "PATH");
        ASSERT_TRUE(QFile::rename(base + "/ivan", base + "/moved"));
        ASSERT_TRUE(link ? QFile::link(elsewhere, base + "/ivan") : QDir().mkdir(base + "/ivan"));
        QFile table(path + "/T.DB");
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.close();
        EXPECT_TRUE(QFileInfo::exists(base + "/moved/T.DB"));
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(base + "/ivan/T.DB"));
        ASSERT_TRUE(QFile::remove(base + "/ivan") || QDir().rmdir(base + "/ivan"));
        ASSERT_TRUE(QFile::remove(base + "/moved/T.DB"));
        ASSERT_TRUE(QFile::rename(base + "/moved", base + "/ivan"));
    }

    // Under the shared folder, whatever stands under the user's name is
    // used only when it is a folder of his own: another user's folder, a
    // link (to a folder of his own too, another user's link too) or a file
    // is refused, naming the folder, and left as it was. A user's name
    // never leads out of the shared folder.
    const QString aside = Dir.path() + "/aside";
    ASSERT_TRUE(QDir().mkpath(aside));
    const uid_t nobody = 65534;
    const struct {
        const char* User;
        std::function<bool(const QString& at)> Plant;  // none: nothing stands there
        const char* Message;
        bool Other = false;  // needs the superuser to plant
    } refused[] = {
        {"petr", [&](const QString& at) { return QDir().mkdir(at) && ::chown(QFile::encodeName(at), nobody, nobody) == 0; },
         "Каталог временных таблиц принадлежит другому пользователю:\n", true},
        {"olga", [&](const QString& at) { return QFile::link(aside, at); },
         "Вместо каталога временных таблиц стоит ссылка:\n"},
        {"oleg", [&](const QString& at) {
             return QFile::link(aside, at) && ::lchown(QFile::encodeName(at), nobody, nobody) == 0;
         }, "Вместо каталога временных таблиц стоит ссылка:\n", true},
        {"anna", [&](const QString& at) { return QFile::link(base + "/nowhere", at); },
         "Вместо каталога временных таблиц стоит ссылка:\n"},
        {"inna", [&](const QString& at) { return QFile(at).open(QIODevice::WriteOnly); },
         "Вместо каталога временных таблиц стоит файл:\n"},
        {"a/b", {}, "Имя пользователя не годится для каталога временных таблиц:\n"},
        {"a\\b", {}, "Имя пользователя не годится для каталога временных таблиц:\n"},
        {"..", {}, "Имя пользователя не годится для каталога временных таблиц:\n"},
        {"../x", {}, "Имя пользователя не годится для каталога временных таблиц:\n"},
        {".", {}, "Имя пользователя не годится для каталога временных таблиц:\n"},
    };
    const QStringList outsideBefore = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QStringList planted{"ivan"};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.User);
        if (c.Other && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.User << ": another user's entry needs the superuser\n";
            continue;
        }
        const QString at = base + "/" + c.User;
        if (c.Plant) {
            ASSERT_TRUE(c.Plant(at));
            planted << c.User;
        }
        const QFileInfo before(at);
        info.Credentials.UserName = c.User;
        info.Database->Params = QStringList{"PATH=" + base};
        try {
            info.PrepareTempPath();
            ADD_FAILURE() << "used: " << ParamValue(info.Database->Params, "PATH").toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message) + (c.Plant ? at : base + "/" + c.User));
        }
        EXPECT_EQ(ParamValue(info.Database->Params, "PATH"), base) << "the folder is not taken";
        if (c.Plant) {
            const QFileInfo after(at);
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.isDir(), before.isDir());
            EXPECT_EQ(after.ownerId(), before.ownerId());
        }
    }
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore)
        << "nothing made beside the shared folder";
    planted.sort();
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name), planted)
        << "nothing made inside it";
    EXPECT_TRUE(QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    info.Credentials.UserName = "ivan";

    // Without a folder anywhere the alias cannot serve.
    AddEngineAlias("NOPATH", "STANDARD");
    info.BdeAlias = "NOPATH";
    info.Database->Params.clear();
    try {
        info.PrepareTempPath();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Псевдоним BDE NOPATH нельзя использовать для временных таблиц.\nВыберите другой псевдоним.");
    }
    // A parent folder that does not exist.
    info.Database->Params = QStringList{"PATH=" + Dir.path() + "/none/deeper"};
    try {
        info.PrepareTempPath();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Нет такого каталога:\n")) << e.Message().toStdString();
    }
}

// The user's folder is reached through its held descriptor, yet every
// message about it, a table's, a file's or a box's, names the folder by its
// own path.
TEST_F(AliasMan_, TemporaryTablesFolderIsNamedByItsPathInMessages)
{
    TAliasInfo info;
    const QString base = PrepareTerminalFolder(info, "ivan");
    const QString held = ParamValue(info.Database->Params, "PATH");
    if (held == base + "/ivan")
        GTEST_SKIP() << "the system reaches no folder by its descriptor";
    const QString own = base + "/ivan";
    {
        QFile damaged(held + "/T.DB");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a table");
    }
    QStringList shown;
    THookScope<IMessageBoxPresenter> boxes([&shown](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDOK;
    });
    const auto message = [](const std::function<void()>& act) {
        try {
            act();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    const struct {
        const char* what;
        std::function<QString()> told;
        QString expected;
    } cases[] = {
        {"a damaged table", [&] { return message([&] { ReadParadoxFields(held + "/T.DB"); }); },
         "Файл " + own + "/T.DB поврежден"},
        {"a file not there",
         [&] { return message([&] { ReadPlainFileBytes(held + "/NONE.DB"); }); }, own + "/NONE.DB"},
        {"a box",
         [&] {
             ShowMessageBox("Таблица " + held + "/T.DB и " + held + "/U.DB", QString(), MB_OK);
             return shown.isEmpty() ? QString() : shown.takeLast();
         },
         "Таблица " + own + "/T.DB и " + own + "/U.DB"},
    };
    for (const auto& c : cases) {
        const QString told = c.told();
        EXPECT_TRUE(told.contains(c.expected)) << c.what << ": " << told.toStdString();
        EXPECT_FALSE(told.contains("/proc/self/fd")) << c.what << ": " << told.toStdString();
    }
    // The work still goes through the folder held.
    EXPECT_TRUE(QFileInfo::exists(own + "/T.DB"));
    // A descriptor of another number, one that begins with the held one's
    // digits, is not taken for it.
    const QString longer = held + "7/T.DB";
    EXPECT_EQ(Exception(longer).Message(), longer);
}

// The shared folder of temporary tables open to all and not sticky: another
// user may rename the user's folder away and put a link or a folder of its
// own in its place at any moment, as a racing child does here over and
// over. The user's folder is reached only through the folder checked, held
// open: every file the user makes through the path it was given lies in a
// folder of the user's own (wherever the other user moved it), never in the
// other user's folder nor through its link; a check that meets the other
// user's entry refuses, naming the folder.
TEST_F(AliasMan_, TemporaryTablesFolderCannotBeSwappedInAFolderAllMayChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are needed";
    constexpr uid_t User = 4242, Other = 65534;
    const QString base = Dir.path() + "/shared";
    const QString theirs = Dir.path() + "/theirs";
    ASSERT_TRUE(QDir().mkpath(base) && QDir().mkpath(theirs));
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), Other, Other), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
    AddEngineAlias("PDX", "STANDARD", {"PATH=" + base});

    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        ::alarm(120);
        if (::setgid(Other) != 0 || ::setuid(Other) != 0)
            ::_exit(2);
        const QByteArray at = QFile::encodeName(base + "/ivan");
        const QByteArray link = QFile::encodeName(theirs);
        for (unsigned round = 0;; ++round) {
            // The user's folder moved away, and an entry of its own put there
            // for a moment; then the name is free for the user's next folder.
            const QByteArray away = QFile::encodeName(base + QStringLiteral("/moved%1").arg(round));
            ::rename(at.constData(), away.constData());
            if (round % 2)
                (void)!::symlink(link.constData(), at.constData());
            else
                (void)!::mkdir(at.constData(), 0777);
            ::usleep(20 + round % 7 * 30);
            if (::unlink(at.constData()) != 0)
                ::rmdir(at.constData());
            ::usleep(round % 5 * 40);
        }
    }
    const TChildAnswer user = AnswerOfAChild([&] {
        ::alarm(60);
        if (::setgid(User) != 0 || ::setuid(User) != 0)
            return QByteArray("no user");
        TAliasInfo info;
        TerminalTempAlias(info, "ivan");
        int made = 0, refused = 0;
        QStringList wrong;
        for (int i = 0; i < 1000; ++i) {
            info.Database->Params = QStringList{"PATH=" + base};
            try {
                info.PrepareTempPath();
            } catch (const Exception& e) {
                if (!e.Message().endsWith(base + "/ivan"))
                    wrong << e.Message();
                ++refused;
                continue;
            }
            // A table's file, made as tables are: new, never through a link.
            const QByteArray file =
                QFile::encodeName(ParamValue(info.Database->Params, "PATH") + QStringLiteral("/T%1.DB").arg(i));
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                ++made;
            }
        }
        return (QStringLiteral("%1 made, %2 refused").arg(made).arg(refused) +
                (wrong.isEmpty() ? QString() : u'\n' + wrong.join(u'\n')))
            .toUtf8();
    });
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    ASSERT_TRUE(user.ExitedNormally()) << "ended with status " << user.Status;
    std::cout << "[ figures  ] " << user.Answer.toStdString() << "\n";
    EXPECT_FALSE(user.Answer.contains('\n')) << user.Answer.toStdString();

    // Where every table file made lies: in a folder of the user's own alone.
    int found = 0;
    QStringList stray;
    for (const QString& root : {base, theirs}) {
        QDirIterator it(root, {"T*.DB"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            ++found;
            struct stat folder {};
            if (::lstat(QFile::encodeName(QFileInfo(file).path()).constData(), &folder) != 0 ||
                folder.st_uid != User || (folder.st_mode & 07777) != 0700)
                stray << file;
        }
    }
    EXPECT_GT(found, 0);
    EXPECT_EQ(stray, QStringList());
}

TEST_F(AliasMan_, OwnerPrefixesAndSynonymStatements)
{
    TAliasInfo info;
    EXPECT_EQ(info.QualifyTableName("T"), "T") << "no owner";
    info.OwnerBase = "OWN";
    EXPECT_EQ(info.QualifyTableName(" T "), "OWN.T");
    EXPECT_EQ(info.QualifyTableName("X.T"), "X.T");
    EXPECT_EQ(info.UnqualifyTableName("OWN.T"), "T");
    info.OwnerIsUser = true;
    EXPECT_EQ(info.QualifyTableName("T"), "T");
    EXPECT_EQ(info.UnqualifyTableName("OWN.T"), "OWN.T");

    EXPECT_EQ(OracleSynonymSql("OWN", "X_VALUE"), "create or replace synonym\n\"X_VALUE\"\nfor\nOWN.\"X_VALUE\"");
    EXPECT_EQ(OracleSynonymSql("OWN", "A\"B"), "create or replace synonym\n\"A\"\"B\"\nfor\nOWN.\"A\"\"B\"");
    EXPECT_THROW(OracleSynonymSql("OWN; drop table X", "T"), Exception);
}

} // namespace
