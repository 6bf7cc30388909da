// The tokeniser of TEvaluate: cuts the formula into operators, numbers,
// quoted texts, date constants in square brackets and names.
#include "evaluator/Evaluate.h"

#include "common/NullDate.h"
#include "common/TextUtils.h"
#include "evaluator/EvalNumbers.h"

namespace {
// ReadName and ScanName both hold names to this length, and a dot counts towards it. A name of
// exactly 32 characters passes; in ReadName one more character belonging to the name raises 1089.
constexpr int MaxNameLength = 32;

// The characters that may follow a number, a closing quote or a date
// constant directly.
bool IsOperatorChar(QChar c)
{
    return QStringView(u"!#%&()*+,-/<=>[]|").contains(c);
}

// White space as the C library's isspace sees it.
bool IsWhiteSpace(QChar c)
{
    return c == u' ' || (c.unicode() >= 9 && c.unicode() <= 13);
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Stricter than the test behind a number: a carriage return, vertical tab or form feed after the
// closing quote does not end the text, although IsWhiteSpace accepts them.
bool EndsText(QChar c, bool atEnd)
{
    return atEnd || IsOperatorChar(c) || c == u' ' || c == u'\t' || c == u'\n';
}
}  // namespace

bool TEvaluate::IsNameStart(QChar c) const
{
    return IsCp1251Letter(c) || c == u'?' || c == u'@' || c == u'_';
}

bool TEvaluate::IsNameChar(QChar c) const
{
    return IsNameStart(c) || IsAsciiDigit(c);
}

// m_pos is 1-based. On success it is left on the first character behind the token, where the next
// call resumes.
void TEvaluate::NextToken(bool bracketMode)
{
    // Taken before the blanks are skipped, so it marks where the previous token stopped and not
    // where the new one begins.
    m_tokenEnd = m_pos;
    const int len = int(m_text.size());
    // Outside the text this yields a null character, which equals none of the operators, so the
    // lookahead in the cases below needs no length check of its own.
    auto at = [&](int p) { return p >= 1 && p <= len ? m_text[p - 1] : QChar(); };
    while (m_pos <= len && (at(m_pos) == u' ' || at(m_pos) == u'\t'))
        ++m_pos;
    // A line feed ends the formula just as the end of the text does. m_pos stays on it, so a
    // further call gives tkEnd again.
    if (m_pos > len || at(m_pos) == u'\n') {
        m_token = tkEnd;
        return;
    }
    const QChar c = at(m_pos);
    switch (c.unicode()) {
    case u'!':
        ++m_pos;
        m_token = at(m_pos) == u'=' ? (++m_pos, tkNotEqual) : int('!');
        return;
    case u'<':
        ++m_pos;
        if (at(m_pos) == u'=') {
            ++m_pos;
            m_token = tkLessEq;
        } else if (at(m_pos) == u'>') {
            ++m_pos;
            m_token = tkNotEqual;
        } else {
            m_token = '<';
        }
        return;
    case u'>':
        ++m_pos;
        m_token = at(m_pos) == u'=' ? (++m_pos, tkGreaterEq) : int('>');
        return;
    case u'"':
    case u'\'':
        ReadText();
        return;
    // Outside bracket mode the character right behind "[" decides: a name start gives a bracketed
    // name, anything else, even a blank, goes to the date reader.
    case u'[':
        if (bracketMode) {
            m_token = tkBracket;
            ++m_pos;
        } else if (!IsNameStart(at(m_pos + 1))) {
            ReadDateConst();
        } else {
            ReadName();
        }
        return;
    default:
        break;
    }
    // These tokens are represented by their own character code. "]" is not among them, so a stray
    // one ends in error 1011.
    if (QStringView(u"#%&()*+,-/=|").contains(c)) {
        m_token = c.unicode();
        ++m_pos;
    } else if (IsAsciiDigit(c)) {
        ReadNumber();
    } else if (IsNameStart(c)) {
        ReadName();
    } else {
        Fail(1011);
    }
}

void TEvaluate::ReadNumber()
{
    const int len = int(m_text.size());
    double value = 0;
    // ReadDecimalNumber takes a 0-based start, hence the -1, and its result is the number of
    // characters to step over.
    const int span = ReadDecimalNumber(m_text, m_pos - 1, false, value);
    m_pos += span;
    m_tokenValue = Number_Value(value);
    m_tokenValue.SetPosition(m_pos);
    m_token = tkNumber;
    // "12+" and "12 " pass, "12x" raises 1012. A number that ends the text needs no follower.
    if (m_pos <= len) {
        const QChar next = m_text[m_pos - 1];
        if (!IsOperatorChar(next) && !IsWhiteSpace(next))
            Fail(1012);
    }
}

// Inner quote pairs stay in the value. For "a"b"c" the quote at 3 is followed by b, so the pair 3
// to 5 is skipped and the search goes on at 6; the quote at 7 ends the text and the value is
// a"b"c. The loop relies on Fail not returning.
void TEvaluate::ReadText()
{
    const int len = int(m_text.size());
    const QChar quote = m_text[m_pos - 1];
    const int open = m_pos;
    int from = open + 1;
    for (;;) {
        const int close = int(m_text.indexOf(quote, from - 1)) + 1;
        if (close == 0) {
            m_pos = len + 1;
            Fail(1036);
        }
        // close is 1-based, so m_text[close] is the character behind the quote.
        if (EndsText(close < len ? m_text[close] : QChar(), close >= len)) {
            m_tokenValue = Number_Value(m_text.mid(open, close - open - 1));
            m_pos = close + 1;
            m_tokenValue.SetPosition(m_pos);
            m_token = tkText;
            return;
        }
        // A quote followed by anything else opens an inner pair; the quote
        // that closes it never ends the text.
        const int pairEnd = int(m_text.indexOf(quote, close)) + 1;
        if (pairEnd == 0) {
            m_pos = len + 1;
            Fail(1035);
        }
        from = pairEnd + 1;
    }
}

void TEvaluate::ReadDateConst()
{
    ++m_pos;  // past "["
    int consumed = 0;
    TNullDate date;
    try {
        date = ParseNullDate(m_text.mid(m_pos - 1), true, &consumed, IsOperatorChar);
    } catch (const ENullDateParse& e) {
        Fail(e.Code() == 1 ? 1040 : 1041);
    }
    // Must come before the step below, which would move m_pos backwards for a count of 0.
    if (consumed <= 0)  // nothing but blanks behind "["
        Fail(1040);
    m_pos += consumed - 1;
    m_tokenValue = Number_Value(date);
    m_tokenValue.SetPosition(m_pos);
    m_token = tkDate;
}

// Between brackets every character up to "]" is taken, blanks and operators included; a bare name
// stops at the first character that cannot belong to it. The length limit and the ban on a final
// dot hold for both.
void TEvaluate::ReadName()
{
    const int len = int(m_text.size());
    const bool bracketed = m_text[m_pos - 1] == u'[';
    if (bracketed)
        ++m_pos;
    else if (!IsNameStart(m_text[m_pos - 1]))
        Fail(1011);
    m_nameStart = m_pos;
    QString name;
    bool dot = false;
    while (m_pos <= len) {
        const QChar c = m_text[m_pos - 1];
        if (bracketed) {
            if (c == u']')
                break;
        } else if (c == u'.') {
            // A second dot ends the name: "a.b.c" gives "a.b", and the next token then fails on
            // the dot.
            if (dot || !(m_flags & efDotInNames))
                break;
            dot = true;
        } else if (!IsNameChar(c)) {
            break;
        }
        if (name.size() == MaxNameLength) {
            SetName(name);
            Fail(1089);
        }
        name += c;
        ++m_pos;
    }
    SetName(name);
    if (name.endsWith(u'.'))
        Fail(1011);
    const QChar after = m_pos <= len ? m_text[m_pos - 1] : QChar();
    if (bracketed) {
        if (after != u']')
            Fail(1011);
        ++m_pos;
        // m_nameStart and m_nameEnd enclose the name without its brackets: "[ab]" at position 1
        // gives 2 and 3, a bare "ab" gives 1 and 2.
        m_nameEnd = m_pos - 2;
    } else {
        if (after == u']')
            Fail(1011);
        m_nameEnd = m_pos - 1;
    }
    m_token = tkName;
}

// On failure index receives the 1-based position of the first unfit character: 3 for "ab+", 33 for
// a name that is too long, and one behind the text for a final dot, so 4 for "ab.". On success
// index is left untouched. Brackets are not accepted here.
bool TEvaluate::ScanName(const QString& text, int& index) const
{
    const int len = int(text.size());
    if (len == 0 || !IsNameStart(text[0])) {
        index = 1;
        return false;
    }
    bool dot = false;
    int i = 0;
    for (; i < len && i < MaxNameLength; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (dot || !(m_flags & efDotInNames))
                break;
            dot = true;
        } else if (!IsNameChar(c)) {
            break;
        }
    }
    if (i == len && !text.endsWith(u'.'))
        return true;
    index = i + 1;
    return false;
}

// Looser than ScanName in dots and length, which are not limited, but "?" and "@" are refused.
// Anything in brackets passes unread, even "[]".
bool IsValidName(const QString& text)
{
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']'))
        return true;
    if (text.isEmpty() || !(IsCp1251Letter(text[0]) || text[0] == u'_'))
        return false;
    for (QChar c : text) {
        if (!(IsCp1251Letter(c) || IsAsciiDigit(c) || c == u'_' || c == u'.'))
            return false;
    }
    return true;
}
