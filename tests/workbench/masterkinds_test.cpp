/*
 * Checks the lookup tables for master kinds and the decisions taken on DAT files before an
 * upgrade: comparing type codes and versions, naming the configuration files, checking TBLMAN.DAT
 * and finding PRIORITY.DAT. The tests write DAT files with MakeDat, call the function, then
 * compare its result with the message boxes gathered in boxes, whose replies can be queued in
 * answers. ConfigurationTest puts a recorder in place of the path resolver service, so calls into
 * the resolver become strings that can be compared for content and order. Tests that use
 * UpgradeSettings() call MakeSettings first.
 */
#include "WorkbenchTestSupport.h"
#include "FileHashes.h"

#include "workbench/MasterKinds.h"
#include "workbench/ToolServices.h"
#include "commonwin/WaitBox.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>

namespace {

// The file code table and the section table agree for ordinary kinds and part ways for three: BMOM
// has path section EMOM but its own section BMOM, and BegAct and EndAct have path section Menu.
// The type code goes with the path section, so BMOM gives EM and BegAct gives ME.
TEST(MasterKinds, SectionsAndTypeCodesPerKind)
{
    struct {
        MasterKind kind;
        const char* pathSection;
        const char* ownSection;
        const char* typeCode;
    } const cases[] = {
        {Tbl, "Tbl", "Tbl", "TB"},    {Tf, "Tf", "Tf", "TF"},        {Menu, "Menu", "Menu", "ME"},
        {Tt, "Tt", "Tt", "TT"},       {EMOM, "EMOM", "EMOM", "EM"},  {BMOM, "EMOM", "BMOM", "EM"},
        {Rep, "Rep", "Rep", "RE"},    {Qry, "Qry", "Qry", "QR"},     {BP, "BP", "BP", "BP"},
        {Scr, "Scr", "Scr", "SC"},    {Prn, "Prn", "Prn", "PR"},     {Conf, "Conf", "Conf", "CO"},
        {BegAct, "Menu", "BegAct", "ME"}, {EndAct, "Menu", "EndAct", "ME"}, {RO, "RO", "RO", "RO"},
    };
    // The sizes are asserted first because both tables are indexed by the enum value below. The
    // two counts are separate: kinds such as LockOper and Tabtran are looked up here in the
    // section table alone.
    ASSERT_EQ(MasterFileCodeTable().size(), DatMasterKindCount);
    ASSERT_EQ(MasterSectionTable().size(), MasterKindCount);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownSection);
        EXPECT_EQ(MasterFileCodeTable().at(c.kind), QLatin1String(c.pathSection));
        EXPECT_EQ(MasterSectionTable().at(c.kind), QLatin1String(c.ownSection));
        EXPECT_EQ(MasterTypeCode(c.kind), QLatin1String(c.typeCode));
    }
    // The three lock masters share one section; table kinds have no type code.
    for (MasterKind k : {LockOper, LockObj, LockList})
        EXPECT_EQ(MasterSectionTable().at(k), QLatin1String("LockOper"));
    EXPECT_EQ(MasterSectionTable().at(Tabtran), QLatin1String("Tabtran"));
    EXPECT_TRUE(MasterTypeCode(Mirrors).isEmpty());
    // The default file name cannot be built from the section name: Scr has section Scr but file
    // Forms.dat.
    EXPECT_EQ(MasterDefaultDatFile(Scr), QLatin1String("Forms.dat"));
}

// One row of the version check: the header of the new file, the header of the installed one, the
// user's role and the expected outcome. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores. The bytes are narrowed to 8 bits when the
// file is written, so they must stay within 0 to 255. A null message means that no box may appear.
struct TVersionCase {
    const char* name;
    const char* newType;
    int newByte;
    const char* installedType;
    int installedByte;
    bool supervisor;
    bool accepted;
    // The message, with %N for the new path and %I for the installed path.
    const char* message;
};

class CheckDatVersionsTest : public AppTest, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(CheckDatVersionsTest, AcceptsOrNamesTheOffendingFile)
{
    const TVersionCase& c = GetParam();
    MakeSettings();
    UpgradeSettings()->IsSupervisor = c.supervisor;
    const QString newPath = MakeDat("new.dat", QString::fromLatin1(c.newType), std::uint8_t(c.newByte));
    const QString curPath = MakeDat("cur.dat", QString::fromLatin1(c.installedType), std::uint8_t(c.installedByte));

    PushWaitMessage(QStringLiteral("Подготовка к обновлению..."));
    std::uint8_t curVersion = 0, newVersion = 0;
    // The installed path comes before the new one, the reverse of the order in TVersionCase.
    EXPECT_EQ(CheckDatVersions(curPath, newPath, Tbl, QStringLiteral("10.86"), curVersion, newVersion), c.accepted);
    // The new version must be filled in even when the files are refused: the lowerCase row returns
    // false and still expects 86.
    EXPECT_EQ(newVersion, c.newByte);
    if (c.message) {
        QString expected = QString::fromUtf8(c.message);
        expected.replace(QLatin1String("%N"), newPath).replace(QLatin1String("%I"), curPath);
        EXPECT_EQ(Texts(), QStringList{expected});
    } else {
        EXPECT_TRUE(boxes.empty()) << Texts().join('|').toStdString();
    }
    WaitMessage(QString(), WAIT_MESSAGE, true);
}

// The rows fix which complaint wins. With program version 10.86, a new file at 87 is refused, but
// if the installed one is at 88 the message names the installed file. New 85 over installed 84
// passes the program's limit and is still refused because 85 is greater than 84. An empty type
// code or a version of 0 in the new file is accepted. Supervisor rights lift the version checks,
// so 200 passes, but a wrong type code is refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckDatVersionsTest,
    ::testing::Values(
        TVersionCase{"same", "TB", 86, "TB", 86, false, true, nullptr},
        TVersionCase{"emptyCode", "", 86, "TB", 86, false, true, nullptr},
        TVersionCase{"lowerCase", "tb", 86, "TB", 86, false, false,
                     "Не могу открыть файл %N.\nТип файла новой версии не соответствует ожидаемому."},
        TVersionCase{"installedType", "TB", 86, "TF", 86, false, false,
                     "Не могу открыть файл %I.\nТип файла обновляемой версии не соответствует ожидаемому."},
        TVersionCase{"newTooNew", "TB", 87, "TB", 86, false, false,
                     "Версия файла %N (10.87)\nне соответствует версии программы (10.86).\n"},
        TVersionCase{"bothTooNew", "TB", 87, "TB", 88, false, false,
                     "Версия файла %I (10.88)\nне соответствует версии программы (10.86).\n"},
        TVersionCase{"newerThanInstalled", "TB", 85, "TB", 84, false, false,
                     "Номер версии нового файла\n\"%N\"( версия - 85)\nбольше номера версии обновляемого файла\n"
                     "\"%I\"( версия - 84).\nСравнение файлов в этом случае невозможно."},
        TVersionCase{"newUnset", "TB", 0, "TB", 84, false, true, nullptr},
        TVersionCase{"supervisorSkipsVersions", "TB", 200, "TB", 86, true, true, nullptr},
        TVersionCase{"supervisorKeepsTypes", "TF", 86, "TB", 86, true, false,
                     "Не могу открыть файл %N.\nТип файла новой версии не соответствует ожидаемому."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, CheckDatVersionsClosesTheWaitWindowOnATypeMismatch)
{
    MakeSettings();
    const QString newPath = MakeDat("new.dat", "TF", 86);
    const QString curPath = MakeDat("cur.dat", "TB", 86);
    PushWaitMessage(QStringLiteral("Подготовка к обновлению..."));
    // Two messages are stacked so that closing just the top one would leave the window up and fail
    // the last check.
    PushWaitMessage(QStringLiteral("Второй уровень"));
    ASSERT_TRUE(IsWaitWindowShown());
    std::uint8_t a = 0, b = 0;
    EXPECT_FALSE(CheckDatVersions(curPath, newPath, Tbl, QStringLiteral("10.86"), a, b));
    EXPECT_FALSE(IsWaitWindowShown());
}

TEST_F(AppTest, CheckDatVersionsRefusesAMissingFileThroughTheStore)
{
    MakeSettings();
    const QString curPath = MakeDat("cur.dat", "TB", 86);
    std::uint8_t a = 0, b = 0;
    EXPECT_FALSE(CheckDatVersions(curPath, Path("absent.dat"), Tbl, QStringLiteral("10.86"), a, b));
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start of the text is compared; the wording after it is left open.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Не могу открыть файл"))) << boxes[0].text.toStdString();
}

// Services of the DAT-path resolver and the logon component, recorded.
class ConfigurationTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TService<IDatPaths>::Register(&paths);
    }
    // The service holds a plain pointer to a member of this fixture, so it is withdrawn before the
    // fixture goes away. Otherwise later tests would reach a dead object, and the test that
    // expects EServiceMissing would find a resolver.
    void TearDown() override
    {
        TService<IDatPaths>::Register(nullptr);
        AppTest::TearDown();
    }
    QStringList calls;
    // The recorder's answer to RegisterDatFiles; set it to false to play a resolver that cannot
    // register.
    bool registerOk = true;
    // The path GetDatFile returns, whatever name and priority it is asked for.
    QString tblman;

    // Each recorded call appends one string, a short verb followed by its arguments, to the calls
    // list of the owning fixture. The expected strings in the tests depend on this exact format.
    struct TRecordedPaths : IDatPaths {
        ConfigurationTest& t;
        explicit TRecordedPaths(ConfigurationTest& test) : t(test) {}
        void FreeDatFilePaths() override { t.calls << "free"; }
        void CreateDatFilePaths(const QString& c) override { t.calls << "create " + c; }
        bool RegisterDatFiles(TTblMan*) override
        {
            t.calls << "register";
            return t.registerOk;
        }
        QString GetDatFile(const QString& n, int prio) override
        {
            t.calls << QString("get %1 %2").arg(n).arg(prio);
            return t.tblman;
        }
        void ReadPriorityFile(const QString& path, int& w, int& k, int& s) override
        {
            t.calls << "read " + path;
            // Fixed values that do not depend on the file's content, so a later "set 60 50 40"
            // shows that the numbers read were handed on unchanged.
            w = 60, k = 50, s = 40;
        }
        void SetPriorities(int w, int k, int s) override { t.calls << QString("set %1 %2 %3").arg(w).arg(k).arg(s); }
        void SetDatFolder(const QString& f) override { t.calls << "folder " + f; }
        void SetCfgFile(const QString& f) override { t.calls << "cfg " + f; }
        void SetDataFile(const QString& f) override
        {
            // Throws before anything is logged, so a caller that passes an empty data name on
            // instead of deriving one breaks its test.
            if (f.isEmpty())
                throw Exception(QStringLiteral("Имя .DAT файла не может быть пустым"));
            t.calls << "data " + f;
        }
        void SetPathFile(const QString& f) override { t.calls << "path " + f; }
        QList<TCfgDatFile> CollectCfgDatFiles() override { return {}; }
    } paths{*this};
};

TEST_F(ConfigurationTest, UseConfigurationFileSetsFolderAndFileNames)
{
    UseConfigurationFile(Path("inst.cfg"), QString());
    EXPECT_EQ(calls, (QStringList{"free", "folder " + dir.path() + "/", "cfg inst.cfg", "data inst.dat", "path inst.db"}));
    calls.clear();
    UseConfigurationFile(Path("inst.cfg"), QStringLiteral("menu2.dat"));
    // Skips the free, folder and cfg entries and compares the two names that depend on the second
    // argument.
    EXPECT_EQ(calls.mid(3), (QStringList{"data menu2.dat", "path menu2.db"}));
}

TEST_F(ConfigurationTest, CheckSystemDatFileReadsTheCatalogueVersion)
{
    MakeSettings();
    UpgradeSettings()->PathToConfigFile = Path("inst.cfg");
    tblman = MakeDat("TBLMAN.DAT", "TB", 86);
    std::uint8_t version = 0;
    EXPECT_TRUE(CheckSystemDatFile(&version));
    EXPECT_EQ(version, 86);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(calls.contains("create " + Path("inst.cfg")));
    EXPECT_TRUE(calls.contains("get TBLMAN.DAT 0"));
}

TEST_F(ConfigurationTest, CheckSystemDatFileRefusals)
{
    MakeSettings();
    UpgradeSettings()->PathToConfigFile = Path("inst.cfg");
    // A version byte of 0 counts as not set, and the check refuses it with its own message
    // although the type code TB is right.
    struct {
        const char* type;
        int version;
        const char* message;
    } const cases[] = {
        {"TB", 0, "Не задана версия файла %P."},
        {"TF", 86, "Не могу открыть файл %P.\nТип файла не соответствует ожидаемому."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        tblman = MakeDat("TBLMAN.DAT", c.type, std::uint8_t(c.version));
        EXPECT_FALSE(CheckSystemDatFile());
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.message).replace("%P", tblman)});
    }
    // The configuration setting itself: not set, or not a configuration.
    QDir().mkpath(Path("folder.cfg"));
    // A real DAT file under a .cfg name: the refusal must come from what the file is, since its
    // extension looks right.
    const QString datAsCfg = MakeDat("tblman.cfg", "TB", 86);
    const struct {
        QString config;
        QString message;
    } settings[] = {
        {"", "Перед запуском процедуры необходимо установить свойство \n'Путь к файлу конфигурации'\nв меню "
             "\\Сервис\\Конфигурация на вкладке 'Общие настройки'"},
        {Path("folder.cfg"), "Файл " + Path("folder.cfg") + " не является cfg-файлом: это папка.\nУкажите путь к "
                             "файлу конфигурации в меню \\Сервис\\Конфигурация на вкладке 'Общие настройки'."},
        {datAsCfg, "Файл " + datAsCfg + " не является cfg-файлом: это dat-файл.\nУкажите путь к файлу "
                   "конфигурации в меню \\Сервис\\Конфигурация на вкладке 'Общие настройки'."},
    };
    // Taken once the folder and the disguised DAT file exist, so each refusal below must leave the
    // whole test folder unchanged.
    const auto files = FileHashes(dir.path());
    for (const auto& c : settings) {
        boxes.clear();
        calls.clear();
        UpgradeSettings()->PathToConfigFile = c.config;
        EXPECT_FALSE(CheckSystemDatFile());
        EXPECT_EQ(FileHashes(dir.path()), files);
        EXPECT_EQ(Texts(), QStringList{c.message});
        EXPECT_TRUE(calls.isEmpty()) << "nothing is read from it";
    }
    UpgradeSettings()->PathToConfigFile = Path("inst.cfg");
    // A resolver that cannot register says why itself.
    boxes.clear();
    // tblman still names the TF file from the last row above. With no box shown, the check must
    // have stopped at the failed registration, before complaining about that type.
    registerOk = false;
    EXPECT_FALSE(CheckSystemDatFile());
    EXPECT_TRUE(boxes.empty());
}

// Runs on AppTest, which does not register the recorder. A missing resolver has to surface as an
// exception and not as a plain false.
TEST_F(AppTest, CheckSystemDatFileWithoutTheResolverSaysSo)
{
    MakeSettings();
    EXPECT_THROW(CheckSystemDatFile(), EServiceMissing);
}

TEST_F(ConfigurationTest, FindPriorityFileBesideTheInstalledVersion)
{
    MakeSettings();
    QDir(dir.path()).mkdir("inst");
    QDir(dir.path()).mkdir("work");
    MakeDat("inst/PRIORITY.DAT", QString(), 0);
    // The current folder is work, which has no PRIORITY.DAT, so the file can be found only through
    // the folder of the installed tblman.dat. The search must leave the current folder as it was.
    QDir::setCurrent(Path("work"));
    FindPriorityFile(Path("inst.cfg"), Tbl, QString(), 50, Path("inst/tblman.dat"));
    EXPECT_TRUE(calls.contains("read " + Path("inst/PRIORITY.DAT")));
    EXPECT_EQ(calls.last(), "set 60 50 40");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QDir::currentPath(), Path("work"));
}

TEST_F(ConfigurationTest, FindPriorityFileInTheCurrentFolderAsksFirst)
{
    MakeSettings();
    QDir(dir.path()).mkdir("inst");
    QDir(dir.path()).mkdir("work");
    MakeDat("work/PRIORITY.DAT", QString(), 0);
    QDir::setCurrent(Path("work"));
    const QString p1 = Path("inst/PRIORITY.DAT");
    const QString p2 = Path("work/PRIORITY.DAT");

    answers = {IDNO};
    // Declining the file found in the current folder aborts the operation with EAbort, and no
    // priorities are set.
    EXPECT_THROW(FindPriorityFile(QString(), Tbl, QString(), 50, Path("inst/tblman.dat")), EAbort);
    EXPECT_EQ(Texts(), QStringList{"Не найден файл " + p1 + "\n\nИспользовать файл " + p2 + "?"});
    // last() needs a non-empty list, so this also relies on the resolver having been called before
    // the question.
    EXPECT_FALSE(calls.last().startsWith("set"));
    EXPECT_EQ(QDir::currentPath(), Path("work"));

    answers = {IDYES};
    FindPriorityFile(QString(), Tbl, QString(), 50, Path("inst/tblman.dat"));
    EXPECT_TRUE(calls.contains("read " + p2));
    EXPECT_EQ(calls.last(), "set 60 50 40");
}

TEST_F(ConfigurationTest, FindPriorityFileNowhere)
{
    MakeSettings();
    QDir(dir.path()).mkdir("inst");
    QDir::setCurrent(dir.path());
    // Finding no file at all ends differently from a declined question: the message is shown and
    // the call returns normally, still without setting priorities.
    FindPriorityFile(QString(), Menu, QStringLiteral("admin2.dat"), 50, Path("inst/admin.dat"));
    EXPECT_EQ(Texts(), QStringList{"Не найден ни один из следующих файлов:\n" + Path("inst/PRIORITY.DAT") + "\n" +
                                   Path("PRIORITY.DAT") + "\n\nОбновление невозможно."});
    EXPECT_FALSE(calls.last().startsWith("set"));
    // The menu master passes its master file as the data name.
    EXPECT_TRUE(calls.contains("data admin2.dat"));

    // The administrator needs no priority file.
    boxes.clear();
    UpgradeSettings()->IsSupervisor = true;
    FindPriorityFile(QString(), Tbl, QString(), 45, Path("inst/tblman.dat"));
    // There is still no PRIORITY.DAT on disk. The priority passed in, 45, is used for the first
    // two values and the third becomes -1.
    EXPECT_EQ(calls.last(), "set 45 45 -1");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
