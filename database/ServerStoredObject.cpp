/*
 * Common ground of the per-server SQL objects, together with the factories that pick the right one
 * by server type, or by the database behind an alias. An object is bound to a table description,
 * borrowed or privately copied, and to a database alias. Work then starts with SelectOperation,
 * which loads a template and its messages into SqlText and CurrentEM, the state that later calls
 * fill in. The naming methods and the template lookup are virtual, so a server changes the dialect
 * by overriding them. The name and value checks raise an exception on text that must not go into a
 * statement.
 */
#include "database/ServerStoredObject.h"

#include "common/DatabaseConnectSave.h"
#include "common/DbmsKind.h"
#include "common/SqlMacro.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "configbase/TblInfoBase.h"
#include "database/ServerErrorView.h"
#include "database/FileStoredObject.h"
#include "database/InterbaseStoredObject.h"
#include "database/MssqlStoredObject.h"
#include "database/OracleStoredObject.h"
#include "database/KQuery.h"
#include "database/RecordSql.h"
#include "database/SqlNames.h"
#include "platform/db/Database.h"

#include <QRegularExpression>

namespace {

const QString PlainNameRule = QStringLiteral(
    ": имя может содержать только латинские буквы, цифры, знаки \"_\" и \"$\" и одну точку после имени владельца");

// Properties, fields, indexes and triggers.
void CopyTblInfo(TTblInfoBase& to, const TTblInfoBase& from)
{
    // The target is a freshly made description, so a property missing from this list keeps its
    // default in the private copy. A new property of TTblInfoBase has to be added here as well.
    to.Modified = from.Modified;
    to.ServerType = from.ServerType;
    to.Caption = from.Caption;
    to.Alias = from.Alias;
    to.TableType = from.TableType;
    to.DbAlias = from.DbAlias;
    to.TableName = from.TableName;
    to.IndexCreation = from.IndexCreation;
    to.AutoCreate = from.AutoCreate;
    to.RefreshAfterSave = from.RefreshAfterSave;
    to.RefreshBeforeEdit = from.RefreshBeforeEdit;
    to.ChangedBy = from.ChangedBy;
    to.ChangedAt = from.ChangedAt;
    to.HistoryAlias = from.HistoryAlias;
    to.HistoryKeyFields = from.HistoryKeyFields;
    to.HistoryMode = from.HistoryMode;
    to.HistoryDateField = from.HistoryDateField;
    to.Fields.Assign(from.Fields);
    to.Indexes.Assign(from.Indexes);
    to.Triggers.Assign(from.Triggers);
}

// Being noreturn lets the factories end their default branches with this call and no return value.
[[noreturn]] void RaiseNotIndustrial(const QString& name)
{
    throw Exception(QStringLiteral("База данных таблицы '%1' не относится к промышленным серверам").arg(name));
}

}  // namespace

// ---------------------------------------------------------------- checks

void CheckSqlTableName(const QString& name)
{
    // An empty name passes, because the naming methods take it as the object's own table. A quoted
    // name is refused here, while CheckSqlObjectName lets it through.
    if (!name.isEmpty() && !IsPlainSqlIdentifier(name))
        throw Exception(QStringLiteral("Недопустимое имя таблицы '%1'").arg(name) + PlainNameRule);
}

void CheckSqlObjectName(const QString& name)
{
    // A name as a text or the catalogue spells it may come quoted.
    if (!name.isEmpty() && !IsPlainSqlIdentifier(name) && !IsQuotedPlainSqlName(name))
        throw Exception(QStringLiteral("Недопустимое имя '%1' в тексте SQL").arg(name) + PlainNameRule);
}

// Raises on a value such as 1$#2, which would be cut into two statements when the text is split;
// '1$#2' in quotes passes.
void CheckSqlValue(const QString& value)
{
    // Inside a literal it is text like any other.
    if (IndexOutsideQuotes(value, u"$#") >= 0)
        throw Exception(
            QStringLiteral("Недопустимое значение '%1' в тексте SQL: \"$#\" разделяет операторы").arg(value));
}

// ---------------------------------------------------------------- construction

TServerStoredObject::TServerStoredObject(const TTblInfoBase* info, bool ownsTblInfo, uint8_t serverKind)
    : ServerKind(serverKind), m_ownsTblInfo(ownsTblInfo)
{
    DateDefaultToken = AuditDateMarker;
    UserDefaultToken = AuditAuthorMarker;
    // Must exist before SetTblInfo runs below, since that ends in SetDatabaseName, which closes
    // this query and renames its database.
    m_openQuery = std::make_unique<TKQuery>();
    // An owning object starts with an empty description of its own server, so m_tblInfo is set
    // even when info is null. A borrowing object without info keeps a null m_tblInfo until
    // SetTblInfo is called.
    if (m_ownsTblInfo) {
        m_ownInfo = std::make_unique<TTblInfoBase>();
        m_ownInfo->ServerType = ServerKind;
        m_tblInfo = m_ownInfo.get();
    }
    if (info)
        SetTblInfo(info);
    // The index is the prefix number that GetTempObjectName takes; entries 1 to 5 stay empty here.
    TempNamePrefixes[0] = QStringLiteral("ZZX");
    TempNamePrefixes[6] = QStringLiteral("I");
    TempNamePrefixes[7] = QStringLiteral("T");
    // From here on SetTblInfo insists that the server type of a description equals ServerKind.
    m_constructing = false;
}

TServerStoredObject::~TServerStoredObject() = default;

// Only the pointer is kept, so the rows must outlive the object.
void TServerStoredObject::SetTypeMap(const TTypeConversion* rows, int count)
{
    m_typeMap = rows;
    m_typeCount = count;
}

void TServerStoredObject::SetTblInfo(const TTblInfoBase* info)
{
    // Both checks come before any member changes, which is what leaves the former binding whole
    // when a description is refused.
    if (!info)
        throw Exception(QStringLiteral("Не указан TblInfo"));
    // While constructing, a dBase object takes descriptions of both dBase types.
    if (!m_constructing && info->ServerType != ServerKind)
        throw Exception(QStringLiteral("TblInfo относится к другому серверу"));
    // The copy is finished before it replaces m_ownInfo, because info may point to the object's
    // present description; releasing that first would leave nothing valid to copy from.
    if (m_ownsTblInfo) {
        auto copy = std::make_unique<TTblInfoBase>();
        CopyTblInfo(*copy, *info);
        m_ownInfo = std::move(copy);
        m_tblInfo = m_ownInfo.get();
        // With a private copy the working name starts empty, and GetTableName answers empty until
        // WorkTableName is set. The borrowing branch takes the name from the description, which
        // must outlive the object.
        WorkTableName.clear();
    } else {
        m_tblInfo = info;
        WorkTableName = info->TableName;
    }
    SetDatabaseName(m_tblInfo->DbAlias);
}

void TServerStoredObject::SetDatabaseName(const QString& alias)
{
    // A blank alias skips the session lookup but is still stored below, which leaves the object
    // without a database.
    if (!alias.trimmed().isEmpty())
        DATABASE_CONNECT_SAVE::GetSessionDatabase(alias, false);
    // An open result set belongs to the former database, so it is closed before the name changes.
    m_openQuery->Close();
    m_openQuery->DatabaseName = alias;
    DatabaseAlias = alias;
}

// ---------------------------------------------------------------- operations

void TServerStoredObject::SelectOperation(int templateId)
{
    OperationId = int8_t(templateId);
    // CurrentEM is the object's own copy, so filling in macros leaves the shared table as it was.
    // A number outside the table gives blank messages instead of a read past its end.
    CurrentEM = templateId >= 0 && templateId < ServerEMCount ? ServerEMTable()[size_t(templateId)] : TServerEM();
    SqlText = GetSqlTemplate(templateId);
    // The recorded values belong to the former SqlText and must not be carried over to the new
    // one.
    m_filled.clear();
}

void TServerStoredObject::SetMessageMacro(const QString& value, const QString& name)
{
    // Call after SelectOperation, which loads the messages anew and would discard anything filled
    // in earlier.
    SubstituteSqlMacro(CurrentEM.ProgressText, value, name);
    SubstituteSqlMacro(CurrentEM.ProgressStatus, value, name);
    SubstituteSqlMacro(CurrentEM.ErrorText, value, name);
    SubstituteSqlMacro(CurrentEM.ExtraText, value, name);
}

void TServerStoredObject::RemoveCommentMarkers(QString& text)
{
    // Every "/*" goes first, then every "*/" of what is left, as two
    // replacements in turn would do ("/*/" loses its "/*" only).
    auto dropAll = [&text](char16_t first, char16_t second) {
        // Both marks hold a "*": a text without one has nothing to drop.
        const qsizetype star = text.indexOf(u'*');
        if (star < 0)
            return;
        const char16_t* begin = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* end = begin + text.size();
        const char16_t* hit = begin + (star > 0 ? star - 1 : 0);
        while (hit + 1 < end && !(hit[0] == first && hit[1] == second))
            ++hit;
        if (hit + 1 >= end)
            return;
        // The position is kept as an offset because data() may move the text to a new buffer,
        // after which begin and hit no longer point into it.
        const qsizetype at = hit - begin;
        char16_t* d = reinterpret_cast<char16_t*>(text.data());  // detaches
        char16_t* out = d + at;
        const char16_t* in = d + at;
        const char16_t* stop = d + text.size();
        while (in < stop) {
            if (in + 1 < stop && in[0] == first && in[1] == second)
                in += 2;
            else
                *out++ = *in++;
        }
        text.truncate(out - d);
    };
    dropAll(u'/', u'*');
    dropAll(u'*', u'/');
}

QString TServerStoredObject::GetSqlTemplate(int templateId) const
{
    switch (templateId) {
    case 48:
        // The placeholder is spelled %FIED_NAMES in these templates, and whoever fills it must use
        // the same spelling.
        return QStringLiteral(" INSERT INTO %TABLE_NAME_TO (%FIED_NAMES_TO) \n");
    case 63:
        return QStringLiteral(" INSERT INTO %TABLE_NAME ( %FIED_NAMES ) VALUES ( %VALUES ) %SELECT");
    case 64:
        return QStringLiteral("SELECT  %FIED_NAMES \nFROM  %TABLE_NAME \n/*WHERE %WHERE \n*//*GROUP BY %GROUP_BY \n*/"
                              "/*HAVING %HAVING \n*//*ORDER BY %ORDER_BY \n*/");
    case 65:
        return QStringLiteral("SELECT  COUNT(*) \nFROM  %TABLE_NAME \n/*WHERE %WHERE \n*/");
    default:
        return QString();
    }
}

// ---------------------------------------------------------------- names

QString TServerStoredObject::QuoteIdentifier(const QString& name) const { return QuotedSqlName(name); }

QString TServerStoredObject::GetColumnReference(const QString& name, const QString& table, bool qualify,
                                                const QString& owner) const
{
    if (!qualify)
        return QuoteIdentifier(name);
    // A given owner takes the place of the table and goes in as it stands, unquoted: owner A and
    // column ID give "A." followed by the quoted ID. Without one, the table's own reference is the
    // qualifier.
    if (!owner.trimmed().isEmpty())
        return owner + u'.' + QuoteIdentifier(name);
    return GetTableReference(table, QString()) + u'.' + QuoteIdentifier(name);
}

QString TServerStoredObject::GetTableReference(const QString& name, const QString& owner) const
{
    const QString reference = QuoteIdentifier(GetObjectSqlName(name, okTable));
    // The owner is put in square brackets: dbo gives "[dbo]." before the quoted table name.
    return owner.isEmpty() ? reference : u'[' + owner + QStringLiteral("].") + reference;
}

QString TServerStoredObject::GetObjectSqlName(const QString& name, int kind) const
{
    QString n = name.trimmed();
    if (n.isEmpty())
        n = GetTableName();
    // Asks for the catalogue name as okTable, not okTempTable, because the suffix is added here.
    // Otherwise ORDERS would become "ORDERS____" instead of "ORDERS__".
    return kind == okTempTable ? GetObjectCatalogName(n, okTable) + QStringLiteral("__") : n;
}

QString TServerStoredObject::GetObjectCatalogName(const QString& name, int kind) const
{
    QString n = name.trimmed();
    if (n.isEmpty())
        n = GetTableName();
    return kind == okTempTable ? n + QStringLiteral("__") : n;
}

QString TServerStoredObject::GetAutoIncFieldName() const
{
    return m_tblInfo ? FindAutoIncField(*m_tblInfo) : QString();
}

QString FindAutoIncField(const TTblInfoBase& info)
{
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* f = info.Fields.GetItem(i);
        // Subtype 15 marks the auto-increment field; the first one found wins.
        if (f->SubType == 15)
            return f->FieldName;
    }
    return QString();
}

// The comparison is exact, so the word must come in upper case: "table" answers okUnknown.
int TServerStoredObject::KindOfTypeWord(const QString& typeWord)
{
    static const struct {
        const char* Word;
        int Kind;
    } words[] = {{"TABLE", okTable},  {"PROCEDURE", okProcedure}, {"PROC", okProcedure},
                 {"INDEX", okIndex},  {"TRIGGER", okTrigger},     {"FUNCTION", okFunction},
                 {"SEQUENCE", okSequence}, {"VIEW", okView},      {"TYPE", okType}};
    for (const auto& w : words)
        if (typeWord == QLatin1String(w.Word))
            return w.Kind;
    return okUnknown;
}

// ---------------------------------------------------------------- running

int TServerStoredObject::ExecuteStatement(const QString& statement)
{
    // Matches only when COMMIT is the whole statement: "commit work;" is caught, while "COMMIT
    // TRANSACTION" goes to the engine like any other statement.
    static const QRegularExpression commit(QStringLiteral("^\\s*COMMIT(\\s+WORK)?\\s*;?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    TDatabase* db = m_openQuery->Database();
    // The engine's own COMMIT would end the transaction behind the
    // connection's back: the layer's transaction is committed instead.
    if (commit.match(statement).hasMatch()) {
        // With no transaction open, a COMMIT does nothing and still succeeds with 0 rows.
        if (db->InTransaction())
            db->Commit();
        return 0;
    }
    return db->Execute(statement);
}

// These defaults suit a server with nothing to check or recompile: every object counts as valid,
// and the report and the list stay untouched.
bool TServerStoredObject::IsObjectValid(const QString&) { return true; }

void TServerStoredObject::RecompileInvalidObjects(QStringList&) {}

bool TServerStoredObject::OrderDependentTypes(std::vector<TStoredObjectEntry>&) { return false; }

// ---------------------------------------------------------------- factories

std::unique_ptr<TServerStoredObject> CreateStoredObject(const TTblInfoBase* info, bool ownsTblInfo)
{
    if (!info)
        throw Exception(QStringLiteral("Не указан TblInfo, невозможно определить тип сервера БД"));
    switch (info->ServerType) {
    case skParadox:
        return std::make_unique<TParadoxStoredObject>(info, ownsTblInfo);
    case skDBase:
    case skDBase2:
        return std::make_unique<TDBaseStoredObject>(info, ownsTblInfo);
    case skInterbase:
        return std::make_unique<TInterbaseStoredObject>(info, ownsTblInfo);
    case skMssql:
        return std::make_unique<TMssqlStoredObject>(info, ownsTblInfo);
    case skOracle:
        return std::make_unique<TOracleStoredObject>(info, ownsTblInfo, QString());
    default:
        RaiseNotIndustrial(info->Alias);
    }
}

// The object comes without a description, so a borrowing one needs SetTblInfo before its TblInfo
// is used. Only the Oracle constructor receives the alias; the other types need SetDatabaseName.
std::unique_ptr<TServerStoredObject> CreateStoredObjectByType(int serverType, bool ownsTblInfo, const QString& alias)
{
    switch (serverType) {
    case skParadox:
        return std::make_unique<TParadoxStoredObject>(nullptr, ownsTblInfo);
    case skDBase:
    case skDBase2:
        return std::make_unique<TDBaseStoredObject>(nullptr, ownsTblInfo);
    case skInterbase:
        return std::make_unique<TInterbaseStoredObject>(nullptr, ownsTblInfo);
    case skMssql:
        return std::make_unique<TMssqlStoredObject>(nullptr, ownsTblInfo);
    case skOracle:
        return std::make_unique<TOracleStoredObject>(nullptr, ownsTblInfo, alias);
    default:
        RaiseNotIndustrial(QString());
    }
}

std::unique_ptr<TServerStoredObject> CreateStoredObjectForAlias(const QString& alias, bool ownsTblInfo, bool connect)
{
    // A folder of file tables has no connection to open.
    if (TSession::Default().GetAliasDriverName(alias) == u"STANDARD") {
        auto object = std::make_unique<TParadoxStoredObject>(nullptr, ownsTblInfo);
        object->SetDatabaseName(alias);
        return object;
    }
    TDatabase* db = nullptr;
    try {
        db = TSession::Default().OpenDatabase(alias);
    } catch (const EDatabaseError& e) {
        // Only the message gets a prefix; kind and native code are passed on so that callers can
        // still tell errors apart.
        throw EDatabaseError(QStringLiteral("Ошибка базы данных:\n") + e.Message(), e.Kind(), e.NativeCode());
    }
    if (!db)
        return nullptr;
    if (connect)
        db->Open();
    // The engine names its driver "INTRBASE", the table catalogue "INTERBASE".
    const QString kind = GetAliasDbmsName(alias);
    // A server kind not listed below answers null, where the other two factories raise, so the
    // caller has to test the result.
    std::unique_ptr<TServerStoredObject> object;
    if (kind == u"INTRBASE" || kind == u"INTERBASE")
        object = std::make_unique<TInterbaseStoredObject>(nullptr, ownsTblInfo);
    else if (kind == u"MSSQL")
        object = std::make_unique<TMssqlStoredObject>(nullptr, ownsTblInfo);
    else if (kind == u"ORACLE")
        object = std::make_unique<TOracleStoredObject>(nullptr, ownsTblInfo, alias);
    else
        return nullptr;
    // The constructors were given no description and so bound no database through SetTblInfo; the
    // alias is set here instead.
    object->SetDatabaseName(alias);
    return object;
}
