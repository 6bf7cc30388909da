// The work table: a data set that works on a temporary copy of its table.
// The copy has a fresh auto-increment key of its own; the table's own key
// becomes a plain integer, so copied rows keep their key values.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "filters/FilterText.h"
#include "platform/db/DbError.h"
#include "tables/DataSetUtils.h"

#include <memory>

namespace {

// Counts the first try too: a name clash on tries 1 to 19 leads to new names and another round,
// one on try 20 goes to the caller.
constexpr int kWorkTableAttempts = 20;

// Another object of that name exists already: the names are made anew.
bool IsNameClash(const EServerError& error)
{
    // 2714 is SQL Server's number for a name already in use and 955 is Oracle's; the error kind
    // covers servers that report the clash in other ways.
    return error.HasNativeError(2714) || error.HasNativeError(955) || error.Kind() == TDbErrorKind::ObjectExists;
}

}  // namespace

void TXTable::SetKeepOriginalTblInfo(bool flag)
{
    // Goes first, since it throws on an open table and then the flag below stays as it was. With
    // false it also clears KeepOriginal itself.
    KeepOriginalTblInfo(flag);
    KeepOriginal = flag;
}

// Turning the mode on takes a snapshot of the table description; turning it off copies the
// snapshot back and discards it. A call that does not change the mode returns before the check for
// an open table.
void TXTable::KeepOriginalTblInfo(bool flag)
{
    if (flag == WorkTableMode)
        return;
    if (Active())
        throw Exception(QStringLiteral("Нельзя менять описание открытой таблицы"));
    Close();
    WorkTableMode = flag;
    NoLock = flag;
    if (flag) {
        if (!SavedTblInfo)
            SavedTblInfo = std::make_unique<TTblInfo>();
        SavedTblInfo->Assign(m_tblInfo);
        return;
    }
    if (SavedTblInfo) {
        m_tblInfo.CopyFrom(*SavedTblInfo);
        if (m_server)
            m_server->SetTblInfo(&m_tblInfo);
        SavedTblInfo.reset();
    }
    KeepOriginal = false;
}

void TXTable::SetWorkTableSource(const QString& text)
{
    // Runs before the new text is stored, so a refusal on an open table leaves the old source in
    // place.
    SetKeepOriginalTblInfo(!text.isEmpty());
    WorkTableSource = text;
    // Text of blanks alone still turns the mode on, because it is not empty, but gives 0 here, so
    // LoadWorkTable loads nothing. Any other text gives 2.
    WorkTableFill = text.trimmed().isEmpty() ? 0 : 2;
}

// Turns the table description into that of the copy. With renew false it does the whole change;
// with renew true, after a name clash, it gives new names to the table and its indexes and leaves
// the fields and keys of the first pass alone.
void TXTable::PrepareWorkTableInfo(bool renew)
{
    if (!m_server)
        return;
    auto generated = [this](int prefix) {
        const QString name = m_server->GetTempObjectName(prefix);
        if (name.isEmpty())
            throw EXTableError::ResFmtArgs(TableName, {TableName, QStringLiteral(".")}, XTS_NoWorkTable);
        return name;
    };
    if (!renew) {
        if (!SavedTblInfo)
            SavedTblInfo = std::make_unique<TTblInfo>();
        // Taken in the first pass alone: on a renewal m_tblInfo already describes the copy, and
        // saving it would lose the original.
        SavedTblInfo->Assign(m_tblInfo);
    }
    m_tblInfo.TableName = generated(0);
    for (const auto& index : m_tblInfo.Indexes) {
        // Kept because the order that belongs to this index can be found only under the name it
        // had before the renaming.
        const QString oldName = index->IndexName;
        index->IndexName = generated(6);
        index->CaseInsensitive = true;
        if (TOrder* order = Orders.FindByName(oldName, false))
            order->SetFromIndex(*index);
    }
    if (!renew) {
        ResetAutoIncCache();
        // Read before the copy's own key is added, so this is the name of the table's original
        // key.
        const QString oldAutoInc = m_tblInfo.GetAutoIncField();
        DropUniqueOverAutoInc(m_tblInfo);
        QString keyName = generated(7);
        // dBase field names hold at most 10 characters, so a 12-character name keeps its first 10.
        if ((m_tblInfo.ServerType == skDBase || m_tblInfo.ServerType == skDBase2) && keyName.size() > 10)
            keyName = keyName.left(10);
        TTblField* key = m_tblInfo.Fields.Add();
        key->FieldName = key->Alias = keyName;
        key->FieldType = 0;
        key->SubType = 15;
        key->NotNull = true;
        m_tblInfo.Fields.Move(m_tblInfo.Fields.Count() - 1, 0);
        if (TTblField* old = oldAutoInc.isEmpty() ? nullptr : m_tblInfo.Fields.FindByName(oldAutoInc)) {
            // The field has to accept the values of the copied rows, so it gives up its
            // auto-increment type and may be null.
            old->SubType = 11;
            old->NotNull = false;
        }
        for (const auto& index : m_tblInfo.Indexes)
            if (index->Primary) {
                // A table can have one primary key, and the new field takes that place. The old
                // key's index stays as an ordinary one that admits duplicates.
                index->Primary = false;
                index->Unique = false;
            }
        TTblIndex* primary = m_tblInfo.Indexes.Add();
        primary->IndexName = generated(6);
        primary->KeyIsExpression = false;
        primary->KeyFields = keyName;
        primary->Primary = true;
        primary->Unique = true;
        m_tblInfo.Indexes.Move(m_tblInfo.Indexes.Count() - 1, 0);
    }
    // The new index at position 0 has shifted the others by one, and names have changed, so orders
    // and cached keys are worked out again before the server object gets the description.
    Orders.Recount(true);
    ResetAutoIncCache();
    ResetKeyCache();
    TableName = m_tblInfo.Alias;
    SetDatabaseByName(m_tblInfo.DbAlias);
    m_server->SetTblInfo(&m_tblInfo);
}

void TXTable::CreateWorkTable()
{
    WorkTableMode = true;
    PrepareWorkTableInfo(false);
    for (int attempt = 1;; ++attempt) {
        try {
            m_server->SetModes(0x402);
            m_server->CreateTable(false, true, false, 1);
            m_server->SetModes(0x402);
            m_server->CreateIndexes(false, false, true);
            WorkTableCreated = true;
            // DropWorkTable compares this name with the current one before it drops anything.
            m_workTableMade = m_tblInfo.TableName;
            return;
        } catch (const EServerError& e) {
            // Errors other than a name clash are passed on at once, since new names would not cure
            // them.
            if (attempt >= kWorkTableAttempts || !IsNameClash(e))
                throw;
            PrepareWorkTableInfo(true);
        }
    }
}

// Builds an INSERT from a SELECT with one field list on both sides, so columns match by position.
// The result is empty when there are no fields, and FillWorkTable then runs nothing.
QString TXTable::BuildCopyToSql(const QString& alias)
{
    const QString fields = BuildQuotedFieldList(*m_server, &m_tblInfo, false);
    if (fields.isEmpty())
        return QString();
    PrepareSelect(false);
    return m_server->BuildInsertSelectSql(GetFromText(alias, false, true, NoLock), fields, m_tblInfo.TableName,
                                          fields, SelectWhere);
}

void TXTable::FillWorkTable()
{
    const QString statement = BuildCopyToSql(QStringLiteral("MAIN"));
    if (!statement.isEmpty())
        m_server->ExecSql(statement);
}

// WorkTableFill picks the way: 1 copies through the data set's own select, 2 reads from
// WorkTableSource, other values leave the copy empty.
void TXTable::LoadWorkTable()
{
    if (WorkTableFill == 1) {
        FillWorkTable();
        return;
    }
    if (WorkTableFill != 2)
        return;
    // The list names both the target columns and the selected ones, so the source must offer
    // columns of these names, and its text must be able to stand after FROM.
    const QString fields = BuildQuotedFieldList(*m_server, &m_tblInfo, false);
    m_server->ExecSql(m_server->BuildInsertToSql(m_server->GetTableReference(m_tblInfo.TableName, QString()),
                                                 fields) +
                      QStringLiteral(" SELECT ") + fields + QStringLiteral(" FROM ") + WorkTableSource);
}

void TXTable::OpenWorkTable(TDataSet* dataSet)
{
    if (!m_server)
        return;
    try {
        // A copy that still exists is used again and not created a second time.
        if (!WorkTableCreated)
            CreateWorkTable();
        // A handler replaces the standard loading, so it has to fill the copy itself if rows are
        // wanted.
        if (OnBeforeOpen)
            OnBeforeOpen(dataSet);
        else
            LoadWorkTable();
    } catch (const Exception& e) {
        const QString message = QStringLiteral("Ошибка открытия таблицы '%1'").arg(TableName) +
                                QStringLiteral(".\n") + QString::fromUtf8(e.what());
        // A failed opening leaves no copy behind. The caller gets a plain Exception with the
        // table's name and the original text.
        DropWorkTable();
        throw Exception(message);
    }
}

// Drops the copy and puts the saved description back. Without a server or a created copy it does
// nothing, so it may be called repeatedly.
void TXTable::DropWorkTable()
{
    if (!m_server || !WorkTableCreated)
        return;
    // Releasing the table closes the data set, whose closing comes here.
    WorkTableCreated = false;
    ReleaseServerTable();
    const QString name = m_tblInfo.TableName;
    // Only the copy this data set made, never a table of the same name pattern.
    if (name.contains(QLatin1String("ZZX")) && name == m_workTableMade) {
        m_server->SetModes(4);
        m_server->DropTable(false);
    } else {
        ShowMessageBox(QStringLiteral("Процедура прервана, попытка удалить основную таблицу ") + name,
                       QStringLiteral("Внимание"), MB_OK | MB_ICONEXCLAMATION);
    }
    m_workTableMade.clear();
    // The description returns first, because the caches, orders and server object below are then
    // set up from it.
    if (SavedTblInfo)
        m_tblInfo.CopyFrom(*SavedTblInfo);
    ResetAutoIncCache();
    ResetKeyCache();
    Orders.SetTblInfo(&m_tblInfo);
    m_server->SetTblInfo(&m_tblInfo);
}

// True means that the move met no violations; a null source gives false. Errors are thrown again
// with this table's name.
bool TXTable::CopyRecordsFrom(TDataSet* source)
{
    if (!source)
        return false;
    try {
        QStringList pairs;
        BuildFieldAssignList(source, this, pairs, false);
        int copied = 0, violations = 0;
        MoveData(source, pairs, copied, violations, false, QString(), false);
        // A move by query passes the data set by: it shows the copy anew.
        if (Active())
            Requery();
        return violations == 0;
    } catch (const Exception& e) {
        throw EXTableError(TableName, QString::fromUtf8(e.what()));
    }
}

// Writes the copy's rows to target, or to the original table when target is null. A filtered copy
// goes through MoveData; an unfiltered one is loaded by the server from table to table.
bool TXTable::SaveWorkTable(TXTable* target, const QString& condition)
{
    if (!WorkTableMode)
        throw EXTableError::Res(TableName, XTS_NotWorkTable);
    std::unique_ptr<TXTable> own;
    if (!target) {
        own = std::make_unique<TXTable>();
        // The saved description still names the original table, while m_tblInfo names the copy.
        own->SetTblInfo(SavedTblInfo.get());
        own->SetFilterHandler(FilterHandler());
        // A test of its own: a test reads the fields of the data set it was bound to.
        own->SetFilterText(FilterText(), CompileFilterText(*own, FilterText()));
        own->SetFiltered(Filtered());
        target = own.get();
    }
    QStringList pairs;
    BuildFieldAssignList(this, target, pairs, false);
    bool result = false;
    if (Filtered()) {
        int copied = 0, violations = 0;
        target->MoveData(this, pairs, copied, violations, false, QString(), false);
        result = violations == 0;
    } else {
        result = target->Server()->LoadTableByFieldMap(m_tblInfo.TableName, target->WorkingTblInfo().TableName,
                                                       pairs, condition);
    }
    // A table made here is about to be destroyed, so only a caller's open table is read again.
    if (!own && target->Active())
        target->Requery();
    return result;
}
