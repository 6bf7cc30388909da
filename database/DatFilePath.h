#pragma once
// The DAT files of an installation: a configuration file (".cfg") names in
// its section "DATPATH" the path stores that list the DAT files; the
// resolver reads them, hands every file to the catalogue of its kind with
// its priority, redirects the bare DAT names to the configured files, and
// answers which file serves a DAT name. Priorities come from "PRIORITY.DAT"
// or from the caller.
#include "common/Service.h"
#include "database/DatFileDesc.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

class TDatabase;
class TMenuAdmin;
class TTblMan;
class TTfMan;
class TReportMan;
class TFWMan;
class TPWMan;
class TTTypeMan;
class TRoleMan;
class TQueryMan;
class TBPMan;

// The folder for bare DAT names, with a trailing separator: the program's
// working folder at start, the configuration's folder after a switch.
// Start-up lends the program's; a test lends its own for a scope
// (TServiceScope).
struct TDatFolder {
    static QString ServiceName() { return QStringLiteral("Папка DAT-файлов"); }
    static constexpr bool Optional = true;

    TDatFolder();  // the working folder
    explicit TDatFolder(const QString& folder) : DatFolder(folder) {}
    QString DatFolder;
};
// The lent folder; the working folder when none is lent.
QString DatFolder();
// Changes the lent folder; EServiceMissing when none is lent.
void SetDatFolder(const QString& folder);

// What the logon component tells the resolver: the configuration file
// (relative to the DAT folder), the default path store, the menu DAT file,
// and whether a configuration file may be missing.
struct TDatPathLogon {
    QString CfgFile;
    QString PathFile = QStringLiteral("Files.db");
    QString DataFile;
    bool NoCfgFileRequired = false;
};
// The published one (the program's logon component), else the defaults.
TDatPathLogon& DatPathLogon();
// While set, loading a configuration changes nothing on disk: an empty path
// list gets the default store in memory only. The checks and choosers of
// paths set it; the logon and the paths window leave it clear.
bool SetDatPathsLoadOnly(bool on);
// Publishes a logon component's names; null puts the defaults back.
void PublishDatPathLogon(TDatPathLogon* logon);
// Sets the menu DAT file; an empty name is refused with the warning
// "Имя .DAT файла не может быть пустым" and the old name stays.
bool SetLogonDataFile(TDatPathLogon& logon, const QString& name);

// What the catalogue of one kind does with a DAT file handed to it. The
// catalogues are built after this folder; each lends its receiver at
// start-up. A kind without a receiver is not part of the build: its files
// are still redirected, just not handed over.
template <class T>
struct TDatCatalogueName;

template <class T>
class IDatCatalogue {
public:
    static QString ServiceName() { return TDatCatalogueName<T>::Text(); }
    virtual ~IDatCatalogue() = default;
    // The program's own catalogue of the kind.
    virtual T* Global() = 0;
    virtual void AddFile(T* catalogue, const QString& file, int priority) = 0;
};

#define TALVEK_DAT_CATALOGUE(T, text) \
    template <> \
    struct TDatCatalogueName<T> { \
        static QString Text() { return QStringLiteral(text); } \
    };
TALVEK_DAT_CATALOGUE(TMenuAdmin, "Каталог меню")        // sets the menu's main file
TALVEK_DAT_CATALOGUE(TTblMan, "Каталог таблиц")         // adds the file and makes it current
TALVEK_DAT_CATALOGUE(TTfMan, "Каталог табличных форм")
TALVEK_DAT_CATALOGUE(TReportMan, "Каталог отчетов")     // sets the main file
TALVEK_DAT_CATALOGUE(TFWMan, "Каталог экранных форм")
TALVEK_DAT_CATALOGUE(TPWMan, "Каталог печатных форм")
TALVEK_DAT_CATALOGUE(TTTypeMan, "Каталог типов таблиц")
TALVEK_DAT_CATALOGUE(TRoleMan, "Каталог ролей")         // takes the file (no priority) and reloads
TALVEK_DAT_CATALOGUE(TQueryMan, "Каталог запросов")
TALVEK_DAT_CATALOGUE(TBPMan, "Каталог бизнес-процедур")
#undef TALVEK_DAT_CATALOGUE

// The menu catalogue also tells its main file's name.
class IMenuCatalogue : public IDatCatalogue<TMenuAdmin> {
public:
    virtual QString MenuFileName(TMenuAdmin* catalogue) = 0;
};
// The query catalogue names its main file ("queries.dat" when empty) and
// takes the folder of bare query file names.
class IQueryCatalogue : public IDatCatalogue<TQueryMan> {
public:
    virtual QString QueryMainFile(TQueryMan* catalogue) = 0;
    virtual void SetQueryDatFolder(const QString& folder) = 0;
};
// The names of the DAT files of the screen and print form stores.
constexpr const char* FormDatName = "FORMS.DAT";
constexpr const char* TemplateDatName = "TMPLS.DAT";

class EPriorityDatNotFound : public Exception {
public:
    explicit EPriorityDatNotFound(const QString& path)
        : Exception(QStringLiteral("Не найден файл ") + path + QStringLiteral(".\nРабота программы не возможна")),
          Path(path)
    {
    }
    QString Path;
};

// The catalogues one registration fills in place of the program's own: a
// master that loads a configuration into its own side's catalogue names it
// for that call only, so no registration after it reaches a freed side.
using TDatCatalogues = std::tuple<TMenuAdmin*, TTblMan*, TTfMan*, TReportMan*, TFWMan*, TPWMan*, TTTypeMan*,
                                  TRoleMan*, TQueryMan*, TBPMan*>;
template <class T>
TDatCatalogues OwnCatalogue(T* catalogue)
{
    TDatCatalogues own{};
    std::get<T*>(own) = catalogue;
    return own;
}

struct TPathFileEntry {
    QString Text;  // the path store's name as listed
    std::unique_ptr<TDatFileDescList> List;
};
using TPathFileList = std::vector<TPathFileEntry>;

class TDatFilePath {
public:
    TDatFilePath() = default;
    virtual ~TDatFilePath();
    TDatFilePath(const TDatFilePath&) = delete;
    TDatFilePath& operator=(const TDatFilePath&) = delete;

    TPathFileList PathFiles;
    int SystemPriority = -2;
    int UserPriority = -2;
    int WritablePriority = -2;
    bool PrioritiesSet = false;
    QString ConfigFile;

    // The file name of a new path store whose name without extension is given.
    virtual QString CreateStorage(const QString& name) = 0;
    virtual void ReadPathStore(const QString& path, TDatFileDescList& list) = 0;
    virtual void WritePathStore(const QString& path, TDatFileDescList& list) = 0;
    virtual bool IsReadOnly() { return false; }

    void LoadPaths(const QString& cfgFile);
    void ReadPathFiles(TPathFileList& list);
    bool WritePathFiles(const TPathFileList& list);
    TDatFileDescList* AddPathFile(const QString& path);
    void ReportMissingFiles();
    void ListExistingFiles(QStringList& list);

    // Hands every file to the catalogue of its kind: the one named in own,
    // else the program's own catalogue.
    bool RegisterDatFiles(const TDatCatalogues& own = {});
    bool RegisterGroup(TDatFileDescList& list, const TDatCatalogues& own = {});
    void AddToCatalogue(const QString& ident, const QString& path, bool folderOnly, int priority,
                        const TDatCatalogues& own = {});

    QString GetDatFile(const QString& name, int priority);
    QString GetUserDatFile(const QString& name);
    void CollectDescs(const QString& name, TDatFileDescList& list) const;
    void GetDatFileList(QStringList& list, const QString& name);
    // A DAT file's own header priority; 0 when it has none or does not open.
    static int ReadFilePriority(const QString& path);
    bool HasSystemFiles(const QString& storePath);
    // The versions recorded in the configuration parameters come from the
    // caller (0 when none).
    void CheckFileVersions(const QString& programVersion, int recordedVersion1 = 0, int recordedVersion2 = 0);

    // Priorities.
    void LoadPriorities();
    void SetPriorities(int writable, int working, int system);
    int GetSystemPriority();
    int GetUserPriority();
    int GetWritablePriority();
};

class TDatFileStorageIni : public TDatFilePath {
public:
    QString CreateStorage(const QString& name) override;
    void ReadPathStore(const QString& path, TDatFileDescList& list) override;
    void WritePathStore(const QString& path, TDatFileDescList& list) override;
};

// Path stores kept in a password-protected Paradox table; read-only.
class TDatFileStorageDb : public TDatFilePath {
public:
    QString CreateStorage(const QString& name) override;
    void ReadPathStore(const QString& path, TDatFileDescList& list) override;
    void WritePathStore(const QString& path, TDatFileDescList& list) override;
    bool IsReadOnly() override { return true; }
};

TDatFilePath* GetDatFilePaths();
// The resolver when one exists, without making one.
TDatFilePath* CurrentDatFilePaths();
void InitDatFilePaths();
void CreateDatFilePaths(const QString& cfgFile);
void FreeDatFilePaths();

[[noreturn]] void RaiseNoDatPath(const QString& name, int priority);

// Registers the DAT files of a configuration kept in the database tables;
// the database is the main connection's.
void RegisterDatabaseDatFiles(int configurationId, TDatabase* mainDatabase);

// The integer of a text such as a priority or a position; another text
// raises EConvertError "'<text>' is not a valid integer value".
int DatIntegerValue(const QString& text);

// Priority rules.
void ReadPriorityFile(const QString& path, int& writable, int& working, int& system);
int GetReadOnlyThreshold(bool usePriorities);
bool IsReadOnlyByPriority(bool usePriorities, bool readOnlyFlag, int priority);
QString ChooseDatFile(const QString& datName, const QString& currentFile);
// The folder of the program file, where "PRIORITY.DAT" lies; replaceable
// for tests.
void SetPriorityFileFolder(const QString& folder);
