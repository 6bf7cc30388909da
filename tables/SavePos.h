#pragma once
// Remembers the current record of a table data set by its key values and
// goes back to it when the guard ends, or earlier on request.
#include <QVariantList>

#include <memory>

class TDataSet;
class TXTable;

class TLocal_SavePos {
public:
    // Saves the position of the source's current record (the data set's own
    // for none) when the data set is open.
    explicit TLocal_SavePos(TXTable* dataSet, TDataSet* source = nullptr);
    ~TLocal_SavePos();
    TLocal_SavePos(const TLocal_SavePos&) = delete;
    TLocal_SavePos& operator=(const TLocal_SavePos&) = delete;

    void Save(TDataSet* source = nullptr);
    // Goes back to the saved record once: whether it was found; true when
    // nothing is pending.
    bool Restore();
    // Can only withdraw a pending restore.
    void SetPending(bool pending);
    bool Pending() const { return m_pending; }

private:
    TXTable* m_dataSet;
    bool m_pending = false;
    std::unique_ptr<QVariantList> m_values;
};
