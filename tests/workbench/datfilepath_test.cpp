// The DAT files of a ".cfg" configuration: Windows paths resolved on this
// machine whatever the letter case on disk, path stores read and written,
// registration with priorities, and the priority rules.
#include "../database/DatPathTestUtil.h"
#include "workbench/ToolServices.h"
#include "workbench/DatPathServices.h"

#include "database/ParadoxTable.h"

#include <QFileInfo>

#include <utility>

namespace {

// Exercises the path from a configuration file through its path stores to DAT file descriptions,
// registration and priorities. A fixture writes small files into a folder tree, points the shared
// logon settings at them, and the paths object built from those settings is then queried. That
// object and the settings are global, so tests that need a fresh state free or recreate the
// object, or reset the settings. Messages, the protocol of missing files and the catchers of
// registered files show what the code reported or passed on.
QString WinPath(const QString& native)
{
    return QStringLiteral("C:") + QString(native).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Each catcher is built on the list above it. Members are initialized in declaration order and
// destroyed in reverse, so the lists have to stay first: they then exist before the catchers and
// outlive them.
struct TCaught {
    QStringList Tbl, BP, Report, Query;
    TCatchFiles<TTblMan> TblCatch{Tbl};
    TCatchFiles<TBPMan> BPCatch{BP};
    TCatchFiles<TReportMan> ReportCatch{Report};
    TCatchQueryFiles QueryCatch{Query};
};

} // namespace

// --- descriptions ---------------------------------------------------------

TEST(DatFileDescTest, SetExpandsWindowsPathsOfEveryForm)
{
    // An ADMIN.DAT entry whose path names no file takes its file name from this setting; other
    // idents fall back to the ident itself.
    DatPathLogon().DataFile = QStringLiteral("menu.dat");
    struct Case {
        const char* ident;
        const char* path;
        const char* wantIdent;
        const char* wantFolder;
        const char* wantFile;
    } cases[] = {
        {"TBLMAN.DAT", "..\\SYS", "TBLMAN.DAT", "/SYS/", "TBLMAN.DAT"},
        {"tfman.dat", "C:\\Data\\Tf.dat", "TFMAN.DAT", "/Data/", "TF.DAT"},
        {"BP.dat", "C:\\SYS\\", "BP.DAT", "/SYS/", "BP.DAT"},
        {"QUERIES.DAT", "sub", "QUERIES.DAT", "/CFG/sub/", "QUERIES.DAT"},
        {"REPMAN.DAT", "", "REPMAN.DAT", "/CFG/", "REPMAN.DAT"},
        {"ADMIN.DAT", "", "ADMIN.DAT", "/CFG/", "MENU.DAT"},
        {"ADMIN.DAT", "..\\MNU\\", "ADMIN.DAT", "/MNU/", "MENU.DAT"},
        {"  roles.dat ", "..\\R\\Роли.dat", "ROLES.DAT", "/R/", "РОЛИ.DAT"},
    };
    // Relative paths start from C:\CFG\. So "..\SYS" becomes /SYS/, and as its last part is no DAT
    // name it counts as a folder, with the ident as file name. "C:\Data\Tf.dat" splits into /Data/
    // and TF.DAT. Idents are trimmed, and idents and file names go to upper case, Cyrillic
    // included, while folders keep their spelling.
    for (const Case& c : cases) {
        TDatFileDesc d;
        d.Set(QString::fromUtf8(c.ident), QString::fromUtf8(c.path), QStringLiteral("Мастер"), QStringLiteral("C:\\CFG\\"));
        EXPECT_EQ(d.Ident, QString::fromUtf8(c.wantIdent)) << c.path;
        EXPECT_EQ(d.Folder, QString::fromUtf8(c.wantFolder)) << c.path;
        EXPECT_EQ(d.FileName, QString::fromUtf8(c.wantFile)) << c.path;
        EXPECT_EQ(d.SourcePath, QString::fromUtf8(c.path));
        // -2 means that the priority has not been read yet; setting a path doesn't open the file.
        EXPECT_EQ(d.Priority, -2);
    }
    // This test has no fixture to restore the global settings, so it resets them itself; otherwise
    // menu.dat would leak into later tests.
    DatPathLogon() = TDatPathLogon();
}

TEST(DatFileDescTest, ListFindsByIdentAndChangesExtension)
{
    TDatFileDescList list;
    list.SourcePath = QStringLiteral("Files.db");
    list.FullPath = QStringLiteral("/x/Files.db");
    // The list stores its own copy and hands it back, so the description is filled in after it has
    // been added.
    list.AddCopy(TDatFileDesc())->Set(QStringLiteral("TBLMAN.DAT"), QStringLiteral("a.dat"), QString(), QStringLiteral("/x"));
    EXPECT_NE(list.FindByIdent(QStringLiteral("tblman.dat")), nullptr);
    EXPECT_EQ(list.FindByIdent(QStringLiteral("TFMAN.DAT")), nullptr);
    // The extension is given without a dot and replaces the old one in both the path as written
    // and the full path.
    list.ChangeExtension(QStringLiteral("INI"));
    EXPECT_EQ(list.SourcePath, QStringLiteral("Files.INI"));
    EXPECT_EQ(list.FullPath, QStringLiteral("/x/Files.INI"));
}

class DatFileDescPriorityTest : public DatPathFixture {};

// The cache belongs to the file name, not to the file's content. Naming the same file again, even
// in another letter case, keeps the 40 although the file now holds 45; only a different name
// causes a new read.
TEST_F(DatFileDescPriorityTest, PriorityReadOnceAndAgainAfterTheFileChanges)
{
    MakeDat("d/one.dat", "TB", 40);
    MakeDat("d/two.dat", "TB", 50);
    MakeDat("d/none.dat", "TB", -1);
    TDatFileDesc d;
    d.Set(QStringLiteral("TBLMAN.DAT"), Path("d/ONE.DAT"), QString());
    EXPECT_EQ(d.GetPriority(), 40);
    MakeDat("d/one.dat", "TB", 45);  // the cached value stays
    d.SetFile(QStringLiteral("one.dat"));
    EXPECT_EQ(d.GetPriority(), 40);
    d.SetFile(QStringLiteral("two.dat"));
    EXPECT_EQ(d.GetPriority(), 50);
    // A file made with priority -1 and a file that doesn't exist both read as 0, without an error.
    d.SetFile(QStringLiteral("none.dat"));
    EXPECT_EQ(d.GetPriority(), 0);
    d.SetFile(QStringLiteral("absent.dat"));
    EXPECT_EQ(d.GetPriority(), 0);
}

// --- a whole configuration ------------------------------------------------

class DatPathConfigurationTest : public DatPathFixture {
protected:
    // Held by pointer so that the catchers start only at the end of SetUp, once the files and
    // settings are in place.
    std::unique_ptr<TCaught> caught;

    void SetUp() override
    {
        DatPathFixture::SetUp();
        // On disk the names differ in letter case from what the files say.
        WriteText("Inst/cfg/Main.cfg", "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        // The three lines cover the forms a path can take: a folder alone, a relative file and an
        // absolute Windows path.
        WriteText("Inst/paths/sys.ini",
                  "[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\nBP.dat=Мастер процедур\r\nREPMAN.DAT=Мастер отчетов\r\n"
                  "[PATH]\r\nTBLMAN.DAT=..\\SYSDAT\r\nBP.dat=..\\SysDat\\Bp.dat\r\nREPMAN.DAT=" +
                      WinPath(Path("Inst/sysdat/REP.DAT")) + "\r\n");
        // TBLMAN.DAT is described a second time here, so the later store competes with the first.
        // QUERIES.DAT points into a folder that is not created, which gives the tests one missing
        // file.
        WriteText("Inst/cfg/user.ini",
                  "[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\nQUERIES.DAT=Мастер запросов\r\n"
                  "[PATH]\r\nTBLMAN.DAT=..\\USER\\TBLMAN.DAT\r\nQUERIES.DAT=..\\nowhere\\q.dat\r\n");
        // With the default priorities (system 40, working 50) the files fall at the system level,
        // at the working level, and, with 60 for rep.dat, above it.
        MakeDat("Inst/sysdat/tblman.dat", "TB", 40);
        MakeDat("Inst/sysdat/bp.dat", "BP", 40);
        MakeDat("Inst/sysdat/rep.dat", "RE", 60);
        MakeDat("Inst/user/TblMan.dat", "TB", 50);
        // Three times -1 leaves the values out, so the defaults apply.
        MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);

        SetDatFolder(Path("Inst/cfg/"));
        DatPathLogon().CfgFile = QStringLiteral("MAIN.CFG");
        caught = std::make_unique<TCaught>();
    }
};

TEST_F(DatPathConfigurationTest, ReadsStoresAndReportsWhatIsMissing)
{
    TDatFilePath* paths = GetDatFilePaths();
    // The first store, Sys.INI, has the ini extension, and that decides the kind of the whole
    // paths object.
    ASSERT_NE(dynamic_cast<TDatFileStorageIni*>(paths), nullptr);
    ASSERT_EQ(paths->PathFiles.size(), 2u);
    EXPECT_EQ(paths->PathFiles[0].List->GetCount(), 3);
    EXPECT_EQ(paths->PathFiles[1].List->GetCount(), 2);
    EXPECT_EQ(paths->PathFiles[0].List->At(0)->MasterName, QStringLiteral("Мастер таблиц"));

    // Three lines are the title, the heading and one entry, so QUERIES.DAT is the only file
    // reported. The entry shows the cleaned path with the file name in upper case and names the
    // first part that could not be found.
    ASSERT_EQ(missingProtocol.size(), 3) << missingProtocol.join("\n").toStdString();
    EXPECT_EQ(missingProtocol[0], QStringLiteral("Протокол проверки конфигурации"));
    EXPECT_EQ(missingProtocol[1], QStringLiteral("Не найдены файлы:"));
    EXPECT_TRUE(missingProtocol[2].startsWith(QDir::cleanPath(Path("Inst/nowhere")) + "/Q.DAT"));
    EXPECT_TRUE(missingProtocol[2].contains(QStringLiteral("Не найден файл или папка \"nowhere\"")));
    // A missing DAT file is a matter for the protocol; it must not raise a message as well.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // Found files come back as they are spelled on disk, not as the stores spell them, and the
    // missing one is left out.
    QStringList existing;
    paths->ListExistingFiles(existing);
    EXPECT_EQ(existing, QStringList({Path("Inst/sysdat/tblman.dat"), Path("Inst/sysdat/bp.dat"),
                                     Path("Inst/sysdat/rep.dat"), Path("Inst/user/TblMan.dat")}));
}

TEST_F(DatPathConfigurationTest, RegistersEveryKindByPriorityAndRedirectsBareNames)
{
    TDatFilePath* paths = GetDatFilePaths();
    ASSERT_TRUE(paths->RegisterDatFiles());

    EXPECT_EQ(caught->Tbl, QStringList({Path("Inst/sysdat/tblman.dat") + "=40", Path("Inst/user/TblMan.dat") + "=50"}));
    EXPECT_EQ(caught->BP, QStringList({Path("Inst/sysdat/bp.dat") + "=40"}));
    EXPECT_TRUE(caught->Report.isEmpty());  // priority 60 is above the working priority
    // The query file is passed on although it is missing: its priority reads as 0, which is not
    // above the working priority.
    EXPECT_EQ(caught->Query, QStringList({QDir::cleanPath(Path("Inst/nowhere")) + "/Q.DAT=0"}));

    // The bare name opens the file of the last store that describes it.
    EXPECT_EQ(LookupDatFilePath("TBLMAN.DAT"), Path("Inst/user/TblMan.dat"));
    // Redirection doesn't depend on registration: REPMAN.DAT was held back because of its
    // priority, yet its bare name still leads to the described file.
    EXPECT_EQ(LookupDatFilePath("REPMAN.DAT"), Path("Inst/sysdat/rep.dat"));
    TConfigBase base;
    // Opening by the bare name and reading 50 proves that the user file was opened, since the
    // system file holds 40.
    ASSERT_TRUE(base.OpenReadOnly(true, QStringLiteral("TBLMAN.DAT"), false, QString(), 0));
    uint8_t p = 0;
    EXPECT_TRUE(base.GetPriority(p));
    EXPECT_EQ(p, 50);
    base.Close();

    // Here the priority picks between the two stores that describe the same ident: 40 gives the
    // system file, while the user lookup gives the one with 50.
    EXPECT_EQ(paths->GetDatFile(QStringLiteral("tblman.dat"), 40), Path("Inst/sysdat/tblman.dat"));
    EXPECT_EQ(paths->GetUserDatFile(QStringLiteral("TBLMAN.DAT")), Path("Inst/user/TblMan.dat"));
    try {
        // No TBLMAN.DAT has priority 0, so the lookup throws instead of returning some other file.
        // The message shows the ident trimmed of its spaces.
        paths->GetDatFile(QStringLiteral(" TBLMAN.DAT "), 0);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не задан путь к dat-файлу TBLMAN.DAT с приоритетом 0"));
    }

    QStringList list;
    // The folder and the USER_ prefix are ignored, so this name lists the same files as plain
    // TBLMAN.DAT.
    paths->GetDatFileList(list, QStringLiteral("C:\\CFG\\USER_TBLMAN.DAT"));
    EXPECT_EQ(list, QStringList({Path("Inst/sysdat/tblman.dat") + "=40", Path("Inst/user/TblMan.dat") + "=50"}));
    list.clear();
    // The only REPMAN.DAT has priority 60, above the working 50, so the list stays empty just as
    // the registration did.
    paths->GetDatFileList(list, QStringLiteral("REPMAN.DAT"));
    EXPECT_TRUE(list.isEmpty());

    // This store holds files of priority 40, equal to the system priority, and that counts as
    // system.
    EXPECT_TRUE(paths->HasSystemFiles(paths->PathFiles[0].List->FullPath));
    EXPECT_TRUE(paths->HasSystemFiles(paths->PathFiles[1].List->FullPath));  // the missing file reads as 0
    // A store that the configuration doesn't name has no files, so the answer is false rather than
    // an error.
    EXPECT_FALSE(paths->HasSystemFiles(Path("Inst/cfg/other.ini")));
    EXPECT_FALSE(PrivateDir().isEmpty());
}

// The priorities have to be known before the first file is passed on; the empty catcher list at
// the end shows that nothing was registered halfway.
TEST_F(DatPathConfigurationTest, MissingPriorityFileStopsTheRegistration)
{
    QFile::remove(Path("prog/PRIORITY.DAT"));
    TDatFilePath* paths = GetDatFilePaths();
    try {
        paths->RegisterDatFiles();
        FAIL() << "no error";
    } catch (const EPriorityDatNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найден файл ") + Path("prog") + QStringLiteral("/PRIORITY.DAT.\n") +
                                   QStringLiteral("Работа программы не возможна"));
    }
    EXPECT_TRUE(caught->Tbl.isEmpty());
}

// The same failure reached through the service has to carry another text, because a tool can go on
// working without the DAT files while the program can't.
TEST_F(DatPathConfigurationTest, TheToolSaysWhatAMissingPriorityFileStops)
{
    QFile::remove(Path("prog/PRIORITY.DAT"));
    GetDatFilePaths();
    RegisterDatPathServices();
    try {
        TService<IDatPaths>::Get().RegisterDatFiles(nullptr);
        // Unlike FAIL, this doesn't return from the test, so the services are still released
        // below.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), PriorityMissingText(Path("prog") + QStringLiteral("/PRIORITY.DAT")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("Работа программы"))) << "the program goes on";
    }
    ReleaseDatPathServices();
}

TEST_F(DatPathConfigurationTest, AddedPathStoreIsWrittenRelativeInSystemForm)
{
    TDatFilePath* paths = GetDatFilePaths();
    TDatFileDescList* list = paths->AddPathFile(Path("Inst/paths/New.ini"));
    ASSERT_NE(list, nullptr);
    // The store takes the extension of the paths object's own kind, INI here, whatever the caller
    // wrote. That is also why new.db in the next check means this same store.
    EXPECT_EQ(list->FullPath, Path("Inst/paths/New.INI"));
    EXPECT_EQ(paths->AddPathFile(Path("Inst/PATHS/new.db")), list);  // same store, whatever the case
    // The new store gets the next free number, DB3, as a path relative to the configuration's
    // folder with backslashes: from Inst/cfg to Inst/paths is "..\paths". The two older lines keep
    // their spelling.
    const QString cfg = ReadText("Inst/cfg/Main.cfg");
    EXPECT_TRUE(cfg.contains("DB1=..\\PATHS\\Sys.INI")) << cfg.toStdString();
    EXPECT_TRUE(cfg.contains("DB2=User.ini")) << cfg.toStdString();
    EXPECT_TRUE(cfg.contains("DB3=..\\paths\\New.INI")) << cfg.toStdString();
}

TEST_F(DatPathConfigurationTest, VersionCheckSkipsMenuAndUnopenedFilesAndFailsOnOldFiles)
{
    TDatFilePath* paths = GetDatFilePaths();
    // The missing Q.DAT must not make the check fail, as there is no version to read from it.
    EXPECT_NO_THROW(paths->CheckFileVersions(QStringLiteral("10.86")));
    // The last argument is the minor version, so this file is 10.85, one below the 10.86 asked
    // for.
    MakeDat("Inst/sysdat/bp.dat", "BP", 40, 85);
    try {
        paths->CheckFileVersions(QStringLiteral("10.86"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message names the folder as the store spells it, SysDat, with the file name in upper
        // case, and not as it is on disk.
        EXPECT_EQ(e.Message(), QStringLiteral("Версия дат-файла '") + Path("Inst/SysDat/") + "BP.DAT" +
                                   QStringLiteral("' (10.85)\nменьше версии программы (10.86).\n") +
                                   QStringLiteral("Работа программы невозможна"));
    }
    // Made again with the default version, which passed above, but without a priority, so only the
    // priority can cause the error now.
    MakeDat("Inst/sysdat/bp.dat", "BP", -1);
    try {
        paths->CheckFileVersions(QStringLiteral("10.86"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("' не указан приоритет.\nРабота программы невозможна")));
    }
}

// --- store kinds and the configuration file --------------------------------

class StoreKindTest : public DatPathFixture {};

// Only a .db extension, in either letter case, gives the table kind, which is read-only. Another
// extension or none gives the ini kind, which can be written.
TEST_F(StoreKindTest, FirstStoreExtensionDecidesTheKind)
{
    const std::pair<const char*, bool> cases[] = {
        {"paths.db", true}, {"PATHS.DB", true}, {"paths.ini", false}, {"paths", false}, {"paths.txt", false}};
    SetDatFolder(Path("c/"));
    DatPathLogon().NoCfgFileRequired = true;
    for (const auto& [value, isDb] : cases) {
        WriteText("c/x.cfg", QStringLiteral("[DATPATH]\r\nDB1=") + value + "\r\n");
        // Replaces the global paths object, so each round sees only its own configuration. The
        // named stores don't exist, and the last check shows that this alone raises no message.
        CreateDatFilePaths(Path("c/x.cfg"));
        TDatFilePath* paths = GetDatFilePaths();
        EXPECT_EQ(dynamic_cast<TDatFileStorageDb*>(paths) != nullptr, isDb) << value;
        EXPECT_EQ(paths->IsReadOnly(), isDb) << value;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StoreKindTest, EmptySectionIsCompletedWithTheDefaultStore)
{
    SetDatFolder(Path("c/"));
    WriteText("c/x.cfg", "[DATPATH]\r\n[OTHER]\r\nA=1\r\n");
    DatPathLogon().CfgFile = QStringLiteral("x.cfg");
    TDatFilePath* paths = GetDatFilePaths();
    ASSERT_NE(dynamic_cast<TDatFileStorageDb*>(paths), nullptr);
    // The default is written back into the file, not just assumed in memory, and other sections
    // have to survive the rewrite.
    EXPECT_TRUE(ReadText("c/x.cfg").contains("DB1=Files.db"));
    EXPECT_TRUE(ReadText("c/x.cfg").contains("A=1"));
    ASSERT_EQ(paths->PathFiles.size(), 1u);
    // The store is still listed when its file is absent, but with no descriptions in it.
    EXPECT_EQ(paths->PathFiles[0].List->GetCount(), 0);
    EXPECT_TRUE(messages.isEmpty());  // a missing table store says nothing
    // With no DAT file described there is nothing to register, which is reported by false.
    EXPECT_FALSE(paths->RegisterDatFiles());
}

TEST_F(StoreKindTest, IniStoreKeepsItsBackupAndSkipsBlankIdents)
{
    SetDatFolder(Path("c/"));
    const QString store = Path("c/p.ini");
    WriteText("c/p.ini", "[NAME]\r\nOLD.DAT=x\r\n");
    // A link standing at the backup's name is replaced, the file it names
    // (in another folder) left as it was.
    WriteText("letters/letter.txt", "keep");
    ASSERT_TRUE(QFile::link(Path("letters/letter.txt"), Path("c/p.ini.bak")));
    TDatFileStorageIni ini;
    TDatFileDescList list;
    list.AddCopy(TDatFileDesc())->Set(QStringLiteral("TBLMAN.DAT"), QStringLiteral("..\\SYS\\"), QStringLiteral("Таблицы"),
                                      Path("c"));
    // An ident of blanks only is skipped on writing, so one of the two descriptions comes back
    // below.
    list.AddCopy(TDatFileDesc())->Set(QStringLiteral(" "), QStringLiteral("x.dat"), QString(), Path("c"));
    ini.WritePathStore(store, list);
    // The backup holds the content from before the write. Had the code written through the link,
    // letter.txt would hold it instead, and the backup would still be a link.
    EXPECT_EQ(ReadText("c/p.ini.bak"), QStringLiteral("[NAME]\r\nOLD.DAT=x\r\n"));
    EXPECT_FALSE(QFileInfo(Path("c/p.ini.bak")).isSymLink());
    EXPECT_EQ(ReadText("letters/letter.txt"), QStringLiteral("keep"));

    TDatFileDescList back;
    ini.ReadPathStore(store, back);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.At(0)->Ident, QStringLiteral("TBLMAN.DAT"));
    EXPECT_EQ(back.At(0)->SourcePath, QStringLiteral("..\\SYS\\"));
    EXPECT_EQ(back.At(0)->MasterName, QStringLiteral("Таблицы"));
    // The stored path stays as written, while the full path is worked out from the store's folder:
    // "..\SYS\" from c gives SYS, and the ident supplies the file name.
    EXPECT_EQ(back.At(0)->GetPath(), Path("SYS/TBLMAN.DAT"));

    // Kept to show that the backup moves on by one step: after the next write it has this content
    // and no longer the OLD.DAT line.
    const QString first = ReadText("c/p.ini");
    ini.WritePathStore(store, list);  // a second write replaces the backup
    EXPECT_EQ(ReadText("c/p.ini.bak"), first);

    // With no lines the store itself becomes the backup: an empty folder
    // standing at the backup's name gives way.
    ASSERT_TRUE(QFile::remove(Path("c/p.ini.bak")));
    ASSERT_TRUE(QDir().mkdir(Path("c/p.ini.bak")));
    TDatFileDescList empty;
    ini.WritePathStore(store, empty);
    EXPECT_FALSE(QFileInfo::exists(store));
    EXPECT_EQ(ReadText("c/p.ini.bak"), first);

    // Only the backup may remain; a temporary file left over from a write would show up in this
    // listing.
    EXPECT_EQ(QDir(Path("c")).entryList(QDir::Files), QStringList({"p.ini.bak"}));  // nothing half-written left

    // The [NAME] section decides which files a store describes. A line in [PATH] without a partner
    // there is ignored.
    TDatFileDescList onlyName;
    WriteText("c/q.ini", "[PATH]\r\nTBLMAN.DAT=x.dat\r\n");
    ini.ReadPathStore(Path("c/q.ini"), onlyName);
    EXPECT_EQ(onlyName.GetCount(), 0);
}

TEST_F(StoreKindTest, UnreadableConfigurationIsReportedAndAborts)
{
    SetDatFolder(Path("c/"));
    WriteText("c/x.cfg", "[DATPATH]\r\nDB1=p.db\r\n");
    // Plain text under a .db name makes the open fail, unlike an absent store, which says nothing.
    WriteText("c/p.db", "not a table");
    DatPathLogon().NoCfgFileRequired = true;
    CreateDatFilePaths(Path("c/x.cfg"));  // a store that cannot be read is shown; the rest stays
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка при считывании путей к дат-файлам:\nНе могу открыть таблицу ")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\nРабота программы невозможна")));
    // A failed open must not leave its passwords behind in the session.
    EXPECT_TRUE(ParadoxSessionPasswords().isEmpty());

    messages.clear();
    // The object is still usable after the failed read and is of the table kind, so both ways of
    // changing a store have to throw.
    TDatFilePath* paths = GetDatFilePaths();
    EXPECT_THROW(paths->AddPathFile(Path("c/other.db")), Exception);
    TDatFileDescList list;
    try {
        paths->WritePathStore(Path("c/p.db"), list);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Пути к dat-файлам доступны только для чтения"));
    }
}

// --- paths from the configuration -----------------------------------------

// A relative path of the configuration or of a path store may reach the
// configuration's neighbours, not leave the installation folder above it;
// absolute paths are the administrator's and taken as written; a DAT name
// is a bare file name.
class PathRuleTest : public DatPathFixture {
protected:
    // The order of the list is kept, so a comparison also shows at which line the reading stopped.
    QStringList Idents(const TDatFileDescList& list) const
    {
        QStringList out;
        for (const auto& d : list.Items)
            out << d->Ident;
        return out;
    }
    // Builds the whole message expected for a refused path. The path appears as it was written,
    // and the boundary is Inst, the parent of the configuration's folder.
    QString Refused(const QString& path) const
    {
        return QStringLiteral("Ошибка при считывании путей к дат-файлам:\nПуть '") + path +
               QStringLiteral("' ведет за пределы папки установки '") + Path("Inst") + "'";
    }
};

// The boundary is one level above the folder of the file being read, and it is checked both for
// store paths in the configuration and for DAT paths in a store.
TEST_F(PathRuleTest, RelativePathsStayInTheInstallationFolder)
{
    SetDatFolder(Path("Inst/cfg/"));
    DatPathLogon().NoCfgFileRequired = true;

    // A path store out of the installation.
    WriteText("Inst/cfg/a.cfg", "[DATPATH]\r\nDB1=Sys.ini\r\nDB2=..\\..\\Out\\s.ini\r\n");
    WriteText("Inst/cfg/Sys.ini", "[NAME]\r\nTBLMAN.DAT=x\r\n[PATH]\r\nTBLMAN.DAT=..\\SYSDAT\r\n");
    CreateDatFilePaths(Path("Inst/cfg/a.cfg"));
    EXPECT_EQ(messages, QStringList{Refused("..\\..\\Out\\s.ini")});
    EXPECT_EQ(GetDatFilePaths()->PathFiles.size(), 1u);

    // Lines of a store: neighbours and absolute paths pass; a path out of
    // the installation stops the store there.
    messages.clear();
    WriteText("Inst/cfg/b.cfg", "[DATPATH]\r\nDB1=..\\paths\\Sys.ini\r\n");
    // The third line climbs from Inst/paths past Inst and is refused. REPMAN.DAT after it is
    // harmless, yet it is not read either, while the two lines before the refused one are kept.
    WriteText("Inst/paths/Sys.ini",
              "[NAME]\r\nTBLMAN.DAT=x\r\nTFMAN.DAT=x\r\nBP.DAT=x\r\nREPMAN.DAT=x\r\n"
              "[PATH]\r\nTBLMAN.DAT=..\\SYSDAT\r\nTFMAN.DAT=C:\\Elsewhere\\Tf.dat\r\n"
              "BP.DAT=..\\..\\..\\etc\\bp.dat\r\nREPMAN.DAT=Rep.dat\r\n");
    CreateDatFilePaths(Path("Inst/cfg/b.cfg"));
    EXPECT_EQ(messages, QStringList{Refused("..\\..\\..\\etc\\bp.dat")});
    ASSERT_EQ(GetDatFilePaths()->PathFiles.size(), 1u);
    const TDatFileDescList& list = *GetDatFilePaths()->PathFiles[0].List;
    EXPECT_EQ(Idents(list), QStringList({"TBLMAN.DAT", "TFMAN.DAT"}));
    // No SYSDAT folder exists on disk here, so the path keeps the store's spelling.
    EXPECT_EQ(list.At(0)->GetPath(), Path("Inst/SYSDAT/TBLMAN.DAT"));
    EXPECT_EQ(list.At(1)->GetPath(), QStringLiteral("/Elsewhere/TF.DAT"));

    // A DAT name with a folder in it would lead anywhere.
    messages.clear();
    // The path itself is absolute and would pass; it is the backslash in the ident that gets the
    // line refused.
    WriteText("Inst/paths/Sys.ini", "[NAME]\r\n..\\EVIL.DAT=x\r\n[PATH]\r\n..\\EVIL.DAT=C:\\Data\\\r\n");
    CreateDatFilePaths(Path("Inst/cfg/b.cfg"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при считывании путей к дат-файлам:\n"
                                                   "Недопустимое имя dat-файла '..\\EVIL.DAT'")});

    // A store that the configuration places elsewhere by an absolute path
    // is the configuration of its own lines.
    messages.clear();
    // For this store the boundary is Other, the parent of its own folder set, so "..\dat\" is
    // allowed and leads to Other/dat. Measured against Inst it would be refused.
    WriteText("Other/set/Own.ini", "[NAME]\r\nTBLMAN.DAT=x\r\n[PATH]\r\nTBLMAN.DAT=..\\dat\\\r\n");
    WriteText("Inst/cfg/c.cfg", "[DATPATH]\r\nDB1=" + Path("Other/set/Own.ini") + "\r\n");
    CreateDatFilePaths(Path("Inst/cfg/c.cfg"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_EQ(GetDatFilePaths()->PathFiles.size(), 1u);
    EXPECT_EQ(GetDatFilePaths()->PathFiles[0].List->At(0)->GetPath(), Path("Other/dat/TBLMAN.DAT"));
}

// --- priorities -----------------------------------------------------------

class PriorityTest : public DatPathFixture {
protected:
    // The store has an empty [NAME] section, so no DAT file plays a part and only the priorities
    // are tested.
    void SetUp() override
    {
        DatPathFixture::SetUp();
        SetDatFolder(Path("c/"));
        WriteText("c/x.cfg", "[DATPATH]\r\nDB1=p.ini\r\n");
        WriteText("c/p.ini", "[NAME]\r\n");
        DatPathLogon().CfgFile = QStringLiteral("x.cfg");
    }
};

// A value of -1 means not given: working then becomes 50 and system 40. The writable priority is
// the own value if there is one, otherwise the working one, so {30, 45, -1} gives 45 and {30, 45,
// 35} gives 35.
TEST_F(PriorityTest, PriorityFileDefaultsAndValues)
{
    struct Case {
        int system, working, own;
        int wantWritable, wantWorking, wantSystem;
    } cases[] = {
        {-1, -1, -1, 50, 50, 40},
        {30, 45, -1, 45, 45, 30},
        {30, 45, 35, 35, 45, 30},
    };
    for (const Case& c : cases) {
        QFile::remove(Path("prog/PRIORITY.DAT"));
        MakePriorityFile("prog/PRIORITY.DAT", c.system, c.working, c.own);
        int w = 0, u = 0, s = 0;
        ReadPriorityFile(Path("prog/priority.dat"), w, u, s);
        EXPECT_EQ(w, c.wantWritable);
        EXPECT_EQ(u, c.wantWorking);
        EXPECT_EQ(s, c.wantSystem);
        // The paths object keeps the priorities it has read, so it is freed to make the next call
        // read the new file.
        FreeDatFilePaths();
        EXPECT_EQ(GetDatFilePaths()->GetWritablePriority(), c.wantWritable);
        EXPECT_EQ(GetReadOnlyThreshold(true), c.wantWritable);
    }
    // The variables start at 1 to show that the failed read does set them. They end at 255, 255
    // and 0, not at the usual defaults.
    int w = 1, u = 1, s = 1;
    EXPECT_THROW(ReadPriorityFile(Path("prog/none.dat"), w, u, s), EPriorityDatNotFound);
    EXPECT_EQ(std::make_tuple(w, u, s), std::make_tuple(255, 255, 0));
}

// With use off, the flag alone is the answer. With use on and no flag, a file is read-only up to
// the system priority: 40 is, 41 isn't. With the flag set, a file at the writable priority is
// read-only, 50 here or 60 when the caller sets it, while a lower one such as 41 is not.
TEST_F(PriorityTest, ReadOnlyFollowsThePriorities)
{
    MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);
    struct Case {
        bool set;  // priorities set to (60, 60, -1) by the caller
        bool use;
        bool flag;
        int priority;
        bool want;
    } cases[] = {
        {false, true, false, 40, true},  {false, true, false, 41, false}, {false, true, false, 50, false},
        {false, true, true, 50, true},   {false, true, true, 41, false},  {false, true, false, 0, true},
        {false, false, true, 10, true},  {false, false, false, 10, false}, {true, true, false, 0, false},
        {true, true, false, 60, false},  {true, true, true, 60, true},    {true, true, true, 40, false},
    };
    for (const Case& c : cases) {
        // Dropping the object also drops priorities set by the case before, so cases without the
        // set flag go back to the file's defaults.
        FreeDatFilePaths();
        if (c.set)
            GetDatFilePaths()->SetPriorities(60, 60, -1);
        EXPECT_EQ(IsReadOnlyByPriority(c.use, c.flag, c.priority), c.want)
            << c.set << " " << c.use << " " << c.flag << " " << c.priority;
    }
    // The store describes no BP.DAT, so the path passed in comes back unchanged.
    EXPECT_EQ(ChooseDatFile(QStringLiteral("BP.DAT"), QStringLiteral("/f/bp.dat")), QStringLiteral("/f/bp.dat"));
}

TEST_F(PriorityTest, NotLoadedWithoutPrioritiesOrWhenSet)
{
    // No "PRIORITY.DAT" at all.
    EXPECT_EQ(GetReadOnlyThreshold(false), 0);
    EXPECT_EQ(GetDatFilePaths()->UserPriority, -2);
    EXPECT_THROW(GetDatFilePaths()->GetUserPriority(), EPriorityDatNotFound);
    // Still unknown after that: every later use says so again, none goes on
    // with priorities nobody gave (system 0 would make every file writable).
    EXPECT_THROW(GetDatFilePaths()->GetUserPriority(), EPriorityDatNotFound);
    EXPECT_THROW(GetDatFilePaths()->GetSystemPriority(), EPriorityDatNotFound);
    EXPECT_THROW(GetDatFilePaths()->GetWritablePriority(), EPriorityDatNotFound);
    // This check depends on the priorities too, so it has to throw rather than answer from unknown
    // values.
    EXPECT_THROW(IsReadOnlyByPriority(true, false, 10), EPriorityDatNotFound);
    // Values given by the caller replace the file, so the getters stop throwing although it is
    // still missing. The order is writable, user, system; a system priority of -1 is a real value
    // here, not the -2 that means unread.
    GetDatFilePaths()->SetPriorities(7, 8, -1);
    EXPECT_EQ(GetDatFilePaths()->GetSystemPriority(), -1);
    EXPECT_EQ(GetDatFilePaths()->GetUserPriority(), 8);
    EXPECT_EQ(GetReadOnlyThreshold(true), 7);
}
