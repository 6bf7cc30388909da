#pragma once
// The choice of the grid's standard report: which columns are printed, in
// which order, which numeric columns get a total, whether rows are
// numbered; kept per form in "CONFIG.DAT" under the section, the form's
// alias and "PRINT_SETUP". Widget-free: the settings window shows it.
#include "tableforms/GridOwner.h"

#include <QString>

#include <vector>

class TPrtInfo;

struct TGridPrintEntry {
    TGridColumnFacts Column;
    bool Include = false;
    bool Numeric = false;
    bool Total = false;
    double Sum = 0;
};

class TGridPrintSetup {
public:
    // The section "TFORMS" when none is given ("QFORMS" for query windows).
    TGridPrintSetup(std::vector<TGridColumnFacts> columns, const QString& alias, const QString& section);

    // section\alias\PRINT_SETUP
    QString StorePath() const;
    // The saved choice first (in stored order), then the grid's other
    // columns: included when nothing was saved, else excluded. True when a
    // column was read. A missing store or part gives the default choice.
    // The printer settings, when given, are read from the same part (else
    // from the store's root) and are saved back there.
    bool Load(TPrtInfo* printer = nullptr);
    // Writes the part anew; the store is made when missing.
    void Save() const;

    std::vector<TGridPrintEntry> Entries;
    bool Numbering = false;
    // The store; GetConfigDatName() unless a test names another.
    QString StoreFile;

    int IncludedCount() const;
    // Excluding clears the total.
    void SetInclude(int index, bool include);
    void Toggle(int index) { SetInclude(index, !Entries.at(size_t(index)).Include); }
    void SetAll(bool include);
    // Totals of every included numeric entry.
    void TotalAllIncluded();
    // A numeric entry's total; setting it includes the column.
    void ToggleTotal(int index);
    // One place up (-1) or down (+1), not past the ends; the new index.
    int Move(int index, int step);

private:
    QString m_alias;
    QString m_section;
    std::vector<TGridColumnFacts> m_columns;
};

// The number column's header caption.
inline QString GridNumberCaption() { return QStringLiteral("N;п/п"); }
