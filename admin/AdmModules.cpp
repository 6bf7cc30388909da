/*
 * Serves the role column of table forms from the role catalogue, both as a sorted lookup and as a
 * check of typed values, and sets the process environment at start. Problems with roles are
 * thrown, while a failed start setting is shown and the program goes on.
 */
#include "admin/AdmModules.h"

#include "admin/RoleMan.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdlib>

// ---------------------------------------------------------------- "ROLE" column

QString RoleLookupHeader()
{
    return QStringLiteral("Перечень ролей\nРоль\nОписание роли");
}

QStringList RoleLookupLines()
{
    TRoleList list;
    GlobalRoleMan().FillRoleList(&list, false);
    QStringList lines;
    for (const TRoleListEntry& entry : list) {
        if (!entry.Item)
            throw Exception(QStringLiteral("Ошибка при обработке роли ") + entry.Text);
        lines << entry.Item->Info.RoleName + QLatin1Char('\t') + entry.Item->Info.RoleDesc;
    }
    lines.sort();
    return lines;
}

void CheckRoleField(const QString& fieldName, const QString& text)
{
    // Other columns and an empty value pass, so a role may be left blank.
    if (fieldName.compare(QLatin1String("ROLE"), Qt::CaseInsensitive) != 0 || text.isEmpty())
        return;
    if (!GlobalRoleMan().FindRole(text))
        throw Exception(QStringLiteral("Нет роли с именем ") + text);
}

// ---------------------------------------------------------------- start

void InitAdmModules()
{
    // The Oracle client takes its language and character set from this variable, so it has to be
    // set before the client starts. An existing value is replaced.
    if (setenv("NLS_LANG", "RUSSIAN_CIS.CL8MSWIN1251", 1) != 0)
        ShowMessageBox(QStringLiteral("Не удалось изменить переменную окружения NLS_LANG.\n") +
                           SystemErrorText(errno),
                       QString(), MB_OK | MB_ICONHAND | MB_TASKMODAL);
}
