#pragma once
// A new record filled from the current one: stamps, unique defaults,
// strictly unique and server-made keys stay at their new-record values.
#include "common/MValue.h"

#include <functional>
#include <vector>

class TDataSet;
class TXTable;

class TXCopyRecord {
public:
    explicit TXCopyRecord(TXTable& table);
    ~TXCopyRecord();
    TXCopyRecord(const TXCopyRecord&) = delete;
    TXCopyRecord& operator=(const TXCopyRecord&) = delete;

    // False when inserting, empty, or pending changes would not post.
    bool Execute();
    void CopyValues();

private:
    void FillNewRecord(TDataSet* dataSet);

    TXTable& m_table;
    std::function<void(TDataSet*)> m_saved;
    std::vector<TMValue> m_values;
    bool m_copied = false;
};
