#pragma once
// Roles in combo boxes and lists: each line holds its catalogue entry.
#include "admin/RoleMan.h"

class QComboBox;
class QListWidget;

void AddComboRole(QComboBox* combo, const QString& text, const TRoleItemPtr& item);
void AddListRole(QListWidget* list, const QString& text, const TRoleItemPtr& item);
// Selects the line of the role (letter case aside); its entry, null for none.
TRoleItemPtr SelectRoleInComboBox(const QString& name, QComboBox* combo);
// The designation of the selected line, empty for none.
QString ComboBoxRole(QComboBox* combo);
void RemoveRoleFromList(const QString& name, QListWidget* list);
