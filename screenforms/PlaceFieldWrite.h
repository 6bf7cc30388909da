#pragma once
// A value written into the field a place names in its array's data set, as
// the partner-code check and the personnel functions write chosen values:
// the edit started when the data set browses, a read-only field writable
// for the moment.
class TDataSet;
class TMasOb;
class TMesto;
class TMValue;

// Nothing when the array has no data set or the place names no field of
// it. The value is written as a reference book's choice, not checked
// against the book again. With a choice data set and a checked link of a
// group of fields, the linked fields take their values from its current
// record and the places bound to them follow. A failure cancels an edit
// started here and passes on; the field's read-only state and the lookup
// context come back in every case.
void WritePlaceValueToField(TMasOb& places, const TMesto& place, TDataSet* choice, const TMValue& value);
