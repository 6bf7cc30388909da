/*
 * Computes numbering periods and takes document numbers apart and puts them together again.
 * SplitDocNumber cuts a template or number into prefix, numeric part and suffix and derives the
 * next counter value; BuildDocNumber joins such parts around new digits, and ApplyNumericPart runs
 * one after the other on the template. They share the caller's TReeInfo: N_POS, the 1-based start
 * of the numeric part, can be set by the split and lowered by the build, so the split has to come
 * first.
 */
#include "documents/DocNumbering.h"

#include "common/PCBComm.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "documents/NumberingCounters.h"

#include <algorithm>

namespace {

bool IsBlankText(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The digits of a counter beyond this are not counted: a number longer than
// any counter can hold keeps its text but not its value.
constexpr qint64 CounterLimit = 99999999999999LL;

void AddDigit(qint64& counter, QChar c)
{
    // The test precedes the multiplication, so the value stays below 10 to the 15th and cannot
    // overflow qint64; further digits are ignored.
    if (counter <= CounterLimit)
        counter = counter * 10 + (c.unicode() - u'0');
}

TNullDate DateOf(int year, int month)
{
    return TNullDate(EncodeDate(year, month, 1));
}

int DigitGroups(const QString& text)
{
    int groups = 0;
    bool inGroup = false;
    for (QChar c : text) {
        const bool digit = IsAsciiDigit(c);
        if (digit && !inGroup)
            ++groups;
        inGroup = digit;
    }
    return groups;
}

}  // namespace

QChar NumberingLetter(const QString& nTime)
{
    const QString t = nTime.trimmed();
    return t.isEmpty() ? QChar() : t.at(0).toUpper();
}

bool HasNumberingPeriod(QChar letter)
{
    return !letter.isNull() && letter != u'В';
}

// The period is half-open: first belongs to it, end is the first day after it, so callers test
// date >= first and date < end. A letter that is neither month nor quarter gives the year.
void GetNumberingPeriod(QChar letter, const TNullDate& date, TNullDate& first, TNullDate& end, QString& text)
{
    quint16 y = 0, m = 0, d = 0;
    date.DecodeDate(y, m, d);
    const QChar l = letter.toUpper();
    if (l == u'М' || l == u'M') {
        first = DateOf(y, m);
        // December rolls over: m = 12 adds 1 to the year and gives month 1.
        end = DateOf(y + m / 12, m % 12 + 1);
        text = MonthName(m, false) + u' ' + QString::number(y) + QStringLiteral(" года");
    } else if (l == u'К' || l == u'Q') {
        // May gives q = 2, first month 4 and end month 7.
        const int q = (m - 1) / 3 + 1;
        first = DateOf(y, 3 * q - 2);
        end = q == 4 ? DateOf(y + 1, 1) : DateOf(y, 3 * q + 1);
        text = QString::number(q) + QStringLiteral("-й квартал ") + QString::number(y) + QStringLiteral(" года");
    } else {
        first = DateOf(y, 1);
        end = DateOf(y + 1, 1);
        text = QString::number(y) + QStringLiteral(" год");
    }
}

int SplitDocNumber(TReeInfo& info, QString& prefix, QString& suffix, QString& numeric, qint64& counter,
                   const QString& number)
{
    const bool ofTemplate = IsBlankText(number);
    const QString s = ofTemplate ? info.N_START : number;
    int p = 0;
    // The stored position holds for a number only if the number begins with the template's own
    // prefix; otherwise the digits are searched for below.
    if (info.N_POS > 0 && (ofTemplate || info.N_START.left(info.N_POS - 1) == number.left(info.N_POS - 1)))
        p = info.N_POS;
    const bool counting = counter == 0;
    prefix.clear();
    suffix.clear();
    numeric.clear();
    // Only a split of the template itself may fix an unset N_POS; a typed number leaves it alone.
    auto keepPos = [&] {
        if (ofTemplate && info.N_POS == 0)
            info.N_POS = p;
    };

    if (p == 0 && IsBlankText(s)) {
        p = 1;
        keepPos();
        if (counting)
            counter = 1;
        return 8;
    }
    int f = 0;  // position of the first non-blank non-digit before the digits
    if (p == 0) {
        for (int i = 0; i < s.size() && p == 0; ++i) {
            const QChar c = s.at(i);
            // With nothing but blanks before the digits the numeric part starts at 1 and the
            // blanks count in its width: two blanks and "12" give width 4.
            if (IsAsciiDigit(c))
                p = f ? i + 1 : 1;
            else if (c != u' ' && f == 0)
                f = i + 1;
        }
        // Text without digits becomes the suffix, and the counter is left as it came, so a 0 stays
        // 0 for the caller to handle.
        if (p == 0) {
            suffix = s.trimmed();
            p = 1;
            keepPos();
            return std::max(f - 1, 0);
        }
    }
    prefix = s.left(p - 1);
    bool digitSeen = false;
    for (int i = p - 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (IsAsciiDigit(c)) {
            numeric += c;
            digitSeen = true;
            if (counting)
                AddDigit(counter, c);
        } else if (c == u' ' && f == 0 && !digitSeen) {
            numeric += c;
        } else {
            suffix = TrimTextRight(s.mid(i));
            break;
        }
    }
    int width = int(numeric.size());

    // The template counts in a later digit group: find the same group here.
    if (info.N_POS != p && info.N_POS > 1 && !IsBlankText(info.N_START.left(info.N_POS - 1))) {
        // Template "12/А-001" with N_POS 6 counts in group 2. The number "13/А-045" is first split
        // at "13"; the loop then moves on to "045" with prefix "13/А-", width 3 and counter 46.
        int groups = DigitGroups(info.N_START.left(info.N_POS));
        bool inGroup = false;
        for (int i = p - 1 + width; groups > 1 && i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (!IsAsciiDigit(c)) {
                if (inGroup) {
                    inGroup = false;
                    --groups;
                }
                continue;
            }
            if (inGroup) {
                numeric += c;
                ++width;
                if (counting)
                    AddDigit(counter, c);
            } else {
                inGroup = true;
                p = i + 1;
                prefix = s.left(i);
                numeric = c;
                width = 1;
                if (counting) {
                    counter = 0;
                    AddDigit(counter, c);
                }
            }
            suffix = TrimTextRight(s.mid(i + 1));
        }
    }
    keepPos();
    if (counting)
        ++counter;
    return width;
}

QString BuildDocNumber(TReeInfo& info, QString& prefix, int& width, const QString& numeric, const QString& suffix,
                       const QString& digits)
{
    const QChar fill = IsBlankText(prefix) && !numeric.startsWith(u'0') ? u' ' : u'0';
    const QString d = digits.trimmed();
    // Prefix "АБ-", width 3 and digits "1000" become "АБ1000": the length stays while the prefix
    // can give way. Once the prefix is blank or N_POS is 1, the number grows instead.
    while (d.size() > width && !IsBlankText(prefix) && info.N_POS > 1) {
        --info.N_POS;
        ++width;
        prefix = prefix.left(info.N_POS - 1);
    }
    QString result = prefix + PadTextLeft(d, std::max(int(d.size()), width), fill) + suffix;
    if (info.MaxNumberLength > 1)
        result = TrimTextRight(result.left(info.MaxNumberLength));
    return result;
}

QString ApplyNumericPart(TReeInfo& info, const QString& digits)
{
    if (info.MaxNumberLength == 0)
        LoadNumberingCounter(info, TNullDate());
    QString prefix, suffix, numeric;
    qint64 counter = 0;
    int width = SplitDocNumber(info, prefix, suffix, numeric, counter);
    return BuildDocNumber(info, prefix, width, numeric, suffix, digits);
}

QString ApplyNumericPart(int* docType, const QString& digits)
{
    TReeInfo info;
    if (!docType || !ReadDocType(*docType, 1, info))
        return QString();
    return ApplyNumericPart(info, digits);
}
