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
    QStringView rest = text;
    for (int field = 0; field <= 11; ++field) {
        // The field up to the next ";"; without one the whole rest, which
        // then stays as it is.
        const qsizetype semicolon = rest.indexOf(u';');
        const QStringView value = semicolon < 0 ? rest : rest.left(semicolon);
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
            font.Name = value.toString();
            break;
        default:
            break;
        }
    }
}

QString FontToText(const TFormFont& font)
{
    QString text;
    text.reserve(40 + font.Name.size());
    auto field = [&text](qint32 value) {
        text += QString::number(value);
        text += u';';
    };
    field(font.Color);
    field(font.Size);
    field(font.Bold);
    field(font.Italic);
    field(font.Underline);
    field(font.StrikeOut);
    field(font.Charset);
    text += QStringLiteral(";;;;");
    text += font.Name;
    return text;
}
