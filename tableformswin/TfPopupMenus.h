#pragma once
// The popup menus that table-form components carry for their windows.

void RegisterTfPopupMenus();
void ReleaseTfPopupMenus();

class QAction;
class TTfCom;

// Runs an item of a component's shared menu for the form whose window it
// was clicked in.
void TriggerPopupItemFor(QAction* item, TTfCom* form);
