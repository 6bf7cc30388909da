#pragma once
// The members of "SQL" objects that reach what surrounds a table form's
// data set: grid columns, marked rows, the group tree, the key restriction,
// the numbering of a screen-form grid, the refresh of other forms, print
// forms and e-mail.
class BP_DataSet;
class TDataSet;

void RegisterDataSetFormMembers(BP_DataSet* object);
// A procedure wrote the record of the data set: the screen-form grid that
// shows it (none for another data set) is told, as "Posted" tells it.
void TellScreenGridPosted(TDataSet* dataSet);
