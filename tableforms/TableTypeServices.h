#pragma once
// The program's table-type catalogue, which the DAT-path resolver hands the
// configured "TBLTYPES.DAT" files to with their priorities, and the buttons
// of its types, which table forms inherit.
void RegisterTableTypeServices();
void ReleaseTableTypeServices();
