#pragma once
// Window fonts kept as per-user configuration parameters.
#include <QString>

struct TFontRecord;
class QFont;

// Saves the record's text under the key for the operator, or restores the
// record from it (a missing or empty value leaves it). Nothing happens while
// the configuration parameters are not open.
void SyncFontRecordSetting(TFontRecord& record, const QString& key, const QString& description, bool save);
void SyncFontRecordSetting(QFont& font, const QString& key, const QString& description, bool save);
// Window fonts go to the configuration parameters once they are open, and to
// the user's settings before.
void InstallConfigFontSettings();
void RemoveConfigFontSettings();
