/*
 * Keeps fonts as short texts such as "3Arial;12" under a key. SyncFontSetting passes each request
 * to the current handler, which by default writes to or reads from the user's registry settings
 * and can be exchanged through SetFontSettingHandler.
 */
#include "common/FontSetting.h"

#include "platform/Registry.h"

#include <QFont>

#include <cmath>

namespace {

const QString kFontsKey = QStringLiteral("Software\\Talvek\\SQL\\Settings\\Fonts");

void UserSettingsHandler(QFont& font, const QString& key, const QString&, bool save)
{
    if (save) {
        RegWriteString(kFontsKey, key, FontToSettingText(font));
        return;
    }
    // A missing or empty value leaves the font as the caller set it, so the caller's font serves
    // as the default.
    const std::optional<QString> text = RegReadString(kFontsKey, key);
    if (text && !text->isEmpty())
        FontFromSettingText(font, *text);
}

TFontSettingHandler& Handler()
{
    // A static inside the function is set up on first use, so the handler is ready even for calls
    // made while other globals are being initialised.
    static TFontSettingHandler h = UserSettingsHandler;
    return h;
}

} // namespace

void SyncFontSetting(QFont& font, const QString& key, const QString& description, bool save)
{
    Handler()(font, key, description, save);
}

TFontSettingHandler SetFontSettingHandler(TFontSettingHandler handler)
{
    TFontSettingHandler previous = Handler();
    // An empty handler brings back the registry one, so SyncFontSetting always has something to
    // call. The previous handler is returned for the caller to put back later.
    Handler() = handler ? std::move(handler) : TFontSettingHandler(UserSettingsHandler);
    return previous;
}

QString FontToSettingText(const QFont& font)
{
    // Bold counts 1 and italic 2, so 3 means both.
    const int digit = (font.bold() ? 1 : 0) + (font.italic() ? 2 : 0);
    int size = font.pointSize();
    // Qt reports no point size for a font set in pixels, so it is converted at 96 pixels to the
    // inch: 16 pixels give 12 points.
    if (size <= 0 && font.pixelSize() > 0)
        size = int(std::lround(font.pixelSize() * 72.0 / 96.0));
    return QString::number(digit) + font.family().left(31) + QLatin1Char(';') + QString::number(size);
}

void FontFromSettingText(QFont& font, const QString& text)
{
    if (text.isEmpty())
        return;
    const QChar first = text.at(0);
    const int semi = int(text.indexOf(QLatin1Char(';')));
    // At least one character must stand between the digit and the semicolon. For "1;10" the family
    // and size stay unchanged, and only bold and italic are set.
    if (semi >= 2) {
        font.setFamily(text.mid(1, semi - 1).left(31));
        bool ok = false;
        const int size = text.mid(semi + 1).trimmed().toInt(&ok);
        font.setPointSize(ok && size > 0 ? size : 8);
    }
    font.setBold(first == QLatin1Char('1') || first == QLatin1Char('3'));
    font.setItalic(first == QLatin1Char('2') || first == QLatin1Char('3'));
}
