/*
 * Turns procedure text into tokens. TokenizeLines joins the lines into one text and calls Tokenize
 * until the text is used up; Tokenize skips blanks, picks a reader by the first character and
 * moves the caller's 1-based position past what was read. The readers work on 0-based indexes and
 * fill the token's code, value and link. Words are looked up in the global tables, so those must
 * be filled before a text is tokenised. Bad input is thrown as an error that carries the line.
 */
#include "procedures/BPLexer.h"

#include "common/Guards.h"
#include "procedures/BPGlobals.h"

namespace {
// Character classes of code page 1251 texts, independent of the locale.
bool IsLexBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f' || u == u'\r' || u == u'\n';
}

bool IsLatin(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// А to я; Ё and ё are no letters here.
bool IsHighLetter(QChar c)
{
    return c.unicode() >= 0x410 && c.unicode() <= 0x44F;
}

// The point belongs to a word, so "A.B" comes out as one token and the interpreter gets the whole
// path as its spelling. A digit or a point continues a word but cannot begin one: Tokenize sends
// both to ReadNumber.
bool IsWordChar(QChar c)
{
    return IsLatin(c) || IsHighLetter(c) || IsDigit(c) || c == u'_' || c == u'@' || c == u'.';
}

// Text and 0-based index; a position past the end reads as character 0.
QChar At(const QString& text, int index)
{
    // Only the upper bound is checked, so the index must not be negative.
    return index < text.size() ? text[index] : QChar();
}

LexElem* NewElem(quint8 code, int line)
{
    auto* elem = new LexElem;
    elem->Code = code;
    elem->Line = line;
    return elem;
}

// Tries keyword, function and class in that order and falls back to a plain name, so a function
// hides a class of the same spelling. The latin flag tells only of the word's first character; a
// word that begins with a Cyrillic letter, "_" or "@" is never looked up as a keyword.
void ReadWord(LexElem& elem, const QString& word, bool latin)
{
    const TBPGlobalTables& tables = BPGlobalTables();
    elem.Value.AssignText(word);
    if (latin) {
        // Lookup answers 0 for a word that is no keyword, which is why no keyword may have code 0.
        if (const int code = tables.KeyWords.Lookup(word)) {
            elem.Code = quint8(code);
            return;
        }
    }
    if (TFunction* function = tables.Functions.Get(word)) {
        elem.Code = lexFunction;
        elem.Link = function;
        return;
    }
    // The class "M" is the program's own object: its name is read as a name.
    if (TClsHandle* handle = tables.Classes.Get(word); handle && !(latin && word.toUpper() == QLatin1String("M"))) {
        elem.Code = lexClass;
        elem.Link = handle;
        return;
    }
    elem.Code = lexName;
}

// Digits, ".", "e" and a sign right after the "e"; an integer when it reads
// as one, else a number with the point as decimal separator.
void ReadNumber(LexElem& elem, const QString& text, int& i, int line)
{
    const int start = i;
    while (i < text.size()) {
        const QChar c = text[i];
        // The run is cut by character only and left to the conversions to judge. From "1.5e-3+2"
        // it takes "1.5e-3": the minus follows an "e", the plus follows a digit and ends the run.
        if (IsDigit(c) || c == u'.' || c == u'e')
            ++i;
        else if ((c == u'+' || c == u'-') && i > start && text[i - 1] == u'e')
            ++i;
        else
            break;
    }
    const QString run = text.mid(start, i - start);
    int intValue = 0;
    if (TryStrToInt(run, intValue)) {
        elem.Value.AssignInt(intValue);
        return;
    }
    double value = 0;
    bool ok;
    {
        // The point is the separator only inside this block, so the setting does not reach the
        // error path or later conversions.
        TLocal_DecimalSeparator point(u'.');
        ok = TryStrToFloat(run, value);
    }
    if (!ok)
        throw FuncDigitConstError(line);
    elem.Value.AssignDouble(value);
}

// Enters with i on the opening quote and leaves it after the closing one. Line feeds are taken
// like other characters, so a string may run over several lines while its token keeps the line it
// began on.
void ReadString(LexElem& elem, const QString& text, int& i, int line)
{
    QString value;
    ++i;
    for (;;) {
        if (i >= text.size())
            throw FuncStrConstError(line);
        const QChar c = text[i++];
        if (c == u'"') {
            // A doubled quote stands for one: "a""b" gives a"b. At answers character 0 past the
            // end, so a closing quote may be the last character of the text.
            if (At(text, i) != u'"')
                break;
            ++i;
        }
        value += c;
    }
    elem.Value.AssignText(value);
}

void ReadBracket(LexElem& elem, const QString& text, int& i, int line)
{
    const int start = i + 1;
    int end = start;
    while (end < text.size() && text[end] != u']') {
        // A bracket must close on its own line and cannot hold another "[". Either character stops
        // the scan and the check below then raises. It also means the inner Tokenize calls meet no
        // further bracket.
        if (text[end] == u'\n' || text[end] == u'[')
            break;
        ++end;
    }
    if (end >= text.size() || text[end] != u']')
        throw FuncError(QStringLiteral("Не найден символ ']'"), line);
    const QString inner = text.mid(start, end - start);
    i = end + 1;
    elem.Value.AssignText(inner);
    // The inner tokens serve array indexes; a text that does not tokenise
    // (a date constant, say) is used by its value alone.
    auto list = std::make_unique<LexList>(true);
    try {
        int position = 1;
        while (position <= inner.size())
            list->Add(Tokenize(inner, position, line));
    } catch (const FuncError&) {
        return;
    }
    elem.Inner = std::move(list);
}

// A second character of 0 marks an operator of one character.
struct TOperator {
    char16_t first;
    char16_t second;
    quint8 code;
};

// Pairs before the single characters that begin them.
constexpr TOperator kOperators[] = {
    {u'<', u'=', lexLessOrEqual}, {u'<', u'>', lexNotEqual}, {u'>', u'=', lexGreaterOrEqual},
    {u',', 0, lexComma},          {u';', 0, lexSemicolon},   {u'(', 0, lexOpenParen},
    {u')', 0, lexCloseParen},     {u'+', 0, lexPlus},        {u'-', 0, lexMinus},
    {u'*', 0, lexTimes},          {u'/', 0, lexDivide},      {u'%', 0, lexRemainder},
    {u'^', 0, lexPower},          {u'&', 0, lexAnd},         {u'=', 0, lexEqual},
    {u'<', 0, lexLess},           {u'>', 0, lexGreater},     {u'|', 0, lexOr},
};
}  // namespace

// The caller gets a raw pointer and must take ownership. The unique_ptr frees the token when a
// reader throws, and position is then unchanged, since it is written only at the end. For "A<=5"
// and position 2, i goes from 1 to 3 and position becomes 4.
LexElem* Tokenize(const QString& text, int& position, int line)
{
    int i = position - 1;
    // The line feed counts as a blank but is not skipped here, because it is a token of its own.
    while (i < text.size() && text[i] != u'\n' && IsLexBlank(text[i]))
        ++i;
    std::unique_ptr<LexElem> elem(NewElem(lexEndOfLine, line));
    if (i >= text.size()) {
        elem->Code = lexEndOfText;
        position = i + 1;
        return elem.release();
    }
    const QChar c = text[i];
    if (c == u'\n') {
        ++i;
    } else if (IsLatin(c) || IsHighLetter(c) || c == u'_' || c == u'@') {
        const int start = i;
        while (i < text.size() && IsWordChar(text[i]))
            ++i;
        ReadWord(*elem, text.mid(start, i - start), IsLatin(c));
    } else if (IsDigit(c) || c == u'.') {
        elem->Code = lexNumber;
        ReadNumber(*elem, text, i, line);
    } else if (c == u'"') {
        elem->Code = lexString;
        ReadString(*elem, text, i, line);
    } else if (c == u'\'') {
        // A comment runs through its line feed, so the two together give a single lexEndOfLine,
        // the code the token was made with.
        const int lf = int(text.indexOf(u'\n', i));
        i = lf < 0 ? int(text.size()) : lf + 1;
    } else if (c == u'[') {
        elem->Code = lexBracket;
        ReadBracket(*elem, text, i, line);
    } else {
        const TOperator* found = nullptr;
        for (const TOperator& op : kOperators) {
            // The first match wins. A "<" at the very end of the text matches no pair, as At
            // answers character 0, and so becomes lexLess.
            if (op.first == c && (!op.second || At(text, i + 1) == op.second)) {
                found = &op;
                break;
            }
        }
        if (!found)
            throw FuncSyntaxError(line);
        elem->Code = found->code;
        i += found->second ? 2 : 1;
    }
    position = i + 1;
    return elem.release();
}

void TokenizeLines(const QStringList& lines, LexList& list)
{
    QString text;
    QList<int> starts;  // 1-based position of each line's first character
    for (const QString& line : lines) {
        starts.append(int(text.size()) + 1);
        text += line;
        text += u'\n';
    }
    starts.append(INT_MAX);
    int position = 1;
    int line = 1;
    while (position <= text.size()) {
        // starts is 0-based, so starts[line] is where the next line begins. The lines "A=1" and
        // "B" give starts 1, 5 and INT_MAX; position 5 moves line to 2, and the last entry stops
        // the loop without a bounds check.
        while (position >= starts[line])
            ++line;
        list.Add(Tokenize(text, position, line));
    }
}
