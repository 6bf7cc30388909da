/*
 * Adapts a live grid to the interface through which saved layouts are read. It holds the grid by
 * reference, so the grid must outlive it.
 */
#pragma once
// A window's grid as the saved layout of its description reads it.
#include "configbase/TfInfoBase.h"
#include "configbase/TfLayout.h"
#include "controls/XDBGrid.h"

// The window's grid as the saved layout reads it.
class TWindowLayoutGrid : public TLayoutGrid {
public:
    TWindowLayoutGrid(TXDBGrid& grid, bool ownWindow, bool lookup = false)
        : m_grid(grid), m_ownWindow(ownWindow), m_lookup(lookup) {}
    int GetFixedColumns() const override { return m_grid.FixedColumns(); }
    TWindowKind GetWindowKind() const override
    {
        // The lookup flag wins: a lookup window reports wkLookup even when ownWindow is also true.
        return m_lookup ? wkLookup : m_ownWindow ? wkOwnWindow : wkMdiChild;
    }
    int GetColumnOwnWidth(const TXColumn* column) const override
    {
        // -1 stands for a column with no width assigned to it, whatever width it currently shows.
        return column->WidthAssigned() ? column->GetWidth() : -1;
    }
    int GetColumnPosition(const TXColumn* column) const override { return column->Index(); }
    int ColumnIndex(const TXColumn* column) const override
    {
        // Finds the column by pointer identity; a column of another grid gives -1.
        for (int i = 0; i < m_grid.Columns().Count(); ++i)
            if (m_grid.Columns().Items(i) == column)
                return i;
        return -1;
    }
    bool IsColumnHiddenByDescription(const TTfColumn&) const override { return false; }
    void SaveSlaveLayouts() override {}
    void SaveMemoEditorLayouts() override { m_grid.SaveMemoEditorLayouts(); }

private:
    TXDBGrid& m_grid;
    bool m_ownWindow;
    bool m_lookup;
};
