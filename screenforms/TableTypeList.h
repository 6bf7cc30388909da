#pragma once
// Lends the registry of common places the table types of the program's
// table-type catalogue.
void RegisterTableTypeList();
void ReleaseTableTypeList();
