#include "controls/EditMask.h"

#include "common/SysUtils.h"

namespace {

// Characters of a Qt mask that stand for something and must be escaped when
// one of ours means them as literals.
bool IsQtMaskChar(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx9D0dHhBb#><!\\[]{}");
    return special.contains(c);
}

void AppendLiteral(QString& out, QChar c)
{
    if (IsQtMaskChar(c))
        out += u'\\';
    out += c;
}

}  // namespace

QString QtInputMask(const QString& editMask)
{
    if (editMask.isEmpty())
        return QString();
    // Fields: mask;save-literals;blank character.
    const QStringList fields = editMask.split(u';');
    // A ";" escaped inside the mask belongs to the mask; masks of the system
    // do not use that, so the first field is the mask.
    const QString mask = fields.at(0);
    QChar blank = u'_';
    if (fields.size() >= 3 && !fields.at(2).isEmpty())
        blank = fields.at(2).at(0);

    QString out;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case u'\\':
            if (i + 1 < mask.size())
                AppendLiteral(out, mask.at(++i));
            break;
        case u'<':
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                out += u'!';
                ++i;
            } else {
                out += u'<';
            }
            break;
        case u'>': out += u'>'; break;
        case u'!': break;  // leading blanks: Qt has no such switch
        case u'0': out += u'9'; break;
        case u'9': out += u'0'; break;
        case u'#': out += u'#'; break;
        case u'L': out += u'A'; break;
        case u'l': out += u'a'; break;
        case u'A': out += u'N'; break;
        case u'a': out += u'n'; break;
        case u'C': out += u'X'; break;
        case u'c': out += u'x'; break;
        case u'/': AppendLiteral(out, FormatSettings().DateSeparator); break;
        case u':': AppendLiteral(out, FormatSettings().TimeSeparator); break;
        case u'_': out += u' '; break;
        default: AppendLiteral(out, c); break;
        }
    }
    out += u';';
    out += blank;
    return out;
}
