#pragma once
// The grid of the table form that shows a table data set, as the data set
// sees it: the table-form window lends it when it binds the data set.
#include "platform/Exception.h"

class TField;
class TTfColumn;
class TTfInfo;

class ITableGrid {
public:
    virtual ~ITableGrid() = default;
    virtual bool EditorMode() const = 0;
    virtual void SetEditorMode(bool on) = 0;
    virtual TField* SelectedField() const = 0;
    virtual bool IsEnabled() const = 0;
    // Editing allowed in the grid's options, the grid enabled and focused.
    virtual void EnableForEditing() = 0;
    virtual bool FormActive() const = 0;
    // The owning form, or the application's main form for an MDI child.
    virtual void FocusForm() = 0;
    // A screen form of the data set is running over the grid.
    virtual bool ScreenFormRunning() const = 0;
    // The selected column's index; -1 for none.
    virtual int SelectedIndex() const { return -1; }
    virtual void SelectIndex(int) {}

    // The columns as procedures reach them; positions count from 1.
    // The description the columns were built from.
    virtual TTfInfo* GridDescription() const { return nullptr; }
    // The position of the grid column showing the description column; 0
    // when none does.
    virtual int ColumnPosition(const TTfColumn*) const { return 0; }
    virtual bool HasColumnAt(int) const { return false; }
    // The description column the grid column at the position shows.
    virtual TTfColumn* DescriptionColumnAt(int) const { return nullptr; }
    // The column moves and keeps its new place as the user's.
    virtual void MoveColumn(int, int) {}
    virtual void RebuildFromDescription() {}
    virtual void SetColumnTitle(const TTfColumn*, const QString&) {}
    // The column of the field becomes the selected one.
    virtual void SelectField(TField*) {}
};

class TXTable;
// Appends a record; the grid of the table's form, its cell editor closed,
// keeps the column that was selected before.
void AppendKeepingColumn(TXTable& table);

// The table-form window's internal field error: a value its reference book
// does not contain, with the mode and field of the check.

class EXTableInternal : public Exception {
public:
    EXTableInternal(const QString& message, int mode, TField* field)
        : Exception(message), Mode(mode), Field(field)
    {
    }
    int Mode;
    TField* Field;
};
