#pragma once
// Small services of the users part: window fonts kept as per-user
// configuration parameters, the "ROLE" column of table forms, and the start
// of the administration modules.
#include <QString>
#include <QStringList>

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

// The "ROLE" column: the lookup's lines (name, tab, description; sorted),
// "Ошибка при обработке роли " + line for an entry without its role; and the
// check of an entered value, "Нет роли с именем " + name for one the role
// catalogue does not know (letter case aside).
QStringList RoleLookupLines();
void CheckRoleField(const QString& fieldName, const QString& text);
// The lookup's header.
QString RoleLookupHeader();

// "NLS_LANG" of the process becomes "RUSSIAN_CIS.CL8MSWIN1251"; a failure is
// shown.
void InitAdmModules();
