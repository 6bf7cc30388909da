/*
 * Runs the program's main window: its menus and keyboard, the commands behind them, the about box,
 * and the end of the program with other windows open. The first tests put recording doubles in
 * place of the kinds and the database services, then trigger menu actions and compare the boxes
 * shown and the order of the calls. Commands have to be registered before the window is made,
 * because its menus show what is registered at that moment. The later tests open real table forms
 * over a database, type into cells without saving and close the main window. They then ask the
 * server whether the typed text arrived, or check that a refusal kept the program open.
 */
#include "workbench/WorkbenchTestSupport.h"

#include "LandedKinds.h"
#include "../tableforms/TfOpenFixture.h"
#include "ConfigParamsDouble.h"
#include "tableformswin/CellTyping.h"

#include "app/MainForm.h"
#include "app/Program.h"
#include "common/Version.h"
#include "app/ServiceCommands.h"
#include "database/DatabaseServices.h"
#include "workbench/ToolServices.h"
#include "commonwin/About.h"
#include "commonwin/CommandActions.h"
#include "commonwin/Help.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WaitBox.h"
#include "commonwin/WindowTestUtils.h"
#include "queries/QueryMan.h"
#include "querieswin/BatchWindows.h"
#include "Screenshots.h"
#include "FileHashes.h"

#include <QFile>
#include "platform/Exception.h"
#include "database/DatFilePath.h"

#include <QAction>
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// Prepares the window with the kinds registered but with no database services; tests that need
// those register their own. The main commands are a member, so they are registered before SetUp
// makes the window.
class MainFormTest : public AppTest {
protected:
    // The window comes last, since its menus are filled from the kinds registered just before it.
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        kinds = RegisterLandedKinds();
        form = std::make_unique<TMainForm>();
    }
    // Undoes SetUp in reverse: the window goes while the commands it shows still exist. The
    // services are taken back here because a derived fixture registers its own members, which are
    // destroyed soon after this.
    void TearDown() override
    {
        form.reset();
        kinds.clear();
        TService<IDatabaseServices>::Register(nullptr);
        TService<IDatPaths>::Register(nullptr);
        AppTest::TearDown();
    }
    // Separators come out as "-", so a comparison also fixes where the groups of a menu begin and
    // end. The index must be that of an existing menu.
    QStringList MenuTexts(int index) const
    {
        QStringList texts;
        for (QAction* a : form->menuBar()->actions().at(index)->menu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // As start-up registers them.
    TRegistrations mainCommands = MainFormCommands();
    TKindRegistrations kinds;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, CaptionAndMenus)
{
    EXPECT_EQ(form->windowTitle(), "ТАЛВЕК: Обновление. Версия 12.86.03.50 (02.04.2024).");
    EXPECT_EQ(form->size(), QSize(775, 431));
    QStringList titles;
    for (QAction* a : form->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Обновление", "Сервис", "?"}));
    EXPECT_EQ(MenuTexts(0),
              (QStringList{"Мастер таблиц", "Мастер печатных форм", "Мастер экранных форм", "Менеджер ролей", "-",
                           "Мастер табличных форм", "Менеджер типов таблиц", "Администратор меню",
                           "Эталонный массив ОМ", "Базовый массив ОМ", "Мастер отчетов", "Мастер запросов",
                           "Мастер бизнес-процедур", "Мастер подготовительных действий",
                           "Мастер заключительных действий", "Мастер настроек рабочего места", "-",
                           "Мастер списка функций", "Мастер списка действий", "Отражение документов",
                           "Таблица транслятора", "-", "Мастер монопольных операций", "Мастер объектов блокировок",
                           "Мастер настроек блокировок", "-", "Выход"}));
    EXPECT_EQ(MenuTexts(1), (QStringList{"Конфигурация", "Массовые операции", "Администратор БД"}));
    EXPECT_EQ(MenuTexts(2), (QStringList{"Содержание", "О программе"}));
    // Every entry is a registered command's one action.
    for (QAction* title : form->menuBar()->actions())
        for (QAction* a : title->menu()->actions()) {
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
            if (a->isSeparator())
                continue;
            // The action's object name carries the command's id. The same name finds the command
            // and its action, and the pointer comparison that follows shows the menu holds that
            // very action and not a copy.
            ASSERT_TRUE(ProgramCommands().Find(a->objectName())) << a->text().toStdString();
            EXPECT_EQ(CommandAction(a->objectName()), a) << a->text().toStdString();
        }
    // The window starts with 1, the value the batch command also leaves; the database
    // administrator command sets 2.
    EXPECT_EQ(form->Tag(), 1);
}

// The menu bar takes the keyboard as on the desktop the users come from: F10
// or a lone Alt selects its first menu, the arrows and Enter go on, Alt with
// the first letter of a caption opens that menu.
TEST_F(MainFormTest, TheMenuBarTakesTheKeyboard)
{
    // The window is shown and made active first, since the keyboard focus that target looks up
    // exists only in an active window.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 30000));
    QMenuBar* bar = form->menuBar();
    QAction* upgrade = bar->actions().at(0);
    QAction* service = bar->actions().at(1);
    // Keys go where the window system sends them: to the focused widget.
    const auto target = [this]() -> QWidget* {
        // Asked anew for each key, because the focus moves when the bar takes or leaves the
        // keyboard. With no focus at all the window itself gets the key.
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : form.get();
    };
    // One Escape may close only the open menu and leave its title selected, so the key is
    // repeated. Three tries are the limit, so that a menu that will not close fails the checks
    // instead of hanging the test. ASSERT_EQ leaves only this lambda; the test itself goes on.
    const auto closeMenus = [&] {
        for (int i = 0; i < 3 && (QApplication::activePopupWidget() || bar->activeAction()); ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : target(), Qt::Key_Escape);
        }
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_EQ(bar->activeAction(), nullptr);
    };

    // F10: the first menu stands selected, not yet open; Right goes to the
    // next, Down opens it.
    QTest::keyClick(target(), Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), upgrade);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Seen selected: drawn in the highlight colour.
    const auto highlighted = [bar](QAction* menu) {
        // Only the rectangle of this one title is grabbed, so a neighbouring title drawn in the
        // highlight colour does not count.
        const QImage picture = bar->grab(bar->actionGeometry(menu)).toImage();
        const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixel(x, y) == highlight;
        // More than a quarter of the pixels must match: of a title of 80 by 20, that is over 400
        // of 1600. A thin frame in the highlight colour is not enough, and an empty picture gives
        // false.
        return count > picture.width() * picture.height() / 4;
    };
    EXPECT_TRUE(highlighted(upgrade));
    EXPECT_FALSE(highlighted(service));
    SaveScreenScreenshot(QStringLiteral("mainform-f10"));
    QTest::keyClick(target(), Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), service);
    QTest::keyClick(target(), Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget(), service->menu());
    // The next F10 must find the bar without a selection, otherwise it would leave the bar instead
    // of entering it.
    closeMenus();
    // F10 again leaves the bar.
    QTest::keyClick(target(), Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), upgrade);
    QTest::keyClick(target(), Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), nullptr);

    // A lone Alt, pressed and let go, does the same; Enter opens the menu.
    QTest::keyPress(target(), Qt::Key_Alt);
    QTest::keyRelease(target(), Qt::Key_Alt);
    EXPECT_EQ(bar->activeAction(), upgrade);
    EXPECT_TRUE(highlighted(upgrade));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(target(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), upgrade->menu());
    closeMenus();

    // Alt with a caption's first letter opens that menu, the captions as
    // they are.
    const struct {
        // For a Cyrillic letter the key code is the Unicode number of the capital, while the text
        // carries the small letter as typed. These are not the Latin letters that look the same.
        Qt::Key key;
        QString text;
        QAction* menu;
        QString shot;
    } letters[] = {{Qt::Key(0x041E), QStringLiteral("о"), upgrade, QStringLiteral("o")},
                   {Qt::Key(0x0421), QStringLiteral("с"), service, QStringLiteral("s")}};
    for (const auto& l : letters) {
        SCOPED_TRACE(l.text.toStdString());
        // sendKeyEvent takes the key code and the text separately, so the event carries both as a
        // Cyrillic layout would send them.
        QTest::sendKeyEvent(QTest::Click, target(), l.key, l.text, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), l.menu->menu());
        // The menu opens with its first entry already selected, ready for Enter or the arrows.
        EXPECT_EQ(l.menu->menu()->activeAction(), l.menu->menu()->actions().first());
        SaveScreenScreenshot(QStringLiteral("mainform-alt-") + l.shot);
        closeMenus();
    }
    // A mnemonic would appear as "&" in text(), so these checks show that the letters work without
    // changing the captions.
    EXPECT_EQ(upgrade->text(), "Обновление");
    EXPECT_EQ(service->text(), "Сервис");
}

// Each kind gets a starter that only notes its section. The list therefore shows a wrong kind, a
// missing start and a double start alike.
TEST_F(MainFormTest, EveryMasterCommandStartsItsKind)
{
    QStringList started;
    // The menu shows the kinds' commands registered when the window is made.
    form.reset();
    // The old registrations are dropped first. The assignment alone would make the new ones while
    // the old still stood, since its right side runs before the old value is released.
    kinds.clear();
    // The outer function is called with a kind and returns that kind's starter. The starter copies
    // k, which is gone once the outer call ends, and checks that the menu passes no name and no
    // item.
    kinds = RegisterLandedKinds([&started](MasterKind k) {
        return [&started, k](const QString& n, const QString& i) {
            EXPECT_TRUE(n.isEmpty() && i.isEmpty());
            started << MasterSectionTable().at(k);
        };
    });
    form = std::make_unique<TMainForm>();
    // The last three rows share the section LockOper, so the noted section cannot tell them apart;
    // their ids and captions do.
    const struct {
        const char* id;
        const char* caption;
        const char* section;
    } cases[] = {
        {"master.miTblMan", "Мастер таблиц", "Tbl"},
        {"master.miPrnMan", "Мастер печатных форм", "Prn"},
        {"master.miScrMan", "Мастер экранных форм", "Scr"},
        {"master.miRoleMan", "Менеджер ролей", "RO"},
        {"master.miTfMan", "Мастер табличных форм", "Tf"},
        {"master.miTtMan", "Менеджер типов таблиц", "Tt"},
        {"master.miMnuAdm", "Администратор меню", "Menu"},
        {"master.miEMOM", "Эталонный массив ОМ", "EMOM"},
        {"master.miBMOM", "Базовый массив ОМ", "BMOM"},
        {"master.miRepMan", "Мастер отчетов", "Rep"},
        {"master.miQryMan", "Мастер запросов", "Qry"},
        {"master.miBPMan", "Мастер бизнес-процедур", "BP"},
        {"master.miVspActBeg", "Мастер подготовительных действий", "BegAct"},
        {"master.miVspActEnd", "Мастер заключительных действий", "EndAct"},
        {"master.miConfigTF", "Мастер настроек рабочего места", "Conf"},
        {"master.miLFun", "Мастер списка функций", "LFun"},
        {"master.miLAct", "Мастер списка действий", "LAct"},
        {"master.sbuMirrors", "Отражение документов", "Mirrors"},
        {"master.sbuTabtran", "Таблица транслятора", "Tabtran"},
        {"master.miLockOper", "Мастер монопольных операций", "LockOper"},
        {"master.miLockObj", "Мастер объектов блокировок", "LockOper"},
        {"master.miLockList", "Мастер настроек блокировок", "LockOper"},
    };
    for (const auto& c : cases) {
        // Emptied in each pass, so the comparison below demands exactly one start from this one
        // trigger.
        started.clear();
        QAction* a = form->FindAction(QString::fromLatin1(c.id));
        ASSERT_TRUE(a) << c.id;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.id;
        EXPECT_EQ(a, CommandAction(QString::fromLatin1(c.id))) << "the menu shows the command's one action";
        a->trigger();
        EXPECT_EQ(started, QStringList{QString::fromLatin1(c.section)}) << c.caption;
    }
    EXPECT_TRUE(boxes.empty());
}

// Uses the registration SetUp made, without starters: the command stands in the menu and answers
// with a box instead of failing.
TEST_F(MainFormTest, AMasterNotInThisBuildSaysSo)
{
    form->FindAction("master.miRepMan")->trigger();
    EXPECT_EQ(Texts(), QStringList{"«Мастер отчетов» в этой сборке программы недоступен."});
}

// Two refusals with different texts. With no path set the user is told to set one; with a path
// that leads nowhere the box names that path.
TEST_F(MainFormTest, ServiceCommandsNeedTheConfigurationFileFirst)
{
    for (const QString& id : {MainCmd::PacketOp, MainCmd::DbAdmin}) {
        boxes.clear();
        // The setting is where this program keeps it: Сервис, Конфигурация.
        form->FindAction(id)->trigger();
        EXPECT_EQ(Texts(), QStringList{"Перед запуском процедуры необходимо установить свойство \n'Путь к файлу "
                                       "конфигурации'\nв меню \\Сервис\\Конфигурация на вкладке 'Общие "
                                       "настройки'"});
        EXPECT_FALSE(IsWaitWindowShown());
    }
    // Still 1 although the database administrator command ran too: it stopped at the missing path
    // before setting its 2.
    EXPECT_EQ(form->Tag(), 1);
    // A configuration not there, beside others or in a folder not there: told
    // as missing, nothing made.
    const auto files = FileHashes(dir.path());
    for (const QString& config : {Path("Main.cfg"), Path("нет/Main.cfg")})
        for (const QString& id : {MainCmd::PacketOp, MainCmd::DbAdmin}) {
            SCOPED_TRACE((config + ' ' + id).toStdString());
            boxes.clear();
            // Changed in the live object only. Nothing is saved by this, so the folder's hashes
            // can be compared before and after the command.
            UpgradeSettings()->PathToConfigFile = config;
            form->FindAction(id)->trigger();
            EXPECT_EQ(Texts(), QStringList{"Файл конфигурации " + config + " не найден.\nУкажите путь к файлу "
                                           "конфигурации в меню \\Сервис\\Конфигурация на вкладке 'Общие настройки'."});
            EXPECT_EQ(FileHashes(dir.path()), files);
            EXPECT_FALSE(IsWaitWindowShown());
        }
}

// The database services recorded, over a configuration whose TBLMAN.DAT is real.
class ServiceCommandTest : public MainFormTest {
protected:
    // Builds on the settings and window of the base class, then adds what a service command needs
    // to pass its first checks: a configuration file that exists, a real table catalogue and the
    // two recorded services.
    void SetUp() override
    {
        MainFormTest::SetUp();
        UpgradeSettings()->PathToConfigFile = Path("inst.cfg");
        QFile cfg(Path("inst.cfg"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write("[DATPATH]\r\nDB1=inst.db\r\n");
        cfg.close();
        // 83 differs from the 86 of the program's own version on purpose of the checks: a batch
        // running as 10.83 must have taken its number from this file.
        const QString tblman = MakeDat("TBLMAN.DAT", "TB", 83);
        paths.Tblman = tblman;
        TService<IDatPaths>::Register(&paths);
        TService<IDatabaseServices>::Register(&databases);
    }
    // Declared before versionScope, which is given its address; members are made in this order and
    // destroyed in reverse, so the scope never outlives the version.
    TProgramVersion version{QStringLiteral("10.86")};
    TServiceScope<TProgramVersion> versionScope{&version};
    // The doubles append to this one list, so comparing it whole checks both which services were
    // called and in what order.
    QStringList calls;
    // This and the following fields steer the doubles. They are read at the moment of a call, so a
    // test may change them between two triggers.
    bool logonOk = true;
    bool configOk = true;
    QString checkText = QStringLiteral("Версия базы данных не соответствует");
    bool catalogFails = false;
    bool restructureNow = false;

    // Answers only what the commands under test ask for; the remaining methods do nothing.
    struct TPaths : IDatPaths {
        QString Tblman;
        void FreeDatFilePaths() override {}
        void CreateDatFilePaths(const QString&) override {}
        bool PrioritiesMissing = false;
        bool RegisterDatFiles(TTblMan*) override
        {
            // As the program's own paths do when PRIORITY.DAT is not beside it.
            if (PrioritiesMissing)
                throw EPriorityDatNotFound(QStringLiteral("/opt/talvek/PRIORITY.DAT"));
            return true;
        }
        // Whatever file is asked for, the answer is the one table catalogue made in SetUp.
        QString GetDatFile(const QString&, int) override { return Tblman; }
        void ReadPriorityFile(const QString&, int&, int&, int&) override {}
        void SetPriorities(int, int, int) override {}
        void SetDatFolder(const QString&) override {}
        void SetCfgFile(const QString&) override {}
        void SetDataFile(const QString&) override {}
        void SetPathFile(const QString&) override {}
        QList<TCfgDatFile> CollectCfgDatFiles() override { return {}; }
    } paths;
    // Keeps a reference to the fixture, writing to its log and reading its switches. It is
    // declared as the last member, so the fields it uses exist before it and outlive it.
    struct TDatabases : IDatabaseServices {
        ServiceCommandTest& t;
        explicit TDatabases(ServiceCommandTest& test) : t(test) {}
        bool LogonToDatabases(const QString& name) override
        {
            // The name follows without a space, so the plain "logon" the tests expect also shows
            // that the name was empty.
            t.calls << "logon" + name;
            return t.logonOk;
        }
        bool OpenConfigDB() override
        {
            // Noted before the answer is given, so a refused check appears in the log as well.
            t.calls << "configdb";
            // As the version check does when the administrator agrees to
            // restructure the database now.
            if (t.restructureNow)
                TService<IDatabaseServices>::Get().ShowBatchOperations();
            return t.configOk;
        }
        void CloseConfigDB() override { t.calls << "closeconfig"; }
        QString ConfigCheckText() override { return t.checkText; }
        void LoadSystemTblCatalog() override
        {
            // Thrown before the entry is written: a failed load leaves no "catalog" in the log.
            if (t.catalogFails)
                throw Exception(QStringLiteral("Нет каталога"));
            t.calls << "catalog";
        }
        QString AliasFilePath() override { return QStringLiteral("/inst/vevedoro.ini"); }
        // Adds the version in force at the time of the call, which is how the tests see the
        // temporary change of version.
        void ShowBatchOperations() override { t.calls << "batch " + ProgramVersionText(); }
        void OpenDbSettings() override { t.calls << "dbsettings"; }
        void ClearAliases() override { t.calls << "clear"; }
    } databases{*this};
};

// Follows the whole successful path. The databases are logged on to, the configuration checked and
// the catalogue loaded before the batch opens, and the aliases are cleared after it.
TEST_F(ServiceCommandTest, BatchOperationsAskThenOpen)
{
    form->FindAction(MainCmd::PacketOp)->trigger();
    EXPECT_EQ(form->Tag(), 1);
    EXPECT_EQ(Texts(), QStringList{"Путь к файлу конфигурации:\n" + Path("inst.cfg") +
                                   ".\nПуть к файлу настройки связи с БД:\n/inst/vevedoro.ini.\n\nЗапустить процедуру "
                                   "\"Массовые операции\"?"});
    // The batch works to the version of the installation's table catalogue,
    // the program's own comes back afterwards.
    EXPECT_EQ(calls, (QStringList{"logon", "configdb", "catalog", "batch 10.83", "clear"}));
    EXPECT_EQ(ProgramVersionText(), "10.86");
    EXPECT_FALSE(IsWaitWindowShown());
}

// The version check opens the batch window itself and then succeeds. The command has to notice
// this: it neither asks its question nor loads the catalogue nor opens the window again. "batch
// 10.83" also shows that the catalogue's version is in force before the configuration check.
TEST_F(ServiceCommandTest, BatchWindowOpenedByTheRestructuringQuestionOpensOnce)
{
    restructureNow = true;
    form->FindAction(MainCmd::PacketOp)->trigger();
    EXPECT_EQ(calls, (QStringList{"logon", "configdb", "batch 10.83", "clear"}));
    EXPECT_TRUE(boxes.empty()) << Texts().join('|').toStdString();
    EXPECT_EQ(ProgramVersionText(), "10.86");
}

// After the answer no, the settings window is not opened, but the aliases are still cleared and
// the program's version is back.
TEST_F(ServiceCommandTest, DatabaseAdministratorAnsweredNo)
{
    answers = {IDNO};
    form->FindAction(MainCmd::DbAdmin)->trigger();
    EXPECT_EQ(form->Tag(), 2);
    EXPECT_EQ(Texts(), QStringList{"Путь к файлу настройки связи с БД:\n/inst/vevedoro.ini.\n\nЗапустить процедуру "
                                   "\"Администратор БД\"?"});
    EXPECT_EQ(calls, (QStringList{"logon", "configdb", "clear"}));
    EXPECT_EQ(ProgramVersionText(), "10.86");
}

// Two refusals that end differently. A refused logon shows no box of the command's own and clears
// the aliases; a refused configuration check shows the check's text.
TEST_F(ServiceCommandTest, RefusedLogonAndRefusedConfiguration)
{
    logonOk = false;
    form->FindAction(MainCmd::PacketOp)->trigger();
    EXPECT_EQ(calls, (QStringList{"logon", "clear"}));
    EXPECT_TRUE(boxes.empty());

    // Without this the log would still hold the calls of the first command.
    calls.clear();
    logonOk = true;
    configOk = false;
    form->FindAction(MainCmd::DbAdmin)->trigger();
    EXPECT_EQ(Texts(), QStringList{"Версия базы данных не соответствует"});

    // The logical databases stay loaded after a refused configuration check;
    // the configuration database is closed.
    EXPECT_EQ(calls, (QStringList{"logon", "configdb", "closeconfig"}));
    EXPECT_FALSE(IsWaitWindowShown());
    // The findings each begin with a line break: no blank line above the first.
    boxes.clear();
    // Only the leading line break is dropped; the one between the two findings stays in the box.
    checkText = "\nНеверно описана таблица с псевдонимом CFGDB_VAL\nНе найдено поле X_DESCR.XAR_OBOZ";
    form->FindAction(MainCmd::DbAdmin)->trigger();
    EXPECT_EQ(Texts(), QStringList{"Неверно описана таблица с псевдонимом CFGDB_VAL\nНе найдено поле X_DESCR.XAR_OBOZ"});
}

// The error comes after the logon and the configuration check have succeeded, so there is
// something to release. The box adds the full stop that the exception's text lacks.
TEST_F(ServiceCommandTest, AnExceptionIsShownAndTheDatabasesReleased)
{
    catalogFails = true;
    form->FindAction(MainCmd::PacketOp)->trigger();
    EXPECT_EQ(Texts(), QStringList{"Нет каталога."});
    EXPECT_EQ(calls.last(), "clear");
}

// Every menu command whose first check fails shows why and leaves the main
// window up: no error escapes the command into the event loop.
TEST_F(ServiceCommandTest, EveryMenuCommandWithItsFirstCheckFailingKeepsTheProgramUp)
{
    // The text expected from two sources: the kinds' starters throw this error themselves, and the
    // service commands meet it in RegisterDatFiles through PrioritiesMissing.
    const QString priorityMissing = "Не найден файл /opt/talvek/PRIORITY.DAT.\nРабота программы не возможна.";
    kinds.clear();
    kinds = RegisterLandedKinds([](MasterKind) {
        return [](const QString&, const QString&) {
            throw EPriorityDatNotFound(QStringLiteral("/opt/talvek/PRIORITY.DAT"));
        };
    });
    // The menu shows the kinds registered when the window is made.
    form = std::make_unique<TMainForm>();
    paths.PrioritiesMissing = true;
    // Takes the place of showing a dialog and throws instead. The title goes into the message, so
    // the box tells which dialog the command tried to open.
    TModalPresenterScope dialogs{[](QDialog& dialog) -> int {
        throw Exception(QStringLiteral("Окно «") + dialog.windowTitle() + QStringLiteral("» не открыто"));
    }};
    // Names a help file that is not there, which makes the contents command fail at its own first
    // step.
    THelpFiles help;
    help.HelpFileName = QStringLiteral("help\\none.chm");
    TServiceScope<THelpFiles> helpScope{&help};
    form->show();
    const auto files = FileHashes(dir.path());
    int commands = 0;
    QList<QAction*> entries;
    for (QAction* title : form->menuBar()->actions())
        if (title->menu())
            entries += title->menu()->actions();
    for (QAction* a : entries) {
        // Exit is left out because it would close the window whose staying open is checked after
        // each command.
        if (a->isSeparator() || a->menu() || a->text().isEmpty() || a->objectName() == MainCmd::Exit)
            continue;
        ++commands;
        boxes.clear();
        calls.clear();
        EXPECT_NO_THROW(a->trigger()) << a->text().toStdString();
        // Must stop the test here: the next line takes the first box, and front() of an empty
        // container is undefined.
        ASSERT_EQ(boxes.size(), 1u) << a->text().toStdString();
        const QString text = boxes.front().text;
        if (a->objectName() == MainCmd::Config)
            EXPECT_EQ(text, "Окно «Конфигурация» не открыто.");
        else if (a->objectName() == MainCmd::About)
            EXPECT_EQ(text, "Окно «КИС ТАЛВЕК» не открыто.");
        else if (a->objectName() == MainCmd::Contents)
            EXPECT_TRUE(text.contains("none.chm")) << text.toStdString();
        else
            EXPECT_EQ(text, priorityMissing) << a->text().toStdString();
        EXPECT_TRUE(form->isVisible()) << a->text().toStdString();
        EXPECT_FALSE(IsWaitWindowShown()) << a->text().toStdString();
        // The failing check has to come before the databases are touched, so not even a logon may
        // be in the log.
        EXPECT_TRUE(calls.isEmpty()) << "no logon before the check";
        EXPECT_EQ(FileHashes(dir.path()), files) << a->text().toStdString();
    }
    // 22 master commands, 3 of the service menu and 2 of the help menu. The count shows that the
    // filter in the loop did not silently skip an entry.
    EXPECT_EQ(commands, 22 + 3 + 2);
}

} // namespace

// The dialog is handed to the presenter instead of being run, so its labels are read while it
// exists and the command returns at once.
TEST_F(MainFormTest, AboutShowsTheModuleItsVersionAndTheToolsVersion)
{
    QStringList seen;
    // Both returns are cast to int because the lambda's result type is deduced and has to be the
    // same in each.
    TModalPresenterScope presenter{[&seen](QDialog& dialog) {
        auto* about = qobject_cast<TFormAbout*>(&dialog);
        EXPECT_NE(about, nullptr);
        if (!about)
            return int(QDialog::Rejected);
        seen << about->windowTitle() << about->lModule->text() << about->lVersion->text() << about->InstLabel->text()
             << about->LibsLabel->text() << about->ServersLabel->text();
        about->show();
        SaveScreenshot(about, QStringLiteral("about"));
        return int(QDialog::Accepted);
    }};
    form->FindAction(MainCmd::About)->trigger();
    EXPECT_EQ(seen, (QStringList{"КИС ТАЛВЕК", "ТАЛВЕК: Обновление", "12.86.03.50 (02.04.2024)",
                                 "12.86.03.50 (07.03.2024)", "", ""}));
}

namespace {

// The main window with table forms open beside it, over a real Firebird.
class MainFormWithTableForms : public tfopen::TfOpenFixture {
protected:
    // The table form windows are registered for the whole life of the fixture; the destructor
    // takes them back last.
    MainFormWithTableForms() { RegisterTfWindows(); }
    // Forms still open are deleted before the registrations they came from. A form that has
    // already closed left a null pointer in the list, and deleting null does nothing.
    ~MainFormWithTableForms() override
    {
        for (const QPointer<TTfWndForm>& w : opened)
            delete w.data();
        // Only after LendTheBatch: the object behind ProcQueryMan is shared beyond this fixture,
        // so its settings are put back for the tests that follow.
        if (batchLent) {
            ReleaseBatchWindows();
            ProcQueryMan().DatFiles.clear();
            ProcQueryMan().UseDatabasePaths = procsFromDatabasePaths;
        }
        ReleaseTfWindows();
    }
    // "Массовые операции" lent as the program lends it, over the fixture's
    // catalogue and a procedure file of its own.
    void LendTheBatch()
    {
        // The procedure file is created with a version and nothing else, and closed before
        // ProcQueryMan is pointed at it.
        const QString procs = Dir.filePath(QStringLiteral("proc.dat"));
        TConfigBase base;
        // A failure leaves the method before any shared setting is changed. batchLent is then
        // still false, so the destructor has nothing to put back.
        ASSERT_TRUE(base.Create(procs, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        base.Close();
        // Remembered before it is overwritten; the destructor restores this value.
        procsFromDatabasePaths = ProcQueryMan().UseDatabasePaths;
        ProcQueryMan().UseDatabasePaths = false;
        ProcQueryMan().DatFiles = QStringList{procs + QStringLiteral("=0")};
        RegisterBatchWindows();
        batchLent = true;
    }
    // The form opened as a menu opens it: a window of its own, active.
    TTfWndForm* Open(const QString& alias)
    {
        const TTfItemPtr item = Form(alias, "GOODS");
        // The fourth argument is false for a window beside the main one; the test with modal
        // windows passes true to get a modal form.
        EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        auto* w = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        EXPECT_NE(w, nullptr);
        if (w) {
            // Kept as a QPointer, which turns null when the form is destroyed. The tests recognise
            // a form that closed for good by that.
            opened << w;
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w, 30000));
        }
        // May be null after a failed opening, so callers check the result before typing into the
        // form.
        return w;
    }
    // Asks the database directly and not the form's data set, so it sees only what was really
    // saved.
    QString ServerName(int id)
    {
        return Db.Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = %1").arg(id)).toString();
    }
    // A window deleted with deleteLater waits for a DeferredDelete event, which processEvents
    // alone does not deliver here. Sending those events explicitly lets the checks for null
    // pointers follow at once.
    static void Gone()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Registered as a member because the tests here make their own main window, whose menus need
    // the commands beforehand.
    TRegistrations mainCommands = MainFormCommands();
    // No parameter set: no close question, the windows' own colours.
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    QList<QPointer<TTfWndForm>> opened;
    bool batchLent = false;
    bool procsFromDatabasePaths = true;
};

// The windows asked to close, in order: each window's title as its close
// event reaches it.
class TCloseLog : public QObject {
public:
    // A filter on the application sees an event before its receiver does. A title is therefore
    // logged when the window is asked to close, even if it then refuses.
    TCloseLog() { qApp->installEventFilter(this); }
    ~TCloseLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Child widgets are left out by isWindow. The kind of the object is tested first, since
        // only then is the cast to QWidget valid.
        if (event->type() == QEvent::Close && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            Titles << static_cast<QWidget*>(object)->windowTitle();
        // Nothing is swallowed: the close event goes on to its window as without the log.
        return false;
    }
    QStringList Titles;
};

}  // namespace

// The program ends with its main window: the table forms beside it close
// first, each through its own close query, so that what their cell editors
// hold typed is saved; a form that cannot save keeps itself and the program
// open.
TEST_F(MainFormWithTableForms, TheProgramsEndClosesTheFormsWithWhatTheyHoldTyped)
{
    {
        // The block destroys this main window before the second half of the test makes another.
        TMainForm main;
        main.show();
        TTfWndForm* first = Open("F1");
        TTfWndForm* second = Open("F2");
        ASSERT_TRUE(first && second);
        // Appended to the cell's text in row 0, the row with ID 1: "Болт" becomes "Болт М6".
        // Nothing here posts the row, so only the closing can bring it to the server.
        TypeAtEnd(first, 0, "NAME", QStringLiteral(" М6"));
        TypeAtEnd(second, 2, "NAME", QStringLiteral(" тест1"));
        // The cell editor is still open, so the second form's text has not left the editor when
        // the program is told to end.
        ASSERT_NE(second->Grid()->InplaceEditor(), nullptr);
        SaveScreenshot(second, "mainform_end_with_a_cell_typed");
        SaveScreenScreenshot("mainform_end_with_a_cell_typed_screen");
        EXPECT_TRUE(main.close());
        EXPECT_FALSE(main.isVisible());
        // Needed before the null checks, since the closed forms may only be marked for deletion at
        // this point.
        Gone();
        EXPECT_TRUE(opened[0].isNull() && opened[1].isNull()) << "the forms closed with the program";
        EXPECT_EQ(ServerName(1), "Болт М6") << boxes.join("\n").toStdString();
        EXPECT_EQ(ServerName(15), "Шайба тест1") << boxes.join("\n").toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    }
    // From here on the first place of the list belongs to the form opened next.
    opened.clear();

    TMainForm main;
    main.show();
    TTfWndForm* w = Open("F1");
    ASSERT_TRUE(w);
    // The cell holds 2, so the text becomes "2-", which an integer field cannot take.
    TypeAtEnd(w, 2, "GRP", QStringLiteral("-"));
    EXPECT_FALSE(main.close());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("Поле \"Группа\": '2-' не является целым числом.")) << boxes[0].toStdString();
    EXPECT_TRUE(main.isVisible()) << "the program stays";
    EXPECT_TRUE(w->isVisible());
    SaveScreenScreenshot("mainform_end_refused_the_program_stays");
    // The row is still being edited and the server still holds 2: the refused close neither saved
    // nor dropped the input.
    EXPECT_EQ(w->DataSet()->State(), dsEdit);
    EXPECT_EQ(Db.Scalar("SELECT GRP FROM GOODS WHERE ID = 15").toInt(), 2);
    // Drops the unacceptable value; otherwise the close below would be refused again.
    UndoTheRow(w);
    boxes.clear();
    EXPECT_TRUE(main.close());
    Gone();
    EXPECT_TRUE(opened[0].isNull());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// The program's end while modal windows stand over the main window (the
// batch, its settings dialog over it, maybe more): they are asked first, top
// down, each through its own close query, then the table forms, and what a
// cell holds typed is saved. A modal window that refuses (a modal form
// holding a value its field refuses) stays in front with everything below
// it; so does a question, which waits for the user's own answer.
TEST_F(MainFormWithTableForms, TheProgramsEndAsksTheModalWindowsFirstTopDown)
{
    // Must come before ShowBatchOperations is called below, because it registers the window
    // service used there.
    LendTheBatch();
    // Only makes the item; the form itself is opened later from the settings dialog, where
    // FindItem looks it up.
    Form("F2", "GOODS");
    const QString mainTitle = QStringLiteral("ТАЛВЕК: Обновление. Версия 12.86.03.50 (02.04.2024).");
    enum TTop { Settings, RefusingForm, Question };
    // Asked is the order of the close events. The main window comes first because its own close
    // starts the round, then the modal windows from the top, then the table form. With F2 on top
    // the list stops at the form that refuses, and with a question on top no window under it is
    // asked.
    const struct {
        TTop Top;
        QStringList Asked;
    } cases[] = {
        {Settings, {mainTitle, "Настройки массовых операций", "Массовые операции", "Форма F1"}},
        {RefusingForm, {mainTitle, "Форма F2"}},
        {Question, {mainTitle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked.join(", ").toStdString());
        opened.clear();
        boxes.clear();
        // Only the case with the settings dialog on top lets the program end; the other two must
        // leave the windows standing.
        const bool ends = c.Top == Settings;
        TMainForm main;
        main.show();
        TTfWndForm* w = Open("F1");
        ASSERT_TRUE(w);
        TypeAtEnd(w, 0, "NAME", QStringLiteral(" М6"));
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000));
        // Made after the windows are ready, so it records the round of closing and nothing from
        // the preparation.
        TCloseLog log;
        bool ended = false;
        bool stayed = false;
        QStringList asked;
        // As the window manager's close of the main window comes.
        auto end = [&](QWidget* top) {
            // Runs inside the event loops of the modal windows. The results are kept in variables
            // and compared after those loops have ended.
            ended = main.close();
            // Copied at once, because the closes the test makes later would add their titles to
            // the log.
            asked = log.Titles;
            stayed = main.isVisible() && w->isVisible() && top->isVisible();
            EXPECT_EQ(QApplication::activeModalWidget(), ends ? nullptr : top);
        };
        // Each handler is set before the call that opens its window, as that call does not return
        // until the window has closed. The handlers nest in the order in which the windows stack
        // up.
        OnModal<TfmPack>([&](TfmPack* batch) {
            OnModal<TfmRestrReg>([&](TfmRestrReg* settings) {
                if (c.Top == Settings) {
                    end(settings);
                    // The batch window is already hidden here although the loop that runs it has
                    // not returned yet.
                    EXPECT_FALSE(batch->isVisible());
                } else if (c.Top == RefusingForm) {
                    OnModal<TTfWndForm>([&](TTfWndForm* form) {
                        TypeAtEnd(form, 2, "GRP", QStringLiteral("-"));
                        end(form);
                        EXPECT_TRUE(settings->isVisible() && batch->isVisible());
                        SaveScreenshot(form, "mainform_end_refused_by_a_modal_form");
                        // After the refusal the test must undo the value and close the form
                        // itself, or the modal OpenForm would never return.
                        UndoTheRow(form);
                        form->close();
                    });
                    EXPECT_TRUE(Man.OpenForm(settings, Man.FindItem("F2"), nullptr, true, TTfOpenCaller::Any));
                } else {
                    // The real box of the system's own questions.
                    TMessageBoxPresenterScope onScreen([](const TMessageBoxRequest& r) { return ShowWindowMessageBox(r); });
                    // The answer no is given only after the checks. ShowMessageBox returning IDNO
                    // then shows that it was this click, and not the close, that answered.
                    OnModal<QMessageBox>([&](QMessageBox* box) {
                        end(box);
                        EXPECT_TRUE(settings->isVisible() && batch->isVisible());
                        SaveScreenshot(box, "mainform_end_waits_for_a_question");
                        box->button(QMessageBox::No)->click();
                    });
                    EXPECT_EQ(ShowMessageBox(QStringLiteral("Прервать проверку?"), QString(), MB_YESNO | MB_ICONQUESTION),
                              IDNO);
                }
                // Already closed when the program ended; in the other cases it is still open and
                // has to be dismissed for the batch window to get control back.
                if (settings->isVisible())
                    settings->reject();
            });
            // Opens the settings dialog and returns once that dialog is closed, so the next check
            // sees the state left by the whole inner part.
            QTest::mouseClick(batch->buRestrReg, Qt::LeftButton);
            if (batch->isVisible())
                batch->reject();
        });
        // Returns after the modal windows above have closed; what follows checks the outcome from
        // outside their loops.
        TService<IBatchOperationsWindow>::Get().ShowBatchOperations();
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(ended, ends);
        EXPECT_EQ(stayed, !ends);
        if (c.Top == RefusingForm) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].endsWith("Поле \"Группа\": '2-' не является целым числом.")) << boxes[0].toStdString();
            boxes.clear();
        }
        if (!ends) {
            // The table form was not reached in these cases, so its typed text still waits. With
            // the modal windows gone, the second close saves it and ends the program.
            ASSERT_FALSE(opened[0].isNull());
            EXPECT_EQ(w->DataSet()->State(), dsEdit) << "what was typed is still there";
            EXPECT_TRUE(main.close()) << "the next close ends the program";
        }
        EXPECT_FALSE(main.isVisible());
        Gone();
        EXPECT_TRUE(opened[0].isNull()) << "the form closed with the program";
        EXPECT_EQ(ServerName(1), "Болт М6");
        EXPECT_EQ(Db.Scalar("SELECT GRP FROM GOODS WHERE ID = 15").toInt(), 2);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        // Puts the name back for the next pass, which appends the same text; otherwise it would
        // read "Болт М6 М6".
        Db.Exec("UPDATE GOODS SET NAME = 'Болт' WHERE ID = 1");
    }
}

namespace {

// The window manager's close button in the window's title bar, clicked
// with the pointer as the user clicks it (the rightmost button of the
// manager's title bar).
void ClickTheTitleBarClose(QWidget* window)
{
    // The frame includes the window manager's title bar, so the difference of the two tops is its
    // height. With a frame top of 40, a content top of 64 and a right edge of 1254 the height is
    // 24, and the click goes to x 1254 - 12 - 1 = 1241 and y 40 + 12 = 52, the middle of a square
    // button at the right end.
    const QRect frame = window->frameGeometry();
    const int title = window->geometry().top() - frame.top();
    const QPoint at(frame.right() - title / 2 - 1, frame.top() + title / 2);
    // Waits for xdotool to finish, but the program gets the click only when its event loop runs
    // again.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

}  // namespace

// The user's close of the main window from its title bar while the batch
// and its settings dialog run over it: Qt drops the window manager's
// request for a window a modal one blocks before the program sees it. One
// close ends the program, the modal windows asked first. A question over
// them is not answered for the user: it stays in front, and the program
// with it.
TEST_F(MainFormWithTableForms, UnderAWindowManagerOneCloseOfTheMainWindowEndsTheProgramOverTheBatch)
{
    // Calling close() on the window would bypass the title bar, and with it the path under test,
    // so the test is skipped where no real click can be made.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    LendTheBatch();
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question ? "a question on top" : "the settings on top");
        opened.clear();
        TMainForm main;
        // The title bar beside the dialogs, which stand in the screen's middle.
        main.move(480, 40);
        main.show();
        TTfWndForm* w = Open("F1");
        ASSERT_TRUE(w);
        // The main window starts at 40 and is 431 high, ending near 471 plus its title bar. At 520
        // the form lies below it and covers neither the title bar nor its button.
        w->setGeometry(20, 520, 600, 300);
        TypeAtEnd(w, 0, "NAME", QStringLiteral(" М6"));
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000));
        // Questions appear as real windows here, so that one can stand on top and hold the
        // keyboard.
        TMessageBoxPresenterScope onScreen([](const TMessageBoxRequest& r) { return ShowWindowMessageBox(r); });
        bool clicked = false;
        bool stayed = false;
        OnModal<TfmPack>([&](TfmPack* batch) {
            OnModal<TfmRestrReg>([&](TfmRestrReg* settings) {
                // The click is aimed at the screen, so the dialog must really be there first;
                // otherwise the main window would not yet be seen as blocked.
                EXPECT_TRUE(QTest::qWaitForWindowExposed(settings, 30000));
                if (!question) {
                    SaveScreenScreenshot(QStringLiteral("mainform_end_over_the_batch_before"));
                    ClickTheTitleBarClose(&main);
                    clicked = true;
                    // Left over when the close is lost: the test goes on as
                    // the user would, closing it (long after any machine
                    // would have delivered the close).
                    QTimer::singleShot(30000, settings, [settings] { settings->reject(); });
                    // Leaving the handler lets the dialog's event loop run on, and only there can
                    // the clicked close arrive.
                    return;
                }
                OnModal<QMessageBox>([&](QMessageBox* box) {
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(box, 30000));
                    ClickTheTitleBarClose(&main);
                    clicked = true;
                    // The second after the click gives the close time to arrive and do its work
                    // before the windows are looked at. The pointers are copied because the
                    // handler has returned by then, and the timer is tied to the box, so it does
                    // not fire once the box is destroyed.
                    QTimer::singleShot(1000, box, [&, box, settings, batch] {
                        stayed = box->isVisible() && settings->isVisible() && batch->isVisible() &&
                                 main.isVisible() && QApplication::activeWindow() == box;
                        SaveScreenScreenshot(QStringLiteral("mainform_end_waits_for_a_question"));
                        box->button(QMessageBox::No)->click();
                    });
                });
                EXPECT_EQ(ShowMessageBox(QStringLiteral("Прервать проверку?"), QString(), MB_YESNO | MB_ICONQUESTION),
                          IDNO);
                // Reached after the question has been answered: the program is still open, so the
                // test closes the dialog to let the batch window go on.
                settings->reject();
            });
            QTest::mouseClick(batch->buRestrReg, Qt::LeftButton);
            if (batch->isVisible())
                batch->reject();
        });
        TService<IBatchOperationsWindow>::Get().ShowBatchOperations();
        // Shows that the handlers really ran. Had the dialogs never opened, the checks below would
        // say nothing about the title bar.
        ASSERT_TRUE(clicked);
        if (question) {
            EXPECT_TRUE(stayed) << "the question stays in front, the program with it";
            // The earlier close was held off by the question and is not carried out later, so the
            // program needs this new one to end.
            EXPECT_TRUE(main.close());
        } else {
            SaveScreenScreenshot(QStringLiteral("mainform_end_over_the_batch_after"));
        }
        EXPECT_FALSE(main.isVisible()) << "one close ends the program";
        Gone();
        EXPECT_TRUE(opened[0].isNull()) << "the form closed with the program";
        EXPECT_EQ(ServerName(1), "Болт М6") << boxes.join("\n").toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        // Restores the name for the second pass, which types the same ending again.
        Db.Exec("UPDATE GOODS SET NAME = 'Болт' WHERE ID = 1");
    }
}
