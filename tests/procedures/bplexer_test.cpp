/*
 * Checks how procedure source is cut into tokens, and the global tables that decide what a word
 * is. Lex runs TokenizeLines and turns the list, or the error raised, into one string, so a case
 * is a plain comparison of texts. The fixture has to register its function and classes before any
 * line is read, because a word gets its code by lookup at that moment. The last tests call
 * Tokenize directly and query the key word and constant tables on their own.
 */
#include "procedures/BPGlobals.h"
#include "procedures/BPLexer.h"

#include "common/Guards.h"

#include <gtest/gtest.h>

namespace {
// Tokens as "code:value@line", values of numbers tagged with their kind.
QString Show(const LexList& list)
{
    QStringList parts;
    for (int i = 0; i < list.Count(); ++i) {
        const LexElem& t = *list[i];
        QString value;
        // The prefix tells apart numbers that print alike: 1000 as an integer would be "i1000",
        // while "1e3" gives "d1000". Doubles print with six significant digits, so 9999999999,
        // read as a double, shows as 1e+10. Tokens without a value show nothing after the colon.
        if (t.Value.IsInt())
            value = u"i"_qs + t.Value.AsString();
        else if (t.Value.IsDouble())
            value = u"d"_qs + QString::number(t.Value.AsDouble());
        else if (t.Value.IsAssigned())
            value = t.Value.AsString();
        parts << QStringLiteral("%1:%2@%3").arg(t.Code).arg(value).arg(t.Line);
    }
    return parts.join(u' ');
}

// An error becomes "message @line", and the tokens read before it are dropped.
QString Lex(const QStringList& lines)
{
    LexList list;
    try {
        TokenizeLines(lines, list);
    } catch (const FuncError& e) {
        return e.Message() + u" @"_qs + QString::number(e.Line());
    }
    return Show(list);
}

// Only its presence in the table matters; the tests never run it.
class Dummy : public TFunction {
public:
    Dummy() : TFunction(QString(), -1) {}
};

class DummyClass : public TClsHandle {
public:
    DummyClass() : TClsHandle(QString()) {}
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new TClsObject); }
};

// Registers a global function and classes for one test, as the built-in
// library does at start-up, and removes them afterwards.
class Lexer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a class the method is a global function, so its name is read with code 4; names
        // added by AddClass can get code 7.
        AddMethod(nullptr, u"MsgBox"_qs, new Dummy);
        AddMethod(nullptr, u"Сообщение"_qs, new Dummy);
        AddClass(u"ListBox"_qs, new DummyClass);
        AddClass(u"M"_qs, new DummyClass);
        AddClass(u"Период"_qs, new DummyClass);
    }
    void TearDown() override
    {
        // The tables are shared by the whole process, so names left behind would change how later
        // tests read the same words.
        TBPGlobalTables& t = BPGlobalTables();
        t.Functions.Remove(u"MsgBox"_qs);
        t.Functions.Remove(u"Сообщение"_qs);
        for (const char16_t* name : {u"ListBox", u"M", u"Период"})
            t.Classes.Remove(QString::fromUtf16(name));
    }
    // Set to a comma for each test while the sources write "1.5": numeric constants must be read
    // with a point whatever the separator in force.
    TLocal_DecimalSeparator comma{u','};
};
}  // namespace

TEST_F(Lexer, TokensOfLines)
{
    // Some results are easy to misjudge. "M" is a registered class and still comes out as a plain
    // name (3). Only a small "e" starts an exponent, so "1E5" is the integer 1 and the name "E5".
    // The minus of "-5" is a token of its own. A string may run over lines: it keeps the line
    // where it began, and the end of line after it carries the line where it closed.
    struct Case {
        QStringList lines;
        QString expected;
    } cases[] = {
        {{u"FOR For for Для"_qs}, u"8:FOR@1 8:For@1 8:for@1 3:Для@1 0:@1"_qs},
        {{u"x.y@z _a @Arg _for"_qs}, u"3:x.y@z@1 3:_a@1 3:@Arg@1 3:_for@1 0:@1"_qs},
        {{u"M m M.x m.X"_qs}, u"3:M@1 3:m@1 3:M.x@1 3:m.X@1 0:@1"_qs},
        {{u"listbox msgbox СООБЩЕНИЕ период"_qs}, u"7:listbox@1 4:msgbox@1 4:СООБЩЕНИЕ@1 7:период@1 0:@1"_qs},
        {{u"12 1.5 1e3 .5 2e-1 9999999999"_qs}, u"2:i12@1 2:d1.5@1 2:d1000@1 2:d0.5@1 2:d0.2@1 2:d1e+10@1 0:@1"_qs},
        {{u"1E5"_qs}, u"2:i1@1 3:E5@1 0:@1"_qs},
        {{u"-5"_qs}, u"41:@1 2:i5@1 0:@1"_qs},
        {{u"s = \"a\"\"b\" + \"\""_qs}, u"3:s@1 36:@1 30:a\"b@1 40:@1 30:@1 0:@1"_qs},
        {{u"s = \"first"_qs, u"second\""_qs, u"t"_qs}, u"3:s@1 36:@1 30:first\nsecond@1 0:@2 3:t@3 0:@3"_qs},
        {{u"x = 1 ' a note"_qs, u"y"_qs}, u"3:x@1 36:@1 2:i1@1 0:@1 3:y@2 0:@2"_qs},
        {{u"'only a note"_qs}, u"0:@1"_qs},
        {{u"  \t\r"_qs}, u"0:@1"_qs},
        {{u""_qs, u""_qs}, u"0:@1 0:@2"_qs},
        {{u", ; ( ) + - * / % ^ & = < <= <> > >= |"_qs},
         u"28:@1 29:@1 31:@1 32:@1 40:@1 41:@1 42:@1 43:@1 44:@1 45:@1 47:@1 36:@1 34:@1 35:@1 37:@1 38:@1 "
         "39:@1 48:@1 0:@1"_qs},
        {{u"a<>b<c>=d"_qs}, u"3:a@1 37:@1 3:b@1 34:@1 3:c@1 39:@1 3:d@1 0:@1"_qs},
        {{u"And & OR | not XOR exist"_qs}, u"47:And@1 47:@1 48:OR@1 48:@1 46:not@1 49:XOR@1 50:exist@1 0:@1"_qs},
        {{u"1.2.3"_qs}, u"Неправильная числовая константа @1"_qs},
        {{u"x"_qs, u"s = \"open"_qs}, u"Ошибка в символьной константе @2"_qs},
        {{u"a = [1"_qs, u"]"_qs}, u"Не найден символ ']' @1"_qs},
        {{u"a[b[1]]"_qs}, u"Не найден символ ']' @1"_qs},
        {{u"a"_qs, u"b"_qs, u"x = 1 : y = 2"_qs}, u"Синтаксическая ошибка @3"_qs},
        {{u"Ёлка"_qs}, u"Синтаксическая ошибка @1"_qs},
        {{u"a!"_qs}, u"Синтаксическая ошибка @1"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lex(c.lines), c.expected) << c.lines.join(u'|').toStdString();
}

TEST_F(Lexer, BracketsKeepTheirTextAndInnerTokens)
{
    LexList list;
    TokenizeLines({u"d = [01.02.2005]"_qs, u"a[i + 1] = b[i ]"_qs, u"c[]"_qs}, list);
    // Ends of line count as tokens: the three lines give 4, 6 and 3, which fixes the indexes 2, 5,
    // 8 and 11 used below.
    ASSERT_EQ(list.Count(), 13);
    const LexElem& date = *list[2];
    EXPECT_EQ(date.Code, lexBracket);
    EXPECT_EQ(date.Value.AsString(), u"01.02.2005"_qs);
    // A date stays as text with no inner list at all, unlike "c[]" below, which has a list with
    // nothing in it.
    EXPECT_EQ(date.Inner, nullptr);

    const LexElem& index = *list[5];
    EXPECT_EQ(index.Code, lexBracket);
    EXPECT_EQ(index.Line, 2);
    ASSERT_NE(index.Inner, nullptr);
    EXPECT_EQ(Show(*index.Inner), u"3:i@2 40:@2 2:i1@2"_qs);

    const LexElem& blankEnd = *list[8];
    ASSERT_NE(blankEnd.Inner, nullptr);
    // The blank before the closing bracket leaves a token 51 at the end; "a[i + 1]", with no blank
    // there, has none.
    EXPECT_EQ(Show(*blankEnd.Inner), u"3:i@2 51:@2"_qs);

    const LexElem& empty = *list[11];
    EXPECT_EQ(empty.Code, lexBracket);
    ASSERT_NE(empty.Inner, nullptr);
    EXPECT_EQ(empty.Inner->Count(), 0);
}

TEST_F(Lexer, LinksNameTheRegisteredMembers)
{
    LexList list;
    TokenizeLines({u"MsgBox ListBox"_qs}, list);
    // The token must point at the very object in the table, and the lookup finds it in another
    // case.
    EXPECT_EQ(list[0]->Function(), BPGlobalTables().Functions.Get(u"msgbox"_qs));
    EXPECT_EQ(list[1]->ClassHandle(), BPGlobalTables().Classes.Get(u"listbox"_qs));
}

TEST_F(Lexer, OneTokenAtATime)
{
    const QString text = u"  x\n"_qs;
    // Positions count from 1. The name is the third character, so reading it leaves 4; the line
    // break moves to 5, just past the end, and further calls stay there.
    int position = 1;
    std::unique_ptr<LexElem> t(Tokenize(text, position, 9));
    EXPECT_EQ(t->Code, lexName);
    EXPECT_EQ(t->Line, 9);
    EXPECT_EQ(position, 4);
    t.reset(Tokenize(text, position, 9));
    EXPECT_EQ(t->Code, lexEndOfLine);
    EXPECT_EQ(position, 5);
    t.reset(Tokenize(text, position, 9));
    EXPECT_EQ(t->Code, lexEndOfText);
    EXPECT_EQ(position, 5);
}

TEST(KeyWords, EveryWordInAnyCase)
{
    const TKeyWordList& words = BPGlobalTables().KeyWords;
    // The words below use codes 8 to 26 and 46 to 50, 19 and 5, which makes 24.
    EXPECT_EQ(words.Count(), 24);
    // Code 0 means not a key word. The whole word has to match, so "wending" and "forx" get 0
    // although they begin with one.
    struct Case {
        const char* word;
        int code;
    } cases[] = {
        {"wend", 14}, {"WEND", 14},    {"Wend", 14},    {"wEnD", 14},   {"wending", 0}, {"forx", 0},
        {"and", 47},  {"or", 48},      {"xor", 49},     {"not", 46},    {"exist", 50},  {"use", 26},
        {"to", 9},    {"downto", 10},  {"step", 11},    {"next", 12},   {"while", 13},  {"do", 15},
        {"loop", 16}, {"until", 17},   {"if", 18},      {"then", 19},   {"else", 20},   {"end", 21},
        {"select", 22}, {"case", 23},  {"is", 24},      {"default", 25}, {"for", 8},    {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words.Lookup(QString::fromLatin1(c.word)), c.code) << c.word;
}

TEST(KeyWords, ConstantListHoldsPlainReferences)
{
    TBPConstList& consts = BPGlobalTables().Consts;
    // Changes are measured against this count, as the shared list may already hold constants.
    // Looking up an unknown name must not add one.
    const quint16 before = consts.Count();
    EXPECT_EQ(consts.Lookup(u"нет такой"_qs).Get(), nullptr);
    EXPECT_EQ(consts.Count(), before);
    // The constant lives on the stack and the list only refers to it, so it has to be removed
    // before the test ends.
    TConst storage(xVar(5));
    consts.Insert(u"Набор1"_qs, T_Ref<TConst>(&storage));
    EXPECT_EQ(consts.Lookup(u"НАБОР1"_qs).Get(), &storage);
    consts.Remove(u"набор1"_qs);
    EXPECT_EQ(storage.Value.AsInt(), 5);  // removing leaves the value to its owner
    EXPECT_EQ(consts.Count(), before);
}
