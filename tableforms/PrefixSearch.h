#pragma once
// The prefix search beside a table grid: the data set moves to the first
// record, along its current sort order, whose search field begins with the
// typed text. The search field follows from the sort order and the key
// restriction; the strip windows sit over these operations.
#include <QString>
#include <QStringList>

class TDataSet;
class TDescript;
class TField;
class TXTable;

class TSeekComparer {
public:
    TSeekComparer(TField* field, const QString& prefix);
    virtual ~TSeekComparer() = default;
    TSeekComparer(const TSeekComparer&) = delete;
    TSeekComparer& operator=(const TSeekComparer&) = delete;

    // Whether the current record's value begins with the prefix.
    virtual bool Matches(TDataSet* dataSet) = 0;

protected:
    TField* m_field;
    QString m_prefix;
    int m_prefixLength;
};

class TSeekComparerCS : public TSeekComparer {
public:
    using TSeekComparer::TSeekComparer;
    bool Matches(TDataSet* dataSet) override;
};

class TSeekComparerIC : public TSeekComparer {
public:
    TSeekComparerIC(TField* field, const QString& prefix);
    bool Matches(TDataSet* dataSet) override;
};

// From the first record forward to the first match; pending changes are
// posted first. False when the data set cannot leave its edit state.
bool ScanForPrefix(TDataSet* dataSet, TSeekComparer& comparer);
// The scan with the data set's controls off; the data set ends on the found
// record or back where it stood. Errors are shown and give false.
bool SeekRecord(TDataSet* dataSet, TField* field, TSeekComparer& comparer);
// A prefix the current value already begins with (by character codes)
// moves nothing.
bool PrefixSeek(TDataSet* dataSet, TField* field, const QString& prefix, bool caseSensitive);

// The search field of a table along its current sort order, or null; result
// whether it is a text field. searchAfterEnter tells the order's search mode.
bool PrepareSearchField(TXTable& table, bool force, TField*& field, bool* searchAfterEnter = nullptr);
// The screen-form grid's rule: the search field comes after the restricted
// key fields and after every master-link field of the index.
bool PrepareGridSearchField(TXTable& table, bool gridActive, const QStringList& masterFields, TField*& field);
// Whether the strip may be enabled for the table's sort orders.
bool CanSearchTable(const TXTable& table, bool force);

// "PrefSearchCS": 1 searches with regard to case.
TDescript& PrefSearchCSDescript();
bool ReadPrefSearchCS();
void WritePrefSearchCS(bool caseSensitive);
