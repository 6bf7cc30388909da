// The table catalogue's cache of lookup data sets: one open data set per
// table on the shared connection, counted per user, at most MaxLookups of
// them; the least recently handed out that nobody holds go first.
#include "tables/LookupTable.h"

#include "dataset/XTableError.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

namespace {

const QString TooManyLookups =
    QStringLiteral("Невозможно открыть справочник.\nДостигнуто предельное кол-во открытых справочников!");

}  // namespace

// Closes and drops the item's data set but leaves the item in m_lookupOrder, so callers can run
// this while walking that list. They erase the emptied entries themselves afterwards.
void TTblMan::FreeLookup(TTblItem& item)
{
    if (!item.LookupTable)
        return;
    item.LookupTable->Close();
    item.LookupTable.reset();
    item.UseCount = 0;
    --m_openLookups;
}

// Each non-null answer adds one use and has to be paired with one ReleaseLookupTable call. A null
// answer adds none.
TXTable* TTblMan::GetLookupTable(const QString& alias)
{
    const TTblItemPtr item = FindItem(alias);
    if (!item) {
        ShowTableError(this, alias, XTableStringFmt(XTS_NoTableInfo, alias));
        return nullptr;
    }
    // A kept data set may have been closed when its last user released it, so it is opened again.
    // A failure here leaves the use count as it was.
    if (item->LookupTable) {
        try {
            item->LookupTable->Open();
        } catch (const std::exception& e) {
            ShowTableError(this, alias, QString::fromUtf8(e.what()));
            return nullptr;
        }
    } else {
        // Room for one more: the least recently used that nobody holds go.
        for (auto it = m_lookupOrder.rbegin(); it != m_lookupOrder.rend() && m_openLookups >= MaxLookups; ++it)
            if ((*it)->LookupTable && (*it)->UseCount == 0)
                FreeLookup(**it);
        if (m_openLookups >= MaxLookups) {
            ShowTableError(this, alias, TooManyLookups);
            return nullptr;
        }
        auto table = std::make_shared<TXTable>();
        try {
            table->SetUseSharedDatabase(true);
            table->SetTableAlias(alias);
            if (table->WorkingTblInfo().ServerType == 7)
                if (const TTblIndex* primary = table->WorkingTblInfo().Indexes.FindPrimary())
                    table->Orders.Current = table->Orders.FindByName(primary->IndexName, true);
            table->Open();
        } catch (const EAbort&) {
            return nullptr;
        } catch (const EServerError& e) {
            if (table->Server())
                table->Server()->ShowErrorDialog(e, false);
            else
                ShowTableError(this, alias, e.Message());
            return nullptr;
        } catch (const Exception& e) {
            if (!e.Message().isEmpty())
                ShowTableError(this, alias, e.Message());
            return nullptr;
        }
        // The item takes the data set only after Open has succeeded; on the error paths above, the
        // local pointer destroys it and the cache and its counter stay unchanged.
        item->LookupTable = std::move(table);
        item->UseCount = 0;
        ++m_openLookups;
    }
    ++item->UseCount;
    // Removes the item's former place together with the entries freed above, so the insertion
    // below cannot list it twice. With the order A, B, C, a request for C gives C, A, B.
    std::erase_if(m_lookupOrder, [&](const TTblItemPtr& entry) { return entry == item || !entry->LookupTable; });
    m_lookupOrder.insert(m_lookupOrder.begin(), item);
    return item->LookupTable.get();
}

void TTblMan::ReleaseLookupTable(TXTable* table)
{
    if (!table)
        return;
    for (const TTblItemPtr& item : m_lookupOrder) {
        if (item->LookupTable.get() != table)
            continue;
        // A release without a matching request is reported and the count is put back to zero, so
        // that the next request counts from a sound value.
        if (--item->UseCount < 0) {
            ShowTableError(this, table->TableName, QStringLiteral("Лишний вызов: 'ReleaseLookupTable'"));
            item->UseCount = 0;
        }
        // Only closed, not dropped: the object still takes one of the MaxLookups places and can be
        // reopened without being set up again.
        if (item->UseCount == 0)
            table->Close();
        return;
    }
}

void TTblMan::ReleaseUnusedTables()
{
    for (const TTblItemPtr& item : m_lookupOrder)
        if (item->UseCount == 0)
            FreeLookup(*item);
    std::erase_if(m_lookupOrder, [](const TTblItemPtr& item) { return !item->LookupTable; });
}

// ---------------------------------------------------------------- holders

TLookupTable::TLookupTable(const QString& alias) : m_table(GlobalTblMan().GetLookupTable(alias))
{
    // A throw from the constructor means the destructor never runs, which fits, as a null answer
    // has added no use to give back.
    if (!m_table)
        throw EAbort();
}

TLookupTable::~TLookupTable() { GlobalTblMan().ReleaseLookupTable(m_table); }

TRecData::TRecData(const QString& alias)
{
    TTblInfo info;
    if (GlobalTblMan().FillTblInfo(alias, info, 0))
        AddFields(info);
}

TRecData::TRecData(const TTblInfo& info) { AddFields(info); }

void TRecData::AddFields(const TTblInfo& info)
{
    for (const auto& field : info.Fields)
        CreateParam(ftUnknown, field->Alias, ptUnknown);
}
