#include "controls/GridFacts.h"

#include "controls/XDBGrid.h"

#include <QHeaderView>

std::vector<TGridColumnFacts> GridColumnFacts(TXCustomDBGrid& grid)
{
    auto* described = dynamic_cast<TXDBGrid*>(&grid);
    std::vector<TGridColumnFacts> facts;
    for (int i = 0; i < grid.Columns().Count(); ++i) {
        TXColumn* column = grid.Columns().Items(i);
        TGridColumnFacts f;
        f.Field = column->GetField();
        f.TfColumn = described ? described->DescriptionColumn(column) : nullptr;
        f.Title = column->Title().GetCaption();
        // The width the user sees: a column without a width of its own is
        // laid out as wide as its field, not the collection's default; a
        // hidden one (0 or 1) stays as it is set.
        const int set = column->GetWidth();
        f.Width = (column->WidthAssigned() && set <= 1) || i >= grid.horizontalHeader()->count()
                      ? set
                      : grid.columnWidth(i);
        f.Alignment = column->GetAlignment() == taRightJustify ? 2 : column->GetAlignment() == taCenter ? 3 : 1;
        f.TitleAlignment = column->Title().GetAlignment() == taRightJustify ? 2
                           : column->Title().GetAlignment() == taCenter ? 3
                                                                       : 1;
        f.DisplayFormat = column->DisplayFormat;
        facts.push_back(std::move(f));
    }
    return facts;
}
