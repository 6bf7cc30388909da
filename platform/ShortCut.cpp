/*
 * Turns a shortcut's code into text and back, with KeyName as the one table of key names for both
 * ways. ShortCutToText writes the modifiers in a fixed order before the name; TextToShortCut takes
 * them in any order, then tries each key code through KeyName until a name matches. A name added
 * there is thus read back too, but it must differ from the others by more than letter case, or the
 * lowest code wins.
 */
#include "platform/ShortCut.h"

#include <utility>

namespace {

QString KeyName(uint8_t key)
{
    // Capitals only: the code of a small 'a', 0x61, is the numeric pad's 1 here.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return QString(QChar(key));
    // Counted from 0x6F so that 0x70 gives F1; 0x78 - 0x6F = 9 gives "F9".
    if (key >= 0x70 && key <= 0x87) // F1 to F24
        return QStringLiteral("F") + QString::number(key - 0x6F);
    if (key >= 0x60 && key <= 0x69) // the numeric pad's digits
        return QStringLiteral("Num ") + QString::number(key - 0x60);
    switch (key) {
    case 0x08: return QStringLiteral("BkSp");
    case 0x09: return QStringLiteral("Tab");
    case 0x0D: return QStringLiteral("Enter");
    case 0x1B: return QStringLiteral("Esc");
    case 0x20: return QStringLiteral("Space");
    case 0x21: return QStringLiteral("PgUp");
    case 0x22: return QStringLiteral("PgDn");
    case 0x23: return QStringLiteral("End");
    case 0x24: return QStringLiteral("Home");
    case 0x25: return QStringLiteral("Left");
    case 0x26: return QStringLiteral("Up");
    case 0x27: return QStringLiteral("Right");
    case 0x28: return QStringLiteral("Down");
    case 0x2D: return QStringLiteral("Ins");
    case 0x2E: return QStringLiteral("Del");
    case 0x6A: return QStringLiteral("Num *");
    case 0x6B: return QStringLiteral("Num +");
    case 0x6D: return QStringLiteral("Num -");
    case 0x6E: return QStringLiteral("Num Del");
    case 0x6F: return QStringLiteral("Num /");
    default: return QString();
    }
}

} // namespace

QString ShortCutToText(uint16_t shortCut)
{
    // Modifiers without a named key give no text at all, not a dangling "Ctrl+".
    const QString name = KeyName(uint8_t(shortCut & 0xFF));
    if (name.isEmpty())
        return QString();
    QString text;
    if (shortCut & scShift)
        text += QStringLiteral("Shift+");
    if (shortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

uint16_t TextToShortCut(const QString& text)
{
    // The key's name may itself hold "+" ("Num +"): the modifiers are taken
    // from the front while a known one leads.
    QString rest = text.trimmed();
    uint16_t modifiers = 0;
    static const std::pair<const char*, uint16_t> prefixes[] = {
        {"shift", scShift}, {"ctrl", scCtrl}, {"alt", scAlt}};
    // Each modifier taken starts another pass, as the order is free: "Alt+Shift+Tab" yields Alt in
    // the first pass and Shift in the second, 0xA009 in the end.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [name, bit] : prefixes) {
            const QString prefix = QString::fromLatin1(name);
            if (!rest.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            const QString after = rest.mid(prefix.size()).trimmed();
            // A modifier counts only with "+" and something after it, so "Ctrl+" alone stays
            // whole, matches no key and gives 0.
            if (!after.startsWith(QLatin1Char('+')) || after.size() < 2)
                continue;
            if (modifiers & bit)
                return 0;
            modifiers |= bit;
            rest = after.mid(1).trimmed();
            found = true;
        }
    }
    if (rest.isEmpty())
        return 0;
    // From 1, since 0 is the answer for no shortcut. "ctrl + num +" arrives here as "num +",
    // matches 0x6B and returns 0x406B.
    for (int key = 1; key < 256; ++key) {
        const QString name = KeyName(uint8_t(key));
        if (!name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0)
            return uint16_t(modifiers | key);
    }
    return 0;
}
