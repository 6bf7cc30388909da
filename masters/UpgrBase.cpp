/*
 * Opens the tables of one version and finds rows in them by key or by link value. TMetaData opens
 * its items in the order they were added; an item loads its description, takes its key and name
 * fields from it, builds its query and then lets OnPrepare change the result. Row numbers are kept
 * in two hashes that hold only while the rows stay as they are, so code that changes or reopens a
 * data set must call RowsChanged.
 */
#include "masters/UpgrBase.h"

#include "database/SqlNames.h"
#include "database/TableQuery.h"
#include "platform/db/Database.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

// Moves the cursor to a row by its 1-based number, from where it stands.
void MoveTo(TDataSet& ds, int recNo)
{
    // The move is relative: from row 7 to row 3 it is MoveBy(-4).
    ds.MoveBy(recNo - ds.RecNo());
}

// Runs visit on every row of the data set, leaving the cursor where it was.
template <class Visit>
void ForEachRow(TDataSet& ds, Visit visit)
{
    const int at = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next())
        visit(ds.RecNo());
    // Without a positive row number there is no row to return to, and the cursor stays at the end.
    if (at > 0)
        MoveTo(ds, at);
}

}  // namespace

// ---- TMetaDataItem -----------------------------------------------------------

TMetaDataItem::TMetaDataItem() = default;
TMetaDataItem::~TMetaDataItem() = default;

void TMetaDataItem::Open(const QString& alias, TTblMan& catalogue)
{
    if (!TblInfo) {
        // The description is stored only once it has loaded, so an error leaves TblInfo null and
        // the next Open tries again.
        auto info = std::make_unique<TTblInfo>();
        catalogue.LoadTblInfo(TableName, *info, TBL_READ_NO_TRANSLATE);
        TblInfo = std::move(info);
    }
    if (const TTblField* key = TblInfo->FindFieldByPlace(QStringLiteral("VELMIRT@IDNODE")))
        KeyField = key->Alias;
    const TTblField* name = TblInfo->FindFieldByPlace(QStringLiteral("VELMIRT@NAMENODE"));
    if (!name)
        name = TblInfo->FindFieldByPlace(QStringLiteral("VELMIRT@NOMNODE"));
    if (name)
        NameField = name->Alias;
    if (!DataSet) {
        auto query = std::make_unique<TTableQuery>();
        query->SetTblInfo(*TblInfo);
        if (!alias.isEmpty())
            query->DatabaseName = alias;
        // Only a name field found in the description orders the rows; a NameField set later by
        // OnPrepare adds no ORDER BY.
        if (name)
            query->AddSQL(QStringLiteral("ORDER BY ") + SqlIdentifier(name->FieldName));
        DataSet = std::move(query);
    }
    if (OnPrepare)
        OnPrepare(*this);
    if (!DataSet->Active()) {
        DataSet->Open();
        RowsChanged();
    }
}

QString TMetaDataItem::Caption() const
{
    return TblInfo ? TblInfo->Caption : QString();
}

QString TMetaDataItem::GetNodeText() const
{
    if (NameField.isEmpty())
        return Caption();
    if (!DataSet || !DataSet->Active())
        return QString();
    return DataSet->FieldByName(NameField)->AsString();
}

QString TMetaDataItem::GetKeyValue() const
{
    if (!DataSet || !DataSet->Active())
        return QString();
    return DataSet->FieldByName(KeyField)->AsString();
}

bool TMetaDataItem::LocateKey(const QString& key)
{
    if (!DataSet || !DataSet->Active() || DataSet->IsEmpty())
        return false;
    // This test spares building the index when the cursor already stands on the row.
    if (GetKeyValue() == key)
        return true;
    // The field object reads whatever row is current, so one lookup serves the whole walk.
    TField* field = DataSet->FieldByName(KeyField);
    if (!m_keyIndexValid) {
        // The first row of a key wins, as a search from the first row finds it.
        QHash<QString, int> first;
        ForEachRow(*DataSet, [&](int recNo) {
            const QString k = field->AsString();
            if (!first.contains(k))
                first.insert(k, recNo);
        });
        m_keyIndex = std::move(first);
        m_keyIndexValid = true;
    }
    const auto it = m_keyIndex.constFind(key);
    if (it == m_keyIndex.constEnd())
        return false;
    MoveTo(*DataSet, *it);
    return true;
}

QVector<int> TMetaDataItem::RowsWhere(const QString& field, const QString& value)
{
    if (!DataSet || !DataSet->Active())
        return {};
    // The index serves one link field at a time; asking for another field builds it anew.
    if (!m_linkIndexValid || m_linkField.compare(field, Qt::CaseInsensitive) != 0) {
        m_linkIndex.clear();
        TField* f = DataSet->FieldByName(field);
        ForEachRow(*DataSet, [&](int recNo) { m_linkIndex[f->AsString()].push_back(recNo); });
        m_linkField = field;
        m_linkIndexValid = true;
    }
    // The list is returned by value, so a caller can loop over it while the index is rebuilt. An
    // unknown value gives an empty list.
    return m_linkIndex.value(value);
}

void TMetaDataItem::GoToRow(int recNo)
{
    MoveTo(*DataSet, recNo);
}

void TMetaDataItem::RowsChanged()
{
    m_keyIndexValid = false;
    m_linkIndexValid = false;
    m_keyIndex.clear();
    m_linkIndex.clear();
}

// ---- TMetaData ---------------------------------------------------------------

TMetaData::TMetaData() = default;
TMetaData::~TMetaData() = default;

TMetaDataItem& TMetaData::Add()
{
    m_items.push_back(std::make_unique<TMetaDataItem>());
    return *m_items.back();
}

TMetaDataItem* TMetaData::FindTable(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->TableName == name)
            return item.get();
    return nullptr;
}

void TMetaData::OpenAll(const QString& alias, TTblMan& catalogue)
{
    for (const auto& item : m_items)
        item->Open(alias, catalogue);
}

void TMetaData::ReopenAll()
{
    for (const auto& item : m_items) {
        TTableQuery* ds = item->DataSet.get();
        if (!ds)
            continue;
        TDatabase* db = TSession::Default().FindDatabase(ds->DatabaseName);
        // The whole pass ends here, not just this item.
        if (db && db->Connected() && db->InTransaction())
            return;
        ds->Close();
        ds->Open();
        // The query ran again and rows may have other numbers now.
        item->RowsChanged();
    }
}

void TMetaData::CopyDefinitions(const TMetaData& other)
{
    for (const auto& source : other.m_items) {
        // Items are appended, so the target should be empty beforehand. The copied handler keeps
        // whatever the original captured.
        TMetaDataItem& item = Add();
        item.ParentTable = source->ParentTable;
        item.TableName = source->TableName;
        item.LinkFields = source->LinkFields;
        item.OnPrepare = source->OnPrepare;
    }
}
