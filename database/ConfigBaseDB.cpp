/*
 * Keeps a configuration base as rows of SQL tables: parts, collections and numbered properties
 * under one metadata row. Open or Create turns a name into the alias, configuration and metadata
 * numbers that the other methods build their statements from, so one of them has to come first.
 * Short values stay as text in CFG_PROPERTY, while long strings and binary data go to a blob
 * table. Reads pass through a cache of one collection, which writes and deletions drop, and
 * changes of several statements run in a transaction. A small service at the end hands out new
 * stores.
 */
#include "database/ConfigBaseDB.h"

#include "common/DbmsKind.h"
#include "common/SysUtils.h"
#include "configbase/ConfigBase.h"
#include "database/KeyService.h"
#include "database/Transaction.h"
#include "platform/CodePage.h"
#include "platform/db/Database.h"

#include <QRegularExpression>

#include <cstring>

namespace {

const QString kDefaultAlias = QStringLiteral("TALVEK");
// The TYPE code of a string whose characters are in the blob table; callers of the class see such
// a property as cptStr.
constexpr int kLongText = 100;
// The longest string, in characters, that is written to the VALUE column itself.
constexpr int kValueLength = 255;

// A failed step of a write: the transaction that the step began goes back.
template <typename F>
void InTransaction(const QString& alias, F&& body)
{
    // Calls nest: Create runs DeleteMetadata, which runs ClearPart, each with a transaction object
    // of its own. The error is thrown on after the rollback so that the outer levels roll back
    // too.
    TXTransaction tr(alias);
    tr.Start();
    try {
        body();
    } catch (...) {
        tr.Rollback();
        throw;
    }
    tr.Commit();
}

// The same, false in place of the error: deletions report only success.
template <typename F>
bool QuietlyInTransaction(const QString& alias, F&& body)
{
    // The rollback has been done by the time the error arrives here. An exception of a type not
    // derived from Exception still passes through.
    try {
        InTransaction(alias, std::forward<F>(body));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

QString Num(int v) { return QString::number(v); }

// Blanks only (and control characters): Trim gives an empty text.
bool BlankText(const QString& text)
{
    // An empty text counts as blank too. The apostrophe is above the space, so a blank text cannot
    // contain one; WriteValueText relies on this when it puts such a text into a statement between
    // apostrophes.
    for (QChar c : text)
        if (c > u' ')
            return false;
    return true;
}

// An empty stored value reads as 0 instead of going to StrToInt.
int TextToInt(const QString& text)
{
    return text.isEmpty() ? 0 : StrToInt(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// TConfigBaseDBDataCache

TConfigBaseDBDataCache::TConfigBaseDBDataCache(const QString& sql)
{
    FQuery->SetSQL(sql);
}

void TConfigBaseDBDataCache::Prepare(const QString& alias, int key)
{
    // The alias belongs to the key: one collection number means different
    // rows in two databases.
    if (key == FKey && alias == FAlias && FQuery->Active())
        return;
    // The key is noted before the query opens, so a matching key alone does not prove that rows
    // are there; the test above asks for an active query as well.
    FKey = key;
    FAlias = alias;
    FQuery->Close();
    FQuery->DatabaseName = alias;
    FQuery->ParamByName(QStringLiteral("DATA_ID"))->SetTyped(ftInteger, key);
    FQuery->Open();
}

void TConfigBaseDBDataCache::SetSQL(const QString& sql)
{
    // Dropping the key as well keeps rows of the old statement from answering for the new one.
    Reset();
    FQuery->SetSQL(sql);
}

void TConfigBaseDBDataCache::Reset()
{
    FQuery->Close();
    // No collection matches -1, since the methods that read or write properties turn negative
    // numbers into 0 first.
    FKey = -1;
}

// Tuned for reading properties one after another. With rows 1, 2, 5 just loaded, 1 is found on the
// spot, 2 and 5 by one step each; asking for 5 again steps past the end and falls back to Locate.
// The row order only affects speed, because Locate searches the whole set by the first column,
// which therefore has to be the number.
bool TConfigBaseDBDataCache::Seek(int number)
{
    TKQuery& q = *FQuery;
    if (q.IsEmpty())
        return false;
    if (q.Bof() && q.Fields(0)->AsInteger() == number)
        return true;
    q.Next();
    if (!q.Eof() && q.Fields(0)->AsInteger() == number)
        return true;
    return q.Locate(q.Fields(0)->FieldName(), {number});
}

void TConfigBaseDBDataCache::Assign(const TConfigBaseDBDataCache& other)
{
    // Has to come before the key is copied, as it sets the key to -1. The statement and key are
    // taken over but not the rows: the copy stays closed until its own Prepare.
    Reset();
    FKey = other.FKey;
    FAlias = other.FAlias;
    FQuery->DatabaseName = other.FQuery->DatabaseName;
    FQuery->SetSQL(other.FQuery->SQL());
}

// ---------------------------------------------------------------------------
// TItemsCachePool

std::pair<int, TConfigBaseDBItemsCache*> TItemsCachePool::Add(const TConfigBaseDBItemsCache& cache)
{
    // The number goes up with each search and is not given out again after Remove, so a finished
    // search cannot be mistaken for a later one.
    const int key = ++FLastKey;
    auto copy = std::make_unique<TConfigBaseDBItemsCache>();
    copy->Assign(cache);
    // The map owns the copy through a pointer, so this address stays good while other searches are
    // added, until Remove is called for the key.
    TConfigBaseDBItemsCache* stored = copy.get();
    FItems[key] = std::move(copy);
    return {key, stored};
}

// An unknown number raises an error, which is what a caller meets who goes on with a search after
// its end.
TConfigBaseDBItemsCache& TItemsCachePool::Find(int key)
{
    const auto it = FItems.find(key);
    if (it == FItems.end())
        throw Exception(QStringLiteral("Кеш не содержит требуемых данных"));
    return *it->second;
}

void TItemsCachePool::Remove(int key)
{
    FItems.erase(key);
}

// ---------------------------------------------------------------------------
// TConfigBaseDB

TConfigBaseDB::TConfigBaseDB()
{
}

// Puts the bare column name in quotes where the server needs it and leaves the parameter alone:
// "set VALUE = :VALUE" becomes "set "VALUE" = :VALUE". A name already in quotes or part of a
// longer word, such as VALUES, does not match. The match is by case, so statements have to write
// the column in capitals.
QString TConfigBaseDB::Q(const QString& sql) const
{
    if (!FQuoteValue)
        return sql;
    static const QRegularExpression word(QStringLiteral("(?<![:\\w\"])VALUE(?![\\w\"])"));
    return QString(sql).replace(word, QStringLiteral("\"VALUE\""));
}

TConfigBaseDB::~TConfigBaseDB() = default;

// In "#SALES:Main\Forms" the colon is at index 6, so the five characters after the first one,
// "SALES", are the alias; the first character is dropped whatever it is. Without a colon, or with
// one at index 0 or 1, the default alias applies.
QString TConfigBaseDB::ParseAlias(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 2)
        return name.mid(1, colon - 1);
    return kDefaultAlias;
}

// Takes what lies between the colon and the backslash, "Main" in "#SALES:Main\Forms". A missing
// colon means from the start, a missing backslash to the end, and nothing in between gives an
// empty name.
QString TConfigBaseDB::ParseConfigurationName(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const qsizetype slash = name.indexOf(QLatin1Char('\\'));
    const qsizetype from = colon < 0 ? 0 : colon + 1;
    const qsizetype to = slash < 0 ? name.size() : slash;
    return to > from ? name.mid(from, to - from) : QString();
}

QString TConfigBaseDB::ParseMetadataName(const QString& name)
{
    // The part after the first backslash, so further backslashes stay in the metadata name;
    // without one the whole text is the name.
    const qsizetype slash = name.indexOf(QLatin1Char('\\'));
    return slash < 0 ? name : name.mid(slash + 1);
}

void TConfigBaseDB::Exec(const QString& sql)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(sql);
    q.ExecSQL();
}

void TConfigBaseDB::ExecById(const QString& sql, int id)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id);
    q.ExecSQL();
}

int TConfigBaseDB::NewId(const QString& table)
{
    return GetNewKey(table, FAlias, QStringLiteral("ID"), true, 1);
}

void TConfigBaseDB::Changed(int collection)
{
    // A write to another collection leaves the cached rows valid, so they are kept.
    if (FPropertyCache.Key() == collection)
        FPropertyCache.Reset();
}

int TConfigBaseDB::FindConfigurationId(const QString& name)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(QStringLiteral("select ID from CFG_CONFIGURATION where NAME = :NAME"));
    q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    q.Open();
    // Open does not catch this error: a missing configuration is not created on demand, unlike
    // missing metadata inside an existing one.
    if (q.IsEmpty())
        throw EConfigBaseDB(QStringLiteral("Конфигурация с именем '") + name + QStringLiteral("' не найдена"));
    return q.Fields(0)->AsInteger();
}

int TConfigBaseDB::FindMetadataId(int configurationId, const QString& name)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(QStringLiteral("select METADATA_ID from CFG_CONFIGDATA where NAME = :NAME and ID = ") +
             Num(configurationId));
    q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    q.Open();
    // A type of its own, by which Open tells "not there yet" from other failures and may go on to
    // Create.
    if (q.IsEmpty())
        throw EMetadataNotFound(QStringLiteral("Метаданные с именем '") + name + QStringLiteral("' не найдены"));
    return q.Fields(0)->AsInteger();
}

// Everything after the early return depends on the alias alone, so moving to other metadata of the
// same database changes just the number. Close leaves this setup in place, and opening the same
// alias again reuses it.
void TConfigBaseDB::SetMetadata(int metadataId, const QString& alias)
{
    FMetadataId = metadataId;
    FAlias = alias.isEmpty() ? kDefaultAlias : alias;
    if (FBlobTable.DbAlias == FAlias)
        return;
    // VALUE is a reserved word of InterBase and Firebird: named in quotes there.
    const QString dbms = GetAliasDbmsName(FAlias);
    FQuoteValue = dbms == QLatin1String("INTRBASE") || dbms == QLatin1String("INTERBASE");
    // The column order matters: Seek compares column 0, and ReadValueText takes the type from
    // column 1 and the text from column 2.
    FPropertyCache.SetSQL(Q(QStringLiteral("select ID, TYPE, VALUE from CFG_PROPERTY where COLLECTION_ID = :DATA_ID")));
    // The alias's own kind decides how the blob table is named and sized.
    const bool msSql = GetAliasDbmsName(FAlias) == QLatin1String("MSSQL");
    int serverType = 4;
    const QString kind = GetAliasDbmsName(FAlias);
    // A kind that none of the numbers 0 to 7 names keeps the 4 set above.
    for (int t = 0; t <= 7; ++t)
        if (DbmsNameOfServerType(t) == kind)
            serverType = t;
    // The definition is filled anew for each change of alias; without clearing, the three fields
    // and the key would pile up.
    FBlobTable.Fields.Clear();
    FBlobTable.Indexes.Clear();
    FBlobTable.ServerType = uint8_t(serverType);
    FBlobTable.Alias = QStringLiteral("CFG_BLB_PROPERTY");
    FBlobTable.DbAlias = FAlias;
    FBlobTable.TableName = msSql ? QStringLiteral("dbo.CFG_BLB_PROPERTY") : QStringLiteral("CFG_BLB_PROPERTY");
    auto field = [this](const char* name, uint8_t type, uint8_t subType, bool required) {
        TTblField* f = FBlobTable.Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(name);
        f->FieldType = type;
        f->SubType = subType;
        f->NotNull = required;
    };
    field("ID", 0, 11, true);
    field("COLLECTION_ID", 0, 11, true);
    field("VALUE", 4, 134, false);
    // Property numbers repeat from one collection to the next, so it takes both columns to
    // identify a blob.
    TTblIndex* pk = FBlobTable.Indexes.Add();
    pk->IndexName = QStringLiteral("PK_CFG_BLB_PROPERTY");
    pk->KeyFields = QStringLiteral("ID;COLLECTION_ID");
    pk->Primary = pk->Unique = true;
    pk->UniqueMessage = QStringLiteral("Нарушение первичного ключа");
}

// The order counts. The alias has to be set before the two lookups, which query through it, and
// the configuration number is stored before the metadata is looked for: when that search fails,
// Create still finds the number and uses it for its insert.
void TConfigBaseDB::AttachByName(const QString& name)
{
    FAlias = ParseAlias(name);
    FConfigurationId = FindConfigurationId(ParseConfigurationName(name));
    SetMetadata(FindMetadataId(FConfigurationId, ParseMetadataName(name)), FAlias);
}

// False is returned in one case, metadata that is missing while create is off. The type code
// matters for newly created metadata; an existing base opens with whatever code it has.
bool TConfigBaseDB::Open(const QString& name, bool create, const QString& typeCode, int)
{
    Close();
    try {
        AttachByName(name);
        return true;
    } catch (const EMetadataNotFound&) {
        if (!create)
            return false;
    }
    Create(name, 0);
    if (!typeCode.isEmpty()) {
        uint8_t version = 0;
        QString code;
        // SetVersion writes both columns, so the version is read first and written back: after
        // Create a type code "XY" leaves version 2 and replaces the sign "CB".
        GetVersion(version, code);
        SetVersion(version, typeCode);
    }
    return true;
}

bool TConfigBaseDB::OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                                 int priorityThreshold)
{
    const bool result = Open(name, create, typeCode, priorityThreshold);
    // Set after Open, because Open starts with Close and Close clears the flag.
    FReadOnly = readOnly;
    return result;
}

void TConfigBaseDB::Close()
{
    FMetadataId = 0;
    FConfigurationId = 0;
    FAlias.clear();
    FReadOnly = false;
    FPropertyCache.Reset();
}

bool TConfigBaseDB::Create(const QString& name, int)
{
    Close();
    // Kept in a local variable, since the Open below calls Close, which clears FAlias.
    const QString alias = ParseAlias(name);
    int id = 0;
    InTransaction(alias, [&] {
        // Metadata of the same name is replaced, not added to. When there is none, Open returns
        // false but leaves the configuration number that the second insert needs; a missing
        // configuration raises and the transaction goes back.
        if (Open(name, false, QString(), 0))
            DeleteMetadata();
        FAlias = alias;
        id = NewId(QStringLiteral("CFG_METADATA"));
        TKQuery ins;
        ins.DatabaseName = FAlias;
        ins.SetSQL(QStringLiteral("insert into CFG_METADATA(ID, DESCRIPTION, VERSION, SIGN)values(:ID, :DESCRIPTION, :VERSION, :SIGN)"));
        ins.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id);
        ins.ParamByName(QStringLiteral("DESCRIPTION"))->SetTyped(ftString, QStringLiteral("Создан автоматически"));
        ins.ParamByName(QStringLiteral("VERSION"))->SetTyped(ftInteger, 2);
        ins.ParamByName(QStringLiteral("SIGN"))->SetTyped(ftString, QStringLiteral("CB"));
        ins.ExecSQL();
        TKQuery data;
        data.DatabaseName = FAlias;
        data.SetSQL(QStringLiteral("insert into CFG_CONFIGDATA(ID, METADATA_ID, NAME)values(:ID, :METADATA_ID, :NAME)"));
        data.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, FConfigurationId);
        data.ParamByName(QStringLiteral("METADATA_ID"))->SetTyped(ftInteger, id);
        data.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, ParseMetadataName(name));
        data.ExecSQL();
    });
    // Done after the commit, so the object takes the new number once its rows are stored.
    SetMetadata(id, FAlias);
    return true;
}

void TConfigBaseDB::DeleteMetadata()
{
    InTransaction(FAlias, [&] {
        // Other configurations may share the base: it leaves this one only,
        // and its rows go with the last configuration that held it.
        Exec(QStringLiteral("delete from CFG_CONFIGDATA where METADATA_ID = ") + Num(FMetadataId) +
             QStringLiteral(" and ID = ") + Num(FConfigurationId));
        TKQuery q;
        q.DatabaseName = FAlias;
        q.SetSQL(QStringLiteral("select count(*) from CFG_CONFIGDATA where METADATA_ID = ") + Num(FMetadataId));
        q.Open();
        // Leaves the inner function alone, so the transaction still commits: the link of this
        // configuration is gone and the shared rows stay for the others.
        if (q.Fields(0)->AsInteger() != 0)
            return;
        ClearPart(-1);
        // OpenPart and OpenCollection use 0 as the owner at the top level; a part row stored under
        // that number goes here. The metadata row is deleted last, after the rows that carry its
        // number.
        Exec(QStringLiteral("delete from CFG_PART where METADATA_ID = ") + Num(FMetadataId) +
             QStringLiteral(" and ID = 0"));
        Exec(QStringLiteral("delete from CFG_METADATA where ID = ") + Num(FMetadataId));
    });
}

const TCfgDescriptor* TConfigBaseDB::GetHandleInfo(int)
{
    // No handle here has a DAT descriptor; readers that probe for one go on
    // without it.
    return nullptr;
}

// Wraps the inherited clearing in a transaction, so an error halfway brings back what had been
// deleted up to then.
void TConfigBaseDB::ClearPart(int part)
{
    InTransaction(FAlias, [&] { TCustomConfigBase::ClearPart(part); });
}

// The common course of OpenPart and OpenCollection: the ID of the row found, -1 when it is missing
// and create is off, else the ID of a new row. The select comes with the owner conditions already
// in it and leaves :NAME open; ownerParam is the name under which the insert expects the owner,
// OWNER_ID for parts and PART_ID for collections.
int TConfigBaseDB::FindOrAddRow(const QString& table, const QString& select, const QString& insert,
                                const QString& ownerParam, int owner, const QString& name, bool create)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(select);
    q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    q.Open();
    if (!q.IsEmpty())
        return q.Fields(0)->AsInteger();
    if (!create)
        return -1;
    const int id = NewId(table);
    TKQuery ins;
    ins.DatabaseName = FAlias;
    ins.SetSQL(insert);
    ins.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id);
    ins.ParamByName(QStringLiteral("METADATA_ID"))->SetTyped(ftInteger, FMetadataId);
    ins.ParamByName(ownerParam)->SetTyped(ftInteger, owner);
    ins.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    ins.ExecSQL();
    return id;
}

int TConfigBaseDB::OpenPart(int parent, const QString& name, bool create)
{
    // A negative parent means the top level, stored as owner 0. OpenCollection and FindFirst do
    // the same, so the entries are found again under either number.
    if (parent < 0)
        parent = 0;
    return FindOrAddRow(
        QStringLiteral("CFG_PART"),
        QStringLiteral("select ID from CFG_PART where NAME = :NAME and METADATA_ID = ") + Num(FMetadataId) +
            QStringLiteral(" and OWNER_ID = ") + Num(parent),
        QStringLiteral("insert into CFG_PART(ID, METADATA_ID, OWNER_ID, NAME)values(:ID, :METADATA_ID, :OWNER_ID, :NAME)"),
        QStringLiteral("OWNER_ID"), parent, name, create);
}

int TConfigBaseDB::OpenCollection(int part, const QString& name, bool create)
{
    if (part < 0)
        part = 0;
    return FindOrAddRow(
        QStringLiteral("CFG_COLLECTION"),
        QStringLiteral("select ID from CFG_COLLECTION where NAME = :NAME and PART_ID = ") + Num(part) +
            QStringLiteral(" and METADATA_ID = ") + Num(FMetadataId),
        QStringLiteral("insert into CFG_COLLECTION(ID, PART_ID, NAME, METADATA_ID) values(:ID, :PART_ID, :NAME, :METADATA_ID)"),
        QStringLiteral("PART_ID"), part, name, create);
}

bool TConfigBaseDB::DeletePart(int parent, const QString& name)
{
    const int id = OpenPart(parent, name, false);
    // Nothing to delete counts as success, and since create is off the search does not add the
    // part.
    if (id <= 0)
        return true;
    const bool result = QuietlyInTransaction(FAlias, [&] {
        // The contents go before the row that holds them, in the same transaction: either the part
        // disappears with its contents or it stays whole.
        ClearPart(id);
        ExecById(QStringLiteral("delete from CFG_PART where ID = :ID"), id);
    });
    ClosePart(id);
    return result;
}

bool TConfigBaseDB::DeleteCollection(int part, const QString& name)
{
    const int id = OpenCollection(part, name, false);
    if (id <= 0)
        return true;
    const bool result = QuietlyInTransaction(FAlias, [&] {
        // From the inside out: the blobs, the property rows, then the collection itself. The first
        // two are found by the collection number.
        Exec(QStringLiteral("delete from ") + BlobTableName() + QStringLiteral(" where COLLECTION_ID = ") + Num(id));
        Exec(QStringLiteral("delete from CFG_PROPERTY where COLLECTION_ID = ") + Num(id));
        ExecById(QStringLiteral("delete from CFG_COLLECTION where ID = :ID"), id);
    });
    // Runs after a failure as well. The cache may hold rows of this collection, and the next read
    // has to ask the database.
    CloseCollection(id);
    return result;
}

// The number is ignored: the one cached collection is dropped, and the next read loads what it
// needs.
void TConfigBaseDB::CloseCollection(int)
{
    FPropertyCache.Reset();
}

// Lists the direct members of a part, with the constant in the third column telling collections
// (1) from parts (0). The open query is kept in the pool and rec carries its number, so a caller
// can start a search in a sub-part while the outer one is still running.
bool TConfigBaseDB::FindFirst(int part, QString& name, TCfgSearchRec& rec)
{
    const TConfigBaseDBItemsCache search(
        QStringLiteral("select ID, NAME, 1 from CFG_COLLECTION where METADATA_ID = ") + Num(FMetadataId) +
        QStringLiteral(" and PART_ID = :DATA_ID union all select ID, NAME, 0 from CFG_PART where METADATA_ID = ") +
        Num(FMetadataId) + QStringLiteral(" and OWNER_ID = :DATA_ID"));
    const auto [key, cache] = FSearchPool.Add(search);
    rec.Cursor = key;
    cache->Prepare(FAlias, part < 0 ? 0 : part);
    TKQuery& q = cache->Query();
    if (q.IsEmpty()) {
        // An empty result ends the search at once; the caller has nothing to continue.
        FSearchPool.Remove(key);
        rec.Cursor = -1;
        return false;
    }
    name = q.Fields(1)->AsString().trimmed();
    rec.Kind = uint8_t(q.Fields(2)->AsInteger());
    rec.IsPart = rec.Kind == 0;
    rec.IsCollection = rec.Kind != 0;
    return true;
}

bool TConfigBaseDB::FindNext(int, QString& name, TCfgSearchRec& rec)
{
    // The cursor in rec alone decides which search goes on; the part number passed in is not used.
    TKQuery& q = FSearchPool.Find(rec.Cursor).Query();
    q.Next();
    if (q.Eof()) {
        // This frees the query that q refers to, so q must not be touched from here on.
        FSearchPool.Remove(rec.Cursor);
        rec.Cursor = -1;
        return false;
    }
    name = q.Fields(1)->AsString().trimmed();
    rec.Kind = uint8_t(q.Fields(2)->AsInteger());
    rec.IsPart = rec.Kind == 0;
    rec.IsCollection = rec.Kind != 0;
    return true;
}

// --- reading ---------------------------------------------------------------

bool TConfigBaseDB::ReadValueText(int collection, int number, QString& text)
{
    if (collection < 0)
        collection = 0;
    // Counts the reads that find another collection loaded or the query closed, that is, those for
    // which Prepare has to go to the database.
    if (FPropertyCache.Key() != collection || !FPropertyCache.Query().Active())
        ++FCacheQueries;
    // Loads all properties of the collection in one query; further reads of it are served from
    // these rows.
    FPropertyCache.Prepare(FAlias, collection);
    if (!FPropertyCache.Seek(number)) {
        // After a miss the rows are dropped, so the next read sees the table as it is then.
        FPropertyCache.Reset();
        return false;
    }
    TKQuery& q = FPropertyCache.Query();
    const int type = q.Fields(1)->AsInteger();
    if (type == cptBinary)
        throw EConfigBaseDB(QStringLiteral("Метод не поддерживает чтение бинарных свойств"));
    // The VALUE column of such a row is empty; the text is fetched from the blob table, cut at the
    // first zero byte and decoded from code page 1251.
    if (type == kLongText) {
        QByteArray bytes;
        const bool found = ReadBlob(collection, number, bytes, -1);
        const qsizetype zero = bytes.indexOf('\0');
        text = FromCp1251(zero < 0 ? bytes : bytes.left(zero));
        return found;
    }
    text = q.Fields(2)->AsString();
    return true;
}

// This and the other typed readers leave v untouched when the property is missing, so a default
// set by the caller survives a false result.
bool TConfigBaseDB::ReadBool(int c, int n, bool& v)
{
    QString t;
    if (!ReadValueText(c, n, t))
        return false;
    v = TextToInt(t) != 0;
    return true;
}

bool TConfigBaseDB::ReadByte(int c, int n, uint8_t& v)
{
    QString t;
    if (!ReadValueText(c, n, t))
        return false;
    // Keeps the low eight bits: a stored 300 reads as 44.
    v = uint8_t(TextToInt(t));
    return true;
}

bool TConfigBaseDB::ReadShort(int c, int n, int16_t& v)
{
    QString t;
    if (!ReadValueText(c, n, t))
        return false;
    // Undoes WriteShort, which stores the unsigned form: -2 is written as 65534 and comes back as
    // -2.
    v = int16_t(uint16_t(TextToInt(t)));
    return true;
}

bool TConfigBaseDB::ReadInt(int c, int n, int32_t& v)
{
    QString t;
    if (!ReadValueText(c, n, t))
        return false;
    v = TextToInt(t);
    return true;
}

bool TConfigBaseDB::ReadLong(int c, int n, int32_t& v)
{
    return ReadInt(c, n, v);
}

bool TConfigBaseDB::ReadFloat(int c, int n, double& v)
{
    QString t;
    if (!ReadValueText(c, n, t))
        return false;
    if (t.isEmpty()) {
        v = 0;
        return true;
    }
    // Written with "." everywhere; a comma of older rows reads as well.
    bool ok = false;
    const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' не является правильным числом").arg(t));
    v = d;
    return true;
}

bool TConfigBaseDB::ReadString(int c, int n, QString& v)
{
    return ReadValueText(c, n, v);
}

// A size of zero or more cuts the data to that many bytes, a negative one means no limit. The
// collection number is used as given, so callers turn a negative one into 0 first.
bool TConfigBaseDB::ReadBlob(int collection, int number, QByteArray& bytes, int size)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(Q(QStringLiteral("select VALUE from ")) + BlobTableName() +
             QStringLiteral(" where ID = :ID and COLLECTION_ID = :COLLECTION_ID"));
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, number);
    q.ParamByName(QStringLiteral("COLLECTION_ID"))->SetTyped(ftInteger, collection);
    q.Open();
    if (q.IsEmpty())
        return false;
    bytes = q.Fields(0)->AsBytes();
    if (size >= 0 && bytes.size() > size)
        bytes.truncate(size);
    return true;
}

bool TConfigBaseDB::ReadBinary(int collection, int number, void* buffer, int size)
{
    if (collection < 0)
        collection = 0;
    QByteArray bytes;
    // ReadBlob has already cut the data to size, which keeps the copy below inside the buffer.
    // Size must not be negative, as that would lift the limit. With shorter data the rest of the
    // buffer stays as it was.
    if (!ReadBlob(collection, number, bytes, size))
        return false;
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return true;
}

int TConfigBaseDB::GetBinarySize(int collection, int number)
{
    if (collection < 0)
        collection = 0;
    const QString where = QStringLiteral(" where COLLECTION_ID = ") + Num(collection) + QStringLiteral(" and ID = ") + Num(number);
    // MSSQL can tell the length without sending the data; for the other kinds the blob is fetched
    // whole and measured. A missing blob gives 0, the same as an empty one.
    if (GetAliasDbmsName(FAlias) == QLatin1String("MSSQL")) {
        TKQuery q;
        q.DatabaseName = FAlias;
        q.SetSQL(Q(QStringLiteral("select DATALENGTH(VALUE) from ")) + BlobTableName() + where);
        q.Open();
        return q.IsEmpty() ? 0 : q.Fields(0)->AsInteger();
    }
    QByteArray bytes;
    return ReadBlob(collection, number, bytes, -1) ? int(bytes.size()) : 0;
}

// --- writing ---------------------------------------------------------------

bool TConfigBaseDB::WriteBlob(int collection, int number, const QByteArray& bytes)
{
    // The count decides between update and insert. A failure comes as an exception, not as a false
    // result, and the caller's transaction undoes the write.
    TKQuery find;
    find.DatabaseName = FAlias;
    find.SetSQL(QStringLiteral("select count(*) from ") + BlobTableName() +
                QStringLiteral(" where ID = ") + Num(number) + QStringLiteral(" and COLLECTION_ID = ") + Num(collection));
    find.Open();
    TKQuery q;
    q.DatabaseName = FAlias;
    if (find.Fields(0)->AsInteger() > 0)
        q.SetSQL(QStringLiteral("update ") + BlobTableName() +
                 Q(QStringLiteral(" set VALUE = :VALUE where ID = :ID and COLLECTION_ID = :COLLECTION_ID")));
    else
        q.SetSQL(QStringLiteral("insert into ") + BlobTableName() +
                 Q(QStringLiteral("(ID, COLLECTION_ID, VALUE) values (:ID, :COLLECTION_ID, :VALUE)")));
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, number);
    q.ParamByName(QStringLiteral("COLLECTION_ID"))->SetTyped(ftInteger, collection);
    q.ParamByName(QStringLiteral("VALUE"))->SetTyped(ftBlob, bytes);
    q.ExecSQL();
    return true;
}

bool TConfigBaseDB::DeleteBlob(int collection, int number)
{
    // An error is turned into false, while deleting a blob that does not exist is a success.
    try {
        Exec(QStringLiteral("delete from ") + BlobTableName() + QStringLiteral(" where ID = ") + Num(number) +
             QStringLiteral(" and COLLECTION_ID = ") + Num(collection));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

QString TConfigBaseDB::PropertyCaption(int collection, int number)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    // The left join keeps collections of the top level, for which there may be no part row. When
    // the collection itself is unknown, its number stands in for the name.
    q.SetSQL(QStringLiteral("select c.NAME, p.NAME from CFG_COLLECTION c left join CFG_PART p on p.ID = c.PART_ID "
                            "where c.ID = :ID"));
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, collection);
    q.Open();
    if (q.IsEmpty())
        return CfgPropertyCaption(Num(collection), QString(), number);
    return CfgPropertyCaption(q.Fields(0)->AsString(), q.Fields(1)->IsNull() ? QString() : q.Fields(1)->AsString(),
                              number);
}

// The common end of the writers of single values. It checks the text, drops the cached rows, looks
// up the old row to choose between insert and update, and runs that statement alone or, when a
// long text is involved on either side, together with the change of the blob in one transaction.
void TConfigBaseDB::WriteValueText(int collection, int number, const QString& text, int type)
{
    if (collection < 0)
        collection = 0;
    // A long text goes to the blob table in code page 1251: a character it
    // lacks as its nearest one; one with no nearest character is refused
    // before anything changes.
    QByteArray longText;
    // 255 characters still fit the VALUE column; with 256 the text goes to the blob table and the
    // row gets TYPE 100.
    if (type == cptStr && text.size() > kValueLength) {
        TCodePageText bytes = TextToCodePage(text, TCodePage::Cp1251);
        if (!bytes.Complete())
            throw EConfigBaseDB(PropertyCaption(collection, number) + QStringLiteral(": ") +
                                NotInCodePageText(text, bytes, TCodePage::Cp1251));
        longText = std::move(bytes.Bytes);
    }
    // Placed after the check, so a refused text leaves the cache as it was, and before the write,
    // so the next read cannot return the old value.
    Changed(collection);
    TKQuery old;
    old.DatabaseName = FAlias;
    old.SetSQL(QStringLiteral("select * from CFG_PROPERTY where COLLECTION_ID = ") + Num(collection) +
               QStringLiteral(" and ID = ") + Num(number));
    old.Open();
    const bool exists = !old.IsEmpty();
    // A new row counts as type 0, which keeps it out of the long-text branch unless the new text
    // is long itself.
    const int oldType = exists ? old.FieldByName(QStringLiteral("TYPE"))->AsInteger() : 0;

    QString value = QStringLiteral(":VALUE");
    int code = type;
    if (type == cptStr) {
        if (text.size() > kValueLength)
            code = kLongText;
        else if (BlankText(text))
            value = QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    TKQuery q;
    q.DatabaseName = FAlias;
    if (!exists)
        q.SetSQL(Q(QStringLiteral("insert into CFG_PROPERTY(ID, COLLECTION_ID, TYPE, VALUE)values(:ID, :COLLECTION_ID, :TYPE, ")) +
                 value + QLatin1Char(')'));
    else if (type == cptStr && code != oldType)
        q.SetSQL(Q(QStringLiteral("update CFG_PROPERTY set VALUE = ")) + value +
                 QStringLiteral(", TYPE = :TYPE where COLLECTION_ID = :COLLECTION_ID and ID = :ID"));
    else
        q.SetSQL(Q(QStringLiteral("update CFG_PROPERTY set VALUE = ")) + value +
                 QStringLiteral(" where COLLECTION_ID = :COLLECTION_ID and ID = :ID"));
    // Asked for by FindParam because one of the three statements has no TYPE parameter.
    if (TParam* p = q.Params().FindParam(QStringLiteral("TYPE")))
        p->SetTyped(ftInteger, code);
    q.ParamByName(QStringLiteral("COLLECTION_ID"))->SetTyped(ftInteger, collection);
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, number);
    TParam* valueParam = q.Params().FindParam(QStringLiteral("VALUE"));
    // Does nothing for a blank string, whose text is already in the statement.
    auto setValue = [valueParam](const QString& v) {
        if (valueParam)
            valueParam->SetTyped(ftString, v);
    };
    // The blob and the property row have to change together: a row with TYPE 100 and no blob would
    // read as missing.
    if (oldType == kLongText || code == kLongText) {
        TXTransaction tr(FAlias);
        tr.Start();
        try {
            bool ok = true;
            if (code == kLongText) {
                WriteBlob(collection, number, longText);
                // The row carries an empty text beside its code; the characters are in the blob
                // just written.
                setValue(QString(""));
            } else {
                ok = DeleteBlob(collection, number);
                setValue(text);
            }
            // DeleteBlob reports an error by its result and not by an exception, so the handler
            // below would not see it and the rollback is done here.
            if (!ok) {
                tr.Rollback();
                return;
            }
            q.ExecSQL();
        } catch (...) {
            tr.Rollback();
            throw;
        }
        tr.Commit();
        return;
    }
    // A single statement with no blob on either side needs no transaction here.
    setValue(text);
    q.ExecSQL();
}

// This writer and those below store a number as decimal text together with its type code; the
// matching readers turn the text back.
void TConfigBaseDB::WriteBool(int c, int n, bool v) { WriteValueText(c, n, Num(v ? 1 : 0), cptBool); }
void TConfigBaseDB::WriteByte(int c, int n, uint8_t v) { WriteValueText(c, n, Num(v), cptByte); }
// Written without a sign, so -1 is stored as 65535; ReadShort restores the sign.
void TConfigBaseDB::WriteShort(int c, int n, int16_t v) { WriteValueText(c, n, Num(uint16_t(v)), cptWord); }
void TConfigBaseDB::WriteInt(int c, int n, int32_t v) { WriteValueText(c, n, Num(v), cptDword); }
void TConfigBaseDB::WriteLong(int c, int n, int32_t v) { WriteValueText(c, n, Num(v), cptDword); }
void TConfigBaseDB::WriteFloat(int c, int n, double v)
{
    // One separator for every workstation.
    WriteValueText(c, n, FloatToStrSep(v, QLatin1Char('.')), cptDouble);
}
void TConfigBaseDB::WriteText(int c, int n, const char* text)
{
    // A null pointer is written as an empty string.
    WriteValueText(c, n, FromCp1251(QByteArrayView(text ? text : "")), cptStr);
}
void TConfigBaseDB::WriteString(int c, int n, const QString& v) { WriteValueText(c, n, v, cptStr); }

void TConfigBaseDB::WriteBinary(int collection, int number, const void* buffer, int size)
{
    if (collection < 0)
        collection = 0;
    Changed(collection);
    // The blob and its property row are written in one transaction. A null buffer or a negative
    // size gives an empty blob.
    InTransaction(FAlias, [&] {
        WriteBlob(collection, number,
                  QByteArray(static_cast<const char*>(buffer), buffer ? std::max(size, 0) : 0));
        // FirstProperty and NextProperty look at CFG_PROPERTY alone, so without this row the data
        // would not be listed.
        WriteValueText(collection, number, QString(), cptBinary);
    });
}

// --- properties in order -----------------------------------------------------

bool TConfigBaseDB::ReadProperty(const QString& sql, TCfgPropertyRec& rec, int collection)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(sql);
    q.Open();
    if (q.IsEmpty())
        return false;
    rec.Cursor = 0;
    rec.HeaderSize = 0;
    rec.Number = q.FieldByName(QStringLiteral("ID"))->AsInteger();
    const int type = q.FieldByName(QStringLiteral("TYPE"))->AsInteger();
    // Long strings are reported as plain ones, so a caller reads both kinds with ReadString.
    rec.Type = int8_t(type == kLongText ? cptStr : type);
    // The size of binary data takes a query of its own; for other types it is reported as 0.
    rec.Size = type == cptBinary ? GetBinarySize(collection, rec.Number) : 0;
    return true;
}

bool TConfigBaseDB::FirstProperty(int collection, TCfgPropertyRec& rec)
{
    if (collection < 0)
        collection = 0;
    // Each step is a query of its own for the smallest number, with no cursor left open, so the
    // collection may be changed between the calls.
    return ReadProperty(QStringLiteral("select * from CFG_PROPERTY where COLLECTION_ID = ") + Num(collection) +
                            QStringLiteral(" and ID = (select MIN(ID) from CFG_PROPERTY where COLLECTION_ID = ") +
                            Num(collection) + QLatin1Char(')'),
                        rec, collection);
}

bool TConfigBaseDB::NextProperty(int collection, TCfgPropertyRec& rec)
{
    if (collection < 0)
        collection = 0;
    // Goes on from the number in rec: with properties 1, 4 and 9, a rec at 4 leads to 9. After 9
    // the inner MIN is null, no row equals it, and the result is false.
    return ReadProperty(QStringLiteral("select * from CFG_PROPERTY  where COLLECTION_ID = ") + Num(collection) +
                            QStringLiteral(" and ID = (select MIN(ID) from CFG_PROPERTY where COLLECTION_ID = ") +
                            Num(collection) + QStringLiteral(" and ID > ") + Num(rec.Number) + QLatin1Char(')'),
                        rec, collection);
}

// --- the whole base ----------------------------------------------------------

void TConfigBaseDB::CopyFrom(TCustomConfigBase& source)
{
    // The inherited copy runs in one transaction, so an error leaves the target as it was. The
    // source is closed in either case; a caller that still needs it has to open it again.
    try {
        InTransaction(FAlias, [&] { TCustomConfigBase::CopyFrom(source); });
    } catch (...) {
        source.Close();
        throw;
    }
    source.Close();
}

void TConfigBaseDB::GetVersion(uint8_t& version, QString& typeCode)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(QStringLiteral("select VERSION, SIGN from CFG_METADATA where ID = ") + Num(FMetadataId));
    q.Open();
    // Without a metadata row both arguments keep their values, so callers set them beforehand, as
    // Open does.
    if (q.IsEmpty())
        return;
    version = uint8_t(q.Fields(0)->AsInteger());
    typeCode = q.Fields(1)->AsString().trimmed();
}

// Replaces both columns at once; to change one of them, read the other first.
void TConfigBaseDB::SetVersion(uint8_t version, const QString& typeCode)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(QStringLiteral("update CFG_METADATA set VERSION = :VERSION, SIGN = :SIGN where ID = ") + Num(FMetadataId));
    q.ParamByName(QStringLiteral("VERSION"))->SetTyped(ftInteger, int(version));
    q.ParamByName(QStringLiteral("SIGN"))->SetTyped(ftString, typeCode);
    q.ExecSQL();
}

bool TConfigBaseDB::GetPriority(uint8_t& value)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(QStringLiteral("select PRIORITY from CFG_METADATA where ID = ") + Num(FMetadataId));
    q.Open();
    // A null priority counts as not set: the result is false and value stays unchanged, which
    // tells it from a stored 0.
    if (q.IsEmpty() || q.Fields(0)->IsNull())
        return false;
    value = uint8_t(q.Fields(0)->AsInteger());
    return true;
}

void TConfigBaseDB::SetPriority(uint8_t value)
{
    TKQuery q;
    q.DatabaseName = FAlias;
    q.SetSQL(QStringLiteral("update CFG_METADATA set PRIORITY = :PRIORITY where ID = ") + Num(FMetadataId));
    q.ParamByName(QStringLiteral("PRIORITY"))->SetTyped(ftInteger, int(value));
    q.ExecSQL();
}

// ---------------------------------------------------------------------------

namespace {

// Lets code that knows only the service interface obtain a store. The caller owns the new object
// and has to open it before use.
class TConfigBaseDBStores : public IConfigBaseDBStores {
public:
    std::unique_ptr<TCustomConfigBase> NewStore() override { return std::make_unique<TConfigBaseDB>(); }
};

// The service is given the address of this object, so it lives as long as the program.
TConfigBaseDBStores g_stores;

}  // namespace

void RegisterConfigBaseDBStores()
{
    TService<IConfigBaseDBStores>::Register(&g_stores);
}

void ReleaseConfigBaseDBStores()
{
    // Names the same object that was registered; the two calls belong together as a pair.
    TService<IConfigBaseDBStores>::Unregister(&g_stores);
}
