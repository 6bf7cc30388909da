/*
 * Resolves the DAT file names of an installation and passes the files to the catalogues that use
 * them. One global resolver is built from the configuration file; loading fills its PathFiles, one
 * entry for each path store with the descriptors read from it, and registration, lookups and
 * version checks then walk those lists. Priorities are read on first use, unless a caller has set
 * them, and decide which files are handed over and which count as read-only. Relative names are
 * resolved against DatFolder() while loading, so the folder and the logon names have to be in
 * place before the resolver is created.
 */
#include "database/DatFilePath.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "common/SysUtils.h"
#include "common/Version.h"
#include "configbase/ConfigBase.h"
#include "database/PrivateDir.h"
#include "platform/FileKind.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

TDatFolder::TDatFolder() : DatFolder(QDir::currentPath() + QLatin1Char('/')) {}

QString DatFolder()
{
    const TDatFolder* folder = TService<TDatFolder>::Find();
    // Without a lent folder the working folder is asked for anew on each call, so it follows a
    // later change of directory; a lent one keeps the text it was given.
    return folder ? folder->DatFolder : TDatFolder().DatFolder;
}

void SetDatFolder(const QString& folder)
{
    // The text is stored as given. InitDatFilePaths joins the configuration name straight onto it,
    // so it must end with a separator. A resolver already loaded keeps the full paths it worked
    // out under the old folder.
    TService<TDatFolder>::Get().DatFolder = folder;
}

namespace {

// Owns the resolver. Pointers given out by GetDatFilePaths and CurrentDatFilePaths, and the lists
// inside it, die when CreateDatFilePaths or FreeDatFilePaths is called.
std::unique_ptr<TDatFilePath> g_resolver;
QString g_priorityFolder;
bool g_loadOnly = false;

const QString DatPathSection = QStringLiteral("DATPATH");

// The file as it lies on disk, whatever the letter case; the path itself
// when it does not exist.
QString OnDisk(const QString& path, const QString& base = QString())
{
    const QString found = FindExistingPath(path, base.isEmpty() ? DatFolder() : base);
    return found.isEmpty() ? ResolveSysPath(path, base.isEmpty() ? DatFolder() : base) : found;
}

// The name a catalogue gets: the file as spelled on disk when it exists (so
// that one file is always named alike), else the name upper-cased.
QString CatalogueFile(const QString& file, bool upper)
{
    if (file.startsWith(QLatin1Char('~')))
        return file;  // a base kept in the database tables
    const QString found = FindExistingPath(file, DatFolder());
    if (!found.isEmpty())
        return found;
    // Only the file name changes its case, the folder part stays as written. Callers that pass
    // upper as false (ADMIN.DAT and ROLES.DAT) keep the configured spelling of a file that is not
    // on disk.
    return upper ? DatPathFolder(file) + DatUpper(DatPathFileName(file)) : file;
}

QString RelativeToDatFolder(const QString& path)
{
    QString rel;
    // An empty result means that no relative form exists; the callers then keep the full path.
    if (!MakeRelativePath(DatFolder(), path, rel) || rel.isEmpty())
        return QString();
    // A result such as "./sub/Files.ini" loses its first two characters and ends up as
    // "sub\Files.ini".
    if (rel.startsWith(QLatin1String("./")) || rel.startsWith(QLatin1String(".\\")))
        rel.remove(0, 2);
    // The configuration file is shared with the system's own programs.
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rel;
}

QString StripExtension(const QString& path)
{
    // The extension is counted with its dot: "Files.db" has 8 characters, ".db" takes 3, and
    // "Files" is left.
    return path.left(path.size() - DatPathExtension(path).size());
}

} // namespace

namespace {
// Borrowed, not owned: whoever publishes a logon must publish null, or another one, before its
// object goes away.
TDatPathLogon* g_publishedLogon = nullptr;
} // namespace

TDatPathLogon& DatPathLogon()
{
    // One object for the whole run, returned by reference: a change made to it while nothing is
    // published is still there after a logon has been published and withdrawn.
    static TDatPathLogon defaults;
    return g_publishedLogon ? *g_publishedLogon : defaults;
}

bool SetDatPathsLoadOnly(bool on)
{
    // Returns the previous setting, so that a caller can put it back when its own scope ends.
    return std::exchange(g_loadOnly, on);
}

void PublishDatPathLogon(TDatPathLogon* logon)
{
    g_publishedLogon = logon;
}

bool SetLogonDataFile(TDatPathLogon& logon, const QString& name)
{
    // Trimming serves the test only; an accepted name is stored with its blanks.
    if (name.trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Имя .DAT файла не может быть пустым"), QStringLiteral("Предупреждение"),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    logon.DataFile = name;
    return true;
}


void SetPriorityFileFolder(const QString& folder)
{
    g_priorityFolder = folder;
}

// --- the global resolver --------------------------------------------------

TDatFilePath* GetDatFilePaths()
{
    // InitDatFilePaths either leaves a resolver in place or throws, so the pointer returned here
    // is not null.
    if (!g_resolver)
        InitDatFilePaths();
    return g_resolver.get();
}

TDatFilePath* CurrentDatFilePaths()
{
    return g_resolver.get();
}

void InitDatFilePaths()
{
    CreateDatFilePaths(DatFolder() + DatPathLogon().CfgFile);
}

void CreateDatFilePaths(const QString& cfgFile)
{
    // The old resolver goes first. If building the new one throws, none is left, and the next
    // GetDatFilePaths tries again from the start.
    FreeDatFilePaths();
    try {
        QString first;
        {
            // The inner block ends the reader's life before LoadPaths opens the same file again
            // and perhaps rewrites it.
            const TIniFile ini(OnDisk(cfgFile));
            first = ini.ReadString(DatPathSection, QStringLiteral("DB1"), QString());
        }
        if (first.isEmpty())
            first = DatPathLogon().PathFile;
        // The first store settles the class, and that class reads every store listed. With DB1
        // empty the logon's default decides: "Files.db" has the extension ".DB" and gives the
        // Paradox kind, while "Files.ini" gives the INI kind.
        if (DatPathExtension(first).toUpper() == QLatin1String(".DB"))
            g_resolver = std::make_unique<TDatFileStorageDb>();
        else
            g_resolver = std::make_unique<TDatFileStorageIni>();
        g_resolver->LoadPaths(cfgFile);
    } catch (const Exception& e) {
        g_resolver.reset();
        ShowMessageBox(QStringLiteral("Ошибка при обработке файла ") + cfgFile + QStringLiteral(":\n") + e.Message(),
                       QString(), MB_OK);
        throw EAbort();
    }
}

void FreeDatFilePaths()
{
    g_resolver.reset();
}

void RaiseNoDatPath(const QString& name, int priority)
{
    throw Exception(QStringLiteral("Не задан путь к dat-файлу ") + name + QStringLiteral(" с приоритетом ") +
                    QString::number(priority));
}

TDatFilePath::~TDatFilePath() = default;

// --- loading and writing the configuration --------------------------------

void TDatFilePath::LoadPaths(const QString& cfgFile)
{
    // Errors met while reading are shown here and not passed on, except EAbort: the resolver stays
    // in use with the stores read up to that point, and CreateDatFilePaths sees a normal return.
    ConfigFile = cfgFile;
    try {
        ReadPathFiles(PathFiles);
        if (PathFiles.empty()) {
            // An empty section gets the logon's default store. Unless loading must leave the disk
            // alone, it is written out and read back, so the entry then has the same form as one
            // that was listed all along.
            const QString source = DatPathLogon().PathFile;
            auto list = std::make_unique<TDatFileDescList>();
            list->SourcePath = source;
            list->FullPath = ResolveSysPath(source, DatFolder());
            PathFiles.push_back({source, std::move(list)});
            if (!g_loadOnly) {
                WritePathFiles(PathFiles);
                ReadPathFiles(PathFiles);
            }
            // Reached with an empty list only when the section just written could not be read
            // back.
            if (PathFiles.empty())
                throw Exception(QStringLiteral("Конфигурационный файл '") + ConfigFile +
                                QStringLiteral("' отсутствует либо пуст"));
        }
        for (auto& entry : PathFiles)
            ReadPathStore(OnDisk(entry.List->FullPath), *entry.List);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowMessageBox(QStringLiteral("Ошибка при считывании путей к дат-файлам:\n") + e.Message(), QString(), MB_OK);
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Неизвестная ошибка при считывании путей к дат-файлам."), QString(), MB_OK);
    }
    if (!DatPathLogon().NoCfgFileRequired)
        ReportMissingFiles();
}

void TDatFilePath::ReadPathFiles(TPathFileList& list)
{
    // Clearing first lets LoadPaths call this twice without doubling entries. The new lists hold
    // paths but no descriptors; those come from ReadPathStore, which has to run afterwards for
    // each entry.
    list.clear();
    const TIniFile ini(OnDisk(ConfigFile));
    for (const QString& key : ini.ReadSection(DatPathSection)) {
        const QString value = ini.ReadString(DatPathSection, key, QString());
        auto descs = std::make_unique<TDatFileDescList>();
        descs->SourcePath = value;
        descs->FullPath = ResolveSysPath(value, DatFolder());
        CheckConfigPath(value, descs->FullPath, ConfigurationRoot(DatFolder()));
        list.push_back({DatPathFileName(value), std::move(descs)});
    }
}

bool TDatFilePath::WritePathFiles(const TPathFileList& list)
{
    // The section is rewritten in memory and reaches the file in one step,
    // and only into a configuration: never over a DAT file or a folder.
    const QString file = OnDisk(ConfigFile);
    CheckWriteTarget(file, TFileKind::Configuration);
    TMemIniFile ini(file);
    // Dropping the whole section removes keys left from a longer list: going from three stores to
    // two would otherwise leave the old DB3 behind.
    ini.EraseSection(DatPathSection);
    int i = 0;
    for (const auto& entry : list) {
        const QString rel = RelativeToDatFolder(entry.List->FullPath);
        // Numbering starts at 1 because CreateDatFilePaths looks at DB1 to choose the kind of
        // resolver. A store with a relative form is written that way, so it is found again after
        // the whole installation folder moves.
        ini.WriteString(DatPathSection, QStringLiteral("DB") + QString::number(++i),
                        rel.isEmpty() ? entry.List->FullPath : rel);
    }
    ini.UpdateFile();
    return true;
}

TDatFileDescList* TDatFilePath::AddPathFile(const QString& path)
{
    // Stores are compared without extension and letter case, so "Files.ini" and "FILES.DB" in one
    // folder are the same store, and the existing list is returned.
    const QString full = ResolveSysPath(path, DatFolder());
    const QString key = DatUpper(StripExtension(full));
    for (auto& entry : PathFiles)
        if (DatUpper(StripExtension(entry.List->FullPath)) == key)
            return entry.List.get();

    // Called before anything is changed: the Paradox kind throws here, leaving the list and the
    // configuration as they were. The INI kind only forms the name; the store file itself appears
    // with WritePathStore.
    const QString file = CreateStorage(StripExtension(full));
    auto list = std::make_unique<TDatFileDescList>();
    list->SourcePath = file;
    list->FullPath = file;
    const QString rel = RelativeToDatFolder(file);
    // Taken before the list is moved into the entry. The list lives on the heap, so the pointer
    // survives growth of PathFiles, but not a new ReadPathFiles into it.
    TDatFileDescList* result = list.get();
    PathFiles.push_back({rel.isEmpty() ? file : rel, std::move(list)});
    WritePathFiles(PathFiles);
    ReadPathStore(OnDisk(file), *result);
    return result;
}

void TDatFilePath::ReportMissingFiles()
{
    QStringList lines{QStringLiteral("Не найдены файлы:")};
    for (const auto& entry : PathFiles)
        for (const auto& d : entry.List->Items)
            if (!d->FileExists()) {
                // The second lookup supplies the reason, which is added in brackets only when this
                // lookup fails too.
                const TPathLookup lookup = FindPathNoCase(d->GetPath(), DatFolder());
                lines << d->GetPath() + (lookup.Found() ? QString() : QStringLiteral(" (") + lookup.ErrorText() + u')');
            }
    // The heading is the first line, so a size of 1 means that nothing is missing and no window is
    // shown.
    if (lines.size() > 1)
        TProtocolView(&lines, QStringLiteral("Протокол проверки конфигурации")).Execute(0);
}

void TDatFilePath::ListExistingFiles(QStringList& list)
{
    for (const auto& entry : PathFiles)
        for (const auto& d : entry.List->Items)
            if (d->FileExists())
                list << d->GetDiskPath();
}

// --- registration ---------------------------------------------------------

bool TDatFilePath::RegisterDatFiles(const TDatCatalogues& own)
{
    SetupPrivateDir();
    // Stays false when there are no stores or all of them are empty. Otherwise it is the result of
    // the last group tried, since the first failure ends the loop.
    bool result = false;
    for (auto& entry : PathFiles) {
        if (entry.List->GetCount() == 0)
            continue;
        result = RegisterGroup(*entry.List, own);
        if (!result)
            break;
    }
    return result;
}

bool TDatFilePath::RegisterGroup(TDatFileDescList& list, const TDatCatalogues& own)
{
    for (const auto& d : list.Items) {
        const QString path = d->Folder + d->FileName;
        try {
            const int p = d->GetPriority();
            // An empty FileName marks a descriptor that names only a folder; AddToCatalogue then
            // appends the standard name of the kind. Reading the user priority in there can raise
            // EPriorityDatNotFound, which goes on to the caller instead of being reported as a
            // file that does not open.
            AddToCatalogue(d->Ident, path, d->FileName.isEmpty(), p, own);
        } catch (const EPriorityDatNotFound&) {
            throw;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            ShowMessageBox(QStringLiteral("Невозможно открыть файл\n") + path +
                               QStringLiteral("\nПрограмма будет завершена."),
                           d->Ident, MB_OK);
            return false;
        }
        // Done also for a file that AddToCatalogue passed over because of its priority, as that
        // skip is silent.
        RegisterDatFilePath(d->Ident, d->GetDiskPath());
    }
    return true;
}

namespace {

// The receiver of a kind, or null when the kind is not part of the build.
template <class T>
IDatCatalogue<T>* Receiver()
{
    return TService<IDatCatalogue<T>>::Find();
}
// The menu and query catalogues are looked up under their derived interfaces, which are service
// types of their own; the general template would ask for a different service. Both specializations
// must stand before Hand and Pick, which use them.
template <>
IDatCatalogue<TMenuAdmin>* Receiver<TMenuAdmin>()
{
    return TService<IMenuCatalogue>::Find();
}
template <>
IDatCatalogue<TQueryMan>* Receiver<TQueryMan>()
{
    return TService<IQueryCatalogue>::Find();
}

template <class T>
void Hand(T* catalogue, const QString& file, int priority)
{
    if (IDatCatalogue<T>* receiver = Receiver<T>())
        receiver->AddFile(catalogue, file, priority);
}

template <class T>
T* Pick(const TDatCatalogues& catalogues)
{
    // A catalogue named by the caller wins over the program's own. The result is null when neither
    // is there.
    if (T* own = std::get<T*>(catalogues))
        return own;
    IDatCatalogue<T>* receiver = Receiver<T>();
    return receiver ? receiver->Global() : nullptr;
}

QString QueryMainFileName(TQueryMan* catalogue)
{
    // The main file's name doubles as the ident that AddToCatalogue looks for: with a main file
    // "x\sales.dat" it is "sales.dat", not "queries.dat", that is taken as the query file.
    IQueryCatalogue* queries = TService<IQueryCatalogue>::Find();
    const QString name = queries ? DatPathFileName(queries->QueryMainFile(catalogue)) : QString();
    return name.isEmpty() ? QStringLiteral("queries.dat") : name;
}

} // namespace

void TDatFilePath::AddToCatalogue(const QString& ident, const QString& path, bool folderOnly, int priority,
                                  const TDatCatalogues& own)
{
    // A higher number ranks lower: with a user priority of 50, a file of priority 50 is handed
    // over and one of 60 is skipped.
    if (priority > GetUserPriority())
        return;
    auto is = [&](const QString& name) { return ident.compare(name, Qt::CaseInsensitive) == 0; };
    auto fileOf = [&](const QString& standard, bool upper) {
        // The standard name is joined directly, so a path that stands for a folder must end with a
        // separator.
        return CatalogueFile(folderOnly ? path + standard : path, upper);
    };

    if (is(QStringLiteral("ADMIN.DAT"))) {
        QString file = path;
        // A path that ends in the ident itself is a placeholder for the logon's menu file:
        // "d/ADMIN.DAT" with the DataFile "menu.dat" becomes "d/menu.dat". A path with another
        // file name is kept.
        if (DatUpper(DatPathFileName(path)) == DatUpper(ident))
            file = DatPathFolder(path) + DatPathFileName(DatPathLogon().DataFile);
        Hand(Pick<TMenuAdmin>(own), CatalogueFile(file, false), priority);
    } else if (is(QStringLiteral("TBLMAN.DAT"))) {
        Hand(Pick<TTblMan>(own), fileOf(QStringLiteral("TBLMAN.DAT"), true), priority);
    } else if (is(QStringLiteral("TFMAN.DAT"))) {
        Hand(Pick<TTfMan>(own), fileOf(QStringLiteral("TFMAN.DAT"), true), priority);
    } else if (is(QStringLiteral("REPMAN.DAT"))) {
        Hand(Pick<TReportMan>(own), fileOf(QStringLiteral("REPMAN.DAT"), true), priority);
    } else if (is(QLatin1String(FormDatName))) {
        Hand(Pick<TFWMan>(own), fileOf(QLatin1String(FormDatName), true), priority);
    } else if (is(QLatin1String(TemplateDatName))) {
        Hand(Pick<TPWMan>(own), fileOf(QLatin1String(TemplateDatName), true), priority);
    } else if (is(QStringLiteral("TBLTYPES.DAT"))) {
        Hand(Pick<TTTypeMan>(own), fileOf(QStringLiteral("TBLTYPES.DAT"), true), priority);
    } else if (is(QStringLiteral("ROLES.DAT"))) {
        Hand(Pick<TRoleMan>(own), fileOf(QStringLiteral("ROLES.DAT"), false), priority);
    } else if (is(QueryMainFileName(Pick<TQueryMan>(own)))) {
        const QString file = fileOf(QStringLiteral("queries.dat"), true);
        // The folder is set first, so it is already in place when the catalogue receives the file.
        if (IQueryCatalogue* queries = TService<IQueryCatalogue>::Find())
            queries->SetQueryDatFolder(DatPathFolder(file));
        Hand(Pick<TQueryMan>(own), file, priority);
    } else if (is(QStringLiteral("BP.dat"))) {
        Hand(Pick<TBPMan>(own), fileOf(QStringLiteral("BP.dat"), true), priority);
    }
}


void RegisterDatabaseDatFiles(int configurationId, TDatabase* mainDatabase)
{
    if (!mainDatabase)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    TQuery q;
    q.DatabaseName = mainDatabase->DatabaseName;
    q.SetSQL(QStringLiteral("select CD.*, C.NAME as CFG_NAME from CFG_CONFIGDATA CD, CFG_CONFIGURATION C "
                            "where C.ID = CD.ID and CD.ID = :ID"));
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, configurationId);
    q.Open();
    // Creates and loads the resolver when there is none yet, so this call can end in EAbort.
    TDatFilePath* paths = GetDatFilePaths();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("NAME"))->AsString().trimmed();
        // Database MAIN, configuration Base and the row FORMS.DAT give "~MAIN:Base\FORMS.DAT". The
        // leading "~" makes CatalogueFile return the name untouched, without a search on disk.
        const QString base = QStringLiteral("~") + mainDatabase->DatabaseName + QLatin1Char(':') +
                             q.FieldByName(QStringLiteral("CFG_NAME"))->AsString().trimmed() + QLatin1Char('\\') + name;
        // The menu row bypasses AddToCatalogue, which would replace the name ADMIN.DAT in the path
        // with the logon's file name.
        if (name.compare(QLatin1String("ADMIN.DAT"), Qt::CaseInsensitive) != 0)
            paths->AddToCatalogue(name, base, false, 0);
        else
            Hand(Pick<TMenuAdmin>(TDatCatalogues{}), base, 0);
        RegisterDatFilePath(name, base);
    }
    TMenuAdmin* menu = Pick<TMenuAdmin>(TDatCatalogues{});
    IMenuCatalogue* menus = TService<IMenuCatalogue>::Find();
    // A menu that still has no main file after the rows falls back to the logon's file.
    if (menu && menus && menus->MenuFileName(menu).isEmpty())
        Hand(menu, DatPathLogon().DataFile, 0);
}

// --- questions ------------------------------------------------------------

void TDatFilePath::CollectDescs(const QString& name, TDatFileDescList& list) const
{
    // The folder part of the name is dropped, and a descriptor matches by its file name or its
    // ident. An empty name collects everything. Copies are appended to what the list already
    // holds, so the caller may change them without touching PathFiles.
    const QString n = DatUpper(DatPathFileName(name));
    for (const auto& entry : PathFiles)
        for (const auto& d : entry.List->Items)
            if (name.isEmpty() || d->FileName.trimmed().compare(n, Qt::CaseInsensitive) == 0 ||
                d->Ident.compare(n, Qt::CaseInsensitive) == 0)
                list.AddCopy(*d);
}

QString TDatFilePath::GetDatFile(const QString& name, int priority)
{
    TDatFileDescList list;
    CollectDescs(name, list);
    // The collected set is wider than the question, so ident and exact priority are tested here.
    // Of several matches the first in store order wins.
    for (const auto& d : list.Items)
        if (d->Ident.compare(name.trimmed(), Qt::CaseInsensitive) == 0 && d->GetPriority() == priority)
            return d->GetDiskPath();
    // Does not return, which is why no value follows.
    RaiseNoDatPath(name.trimmed(), priority);
}

QString TDatFilePath::GetUserDatFile(const QString& name)
{
    return GetDatFile(name, GetUserPriority());
}

void TDatFilePath::GetDatFileList(QStringList& list, const QString& name)
{
    try {
        QString n = DatUpper(DatPathFileName(name));
        // A request for "USER_FORMS.DAT" loses its five leading characters and is answered with
        // the entries of "FORMS.DAT".
        if (n.startsWith(QLatin1String("USER_")))
            n.remove(0, 5);
        for (const auto& entry : PathFiles) {
            TDatFileDesc* d = entry.List->FindByIdent(n);
            // Each store adds one line at most, in the form "path=50"; files ranked beyond the
            // user priority are left out.
            if (d && d->GetPriority() <= GetUserPriority())
                list << d->GetDiskPath() + QLatin1Char('=') + QString::number(d->GetPriority());
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowMessageBox(QStringLiteral("Ошибка при загрузке путей к DAT-файлам \n") + e.Message(),
                       QStringLiteral("Ошибка"), MB_OK);
        throw EAbort();
    }
}

int TDatFilePath::ReadFilePriority(const QString& path)
{
    if (path.trimmed().isEmpty())
        return 0;
    TConfigBase base;
    if (!base.OpenReadOnly(true, OnDisk(path), false, QString(), 0))
        return 0;
    uint8_t value = 0;
    const bool has = base.GetPriority(value);
    base.Close();
    return has ? value : 0;
}

bool TDatFilePath::HasSystemFiles(const QString& storePath)
{
    for (auto& entry : PathFiles) {
        // The paths are compared exactly, letter case included, so the caller must pass FullPath
        // as loaded. The first match decides, and an unlisted store gives false.
        if (entry.List->FullPath != storePath)
            continue;
        for (const auto& d : entry.List->Items)
            if (d->GetPriority() <= GetSystemPriority())
                return true;
        return false;
    }
    return false;
}

void TDatFilePath::CheckFileVersions(const QString& programVersion, int recordedVersion1, int recordedVersion2)
{
    const int required = std::max({ParseVersion(programVersion), recordedVersion1, recordedVersion2});
    // A DAT file records only the low byte of a version. For a required 773 (3 * 256 + 5) minor is
    // 5 and major 768; a file with version 4 is refused and shown as 768 + 4 = 772.
    const int minor = required % 256;
    const int major = required - minor;
    static const QStringList skipped{QStringLiteral("CONFIG.DAT"), QStringLiteral("SCHEME.DAT"),
                                     QStringLiteral("USERS.DAT"),  QStringLiteral("ROLES.DAT"),
                                     QStringLiteral("ADMIN.DAT"),  QStringLiteral("USERACCS.DAT")};
    for (const auto& entry : PathFiles)
        for (const auto& d : entry.List->Items) {
            if (skipped.contains(d->Ident, Qt::CaseInsensitive))
                continue;
            const QString path = d->GetPath();
            TConfigBase base;
            // A file that does not open is passed over here; missing ones are the business of
            // ReportMissingFiles.
            if (!base.OpenReadOnly(true, OnDisk(path), false, QString(), 0))
                continue;
            uint8_t priority = 0;
            uint8_t version = 0;
            QString typeCode;
            const bool hasPriority = base.GetPriority(priority);
            base.GetVersion(version, typeCode);
            // Closed before the checks, so the file is no longer held open while an exception
            // travels up.
            base.Close();
            // Stricter than ReadFilePriority, which reports a missing priority as 0.
            if (!hasPriority)
                throw Exception(QStringLiteral("В дат-файле '") + path +
                                QStringLiteral("' не указан приоритет.\nРабота программы невозможна"));
            if (version < minor)
                throw Exception(QStringLiteral("Версия дат-файла '") + path + QStringLiteral("' (") +
                                VersionToText(major + version) + QStringLiteral(")\nменьше версии программы (") +
                                VersionToText(required) + QStringLiteral(").\nРабота программы невозможна"));
        }
}

// --- lines of the catalogues' file lists ----------------------------------

int DatIntegerValue(const QString& text)
{
    bool ok = false;
    // Surrounding blanks are accepted, while an empty text or a number beyond the range of int
    // fails like any other; the message quotes the text untrimmed.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// --- priorities -----------------------------------------------------------

void ReadPriorityFile(const QString& path, int& writable, int& working, int& system)
{
    system = 0;
    working = 255;
    writable = 255;
    TConfigBase base;
    const QString found = FindExistingPath(path, DatFolder());
    if (found.isEmpty() || !base.OpenReadOnly(true, found, false, QString(), 0))
        throw EPriorityDatNotFound(path);
    const int coll = base.OpenCollection(0, QStringLiteral("PRIORITY"), true);
    int32_t v = 0;
    // Each value has its own fallback: without the collection system is 40 and working 50, and
    // with only field 1 present just working falls back.
    system = coll >= 0 && base.ReadLong(coll, 1, v) ? v : 40;
    working = coll >= 0 && base.ReadLong(coll, 2, v) ? v : 50;
    uint8_t own = 0;
    // Comes after working is settled, since it takes that value when the file's header carries no
    // priority of its own.
    writable = base.GetPriority(own) ? own : working;
    if (coll >= 0)
        base.CloseCollection(coll);
    base.Close();
}

void TDatFilePath::LoadPriorities()
{
    const QString folder = g_priorityFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_priorityFolder;
    // Read aside: a file that is not there leaves the priorities unknown,
    // so that every later use says so again instead of going on with the
    // reader's starting values (system 0 would make every file writable).
    int writable = 0, working = 0, system = 0;
    ReadPriorityFile(AddTrailingBackslash(folder) + QStringLiteral("PRIORITY.DAT"), writable, working, system);
    WritablePriority = writable;
    UserPriority = working;
    SystemPriority = system;
}

void TDatFilePath::SetPriorities(int writable, int working, int system)
{
    WritablePriority = writable;
    UserPriority = working;
    SystemPriority = system;
    // Stops the getters from reading PRIORITY.DAT even when the given values are negative. The
    // flag belongs to this resolver; one created later reads the file again.
    PrioritiesSet = true;
}

int TDatFilePath::GetSystemPriority()
{
    // The starting value -2 means not read yet, while -1 is kept as a real priority.
    if (!PrioritiesSet && SystemPriority < -1)
        LoadPriorities();
    return SystemPriority;
}

int TDatFilePath::GetUserPriority()
{
    // Unlike the other two getters, this one takes -1 as unknown as well and reads the file.
    if (!PrioritiesSet && UserPriority < 0)
        LoadPriorities();
    return UserPriority;
}

int TDatFilePath::GetWritablePriority()
{
    if (!PrioritiesSet && WritablePriority < -1)
        LoadPriorities();
    return WritablePriority;
}

int GetReadOnlyThreshold(bool usePriorities)
{
    // Without priorities the answer is 0 and the resolver is not touched, so neither a
    // configuration nor PRIORITY.DAT is needed.
    return usePriorities ? GetDatFilePaths()->GetWritablePriority() : 0;
}

bool IsReadOnlyByPriority(bool usePriorities, bool readOnlyFlag, int priority)
{
    if (!usePriorities)
        return readOnlyFlag;
    TDatFilePath* paths = GetDatFilePaths();
    // With system 40 and user 50, a file of priority 30 is read-only whatever its flag, one of 50
    // only when flagged, and one of 45 or 60 not at all, flagged or not.
    return priority <= paths->GetSystemPriority() || (readOnlyFlag && priority == paths->GetUserPriority());
}

QString ChooseDatFile(const QString& /*datName*/, const QString& currentFile)
{
    return currentFile;
}
