/*
 * Holds the choice of a new version file and an installed one for a MasterKind, with the rules for
 * defaults, checks and storing. Load reads the remembered settings and must come first; typed or
 * picked paths then change the public texts, CheckFileType and CheckFiles report a problem with
 * the field it belongs to, and Store saves the choice and passes it to UpgradeSettings. The texts
 * are kept apart from the accepted paths m_newVersionPath and m_installedPath. Typing changes only
 * the texts, so TakeEditedPaths has to run before Store for a typed path to count as a change.
 */
#include "workbench/VersionChoice.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NewDatFile.h"
#include "workbench/ToolServices.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Both separators count on every platform, so a path written with backslashes is split as well.
bool IsSep(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype LastSep(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSep(path.at(i)))
            return i;
    }
    return -1;
}

QString Section(MasterKind kind)
{
    return MasterSection(kind);
}

// Paths are remembered under the file code where a kind has one, so kinds with the same code share
// them, while the other settings stay in the kind's own section.
QString FileSection(MasterKind kind)
{
    const QString code = MasterFileCode(kind);
    return code.isEmpty() ? Section(kind) : code;
}

QString CurrentFolder()
{
    return WithTrailingSeparator(QDir::currentPath());
}

// The file as spelled on disk, whatever the letter case the user typed (the
// system's files name "TBLMAN.DAT" as "tblman.dat" too); empty when none.
QString OnDisk(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QString();
    const QString found = FindExistingPath(path, QString());
    // A folder of that name does not count as found.
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

bool Exists(const QString& path)
{
    return !OnDisk(path).isEmpty();
}

// A typed path that names an existing file in another letter case becomes
// the file's own spelling; any other text stays as typed.
QString SpelledOnDisk(const QString& path)
{
    if (QFileInfo(path).isFile())
        return path;
    const QString found = OnDisk(path);
    return found.isEmpty() ? path : found;
}

bool HasDat(const QString& path)
{
    // Looks at the text alone, in any letter case; the file need not exist.
    return path.toUpper().contains(QStringLiteral(".DAT"));
}

bool HasCfg(const QString& path)
{
    return path.toUpper().contains(QStringLiteral(".CFG"));
}

// The remembered paths stand under crossed keys: the new version under
// "CurPath", the installed one under "NewPath". Every "upgr_cfg.ini" written
// so far has them so, and so they stay.
const QString NewVersionKey = QStringLiteral("CurPath");
const QString InstalledKey = QStringLiteral("NewPath");

}  // namespace

QString PathFileName(const QString& path)
{
    // Without a separator LastSep gives -1, so mid(0) returns the whole text.
    return path.mid(LastSep(path) + 1);
}

QString PathFolder(const QString& path)
{
    const qsizetype i = LastSep(path);
    // The separator stays at the end, so a file name can be appended directly: "/srv/a.dat" gives
    // "/srv/".
    return i < 0 ? QString() : path.left(i + 1);
}

QString WithTrailingSeparator(const QString& path)
{
    // Blank text is returned unchanged, so that an empty path does not turn into the root; the
    // test also keeps back() from being called on an empty string.
    if (path.trimmed().isEmpty() || IsSep(path.back()))
        return path;
    return path + QLatin1Char('/');
}

TVersionChoice::TVersionChoice() = default;
TVersionChoice::~TVersionChoice() = default;

const QStringList& TVersionChoice::BlockSizes()
{
    static const QStringList sizes{QStringLiteral("64  "), QStringLiteral("128"), QStringLiteral("256")};
    return sizes;
}

int TVersionChoice::BlockSize() const
{
    // The entries may carry padding, hence the trim before the conversion. Index 1 gives 128, and
    // an index outside the list, such as -1 for no choice, gives 0.
    return BlockSizeIndex >= 0 && BlockSizeIndex < BlockSizes().size()
        ? BlockSizes().at(BlockSizeIndex).trimmed().toInt()
        : 0;
}

bool TVersionChoice::Admin() const
{
    return UpgradeSettings() && UpgradeSettings()->IsSupervisor;
}

bool TVersionChoice::FileTypeShown() const
{
    return KindTraits(m_kind).ChoosesFileType;
}

bool TVersionChoice::ListSwitchesEnabled() const
{
    return !KindTraits(m_kind).FixedOrder && !NewFile;
}

bool TVersionChoice::CompNoTypeBDShown() const
{
    return KindTraits(m_kind).ComparesDbms;
}

void TVersionChoice::Load(const QString& defaultFileName, MasterKind kind)
{
    m_defaultFileName = defaultFileName;
    // Set before anything else is read, because CompNoTypeBDShown and FileTypeShown below depend
    // on it.
    m_kind = kind;
    m_settings = std::make_unique<TIniFile>(SettingsFilePath());
    const QString sect = Section(kind);
    SelList = m_settings->ReadBool(sect, QStringLiteral("SelList"), false);
    ViewDiff = m_settings->ReadBool(sect, QStringLiteral("ViewDiff"), false);
    if (CompNoTypeBDShown())
        CompNoTypeBD = m_settings->ReadBool(sect, QStringLiteral("CompNoTypeBD"), false);
    MasterFromCfg = m_settings->ReadString(sect, QStringLiteral("MasterFromCfg"), QString());
    const QString files = FileSection(kind);
    m_installedPath = m_settings->ReadString(files, InstalledKey, QString());
    m_newVersionPath = m_settings->ReadString(files, NewVersionKey, QString());
    m_storedSelObj = m_settings->ReadInteger(sect, QStringLiteral("SelObj"), 0);
    Sort = m_settings->ReadInteger(sect, QStringLiteral("SortTree"), 0);
    UseraccsPath = m_settings->ReadString(QStringLiteral("UA"), QStringLiteral("UseraccsPath"), QString());

    // Needs m_installedPath already loaded, as SetFileType builds the installed path from it. The
    // stored type is honoured for a supervisor only; others get 1, and kinds without a choice get
    // 0.
    if (!FileTypeShown())
        SetFileType(0);
    else
        SetFileType(Admin() ? m_settings->ReadInteger(sect, QStringLiteral("FileType"), 1) : 1);

    NewPathText = InitialPath(0, QString());
    // Brings back the remembered file name, which SetFileType may just have replaced by the
    // default one. With "/srv/a.dat" remembered and "b.dat" as default, the text was "/srv/b.dat"
    // and is "/srv/a.dat" again.
    SetInstalledPath(InitialPath(1, QString()));
    // Kept so that DefaultFileName can offer the same cfg file when the user switches to type 1
    // again.
    m_cfgMasterFile = HasCfg(InstalledPathText) ? PathFileName(m_installedPath) : QString();
    SelObj = m_storedSelObj;
    // Store compares against these copies to see whether the source of the selected objects has
    // changed.
    m_newVersionPathAtStart = m_newVersionPath;
    m_installedPathAtStart = m_installedPath;
}

QString TVersionChoice::InitialPath(int which, const QString& fileName) const
{
    QString p;
    if (which == 0 && !m_newVersionPath.isEmpty())
        p = m_newVersionPath;
    else if (which == 1 && !m_installedPath.isEmpty())
        p = m_installedPath;
    else
        p = CurrentFolder() + fileName;
    // A path without a dat or cfg name is taken as a folder: "/srv" with "b.dat" gives
    // "/srv/b.dat". One that has such a name keeps its folder and swaps the name, or stays whole
    // when fileName is empty.
    if (!HasDat(p) && !HasCfg(p))
        p = WithTrailingSeparator(p) + fileName;
    else if (!fileName.isEmpty())
        p = PathFolder(p) + fileName;
    return p;
}

void TVersionChoice::SetInstalledPath(const QString& path)
{
    InstalledPathText = path;
    // The priority file beside the installed version wins over the one in the current folder. When
    // neither exists, CurrentPriority keeps its value.
    QString priorityFile = WithTrailingSeparator(PathFolder(path)) + QStringLiteral("PRIORITY.DAT");
    if (PathFolder(path).isEmpty() || !Exists(priorityFile))
        priorityFile = CurrentFolder() + QStringLiteral("PRIORITY.DAT");
    if (!Exists(priorityFile))
        return;
    int writable = 0, working = 50, system = 40;
    TService<IDatPaths>::Get().ReadPriorityFile(priorityFile, writable, working, system);
    // Of the three numbers only this one is kept.
    CurrentPriority = working;
}

QString TVersionChoice::DefaultFileName() const
{
    return m_fileType == 1 ? m_cfgMasterFile : m_defaultFileName;
}

void TVersionChoice::SetFileType(int type)
{
    m_fileType = type == 1 ? 1 : 0;
    // Creating a new file applies to dat files only, so choosing cfg switches it off.
    if (m_fileType == 1)
        NewFile = false;
    // A path the user typed survives a change of type. Otherwise the remembered folder is joined
    // with the default name, which depends on m_fileType and so needs it set above.
    SetInstalledPath(InstalledPathTyped ? InstalledPathText : InitialPath(1, DefaultFileName()));
}

void TVersionChoice::SetNewFile(bool on)
{
    // A request to switch on is dropped silently when new files are not enabled.
    NewFile = on && NewFileEnabled();
    // With no block size chosen yet, index 1 preselects 128.
    if (NewFile && BlockSizeIndex < 0)
        BlockSizeIndex = 1;
}

TVersionChoice::TFileRequest TVersionChoice::FileRequest() const
{
    // The new version is picked as a dat file whatever the type; only the installed one can be a
    // cfg file.
    const bool datFilter = NewEditActive || m_fileType == 0;
    TFileRequest r;
    r.Filter = datFilter
        ? QStringLiteral("dat файлы (*.dat)|*.dat|dat файлы меню модулей|admin*.dat;buh*.dat;sklad*.dat;"
                         "kadr*.dat;zarp*.dat|dat файлы запросов (quer*.dat)|quer*.dat|все файлы (*.*)|*.*")
        : QStringLiteral("cfg файлы (*.cfg)|*.cfg|все файлы (*.*)|*.*");
    r.FilterEntry = datFilter ? KindTraits(m_kind).FileFilterEntry : 1;
    r.Title = NewEditActive ? QStringLiteral("Выберите файл новой версии")
                            : QStringLiteral("Выберите файл обновляемой версии");
    QString path = NewEditActive ? NewPathText : InstalledPathText;
    QString probe = path;
    // Without a dat name the text is treated as a folder and the default name is tried in it. A
    // cfg path works too: if "/srv/a.cfg/" leads nowhere, the search below climbs to "/srv".
    if (!HasDat(path))
        probe = WithTrailingSeparator(probe.isEmpty() ? QStringLiteral("/") : probe) + DefaultFileName();
    const QString spelled = QFileInfo::exists(probe) ? probe : OnDisk(probe);
    bool found = !spelled.isEmpty();
    // Only a path with a dat name takes the disk's spelling; a folder must stay a folder for the
    // branch at the end.
    if (found && HasDat(path))
        path = spelled;
    if (!found) {
        // The nearest folder of the path that exists.
        QString rest = probe;
        // Cuts one part at a time: for "/srv/old/a.dat" with only "/srv" present it tries
        // "/srv/old", then stops at "/srv". The text gets shorter on each pass, so the loop ends.
        // Since path becomes the folder, the typed file name is normally replaced by the default
        // one.
        for (;;) {
            const qsizetype k = LastSep(rest);
            if (k < 0)
                break;
            rest = rest.left(k);
            const QString folder = rest.isEmpty() ? QStringLiteral("/") : rest;
            if (QFileInfo(folder).isDir()) {
                path = folder;
                found = true;
                break;
            }
        }
    }
    if (HasDat(path)) {
        // For a file directly under the root k is 0, and the lower bound of 1 keeps the "/" as
        // start folder.
        const qsizetype k = LastSep(path);
        // Without a folder that exists, the dialog starts at the root.
        r.StartFolder = found ? path.left(std::max<qsizetype>(k, 1)) : QStringLiteral("/");
        r.Name = (k < 0 ? path : path.mid(k + 1)).left(100);
    } else {
        r.StartFolder = found ? path : QStringLiteral("/");
        // The name "admin.dat" is not proposed; the field is left empty instead.
        r.Name = DefaultFileName() == QStringLiteral("admin.dat") ? QString() : DefaultFileName();
    }
    return r;
}

void TVersionChoice::FileChosen(const QString& path)
{
    // A picked file is accepted at once, so both the text and the remembered path change, unlike
    // typed text, which waits for TakeEditedPaths.
    if (NewEditActive) {
        m_newVersionPath = path;
        NewPathText = path;
    } else {
        m_installedPath = path;
        SetInstalledPath(path);
        m_cfgMasterFile = m_fileType == 1 ? PathFileName(path) : QString();
    }
}

void TVersionChoice::NewPathEntered(const QString& path)
{
    NewPathText = path;
    // The typed name becomes the starting value that the check below receives and may replace.
    if (NewEditActive && m_fileType == 1)
        MasterFromCfg = PathFileName(path).toUpper();
    CheckMasterFileNow(false);
}

void TVersionChoice::InstalledPathEntered(const QString& path)
{
    // From here on SetFileType leaves the text alone instead of rebuilding it from the remembered
    // folder.
    InstalledPathTyped = true;
    SetInstalledPath(path);
    CheckMasterFileNow(false);
}

TMasterFileQuery TVersionChoice::MasterFileQuery() const
{
    TMasterFileQuery q;
    q.FileType = m_fileType;
    q.Kind = m_kind;
    q.NewPath = NewPathText;
    q.InstalledPath = InstalledPathText;
    q.CurrentPriority = CurrentPriority;
    return q;
}

void TVersionChoice::CheckMasterFileNow(bool strict)
{
    if (m_fileType != 1)
        return;
    // The present value goes in and the result takes its place, so repeated calls build on each
    // other.
    MasterFromCfg = CheckMasterFile(MasterFileQuery(), MasterFromCfg, strict);
}

void TVersionChoice::TakeEditedPaths()
{
    // Spelling is settled first, so that a path differing only in letter case from the remembered
    // one is not taken for a change. An emptied field leaves the last accepted path standing.
    NewPathText = SpelledOnDisk(NewPathText);
    InstalledPathText = SpelledOnDisk(InstalledPathText);
    if (NewPathText != m_newVersionPath && !NewPathText.isEmpty())
        m_newVersionPath = NewPathText;
    if (InstalledPathText != m_installedPath && !InstalledPathText.isEmpty())
        m_installedPath = InstalledPathText;
}

TVersionChoice::TProblem TVersionChoice::CheckFileType() const
{
    // The installed path then names a file yet to be created, so its type is not checked. An empty
    // result means no problem.
    if (NewFile)
        return {};
    const QString& path = InstalledPathText;
    if (m_fileType == 0 && !HasDat(path))
        return {QStringLiteral("Неверный тип файла обновляемой версии ") + path +
                    QStringLiteral(".\nДолжен быть указан dat-файл."),
                TField::InstalledPath};
    if (m_fileType == 1 && !HasCfg(path))
        return {QStringLiteral("Неверный тип файла обновляемой версии ") + path +
                    QStringLiteral(".\nДолжен быть указан cfg-файл."),
                TField::InstalledPath};
    return {};
}

TVersionChoice::TProblem TVersionChoice::CheckFiles() const
{
    if (!Exists(NewPathText))
        return {QStringLiteral("Не найден файл новой версии."), TField::NewPath};
    if (!NewFile && !Exists(InstalledPathText))
        return {QStringLiteral("Не найден файл обновляемой версии."), TField::InstalledPath};
    // A folder of that name counts as well, since this test asks only whether something exists
    // there.
    if (NewFile && QFileInfo::exists(InstalledPathText))
        return {QStringLiteral("Файл ") + InstalledPathText +
                    QStringLiteral(" обнаружен на диске.\nДля запуска процедуры создания нового "
                                   "dat-файла\ncтарый файл должен быть удален."),
                TField::InstalledPath};
    return {};
}

bool TVersionChoice::Store(const QString& caption)
{
    const QString sect = Section(m_kind);
    const QString files = FileSection(m_kind);
    if (SaveDialogSettings() && m_settings) {
        // One rewrite of the file for all keys, and none when they already
        // stand so: the dialog's OK should not wait on several synced writes.
        const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        // A negative SelObj, meaning no choice, is written as 0.
        std::vector<std::array<QString, 3>> keys{
            {sect, QStringLiteral("SelList"), flag(SelList)},
            {sect, QStringLiteral("ViewDiff"), flag(ViewDiff)},
            {files, NewVersionKey, NewPathText},
            {sect, QStringLiteral("SelObj"), QString::number(std::max(0, SelObj))},
            {files, InstalledKey, InstalledPathText},
        };
        if (CompNoTypeBDShown())
            keys.push_back({sect, QStringLiteral("CompNoTypeBD"), flag(CompNoTypeBD)});
        // Load reads this key for a supervisor only, so another user's OK leaves the stored value
        // untouched.
        if (Admin())
            keys.push_back({sect, QStringLiteral("FileType"), QString::number(m_fileType)});
        keys.push_back({sect, QStringLiteral("MasterFromCfg"), MasterFromCfg});
        TMemIniFile ini(m_settings->FileName());
        bool changed = false;
        for (const auto& [section, key, value] : keys) {
            // The key's presence is tested separately, because a missing key reads as empty text
            // and would look equal to an empty value.
            if (ini.ValueExists(section, key) && ini.ReadString(section, key, QString()) == value)
                continue;
            ini.WriteString(section, key, value);
            changed = true;
        }
        if (changed)
            ini.UpdateFile();
    }
    // The running program gets the switches even when saving of dialog settings is turned off.
    if (UpgradeSettings()) {
        UpgradeSettings()->ViewDiff = ViewDiff;
        UpgradeSettings()->SelList = SelList;
        UpgradeSettings()->SelFromNew = SelObj == 0;
    }
    if (NewFile) {
        CreateNewDatFile(NewPathText, InstalledPathText, BlockSize(), caption);
        // Creating the file ends the work here; false keeps this case apart from an upgrade of an
        // existing file, and the object lists below stay as they are.
        return false;
    }
    if (CompNoTypeBDShown() && UpgradeSettings())
        UpgradeSettings()->CompNoTypeBD = CompNoTypeBD;
    // Only the path the objects are taken from matters: with SelObj still 1, a different new
    // version path alone keeps the list.
    const bool changed = SelObj != m_storedSelObj ||
                         (SelObj == 0 && m_newVersionPath != m_newVersionPathAtStart) ||
                         (SelObj == 1 && m_installedPath != m_installedPathAtStart);
    // The bound guards the array index, as kinds from DatMasterKindCount on have no list of their
    // own.
    if (changed && UpgradeSettings() && m_kind < DatMasterKindCount)
        UpgradeSettings()->SelObjLists[m_kind].clear();
    return true;
}

void TVersionChoice::StoreSort()
{
    const int sort = std::max(0, Sort);
    // Set before the write, so the chosen order holds for this run even if the ini file cannot be
    // written.
    if (UpgradeSettings())
        UpgradeSettings()->SortTree = sort;
    try {
        if (m_settings)
            m_settings->WriteInteger(Section(m_kind), QStringLiteral("SortTree"), sort);
    } catch (...) {
        // The sort order is a convenience; a failed write changes nothing else.
    }
}

void TVersionChoice::StoreUseraccsPath()
{
    // Written at once rather than with the keys in Store; unlike in StoreSort, an exception from
    // the write reaches the caller.
    if (m_settings)
        m_settings->WriteString(QStringLiteral("UA"), QStringLiteral("UseraccsPath"), UseraccsPath);
}
