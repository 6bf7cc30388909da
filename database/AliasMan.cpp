#include "database/AliasMan.h"

#include "common/DbmsKind.h"
#include "common/MiscUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "database/MainConnection.h"
#include "platform/FolderSteps.h"
#include "platform/HeldFolders.h"
#include "platform/IniFile.h"
#include "platform/KeptObjects.h"
#include "platform/Paths.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUserName = QStringLiteral("USER NAME");
const QString kPassword = QStringLiteral("PASSWORD");

// Several lines are kept on one line of the alias file, ";" for each break.
QString ToIniLines(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    s.replace(QLatin1Char('\n'), QLatin1Char(';'));
    return s;
}

QString FromIniLines(const QString& text)
{
    return QString(text).replace(QLatin1Char(';'), QLatin1Char('\n'));
}

// The user's folders of temporary tables, each held open for the rest of
// the run once checked, by device and number: the path the tables are
// reached by goes through the descriptor ("/proc/self/fd/N"), so that no
// one who may change the shared folder can swap the folder checked for
// another, and a descriptor once named is never closed (a number reused
// would name another file).
std::map<std::pair<dev_t, ino_t>, int>& HeldTempFolders()
{
    static std::map<std::pair<dev_t, ino_t>, int> held;
    return held;
}
std::mutex& HeldTempFoldersLock()
{
    static std::mutex lock;
    return lock;
}

// The path by which the folder open at fd (its state st) is reached from
// now on: through a descriptor held for the run, or "" when the system has
// no such paths.
QString HeldFolderPath(int fd, const struct stat& st)
{
    const std::lock_guard<std::mutex> guard(HeldTempFoldersLock());
    auto& held = HeldTempFolders();
    auto found = held.find({st.st_dev, st.st_ino});
    if (found == held.end()) {
        const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (kept < 0)
            return QString();
        found = held.emplace(std::make_pair(st.st_dev, st.st_ino), kept).first;
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(found->second);
    struct stat through {};
    if (::stat(QFile::encodeName(path).constData(), &through) != 0 || through.st_dev != st.st_dev ||
        through.st_ino != st.st_ino)
        return QString();
    return path;
}

// The user's folder of temporary tables `user` under the shared folder
// `base` (the alias's), made when missing: only a folder of his own, never
// a link, is used, and it is made open to no one else. The path its tables
// are then reached by; the folder's own path when it could not be made
// (nothing is looked at then).
QString OwnTempFolder(const QString& base, const QString& user, const QString& folder)
{
    // The shared folder walked like any other, its links judged, and held:
    // the user's folder is made, opened and looked at in it.
    TNameWalk shared;
    if (!shared.Walk(QFile::encodeName(base) + '/', true, TWalkUse::Write)) {
        if (errno == ELinkRefused)
            throw Exception(RefusedLinkText() + QStringLiteral("\n") + folder);
        if (errno == EACCES || errno == EPERM)
            throw Exception(QStringLiteral("Доступ к каталогу запрещён:\n") + folder);
        throw Exception(QStringLiteral("Нет такого каталога:\n") + folder);
    }
    const int parent = shared.Folder();
    const QByteArray name = QFile::encodeName(user);
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        // The user's own from its first moment, open to no one else.
        if (const int made = MakeFolderAt(parent, name, 0700); made != 0 && made != -EEXIST) {
            if (made == -EACCES || made == -EPERM)
                throw Exception(QStringLiteral("Доступ к каталогу запрещён:\n") + folder);
            if (made == -ENOENT)
                throw Exception(QStringLiteral("Нет такого каталога:\n") + folder);
            return folder;  // not made, and not looked at
        }
        // Everything from here goes through the shared folder's descriptor,
        // and then through the user's folder's.
        fd = OpenFolderAt(parent, name);
        if (fd >= 0)
            break;
        struct stat st {};
        if (StateAt(parent, name, st) == 0) {
            if (S_ISLNK(st.st_mode))
                throw Exception(QStringLiteral("Вместо каталога временных таблиц стоит ссылка:\n") + folder);
            throw Exception(QStringLiteral("Вместо каталога временных таблиц стоит файл:\n") + folder);
        }
        // Made, and gone again before it was opened: another hand.
        if (attempt == 3)
            throw Exception(QStringLiteral("Нет такого каталога:\n") + folder);
    }
    const auto closeFolder = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        throw Exception(QStringLiteral("Каталог временных таблиц принадлежит другому пользователю:\n") + folder);
    if ((st.st_mode & 077) != 0)
        SetRights(fd, st.st_mode & 0700);
    const QString held = HeldFolderPath(fd, st);
    if (!held.isEmpty()) {
        // The tables go by the held path; messages name the folder.
        NameHeldFolder(held, folder);
        return held;
    }
    // No way to reach it by its descriptor: its path holds only where no
    // one else may swap it, in a shared folder that is sticky or that others
    // may not write.
    struct stat sharedState {};
    if (::fstat(parent, &sharedState) != 0 ||
        ((sharedState.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (sharedState.st_mode & S_ISVTX) == 0))
        throw Exception(QStringLiteral("Каталог временных таблиц лежит в папке, в которую могут писать другие "
                                       "пользователи, а бит sticky у нее не установлен:\n") +
                        folder);
    return folder;
}

}  // namespace

namespace {

bool SameNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TAliasInfo> NewStdInfo(const TStdAlias& std)
{
    auto info = std::make_unique<TAliasInfo>();
    info->Name = std.Name;
    info->BdeAlias = std.Name;
    info->Type = std.Type;
    return info;
}

}  // namespace

const std::vector<TStdAlias>& StdAliases()
{
    static const std::vector<TStdAlias> aliases = {{MainAliasName, AliasForAll}, {TempAliasName, AliasForAll}};
    return aliases;
}

bool IsStandardAlias(const QString& name)
{
    for (const TStdAlias& a : StdAliases())
        if (a.Name == name)
            return true;
    return false;
}

// ---------------------------------------------------------------- description

TAliasInfo::TAliasInfo() = default;

TAliasInfo::~TAliasInfo()
{
    if (Database)
        ForgetMainDatabase(Database.get());
}

bool TAliasInfo::IsUsable(bool sqlServerVersion) const
{
    return Type == AliasForAll || (Type == AliasForSqlServer && sqlServerVersion) ||
           (Type == AliasForFileServer && !sqlServerVersion);
}

QStringList TAliasInfo::ParamLines() const
{
    QStringList lines = Params.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    lines.removeAll(QString());
    return lines;
}

void TAliasInfo::ReadFromIni(const TIniFile& ini, const QString& section)
{
    Name = section;
    BdeAlias = ini.ReadString(section, QStringLiteral("BdeAlias"), QString());
    OwnerBase = ini.ReadString(section, QStringLiteral("OwnerBase"), QString());
    OneConnect = ini.ReadInteger(section, QStringLiteral("OneConnect"), 0) != 0;
    TI = std::uint8_t(ini.ReadInteger(section, QStringLiteral("TI"), 0));
    LP = ini.ReadBool(section, QStringLiteral("LP"), true);
    Params = FromIniLines(ini.ReadString(section, QStringLiteral("Params"), QString()));
    Credentials.UserName = ini.ReadString(section, QStringLiteral("Login"), QString());
    Credentials.SetEncryptedPassword(ini.ReadString(section, QStringLiteral("Password"), QString()));
    Type = std::uint8_t(ini.ReadInteger(section, QStringLiteral("Type"), AliasForAll));
    Description = FromIniLines(ini.ReadString(section, QStringLiteral("Description"), QString()));
    TerminalMode = ini.ReadBool(section, QStringLiteral("TerminalMode"), false);
    ODBCAlias = ini.ReadString(section, QStringLiteral("ODBCAlias"), QString());
    ANSIPadding = ini.ReadBool(section, QStringLiteral("ANSIPadding"), false);
}

void TAliasInfo::WriteToIni(TIniFile& ini)
{
    // A password that cannot be stored is refused before any key changes.
    const QString password = Credentials.GetEncryptedPassword();
    ini.WriteString(Name, QStringLiteral("BdeAlias"), BdeAlias);
    ini.WriteString(Name, QStringLiteral("OwnerBase"), OwnerBase);
    ini.WriteBool(Name, QStringLiteral("OneConnect"), OneConnect);
    ini.WriteInteger(Name, QStringLiteral("TI"), TI);
    ini.WriteBool(Name, QStringLiteral("LP"), LP);
    ini.WriteString(Name, QStringLiteral("Params"), ToIniLines(Params));
    ini.WriteString(Name, QStringLiteral("Login"), Credentials.UserName);
    ini.WriteString(Name, QStringLiteral("Password"), password);
    ini.WriteInteger(Name, QStringLiteral("Type"), Type);
    ini.WriteString(Name, QStringLiteral("Description"), ToIniLines(Description));
    ini.WriteBool(Name, QStringLiteral("TerminalMode"), TerminalMode);
    if (!ODBCAlias.isEmpty())
        ini.WriteString(Name, QStringLiteral("ODBCAlias"), ODBCAlias);
    else if (ini.ValueExists(Name, QStringLiteral("ODBCAlias")))
        ini.DeleteKey(Name, QStringLiteral("ODBCAlias"));
    ini.WriteBool(Name, QStringLiteral("ANSIPadding"), ANSIPadding);
}

void TAliasInfo::ReadFromBase(TCustomConfigBase& base, int part, const QString& name)
{
    Name = name;
    TCfgHandle coll(base, base.OpenCollection(part, QStringLiteral("COMMON"), false), true);
    if (!coll.IsValid())
        return;
    std::uint8_t type = Type;
    if (base.ReadBinary(coll.Get(), 0, &type, 1))
        Type = type;
    QString text;
    if (base.ReadString(coll.Get(), 1, text))
        Description = text;
}

void TAliasInfo::Assign(const TAliasInfo& source)
{
    if (&source == this)
        return;
    Name = source.Name;
    Type = source.Type;
    Description = source.Description;
    BdeAlias = source.BdeAlias;
    TI = source.TI;
    LP = source.LP;
    Params = source.Params;
    OwnerIsUser = source.OwnerIsUser;
    OwnerBase = source.OwnerBase;
    OneConnect = source.OneConnect;
    Connected = source.Connected;
    Credentials = source.Credentials;
    TerminalMode = source.TerminalMode;
    ODBCAlias = source.ODBCAlias;
    ANSIPadding = source.ANSIPadding;
}

void TAliasInfo::OpenDatabase()
{
    if (!Database)
        throw Exception(QStringLiteral("Не создан объект БД"));
    if (BdeAlias.isEmpty())
        throw Exception(QStringLiteral("Не задан псевдоним BDE"));
    Connected = false;
    Database->Close();
    Database->AliasName = BdeAlias;
    Database->DatabaseName = Name;
    // The isolation and the parameter lines reach the engine as far as the
    // data-access layer passes them on.
    Database->TransIsolation = TTransIsolation(qBound(0, int(TI), 2));
    Database->LoginPrompt = true;
    Database->Params = ParamLines();
    if (Name == TempAliasName)
        PrepareTempPath();
    SetParamValue(Database->Params, QStringLiteral("BLOB SIZE"), QStringLiteral("32"));
    SetParamValue(Database->Params, QStringLiteral("BLOBS TO CACHE"), QStringLiteral("65000"));
    SetParamValue(Database->Params, QStringLiteral("ENABLE SCHEMA CACHE"), QStringLiteral("FALSE"));
    SetParamValue(Database->Params, QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT"));
    const TSession& session = *Database->Session();
    if (!session.IsAlias(BdeAlias))
        throw Exception(QStringLiteral("Псевдоним BDE ") + BdeAlias + QStringLiteral(" не найден"));
    const QString driver = session.GetAliasDriverName(BdeAlias);
    if (driver == QLatin1String("MSSQL"))
        SetParamValue(Database->Params, QStringLiteral("NATIONAL LANG NAME"), QStringLiteral("English"));
    if (driver != QLatin1String("STANDARD") && driver != QLatin1String("ASCIIDRV") && driver != QLatin1String("ORACLE"))
        SetParamValue(Database->Params, QStringLiteral("ROWSET SIZE"), QStringLiteral("70"));
    Database->OnLogin = [this](TDatabase* sender, QStringList& loginParams) { DatabaseLogin(sender, loginParams); };
    Database->Open();
    Connected = Database->Connected();
}

void TAliasInfo::DatabaseLogin(TDatabase* sender, QStringList& loginParams)
{
    if (LP) {
        QString user = ParamValue(loginParams, kUserName);
        QString password;
        if (!sender->Session()->RunLoginDialog(sender->DatabaseName, user, password))
            throw EAbort();
        SetParamValue(loginParams, kUserName, user);
        SetParamValue(loginParams, kPassword, password);
    } else if (!Credentials.UserName.isEmpty()) {
        SetParamValue(loginParams, kUserName, Credentials.UserName);
        SetParamValue(loginParams, kPassword, Credentials.GetPassword());
    } else if (!Params.isEmpty()) {
        SetParamValue(loginParams, kUserName, ParamValue(sender->Params, kUserName));
        SetParamValue(loginParams, kPassword, ParamValue(sender->Params, kPassword));
    }
    // Database objects copied from this one later log on with these values.
    SetParamValue(sender->Params, kUserName, ParamValue(loginParams, kUserName));
    SetParamValue(sender->Params, kPassword, ParamValue(loginParams, kPassword));
}

void TAliasInfo::PrepareTempPath()
{
    if (!TerminalMode || !Database)
        return;
    QString path = ParamValue(Database->Params, QStringLiteral("PATH"));
    if (path.isEmpty())
        if (const TDbAlias* alias = Database->Session()->FindAlias(BdeAlias))
            path = ParamValue(alias->Params, QStringLiteral("PATH"));
    if (path.isEmpty())
        throw Exception(QStringLiteral("Псевдоним BDE ") + BdeAlias +
                        QStringLiteral(" нельзя использовать для временных таблиц.\nВыберите другой псевдоним."));
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    const QString& user = Credentials.UserName;
    path += user;
    const QString folder = NormalizeSysPath(path);
    // Without a login name (one asked for at the logon) the alias's own
    // folder serves as it is.
    if (user.isEmpty()) {
        SetParamValue(Database->Params, QStringLiteral("PATH"), folder);
        return;
    }
    // The user's folder is one step below the alias's own: a name that
    // would lead elsewhere is refused.
    if (user == QLatin1String(".") || user == QLatin1String("..") || user.contains(u'/') || user.contains(u'\\') ||
        user.contains(QChar(0)))
        throw Exception(QStringLiteral("Имя пользователя не годится для каталога временных таблиц:\n") + path);
    SetParamValue(Database->Params, QStringLiteral("PATH"),
                  OwnTempFolder(NormalizeSysPath(path.left(path.size() - user.size())), user, folder));
}

QString PlainOwnerName(const QString& owner)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    if (!plain.match(owner).hasMatch())
        throw Exception(QStringLiteral("Недопустимое имя владельца БД: ") + owner);
    return owner;
}

QString OracleSynonymSql(const QString& owner, const QString& objectName)
{
    // The object names come from the server's own catalogue and are quoted
    // as they are stored; the owner is a plain name of the alias file.
    PlainOwnerName(owner);
    QString quoted = objectName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    return QStringLiteral("create or replace synonym\n") + quoted + QStringLiteral("\nfor\n") + owner +
           QLatin1Char('.') + quoted;
}

void TAliasInfo::CreateOracleSynonyms()
{
    if (AliasServerKind(Name) != QLatin1String("ORACLE"))
        throw Exception(QStringLiteral("Создание синонимов возможно только для СУБД ORACLE"));
    if (OwnerIsUser)
        return;
    if (!Connected)
        throw Exception(QStringLiteral("Соединение с БД не установлено"));
    if (OwnerBase.isEmpty())
        throw Exception(QStringLiteral("Не задан владелец БД"));
    TQuery objects;
    objects.DatabaseName = Name;
    objects.SetSQL(QStringLiteral(
        "select TABLE_NAME from ALL_TABLES where OWNER = :OWNER AND TABLE_NAME NOT IN (SELECT SYNONYM_NAME FROM "
        "USER_SYNONYMS) union all select SEQUENCE_NAME from ALL_SEQUENCES where SEQUENCE_OWNER = :OWNER AND "
        "SEQUENCE_NAME NOT IN (SELECT SYNONYM_NAME FROM USER_SYNONYMS)"));
    objects.ParamByName(QStringLiteral("OWNER"))->SetTyped(ftString, OwnerBase);
    objects.Open();
    for (objects.First(); !objects.Eof(); objects.Next()) {
        const QString object = objects.Fields(0)->AsString();
        try {
            TQuery create;
            create.DatabaseName = Name;
            create.SetSQL(OracleSynonymSql(OwnerBase, object));
            create.ExecSQL();
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Ошибка при создании синонима для '") + OwnerBase + QLatin1Char('.') +
                            object + QStringLiteral("':\n") + e.Message());
        }
    }
}

QString TAliasInfo::QualifyTableName(const QString& tableName) const
{
    if (OwnerIsUser || OwnerBase.isEmpty())
        return tableName;
    return QualifyName(tableName, OwnerBase);
}

QString TAliasInfo::UnqualifyTableName(const QString& tableName) const
{
    if (OwnerIsUser || OwnerBase.isEmpty())
        return tableName;
    return StripOwnerPrefix(tableName);
}

// ---------------------------------------------------------------- manager

TAliasMan::~TAliasMan() = default;

std::vector<TAliasEntry>& TAliasMan::GetList()
{
    if (!m_loaded)
        Load();
    return m_list;
}

TAliasInfo* TAliasMan::FindAlias(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (TAliasEntry& e : GetList())
        if (e.Info && SameNoCase(e.Name, name))
            return e.Info.get();
    return nullptr;
}

TAliasInfo* TAliasMan::GetAliasAt(int index)
{
    std::vector<TAliasEntry>& list = GetList();
    if (index < 0 || index >= int(list.size()) || !list[size_t(index)].Info)
        throw Exception(QStringLiteral("Информация о псевдониме не загружена"));
    return list[size_t(index)].Info.get();
}

void TAliasMan::LoadFromIni(const QString& fileName)
{
    const TIniFile ini(fileName);
    Clear();
    m_loaded = true;
    m_list.clear();
    for (const QString& section : ini.ReadSections()) {
        TAliasEntry entry{section, std::make_unique<TAliasInfo>()};
        entry.Info->ReadFromIni(ini, section);
        m_list.push_back(std::move(entry));
    }
    m_iniFileName = fileName;
    const std::vector<TStdAlias>& std = StdAliases();
    for (auto it = std.rbegin(); it != std.rend(); ++it) {
        if (TAliasInfo* info = FindAlias(it->Name)) {
            if (info->Type != it->Type) {
                info->Type = it->Type;
                SaveAlias(*info);
            }
        } else {
            m_list.insert(m_list.begin(), TAliasEntry{it->Name, NewStdInfo(*it)});
        }
    }
}

void TAliasMan::Load()
{
    Clear();
    m_loaded = true;
    LoadFromBase();
}

void TAliasMan::LoadFromBase()
{
    if (AliasBaseName.isEmpty())
        return;
    TConfigBase base;
    if (!base.OpenReadOnly(true, AliasBaseName, false, QStringLiteral("TT"), 0))
        throw EAbort();
    struct TClose {
        TConfigBase& b;
        ~TClose() { b.Close(); }
    } close{base};
    TCfgHandle part(base, base.OpenPart(-1, QStringLiteral("DATABASES"), false), false);
    if (!part.IsValid())
        return;
    QString name;
    TCfgSearchRec rec;
    for (bool found = base.FindFirst(part.Get(), name, rec); found; found = base.FindNext(part.Get(), name, rec)) {
        if (!rec.IsPart)
            continue;
        TCfgHandle child(base, base.OpenPart(part.Get(), name, false), false);
        if (!child.IsValid())
            continue;
        auto info = std::make_unique<TAliasInfo>();
        info->ReadFromBase(base, child.Get(), name);
        m_list.push_back(TAliasEntry{name, std::move(info)});
    }
}

void TAliasMan::Clear()
{
    for (TAliasEntry& e : m_list)
        e.Info.reset();
    m_loaded = false;
}

bool TAliasMan::SaveAlias(const TAliasInfo& info)
{
    try {
        if (m_iniFileName.isEmpty())
            return false;
        TIniFile ini(m_iniFileName);
        TAliasInfo* entry = FindAlias(info.Name);
        if (!entry) {
            m_list.push_back(TAliasEntry{info.Name, std::make_unique<TAliasInfo>()});
            entry = m_list.back().Info.get();
        }
        entry->Assign(info);
        entry->WriteToIni(ini);
        return true;
    } catch (...) {
        return false;
    }
}

bool TAliasMan::DeleteAlias(const QString& name)
{
    try {
        if (m_iniFileName.isEmpty())
            return false;
        TIniFile ini(m_iniFileName);
        for (auto it = m_list.begin(); it != m_list.end(); ++it)
            if (it->Info && SameNoCase(it->Name, name)) {
                m_list.erase(it);
                break;
            }
        ini.EraseSection(name);
        return true;
    } catch (...) {
        return false;
    }
}

void TAliasMan::SaveToIni(const QString& fileName)
{
    TIniFile ini(fileName);
    for (TAliasEntry& e : m_list)
        if (e.Info)
            e.Info->WriteToIni(ini);
}

void TAliasMan::GetUsableAliases(QStringList& list)
{
    std::vector<TAliasEntry>& all = GetList();
    const bool sqlServer = IsSqlServerVersion(*this);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!it->Info || !it->Info->IsUsable(sqlServer))
            continue;
        const bool known = std::any_of(list.cbegin(), list.cend(),
                                       [&](const QString& n) { return SameNoCase(n, it->Name); });
        if (!known)
            list.prepend(it->Name);
    }
}

namespace {
// The program's shut-down clears it while the database layer is still
// there, and frees it last.
constinit TKept<TAliasMan> g_aliasMan;
} // namespace

TAliasMan& AliasMan()
{
    return g_aliasMan.Get();
}

QString AliasServerKind(const QString& aliasName)
{
    const TAliasInfo* info = AliasMan().IsLoaded() ? AliasMan().FindAlias(aliasName) : nullptr;
    return GetAliasDbmsName(info && !info->BdeAlias.isEmpty() ? info->BdeAlias : aliasName);
}

bool IsSqlServerVersion(TAliasMan& man)
{
    const TAliasInfo* main = man.FindAlias(MainAliasName);
    if (!main)
        return false;
    const QString kind = GetAliasDbmsName(main->BdeAlias);
    return kind != QLatin1String("STANDARD") && kind != QLatin1String("ASCIIDRV") && kind != QLatin1String("FOXPRO");
}

void SwitchMainAlias(TAliasMan& man, const QString& aliasName)
{
    TAliasInfo* main = man.FindAlias(MainAliasName);
    const TAliasInfo* source = man.FindAlias(aliasName);
    if (!main || !source)
        throw Exception(QStringLiteral("Псевдоним '") + (main ? aliasName : MainAliasName) +
                        QStringLiteral("' не найден в списке допустимых псевдонимов."));
    TAliasInfo saved;
    saved.Assign(*main);
    try {
        main->Assign(*source);
        main->Name = saved.Name;
        main->Type = saved.Type;
        // A file that cannot be written reports by the result only; the
        // switch holds for this run.
        man.SaveAlias(*main);
    } catch (...) {
        main->Assign(saved);
        throw;
    }
}
