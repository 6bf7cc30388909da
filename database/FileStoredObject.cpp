#include "database/FileStoredObject.h"

#include "common/DatabaseConnectSave.h"
#include "common/SqlMacro.h"
#include "configbase/TblInfoBase.h"
#include "database/DbfTable.h"
#include "database/ParadoxTable.h"
#include "database/XTableRecord.h"
#include "platform/FolderSteps.h"
#include "platform/WholeFile.h"
#include "platform/CodePage.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

extern "C" {
#include <paradox.h>
}

#include <unistd.h>

namespace {

// Data-set field type codes of the engine, by which the type rows are keyed.
enum : int {
    tcString = 1,
    tcSmallint = 2,
    tcInteger = 3,
    tcBoolean = 5,
    tcFloat = 6,
    tcCurrency = 7,
    tcDate = 9,
    tcTime = 10,
    tcDateTime = 11,
    tcBytes = 12,
    tcAutoInc = 14,
    tcBlob = 16,
    tcGraphic = 17,
};

// clang-format off
const TTypeConversion ParadoxTypes[] = {
    {"AUTOINC", 3, 0, 15, -1, -1, "14", 0, 0},
    {"FLOAT", 6, 0, 10, -1, -1, "6", 0, 0},
    {"FLOAT", 6, 0, 2, -1, -1, "6", 0, 0},
    {"INT", 3, 0, 11, -1, -1, "3", 0, 0},
    {"INT", 3, 0, 17, -1, -1, "", 0, 0},
    {"SMALLINT", 2, 0, 12, -1, -1, "2", 0, 0},
    {"MONEY", 7, 0, 14, -1, -1, "7", 0, 0},
    {"NUMERIC", 6, 0, 13, 0, 0, "6", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "6", 0, 0},
    {"CHARACTER", 1, 1, 34, 0, -1, "1", 1, 0},
    {"VARCHAR", 1, 1, 33, 0, -1, "1", 1, 0},
    {"CHARACTER", 1, 1, 0, 0, -1, "1", 1, 0},
    {"DATE", 9, 2, 65, -1, -1, "9", 0, 0},
    {"DATE", 9, 2, 66, -1, -1, "9", 0, 0},
    {"DATE", 9, 2, 0, -1, -1, "9", 0, 0},
    {"BOOLEAN", 5, 3, 0, -1, -1, "5", 0, 0},
    {"BLOB(1, 2)", 15, 4, 129, -1, -1, "16", 0, 0},
    {"TIMESTAMP", 11, 4, 130, -1, -1, "11", 0, 0},
    {"BLOB(1, 2)", 15, 4, 131, -1, -1, "16", 1, 0},
    {"BLOB(1, 2)", 15, 4, 132, -1, -1, "16", 1, 0},
    {"BLOB(1, 1)", 16, 4, 133, -1, -1, "16", 1, 0},
    {"BLOB(1, 5)", 17, 4, 134, -1, -1, "17", 1, 0},
    {"CHARACTER", 1, 4, 136, -36, -1, "1", 0, 0},
    {"BLOB(1, 1)", 16, 4, 0, -1, -1, "16", 1, 0},
};

const TTypeConversion DBaseTypes[] = {
    {"AUTOINC", 6, 0, 15, -1, -1, "14", 0, 0},
    {"FLOAT", 6, 0, 10, -1, -1, "6", 0, 0},
    {"FLOAT", 6, 0, 2, -1, -1, "6", 0, 0},
    {"INT", 6, 0, 11, -1, -1, "6", 0, 0},
    {"INT", 6, 0, 17, -1, -1, "", 0, 0},
    {"SMALLINT", 6, 0, 12, -1, -1, "2", 0, 0},
    {"MONEY", 6, 0, 14, -1, -1, "6", 0, 0},
    {"SMALLINT", 6, 0, 1, -1, -1, "2", 0, 0},
    {"NUMERIC", 6, 0, 13, 0, 0, "6", 0, 0},
    {"NUMERIC", 2, 0, 0, -4, -1, "2", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "6", 0, 0},
    {"CHARACTER", 1, 1, 34, 0, -1, "1", 1, 0},
    {"VARCHAR", 1, 1, 33, 0, -1, "1", 1, 0},
    {"CHARACTER", 1, 1, 0, 0, -1, "1", 1, 0},
    {"DATE", 9, 2, 65, -1, -1, "9", 0, 0},
    {"DATE", 9, 2, 66, -1, -1, "9", 0, 0},
    {"DATE", 9, 2, 0, -1, -1, "9", 0, 0},
    {"BOOLEAN", 5, 3, 0, -1, -1, "5", 0, 0},
    {"BLOB(1, 2)", 15, 4, 129, -1, -1, "16", 1, 0},
    {"TIMESTAMP", 11, 4, 130, -1, -1, "11", 0, 0},
    {"BLOB(1, 2)", 15, 4, 131, -1, -1, "16", 1, 0},
    {"BLOB(1, 2)", 15, 4, 132, -1, -1, "16", 1, 0},
    {"BLOB(1, 1)", 16, 4, 133, -1, -1, "16", 1, 0},
    {"BLOB(1, 5)", 17, 4, 134, -1, -1, "17", 1, 0},
    {"CHARACTER", 1, 4, 136, -36, -1, "1", 0, 0},
    {"BLOB(1, 5)", 16, 4, 0, -1, -1, "16", 1, 0},
};
// clang-format on

constexpr int ProductionIndexCode = 9997;

// Statement texts shared by both formats.
QString SharedTemplate(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("CREATE TABLE %TABLE_NAME ( %FIELD_LIST\n/*,CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY ( "
                              "%PK_FIELDLIST )*/\n)");
    case 2: return QStringLiteral("\n %FIELD_NAME %FIELD_TYPE /*DEFAULT %DEF_VALUE*/ /*%ADDITIONAL*/,");
    case 3: return QStringLiteral("ALTER TABLE %TABLE_NAME ADD CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY( %PK_FIELDLIST )");
    case 4: return QStringLiteral("CREATE %UNIQUE_TOKEN INDEX %INDEX_NAME ON %TABLE_NAME (%INDEX_FIELDLIST)");
    case 10: return QStringLiteral("DROP TABLE %TABLE_NAME");
    case 12: return QStringLiteral("DROP INDEX %TABLE_NAME.%INDEX_NAME");
    case 17: return QStringLiteral("DELETE FROM %TABLE_NAME");
    case 37: return QStringLiteral("SELECT MAX(%FIELD_NAME) FROM %TABLE_NAME");
    default: return QString();
    }
}

// The name with the format's extension cut off at its first occurrence.
QString WithoutExtension(const QString& name, const QString& extension)
{
    const qsizetype at = name.toUpper().indexOf(extension);
    return at < 0 ? name : name.left(at);
}

QString QuotedName(const QString& statement, const char* pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// ---------------------------------------------------------------- folders

bool IsLocalAlias(const QString& alias)
{
    const TSession& session = TSession::Default();
    const TDatabase* db = session.FindDatabase(alias);
    const QString driver = db ? db->EffectiveDriverName() : session.GetAliasDriverName(alias);
    return DbmsKindOfDriver(driver) == TDbmsKind::Local;
}

QString LocalAliasFolder(const QString& alias)
{
    QString path;
    if (const TDatabase* db = TSession::Default().FindDatabase(alias))
        path = ParamValue(db->Params, QStringLiteral("PATH"));
    if (path.isEmpty())
        if (const TDbAlias* a = TSession::Default().FindAlias(alias))
            path = ParamValue(a->Params, QStringLiteral("PATH"));
    if (path.isEmpty())
        throw Exception(QStringLiteral("У базы данных '%1' не задан каталог таблиц").arg(alias));
    path.replace(u'\\', u'/');
    return path.endsWith(u'/') ? path : path + u'/';
}

namespace {

// Finishes a write of the table's files that a kill cut short, by the
// table's format.
void FinishTableFiles(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0)
        FinishParadoxTableFiles(path);
    else if (suffix.compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0)
        FinishDbfTableFiles(path);
}

}  // namespace

QString FindLocalTableFile(const QString& alias, const QString& tableName)
{
    CheckTableFileName(tableName);
    const QString base = LocalAliasFolder(alias) + tableName;
    if (!QFileInfo(tableName).suffix().isEmpty()) {
        FinishTableFiles(base);
        return FindFileAnyCase(base);
    }
    for (const char* extension : {".DB", ".DBF"}) {
        FinishTableFiles(base + QLatin1String(extension));
        const QString found = FindFileAnyCase(base + QLatin1String(extension));
        if (QFileInfo::exists(found))
            return found;
    }
    return base;
}

QStringList ReadFileTableFieldNames(const QString& path)
{
    QStringList names;
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix == u"DB") {
        for (const TParadoxFieldDef& f : ReadParadoxFields(path))
            names << f.Name;
    } else if (suffix == u"DBF") {
        for (const TDbfColumn& c : ReadDbfColumns(path))
            names << c.Name;
    } else {
        throw Exception(QStringLiteral("Файл %1 не является таблицей Paradox или dBase").arg(path));
    }
    return names;
}

// ---------------------------------------------------------------- common object

TFSStoredObject::TFSStoredObject(const TTblInfoBase* info, bool ownsTblInfo, uint8_t kind)
    : TServerStoredObject(info, ownsTblInfo, kind)
{
    NullToken.clear();
    NotNullToken.clear();
    // The object's own copy of a description is of its server kind (a
    // description of the second dBase type included).
    if (OwnsTblInfo() && TblInfo())
        const_cast<TTblInfoBase*>(TblInfo())->ServerType = kind;
    AddIndexCall = [this](const QString& path, const TTblIndex& index) { return AddIndexFile(path, index); };
}

TFSStoredObject::~TFSStoredObject() = default;

QString TFSStoredObject::Folder() const { return LocalAliasFolder(DatabaseAlias); }

QString TFSStoredObject::TablePath(const QString& name) const
{
    const QString file = GetObjectSqlName(name, okTable);
    CheckTableFileName(file);
    FinishInterruptedWrite(Folder() + file);
    return FindFileAnyCase(Folder() + file);
}

QString TFSStoredObject::GetColumnReference(const QString& name, const QString& table, bool,
                                            const QString& owner) const
{
    if (!owner.isEmpty())
        return owner + u'.' + QuoteIdentifier(name);
    return GetTableReference(table, QString()) + u'.' + QuoteIdentifier(name);
}

QString TFSStoredObject::BuildInsert(const QString& table, const QString&)
{
    SelectOperation(63);
    const QString name = table.trimmed().isEmpty() ? WorkTableName : table;
    QString column;
    for (int i = 0; TblInfo() && i < TblInfo()->Fields.Count(); ++i) {
        const TTblField* f = TblInfo()->Fields.GetItem(i);
        if (f->SubType != 15 && !f->NotNull) {
            column = f->FieldName;
            break;
        }
    }
    if (column.isEmpty())
        return QString();
    const std::pair<const char*, QString> values[] = {
        {"VALUES", QStringLiteral("NULL")}, {"FIED_NAMES", column}, {"TABLE_NAME", name}, {"SELECT", QString()}};
    for (const auto& [key, value] : values) {
        CheckSqlValue(value);
        SubstituteSqlMacro(SqlText, value, QString::fromLatin1(key));
    }
    SetMessageMacro(name, QStringLiteral("TABLE_NAME"));
    RemoveCommentMarkers(SqlText);
    return SqlText;
}

bool TFSStoredObject::TableExists(const QString& name)
{
    TLocal_RestoreFromInit scope(this);
    const QString table = name.trimmed().isEmpty() ? GetTableName() : name.trimmed();
    SelectOperation(19);
    SetMessageMacro(table, QStringLiteral("TABLE_NAME"));
    SetMessageMacro(table, QStringLiteral("OBJECT_NAME"));
    ShowProgress(true);
    return QFileInfo(TablePath(table)).isFile();
}

bool TFSStoredObject::ObjectExists(const QString& name, int kind)
{
    if (name.trimmed().isEmpty() || kind != okTable)
        return false;
    return TableExists(name);
}

bool TFSStoredObject::GetTableList(QStringList* list)
{
    if (!list)
        return false;
    const QString extension = Extension().mid(1);
    QStringList names = QDir(Folder()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& n : names)
        if (QFileInfo(n).suffix().compare(extension, Qt::CaseInsensitive) == 0)
            *list << n;
    return true;
}

bool TFSStoredObject::GetColumnList(QStringList& list)
{
    TLocal_RestoreFromInit scope(this);
    try {
        const QString path = TablePath(GetTableName());
        SelectOperation(36);
        SetMessageMacro(GetTableName(), QStringLiteral("TABLE_NAME"));
        ShowProgress(true);
        for (const TFileColumn& c : ReadColumns(path))
            list << c.Name;
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
}

QString TFSStoredObject::GetColumnListText() { return QString(); }

void TFSStoredObject::ReadFields(TTblInfoBase& info, const QString& name, bool)
{
    const QString tableName = name.trimmed().isEmpty() ? GetTableName() : name;
    std::vector<TFileColumn> columns;
    try {
        columns = ReadColumns(TablePath(GetTableName()));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        if (!ReportFailure(e.Message(), QString()))
            return;
    }
    info.TableName = tableName;
    info.Alias = tableName;
    info.ServerType = ServerKind;
    info.DbAlias = DatabaseAlias;
    for (const TFileColumn& c : columns) {
        if (info.FindField(c.Name))
            continue;
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = f->Caption = c.Name;
        f->NotNull = c.Required;
        const QByteArray key = QByteArray::number(c.TypeCode);
        const TTypeConversion* row = nullptr;
        for (int i = 0; i < TypeMapCount() && !row; ++i) {
            const TTypeConversion& r = TypeMap()[i];
            if (key == r.CatalogName && (r.Length <= 0 || r.Length == c.Size))
                row = &r;
        }
        if (!row)
            throw Exception(QStringLiteral("Неопределённый для конвертации тип поля"));
        f->FieldType = uint8_t(row->TblType);
        f->SubType = uint8_t(row->TblSubType);
        if (f->FieldType != 0) {
            if (row->Length >= 0)
                f->Length = c.Size;
        } else if (ServerKind == skDBase) {
            f->Length = c.Precision;
            f->Decimals = c.Scale;
        } else if (row->Length >= 0) {
            f->Length = c.Size;
        }
    }
}

bool TFSStoredObject::RenameTable(const QString& newName)
{
    const QString from = TablePath(GetTableName());
    const QString toFile = GetObjectSqlName(newName, okTable);
    const QString to = TablePath(newName);
    const QString toBase = Folder() + QFileInfo(toFile).completeBaseName();
    if (QFileInfo::exists(to))
        throw Exception(QStringLiteral("Таблица %1 уже есть в базе").arg(toFile));
    if (!QFileInfo(from).isFile())
        throw Exception(QStringLiteral("Таблица %1 не найдена").arg(GetTableName()));
    for (const QString& file : TableSet(from)) {
        const QString target = toBase + u'.' + QFileInfo(file).suffix();
        if (const int error = RenameFileNamed(file, target, true); error != 0)
            throw Exception(QStringLiteral("Не удалось переименовать файл %1 в %2: %3")
                                .arg(file, target, FileWriteFaultText(-error)));
    }
    FlushSchemaCache();
    return true;
}

QStringList TFSStoredObject::TableSet(const QString& path) const
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    QStringList files;
    for (const QString& entry : info.absoluteDir().entryList(QDir::Files)) {
        const QFileInfo e(entry);
        if (e.completeBaseName() == base && IsTableSetFile(e.suffix().toUpper()))
            files << info.absolutePath() + u'/' + entry;
    }
    return files;
}

int TFSStoredObject::AddIndexFile(const QString& tablePath, const TTblIndex& index)
{
    Protocol << QStringLiteral("Индекс '%1' таблицы %2 не построен: индексы файловых таблиц не строятся")
                    .arg(index.IndexName.trimmed(), QFileInfo(tablePath).fileName());
    return 0;
}

bool TFSStoredObject::CreateIndex(const TTblIndex* index, bool dropFirst)
{
    if (DatabaseAlias.isEmpty())
        return ReportFailure(QStringLiteral("Не задан псевдоним таблицы"), QString());
    TLocal_RestoreFromInit scope(this);
    if (!index)
        return true;
    if (dropFirst)
        WithErrorMode(4, [this, index] { return DropIndex(index); });
    const QString table = TblInfo() && !TblInfo()->TableName.isEmpty() ? TblInfo()->TableName : GetTableName();
    int code = 0;
    try {
        const QString path = TablePath(table);
        code = AddIndexCall(path, *index);
        if (code == ProductionIndexCode && RepairsProductionIndex()) {
            ResetProductionIndex(Folder() + GetObjectCatalogName(table, okTable));
            code = AddIndexCall(path, *index);
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        return ReportFailure(QStringLiteral("Ошибка создания индекса '%1':\n%2").arg(index->IndexName.trimmed(), e.Message()),
                             QString());
    }
    FlushSchemaCache();
    if (code != 0)
        return ReportFailure(QStringLiteral("Ошибка создания индекса '%1':\n%2")
                                 .arg(index->IndexName.trimmed(), QStringLiteral("Код ошибки ядра БД %1").arg(code)),
                             QString());
    return true;
}

void TFSStoredObject::ResetProductionIndex(const QString& basePath)
{
    const int fd = OpenDbfToChange(FindFileAnyCase(basePath + QStringLiteral(".DBF")));
    QFile table;
    if (fd < 0 || !table.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Byte 28 announces a production index that the engine must open.
    if (table.size() > 28 && table.seek(28))
        table.write("\0", 1);
    table.close();
    for (const char* extension : {".MDX", ".CDX"})
        RemoveFileNamed(FindFileAnyCase(basePath + QLatin1String(extension)));
}

bool TFSStoredObject::DropAllIndexes(bool withPrimary)
{
    TLocal_RestoreFromInit scope(this);
    std::vector<std::pair<QString, bool>> indexes;
    bool result = true;
    try {
        indexes = IndexDefinitions(TablePath(GetTableName()));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        result = ReportFailure(e.Message(), QString());
    }
    if (!result)
        return false;
    AnswerMode = 0x10;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        const auto& [name, primary] = *it;
        if (primary && !withPrimary)
            continue;
        result = ExecSql(primary ? BuildDropConstraintSql(name) : BuildDropIndexByNameSql(name));
        if (!result)
            break;
    }
    return result;
}

int TFSStoredObject::ExecuteStatement(const QString& statement)
{
    const QString text = statement.trimmed();
    // Statements name a table by its file name in quotes or by its bare name.
    auto path = [this](const QString& name) { return TablePath(name); };
    if (const QString name = QuotedName(text, "^CREATE\\s+TABLE\\s+\"?([^\"\\s]+)"); !name.isEmpty()) {
        if (!TblInfo())
            throw Exception(QStringLiteral("Не указан TblInfo"));
        const QString file = path(name);
        if (QFileInfo::exists(file))
            throw Exception(QStringLiteral("Таблица %1 уже есть в базе").arg(name));
        CreateTableFile(file, *TblInfo());
        return 0;
    }
    if (const QString name = QuotedName(text, "^DROP\\s+TABLE\\s+\"?([^\"\\s]+)"); !name.isEmpty()) {
        const QString file = path(name);
        if (!QFileInfo(file).isFile())
            throw Exception(QStringLiteral("Таблица %1 не найдена").arg(name));
        for (const QString& f : TableSet(file))
            if (const int error = RemoveFileNamed(f); error != 0)
                throw Exception(QStringLiteral("Не удалось удалить файл %1: %2").arg(f, FileWriteFaultText(-error)));
        return 0;
    }
    if (const QString name = QuotedName(text, "^DELETE\\s+FROM\\s+\"?([^\"\\s]+)"); !name.isEmpty()) {
        const QString file = path(name);
        if (!QFileInfo(file).isFile())
            throw Exception(QStringLiteral("Таблица %1 не найдена").arg(name));
        EmptyTableFile(file);
        return 0;
    }
    static const QRegularExpression dropIndex(QStringLiteral("^DROP\\s+INDEX\\s+\"?([^\"\\s]+?)\"?\\.(\\w+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = dropIndex.match(text); m.hasMatch()) {
        DropIndexFile(path(m.captured(1)), m.captured(2));
        return 0;
    }
    throw Exception(QStringLiteral("Оператор не выполняется над файловыми таблицами: ") + text);
}

bool TFSStoredObject::ReadAutoIncValue(const QString& text, qint64& value)
{
    static const QRegularExpression max(QStringLiteral("max\\(([^)]*)\\)(.*?)from\\s+\"?([^\"\\s]+)"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = max.match(text);
    if (!m.hasMatch())
        return false;
    // The column comes qualified by its table file: its name is the last part.
    QString field = m.captured(1).trimmed().remove(u'"');
    field = field.mid(field.lastIndexOf(u'.') + 1);
    qint64 found = 0;
    try {
        if (!MaxInteger(TablePath(m.captured(3)), field, found))
            return false;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ReportFailure(e.Message(), QString());
        return false;
    }
    // The dBase texts of the next value add one after the maximum.
    value = found + (text.contains(QLatin1String(")+1")) ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- Paradox

TParadoxStoredObject::TParadoxStoredObject(const TTblInfoBase* info, bool ownsTblInfo)
    : TFSStoredObject(info, ownsTblInfo, skParadox)
{
    SetTypeMap(ParadoxTypes, int(std::size(ParadoxTypes)));
}

TParadoxStoredObject::~TParadoxStoredObject() = default;

QString TFSStoredObject::GetObjectSqlName(const QString& name, int kind) const
{
    const QString n = TServerStoredObject::GetObjectSqlName(name, kind);
    return (kind == okTable || kind == okTempTable) && !n.contains(u'.') ? n + Extension() : n;
}

QString TFSStoredObject::GetObjectCatalogName(const QString& name, int kind) const
{
    QString n = name.trimmed().isEmpty() ? GetTableName() : name;
    if (kind == okTable || kind == okTempTable)
        n = WithoutExtension(n, Extension());
    return TServerStoredObject::GetObjectCatalogName(n, kind);
}

QString TParadoxStoredObject::GetSqlTemplate(int templateId) const
{
    switch (templateId) {
    case 11: return QStringLiteral(" DROP INDEX %TABLE_NAME.PRIMARY ");
    case 38:
    case 40: return SharedTemplate(37);
    case 43: return QStringLiteral("select max(%FIELD_NAME) from %TABLE_NAME ");
    default: {
        const QString text = SharedTemplate(templateId);
        return text.isEmpty() ? TServerStoredObject::GetSqlTemplate(templateId) : text;
    }
    }
}

bool TParadoxStoredObject::IsTableSetFile(const QString& suffix) const
{
    static const QRegularExpression set(QStringLiteral("^(DB|PX|MB|VAL|TV|FAM|[XY][0-9A-F]{2}|[XY]G[0-9A-F])$"));
    return set.match(suffix).hasMatch();
}

void TParadoxStoredObject::FinishInterruptedWrite(const QString& path) const { FinishParadoxTableFiles(path); }

void TParadoxStoredObject::CreateTableFile(const QString& path, const TTblInfoBase& info)
{
    std::vector<TParadoxFieldDef> fields;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField& f = *info.Fields.GetItem(i);
        if (TblFieldKind(f) != 0)
            continue;
        const TTypeConversion& row = FindTypeConversion(f);
        TParadoxFieldDef def{f.FieldName, 0, 0};
        switch (row.DataType) {
        case 1: def = {f.FieldName, pxfAlpha, qBound(1, row.Length < -1 ? -row.Length : f.Length, 255)}; break;
        case 2: def = {f.FieldName, pxfShort, 2}; break;
        case 3: def = {f.FieldName, row.TblSubType == 15 ? pxfAutoInc : pxfLong, 4}; break;
        case 5: def = {f.FieldName, pxfLogical, 1}; break;
        case 6: def = {f.FieldName, pxfNumber, 8}; break;
        case 7: def = {f.FieldName, pxfCurrency, 8}; break;
        case 9: def = {f.FieldName, pxfDate, 4}; break;
        case 11: def = {f.FieldName, pxfTimestamp, 8}; break;
        case 15: def = {f.FieldName, pxfBLOb, 10}; break;
        case 16: def = {f.FieldName, pxfMemoBLOb, 10}; break;
        case 17: def = {f.FieldName, pxfGraphic, 10}; break;
        default: throw Exception(QStringLiteral("Неопределённый для конвертации тип поля"));
        }
        fields.push_back(def);
    }
    CreateParadoxTable(path, fields, 866);
}

void TParadoxStoredObject::EmptyTableFile(const QString& path) { EmptyParadoxTable(path); }

std::vector<TFileColumn> TParadoxStoredObject::ReadColumns(const QString& path) const
{
    std::vector<TFileColumn> columns;
    for (const TParadoxFieldDef& f : ReadParadoxFields(path)) {
        TFileColumn c{f.Name, 0, f.Length, 0, 0, false};
        switch (f.Type) {
        case pxfAlpha: c.TypeCode = tcString; break;
        case pxfDate: c.TypeCode = tcDate; c.Size = 0; break;
        case pxfShort: c.TypeCode = tcSmallint; c.Size = 0; break;
        case pxfLong: c.TypeCode = tcInteger; c.Size = 0; break;
        case pxfCurrency: c.TypeCode = tcCurrency; c.Size = 0; break;
        case pxfNumber: c.TypeCode = tcFloat; c.Size = 0; break;
        case pxfLogical: c.TypeCode = tcBoolean; c.Size = 0; break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
        case pxfBLOb:
        case pxfOLE: c.TypeCode = tcBlob; c.Size = f.Length - 10; break;
        case pxfGraphic: c.TypeCode = tcGraphic; c.Size = f.Length - 10; break;
        case pxfTime: c.TypeCode = tcTime; c.Size = 0; break;
        case pxfTimestamp: c.TypeCode = tcDateTime; c.Size = 0; break;
        case pxfAutoInc: c.TypeCode = tcAutoInc; c.Size = 0; break;
        default: c.TypeCode = tcBytes; break;
        }
        columns.push_back(c);
    }
    return columns;
}

bool TParadoxStoredObject::MaxInteger(const QString& path, const QString& field, qint64& value) const
{
    return MaxParadoxInteger(path, field, value);
}

std::vector<std::pair<QString, bool>> TParadoxStoredObject::IndexDefinitions(const QString& path) const
{
    ReadParadoxFields(path);  // the table itself must open
    std::vector<std::pair<QString, bool>> list;
    const QFileInfo info(path);
    if (QFileInfo::exists(FindFileAnyCase(info.absolutePath() + u'/' + info.completeBaseName() + ".PX")))
        list.emplace_back(QStringLiteral("PRIMARY"), true);
    return list;
}

void TParadoxStoredObject::DropIndexFile(const QString& path, const QString& indexName)
{
    const QFileInfo info(path);
    const QString px = FindFileAnyCase(info.absolutePath() + u'/' + info.completeBaseName() + ".PX");
    if (indexName.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) != 0 || !QFileInfo::exists(px))
        throw Exception(QStringLiteral("Индекс %1 таблицы %2 не найден").arg(indexName, info.fileName()));
    DropParadoxPrimaryIndex(path);
    RemoveFileNamed(px);
}

int TParadoxStoredObject::AddIndexFile(const QString& tablePath, const TTblIndex& index)
{
    if (!index.Primary)
        return TFSStoredObject::AddIndexFile(tablePath, index);
    const std::vector<TParadoxFieldDef> fields = ReadParadoxFields(tablePath);
    const QStringList keys = index.KeyFields.split(u';', Qt::SkipEmptyParts);
    for (int i = 0; i < keys.size(); ++i)
        if (i >= int(fields.size()) || keys.at(i).trimmed().compare(fields[size_t(i)].Name, Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("ключ первичного индекса таблицы Paradox должен состоять из первых полей "
                                           "таблицы в их порядке (%1)")
                                .arg(index.KeyFields));
    WriteParadoxPrimaryIndex(tablePath, int(keys.size()));
    return 0;
}

bool TParadoxStoredObject::SwitchAutoInc(bool on)
{
    if (!TblInfo())
        return false;
    const QString field = FindAutoIncField(*TblInfo());
    if (field.isEmpty())
        return false;
    const QString path = TablePath(WorkTableName.isEmpty() ? TblInfo()->TableName : WorkTableName);
    std::vector<TParadoxFieldDef> fields = ReadParadoxFields(path);
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const TParadoxFieldDef& f) { return f.Name.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == fields.end())
        throw Exception(QStringLiteral("В таблице %1 нет поля %2").arg(QFileInfo(path).fileName(), field));
    it->Type = on ? pxfAutoInc : pxfLong;
    RetypeParadoxFields(path, fields);
    return true;
}

bool TParadoxStoredObject::DisableAutoInc() { return SwitchAutoInc(false); }

bool TParadoxStoredObject::EnableAutoInc() { return SwitchAutoInc(true); }

// ---------------------------------------------------------------- dBase

TDBaseStoredObject::TDBaseStoredObject(const TTblInfoBase* info, bool ownsTblInfo)
    : TFSStoredObject(info, ownsTblInfo, skDBase)
{
    SetTypeMap(DBaseTypes, int(std::size(DBaseTypes)));
}

TDBaseStoredObject::~TDBaseStoredObject() = default;

QString TDBaseStoredObject::GetSqlTemplate(int templateId) const
{
    switch (templateId) {
    case 11: return QStringLiteral(" DROP INDEX %TABLE_NAME.%CONSTRAINT_NAME ");
    case 38:
        return QStringLiteral("select cast(cast(max(%FIELD_NAME)as CHAR(10))||\"\" as INT) from %TABLE_NAME ");
    case 40:
    case 43:
        return QStringLiteral("select cast(cast(max(%FIELD_NAME)as CHAR(10))||\"\" as INT)+1 from %TABLE_NAME ");
    default: {
        const QString text = SharedTemplate(templateId);
        return text.isEmpty() ? TServerStoredObject::GetSqlTemplate(templateId) : text;
    }
    }
}

bool TDBaseStoredObject::IsTableSetFile(const QString& suffix) const
{
    return suffix == u"DBF" || suffix == u"DBT" || suffix == u"MDX" || suffix == u"CDX" || suffix == u"NDX";
}

void TDBaseStoredObject::FinishInterruptedWrite(const QString& path) const { FinishDbfTableFiles(path); }

void TDBaseStoredObject::CreateTableFile(const QString& path, const TTblInfoBase& info)
{
    TDBFTable table;
    table.WrittenWhole = true;
    const QFileInfo file(path);
    table.Folder = file.absolutePath() + u'/';
    table.TableName = file.fileName();
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField& f = *info.Fields.GetItem(i);
        if (TblFieldKind(f) != 0)
            continue;
        const TTypeConversion& row = FindTypeConversion(f);
        char letter = 'C';
        int width = 0;
        int decimals = 0;
        switch (row.DataType) {
        case 1:
            width = qBound(1, row.Length < -1 ? -row.Length : f.Length, 254);
            break;
        case 2:
        case 6:
            letter = 'N';
            width = f.Length > 0 ? f.Length : (row.DataType == 2 ? 4 : 10);
            decimals = f.Decimals;
            break;
        case 9: letter = 'D'; width = 8; break;
        case 5: letter = 'L'; width = 1; break;
        case 15:
        case 16:
        case 17:
            letter = 'M';
            width = 10;
            table.File()->MemoFlag = true;
            break;
        default:
            throw Exception(QStringLiteral("Поле %1: такой тип не хранится в таблице dBase").arg(f.FieldName));
        }
        QByteArray d(32, '\0');
        if (f.FieldName.size() > 10)
            throw Exception(QStringLiteral("Таблица ") + table.TableName + QStringLiteral(": имя поля ") +
                            f.FieldName + QStringLiteral("превысило 10 символов"));
        // The header's code page, 866: a letter it lacks as its nearest one;
        // one without refuses the table before its file is made.
        const TCodePageText name = TextToCodePage(f.FieldName, TCodePage::Cp866);
        if (!name.Complete())
            throw Exception(QStringLiteral("Таблица ") + table.TableName + QStringLiteral(": имя поля ") +
                            NotInCodePageText(f.FieldName, name, TCodePage::Cp866));
        d.replace(0, name.Bytes.size(), name.Bytes);
        d[11] = letter;
        d[16] = char(qMin(width, 255));
        d[17] = char(decimals);
        table.AddFieldDef(d.constData());
    }
    table.CreateTable();
    table.CloseTable();
}

void TDBaseStoredObject::EmptyTableFile(const QString& path)
{
    TDBFTable table;
    const QFileInfo file(path);
    table.Folder = file.absolutePath() + u'/';
    table.TableName = file.fileName();
    table.OpenTable(false);
    table.CloseTable();
}

std::vector<TFileColumn> TDBaseStoredObject::ReadColumns(const QString& path) const
{
    std::vector<TFileColumn> columns;
    for (const TDbfColumn& d : ReadDbfColumns(path)) {
        TFileColumn c{d.Name, 0, d.Width, d.Width, d.Decimals, false};
        switch (d.Letter) {
        case 'C': c.TypeCode = tcString; break;
        case 'D': c.TypeCode = tcDate; break;
        case 'L': c.TypeCode = tcBoolean; break;
        case 'M':
        case 'B': c.TypeCode = tcBlob; break;
        case 'G': c.TypeCode = tcGraphic; break;
        case '+': c.TypeCode = tcAutoInc; break;
        case '@': c.TypeCode = tcDateTime; break;
        case 'N':
        case 'F': c.TypeCode = d.Width <= 4 && d.Decimals == 0 ? tcSmallint : tcFloat; break;
        default: c.TypeCode = tcBytes; break;
        }
        columns.push_back(c);
    }
    return columns;
}

bool TDBaseStoredObject::MaxInteger(const QString& path, const QString& field, qint64& value) const
{
    TDBFFile file;
    file.ReadOnly = true;
    file.Open(path);
    TDBFFieldMap fields;
    file.CreateFields(fields);
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& entry) {
        return entry.first.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (it == fields.end())
        throw Exception(QStringLiteral("В таблице %1 нет поля %2").arg(QFileInfo(path).fileName(), field));
    bool found = false;
    for (quint32 i = 0; i < file.RecordCount(); ++i) {
        file.SeekRecord(int(i));
        if (file.IsDeleted())
            continue;
        file.ReadRecord(fields);
        bool ok = false;
        const qint64 v = it->second->GetTrimmedText().toLongLong(&ok);
        if (ok && (!found || v > value)) {
            value = v;
            found = true;
        }
    }
    return found;
}

std::vector<std::pair<QString, bool>> TDBaseStoredObject::IndexDefinitions(const QString& path) const
{
    ReadDbfColumns(path);  // the table itself must open
    return {};
}

void TDBaseStoredObject::DropIndexFile(const QString& path, const QString& indexName)
{
    throw Exception(QStringLiteral("Индекс %1 таблицы %2 не найден").arg(indexName, QFileInfo(path).fileName()));
}
