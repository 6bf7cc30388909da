#pragma once
// What the table data set lends the earlier folders: the field-by-alias and
// description questions about a data set.
void RegisterXTableServices();
void ReleaseXTableServices();
