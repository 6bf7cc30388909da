// The texts of the selected nodes under both trees, and the line diff that
// shows in bold what has no partner in the other text.
#include "workbench/NodeFlags.h"
#include "workbench/Workbench.h"
#include "commonwin/WaitBox.h"

#include <functional>
#include <set>
#include <vector>

namespace {
const QString CrLf = QStringLiteral("\r\n");

void MakePlain(TTextPane& pane) { pane.BoldRanges.clear(); }

// The pane's lines as a rich edit lists them: CR LF, CR or LF end a line,
// and a final break opens no further line.
QStringList PaneLines(const QString& text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Bold runs over the lines that bold() picks: from the first non-blank
// character to one past the last (the first character of the break).
void MarkLines(TTextPane& pane, const QStringList& lines, const std::function<bool(int)>& bold)
{
    int q = 1;
    const QString& text = pane.Text;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int len = static_cast<int>(line.size());
        if (len > 0 && bold(n)) {
            int m = 1;
            while (m < len && (line.at(m - 1) == QLatin1Char(' ') || line.at(m - 1) == QLatin1Char('\t')))
                ++m;
            pane.BoldRanges.append({q + m - 2, len - m + 2});
        }
        q += len;
        while (q - 1 < text.size() && (text.at(q - 1) == QLatin1Char('\r') || text.at(q - 1) == QLatin1Char('\n')))
            ++q;
    }
}
}  // namespace

void TWorkbench::ShowNodeTexts(TUpgradeNode* node, TTextPane& pane, QString& objectEdit)
{
    objectEdit = GetPrimaryValue(node);
    QString text = GetSecondaryValue(node);
    pane.Text = text;
    pane.BoldRanges.clear();
}

void TWorkbench::ShowNodePair(TUpgradeTree* other, TUpgradeNode* node)
{
    struct TSync {
        bool& flag;
        explicit TSync(bool& f) : flag(f) { flag = true; }
        ~TSync() { flag = false; }
    } sync(Syncing);
    TUpgradeNode* x = FindCorrespondingNode(other, node);
    if (x) {
        other->Select(x);
        if (other == tvNew)
            ShowNodeTexts(x, NewPane, NewObjectShown);
        else
            ShowNodeTexts(x, CurPane, CurObjectShown);
    }
    if (x && x->State() == nsDiff && !x->HasChildren()) {
        ShowLeafDiff();
    } else if (x && (node->HasChildren() || x->HasChildren())) {
        DiffTextLines();
    } else {
        MakePlain(NewPane);
        MakePlain(CurPane);
    }
    if (x && x->HasChildren()) {
        if (!node->Expanded() && x->Expanded())
            other->Collapse(x);
    }
    emit Changed();
}

void TWorkbench::ShowLeafDiff()
{
    TUpgradeNode* selected = tvNew->Selected();
    if (selected && IsTextBodyNode(selected)) {
        DiffTextLines();
    } else {
        MakePlain(NewPane);
        MakePlain(CurPane);
    }
}

void TWorkbench::DiffTextLines()
{
    SetHourglassCursor();
    for (TTextPane* pane : {&NewPane, &CurPane}) {
        if (!pane->Text.endsWith(CrLf))
            pane->Text += CrLf;
    }
    const QStringList newLines = PaneLines(NewPane.Text);
    const QStringList curLines = PaneLines(CurPane.Text);
    const int s = static_cast<int>(newLines.size());
    const int k = static_cast<int>(curLines.size());

    // First pass: each new line takes the first free equal installed line
    // at or after the lower bound.
    std::vector<int> match(static_cast<std::size_t>(std::max(s, 1)), -1);
    std::vector<char> taken(static_cast<std::size_t>(k), 0);
    int lower = 0;
    for (int j = 0; j < s; ++j) {
        if (newLines[j].isEmpty())
            continue;
        for (int c = lower; c < k; ++c) {
            if (!taken[static_cast<std::size_t>(c)] && curLines[c] == newLines[j]) {
                taken[static_cast<std::size_t>(c)] = 1;
                match[static_cast<std::size_t>(j)] = c;
                if (c == lower)
                    ++lower;
                break;
            }
        }
    }

    // Second pass: keep an increasing chain; a match that would push out two
    // later matches is dropped.
    std::set<int> chain;
    int floor = 0;
    for (int j = 0; j < s; ++j) {
        const int v = match[static_cast<std::size_t>(j)];
        if (v < 0)
            continue;
        bool keep = true;
        if (v < floor) {
            keep = false;
        } else {
            int w = -1;
            for (int p = j + 1; p < s; ++p) {
                const int l = match[static_cast<std::size_t>(p)];
                if (l < 0)
                    continue;
                if (l > v)
                    break;
                if (w < 0) {
                    if (floor < l)
                        w = l;
                } else if (w < l) {
                    keep = false;
                    break;
                }
            }
        }
        if (keep) {
            chain.insert(v);
            floor = v + 1;
        } else {
            match[static_cast<std::size_t>(j)] = -1;
        }
    }

    MakePlain(NewPane);
    MakePlain(CurPane);
    MarkLines(NewPane, newLines, [&](int n) { return match[static_cast<std::size_t>(n)] < 0; });
    MarkLines(CurPane, curLines, [&](int n) { return chain.count(n) == 0; });
    SetArrowCursor();
    emit Changed();
}
