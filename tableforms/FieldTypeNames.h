#pragma once
// Display names of field types and subtypes, as comparisons of descriptions
// and the table masters show them.
#include "common/CodeText.h"

#include <QString>

#include <map>

using TFieldSubtypeNames = std::map<int, QString>;

// Subtype code -> name, from the four subtype tables: made once, on first
// use, and never changed.
const TFieldSubtypeNames& FieldSubtypeNames();
// Adds the rows of one table in order; a later row replaces an earlier one of the same code.
void AddFieldSubtypeNames(TFieldSubtypeNames& names, const TCodeText* table);

// 0 "Числовой" .. 4 "Специальный", 255 "????", otherwise empty.
QString GetFieldTypeName(int fieldType);
// The subtype's name, empty for a code not in the tables.
QString GetFieldSubtypeName(int subType);
