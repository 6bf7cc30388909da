// The facade and the DAT-name redirection: which file or store a base name
// reaches, whatever the working folder and the letter case on disk.
#include "FacadeTestUtil.h"

#include <QDir>
#include <QFile>

namespace {

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Changes the working folder for the scope.
class TCwd {
public:
    explicit TCwd(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~TCwd() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

class ConfigBaseFacadeTest : public FacadeFixture {};

TEST_F(ConfigBaseFacadeTest, RegisterReplacesRemovesAndLooksUpWhateverTheCase)
{
    RegisterDatFilePath("TBLMAN.DAT", "/a/");
    RegisterDatFilePath("MASOB.DAT", "/m/masob.dat");
    RegisterDatFilePath("tblman.dat", "/b/x.dat"); // same key: replaced in place
    EXPECT_EQ(GetDatFileRedirections(), QStringList({"tblman.dat|/b/x.dat", "MASOB.DAT|/m/masob.dat"}));
    EXPECT_EQ(LookupDatFilePath("TblMan.Dat"), "/b/x.dat");

    RegisterDatFilePath("", "/nowhere/");          // no name: nothing
    RegisterDatFilePath("FORMS.DAT", "");          // empty path for an unknown name: nothing
    RegisterDatFilePath("TBLMAN.DAT", "");         // empty path: removed
    EXPECT_EQ(GetDatFileRedirections(), QStringList({"MASOB.DAT|/m/masob.dat"}));
    EXPECT_EQ(LookupDatFilePath("TBLMAN.DAT"), "");
}

TEST_F(ConfigBaseFacadeTest, ResolvesEveryKindOfName)
{
    ASSERT_TRUE(QDir().mkpath(Path("Cfg/Dat")));
    Touch(Path("Cfg/Dat/tblman.dat"));
    Touch(Path("Cfg/Own.Dat"));
    const QString start = GetDefaultDatFolder();
    // The working folder moves; bare names stay in the folder of start-up.
    TCwd cwd(Folder());

    struct TCase {
        const char* Registered; // redirection of TBLMAN.DAT, or null
        QString Name;
        QString Expected;
    };
    const QString cfgWin = Folder() + "cfg\\DAT\\"; // spelled with backslashes and another case
    const TCase cases[] = {
        {nullptr, "TBLMAN.DAT", start + "TBLMAN.DAT"},
        {"folder", "TBLMAN.DAT", Path("Cfg/Dat/tblman.dat")},
        {"file", "TBLMAN.DAT", Path("Cfg/Own.Dat")},
        {"db", "TBLMAN.DAT", "~TALVEK:Main\\TBLMAN.DAT"},
        {"folder", Path("Cfg/Own.Dat"), Path("Cfg/Own.Dat")},       // a folder part: kept
        {"folder", Path("CFG/OWN.DAT"), Path("Cfg/Own.Dat")},       // found whatever the case
        {"folder", Path("Cfg/New.DAT"), Path("Cfg/New.DAT")},       // not there yet: kept
        {nullptr, "~TALVEK:Main\\TBLMAN.DAT", "~TALVEK:Main\\TBLMAN.DAT"},
        {nullptr, "~BARE", "~BARE"},                                // never turned into a file
    };
    for (const TCase& c : cases) {
        ClearDatFilePaths();
        if (c.Registered) {
            const QString kind = c.Registered;
            RegisterDatFilePath("TBLMAN.DAT", kind == "folder" ? cfgWin
                                              : kind == "file" ? Folder() + "CFG\\own.dat"
                                                               : QString("~TALVEK:Main\\TBLMAN.DAT"));
        }
        EXPECT_EQ(ResolveDatFileName(c.Name), c.Expected) << c.Name.toStdString() << " / "
                                                          << (c.Registered ? c.Registered : "-");
    }
}

TEST_F(ConfigBaseFacadeTest, OpensTheRedirectedFileAndForwardsOperations)
{
    ASSERT_TRUE(QDir().mkpath(Path("user")));
    RegisterDatFilePath("TBLMAN.DAT", Folder() + "USER\\");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create("TBLMAN.DAT", 256));
        base.SetVersion(86, "TB");
        const int coll = base.OpenPath(-1, "A\\B", true, true);
        ASSERT_GE(coll, 0);
        base.WriteString(coll, 1, QStringLiteral("Проводки"));
        base.CloseCollection(coll);
        base.Close();
        EXPECT_EQ(base.GetStore(), nullptr);
    }
    ASSERT_TRUE(QFile::exists(Path("user/TBLMAN.DAT")));

    TConfigBase base;
    {
        TCfgBaseOpen open(base, "tblman.dat", false, "TB");
        ASSERT_TRUE(open.IsOpen());
        const int coll = base.OpenPath(-1, "A\\B", true, false);
        QString text;
        EXPECT_TRUE(base.ReadString(coll, 1, text));
        EXPECT_EQ(text, QStringLiteral("Проводки"));
        base.CloseCollection(coll);
    }
    EXPECT_EQ(base.GetStore(), nullptr); // closed by the scope
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConfigBaseFacadeTest, RefusesWorkWithoutAStoreAndDatabaseNamesWithoutTheDatabaseStore)
{
    TConfigBase base;
    const QString noStore =
        "Перед началом работы с метаданными необходимо создать новое или открыть существующее хранилище метаданных";
    const std::function<void()> ops[] = {
        [&] { base.OpenPart(-1, "A", true); },
        [&] { int32_t v; base.ReadLong(1, 1, v); },
        [&] { base.WriteString(1, 1, "x"); },
        [&] { uint8_t v; QString t; base.GetVersion(v, t); },
        [&] { base.OpenPath(-1, "A\\B", false, true); },
        [&] { base.ClearPart(-1); },
    };
    for (const auto& op : ops) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const EConfigBase&) {
            ADD_FAILURE() << "must be the platform's exception, not EConfigBase";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), noStore);
        }
    }

    // A database-store name, given or redirected, is refused; no file of that name appears.
    TCwd cwd(Folder());
    RegisterDatFilePath("MENU.DAT", "~TALVEK:Main\\MENU.DAT");
    for (const QString name : {QString("~TALVEK:Main\\TBLMAN.DAT"), QString("MENU.DAT"), QString("~X")}) {
        EXPECT_THROW(base.Open(name, true, "TB", 0), EConfigBase) << name.toStdString();
        EXPECT_EQ(base.GetStore(), nullptr);
    }
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());

    // A registered maker serves them.
    struct TStores : IConfigBaseDBStores {
        int made = 0;
        std::unique_ptr<TCustomConfigBase> NewStore() override
        {
            ++made;
            return std::make_unique<TConfigBaseFile>();
        }
    } stores;
    TServiceScope<IConfigBaseDBStores> scope(&stores);
    EXPECT_FALSE(base.Open("MENU.DAT", false, "", 0));
    EXPECT_EQ(stores.made, 1);
}

TEST_F(ConfigBaseFacadeTest, FailedOpenReportsAndTheScopeStillCloses)
{
    TConfigBase base;
    {
        TCfgBaseOpen open(base, Path("TBLMAN.DAT"), true, "TB");
        EXPECT_FALSE(open);
        EXPECT_NE(base.GetStore(), nullptr); // a failed open keeps the store until closed
    }
    EXPECT_EQ(base.GetStore(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Не могу открыть файл с описаниями таблиц:\n"));
}
