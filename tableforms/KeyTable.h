#pragma once
// The key values of master records before and after their keys change, so
// that the records of a detail table can follow them: each item holds the
// old and the new key, one value per key name.
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class TDataSet;
class TMasterDetailServFilter;
class TTblInfo;
class TXTable;

struct TKeyValue {
    QVariantList OldKey;
    QVariantList NewKey;
};

class TKeyTable {
public:
    // The physical names of the key fields.
    QStringList KeyNames;

    // The values of the named fields of the current record, in order; a
    // missing field raises the data set's error.
    static QVariantList KeyValues(const QStringList& names, const TDataSet& dataSet);
    QVariantList CurrentKey(const TDataSet& dataSet) const { return KeyValues(KeyNames, dataSet); }
    TKeyValue* NewItem();
    TKeyValue* GetItem(int index) const;
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

    // The detail record's link fields moved from the old key of the first
    // item they equal to its new key; false when no item matches.
    bool ApplyToDetail(const TTblInfo& master, const TMasterDetailServFilter& link, TXTable& detail) const;

private:
    std::vector<std::unique_ptr<TKeyValue>> m_items;
};
