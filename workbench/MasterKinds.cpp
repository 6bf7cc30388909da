#include "workbench/MasterKinds.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/ToolServices.h"
#include "common/MessageBox.h"
#include "common/Version.h"
#include "commonwin/WaitBox.h"
#include "configbase/ConfigBase.h"
#include "platform/Exception.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>

#include <vector>

QStringList MasterFileCodes;
QStringList MasterSections;
bool SaveDialogSettings = true;
QString SettingsFilePath;

namespace {

// The kinds' rules as the frame follows them, one row per kind.
TKindTraits MakeTraits(int kind)
{
    static const char* const captions[MasterKindCount][2] = {
        {"Мастер таблиц", "tblman.dat"},
        {"Мастер табличных форм", "tfman.dat"},
        {"Администратор меню", "admin.dat"},
        {"Менеджер типов таблиц", "tbltypes.dat"},
        {"Эталонный массив ОМ", "masob.dat"},
        {"Базовый массив ОМ", "masob.dat"},
        {"Мастер отчетов", "repman.dat"},
        {"Мастер запросов", "queries.dat"},
        {"Мастер бизнес-процедур", "bp.dat"},
        {"Мастер экранных форм", "Forms.dat"},
        {"Мастер печатных форм", "Tmpls.dat"},
        {"Мастер настроек рабочего места", "Config.dat"},
        {"Мастер подготовительных действий", "admin.dat"},
        {"Мастер заключительных действий", "admin.dat"},
        {"Менеджер ролей", "roles.dat"},
        {"Мастер монопольных операций", ""},
        {"Мастер объектов блокировок", ""},
        {"Мастер настроек блокировок", ""},
        {"Отражение документов", ""},
        {"Мастер списка функций", ""},
        {"Мастер списка действий", ""},
        {"Таблица транслятора", ""},
    };
    auto in = [kind](std::initializer_list<int> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    TKindTraits t{captions[kind][0], captions[kind][1]};
    t.TableKept = kind >= LockOper && kind <= Tabtran;
    t.ObjectLevel = t.TableKept || in({Tbl, Tf, EMOM, Rep, Qry, Scr});
    t.LazyContent = kind == Scr;
    t.Stamped = in({Tbl, Tf, Tt, Rep, Qry, BP, Scr, Prn, BegAct, EndAct, RO});
    t.UpdateObject = in({Mirrors, Tabtran});
    t.DefersSave = in({Tbl, Tf});
    t.TrustsReplace = in({Tbl, Rep, Qry, Scr, LockOper, LockObj, LockList, LFun, LAct});
    t.LoaderDecides = in({LockOper, LockObj, LockList});
    t.KeepsChildrenOnReplace = kind == LFun;
    t.Movable = (kind >= Tbl && kind <= Prn) || kind == RO;
    t.FixedOrder = kind == Menu;
    t.SkipsEqualObjects = in({Tbl, Tf, Rep, Qry, Scr, EMOM});
    t.EqualObjectsFromNew = kind == EMOM;
    t.ReleasesHidden = in({LockOper, Mirrors, Tabtran});
    t.KeepsObjectLists = !in({LockOper, LockObj, LockList, Mirrors, Tabtran});
    t.ProtocolOnShow = in({Mirrors, LFun, LAct, Tabtran});
    t.ComparerExtension = kind == Rep ? ".txt" : kind == Qry ? ".sql" : kind == BP ? ".vb" : nullptr;
    t.ChoosesFileType = !in({Tt, EMOM, BMOM, Prn, Conf, RO});
    t.ComparesDbms = kind == Tbl;
    t.MenuDialog = kind == Menu;
    t.SortableList = !in({EMOM, BMOM, Conf});
    t.FileFilterEntry = in({Menu, BegAct, EndAct}) ? 2 : kind == Qry ? 3 : 1;
    t.DataFileFromMaster = kind == Menu;
    t.ChooserDescribes = !in({Conf, BegAct, EndAct});
    t.ChooserGroups = kind == Qry;
    t.PairsByAction = in({BegAct, EndAct});
    t.SharesOperationsOf = kind == EndAct ? BegAct : -1;
    t.LoadedDatName = in({EMOM, BMOM}) ? "MASOB.DAT" : nullptr;
    return t;
}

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
    return UpgradeSettings && UpgradeSettings->IsSupervisor;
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
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// The name with its extension (from the last point of the file name on)
// replaced; a name without one gets the extension appended.
QString ChangeFileExt(const QString& name, const QString& ext)
{
    const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > sep ? name.left(dot) : name) + ext;
}

} // namespace

void InitMasterCodes()
{
    MasterFileCodes = {QStringLiteral("Tbl"), QStringLiteral("Tf"),   QStringLiteral("Menu"),
                       QStringLiteral("Tt"),  QStringLiteral("EMOM"), QStringLiteral("EMOM"),
                       QStringLiteral("Rep"), QStringLiteral("Qry"),  QStringLiteral("BP"),
                       QStringLiteral("Scr"), QStringLiteral("Prn"),  QStringLiteral("Conf"),
                       QStringLiteral("Menu"), QStringLiteral("Menu"), QStringLiteral("RO")};
    MasterSections = {QStringLiteral("Tbl"),      QStringLiteral("Tf"),       QStringLiteral("Menu"),
                      QStringLiteral("Tt"),       QStringLiteral("EMOM"),     QStringLiteral("BMOM"),
                      QStringLiteral("Rep"),      QStringLiteral("Qry"),      QStringLiteral("BP"),
                      QStringLiteral("Scr"),      QStringLiteral("Prn"),      QStringLiteral("Conf"),
                      QStringLiteral("BegAct"),   QStringLiteral("EndAct"),   QStringLiteral("RO"),
                      QStringLiteral("LockOper"), QStringLiteral("LockOper"), QStringLiteral("LockOper"),
                      QStringLiteral("Mirrors"),  QStringLiteral("LFun"),     QStringLiteral("LAct"),
                      QStringLiteral("Tabtran")};
    SettingsFilePath.clear();
}

void FreeMasterCodes()
{
    SettingsFilePath.clear();
    MasterSections.clear();
    MasterFileCodes.clear();
}

namespace {
// The tables exist before the entry point runs.
const bool MasterCodesReady = (InitMasterCodes(), true);
} // namespace

bool IsDatMasterKind(int kind)
{
    return kind >= 0 && kind < DatMasterKindCount;
}

QString MasterTypeCode(MasterKind kind)
{
    if (!IsDatMasterKind(kind) || kind >= MasterFileCodes.size())
        return QString();
    return MasterFileCodes.at(kind).left(2).toUpper();
}

const TKindTraits& KindTraits(int kind)
{
    static const std::vector<TKindTraits> traits = [] {
        std::vector<TKindTraits> v;
        for (int k = 0; k < MasterKindCount; ++k)
            v.push_back(MakeTraits(k));
        return v;
    }();
    static const TKindTraits none{"", ""};
    return kind >= 0 && kind < MasterKindCount ? traits[static_cast<std::size_t>(kind)] : none;
}

QString MasterDefaultDatFile(MasterKind kind)
{
    return QString::fromUtf8(KindTraits(kind).DefaultDat);
}

QString MasterCaption(MasterKind kind)
{
    return QString::fromUtf8(KindTraits(kind).Caption);
}

bool CheckDatVersions(const QString& installedPath, const QString& newPath, MasterKind kind,
                      const QString& programVersion, std::uint8_t& installedVersion,
                      std::uint8_t& newVersion)
{
    const QString expected = MasterTypeCode(kind);

    QString typeCode;
    if (!ReadDatHeader(newPath, newVersion, typeCode))
        return false;
    if (!typeCode.isEmpty() && typeCode != expected) {
        CloseWaitWindow();
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + newPath +
                           QStringLiteral(".\nТип файла новой версии не соответствует ожидаемому."),
                       QString(), MB_OK);
        return false;
    }

    if (!ReadDatHeader(installedPath, installedVersion, typeCode))
        return false;
    if (!typeCode.isEmpty() && typeCode != expected) {
        CloseWaitWindow();
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + installedPath +
                           QStringLiteral(".\nТип файла обновляемой версии не соответствует ожидаемому."),
                       QString(), MB_OK);
        return false;
    }

    if (IsSupervisorMode())
        return true;

    const int v = ParseVersion(programVersion);
    const int minor = v % 256;
    const int base = v - minor;
    if (installedVersion > minor || newVersion > minor) {
        const bool installedTooNew = installedVersion > minor;
        const QString& path = installedTooNew ? installedPath : newPath;
        const int byte = installedTooNew ? installedVersion : newVersion;
        ShowMessageBox(QStringLiteral("Версия файла ") + path + QStringLiteral(" (") + VersionToText(byte + base) +
                           QStringLiteral(")\n") + QStringLiteral("не соответствует версии программы (") +
                           programVersion + QStringLiteral(").\n"),
                       QString(), MB_OK);
        return false;
    }

    if (newVersion != 0 && newVersion > installedVersion) {
        ShowMessageBox(QStringLiteral("Номер версии нового файла\n\"") + newPath + QStringLiteral("\"( версия - ") +
                           QString::number(newVersion) +
                           QStringLiteral(")\nбольше номера версии обновляемого файла\n\"") + installedPath +
                           QStringLiteral("\"( версия - ") + QString::number(installedVersion) +
                           QStringLiteral(").\nСравнение файлов в этом случае невозможно."),
                       QString(), MB_OK);
        return false;
    }
    return true;
}

bool CheckSystemDatFile(std::uint8_t* version, TTblMan* tblMan)
{
    IDatPaths& paths = TService<IDatPaths>::Get();
    const QString configPath = UpgradeSettings ? UpgradeSettings->PathToConfigFile : QString();
    UseConfigurationFile(configPath, QString());
    paths.CreateDatFilePaths(configPath);
    if (tblMan)
        paths.SetTblMan(tblMan);
    if (!paths.RegisterDatFiles())
        return false;

    const QString path = paths.GetDatFile(QStringLiteral("TBLMAN.DAT"), 0);
    std::uint8_t byte = 0;
    QString typeCode;
    {
        TConfigBase base;
        TCfgBaseOpen open(base, path, true, QString());
        if (!open.IsOpen()) {
            ShowMessageBox(QStringLiteral("Не могу открыть файл '") + path + QStringLiteral("'"), QString(), MB_OK);
            return false;
        }
        base.GetVersion(byte, typeCode);
        if (version)
            *version = byte;
    }
    typeCode = typeCode.trimmed();
    if (!typeCode.isEmpty() && typeCode != MasterTypeCode(Tbl)) {
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + path +
                           QStringLiteral(".\nТип файла не соответствует ожидаемому."),
                       QString(), MB_OK);
        return false;
    }
    if (byte == 0) {
        ShowMessageBox(QStringLiteral("Не задана версия файла ") + path + QStringLiteral("."), QString(), MB_OK);
        return false;
    }
    return true;
}

void UseConfigurationFile(const QString& configPath, const QString& dataName)
{
    TKeepCurrentFolder keep;
    IDatPaths& cfg = TService<IDatPaths>::Get();
    cfg.FreeDatFilePaths();

    const QFileInfo info(QString(configPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    cfg.SetDatFolder(WithSeparator(info.path()));

    const QString cfgFile = info.fileName();
    cfg.SetCfgFile(cfgFile);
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
    const QString p1 = WithSeparator(QFileInfo(installed).path()) + QStringLiteral("PRIORITY.DAT");
    const QString p2 = WithSeparator(QDir::currentPath()) + QStringLiteral("PRIORITY.DAT");

    enum { None, Beside, Current } found = None;
    QString foundPath;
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
        if (!open.IsOpen())
            found = None;
    }

    IDatPaths& paths = TService<IDatPaths>::Get();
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
                       QString(), MB_OK);
        break;
    }
}
