#pragma once
// The popup menus that table-form components carry for their windows.

void RegisterTfPopupMenus();
void ReleaseTfPopupMenus();
