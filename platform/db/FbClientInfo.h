#pragma once
// What the diagnostic report tells of the Firebird client library: its file,
// its version and the engine configuration file it reads.
#include <QString>

// The file the client library was loaded from; empty when unknown.
QString FbClientLibraryFile();
// The library's own version, "major.minor".
QString FbClientVersionText();
// The engine configuration file ("firebird.conf" in the library's
// configuration folder); empty when the library names no such folder.
QString FbConfigFileName();
