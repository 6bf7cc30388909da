#pragma once
// The aliases of the data-access layer's default session, which the logical
// databases name ("BdeAlias") and the alias chooser lists. They are kept in
// "dbaliases.ini" beside the program: one section per alias, the key
// "Driver" ("INTRBASE" when absent: Firebird) and the alias's parameters as
// further keys, "SERVER NAME" being a Firebird file path (embedded engine)
// or host:path. Passwords are not kept there; a "PASSWORD" key is ignored.
#include <QString>

inline const QString EngineAliasFileName = QStringLiteral("dbaliases.ini");

// Adds every alias of the file to the default session (an alias of the same
// name is replaced); a missing file adds nothing. Returns the names added.
QStringList LoadEngineAliases(const QString& fileName);
// The file beside the program, loaded at start-up.
void LoadProgramEngineAliases();
