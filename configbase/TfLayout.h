#pragma once
// What a user changes in a table-form window is kept per table form in the
// workplace-settings base "CONFIG.DAT" (type code "CO"):
//
//   TFORMS\<alias>                      layout part of a form of its own
//   TFORMS\EFTF__<key1>\<alias>\<key2>  layout part of a form shown inside another form
//     "LAYOUT"              window places and sizes, frozen columns, panels, calendar
//     "<tree>_LAYOUT"       the default node of each group tree
//     "LAYOUT_COLS"\<col>   width, hiding and position of each column
//     "TABLE_FILTER"\<set>  saved filter settings; "__PROP_GROUP" 1 marks the one in use
//   TFORMS\<alias>\COLOR_COND  row-colouring conditions (always under the plain path)
//
// The windows, grids and condition groups belong to later subsystems; they
// reach this code through the small interfaces below.
#include "common/Service.h"
#include "configbase/TfInfoBase.h"

#include <QString>

#include <functional>
#include <memory>

class TCustomConfigBase;

// A filter or colouring condition group, as the layout uses it.
class TLayoutCondGroup {
public:
    virtual ~TLayoutCondGroup() = default;
    virtual bool GetActive() const = 0;
    virtual int GetColorNumber() const = 0;
    // Reads the setting of that name below the part; nothing when it is absent.
    virtual void LoadFromConfig(TCustomConfigBase& base, int part, bool filterMode, const QString& name) = 0;
    virtual void Assign(const TLayoutCondGroup& other) = 0;
};

// Makes an empty colouring group (no name, colour white); registered by the
// conditions folder at start-up.
class ILayoutCondGroups {
public:
    static QString ServiceName() { return QStringLiteral("Условия раскраски табличных форм"); }
    virtual ~ILayoutCondGroups() = default;
    virtual std::unique_ptr<TLayoutCondGroup> NewCondGroup() = 0;
};

// The grid of a table-form window, as the layout saves it.
class TLayoutGrid {
public:
    enum TWindowKind {
        wkMdiChild, // a child window of the main window (also: no window found)
        wkOwnWindow,
        wkLookup,
    };
    virtual ~TLayoutGrid() = default;
    virtual int GetFixedColumns() const = 0;
    virtual TWindowKind GetWindowKind() const = 0;
    // A grid column's own width and position; negative when it has none.
    virtual int GetColumnOwnWidth(const TXColumn* column) const = 0;
    virtual int GetColumnPosition(const TXColumn* column) const = 0;
    // The index of the column among the grid's columns, -1 when it is not one.
    virtual int ColumnIndex(const TXColumn* column) const = 0;
    // Whether the window hides the column whatever the user chose.
    virtual bool IsColumnHiddenByDescription(const TTfColumn& column) const = 0;
    // Saves the layouts of the table forms attached to the grid.
    virtual void SaveSlaveLayouts() = 0;
    // Lets the grid's open memo windows store their own layouts.
    virtual void SaveMemoEditorLayouts() {}
};

// "CONFIG.DAT".
QString GetConfigDatName();
// "EFTF__" first key "\" alias "\" second key "\".
QString MakeLayoutKey(const TTfInfoBase& info, const QString& firstKey, const QString& secondKey);
