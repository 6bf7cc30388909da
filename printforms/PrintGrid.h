#pragma once
// The table of an internal print form: header cells once, detail cells once
// per row of its source with the row's values put into their formulas, and
// total cells after the last row; the elements it makes take its place in
// the interpreter's list and are laid out like every other element.
#include "printforms/PrintInterpr.h"
#include "tables/TblInfo.h"

#include <QString>

#include <memory>
#include <vector>

class TDataSet;
class TPrtMasob;
class TXTable;

// The cell order: one band by left edge; else "Header", "Details", others.
bool CompareGridCells(const TPFICtl* a, const TPFICtl* b);

class TPFICtlGrid : public TPFIWinCtl {
public:
    using TPFIWinCtl::TPFIWinCtl;
    ~TPFICtlGrid() override;

    void ApplyProperty(const TPropValue& value) override;
    TPropValue GetProperty(int code) const override;
    // true expands the table, false hands its elements over in its place.
    bool Print(bool draw) override;

    // 5 first row, 6 next row, 7 whether the rows are exhausted, 8 the row
    // into the places.
    int32_t DataOp(int32_t operation, TMasOb* places);
    // The data set shows only the rows of the key: field ¦ formula pairs.
    static void SetKeyValues(const QString& keyList, TXTable& dataSet, TEvaluate& evaluator);
    // Header and total bands in printer pixels.
    int64_t BandHeight() const;

    QString DataSource;
    QString TableFormAlias;  // "(нет)" kept as empty
    // The cells drawn inside the table, in stream order; the factory owns them.
    std::vector<TPFICtl*> Cells;
    // What the table made or moved for printing, in printing order.
    std::vector<TPFICtl*> Output;

private:
    enum class TSource { OwnQuery, TableForm, StoredQuery, TableType };
    TSource SourceKind() const;
    // Opens the rows; the numeric columns' sums scope, owned by the caller.
    std::unique_ptr<TEvIdsBF> OpenSource();
    std::unique_ptr<TEvIdsBF> RowScope();
    void Expand();

    std::unique_ptr<TDataSet> m_ownDataSet;
    bool m_tableFormMode = false;
    TTblInfo m_tableInfo;
    std::unique_ptr<TPrtMasob> m_tableForm;
    TMasOb* m_rowPlaces = nullptr;  // the row list or the table form's places
    bool m_expanded = false;
};
