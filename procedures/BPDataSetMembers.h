#pragma once
// The members of "SQL" objects that reach what surrounds a table form's
// data set: grid columns, marked rows, the group tree, the key restriction,
// the numbering of a screen-form grid, the refresh of other forms, print
// forms and e-mail.
class BP_DataSet;

void RegisterDataSetFormMembers(BP_DataSet* object);
