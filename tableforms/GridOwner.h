#pragma once
// What a window with a grid (the table-form window, the embedded table-form
// control, the query window) tells the print menu, the grid print and the
// exports: one small interface instead of each of them knowing the others.
#include "common/Service.h"
#include "tableforms/TfWindowLogic.h"

#include <QString>

#include <vector>

class TDataSet;
class TField;
class TTfColumn;
class TTfInfo;
class TXDBGrid;
class TXTable;

// One grid column as it is shown.
struct TGridColumnFacts {
    TField* Field = nullptr;
    TTfColumn* TfColumn = nullptr;  // the table-form column it shows, or none
    QString Title;
    int Width = 0;      // pixels
    int Alignment = 1;  // 1 left, 2 right, 3 centre
    int TitleAlignment = 1;
    QString DisplayFormat;  // the column's number or date format, or empty
};

class IGridOwner {
public:
    virtual ~IGridOwner() = default;
    // The caption the menu and the reports show.
    virtual QString GridCaption() const = 0;
    // The form's description; none for a query's grid.
    virtual TTfInfo* GridInfo() const { return nullptr; }
    virtual TDataSet* GridDataSet() const = 0;
    // The table data set, when the grid shows one.
    virtual TXTable* GridTable() const { return nullptr; }
    virtual std::vector<TGridColumnFacts> GridColumns() const = 0;
    // The words of the audit events: "Табличная форма " or "Запросная
    // форма " and the form's name (empty: no event).
    virtual QString GridSourceKind() const { return QStringLiteral("Табличная форма "); }
    virtual QString GridSourceName() const = 0;
    // Marked rows of the window (the print menu's rows entry).
    virtual int MarkedRowCount() const { return 0; }
    // Ends a pending edit; false when the data set stays in an edit.
    virtual bool EndGridEdit() { return true; }
    // The grid's standard report under the caption (the print settings first).
    virtual void PrintStandardReport(const QString& caption) = 0;
    // A control inside another window (a procedure of the print menu then
    // runs without a control, as for a detached menu).
    virtual bool GridIsControl() const { return false; }
    // The rows are a query's (the query window): its templates print over
    // the query's rows, and the standard report is offered without a
    // description.
    virtual bool GridIsQuery() const { return false; }

    // What the print menu lists: the form's alias (the last choice is kept
    // under it), its report templates (";"-separated) and the message of an
    // empty list; by default the description's.
    virtual QString PrintAlias() const;
    virtual QString PrintTemplates() const;
    virtual QString PrintEmptyMessage() const;
    // Where the standard report keeps its column choice: the settings
    // section ("TFORMS" when empty) and the alias under it.
    virtual QString PrintSettingsSection() const { return QString(); }
    virtual QString PrintSettingsAlias() const { return GridSourceName(); }

    // The form's export right; the window, the print menu and the exports
    // themselves all ask this one.
    virtual bool GridMayExport(TfExportKind kind) const { return TfMayExport(GridInfo(), kind); }
};

// The print menu of a window with a grid, with the mode and the items text
// (the query window's print command); the menu's result.
class IGridPrintMenu : public IHook<int, QObject*, int, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Меню печати окна с таблицей"); }
};

// The grid of a window into MS Excel under a title (empty: the window's
// caption may be chosen as the title); lent by the export windows.
class IGridExcelExport : public IHook<void, IGridOwner&, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Экспорт сетки в MS Excel"); }
};
