#pragma once
// Combo boxes whose items carry a table's field or a catalogue entry as data.
#include "tables/TblMan.h"

class QComboBox;

void AddComboField(QComboBox* combo, const QString& text, TTblField* field);
TTblField* SelectComboField(QComboBox* combo, const QString& fieldName);
QString GetComboField(QComboBox* combo, TTblField** field = nullptr);

void AddComboTable(QComboBox* combo, const QString& text, const TTblItemPtr& item);
TTblItemPtr SelectComboTable(QComboBox* combo, const QString& alias);
QString GetComboTableAlias(QComboBox* combo);
