/*
 * Saves and restores user fonts as short texts, and asks the user for a new one. SyncFontSetting
 * is the entry: one flag picks the direction, and a lent store takes the whole call, otherwise the
 * user's settings do. The text itself comes from and goes through TFontRecord.
 */
#include "commonwin/FontSetting.h"

#include "commonwin/FontRecord.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Registry.h"

#include <QFont>
#include <QFontDialog>


namespace {

const QString kFontsKey = QStringLiteral("Software\\Talvek\\SQL\\Settings\\Fonts");

} // namespace

void SyncUserFontSetting(QFont& font, const QString& key, const QString&, bool save)
{
    if (save) {
        SaveSetting(kFontsKey, key, FontToSettingText(font));
        return;
    }
    const std::optional<QString> text = RegReadString(kFontsKey, key);
    if (text && !text->isEmpty())
        FontFromSettingText(font, *text);
}

void SyncFontSetting(QFont& font, const QString& key, const QString& description, bool save)
{
    if (IFontSettingStore* store = TService<IFontSettingStore>::Find())
        store->Call(font, key, description, save);
    else
        SyncUserFontSetting(font, key, description, save);
}

QString FontToSettingText(const QFont& font)
{
    return FontRecordToText(TFontRecord(font));
}

void FontFromSettingText(QFont& font, const QString& text)
{
    if (text.isEmpty())
        return;
    // The record starts from the font's present state, so what the text doesn't carry, such as
    // underline, comes back unchanged.
    TFontRecord rec(font);
    FontRecordFromText(rec, text);
    FontRecordToFont(rec, font);
}

bool AskProtocolFont(QWidget* parent, const QFont& current, bool fixedPitchOnly, QFont& chosen)
{
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (fixedPitchOnly)
        options |= QFontDialog::MonospacedFonts;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, parent, QString(), options);
    // Written only on acceptance: after a cancel the caller's font is untouched, whatever getFont
    // returned.
    if (ok)
        chosen = font;
    return ok;
}
