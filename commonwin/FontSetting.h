#pragma once
// Fonts chosen by a user are kept per user under a key ("PROT_FONT",
// "COURIER_FONT") in the font text form: style digit, name, ";" and size.
#include "common/Service.h"

#include <QString>

#include <functional>

class QFont;
class QWidget;

// Save writes the font under the key; restore applies the stored font, an
// empty or missing value leaves the font as it is.
void SyncFontSetting(QFont& font, const QString& key, const QString& description, bool save);

// The font question of the protocol windows (monospaced fonts only when
// asked); false when the user cancels.
bool AskProtocolFont(QWidget* parent, const QFont& current, bool fixedPitchOnly, QFont& chosen);

// Where the fonts live. Without a lender they are kept in the user's
// settings ("Software\Talvek\SQL\Settings\Fonts"); the users part lends
// the configuration database's per-user parameters.
class IFontSettingStore
    : public IHook<void, QFont& /*font*/, const QString& /*key*/, const QString& /*description*/, bool /*save*/> {
public:
    static QString ServiceName() { return QStringLiteral("Хранение шрифтов"); }
};
// The fonts in the user's settings.
void SyncUserFontSetting(QFont& font, const QString& key, const QString& description, bool save);

// The text form of a font, and a font from it ("1Arial;10" is bold Arial
// of 10 points); a text that is not one changes nothing.
QString FontToSettingText(const QFont& font);
void FontFromSettingText(QFont& font, const QString& text);
