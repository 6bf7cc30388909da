/*
 * Answers what a metadata kind is called in files and sections, checks that DAT files fit a kind
 * and the program's version, and points the shared IDatPaths service at a configuration and its
 * priorities. Kind lookups ask the registered descriptor first and fall back to built-in tables
 * indexed by the kind's number. The file checks build on those lookups: they read a header,
 * compare its type code with the kind's, then weigh the version bytes. UseConfigurationFile must
 * run before the service's paths are created or its priorities set, since it starts by freeing the
 * paths held so far.
 */
#include "workbench/MasterKinds.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/KindRegistry.h"
#include "workbench/ToolServices.h"
#include "common/MessageBox.h"
#include "common/Version.h"
#include "commonwin/WaitBox.h"
#include "configbase/ConfigBase.h"
#include "platform/Exception.h"
#include "platform/FileKind.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>

#include <vector>

// Empty when no settings service is registered, so it can be called without one.
QString SettingsFilePath()
{
    const TSettingsFile* file = TService<TSettingsFile>::Find();
    return file ? file->SettingsFilePath : QString();
}

bool SaveDialogSettings()
{
    const TSettingsFile* file = TService<TSettingsFile>::Find();
    // Without a registered service the answer is the default of a freshly built TSettingsFile,
    // which keeps that default in one place.
    return file ? file->SaveDialogSettings : TSettingsFile().SaveDialogSettings;
}

void SetSaveDialogSettings(bool save)
{
    // Unlike the getter, this has no fallback: it goes through Get, as there must be a settings
    // object to write to.
    TService<TSettingsFile>::Get().SaveDialogSettings = save;
}

namespace {

// The default DAT file of each DAT kind, in kind order.
const char* const DefaultDats[DatMasterKindCount] = {
    "tblman.dat", "tfman.dat", "admin.dat", "tbltypes.dat", "masob.dat", "masob.dat", "repman.dat", "queries.dat",
    "bp.dat",     "Forms.dat", "Tmpls.dat", "Config.dat",   "admin.dat", "admin.dat", "roles.dat",
};

// Restores the current folder when it goes out of scope, also when an
// exception passes.
class TKeepCurrentFolder {
public:
    TKeepCurrentFolder() : m_folder(QDir::currentPath()) {}
    ~TKeepCurrentFolder() { QDir::setCurrent(m_folder); }
    TKeepCurrentFolder(const TKeepCurrentFolder&) = delete;
    TKeepCurrentFolder& operator=(const TKeepCurrentFolder&) = delete;

private:
    QString m_folder;
};

bool IsSupervisorMode()
{
    // Without settings the answer is false, so the version checks and the priority file apply.
    return UpgradeSettings() && UpgradeSettings()->IsSupervisor;
}

void CloseWaitWindow()
{
    WaitMessage(QString(), WAIT_MESSAGE, true);
}

// Reads the version byte and the trimmed type code of a DAT file; false
// when it cannot be opened (the store has shown why).
bool ReadDatHeader(const QString& path, std::uint8_t& version, QString& typeCode)
{
    TConfigBase base;
    TCfgBaseOpen open(base, path, true, QString());
    if (!open.IsOpen())
        return false;
    base.GetVersion(version, typeCode);
    typeCode = typeCode.trimmed();
    return true;
}

QString WithSeparator(const QString& folder)
{
    // An empty folder stays empty; adding a slash would turn it into the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// The name with its extension (from the last point of the file name on)
// replaced; a name without one gets the extension appended.
QString ChangeFileExt(const QString& name, const QString& ext)
{
    // The point counts when it stands after the last separator. "main.cfg" with ".dat" gives
    // "main.dat", while in "cfg.old/main" the point at 3 lies before the separator at 7, so the
    // result is "cfg.old/main.dat".
    const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > sep ? name.left(dot) : name) + ext;
}

} // namespace

const QStringList& MasterFileCodeTable()
{
    // Indexed by the kind's number, so the order must stay in step with DefaultDats. Kinds 4 and 5
    // share one code, as do 2, 12 and 13; a type code check by this table cannot tell such kinds
    // apart.
    static const QStringList codes = {QStringLiteral("Tbl"), QStringLiteral("Tf"),   QStringLiteral("Menu"),
                       QStringLiteral("Tt"),  QStringLiteral("EMOM"), QStringLiteral("EMOM"),
                       QStringLiteral("Rep"), QStringLiteral("Qry"),  QStringLiteral("BP"),
                       QStringLiteral("Scr"), QStringLiteral("Prn"),  QStringLiteral("Conf"),
                       QStringLiteral("Menu"), QStringLiteral("Menu"), QStringLiteral("RO")};
    return codes;
}

const QStringList& MasterSectionTable()
{
    // The first 15 entries stand for the same kinds as the file codes, but here the kinds sharing
    // a file code have sections of their own. The list runs on to index 21, past the kinds that
    // have a file code.
    static const QStringList sections = {QStringLiteral("Tbl"),      QStringLiteral("Tf"),       QStringLiteral("Menu"),
                      QStringLiteral("Tt"),       QStringLiteral("EMOM"),     QStringLiteral("BMOM"),
                      QStringLiteral("Rep"),      QStringLiteral("Qry"),      QStringLiteral("BP"),
                      QStringLiteral("Scr"),      QStringLiteral("Prn"),      QStringLiteral("Conf"),
                      QStringLiteral("BegAct"),   QStringLiteral("EndAct"),   QStringLiteral("RO"),
                      QStringLiteral("LockOper"), QStringLiteral("LockOper"), QStringLiteral("LockOper"),
                      QStringLiteral("Mirrors"),  QStringLiteral("LFun"),     QStringLiteral("LAct"),
                      QStringLiteral("Tabtran")};
    return sections;
}

bool IsDatMasterKind(int kind)
{
    // A registered kind is judged by its TableKept trait, whatever its number; the number range
    // decides just for unregistered ones.
    if (const TKindDescriptor* d = FindKind(kind))
        return !d->Traits.TableKept;
    return kind >= 0 && kind < DatMasterKindCount;
}

QString MasterSection(int kind)
{
    const TKindDescriptor* d = FindKind(kind);
    if (d && !d->Section.isEmpty())
        return d->Section;
    // value() gives an empty string for a number outside the table, negative ones included, where
    // indexing would be out of bounds.
    return MasterSectionTable().value(kind);
}

QString MasterFileCode(int kind)
{
    const TKindDescriptor* d = FindKind(kind);
    if (d && !d->FileCode.isEmpty())
        return d->FileCode;
    return MasterFileCodeTable().value(kind);
}

QString MasterTypeCode(MasterKind kind)
{
    if (!IsDatMasterKind(kind))
        return QString();
    // The type code is the first two letters in upper case: "Tbl" gives "TB", and "Menu" gives
    // "ME", the code LoadConfigDatFiles tests for. A FileCode in the descriptor changes the type
    // code too.
    return MasterFileCode(kind).left(2).toUpper();
}

QString MasterDefaultDatFile(MasterKind kind)
{
    const TKindDescriptor* d = FindKind(kind);
    if (d && !d->DefaultDat.isEmpty())
        return d->DefaultDat;
    // The bound keeps the index inside DefaultDats; kinds beyond it have no default file and get
    // an empty name.
    return kind < DatMasterKindCount ? QString::fromLatin1(DefaultDats[kind]) : QString();
}

bool CheckNewDatFile(const QString& newPath, MasterKind kind, std::uint8_t& newVersion)
{
    QString typeCode;
    if (!ReadDatHeader(newPath, newVersion, typeCode))
        return false;
    // A file with a blank type code is accepted for any kind. newVersion is already filled here,
    // so it holds the file's byte even when the type is refused.
    if (!typeCode.isEmpty() && typeCode != MasterTypeCode(kind)) {
        // The wait window goes first so that it does not stay up behind the message.
        CloseWaitWindow();
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + newPath +
                           QStringLiteral(".\nТип файла новой версии не соответствует ожидаемому."),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

bool CheckDatVersions(const QString& installedPath, const QString& newPath, MasterKind kind,
                      const QString& programVersion, std::uint8_t& installedVersion,
                      std::uint8_t& newVersion)
{
    const QString expected = MasterTypeCode(kind);

    // The new file is checked before the installed one is opened, so when both are wrong the
    // message is about the new one.
    if (!CheckNewDatFile(newPath, kind, newVersion))
        return false;

    QString typeCode;
    if (!ReadDatHeader(installedPath, installedVersion, typeCode))
        return false;
    if (!typeCode.isEmpty() && typeCode != expected) {
        CloseWaitWindow();
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + installedPath +
                           QStringLiteral(".\nТип файла обновляемой версии не соответствует ожидаемому."),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }

    // A supervisor skips the version comparisons below but not the type checks above; both version
    // bytes are filled by now.
    if (IsSupervisorMode())
        return true;

    const int v = ParseVersion(programVersion);
    // A DAT file stores just the low byte of a version, so the program's version is split the same
    // way. A parsed value of 773 gives minor 5 and base 768.
    const int minor = v % 256;
    const int base = v - minor;
    if (installedVersion > minor || newVersion > minor) {
        // When both files are too new, the message names the installed one.
        const bool installedTooNew = installedVersion > minor;
        const QString& path = installedTooNew ? installedPath : newPath;
        const int byte = installedTooNew ? installedVersion : newVersion;
        // The program's base is added back so that both versions in the message read alike: with
        // base 768 a file byte of 7 is shown as version 775 in text form.
        ShowMessageBox(QStringLiteral("Версия файла ") + path + QStringLiteral(" (") + VersionToText(byte + base) +
                           QStringLiteral(")\n") + QStringLiteral("не соответствует версии программы (") +
                           programVersion + QStringLiteral(").\n"),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }

    // A zero byte means the new file carries no version and is let through. Otherwise the new
    // version may equal the installed one or be lower: 5 against 5 passes, 6 against 5 is refused.
    if (newVersion != 0 && newVersion > installedVersion) {
        ShowMessageBox(QStringLiteral("Номер версии нового файла\n\"") + newPath + QStringLiteral("\"( версия - ") +
                           QString::number(newVersion) +
                           QStringLiteral(")\nбольше номера версии обновляемого файла\n\"") + installedPath +
                           QStringLiteral("\"( версия - ") + QString::number(installedVersion) +
                           QStringLiteral(").\nСравнение файлов в этом случае невозможно."),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

// Returns the text to show, or an empty string when the path will do; nothing is shown from here,
// so the caller chooses how to report it.
QString ConfigurationPathProblem(const QString& configPath, bool mustExist)
{
    // The setting lives in this program's own "Конфигурация" window.
    const QString where = QStringLiteral("в меню \\Сервис\\Конфигурация на вкладке 'Общие настройки'");
    // A path of nothing but spaces counts as not set.
    if (configPath.trimmed().isEmpty())
        return QStringLiteral("Перед запуском процедуры необходимо установить свойство \n'Путь к файлу "
                              "конфигурации'\n") +
            where;
    const TFileKind kind = DetectFileKind(QString(configPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (kind == TFileKind::Missing && mustExist)
        return QStringLiteral("Файл конфигурации ") + configPath + QStringLiteral(" не найден.\nУкажите путь к файлу "
                                                                                 "конфигурации ") +
            where + u'.';
    // An empty file passes as a configuration, and so does a missing one when mustExist is false;
    // a file of another kind is refused either way.
    if (kind == TFileKind::Missing || kind == TFileKind::Empty || kind == TFileKind::Configuration)
        return QString();
    return QStringLiteral("Файл ") + configPath + QStringLiteral(" не является cfg-файлом: это ") +
        FileKindText(kind) + QStringLiteral(".\nУкажите путь к файлу конфигурации ") + where + u'.';
}

bool CheckSystemDatFile(std::uint8_t* version, TTblMan* tblMan)
{
    IDatPaths& paths = TService<IDatPaths>::Get();
    // Without settings the path is empty, which ConfigurationPathProblem reports as not set.
    const QString configPath = UpgradeSettings() ? UpgradeSettings()->PathToConfigFile : QString();
    if (const QString problem = ConfigurationPathProblem(configPath); !problem.isEmpty()) {
        ShowMessageBox(problem, QString(), MB_OK);
        return false;
    }
    // The order matters: the old paths are freed and the folder set here, then the paths are
    // created for this configuration, and then the DAT files are registered, so that TBLMAN.DAT
    // can be looked up below.
    UseConfigurationFile(configPath, QString());
    paths.CreateDatFilePaths(configPath);
    if (!paths.RegisterDatFiles(tblMan))
        return false;

    const QString path = paths.GetDatFile(QStringLiteral("TBLMAN.DAT"), 0);
    std::uint8_t byte = 0;
    QString typeCode;
    {
        TConfigBase base;
        TCfgBaseOpen open(base, path, true, QString());
        if (!open.IsOpen()) {
            ShowMessageBox(QStringLiteral("Не могу открыть файл '") + path + QStringLiteral("'"), QString(),
                           MB_OK | MB_ICONHAND);
            return false;
        }
        base.GetVersion(byte, typeCode);
        // Handed out before the type and zero checks, so the caller gets the byte even when the
        // answer is false. A null version means the caller does not want it.
        if (version)
            *version = byte;
    }
    typeCode = typeCode.trimmed();
    if (!typeCode.isEmpty() && typeCode != MasterTypeCode(Tbl)) {
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + path +
                           QStringLiteral(".\nТип файла не соответствует ожидаемому."),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    // Stricter than CheckDatVersions: a blank type code is tolerated here, but a zero version is
    // refused.
    if (byte == 0) {
        ShowMessageBox(QStringLiteral("Не задана версия файла ") + path + QStringLiteral("."), QString(),
                       MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

void UseConfigurationFile(const QString& configPath, const QString& dataName)
{
    // Undoes on return a change of the current folder made by the calls below. FindPriorityFile
    // relies on this when it looks for PRIORITY.DAT in the current folder.
    TKeepCurrentFolder keep;
    IDatPaths& cfg = TService<IDatPaths>::Get();
    cfg.FreeDatFilePaths();

    const QFileInfo info(QString(configPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // The folder comes from the configuration's path even when dataName is given.
    // "C:\cfg\main.cfg" gives "C:/cfg/", and a bare "main.cfg" gives "./".
    cfg.SetDatFolder(WithSeparator(info.path()));

    const QString cfgFile = info.fileName();
    cfg.SetCfgFile(cfgFile);
    // For main.cfg without a dataName the files become main.dat and main.db; with "menu2.dat" they
    // become menu2.dat and menu2.db. The configuration file itself stays main.cfg in both cases.
    const QString name = dataName.isEmpty() ? cfgFile : dataName;
    if (!name.isEmpty()) {
        cfg.SetDataFile(ChangeFileExt(name, QStringLiteral(".dat")));
        cfg.SetPathFile(ChangeFileExt(name, QStringLiteral(".db")));
    }
}

void FindPriorityFile(const QString& configPath, MasterKind kind, const QString& masterFile,
                      int currentPriority, const QString& installedPath)
{
    TKeepCurrentFolder keep;
    UseConfigurationFile(configPath, KindTraits(kind).DataFileFromMaster ? masterFile : QString());

    const QString installed = QString(installedPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The search goes by the folder of the installed version's path, which need not be the
    // configuration's folder.
    const QString p1 = WithSeparator(QFileInfo(installed).path()) + QStringLiteral("PRIORITY.DAT");
    const QString p2 = WithSeparator(QDir::currentPath()) + QStringLiteral("PRIORITY.DAT");

    enum { None, Beside, Current } found = None;
    QString foundPath;
    // The file beside the installed version takes precedence; the current folder is looked at when
    // there is none there.
    if (QFileInfo::exists(ResolveDatFileName(p1))) {
        found = Beside;
        foundPath = p1;
    } else if (QFileInfo::exists(ResolveDatFileName(p2))) {
        found = Current;
        foundPath = p2;
    }
    if (found != None) {
        TConfigBase base;
        TCfgBaseOpen open(base, foundPath, true, QString());
        // Being there is not enough: the file must also open as a store before priorities are read
        // from it.
        if (!open.IsOpen())
            found = None;
    }

    IDatPaths& paths = TService<IDatPaths>::Get();
    // A supervisor works with the priority chosen in the dialog, so the priority file is neither
    // read nor asked about.
    if (IsSupervisorMode()) {
        paths.SetPriorities(currentPriority, currentPriority, -1);
        return;
    }

    int writable = 0, working = 0, system = 0;
    switch (found) {
    case Beside:
        paths.ReadPriorityFile(p1, writable, working, system);
        paths.SetPriorities(writable, working, system);
        break;
    case Current:
        // Priorities from the current folder may belong to another installation, so the user has
        // to agree. A refusal ends the run with EAbort before any priority is set.
        if (ShowMessageBox(QStringLiteral("Не найден файл ") + p1 + QStringLiteral("\n\nИспользовать файл ") + p2 +
                               QStringLiteral("?"),
                           QString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            throw EAbort();
        paths.ReadPriorityFile(p2, writable, working, system);
        paths.SetPriorities(writable, working, system);
        break;
    case None:
        ShowMessageBox(QStringLiteral("Не найден ни один из следующих файлов:\n") + p1 + QStringLiteral("\n") + p2 +
                           QStringLiteral("\n\nОбновление невозможно."),
                       QString(), MB_OK | MB_ICONHAND);
        break;
    }
}
