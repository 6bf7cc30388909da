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
// it. A failure cancels an edit started here and passes on; the field's
// read-only state comes back in every case. The choice data set is where a
// linked field's value would be taken from.
void WritePlaceValueToField(TMasOb& places, const TMesto& place, TDataSet* choice, const TMValue& value);
