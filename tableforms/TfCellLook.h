#pragma once
// What the table-form cell painter decides before anything is drawn: which
// cells take colours, the read-only colour, the row colours of the colour
// conditions and the red of negative numbers. The row-dependent part leaves
// as role values of the data set's model (BackgroundRole, ForegroundRole:
// a kept colour, TfColors.h); the window's delegate draws them.
#include "tableforms/TfColors.h"

#include <QString>
#include <QVariant>

#include <functional>

class TCondGroup;
class TDataSet;
class TField;

// A cell's brush and font colours as kept colours.
struct TTfCellColors {
    TTfColor Brush = clTfWindow;
    TTfColor Font = clTfWindowText;
};

// The row colours of two condition masks, the bit 2^(15-n) standing for
// group n: the background of the lowest-numbered user background group,
// else of the lowest-numbered form one; the font likewise from the font
// groups. When background and font come out equal nothing changes (the
// text would vanish).
using TCondGroupOf = std::function<const TCondGroup*(int n)>;
void ChooseCondRowColors(quint16 userMask, quint16 formMask, const TCondGroupOf& userGroup,
                         const TCondGroupOf& formGroup, TTfCellColors& colors);

// The row callback of table data sets: the masks "X_CalcCondDraw" and
// "X_CalcCondDrawT" of the row shown at that place. False, nothing changed,
// for anything but a table data set whose colour conditions are in use.
bool PaintCondRowColors(TTfCellColors& colors, TDataSet* dataSet, int row);

// A number (or date) field whose value is below 0; text, logical, blob and
// memo fields never are.
bool IsNegativeCell(const TField* field, const QVariant& value);

// Where a cell stands: cells that are not coloured keep the grid's
// selection colours.
struct TTfCellState {
    bool GridFocused = false;
    bool FocusedCell = false;
    bool SelectedCell = false;
    bool AlwaysShowSelection = false;
    // Multi-selection or row selection on, and the row among the grid's
    // selected rows.
    bool RowBookmarked = false;
};
bool IsColouredCell(const TTfCellState& state);

class TTfCellLook {
public:
    TTfCellLook() { Init(); }

    // The owner's recolouring of a cell, after everything else.
    std::function<void(const TField* field, TTfColor& color)> OnBackground;
    std::function<void(const TField* field, TTfColor& color)> OnFont;
    // The row's colours (normally PaintCondRowColors).
    std::function<bool(TTfCellColors& colors, TDataSet* dataSet, int row)> OnRow;

    // -1 until the settings are read, then "сfg_ReadOnlyReg" (above 0:
    // read-only columns are coloured).
    int ReadOnlyColoring = -1;
    TTfColor ReadOnlyColor = clTfWindow;
    // Reads "cfg_ReadOnlyCol" and "сfg_ReadOnlyReg"; the configuration
    // parameters' unless the owner gives its own. Raises on a failed read.
    std::function<void(QString& readOnlyCol, int& readOnlyReg)> ReadSettings;

    void Init();
    // The first time only: colouring 0, then the settings; an error is
    // shown and what was read stands.
    void EnsureSettings();

    // The data's own look of a cell (the row callback, then the red of a
    // negative number) as a role value: a kept colour, or invalid.
    QVariant RoleValue(TDataSet* dataSet, int row, const TField* field, int role) const;
    // A coloured cell from the grid's colours: the read-only colour, the
    // row's colours and the red of a negative number (of an active data
    // set), then the owner's callbacks.
    void Colour(TDataSet* dataSet, int row, const TField* field, bool readOnlyColumn, TTfCellColors& colors);

private:
    void DataColours(TDataSet* dataSet, int row, const TField* field, TTfCellColors& colors) const;
};
