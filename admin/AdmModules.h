#pragma once
// Small services of the users part: the "ROLE" column of table forms and the
// start of the administration modules (window fonts kept as per-user
// configuration parameters are adminwin/ConfigFonts.h).
#include <QString>
#include <QStringList>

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
