#pragma once
// What the table-form windows do for a procedure's "UsedObject": the grid,
// its memo editor and slave forms, the tree, and embedded controls.
void RegisterUsedObjectForms();
void ReleaseUsedObjectForms();
