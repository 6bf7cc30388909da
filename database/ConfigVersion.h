#pragma once
// The program versions that last restructured the database, kept as two
// configuration parameters: record 1 after a single table, record 2 after
// the whole database. The low byte of a stored version is scrambled.
class TDescript;

// Writes the record (1 or 2); any other number shows an error and writes nothing.
void EncodeVer(int version, int record);
// The recorded version, 0 when none; any other record number shows an error
// and gives 0.
int DecodeVer(int record);

// The two declarations (not registered with the configuration database).
TDescript& VersionDescript(int record);

// The stored form of a version and back.
int ScrambleVersion(int version);
int UnscrambleVersion(int stored);
