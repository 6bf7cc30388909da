#pragma once
// The commands "CFG_BUTTONS" gives the grids of screen forms: the tool
// buttons of the grid's table form configured for its alias, appended to
// the grid's local menu.
#include <QString>

class QMenu;
class TMasOb;
class TTfToolBar;
class TXTable;

// Adds the configured commands of the table form to the menu; errors are
// shown and the commands added so far stay.
void AddConfiguredButtons(QMenu& menu, const QString& tfAlias, const TTfToolBar& toolBar, TXTable* dataSet,
                          TMasOb* masOb, bool readOnly);
// The configuration rows through the stored query of "quercomm.dat";
// nothing without the table "CFG_BUTTONS".
std::vector<std::pair<QString, QString>> ReadConfiguredButtonRows();
