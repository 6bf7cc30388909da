#pragma once
// The quick filter beside a table grid: the rows whose filter column contains
// the typed text, without regard to case, through a server filter of the
// data set whose parameter is the only way the text reaches the server.
#include "filters/ServFilters.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TDescript;
class TTblField;
class TTfInfoBase;
class TXTable;

class TContainsSF : public TServFilter {
public:
    explicit TContainsSF(TServFilters* collection = nullptr);
    ~TContainsSF() override;

    std::function<void(TContainsSF*)> OnDestroy;
    QString FilterText;
    // The server's LIKE reads "[" as the start of a set of characters (MS
    // SQL Server).
    bool BracketSets = false;

    void Assign(const TServFilter& source) override;
    // Binds ":FILTER_PANEL_TEXT" to the upper-cased text between "%" signs,
    // found as typed: its own "%", "_" (and "[") are no wildcards.
    void DoBeforeQuery(TQuery* query) override;
};

// The condition's LIKE pattern of a text found anywhere as typed, its
// characters special to LIKE escaped with a backslash, the condition's ESCAPE.
QString ContainsPattern(const QString& text, bool bracketSets);

// A field of the table itself, or a looked-up numeric or character field
// the data set does not calculate.
bool CanFilterByField(const TTblField* field);
// The form's column name for the field, else its caption; trimmed, in
// apostrophes.
QString QuotedColumnCaption(const TTblField* field, const TTfInfoBase* description);
// The text of a date column as the server matches it: "dd.mm.yyyy" on
// InterBase/Firebird and MS SQL Server, "DD-MM-YYYY" on Oracle.
QString DateColumnText(const QString& column, int serverType);

// The filter of one table by one column.
class TXTableFilter {
public:
    TXTableFilter() = default;
    ~TXTableFilter();
    TXTableFilter(const TXTableFilter&) = delete;
    TXTableFilter& operator=(const TXTableFilter&) = delete;

    // Binds the column; false leaves the previous one in force. Without a
    // table or field the filter is dropped.
    bool SetField(TXTable* table, const TTblField* field);
    void ApplyFilter(const QString& text);
    bool SuspendFilter();
    bool ResumeFilter();
    // Leaves the record's edit state before typing goes on; false when the
    // record cannot be saved (the typed character is to be taken back).
    bool LeaveEditState();

    TXTable* Table() const { return m_table; }
    const TTblField* Field() const { return m_field; }
    TContainsSF* Filter() const { return m_filter; }
    bool IsDateField() const;
    QString Hint;

private:
    void Forget(TContainsSF*);

    TXTable* m_table = nullptr;
    const TTblField* m_field = nullptr;
    TContainsSF* m_filter = nullptr;
};

// The pause between typing and filtering: the last change within 500 ms
// wins, the text is applied once.
class TFilterDelay : public QObject {
    Q_OBJECT
public:
    explicit TFilterDelay(std::function<void()> apply, QObject* parent = nullptr);
    void Restart();
    // Applies a pending text at once.
    void ApplyPending();
    void Stop();
    bool Pending() const;

private:
    QTimer* m_timer;
    std::function<void()> m_apply;
};

// "kfg_SFMode": 0 search, 1 filter.
TDescript& SFModeDescript();
bool ReadSFMode(int& mode);
void WriteSFMode(int mode);
