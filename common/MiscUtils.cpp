/*
 * Shows message boxes, scores how alike two texts are, cuts and joins delimited texts, tests and
 * qualifies names and maps alignments to number codes. The functions keep no state between calls.
 * The three box functions fill in a default caption and meet in one helper that builds the
 * request. Token reading rests on NextToken: the caller holds the 1-based position, starts it at 1
 * and hands it back until it turns -1, as SplitTokens and CountEqualTokens do.
 */
#include "common/MiscUtils.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// Only an empty caption is replaced; one made of blanks goes on as it is.
QString CaptionOr(const QString& caption, const char* fallback)
{
    return caption.isEmpty() ? QString::fromUtf8(fallback) : caption;
}

int ShowBox(const QString& text, const QString& caption, quint16 flags, bool beep)
{
    TMessageBoxRequest r;
    r.text = text;
    r.caption = caption;
    r.flags = flags;
    r.arrowCursor = true;
    r.beep = beep;
    return ShowMessageBoxRequest(r);
}
} // namespace

void ShowErrorBox(const QString& text, const QString& caption, bool beep)
{
    ShowBox(text, CaptionOr(caption, "Ошибка"), MB_OK | MB_ICONHAND, beep);
}

void ShowWarningBox(const QString& text, const QString& caption)
{
    ShowBox(text, CaptionOr(caption, "Предупреждение"), MB_OK | MB_ICONEXCLAMATION, false);
}

void ShowInfoBox(const QString& text, const QString& caption)
{
    ShowBox(text, CaptionOr(caption, "Сообщение"), MB_OK | MB_ICONINFORMATION, false);
}

// The longer text is shifted so that a piece shared by both lines up, then each character of the
// shorter one scores by its distance to the nearest equal character. A shorter text found whole in
// the longer one passes whatever the threshold.
bool IsSimilarText(const QString& first, const QString& second, double threshold)
{
    if (first.isEmpty() || second.isEmpty())
        return false;
    const QString a = TrimText(first).toUpper();
    const QString b = TrimText(second).toUpper();
    // Blanks alone pass the first test but trim to nothing; ls would then be 0, and it is a
    // divisor below.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString s = b.size() < a.size() ? b : a;
    QString l = b.size() < a.size() ? a : b;
    const int ls = int(s.size());

    // The longest piece of S that L contains, first by start.
    const int least = std::max(ls - 4, 3);
    int start = 0, pos = 0;  // 1-based; 0 = none found
    int found = 0;
    // Lengths run downwards, so the first hit is the longest: for ls = 10 they are 10 to 6. With
    // ls below 3 the loop does not run and the texts are compared from their starts.
    for (int n = ls; n >= least && !found; --n) {
        for (int st = 1; st + n - 1 <= ls; ++st) {
            const int p = int(l.indexOf(s.mid(st - 1, n))) + 1;
            if (p > 0) {
                start = st;
                pos = p;
                found = n;
                break;
            }
        }
    }
    if (found == ls)
        return true;
    if (!found)
        start = pos = 1;
    // Align L on the piece.
    l = start <= pos ? l.mid(pos - start) : l.mid(pos - 1);
    // Caps m, the divisor of the distances: with a very long L even a far match would cost almost
    // nothing.
    if (l.size() > ls + 5)
        l.truncate(ls + 5);

    const int ll = int(l.size());
    const double m = std::max(ll, ls);
    double sum = 0;
    for (int i = 1; i <= ls; ++i) {
        const QChar c = s[i - 1];
        // Looks d places to both sides at once, so the first hit is the nearest. With m = 10 a
        // match in place adds 1.0, one two places off 0.8, and no match adds nothing.
        for (int d = 0; d < std::max(ll, ls) + 1; ++d) {
            const int left = i - d, right = i + d;
            if ((left >= 1 && left <= ll && l[left - 1] == c) || (right >= 1 && right <= ll && l[right - 1] == c)) {
                sum += 1.0 - d / m;
                break;
            }
            if (left < 1 && right > ll)
                break;
        }
    }
    // Leaves room for one wrong character: "ABCDE" against "ABXDE" scores 4 / 5 = 0.8 and passes
    // even with a threshold of 0.9, because the limit drops to (5 - 1) / 5.
    const double effective = std::min(threshold, double(ls - 1) / ls);
    return sum / ls >= effective;
}

QString ReplaceChar(const QString& text, QChar c, QChar replacement)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch != c)
            out += ch;
        else if (!replacement.isNull())
            out += replacement;
    }
    return out;
}

QString ReplaceCharSet(const QString& text, const QString& set, QChar replacement)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (!set.contains(ch))
            out += ch;
        else if (!replacement.isNull())
            out += replacement;
    }
    return out;
}

QString ReplaceText(const QString& text, const QString& sought, const QString& replacement)
{
    return ReplaceAllText(text, sought, replacement);
}

// With ";" and position 1, "a b;c" gives "ab" and position 5, then "c" and -1. Two delimiters in a
// row give an empty token, but a delimiter at the very end is not followed by one.
QString NextToken(const QString& text, int& position, bool keepBlanks, QChar delimiter)
{
    QString token;
    // Also catches the -1 of an earlier call, so reading on after the end just gives empty tokens.
    if (position < 1 || position > text.size()) {
        position = -1;
        return token;
    }
    int i = position - 1;
    for (; i < text.size() && text[i] != delimiter; ++i)
        if (keepBlanks || text[i].unicode() > 32)
            token += text[i];
    position = i + 2;  // past the delimiter
    if (position > text.size())
        position = -1;
    return token;
}

int SplitTokens(const QString& text, QStringList& tokens, int capacity)
{
    tokens.clear();
    if (IsEmptyValue(text))
        return 0;
    int pos = 1;
    // Stops at whichever comes first: "a;b;c" with capacity 2 gives "a" and "b", and the rest is
    // dropped without notice.
    while (pos != -1 && tokens.size() < capacity)
        tokens << NextToken(text, pos, false, u';');
    return int(tokens.size());
}

// Length of the common beginning, not the number of tokens found anywhere: "A;B;X" against A, B, C
// gives 2.
int CountEqualTokens(const QString& text, const QStringList& tokens, int count)
{
    if (IsEmptyValue(text))
        return 0;
    int pos = 1, n = 0;
    while (n < count && n < tokens.size() && pos != -1) {
        if (NextToken(text, pos, false, u';') != tokens[n])
            break;
        ++n;
    }
    return n;
}

bool TokenCountsDiffer(const QString& first, const QString& second, const QString& delimiter)
{
    QStringList a, b;
    // Only the two results of SplitText are compared; the lists are thrown away.
    return SplitText(first, a, delimiter) != SplitText(second, b, delimiter);
}

QString JoinStrings(const QStringList& lines, const QString& separator)
{
    QString out;
    for (const QString& line : lines) {
        // Tests the text built so far, not the index, so empty lines at the start leave no
        // separator: "", "a", "", "b" with "," give "a,,b".
        if (!out.isEmpty())
            out += separator;
        out += line;
    }
    return out;
}

namespace {
bool Identifier(const QString& text, bool asciiOnly)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (asciiOnly && c.unicode() >= 128)
            return false;
        // A digit may not come first. isLetter accepts letters of other alphabets too, which is
        // why asciiOnly needs its own test above.
        const bool ok = c.isLetter() || c == u'_' || (i > 0 && c >= u'0' && c <= u'9');
        if (!ok)
            return false;
    }
    return true;
}
}  // namespace

bool IsIdentifier(const QString& text)
{
    return Identifier(text, false);
}

bool IsAsciiIdentifier(const QString& text)
{
    return Identifier(text, true);
}

QString QualifyName(const QString& name, const QString& owner)
{
    const QString o = TrimText(owner);
    if (name.isEmpty() || name.contains(u'.') || o.isEmpty())
        return name;
    return o + u'.' + TrimText(name);
}

QString StripOwnerPrefix(const QString& name)
{
    // Cuts at the first dot only: "A.B.C" becomes "B.C".
    const int dot = int(name.indexOf(u'.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

int AlignmentToReportCode(Qt::Alignment alignment)
{
    // The mask drops vertical flags, which would otherwise spoil the comparisons; whatever is
    // neither left nor right becomes 3.
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h == Qt::AlignLeft)
        return 1;
    if (h == Qt::AlignRight)
        return 2;
    return 3;
}

Qt::Alignment AlignmentFromReportCode(int code, qint16 valueType)
{
    switch (code) {
    case 1: return Qt::AlignLeft;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignHCenter;
    default: break;
    }
    // Reached only for codes other than 1 to 3, since an explicit code wins over the value type.
    if (valueType == 0)
        return Qt::AlignRight;
    if (valueType == 2 || valueType == 3)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}
