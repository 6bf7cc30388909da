#pragma once
// The choosers the table-form editor opens: the screen form of a table form
// and its print forms. Each returns true when its window ended with OK.
#include <QString>

class TTfInfoBase;

// The screen form: on OK the name becomes the chosen alias (empty after
// "Очистить"); on cancel it stays.
bool ChooseScreenForm(QString& name);
// The same limited to the forms of a group (table), with a window caption
// (left as it is when empty) and a caption of the clear button.
bool ChooseScreenFormEx(QString& name, const QString& group, const QString& caption, const QString& clearCaption);
// The print forms of a table form: on OK the list becomes the assigned
// aliases.
bool AssignPrintForms(QString& formList, const TTfInfoBase& info, const QString& caption);
