#pragma once
// The dialogs the record tools of tables/ ask for: the value of a column
// fill, the pick among several file fields, and the desktop's program that
// opens an unloaded file.
void RegisterRecordToolWindows();
void ReleaseRecordToolWindows();
