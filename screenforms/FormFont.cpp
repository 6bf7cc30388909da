#include "screenforms/FormFont.h"

#include "common/SysUtils.h"

QFont TFormFont::ToQFont() const
{
    QFont font(Name);
    if (Size > 0)
        font.setPointSize(Size);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    return font;
}

QColor TFormFont::ToQColor() const
{
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

void FontFromText(const QString& text, TFormFont& font)
{
    if (text.isEmpty())
        return;
    QString rest = text;
    for (int field = 0; field <= 11; ++field) {
        // The field up to the next ";"; without one the whole rest, which
        // then stays as it is.
        const qsizetype semicolon = rest.indexOf(u';');
        const QString value = semicolon < 0 ? rest : rest.left(semicolon);
        if (semicolon >= 0)
            rest = rest.mid(semicolon + 1);
        switch (field) {
        case 0:
            font.Color = StrToInt(value);
            break;
        case 1:
            font.Size = StrToInt(value);
            break;
        case 2:
            font.Bold = StrToInt(value) != 0;
            break;
        case 3:
            font.Italic = StrToInt(value) != 0;
            break;
        case 4:
            font.Underline = StrToInt(value) != 0;
            break;
        case 5:
            font.StrikeOut = StrToInt(value) != 0;
            break;
        case 6:
            font.Charset = StrToInt(value);
            break;
        case 11:
            font.Name = value;
            break;
        default:
            break;
        }
    }
}

QString FontToText(const TFormFont& font)
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList{QString::number(font.Color), QString::number(font.Size), flag(font.Bold),
                       flag(font.Italic),           flag(font.Underline),       flag(font.StrikeOut),
                       QString::number(font.Charset), QString(), QString(), QString(), QString(), font.Name}
        .join(u';');
}
