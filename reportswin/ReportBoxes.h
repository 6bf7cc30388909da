#pragma once
// Combo boxes whose lines carry a report catalogue entry.
#include "reports/ReportMan.h"

class QComboBox;

void AddComboReport(QComboBox* combo, const QString& text, const TXRItemPtr& item);
// Selects the line of exactly that alias; its entry, or null with no line
// selected.
TXRItemPtr SelectReportInComboBox(const QString& alias, QComboBox* combo);
// The alias of the selected line, empty for none.
QString ComboBoxReportAlias(QComboBox* combo);
