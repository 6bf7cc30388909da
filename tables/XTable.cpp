/*
 * Carries a table data set from its description to its rows. ApplyTblInfo copies the description
 * and prepares the server object, SetDatabase and ConnectDatabase settle on a shared or an own
 * connection, InternalOpen opens the cursor and binds the fields, and InternalClose takes the
 * bindings down. These parts point into one another, so the description may change only while the
 * table is closed. DoAfterScroll resets what belongs to a single record. A table can also follow a
 * master and reopen when that scrolls; the Followers register lets either of them be destroyed
 * first.
 */
#include "tables/XTable.h"

#include "tables/XLookupFields.h"

#include "common/DatabaseConnectSave.h"
#include "common/DbmsKind.h"
#include "common/FmtSQL.h"
#include "common/SqlMacro.h"
#include "database/AliasMan.h"
#include "database/Logon.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "filters/CondMatch.h"
#include "platform/db/AttachmentPool.h"
#include "platform/db/Names.h"
#include "platform/db/Database.h"
#include "tables/MasterDetailFilter.h"
#include "tables/TblMan.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTableChecks.h"

#include <unordered_map>

using namespace DATABASE_CONNECT_SAVE;

// ---------------------------------------------------------------- description

void TInternalTblInfo::CopyFrom(const TTblInfo& other)
{
    // ApplyTblInfo passes the table's own description when called with null; the copy is then
    // skipped, but the key information is still dropped.
    if (&other != this)
        Assign(other);
    // GetKeyFields raises over a missing primary key only when this is set, which takes a source
    // whose Item is still alive.
    PrimaryKeyRequired = !other.Item.expired();
    ForgetKeyInfo();
}

QString TInternalTblInfo::GetAutoIncField()
{
    // The flag is kept apart from the name because an empty name is an answer too and must not
    // start the search again.
    if (!m_autoIncLooked) {
        m_autoInc = FindAutoIncField(*this);
        m_autoIncLooked = true;
    }
    return m_autoInc;
}

// KeyIndex points into the description's own Indexes, so it must not outlive a change of them.
void TInternalTblInfo::ForgetKeyInfo()
{
    m_autoIncLooked = false;
    m_autoInc.clear();
    KeyIndex = nullptr;
    KeyFields.clear();
    KeyInfoComputed = false;
}

// ---------------------------------------------------------------- life

namespace {

// The data set writes its own statements: the cache only holds the record
// buffers, so every cached change counts as applied.
void MarkRecordApplied(TDataSet*, TUpdateKind, TUpdateAction& action)
{
    action = uaApplied;
}

void IgnoreUpdateFailed(TDataSet*, const EDatabaseError& error, TUpdateKind, TUpdateAction& action)
{
    // The text is compared without regard to case; for any other error the action stays as it
    // came.
    if (error.Message().toLower().contains(QLatin1String("update failed")))
        action = uaApplied;
}

}  // namespace

TXTable::TXTable()
{
    CachedUpdates = true;
    OnUpdateRecord = MarkRecordApplied;
    OnUpdateError = IgnoreUpdateFailed;
    DeferredQuery.CachedUpdates = true;
    DeferredQuery.OnUpdateRecord = MarkRecordApplied;
    DeferredQuery.OnUpdateError = IgnoreUpdateFailed;
    // Followers take their MasterSource from SelfSource, so it has to lead to this table from the
    // start.
    SelfSource.DataSet = this;
    m_tblInfo.DataSet = this;
    UpdateSQL.DataSet = this;
}

namespace {

// The tables that follow each master: a master that goes first lets them
// go, so that none of them reaches back into it later.
std::unordered_multimap<const TXTable*, TXTable*>& Followers()
{
    static std::unordered_multimap<const TXTable*, TXTable*> followers;
    return followers;
}

void ForgetFollower(const TXTable* master, const TXTable* follower)
{
    auto [first, last] = Followers().equal_range(master);
    for (auto it = first; it != last; ++it)
        if (it->second == follower) {
            // Erasing invalidates the iterator, so the search must end here.
            Followers().erase(it);
            return;
        }
}

}  // namespace

// The order matters. The table leaves its own master, then frees its followers, so that their
// StopFollowingMaster finds no master to call. Close and DropWorkTable run while the connection is
// still there, and ConnectDatabase(nullptr) gives it up last.
TXTable::~TXTable()
{
    StopFollowingMaster();
    auto [first, last] = Followers().equal_range(this);
    for (auto it = first; it != last; ++it) {
        TXTable* follower = it->second;
        follower->m_master = nullptr;
        follower->m_masterListener = 0;
        follower->MasterSource = nullptr;
    }
    Followers().erase(this);
    Close();
    DropWorkTable();
    DropQueryLookup();
    ConnectDatabase(nullptr);
}

// Made on first demand. Without a lender the answer is null and nothing is remembered, so a later
// call tries again. The lender is stored along with the object, which is why callers touch
// m_queryLookups only after a non-null result.
TXQueryLookup* TXTable::GetQueryLookup()
{
    if (!m_queryLookup) {
        IQueryLookups* lender = TService<IQueryLookups>::Find();
        if (!lender)
            return nullptr;
        m_queryLookup = lender->Create(*this);
        m_queryLookups = lender;
    }
    return m_queryLookup;
}

void TXTable::DropQueryLookup()
{
    // The lender that made it frees it, even when it lends no more.
    if (m_queryLookup)
        m_queryLookups->Release(std::exchange(m_queryLookup, nullptr));
    m_queryLookups = nullptr;
}

bool TXTable::LookupFieldValue(TField* field, bool interactive, TCondItem* condition, TSelVals* selection,
                               QStringList* changed)
{
    TXQueryLookup* lookup = GetQueryLookup();
    return lookup && m_queryLookups->Choose(*lookup, field, interactive, condition, selection, changed);
}

bool TXTable::GetLookupBusy()
{
    TXQueryLookup* lookup = GetQueryLookup();
    return lookup && m_queryLookups->Busy(*lookup);
}

void TXTable::SetLookupBusy(bool on)
{
    if (TXQueryLookup* lookup = GetQueryLookup())
        m_queryLookups->SetBusy(*lookup, on);
}

QStringList* TXTable::GetLookupValueList()
{
    TXQueryLookup* lookup = GetQueryLookup();
    return lookup ? m_queryLookups->ChangedList(*lookup) : nullptr;
}

// A lookup object that exists is told at once, but none is made just for the option;
// SetLookupOption2 works the same way.
void TXTable::SetLookupOption1(bool on)
{
    LookupOption1 = on;
    if (m_queryLookup)
        m_queryLookups->SetOptions(*m_queryLookup, LookupOption1, LookupOption2);
}

void TXTable::SetLookupOption2(bool on)
{
    LookupOption2 = on;
    if (m_queryLookup)
        m_queryLookups->SetOptions(*m_queryLookup, LookupOption1, LookupOption2);
}

// With KeepOriginal set, an open table answers with SavedTblInfo if there is one; a closed table
// answers with its working copy.
const TTblInfoBase* TXTable::GetTblInfo() const
{
    if (KeepOriginal && Active() && SavedTblInfo)
        return SavedTblInfo.get();
    return &m_tblInfo;
}

void TXTable::SetTblInfo(const TTblInfo* info)
{
    ApplyTblInfo(info);
    FromTfInfo = false;
    ExplicitKeyValues = false;
}

// Null applies the present description anew. Besides copying, this drops the old field bindings,
// renews the server object, the table name and the orders, and moves to the database the
// description names.
void TXTable::ApplyTblInfo(const TTblInfo* info)
{
    if (Active())
        throw Exception(QStringLiteral("Нельзя менять описание открытой таблицы"));
    if (!info)
        info = &m_tblInfo;
    // What the last build made points into the description being replaced.
    if (info != &m_tblInfo)
        ClearFields();
    BindFieldsToDescription(false);
    // A server object is kept while the server type stays the same and is then only given the new
    // description; another type needs a new object.
    if (m_server && m_server->TblInfo() && m_server->TblInfo()->ServerType != info->ServerType)
        m_server.reset();
    m_lastInsert = TInsertText();
    m_tblInfo.CopyFrom(*info);
    if (m_server)
        m_server->SetTblInfo(&m_tblInfo);
    else
        m_server = CreateStoredObject(&m_tblInfo, false);
    if (m_server)
        m_server->SetInitModes(0x02 | 0x20 | 0x400);
    TableName = m_tblInfo.Alias;
    Orders.SetTblInfo(&m_tblInfo);
    // Comes after the server object is made, because SetDatabase passes the name of the connection
    // on to it.
    SetDatabase(m_tblInfo.DbAlias.isEmpty() ? nullptr : GetSessionDatabase(m_tblInfo.DbAlias, false));
    DatabaseChecked = false;
}

// Differs from LoadTableAlias only in clearing FromTfInfo.
void TXTable::SetTableAlias(const QString& alias)
{
    LoadTblInfo(alias);
    FromTfInfo = false;
}

void TXTable::LoadTableAlias(const QString& alias)
{
    LoadTblInfo(alias);
}

// Closes first, since ApplyTblInfo refuses an open table. An empty alias only lets go of the
// database; the description stays as it was.
void TXTable::LoadTblInfo(const QString& alias)
{
    Close();
    if (alias.isEmpty()) {
        SetDatabaseByName(QString());
        return;
    }
    TTblInfo info;
    GlobalTblMan().LoadTblInfo(alias, info, 0);
    ApplyTblInfo(&info);
}

void TXTable::SetDatabaseByName(const QString& name)
{
    TDatabase* database = name.isEmpty() ? nullptr : GetSessionDatabase(name, false);
    if (database != m_database)
        SetDatabase(database);
}

QString TXTable::GetDatabaseName() const
{
    return m_database ? m_database->DatabaseName : QString();
}

// Setting the same database again changes nothing and leaves the rows open. Otherwise the table is
// closed before its connection changes, and the server object gets the name ConnectDatabase
// settled on, which for an own connection differs from the given database's.
void TXTable::SetDatabase(TDatabase* database)
{
    if (database == m_database)
        return;
    Close();
    m_database = database;
    if (database) {
        CopyDatabaseConnection(database, nullptr);
        ConnectDatabase(database);
        if (m_server)
            m_server->SetDatabaseName(DatabaseName);
    } else {
        ConnectDatabase(nullptr);
    }
}

// The connection is dropped and made again under the new flag. ConnectDatabase can turn sharing
// back on, so a request for an own connection is not always met.
void TXTable::SetUseSharedDatabase(bool shared)
{
    ConnectDatabase(nullptr);
    SharedDatabase = shared;
    ConnectDatabase(m_database);
    // The server object works on the data set's connection.
    if (m_server && m_database)
        m_server->SetDatabaseName(DatabaseName);
}

// Null clears the connection, sharing uses the given database itself, and otherwise an own
// TDatabase is set up from it. m_privateDatabase points at whichever is in use, while ownership
// lies with m_ownDatabase alone.
void TXTable::ConnectDatabase(TDatabase* database)
{
    DatabaseChecked = false;
    DeferredQuery.Close();
    if (!database) {
        m_ownDatabase.reset();
        m_privateDatabase = nullptr;
        DatabaseName.clear();
        return;
    }
    // An alias marked OneConnect forces sharing, whatever was asked for.
    if (!SharedDatabase) {
        TAliasInfo* alias = AliasMan().FindAlias(database->DatabaseName);
        if (alias && alias->OneConnect)
            SharedDatabase = true;
    }
    if (SharedDatabase) {
        m_ownDatabase.reset();
        m_privateDatabase = database;
        DatabaseName = database->DatabaseName;
        return;
    }
    // An own connection made earlier is closed and set up again under its old name; only when
    // there is none is a new one made, named TMP plus an id.
    if (m_ownDatabase) {
        m_ownDatabase->Close();
    } else {
        m_ownDatabase = std::make_unique<TDatabase>(database->Session());
        m_ownDatabase->DatabaseName = QStringLiteral("TMP") + MakeTickCountId();
        // Opened and closed with the data set, for a moment when asked.
        m_ownDatabase->ReuseAttachment = FbAttachmentPool::TReuseScope::Active();
    }
    m_privateDatabase = m_ownDatabase.get();
    TSession* session = database->Session() ? database->Session() : &TSession::Default();
    // For server type 1, a database with no engine alias, whose name is no session alias either,
    // is taken as a folder: its DatabaseName becomes the PATH of the dBase driver.
    const bool localFolder = database->AliasName.isEmpty() && m_tblInfo.ServerType == 1 &&
                             !session->IsAlias(database->DatabaseName);
    if (!database->IsSQLBased())
        database->TransIsolation = tiDirtyRead;
    if (localFolder) {
        m_ownDatabase->DriverName = QStringLiteral("STANDARD");
        m_ownDatabase->KeepConnection = true;
        m_ownDatabase->LoginPrompt = false;
        m_ownDatabase->Params = {QStringLiteral("DEFAULT DRIVER=DBASE"), QStringLiteral("ENABLE BCD=FALSE"),
                                 QStringLiteral("PATH=") + database->DatabaseName};
    } else {
        m_ownDatabase->AliasName = database->AliasName.isEmpty() ? database->DatabaseName : database->AliasName;
        CopyDatabaseConnection(m_ownDatabase.get(), database);
        if (m_ownDatabase->AliasName.isEmpty())
            m_ownDatabase->AliasName = database->AliasName;
    }
    // The user and the session settings go by the logical database's name
    // (the given database's), never by the engine alias it stands on.
    const QString logicalName =
        localFolder || database->DatabaseName.isEmpty() ? m_ownDatabase->AliasName : database->DatabaseName;
    m_ownDatabase->DisplayName = database->UserDatabaseName().isEmpty() ? logicalName : database->UserDatabaseName();
    try {
        // A Firebird connection is attached by its first statement, not
        // here: a form that turns to the shared connection before reading
        // (the audit log's) would pay for an attachment it never uses.
        // Any other is opened now, so that an unknown database or driver is
        // refused at once.
        if (m_ownDatabase->Kind() != TDbmsKind::InterBase)
            m_ownDatabase->Open();
        // The user's logon is checked on every connection of its own; the
        // answer does not matter here, a refusal raises.
        ILogonUsers& users = TService<ILogonUsers>::Get();
        QString login, password;
        users.CurrentUser(login, password);
        users.CheckPassword(logicalName, login, password);
        SetupSession(logicalName, m_ownDatabase->DatabaseName);
    } catch (...) {
        // After a refusal the table is left with no connection at all, so nothing goes on with a
        // half-made one, and the caller gets the original exception.
        m_ownDatabase.reset();
        m_privateDatabase = nullptr;
        DatabaseName.clear();
        throw;
    }
    DatabaseName = m_ownDatabase->DatabaseName;
}

// Computed once and kept until ForgetKeyInfo, even when the list is empty. When the missing
// primary key raises, KeyInfoComputed stays false, so the next call raises again.
const QStringList& TXTable::GetKeyFields()
{
    if (m_tblInfo.KeyInfoComputed)
        return m_tblInfo.KeyFields;
    m_tblInfo.KeyFields.clear();
    m_tblInfo.KeyIndex = nullptr;
    if (m_tblInfo.ServerType == 1 || m_tblInfo.ServerType == 2) {
        // dBase has no primary key: every plain data column is part of it.
        for (const auto& field : m_tblInfo.Fields)
            if (TblFieldKind(*field) == 0)
                m_tblInfo.KeyFields << field->FieldName;
    } else {
        m_tblInfo.KeyIndex = m_tblInfo.Indexes.FindPrimary();
        if (m_tblInfo.KeyIndex) {
            // Names are trimmed, so "ID; YEAR" gives ID and YEAR.
            for (const QString& name : m_tblInfo.KeyIndex->KeyFields.split(u';', Qt::SkipEmptyParts))
                m_tblInfo.KeyFields << name.trimmed();
        } else if (m_tblInfo.PrimaryKeyRequired) {
            throw Exception(QStringLiteral("В описании таблицы '") + m_tblInfo.Alias +
                            QStringLiteral("' не определен первичный ключ"));
        }
    }
    m_tblInfo.KeyInfoComputed = true;
    return m_tblInfo.KeyFields;
}

// Find is reached through a const_cast, but nothing is changed here. A missing filter and one of
// another class both give false.
bool TXTable::HasMasterDetailFilter() const
{
    if (!MasterSource)
        return false;
    const auto* filter = dynamic_cast<const TMasterDetailServFilter*>(
        const_cast<TServFilters&>(ServFilters).Find(MasterDetailFilterName));
    return filter && filter->Active;
}

// Without a connection the description decides: types 1 and 2 are the dBase ones, as in
// GetKeyFields, and higher numbers count as SQL servers.
bool TXTable::IsSQLServer() const
{
    return m_privateDatabase ? m_privateDatabase->IsSQLBased() : GetTblInfo()->ServerType > 2;
}

// ---------------------------------------------------------------- fields

TTblField* TXTable::FindDescriptionField(const QString& name) const
{
    for (const auto& field : GetTblInfo()->Fields)
        if (NamesMatch(field->FieldName, name))
            return field.get();
    return nullptr;
}

// A field of another data set gives null, even when a column of the same name exists here.
TTblField* TXTable::GetTblField(const TField* field) const
{
    if (!field || field->DataSet() != this)
        return nullptr;
    return FindDescriptionField(field->FieldName());
}

// Goes from alias to column name to field and raises when either step fails, so callers get no
// null.
TField* TXTable::FieldByAlias(const QString& alias) const
{
    const auto* info = static_cast<const TTblInfo*>(GetTblInfo());
    TTblField* described = info->FindField(alias);
    TField* field = described ? FindField(described->FieldName) : nullptr;
    if (!field)
        throw EXTableError::ResFmt(TableName, alias, XTS_NoFieldAlias);
    return field;
}

// DataField is a bare pointer to a field of this data set, so it is reset when the table closes or
// takes another description.
void TXTable::BindFieldsToDescription(bool bind)
{
    for (const auto& field : m_tblInfo.Fields)
        field->DataField = bind ? FindField(field->FieldName) : nullptr;
}

// The expression reads from the join's alias; for a shared join that is the alias of the item
// owning it.
bool TXTable::FindLookupColumn(const QString& name, QString& qualifiedColumn) const
{
    const TXLookupField* item = LookupFields ? LookupFields->FindByFieldName(name) : nullptr;
    if (!item)
        return false;
    qualifiedColumn = item->ColumnExpr;
    return true;
}

// The 2 of TblFieldKind means calculated on the server, as in FieldOrigin; it is not the 2 of
// ColumnKind, which marks a lookup.
bool TXTable::IsCalcFieldOverTable(const QString& name) const
{
    const TTblField* field = FindDescriptionField(name);
    return field && TblFieldKind(*field) == 2;
}

// On false the column is left untouched. On true its two descriptions are held without ownership,
// so it must not be used after the next ApplyTblInfo or BuildLookups.
bool TXTable::FindLinkColumn(const QString& name, TLinkColumn& column) const
{
    const TTblField* field = m_tblInfo.TTblInfoBase::FindField(name);
    if (!field || field->ColumnKind != 2 || !LookupFields)
        return false;
    const TTblInfo* linked = LookupFields->ReferenceInfo(field->LookupTable);
    if (!linked)
        return false;
    // Both descriptions outlive the filter text being built: borrowed.
    column.MainInfo = std::shared_ptr<const TTblInfoBase>(std::shared_ptr<void>(), &m_tblInfo);
    column.LinkedInfo = std::shared_ptr<const TTblInfoBase>(std::shared_ptr<void>(), linked);
    column.MainKeys = field->LookupOwnKeys;
    column.LinkKeys = field->LookupKeys;
    column.ValueField = field->LookupResult;
    return true;
}

// Follows the order of the description, which fixes the LKP numbers and lets a lookup use earlier
// ones as keys. Refused columns are gathered and raised together at the end, whereas an exception
// out of AddLookup ends the loop at once.
void TXTable::BuildLookups()
{
    if (!LookupFields)
        LookupFields = std::make_unique<TXLookupFields>(this);
    LookupFields->Clear();
    QStringList errors;
    for (const auto& field : m_tblInfo.Fields) {
        if (field->ColumnKind != 2)
            continue;
        if (TXLookupField* item = LookupFields->AddLookup(field.get(), &errors))
            item->CreateField();
    }
    if (!errors.isEmpty())
        throw EServerError(XTableStringFmt(XTS_FieldsMismatch, TableName) + u'\n' + errors.join(u'\n'), QString(), 0,
                           &errors);
}

void TXTable::NotifyLookupsOfRecord()
{
    if (LookupFields)
        LookupFields->RefreshValues(nullptr);
}

// A field with no description here counts as computed on the client, like the kinds other than 0
// and 2.
TFieldOrigin TXTable::FieldOrigin(const TField* field) const
{
    const TTblField* described = GetTblField(field);
    if (!described)
        return TFieldOrigin::ClientComputed;
    switch (TblFieldKind(*described)) {
    case 0: return TFieldOrigin::Data;
    case 2: return TFieldOrigin::ServerCalculated;
    default: return TFieldOrigin::ClientComputed;
    }
}

// ---------------------------------------------------------------- open, move

void TXTable::InternalOpen()
{
    if (!m_server)
        throw EXTableError::Res(TableName, XTS_NoTableAlias);
    if (!m_database)
        throw EXTableError::ResFmt(TableName, m_tblInfo.DbAlias, XTS_DatabaseError);
    // A re-query keeps the work table it reads.
    if (WorkTableMode && !WorkTableCreated)
        OpenWorkTable(this);
    try {
        OpenCursor();
    } catch (...) {
        // A work table made for an opening that failed is not left behind.
        DropWorkTable();
        throw;
    }
    // Has to wait for the cursor, since the fields read are what gets bound.
    BindReadFields();
}

void TXTable::InternalKeptRows() { BindReadFields(); }

// The fields the description builds and the colouring bound to the fields read.
void TXTable::BindReadFields()
{
    BindBuiltFields();
    for (auto* groups : {&UserColorGroups, &FormColorGroups})
        for (auto& group : *groups)
            if (group)
                group->BindFields(this);
}

// What refers to fields or rows is let go before TKQuery::InternalClose runs. Under QuietReopen
// the close is one half of reading again, so the colouring switch and the work table are kept.
void TXTable::InternalClose()
{
    DeferredQuery.Close();
    m_blobsWritten.clear();
    m_insertedUnread.clear();
    // A write still to be found out outlives the rows: its record is left.
    m_pendingWrite.Row.clear();
    // An Id of 0 means that no write is pending, and then no record counts as left.
    m_pendingWrite.RecordLeft = m_pendingWrite.Id != 0;
    m_writtenRow.clear();
    BlobFields.clear();
    // The rows read again are told of again.
    m_calcFailures.Told.clear();
    BindFieldsToDescription(false);
    TKQuery::InternalClose();
    // Closing can switch colouring off but not on: a quiet reopen keeps the present value, any
    // other close clears it.
    ColorGroupsUsed = ColorGroupsUsed && QuietReopen;
    // The structure is checked again at the next opening.
    DatabaseChecked = false;
    if (!QuietReopen)
        DropWorkTable();
}

// What belonged to the former record is dropped before colours and deferred fields are worked out
// for the new one.
void TXTable::DoAfterScroll()
{
    RecordRefreshed = false;
    m_blobsWritten.clear();
    ResetGraphicFields();
    DoOnCalcFields();
    RefreshDeferredFields();
}

void TXTable::DoOnCalcFields()
{
    // Leaving here keeps the former masks, whereas unused colouring or an empty table sets them to
    // 0.
    if (NoCalcFields)
        return;
    CalcCondDraw = CalcCondDrawT = 0;
    if (!ColorGroupsUsed || IsEmpty())
        return;
    CalcCondDraw = ColourMask(UserColorGroups);
    CalcCondDrawT = ColourMask(FormColorGroups);
}

// Group 0 takes the highest bit: when groups 0 and 2 match, the mask is 0x8000 | 0x2000 = 0xA000.
// A missing or inactive group leaves its bit at 0 without being matched.
quint16 TXTable::ColourMask(std::array<std::unique_ptr<TCondGroup>, 16>& groups)
{
    quint16 bits = 0;
    for (int n = 0; n < 16; ++n)
        if (groups[size_t(n)] && groups[size_t(n)]->Active && MatchRecord(*groups[size_t(n)], false))
            bits |= quint16(1u << (15 - n));
    return bits;
}

// Leaving the former master first keeps a table to one listener and one entry in Followers. Null
// only stops the following.
void TXTable::FollowMaster(TXTable* master)
{
    StopFollowingMaster();
    if (!master)
        return;
    m_master = master;
    MasterSource = &master->SelfSource;
    Followers().emplace(master, this);
    m_masterListener = master->AddScrollListener([this](TDataSet*) {
        if (!Active())
            return;
        // The former value is put back afterwards, so a scroll that comes during a quiet reopen
        // does not end the quiet state.
        const bool quiet = QuietReopen;
        QuietReopen = true;
        Close();
        Open();
        QuietReopen = quiet;
    });
}

// The listener holds this table's address, so it must be taken off the master before the table
// goes. When the master went first, its destructor has set m_master to null and there is nothing
// to call.
void TXTable::StopFollowingMaster()
{
    if (m_master) {
        m_master->RemoveScrollListener(m_masterListener);
        ForgetFollower(m_master, this);
    }
    m_master = nullptr;
    m_masterListener = 0;
    MasterSource = nullptr;
}

// Parameters are matched to master fields by name, and one without such a field keeps its value. A
// closed or empty master gives a null that still carries the field's type.
void TXTable::FillMasterParams(TQuery& query) const
{
    const TDataSet* master = MasterSource ? MasterSource->DataSet : nullptr;
    for (int i = 0; i < query.Params().Count(); ++i) {
        TParam* param = query.Params().Items(i);
        const TField* field = master ? master->FindField(param->Name()) : nullptr;
        if (!field)
            continue;
        if (!master->Active() || master->IsEmpty())
            param->SetTyped(field->DataType(), QVariant());
        else
            param->SetTyped(field->DataType(), field->Value());
    }
}

// ---------------------------------------------------------------- procedures, client filter

bool TXTable::RunEventProc(const QString& name, int quiet)
{
    // Nothing to run counts as success, so callers go on as usual when procedures are switched
    // off.
    if (!ProceduresEnabled || name.trimmed().isEmpty())
        return true;
    // A quiet of 0 asks for the tolerant run; with another value a failed procedure is reported as
    // failed.
    return TService<ITfEventProcedures>::Get().RunTfEventProcedure(name, *this, quiet == 0);
}

void TXTable::RefreshClientFilter()
{
    // A filter text, a handler or an active code filter is each enough to switch client filtering
    // on; the flag is settled before the filter is applied.
    ClientFiltering = !FilterText().isEmpty() || bool(OnFilterRecord) || CodeFilters.HasActive();
    ApplyClientFilter(true);
}
