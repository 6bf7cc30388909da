/*
 * Prepares object texts for comparison and supplies small helpers for tree nodes, item positions,
 * packed numbers, titles and the protocol window. Building a normalized text and comparing two
 * texts share one line splitter and one trimmer, so both follow the same line rules. The functions
 * keep no state between calls. ShowProtocol is the one that works with a window.
 */
#include "workbench/WorkbenchUtils.h"

#include "platform/CodePage.h"

#include <cstdio>

namespace {

// Covers tabs and control characters as well as the blank, but not the no-break space (code 160).
// A "\r" left at a line's end goes too: "a\r\r\n" is split to "a\r" and right-trimmed to "a".
bool IsTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

QStringView PrepareLine(QStringView line, bool trimRight, bool trimLeft)
{
    if (trimRight) {
        qsizetype n = line.size();
        while (n > 0 && IsTrimmed(line.at(n - 1)))
            --n;
        line.truncate(n);
    }
    // Runs on what the right trim left, so both loops need their own size check: a line of blanks
    // is already empty here, or is used up by this loop when only the left side is trimmed.
    if (trimLeft) {
        qsizetype i = 0;
        while (i < line.size() && IsTrimmed(line.at(i)))
            ++i;
        line = line.sliced(i);
    }
    return line;
}

// The lines of a text one by one: split at "\n", a "\r" just before it
// ends the line too; a final line break gives no empty line after it.
class TLines {
public:
    // Keeps only a view, as do the lines it hands out, so the text must outlive both.
    explicit TLines(QStringView text) : m_all(text) {}

    bool Next(QStringView& line)
    {
        // A negative start marks the end, so further calls keep returning false.
        if (m_start < 0)
            return false;
        const qsizetype lf = m_all.indexOf(QLatin1Char('\n'), m_start);
        if (lf < 0) {
            // "a\n" leaves the start at 2, equal to the size, and yields no second line; an empty
            // text yields no line at all.
            const bool rest = m_start < m_all.size();
            if (rest)
                line = m_all.sliced(m_start);
            m_start = -1;
            return rest;
        }
        // The check against the start keeps an empty line from looking at the character before it,
        // which at position 0 would lie outside the text. For "a\r\nb" the break is at 2, the line
        // is "a" and the next start is 3.
        const bool crlf = lf > m_start && m_all.at(lf - 1) == QLatin1Char('\r');
        line = m_all.sliced(m_start, (crlf ? lf - 1 : lf) - m_start);
        m_start = lf + 1;
        return true;
    }

private:
    QStringView m_all;
    qsizetype m_start = 0;
};

} // namespace

QString NormalizeText(const QString& text, bool trimRight, bool trimLeft, bool pad, bool trace)
{
    // One pass into one buffer: long texts of many lines are compared whole.
    QString result;
    // Padding adds two characters a line, and there is at most one line more than there are
    // breaks: "a\nb" becomes " a \n b ", 3 + 2 + 2 = 7 characters.
    if (!text.isEmpty())
        result.reserve(text.size() + (pad ? text.count(QLatin1Char('\n')) * 2 + 2 : 0));
    bool first = true;
    auto add = [&](QStringView raw) {
        const QStringView line = PrepareLine(raw, trimRight, trimLeft);
        // A flag is needed because an empty result does not mean the first line: without padding,
        // an empty first line adds nothing, yet its break must still follow.
        if (!first)
            result += QLatin1Char('\n');
        const qsizetype at = result.size();
        if (pad)
            result += QLatin1Char(' ');
        result += line;
        if (pad)
            result += QLatin1Char(' ');
        if (trace) {
            const QByteArray oem = ToCp866(QStringView(result).sliced(at));
            std::fprintf(stderr, ":::[%s]\n", oem.constData());
        }
        first = false;
    };

    TLines lines(text);
    for (QStringView line; lines.Next(line);)
        add(line);
    return result;
}

bool NormalizedTextsEqual(QStringView a, QStringView b, bool trimRight, bool trimLeft)
{
    // Line by line, up to the first difference: the padding and the joins
    // are alike on both sides, so the lines alone decide.
    TLines x(a), y(b);
    QStringView lx, ly;
    for (;;) {
        const bool more = x.Next(lx);
        // Both sides advance on every pass, so a differing number of lines is a difference. An
        // empty text and "\n" are therefore unequal: no line against one empty line.
        if (more != y.Next(ly))
            return false;
        if (!more)
            return true;
        if (PrepareLine(lx, trimRight, trimLeft) != PrepareLine(ly, trimRight, trimLeft))
            return false;
    }
}

// ---- routines around the workbench trees ----------------------------------

#include "commonwin/ModalRun.h"
#include "workbench/UpgradeTree.h"
#include "commonwin/CashProtocol.h"

#include <QPushButton>
#include <QTextEdit>

#include <memory>

TUpgradeNode* GetObjectNode(TUpgradeNode* node)
{
    if (!node || node->Level() > 7)
        return nullptr;
    while (node->Parent())
        node = node->Parent();
    return node;
}

QString GetPrecedingItemText(TUpgradeNode* node)
{
    // No node, a top-level node and a parent without a previous sibling all end in the same
    // "<Нет>".
    TUpgradeNode* parent = node ? node->Parent() : nullptr;
    if (!parent)
        return QStringLiteral("<Нет>");
    TUpgradeNode* before = parent->PrevSibling();
    return before ? before->Text() : QStringLiteral("<Нет>");
}

void ShiftCollectionItem(TPositionedCollection* collection, int from, int to)
{
    if (!collection)
        return;
    // Neighbour exchanges keep the order of the items passed over. From 1 to 3, items A B C D at
    // 0..3 become A C B D, then A C D B; equal positions change nothing.
    if (from > to) {
        for (int d = from; d >= to + 1; --d)
            collection->ExchangeItems(d, d - 1);
    } else if (from < to) {
        for (int a = from; a <= to - 1; ++a)
            collection->ExchangeItems(a, a + 1);
    }
}

std::uint32_t ComputeStreamCrc(const QByteArray& stream)
{
    const qsizetype n = stream.size() / 4;
    double sum = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(stream.constData());
    for (qsizetype i = 0; i < n; ++i) {
        // Joining the bytes by shifts gives the same word on any byte order and needs no alignment
        // of the data.
        const std::uint32_t w = std::uint32_t(p[4 * i]) | (std::uint32_t(p[4 * i + 1]) << 8) |
                                (std::uint32_t(p[4 * i + 2]) << 16) | (std::uint32_t(p[4 * i + 3]) << 24);
        sum += double(w);
    }
    const double two32 = 4294967296.0;
    // Whole multiples of 2^32 are cut off to leave the remainder: words 0xFFFFFFFF and 2 sum to
    // 4294967297, so q is 1 and the result is 1.
    const double q = static_cast<double>(static_cast<long long>(sum / two32));
    return static_cast<std::uint32_t>(static_cast<long long>(sum - q * two32));
}

static std::int32_t NumberOf(std::int32_t v)
{
    return v >= 0 ? v : -v - 1;
}

std::int32_t ReplaceNumberKeepFlag(std::int32_t target, std::int32_t source)
{
    const std::int32_t n = NumberOf(source);
    // The target gives only its sign: target -3 and source 7 give -8, which is number 7 with the
    // flag on.
    return target >= 0 ? n : -(n + 1);
}

std::int32_t ReplaceFlagKeepNumber(std::int32_t target, std::int32_t source)
{
    const std::int32_t n = NumberOf(target);
    // The reverse case: target 4 and source -1 give -5, number 4 with the flag taken from the
    // source.
    return source >= 0 ? n : -(n + 1);
}

static bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString TrimTrailingBlanks(const QString& source)
{
    QString text = source;
    const QString crlf = QStringLiteral("\r\n");
    qsizetype from = 0;
    for (;;) {
        const qsizetype k = text.indexOf(crlf, from);
        if (k < 0)
            break;
        if (k == 0) {
            from = 2;
            continue;
        }
        // In "a \t\r\nb" the break is at 3 and j stops at 1; two characters go, the break moves to
        // 1 and the search resumes at 3, just after it.
        qsizetype j = k;  // characters kept before the line end
        while (j > 0 && IsBlank(text.at(j - 1)))
            --j;
        text.remove(j, k - j);
        from = j + 2;
    }
    // Must follow the loop: lines of blanks are bare breaks by now, so "a\r\n \r\n" shrinks to
    // "a".
    while (text.endsWith(crlf))
        text.chop(2);
    qsizetype n = text.size();
    while (n > 0 && IsBlank(text.at(n - 1)))
        --n;
    text.truncate(n);
    return text;
}

QString TfColumnTitleText(const TTfColumnTitle& column)
{
    QString title;
    // A kind above 3 leaves the title empty, so only the colon and caption remain. Kinds 1 to 3
    // index the fallbacks by kind minus 1, and the name is trimmed only for the test, not in the
    // result.
    switch (column.Kind) {
    case 0:
        title = column.FieldName;
        break;
    case 1:
    case 2:
    case 3: {
        static const char* const fallback[] = {"(выч.)", "(связ.)", "(расш.)"};
        title = column.Name.trimmed().isEmpty() ? QString::fromUtf8(fallback[column.Kind - 1]) : column.Name;
        break;
    }
    default:
        break;
    }
    return title + QLatin1Char(':') + column.Caption;
}

QString IgnoreBlanksSuffix(std::uint8_t checkMode, std::uint8_t ignoreBlanks)
{
    if ((checkMode == 1 || checkMode == 2) && ignoreBlanks != 0)
        return QStringLiteral(" без учета пробелов");
    return QString();
}

QString LookupGroupTitle(const TLookupGroupTitle& group)
{
    return QString::number(group.Group) + QLatin1Char(' ') + group.Name + QStringLiteral(" поле - ") + group.FieldName;
}

QString LookupKeysText(const TLookupKeysTitle& keys)
{
    if (keys.Count == 0)
        return QStringLiteral("Нет");
    QStringList lines;
    // Fields and Values hold four entries, so a larger count must not reach the loop.
    const int count = std::min<std::int32_t>(keys.Count, 4);
    for (int i = 0; i < count; ++i)
        lines << QString::number(i + 1) + QLatin1Char('.') + keys.Fields[i] + QStringLiteral(" = ") + keys.Values[i];
    QString text = lines.join(QLatin1Char('\n'));
    if (keys.ByPrefix)
        text += QStringLiteral(" (по префиксу)");
    text += keys.HideKeyColumns ? QStringLiteral("\nНе показывать ключевые колонки")
                                : QStringLiteral("\nПоказывать ключевые колонки");
    return text;
}

bool ShowProtocol(const QStringList& lines, const QString& title, bool saveOnly, int width, QWidget* owner,
                  const QString& fileName)
{
    auto window = std::make_unique<TCashProtocol>(owner);
    // The button row's layout keeps OK at the right edge at any size.
    if (width != 0)
        window->resize(width, window->height());
    window->Protocol->setAcceptRichText(false);
    window->setSizeGripEnabled(true);
    window->SetProtocol(lines, title, fileName);
    window->CancelBtn->hide();
    // Comes after the resize, so a requested width below 400 still ends up as 400.
    window->setMinimumSize(400, 400);
    if (saveOnly)
        window->SaveBtnClick();
    else
        ExecModal(*window);
    // The window must still exist here, since its tag tells for both branches whether a save took
    // place.
    return window->SaveBtnTag() == 1;
}
