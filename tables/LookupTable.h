#pragma once
// Holders around the table catalogue's shared lookup data sets and the
// parameter list of a table's fields.
#include "platform/db/DataSet.h"

#include <QString>

class TTblInfo;
class TXTable;

// Borrows the catalogue's lookup data set of a table for its lifetime; a
// silent abort when the catalogue has none (it has told the user).
class TLookupTable {
public:
    explicit TLookupTable(const QString& alias);
    ~TLookupTable();
    TLookupTable(const TLookupTable&) = delete;
    TLookupTable& operator=(const TLookupTable&) = delete;

    TXTable* GetTable() const { return m_table; }

private:
    TXTable* m_table = nullptr;
};

// One parameter per field of a table description, named by the field's
// alias and untyped until a value is given.
class TRecData : public TParams {
public:
    TRecData() = default;
    // The catalogue's error for an alias it does not know.
    explicit TRecData(const QString& alias);
    explicit TRecData(const TTblInfo& info);
    virtual ~TRecData() = default;

private:
    void AddFields(const TTblInfo& info);
};
