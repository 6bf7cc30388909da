#pragma once
// Logical databases. The system never names an engine alias directly: every
// database it works with is a logical database of the alias file
// "vevedoro.ini" (a name, the engine alias it maps to and its connection
// settings), found through the one alias manager. An engine alias is an
// alias of the data-access layer's default session (see EngineAliases.h).
#include "configbase/DBUser.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TCustomConfigBase;
class TDatabase;
class TIniFile;

// Usage types of a logical database.
enum : std::uint8_t {
    AliasForSqlServer = 0,   // only when the system runs as a SQL-server version
    AliasForFileServer = 1,  // only for the file-server version
    AliasForAll = 2,
    AliasReserve = 3,        // never connected by the logon; the reserve switch offers it
};

// The main logical database, through which the system's own tables are
// reached, and the one of temporary tables.
inline const QString MainAliasName = QStringLiteral("TALVEK");
inline const QString TempAliasName = QStringLiteral("TalvekTMP");
// The alias file in the DAT folder.
inline const QString AliasIniName = QStringLiteral("vevedoro.ini");

class TStdAlias {
public:
    TStdAlias(QString name, std::uint8_t type) : Name(std::move(name)), Type(type) {}
    virtual ~TStdAlias() = default;
    QString Name;
    std::uint8_t Type;
};
// The two built-in logical databases: "TALVEK", then "TalvekTMP".
const std::vector<TStdAlias>& StdAliases();
// One of the two built-in names, compared exactly.
bool IsStandardAlias(const QString& name);

class TAliasInfo {
public:
    TAliasInfo();
    virtual ~TAliasInfo();
    TAliasInfo(const TAliasInfo&) = delete;
    TAliasInfo& operator=(const TAliasInfo&) = delete;

    QString Name;
    std::uint8_t Type = AliasForAll;
    QString Description;  // lines separated by "\n"
    QString BdeAlias;
    std::uint8_t TI = 0;  // 0 dirty read, 1 read committed, 2 repeatable read
    bool LP = true;       // ask for user name and password at connection
    QString Params;       // "NAME=value" lines separated by "\n"
    bool OwnerIsUser = false;
    QString OwnerBase;
    bool OneConnect = false;
    std::unique_ptr<TDatabase> Database;  // made by the first connection
    bool Connected = false;
    TDBUser Credentials;
    bool TerminalMode = false;
    QString ODBCAlias;
    bool ANSIPadding = false;

    // Usable in the running version (the reserve type never is).
    bool IsUsable(bool sqlServerVersion) const;
    QStringList ParamLines() const;

    void ReadFromIni(const TIniFile& ini, const QString& section);
    void WriteToIni(TIniFile& ini);
    // Name, usage type and description of a sub-part of "DATABASES".
    void ReadFromBase(TCustomConfigBase& base, int part, const QString& name);
    // Every field but the database object.
    void Assign(const TAliasInfo& source);

    // Configures and connects the database object; sets Connected.
    void OpenDatabase();
    // The login handler of the database object.
    void DatabaseLogin(TDatabase* sender, QStringList& loginParams);
    // The per-user folder of temporary tables (terminal mode only).
    void PrepareTempPath();
    void CreateOracleSynonyms();
    // Owner prefixes of table names, none when the user owns the tables.
    QString QualifyTableName(const QString& tableName) const;
    QString UnqualifyTableName(const QString& tableName) const;
};

// The owner (schema) of the alias file as it may stand in a statement: a
// plain name, else "Недопустимое имя владельца БД: X".
QString PlainOwnerName(const QString& owner);
// Oracle synonym statement for one object of the owner's schema.
QString OracleSynonymSql(const QString& owner, const QString& objectName);

struct TAliasEntry {
    QString Name;
    std::unique_ptr<TAliasInfo> Info;  // null after Clear
};

class TAliasMan {
public:
    TAliasMan() = default;
    ~TAliasMan();
    TAliasMan(const TAliasMan&) = delete;
    TAliasMan& operator=(const TAliasMan&) = delete;

    // The list, loaded from the alias base first when not loaded.
    std::vector<TAliasEntry>& GetList();
    // Without regard to case; null for an empty or unknown name.
    TAliasInfo* FindAlias(const QString& name);
    // Raises "Информация о псевдониме не загружена" for an entry without a
    // description.
    TAliasInfo* GetAliasAt(int index);
    void LoadFromIni(const QString& fileName);
    void Load();
    void LoadFromBase();
    // Frees every description (names stay) and clears the loaded flag.
    void Clear();
    // False on any error.
    bool SaveAlias(const TAliasInfo& info);
    bool DeleteAlias(const QString& name);
    void SaveToIni(const QString& fileName);
    // Adds the usable names the list lacks, in the manager's order.
    void GetUsableAliases(QStringList& list);

    bool IsLoaded() const { return m_loaded; }
    // The alias file of the last load.
    const QString& IniFileName() const { return m_iniFileName; }
    // The configuration base of logical databases read when the list is
    // asked for before any alias file was loaded; empty: none.
    QString AliasBaseName;

private:
    std::vector<TAliasEntry> m_list;
    QString m_iniFileName;
    bool m_loaded = false;
};

// The program's alias manager.
TAliasMan& AliasMan();

// Whether the main logical database is on a SQL server (false when the list
// has no main logical database).
bool IsSqlServerVersion(TAliasMan& man);
// The main logical database takes over the connection settings of another
// and rewrites its section of the alias file.
void SwitchMainAlias(TAliasMan& man, const QString& aliasName);
// The server kind of a logical database (through its engine alias), or of
// an engine alias when no logical database has that name.
QString AliasServerKind(const QString& aliasName);
