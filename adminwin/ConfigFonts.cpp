/*
 * Routes a window's font, by key, to one of two stores: the configuration database when its
 * generation is above zero, the user's settings otherwise. Installing registers the store object
 * as the font service, and later calls arrive through its Call. On the database path a font
 * becomes a record, the record becomes text, and one static declaration shared by all keys carries
 * that text in or out.
 */
#include "adminwin/ConfigFonts.h"

#include "commonwin/FontRecord.h"
#include "commonwin/FontSetting.h"
#include "database/ConfigDB.h"

#include <QFont>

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
    // A new key must drop the stamp, text and value left by the previous one, or they could pass
    // for its own. Repeated calls with the same key keep them, and keep the first description too.
    if (descript.Designation != key) {
        descript.Designation = key;
        descript.Name = description;
        descript.CacheStamp = 0;
        descript.ValueText.clear();
        descript.Value = TMValue();
    }
    if (save) {
        // The value is stored for the whole span from the first configuration day to the last.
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
