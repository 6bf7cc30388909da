#pragma once
// A value taken from a reference book written into a table's field: the
// fields linked with it follow from the chosen record, and meanwhile the
// table is in its lookup context, in which its field checks do not ask the
// reference book about the chosen value again.
#include <QList>

class TDataSet;
class TField;
class TXTable;

bool GetLookupContextFlag(const TXTable& table);
void SetLookupContextFlag(const TXTable& table, bool value);

// The fields linked with the field's reference book (its group of that
// form, or a value import of that group and form) take their reference
// fields from the choice data set's current record; the fields so written
// go into changed. A field that cannot be filled is told and the next one
// follows.
void TakeLinkedValues(TXTable& table, TDataSet& choice, TField* field, QList<TField*>& changed);
