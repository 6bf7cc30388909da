/*
 * Takes apart list lines of the form value, tab, comment, and works out what a pick list of them
 * needs: its titles, the line selected at first, its column and window sizes, and the line a typed
 * key leads to. The functions keep no state between calls. Lines are known by their index from 0,
 * with -1 for no selection.
 */
#include "common/ValList.h"

#include "common/TextUtils.h"

#include <algorithm>

QString ValListValue(const QString& line)
{
    // Only the first tab divides; later ones stay in the comment.
    const qsizetype tab = line.indexOf(u'\t');
    return tab < 0 ? line : line.left(tab);
}

QString ValListComment(const QString& line)
{
    const qsizetype tab = line.indexOf(u'\t');
    return tab < 0 ? QString() : line.mid(tab + 1);
}

TValListHeader ParseValListHeader(const QString& header)
{
    TValListHeader h;
    const QStringList lines = header.split(u'\n');
    QString* targets[] = {&h.Caption, &h.ValueTitle, &h.CommentTitle};
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 3); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A blank or absent line leaves that title as TValListHeader sets it.
        if (!TrimText(line).isEmpty())
            *targets[i] = line;
    }
    return h;
}

int ValListPreselected(const QStringList& lines, const QString& current)
{
    const QString wanted = TrimText(current);
    int selected = -1;
    // The loop runs to the end, so among equal values the last line wins.
    for (int i = 0; i < lines.size(); ++i)
        if (TrimText(ValListValue(lines[i])) == wanted)
            selected = i;
    return selected;
}

TValListGeometry LayoutValList(const QStringList& lines, int widthHint, const TValListGeometry& built)
{
    TValListGeometry g = built;
    int longestValue = 10;
    int longestComment = 0;
    bool commentsEmpty = true;
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) {
            // A line without comment is all value: a long one widens the window.
            longestValue = std::max(longestValue, int(line.size()));
            continue;
        }
        if (!TrimText(line.mid(tab + 1)).isEmpty())
            commentsEmpty = false;
        longestComment = std::max(longestComment, int(line.size() - tab - 1));
        longestValue = std::max(longestValue, int(tab));
    }

    int scroll = 0;
    const int n = int(lines.size());
    if (n > 8) {
        scroll = 3;
        // 12 lines add half of ListHeight, 16 or more add all of it.
        g.ClientHeight += built.ListHeight * std::min(8, n - 8) / 8;
    }

    if (!(commentsEmpty || longestValue > 10 || longestComment > 29 - scroll || widthHint > 0))
        return g;
    if (commentsEmpty) {
        g.OneColumn = true;
        g.ValueWidth += g.CommentWidth;
        g.CommentWidth = 0;
        if (longestValue > 39 - scroll) {
            // With 12 lines and a longest value of 50, the width grows by 14/39.
            const int grow = g.ValueWidth * (longestValue - 39 + scroll) / 39;
            g.ValueWidth += grow;
            g.WindowWidth += grow;
        }
        return g;
    }
    int grow = g.ValueWidth * (longestValue - 10) / 10;
    // The hint counts at 96 per inch: 200 at a Ppi of 144 asks for 300. It can widen the column,
    // not narrow it.
    if (widthHint != 0)
        grow = std::max(grow, widthHint * g.Ppi / 96 - g.ValueWidth);
    g.ValueWidth += grow;
    if (longestComment > 29 - scroll) {
        const int commentGrow = g.CommentWidth * (longestComment - 29 + scroll) / 29;
        g.CommentWidth += commentGrow;
        g.WindowWidth += grow + commentGrow;
    } else {
        g.WindowWidth += grow;
    }
    return g;
}

int ValListKeySearch(const QStringList& lines, int selected, QChar typed)
{
    const QString key(typed);
    const auto matches = [&](int i) {
        const QString& line = lines[i];
        return !line.isEmpty() && CompareTextNoCase(line.left(1), key) == 0;
    };
    // The search starts below the selected line and wraps round to those above it, so a repeated
    // key steps through the matches. With -1 the first loop covers the whole list.
    const int n = int(lines.size());
    for (int i = selected + 1; i < n; ++i)
        if (matches(i))
            return i;
    for (int i = 0; i < selected && i < n; ++i)
        if (matches(i))
            return i;
    return selected;
}
