#pragma once
// Combo boxes and list boxes whose lines carry table-type catalogue entries,
// and the tool-button pictures of the table type "REE".
#include "tableforms/TTypeMan.h"

class QAbstractButton;
class QComboBox;
class QListWidget;

void AddComboTType(QComboBox* combo, const QString& text, const TTTypeItemPtr& item);
void AddListTType(QListWidget* list, const QString& text, const TTTypeItemPtr& item);
// Letters count: "b" does not find "B".
TTTypeItemPtr SelectTypeInCombo(const QString& name, QComboBox* combo);
QString GetTypeFromCombo(QComboBox* combo);
void RemoveTypeFromList(const QString& name, QListWidget* list);

// Gives the button the picture of the tool button of that identifier of the
// table type "REE", when the program's catalogue knows that type.
void SetReeButtonGlyph(QAbstractButton* button, const QString& buttonId);
