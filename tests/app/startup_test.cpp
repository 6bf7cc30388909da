#include "app/Startup.h"
#include "ChildAnswer.h"

#include "app/MainFormCfgDBdef.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "evaluator/Evaluate.h"
#include "evaluator/Gathering.h"
#include "evaluator/TabTran.h"
#include "tables/TblMan.h"
#include "common/ConfigAccess.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/ServerLane.h"

#include "app/MainForm.h"
#include "common/Commands.h"
#include "common/Service.h"
#include "common/WindowOpeners.h"
#include "workbench/KindRegistry.h"
#include "workbench/WorkbenchCommands.h"
#include "workbench/MasterKinds.h"
#include "workbench/ToolServices.h"
#include "platform/WorkFolder.h"

#include "../ChildAnswer.h"
#include "../QtPrinters.h"
#include "../ReadOnlyLetter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>

#include <algorithm>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Services whose lender is not part of this build yet, each with the work
// that brings it; an entry leaves this list when its lender lands.
const QHash<QString, QString> NotYetBuilt = {
};

// Optional services the program itself never lends: hooks through which a
// host that embeds these folders, or a test, joins in. Each says why.
const QHash<QString, QString> HostHooks = {
    // The program shows its dialogs itself; a test fills and closes them.
    {QStringLiteral("Показ модальных окон"), QStringLiteral("tests answer dialogs")},
    // Before a value dialog is shown; only a test looks at it.
    {QStringLiteral("Просмотр окна ввода значения"), QStringLiteral("tests answer the value dialog")},
    // Without it the desktop's opener of .xlsx files runs.
    {QStringLiteral("Открытие книги Excel"), QStringLiteral("tests see what would open")},
    // Without it the program starts the document's program itself.
    {QStringLiteral("Запуск программы для документа"), QStringLiteral("tests see what would start")},
    // Fault injection into DAT file writes.
    {QStringLiteral("Отказы записи файлов DAT"), QStringLiteral("tests make disk faults")},
    // The run-time client's main window (users' menu, MDI windows, titles,
    // change of user); the update tool's main window is none of that.
    {QStringLiteral("Главное окно сеанса"), QStringLiteral("a client's main window")},
    // A host program's own reload of a shown screen form; without one a
    // procedure's "ReloadSF" raises the method error.
    {QStringLiteral("Перезагрузка экранной формы"), QStringLiteral("a host's reload of a screen form")},
};

QStringList Unfilled()
{
    QStringList names;
    for (const TServiceSlot& slot : DeclaredServices())
        if (!slot.Filled() && !slot.Optional && !NotYetBuilt.contains(slot.Name))
            names << slot.Name;
    return names;
}

// Optional services that nothing lends after start-up and that are no host
// hooks: behaviour a user would miss.
QStringList UnlentOptional()
{
    QStringList names;
    for (const TServiceSlot& slot : DeclaredServices())
        if (!slot.Filled() && slot.Optional && !HostHooks.contains(slot.Name))
            names << slot.Name;
    return names;
}

// Values of the run lent from objects that live to the program's end.
const QStringList KeptForTheRun = {
    QStringLiteral("Файлы справки"),        QStringLiteral("Папка DAT-файлов"),
    QStringLiteral("Личная папка сеанса"),  QStringLiteral("Файл настроек обновления"),
    QStringLiteral("Запрос остановки"),     QStringLiteral("X-файлы записей таблиц"),
};

QStringList LentOptionalNames()
{
    QStringList names;
    for (const TServiceSlot& slot : DeclaredServices())
        if (slot.Filled() && slot.Optional && !KeptForTheRun.contains(slot.Name))
            names << slot.Name;
    names.sort();
    return names;
}

}  // namespace

// The whole start-up without a window: every service that some folder asks
// for is lent by the folder that owns it, and shut-down takes them back.
TEST(Startup, EveryDeclaredServiceIsFilled)
{
    ASSERT_FALSE(DeclaredServices().empty());
    const QStringList before = Unfilled();
    EXPECT_FALSE(before.isEmpty()) << "nothing is registered before start-up";
    const QStringList optionalBefore = LentOptionalNames();

    InitializeProgram(StartupSteps());
    EXPECT_EQ(Unfilled(), QStringList()) << Unfilled().join(", ").toStdString();
    // An optional service stays unlent only when it is a host's hook.
    EXPECT_EQ(UnlentOptional(), QStringList()) << UnlentOptional().join("\n").toStdString();
    for (auto it = HostHooks.cbegin(); it != HostHooks.cend(); ++it) {
        const auto& declared = DeclaredServices();
        const auto slot = std::find_if(declared.begin(), declared.end(),
                                       [&](const TServiceSlot& s) { return s.Name == it.key(); });
        ASSERT_NE(slot, declared.end()) << it.key().toStdString() << ": nobody asks for it";
        EXPECT_TRUE(slot->Optional) << it.key().toStdString();
        EXPECT_FALSE(slot->Filled()) << it.key().toStdString() << " is lent: no host hook";
    }
    // A waiting entry is still asked for and still unlent: a stale one goes.
    for (auto it = NotYetBuilt.cbegin(); it != NotYetBuilt.cend(); ++it) {
        const auto& declared = DeclaredServices();
        const auto slot = std::find_if(declared.begin(), declared.end(),
                                       [&](const TServiceSlot& s) { return s.Name == it.key(); });
        ASSERT_NE(slot, declared.end()) << it.key().toStdString() << ": nobody asks for it";
        EXPECT_FALSE(slot->Filled()) << it.key().toStdString() << " is lent: " << it.value().toStdString();
    }
    EXPECT_TRUE(HasMasterEntry(Tbl));
    EXPECT_TRUE(HasMasterEntry(Tf));
    for (MasterKind kind : {Tt, RO, Menu, Conf, BegAct, EndAct})
        EXPECT_TRUE(HasMasterEntry(kind)) << int(kind);
    EXPECT_TRUE(HasMasterEntry(Rep));
    EXPECT_TRUE(HasMasterEntry(Qry));
    EXPECT_TRUE(HasMasterEntry(BP));
    for (MasterKind kind : {LockOper, LockObj, LockList, LFun, LAct})
        EXPECT_TRUE(HasMasterEntry(kind)) << int(kind);
    EXPECT_TRUE(HasMasterEntry(Mirrors));
    EXPECT_TRUE(HasMasterEntry(Tabtran));
    for (MasterKind kind : {Prn, EMOM, BMOM})
        EXPECT_TRUE(HasMasterEntry(kind)) << int(kind);
    // Formulas calling translator functions find their scope and the three
    // built-in gathering functions.
    ASSERT_NE(dynamic_cast<TEvIdsTabTran*>(GetTabTranScope()), nullptr);
    ASSERT_NE(GatheringFunctions(), nullptr);
    for (const char* name : {"SBOR_OB", "SBOR_GOD", "SBOR_SPR"})
        EXPECT_GE(GatheringFunctions()->IndexOfName(QString::fromUtf8(name)), 0) << name;
    EXPECT_TRUE(TEvaluate(QString(), 0, true).UsesTabTran());

    FinalizeProgram(ShutdownSteps());
    EXPECT_EQ(GetTabTranScope(), nullptr);
    EXPECT_EQ(LentOptionalNames(), optionalBefore) << "shut-down takes back the optional services too";
    EXPECT_EQ(GatheringFunctions(), nullptr);
    QStringList after = Unfilled();
    after.sort();
    QStringList expected = before;
    expected.sort();
    EXPECT_EQ(after, expected);
}

// A server's call that does not answer at once waits in the program's own
// box from start-up to shut-down.
TEST(Startup, TheServersCallsWaitInTheProgramsBox)
{
    InitializeProgram(StartupSteps());
    EXPECT_NE(ServerLane::View(), nullptr);
    FinalizeProgram(ShutdownSteps());
    EXPECT_EQ(ServerLane::View(), nullptr);
}

// Every window kind has its opener after start-up or waits, listed above,
// for the work that brings it.
TEST(Startup, EveryWindowKindOpensOrWaitsForItsWork)
{
    InitializeProgram(StartupSteps());
    for (int k = 0; k < WindowKindCount; ++k) {
        const auto kind = TWindowKind(k);
        EXPECT_NE(HasOpener(kind), NotYetBuilt.contains(OpenerServiceName(kind)))
            << OpenerServiceName(kind).toStdString();
    }
    FinalizeProgram(ShutdownSteps());
}

// System procedures whose operation is not part of this build yet, each with
// the work that brings it; until then the menu says it is not available.
const QHash<int, QString> SystemProceduresWaiting = {
};

// Every system procedure runs its operation after start-up or waits, listed
// above, for the work that brings it; shut-down takes them back.
TEST(Startup, EverySystemProcedureRunsOrWaits)
{
    InitializeProgram(StartupSteps());
    for (int n = 1; n <= MaxSystemProcedure; ++n) {
        if (SystemProcedureCaption(n).isEmpty())
            continue;
        EXPECT_NE(ProgramCommands().Find(SystemProcedureCommandId(n)) != nullptr,
                  SystemProceduresWaiting.contains(n))
            << n << " " << SystemProcedureCaption(n).toStdString();
    }
    FinalizeProgram(ShutdownSteps());
    for (int n = 1; n <= MaxSystemProcedure; ++n)
        EXPECT_EQ(ProgramCommands().Find(SystemProcedureCommandId(n)), nullptr) << n;
}

// Start-up registers the commands of the main window, the workbench and
// every kind's menu entry, and shut-down takes them back. A key taken twice
// stops the start-up with a message naming both commands.
TEST(Startup, CommandsAndAKeyTakenTwice)
{
    InitializeProgram(StartupSteps());
    for (const QString& id : {MainCmd::Exit, MainCmd::About, WbCmd::Add, WbCmd::Help})
        EXPECT_TRUE(ProgramCommands().Find(id)) << id.toStdString();
    for (const TKindDescriptor* kind : RegisteredKinds())
        EXPECT_TRUE(ProgramCommands().Find(KindCommandId(*kind))) << kind->Caption.toStdString();
    FinalizeProgram(ShutdownSteps());
    EXPECT_TRUE(ProgramCommands().Ids().isEmpty()) << ProgramCommands().Ids().join(", ").toStdString();

    // A folder whose command takes the workbench's Ctrl+D before it.
    TRegistration early;
    TProgramSteps steps = StartupSteps();
    const auto workbench = std::find_if(steps.begin(), steps.end(), [](const TProgramStep& s) {
        return QString::fromUtf8(s.Name) == QLatin1String("Workbench commands");
    });
    ASSERT_NE(workbench, steps.end());
    steps.insert(workbench, {"Early command", [&early] {
                                 TCommandDef d;
                                 d.Id = QStringLiteral("early.duplicate");
                                 d.Caption = QStringLiteral("Дублировать");
                                 d.Shortcut = QStringLiteral("Ctrl+D");
                                 early = ProgramCommands().Register(d);
                             }});
    try {
        InitializeProgram(steps);
        ADD_FAILURE() << "the start-up went on";
    } catch (const ECommandConflict& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Команда «Удалить» (workbench.delete) не зарегистрирована: сочетание "
                                              "клавиш Ctrl+D уже занято командой «Дублировать» (early.duplicate)."));
    }
    EXPECT_FALSE(ProgramCommands().Find(WbCmd::Add)) << "none of the refused batch stays";
    EXPECT_TRUE(RegisteredKinds().empty()) << "the start-up stopped there";
    FinalizeProgram(ShutdownSteps());
    early.Release();
    EXPECT_TRUE(ProgramCommands().Ids().isEmpty());
}

// The steps that lend services to earlier folders.
const QSet<QString> Lending = {QStringLiteral("Common windows"), QStringLiteral("RegisterAdminServices"), QStringLiteral("RegisterConfigParams"),
                               QStringLiteral("DAT paths"), QStringLiteral("Table services"),
                               QStringLiteral("Report catalogue"), QStringLiteral("Report windows"),
                               QStringLiteral("Component libraries"),
                               QStringLiteral("Form stores"),
                               QStringLiteral("Condition groups"), QStringLiteral("Table-form catalogue"),
                               QStringLiteral("Database services"), QStringLiteral("Document services"),
                               QStringLiteral("Table types"), QStringLiteral("Menu and roles"),
                               QStringLiteral("Table-type list"), QStringLiteral("Table data set"), QStringLiteral("Data-set formulas"),
                               QStringLiteral("Dialog inputs"), QStringLiteral("Documents windows"), QStringLiteral("Admin windows"),
                               QStringLiteral("Procedure catalogue"), QStringLiteral("Place-action procedures"),
                               QStringLiteral("Place actions"), QStringLiteral("Query catalogue"), QStringLiteral("Metadata in database tables"),
                               QStringLiteral("Translator query functions"),
                               QStringLiteral("Database windows"), QStringLiteral("Alias chooser"),
                               QStringLiteral("Exchange services"), QStringLiteral("Table-form windows"),
                               QStringLiteral("Table loading window"), QStringLiteral("Context help window"),
                               QStringLiteral("Table editor windows"),
                               QStringLiteral("Condition dialog windows"), QStringLiteral("Print launch"),
                               QStringLiteral("Table-form query utilities"), QStringLiteral("Exchange windows"),
                               QStringLiteral("Query windows"), QStringLiteral("Screen form windows"),
                               QStringLiteral("External core module"), QStringLiteral("Menu editor"),
                               QStringLiteral("Field choice windows and the calculator"),
                               QStringLiteral("Procedure windows"), QStringLiteral("Word generator")};

// Each step of the list matters: leaving one out leaves its services empty.
TEST(Startup, LeavingOutARegistrationIsSeen)
{
    const TProgramSteps all = StartupSteps();
    for (const TProgramStep& left : all) {
        TProgramSteps steps;
        for (const TProgramStep& s : all)
            if (&s != &left)
                steps.push_back(s);
        InitializeProgram(steps);
        const QStringList missing = Unfilled();
        const bool tableMaster = HasMasterEntry(Tbl);
        const bool formMaster = HasMasterEntry(Tf);
        const bool menuMaster = HasMasterEntry(Menu);
        const bool logWrites = EventLogWriteSwitch();
        FinalizeProgram(ShutdownSteps());
        const QString name = QString::fromUtf8(left.Name);
        if (Lending.contains(name))
            EXPECT_FALSE(missing.isEmpty()) << left.Name;
        else
            EXPECT_TRUE(missing.isEmpty()) << left.Name << ": " << missing.join(", ").toStdString();
        EXPECT_EQ(tableMaster, name != QLatin1String("Masters")) << left.Name;
        EXPECT_EQ(formMaster, name != QLatin1String("Masters")) << left.Name;
        EXPECT_EQ(menuMaster, name != QLatin1String("Masters")) << left.Name;
        EXPECT_EQ(logWrites, name == QLatin1String("Event log off")) << left.Name;
    }
    EXPECT_TRUE(EventLogWriteSwitch()) << "the finaliser's new log is on again";
}

// The update tool writes no audit rows of its own: after start-up the change
// event of a table master's save neither reads the log's parameters nor
// prepares its insert; without the last step it would.
TEST(Startup, TableMasterSaveLeavesTheLogAlone)
{
    struct TCountingParams : IEventLogParams {
        int Calls = 0;
        bool Working() override { return ++Calls, false; }
        void LoadMasks(QString&, QString&, QString&) override { ++Calls; }
        QString ReadStandardMaskDirect() override { return ++Calls, QString(); }
        QString ReadUserEvent(int) override { return ++Calls, QString(); }
        void WriteUserEvent(int, const QString&) override { ++Calls; }
        void HeldMasks(QString&, QString&, QString&) override { ++Calls; }
        void WriteMasks(const QString&, const QString&, const QString&) override { ++Calls; }
    };
    for (const bool withSwitch : {true, false}) {
        TCountingParams params;
        SetEventLogParams(&params);
        TProgramSteps steps = StartupSteps();
        if (!withSwitch)
            steps.pop_back();
        ASSERT_EQ(QString::fromUtf8(StartupSteps().back().Name), "Event log off");
        InitializeProgram(steps);
        // What the table catalogue's save hands the log.
        EXPECT_NO_THROW(WriteMetaDataChange("Создано описание таблицы T", ""));
        const bool prepared = GlobalDBEventLog()->InsertQuery() != nullptr;
        FinalizeProgram(ShutdownSteps());
        SetEventLogParams(nullptr);
        EXPECT_EQ(params.Calls == 0, withSwitch) << params.Calls;
        EXPECT_FALSE(prepared);
    }
}

// The program's parameter declarations answer from start-up on, before any
// window and without a configuration database, with their declared defaults.
TEST(Startup, ParameterDeclarationsAnswerWithTheirDefaults)
{
    InitializeProgram(StartupSteps());
    ASSERT_NE(MainFormCfgDBdef(), nullptr);
    EXPECT_EQ(ConfigDB().Def, MainFormCfgDBdef());
    struct Case {
        const char* designation;
        QString text;
    };
    const Case cases[] = {
        {"kfg_ot_p", "0"}, {"KFG_PERD", ""}, {"cfg_inp_year", "50"}, {"kfg_podnal", "False"}};
    for (const Case& c : cases) {
        QString text = QStringLiteral("unread");
        EXPECT_TRUE(ReadConfigString(QString::fromLatin1(c.designation), text)) << c.designation;
        EXPECT_EQ(text, c.text) << c.designation;
    }
    int kind = -1;
    EXPECT_TRUE(ReadConfigInteger(QStringLiteral("kfg_ot_p"), kind));
    EXPECT_EQ(kind, 0);
    try {
        QString text;
        ReadConfigString(QStringLiteral("kfg_nosuch"), text);
        ADD_FAILURE() << "an undeclared parameter is refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неизвестный конфигурационный параметр: kfg_nosuch"));
    }
    FinalizeProgram(ShutdownSteps());
    EXPECT_EQ(MainFormCfgDBdef(), nullptr);
    EXPECT_FALSE(ConfigDB().DefRegistered) << "shut-down withdraws the component";
}

namespace {

// A process's start in clock ticks after boot, field 22 of its stat line.
qint64 ProcessStartOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 1).simplified().split(' ').value(19).toLongLong();
}

// Another run of the program: a child process that makes a work folder
// under the folder and holds it until let go; it then ends as a kill ends
// a run, its folder left behind.
class TOtherRun {
public:
    explicit TOtherRun(const QString& temp)
    {
        int made[2], hold[2];
        if (::pipe(made) != 0)
            return;
        if (::pipe(hold) != 0 || (m_pid = ::fork()) < 0) {
            ::close(made[0]);
            ::close(made[1]);
            return;
        }
        if (m_pid == 0) {
            ::close(made[0]);
            ::close(hold[1]);
            qputenv("TMPDIR", QFile::encodeName(temp));
            // Never destroyed: the child ends without removing it.
            const QByteArray path = QFile::encodeName((new TWorkFolder)->path());
            const bool told = ::write(made[1], path.constData(), size_t(path.size())) == ssize_t(path.size());
            ::close(made[1]);
            char byte;
            while (::read(hold[0], &byte, 1) > 0) {
            }
            ::_exit(told ? 0 : 2);
        }
        ::close(made[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        QByteArray path;
        char buffer[4096];
        for (ssize_t n; (n = ::read(made[0], buffer, sizeof buffer)) > 0;)
            path.append(buffer, n);
        ::close(made[0]);
        Path = QFile::decodeName(path);
    }
    ~TOtherRun() { End(); }
    void End()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        m_hold = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    QString Path;

private:
    pid_t m_pid = -1;
    int m_hold = -1;
};

// Sets the folder's last change back by two days.
bool AgeByTwoDays(const QString& folder)
{
    const timespec then[2] = {{std::time(nullptr) - 2 * 24 * 60 * 60, 0}, {std::time(nullptr) - 2 * 24 * 60 * 60, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), then, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// A kill leaves LibreOffice's profile and the files of a conversion in the
// temporary folder. The next start removes the work folders whose run has
// ended and keeps those of running ones and everything that is not the
// program's. A run holds its folder locked: the lock tells, not the process
// id in the name, which may belong here to another process when the run
// lives in another process-id space (a container sharing the folder).
// Folders of older versions have no lock file: they go when their process
// has ended (or its id was taken since) and they have not changed for a day,
// for a folder made this moment has no lock file yet either.
TEST(Startup, WorkFoldersOfEndedRunsAreRemoved)
{
    QTemporaryDir temp;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Read while the ended child is still listed.
    const qint64 childStart = ProcessStartOf(child);
    ::waitpid(child, nullptr, 0);
    ASSERT_GT(childStart, 0);
    const qint64 ownStart = ProcessStartOf(::getpid());
    const QString ended = QStringLiteral("talvek-work-%1-%2-a1B2c3").arg(child).arg(childStart);
    const QString taken = QStringLiteral("talvek-work-%1-%2-d4E5f6").arg(::getpid()).arg(ownStart + 1);
    const QString living = QStringLiteral("talvek-work-%1-%2-g7H8i9").arg(::getpid()).arg(ownStart);
    const QString fresh = QStringLiteral("talvek-work-%1-%2-j1K2l3").arg(child).arg(childStart);
    const QString foreign = QStringLiteral("soffice-%1-%2").arg(child).arg(childStart);
    QDir dir(temp.path());
    for (const QString& name : {ended, taken, living, fresh, foreign}) {
        ASSERT_TRUE(dir.mkpath(name + QStringLiteral("/profile/user")));
        QFile file(dir.filePath(name + QStringLiteral("/profile/user/registrymodifications.xcu")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QString& name : {ended, taken, living, foreign})
        ASSERT_TRUE(AgeByTwoDays(dir.filePath(name)));
    TOtherRun elsewhere(temp.path()), killed(temp.path());
    killed.End();
    ASSERT_TRUE(QFileInfo(killed.Path).isDir());
    const QString elsewhereName = QStringLiteral("talvek-work-%1-%2-m4N5o6").arg(::getpid()).arg(ownStart + 1);
    ASSERT_TRUE(dir.rename(elsewhere.Path, elsewhereName));
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    InitializeProgram(StartupSteps());
    FinalizeProgram(ShutdownSteps());
    hadTemp ? qputenv("TMPDIR", saved) : qunsetenv("TMPDIR");
    QStringList kept{living, fresh, foreign, elsewhereName};
    kept.sort();
    EXPECT_EQ(FolderEntries(temp.path()), kept);
    // Once that run has ended its folder goes as well.
    elsewhere.End();
    RemoveEndedWorkFolders(temp.path());
    kept.removeOne(elsewhereName);
    EXPECT_EQ(FolderEntries(temp.path()), kept);
}

// An ended run's folder with a read-only subfolder that holds a link to the
// user's read-only file: the folder goes whole, the file stays as it was,
// its rights too (emptying the subfolder never changes what a link names).
TEST(Startup, AnEndedRunsFolderGoesWithoutChangingAnythingThroughALink)
{
    const QTemporaryDir temp, user;
    const TReadOnlyLetter letter(user.filePath(QStringLiteral("letter.txt")));
    ASSERT_TRUE(letter.Made);
    TOtherRun killed(temp.path());
    killed.End();
    ASSERT_TRUE(letter.LinkIn(QDir(killed.Path).filePath(QStringLiteral("profile"))));
    // As any user: the superuser would meet no read-only folder.
    const TChildAnswer removal = AnswerOfAChild([&] {
        if (!BoundByFilePermissions())
            return QByteArray("rights kept");
        RemoveEndedWorkFolders(temp.path());
        return QByteArray("removed");
    });
    EXPECT_EQ(removal.Answer, "removed");
    EXPECT_EQ(FolderEntries(temp.path()), QStringList());
    EXPECT_TRUE(letter.Unchanged());
}

namespace {
const char* const ExitDatabaseVariable = "TALVEK_EXIT_DB";
}

// The child: the program's start-up, a database that the session opens by
// its alias for a query, the program's shut-down, and the end of the process.
TEST(Startup, DISABLED_SessionDatabaseChild)
{
    const QString path = qEnvironmentVariable(ExitDatabaseVariable);
    ASSERT_FALSE(path.isEmpty());
    InitializeProgram(StartupSteps());
    TSession::Default().AddAlias({QStringLiteral("EXITDB"), QStringLiteral("INTRBASE"),
                                  {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=SYSDBA")}});
    {
        TQuery q;
        q.DatabaseName = QStringLiteral("EXITDB");
        q.SetSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        q.Open();
        EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
    }
    ASSERT_NE(TSession::Default().FindDatabase(QStringLiteral("EXITDB")), nullptr) << "the session's own";
    FinalizeProgram(ShutdownSteps());
}

// A process whose session opened a database of its own ends with status 0:
// that database is closed with the application object, while Qt SQL and the
// engine are still there, not by the session's static at the very end.
TEST(Startup, ProcessWithASessionDatabaseEndsCleanly)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/exit.fdb");
    CreateFirebirdDatabase(path);
    QProcess child;
    StartOwnCase(child, QStringLiteral("Startup.DISABLED_SessionDatabaseChild"), ExitDatabaseVariable, path);
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const std::string out = (child.readAllStandardOutput() + child.readAllStandardError()).toStdString();
    ASSERT_TRUE(ended) << out;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}
