#pragma once
// Report templates in a choice list: each line a template's name carrying
// its alias.
#include "reports/ReportMan.h"

class QComboBox;

void FillReportCombo(QComboBox* combo, TReportMan& reports, bool all);
// Selects the line of the alias (exact comparison), or none; true when found.
bool SelectInList(const QString& alias, QComboBox* combo);
// The alias of the selected line; empty when none is selected.
QString SelectedAlias(const QComboBox* combo);
