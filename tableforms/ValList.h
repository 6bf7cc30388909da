#pragma once
// The value-list chooser handing its choice into a holder text or a
// data-set field (a character field too short for it refuses); the window
// and its sizing rules are those of common/ValList.h.
#include "common/ValList.h"

class TField;
class TSelVals;
class TTblField;

// Writes a chosen value into a data-set field: a character field of a table
// data set shorter than the value is refused, an empty data set gets a
// record first, the data set goes into editing.
void WriteValListValue(TField& field, const QString& value);

// Shows the list and hands the chosen value into the holder (or, without
// one, the field); the chosen row, -1 when nothing was chosen or an error
// was shown. Without field and holder: -1 at once.
int SelectFromValueList(const QStringList& lines, TField* field, TSelVals* holder, const QString& header,
                        int widthHint);
// Whether the table field has a list of allowed values with comments; with a
// data-set field, the choice from it (true when a value was chosen).
bool SelectFieldValueFromList(const TTblField& described, TField* field, TSelVals* holder);
