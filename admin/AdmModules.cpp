#include "admin/AdmModules.h"

#include "admin/RoleMan.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "commonwin/FontRecord.h"
#include "commonwin/FontSetting.h"
#include "database/ConfigDB.h"

#include <QFont>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One declaration retargeted to the key of each call.
TDescript& FontDescript()
{
    static TDescript descript(QString(), QString(), cfgText, true, QString());
    return descript;
}

// Window fonts go to the configuration parameters once they are open, and
// to the user's settings before.
class TConfigFontStore : public IFontSettingStore {
public:
    void Call(QFont& font, const QString& key, const QString& description, bool save) override
    {
        if (ConfigDB().Generation > 0)
            SyncFontRecordSetting(font, key, description, save);
        else
            SyncUserFontSetting(font, key, description, save);
    }
};

TConfigFontStore g_configFonts;

}  // namespace

void SyncFontRecordSetting(TFontRecord& record, const QString& key, const QString& description, bool save)
{
    TConfigDB& db = ConfigDB();
    if (db.Generation <= 0)
        return;
    TDescript& descript = FontDescript();
    if (descript.Designation != key) {
        descript.Designation = key;
        descript.Name = description;
        descript.CacheStamp = 0;
        descript.ValueText.clear();
        descript.Value = TMValue();
    }
    if (save) {
        db.SetDescriptString(descript, FontRecordToText(record), 0, DateTimeFromQDate(ConfigFirstDay()),
                             DateTimeFromQDate(ConfigLastDay()));
        return;
    }
    QString text;
    db.GetDescriptString(descript, text);
    if (!text.isEmpty())
        FontRecordFromText(record, text);
}

void SyncFontRecordSetting(QFont& font, const QString& key, const QString& description, bool save)
{
    TFontRecord record(font);
    SyncFontRecordSetting(record, key, description, save);
    if (!save)
        FontRecordToFont(record, font);
}

void InstallConfigFontSettings()
{
    TService<IFontSettingStore>::Register(&g_configFonts);
}

void RemoveConfigFontSettings()
{
    TService<IFontSettingStore>::Unregister(&g_configFonts);
}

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
    if (fieldName.compare(QLatin1String("ROLE"), Qt::CaseInsensitive) != 0 || text.isEmpty())
        return;
    if (!GlobalRoleMan().FindRole(text))
        throw Exception(QStringLiteral("Нет роли с именем ") + text);
}

// ---------------------------------------------------------------- start

void InitAdmModules()
{
    if (setenv("NLS_LANG", "RUSSIAN_CIS.CL8MSWIN1251", 1) != 0)
        ShowMessageBox(QStringLiteral("Не удалось изменить переменную окружения NLS_LANG.\n") +
                           QString::fromLocal8Bit(std::strerror(errno)),
                       QString(), MB_OK | MB_ICONHAND | MB_TASKMODAL);
}
