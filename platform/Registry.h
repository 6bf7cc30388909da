#pragma once
// Stand-in for the current user's registry: the file of organisation
// "Talvek" in QSettings' native format (~/.config/Talvek.conf), read and
// written by the store itself one line at a time, so that lines it does not
// own stay as they are and never swallow its own. Key paths are written as on Windows
// ("SOFTWARE\Talvek\SQL\Security"); "\" and "/" both separate sub-keys and
// key and value names are matched whatever their letter case, as the
// registry does ("SOFTWARE\..." and "Software\..." are one key).
#include <QString>
#include <QStringList>
#include <optional>

// True when the key holds at least one value or sub-key.
bool RegKeyExists(const QString& keyPath);
bool RegValueExists(const QString& keyPath, const QString& name);

// nullopt when the key or the value is missing.
std::optional<QString> RegReadString(const QString& keyPath, const QString& name);
QString RegReadString(const QString& keyPath, const QString& name, const QString& defaultValue);
// The default when the value is missing or is not a whole 32-bit number.
int RegReadInteger(const QString& keyPath, const QString& name, int defaultValue);

// Creates the key when needed; an existing value keeps the spelling of its name.
// The settings file is written whole and the value read back from it; a
// failed save, or one that would not read back, raises EFileWrite naming the
// file and the cause.
void RegWriteString(const QString& keyPath, const QString& name, const QString& value);
void RegWriteInteger(const QString& keyPath, const QString& name, int value);

// The administrator flag: value "Rights" of "SOFTWARE\Talvek\SQL\Security"
// equal to "Chief", case-sensitively and whole. Every check of the
// administrator mode goes through here, so that it can be tightened in one place.
bool IsChiefRights();
