#pragma once
// The configuration parameters as the program reaches them: the
// configuration database lent to the common library, answering with the
// declared defaults until it is open, and the declarations of the logon.
#include <QString>

class TDescript;

// Lends the configuration database to the common library and registers the
// logon's declarations and those of the words in amounts, so that their
// defaults answer before any logon.
void RegisterConfigParams();
// Takes it back and empties it: the registry and its prepared queries.
void ReleaseConfigParams();
// The logon registers its 33 declarations on every attempt.
void RegisterLogonDescripts();

// Whether the configuration database has been opened (a non-zero generation).
bool ConfigDatabaseActive();
// Opens the configuration database again with the configuration warning.
bool OpenConfigParams(bool checkVersion);

// The key service's declarations "cid_DBEGIN", "cid_DEND", "cfg_ID_TimeOut".
TDescript* KeyServiceDescript(const QString& designation);
