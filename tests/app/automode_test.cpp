/*
 * Checks the automatic upgrade from the command line to the start of a master. The arguments are
 * "-a", the new file and the installed file; the run checks both paths, compares the type codes
 * and passes the two paths to the master of that type. In the fixture the masters are replaced by
 * entries that write a line into a list, so a test compares that list with the message boxes
 * shown. The AutoModeProgram tests run the built program as a process of its own, with and without
 * a display, and the self-test also directly.
 */
#include "workbench/WorkbenchTestSupport.h"
#include "FileHashes.h"

#include "LandedKinds.h"

#include "app/AutoMode.h"
#include "app/Program.h"
#include "workbench/ToolServices.h"

#include "commonwin/FAskChoice.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

namespace {

// Runs the mode inside the test process. A started master leaves one line in started, and a
// refused run leaves that list empty and a box behind.
class AutoModeTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The outer function is asked for an entry per kind; the inner one is what a master's
        // start calls, adding for example "Tbl", the new path and the installed path.
        kinds = RegisterLandedKinds([this](MasterKind k) {
            return [this, k](const QString& n, const QString& i) {
                started << QStringLiteral("%1 %2 %3").arg(MasterSectionTable().at(k), n, i);
            };
        });
        MakeSettings();
    }
    void TearDown() override
    {
        // The registered entries hold a pointer to this fixture, so they are withdrawn before the
        // rest is taken down.
        kinds.clear();
        AppTest::TearDown();
    }
    QStringList started;
    TKindRegistrations kinds;
};

// "-a" counts only as the first argument and "-t" only as the second, both in lower case and apart
// from each other: {"-A", "-t"} is a self-test without being automatic, and "-a" after a file name
// means nothing.
TEST(AutoModeArguments, ModesFollowTheFirstTwoArgumentsExactly)
{
    struct {
        QStringList args;
        bool automatic, selfTest;
    } const cases[] = {
        {{}, false, false},
        {{"-a"}, true, false},
        {{"-A", "-t"}, false, true},
        {{"-a", "-t"}, true, true},
        {{"-a", "-T"}, true, false},
        {{"x.dat", "-a"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAutomaticMode(c.args), c.automatic) << c.args.join(' ').toStdString();
        EXPECT_EQ(IsSelfTestMode(c.args), c.selfTest) << c.args.join(' ').toStdString();
    }
}

TEST_F(AutoModeTest, BadArgumentsAreReportedAndStartNothing)
{
    // A sound file, so that in the cases with two paths the other argument alone is at fault.
    const QString dat = MakeDat("new.dat", "TB", 86);
    // A file that is not there, or is a folder, is refused with the error's
    // icon; the wrong count of arguments is told plainly.
    struct {
        QStringList args;
        const char* message;  // %A: the path argument named in it
        quint16 icon;
    } const cases[] = {
        {{"-a"}, "Должно быть указано два dat-файла.", 0},
        {{"-a", dat}, "Должно быть указано два dat-файла.", 0},
        {{"-a", " ", dat}, "Не найден файл новой версии.", MB_ICONHAND},
        {{"-a", Path("none.dat"), dat}, "Не найден файл новой версии\n%A", MB_ICONHAND},
        {{"-a", dat, Path("none.DAT")}, "Не найден файл обновляемой версии\n%A", MB_ICONHAND},
        {{"-a", dat, Path("missing/inst.cfg")}, "Не найден файл обновляемой версии\n%A", MB_ICONHAND},
        {{"-a", Path("folder.dat"), dat}, "Вместо файла новой версии указана папка\n%A", MB_ICONHAND},
        {{"-a", dat, Path("folder.dat")}, "Вместо файла обновляемой версии указана папка\n%A", MB_ICONHAND},
        {{"-a", dat, Path("folder.cfg")}, "Вместо файла обновляемой версии указана папка\n%A", MB_ICONHAND},
    };
    // Folders that bear the names of files: the paths exist, and the run has to tell a folder from
    // a file.
    QDir().mkpath(Path("folder.dat"));
    QDir().mkpath(Path("folder.cfg"));
    // Taken after every file and folder of the test is in place, so a later difference can only
    // come from a run.
    const auto files = FileHashes(dir.path());
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_FALSE(RunAutomaticMode(c.args)) << "a refused run fails";
        EXPECT_EQ(FileHashes(dir.path()), files) << "a refusal changes no file";
        // Picks the path that should replace %A: the third argument when the message speaks of the
        // installed version, otherwise the second. With only "-a" there is no path, and texts
        // without %A are left as they are.
        const QString named = c.args.size() > 2 && QString::fromUtf8(c.message).contains("обновляемой") ? c.args[2]
                              : c.args.size() > 1                                                      ? c.args[1]
                                                                                                       : QString();
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.message).replace("%A", named)});
        // The mask keeps the icon bits of the message box flags; 0 means a box without an icon.
        // The size is tested first so that a missing box does not end in a bad index.
        if (boxes.size() == 1)
            EXPECT_EQ(boxes[0].flags & 0xF0, c.icon) << c.message;
    }
    EXPECT_TRUE(started.isEmpty());
    // Even a refused run leaves the settings file to itself.
    EXPECT_FALSE(SaveDialogSettings());
}

// The two codes must agree exactly, letter case included, before a master is looked up: "TB" with
// "tb" is refused, though "tb" in both files finds the same master as "TB". Equal codes without a
// master, such as "CO", get a different message.
TEST_F(AutoModeTest, TheNewFilesTypeCodeChoosesTheMaster)
{
    struct {
        const char* newType;
        const char* installedType;
        const char* master;  // section of the master started, none for a refusal
    } const cases[] = {
        {"TB", "TB", "Tbl"}, {"tb", "tb", "Tbl"}, {"TF", "TF", "Tf"}, {"ME", "ME", "Menu"},
        {"TT", "TT", "Tt"},  {"RE", "RE", "Rep"}, {"QR", "QR", "Qry"}, {"BP", "BP", "BP"},
        {"SC", "SC", "Scr"}, {"PR", "PR", "Prn"}, {"RO", "RO", "RO"},  {"CO", "CO", nullptr},
        {"", "", nullptr},   {"TB", "TF", nullptr}, {"TB", "tb", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.newType) + "/" + c.installedType);
        started.clear();
        boxes.clear();
        // The names are the same in every round, so each case writes its own codes over the
        // previous files.
        const QString n = MakeDat("n.dat", QString::fromLatin1(c.newType), 86);
        const QString i = MakeDat("i.dat", QString::fromLatin1(c.installedType), 86);
        EXPECT_EQ(RunAutomaticMode({"-a", n, i}), c.master != nullptr) << "a script sees a refused run";
        if (c.master) {
            EXPECT_EQ(started, QStringList{QStringLiteral("%1 %2 %3").arg(QLatin1String(c.master), n, i)});
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(boxes.size(), 1u) << "a refusal says why";
        }
        // Wrapped in QByteArray to compare the text, since the bare pointers would compare
        // addresses.
        if (QByteArray(c.newType) != QByteArray(c.installedType))
            EXPECT_EQ(Texts(), QStringList{"Не соответствуют типы файлов."});
        else if (!c.master)
            EXPECT_EQ(Texts(), QStringList{"Для файла " + n + " (тип \"" + QString::fromLatin1(c.newType) +
                                           "\") нет мастера обновления."});
    }
    EXPECT_TRUE(UpgradeSettings()->IsAutoMode);
}

// Answers the next choice window as the user would, once it is up.
void AnswerChoice(int index, QString* seen)
{
    // The choice window blocks its caller, so the answer is queued beforehand and runs in the
    // window's own event loop. If no such window is active yet, it queues itself again. The string
    // behind seen must live until then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<TFAskChoice*>(QApplication::activeModalWidget());
        if (!dialog) {
            AnswerChoice(index, seen);
            return;
        }
        *seen = dialog->windowTitle() + "|" + dialog->AskGroup->title() + "|" + dialog->Alternatives().join(",");
        // A negative index stands for the user cancelling.
        if (index < 0) {
            dialog->CancelButton->click();
            return;
        }
        dialog->Radio(index)->click();
        dialog->OkButton->click();
    });
}

// For type "EM" the code alone does not decide, so the user is asked: answer 0 starts BMOM, 1
// starts EMOM, and cancelling starts nothing.
TEST_F(AutoModeTest, CommonPlacesAskWhichArray)
{
    const QString n = MakeDat("n.dat", "EM", 86);
    const QString i = MakeDat("i.dat", "EM", 86);
    const struct {
        int answer;
        QStringList started;
    } cases[] = {
        {0, {"BMOM " + n + " " + i}},
        {1, {"EMOM " + n + " " + i}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        started.clear();
        QString seen;
        // Has to come before the run, which does not return until the window is closed.
        AnswerChoice(c.answer, &seen);
        RunAutomaticMode({"-a", n, i});
        EXPECT_EQ(seen, "Массив общих мест| Обновлять |Базовый,Эталонный");
        EXPECT_EQ(started, c.started);
    }
}

// The installed path may be a .cfg instead of a data file. This one holds a line of text, so
// opening it as data would bring up a message; the master gets its path unchanged.
TEST_F(AutoModeTest, AnInstalledConfigurationFileIsNeitherTestedNorOpened)
{
    const QString n = MakeDat("n.dat", "TB", 86, 40);
    QFile cfg(Path("inst.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("[DATPATH]\n");
    // Closed before the run so that the text is on disk and not in the buffer.
    cfg.close();
    RunAutomaticMode({"-a", n, Path("inst.cfg")});
    EXPECT_EQ(started, QStringList{"Tbl " + n + " " + Path("inst.cfg")});
    EXPECT_TRUE(boxes.empty()) << Texts().join('|').toStdString();
    // The new file is still opened, which is how its priority of 40 arrives.
    EXPECT_EQ(UpgradeSettings()->NewPriority, 40);
}

TEST_F(AutoModeTest, AFileThatCannotBeOpenedGivesOneMessageAndStartsNothing)
{
    const QString good = MakeDat("good.dat", "TB", 86);
    QFile damaged(Path("damaged.dat"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(300, '\x5a'));
    damaged.close();
    // The damaged file is tried in both positions, since each path is opened separately and either
    // failure must stop the run after one message.
    for (const auto& [n, i] : {std::pair{good, damaged.fileName()}, std::pair{damaged.fileName(), good}}) {
        started.clear();
        boxes.clear();
        RunAutomaticMode({"-a", n, i});
        EXPECT_TRUE(started.isEmpty());
        ASSERT_EQ(boxes.size(), 1u) << Texts().join('|').toStdString();
        EXPECT_TRUE(Texts().first().startsWith("Не могу открыть файл")) << Texts().first().toStdString();
    }
}

// CurPriority is set to 7 beforehand so that an overwrite would show. The new file carries 50,
// which replaces NewPriority, while the installed file was made without a priority.
TEST_F(AutoModeTest, OwnPrioritiesAreReadWhereStored)
{
    UpgradeSettings()->CurPriority = 7;
    const QString n = MakeDat("n.dat", "TB", 86, 50);
    const QString i = MakeDat("i.dat", "TB", 86);
    RunAutomaticMode({"-a", n, i});
    EXPECT_EQ(UpgradeSettings()->NewPriority, 50);
    // No priority in the installed file: the member keeps its value.
    EXPECT_EQ(UpgradeSettings()->CurPriority, 7);
}

TEST(AutoModeProgram, SelfTestWritesPassedAndEndsWithoutAWindow)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TALVEK_UPGRADE_EXE), {"-a", "-t"});
    // Returns false after 30 seconds, so a program left waiting in a window fails here instead of
    // hanging the tests.
    ASSERT_TRUE(p.waitForFinished(30000)) << "the program did not end by itself";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("[ TEST ] PASSED\n")) << err.toStdString();
    EXPECT_FALSE(err.contains("FAILED"));
}

// Checks the order of the decisions: the self-test needs no display, errors in the files are
// reported before the missing display, and only a run with nothing else wrong ends with
// NoDisplayText. These other runs exit with 1.
TEST(AutoModeProgram, WithoutADisplayTheSelfTestRunsAndOtherRunsEndWithOneLine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed from the copied environment, so the test gives the same result on a machine that
    // does have a display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    const struct {
        QStringList args;
        int status;
        QByteArray err;
    } cases[] = {
        {{"-a", "-t"}, 0, "[ TEST ] PASSED\n"},
        {{}, 1, QByteArray(NoDisplayText)},
        // What is wrong with the files comes first, on standard error.
        {{"-a", "n.dat", "i.dat"}, 1, "Не найден файл новой версии\nn.dat\n"},
        {{"-a", "good.dat", "i.dat"}, 1, "Не найден файл обновляемой версии\ni.dat\n"},
        {{"-a", "good.dat", "Main.cfg"}, 1, "Не найден файл обновляемой версии\nMain.cfg\n"},
        {{"-a", "good.dat", "good.dat"}, 1, QByteArray(NoDisplayText)},
    };
    // Holds good.dat and nothing else, so "i.dat" and "Main.cfg" are reported as missing while
    // good.dat given twice passes the file checks.
    QTemporaryDir work;
    QFile good(work.filePath("good.dat"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.close();
    for (const auto& c : cases) {
        QProcess p;
        // The cases use bare names, which are resolved in this folder and come back in the
        // messages as they were given.
        p.setWorkingDirectory(work.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALVEK_UPGRADE_EXE), c.args);
        ASSERT_TRUE(p.waitForFinished(30000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString();
        // Compares the end of the output, so lines written before the expected text do not matter.
        EXPECT_TRUE(p.readAllStandardError().endsWith(c.err)) << c.args.join(' ').toStdString();
    }
}

TEST(AutoModeProgram, SelfTestOutput)
{
    ::testing::internal::CaptureStderr();
    // Called between the start of the capture and its reading, so the text compared below is
    // exactly what the self-test wrote.
    EXPECT_TRUE(RunSelfTest());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ TEST ] PASSED\n");
}

} // namespace
