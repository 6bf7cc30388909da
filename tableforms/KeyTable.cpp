/*
 * Carries detail records over to changed master keys: a caller adds items with old and new key
 * values, and ApplyToDetail finds the item a detail record equals and writes the new values into
 * its link fields. Values are matched to names by position, so KeyNames must keep its order while
 * items are held.
 */
#include "tableforms/KeyTable.h"

#include "platform/db/DataSet.h"
#include "tables/MasterDetailFilter.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

QVariantList TKeyTable::KeyValues(const QStringList& names, const TDataSet& dataSet)
{
    QVariantList values;
    for (const QString& name : names)
        values << dataSet.FieldByName(name)->Value();
    return values;
}

TKeyValue* TKeyTable::NewItem()
{
    m_items.push_back(std::make_unique<TKeyValue>());
    // Items live on the heap, so this pointer stays good while later items are added, until Clear.
    return m_items.back().get();
}

TKeyValue* TKeyTable::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

bool TKeyTable::ApplyToDetail(const TTblInfo& master, const TMasterDetailServFilter& link, TXTable& detail) const
{
    // Each pair's position among the key names, -1 for a pair outside the key.
    std::vector<int> positions;
    for (int p = 0; p < link.GetPairCount(); ++p)
        positions.push_back(KeyNames.indexOf(master.GetFieldName(link.GetMasterAlias(p)), 0));
    for (const auto& item : m_items) {
        bool matches = false;
        for (int p = 0; p < link.GetPairCount(); ++p) {
            const int n = positions[size_t(p)];
            // Outside the key: nothing to compare, and nothing matched yet
            // means no match.
            if (n < 0) {
                // With positions 0, -1 the second pair is passed over; with -1, 0 the item is
                // refused at once.
                if (!matches)
                    break;
                continue;
            }
            matches = detail.FieldByAlias(link.GetDetailAlias(p))->Value() == item->OldKey.value(n);
            if (!matches)
                break;
        }
        if (!matches)
            continue;
        for (int p = 0; p < link.GetPairCount(); ++p)
            if (const int n = positions[size_t(p)]; n >= 0)
                detail.FieldByAlias(link.GetDetailAlias(p))->SetValue(item->NewKey.value(n));
        // Stopping here keeps a record from moving twice when one item turns 1 into 2 and another
        // 2 into 3.
        return true;
    }
    return false;
}
