#pragma once
// Program-wide objects of the procedures subsystem: the procedure catalogue,
// to which the DAT-path registration hands the configured "BP.dat" files.
void RegisterBPServices();
void ReleaseBPServices();
