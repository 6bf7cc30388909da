#include "controls/GridFacts.h"

#include "controls/XDBGrid.h"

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
        f.Width = column->GetWidth();
        f.Alignment = column->GetAlignment() == taRightJustify ? 2 : column->GetAlignment() == taCenter ? 3 : 1;
        f.TitleAlignment = column->Title().GetAlignment() == taRightJustify ? 2
                           : column->Title().GetAlignment() == taCenter ? 3
                                                                       : 1;
        f.DisplayFormat = column->DisplayFormat;
        facts.push_back(std::move(f));
    }
    return facts;
}
