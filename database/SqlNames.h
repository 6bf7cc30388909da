#pragma once
// Statement texts named after a table, by the one rule of names.
#include "common/SqlNames.h"

#include <QString>

// Every "%<macro>" of a statement text named after the table: the macro
// itself and the names made of it and a suffix ("%TABLE_NAME_GEN" is the
// table's generator). Inside a string literal (a catalogue query) the name
// goes as the catalogue keeps it, elsewhere by the rule of names.
void PutTableNameMacro(QString& text, const QString& macro, const QString& table);
