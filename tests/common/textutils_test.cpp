/*
 * Checks the text, value-type, code-page, blob and SQL-comment helpers against tables of inputs
 * and expected results. Rows that call different functions hold a lambda and go through CheckTexts
 * or CheckInts; rows that feed one function with different arguments are plain local structs
 * walked by a loop. The checks are mostly EXPECT_ macros that print a label or the input, so a
 * wrong result in one row does not hide the rows after it. The tests share no fixture and can run
 * in any order; BlobsAndVariants changes the shared decimal separator and puts it back before it
 * ends.
 */
#include "common/TextUtils.h"

#include "common/SysUtils.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <climits>
#include <functional>

namespace {

// The call is stored, not its result, so the tested function runs only when CheckTexts reaches the
// row. Lambdas that capture by reference are fine here because the table is used up before the
// test's locals go away.
struct TTextCase {
    const char* what;
    std::function<QString()> call;
    QString expected;
};

// An exception from a call leaves the loop and skips the remaining rows, so calls that are
// expected to throw are tested in loops of their own with a try block.
void CheckTexts(const std::vector<TTextCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

// The same deferred row for whole-number results: positions, counts and the sign of a comparison.
struct TIntCase {
    const char* what;
    std::function<int()> call;
    int expected;
};

void CheckInts(const std::vector<TIntCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

}  // namespace

// Blank means made up only of characters with codes 0 to 32. The rows pin both edges: 0, 31 and 32
// are blank, 33 is not. Code 160 is not blank either, although QChar::isSpace accepts it, so an
// implementation built on QString::trimmed would fail that row.
TEST(TextUtils, BlankTextsAndEmptyValues)
{
    struct {
        QString text;
        bool blank;
    } texts[] = {
        {QString(), true},
        {QStringLiteral(""), true},
        {QStringLiteral(" \t\r\n"), true},
        {QString(QChar(0)) + QChar(31) + QChar(32), true},
        {QStringLiteral("я"), false},
        {QString(QChar(0xA0)), false},  // code 160 of code page 1251
        {QStringLiteral("  x  "), false},
        {QString(QChar(33)), false},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(IsEmptyValue(t.text), t.blank) << t.text.toStdString();
        // The variant form must agree with the text form when the variant holds text.
        EXPECT_EQ(IsEmptyValue(QVariant(t.text)), t.blank) << t.text.toStdString();
    }

    EXPECT_TRUE(IsEmptyValue(QVariant()));
    EXPECT_TRUE(IsEmptyValue(QVariant(QMetaType::fromType<int>())));  // a database NULL
    // A variant is empty when it holds no value, so a stored zero is not empty. The plain number
    // forms below treat zero itself as empty.
    EXPECT_FALSE(IsEmptyValue(QVariant(0)));
    EXPECT_FALSE(IsEmptyValue(QVariant(0.0)));
    EXPECT_TRUE(IsEmptyValue(0.0));
    EXPECT_TRUE(IsEmptyValue(-0.0));
    // The comparison with zero is exact: a tiny number is still a value, while -0.0 equals 0.0 and
    // is empty.
    EXPECT_FALSE(IsEmptyValue(1e-300));
    EXPECT_TRUE(IsEmptyValue(0));
    EXPECT_FALSE(IsEmptyValue(-1));
    EXPECT_TRUE(IsEmptyValue(TBlobValue()));
    EXPECT_TRUE(IsEmptyValue(""));
}

// Positions count from 1, and a negative start counts back from the end: in "abcdef", -2 is
// position 5, so SubText(t, -2, 5) gives "ef" with the count clipped. A start of 0 gives nothing.
// A start before the beginning moves to the first character and keeps its whole count, so (-10, 3)
// gives "abc".
TEST(TextUtils, CuttingFollowsThePartRule)
{
    const QString t = QStringLiteral("abcdef");
    // The INT_MIN and INT_MAX rows guard the arithmetic: adding start and count, or negating the
    // start, in plain int would overflow.
    CheckTexts({
        {"Left 3", [&] { return LeftText(t, 3); }, "abc"},
        {"Left past end", [&] { return LeftText(t, 100); }, t},
        {"Left negative", [&] { return LeftText(t, -1); }, ""},
        {"Right 2", [&] { return RightText(t, 2); }, "ef"},
        {"Right past length", [&] { return RightText(t, 10); }, t},
        {"Right 0", [&] { return RightText(t, 0); }, ""},
        {"Right negative", [&] { return RightText(t, -3); }, ""},
        {"Sub 2,3", [&] { return SubText(t, 2, 3); }, "bcd"},
        {"Sub -2,5", [&] { return SubText(t, -2, 5); }, "ef"},
        {"Sub -1,1", [&] { return SubText(t, -1, 1); }, "f"},
        {"Sub from 0", [&] { return SubText(t, 0, 3); }, ""},
        {"Sub before start keeps count", [&] { return SubText(t, -10, 3); }, "abc"},
        {"Sub past end", [&] { return SubText(t, 7, 1); }, ""},
        {"Sub negative count", [&] { return SubText(t, 2, -1); }, ""},
        {"Sub extreme start", [&] { return SubText(t, INT_MIN, INT_MAX); }, t},
        {"Sub extreme both", [&] { return SubText(t, INT_MAX, INT_MAX); }, ""},
        {"From 3", [&] { return SubTextFrom(t, 3); }, "cdef"},
        {"From -2", [&] { return SubTextFrom(t, -2); }, "ef"},
        {"From -10", [&] { return SubTextFrom(t, -10); }, t},
        {"From 0", [&] { return SubTextFrom(t, 0); }, ""},
        {"From past end", [&] { return SubTextFrom(t, 7); }, ""},
        {"From INT_MIN", [&] { return SubTextFrom(t, INT_MIN); }, t},
        {"Sub of empty", [] { return SubText(QString(), 1, 5); }, ""},
    });
    EXPECT_EQ(TextLength(t), 6);
    // Length is in characters, not bytes: these four letters take eight bytes in UTF-8.
    EXPECT_EQ(TextLength(QStringLiteral("Щука")), 4);
}

// Padding yields exactly the asked width, so it also cuts. PadTextRight keeps the beginning and
// PadTextLeft the end: width 3 turns "abcdef" into "abc" and "def". A zero or negative width gives
// the empty text.
TEST(TextUtils, PaddingTrimmingAndCase)
{
    const QString t = QStringLiteral("abcdef");
    // Trimming follows the same rule as blank texts: \x01 goes, code 160 stays. ReplicateChar
    // given a number reads it as a code page 1251 code, so 0xC0 must give the Cyrillic А, not the
    // Latin À that has this code in Unicode.
    CheckTexts({
        {"PadRight cuts end", [&] { return PadTextRight(t, 3); }, "abc"},
        {"PadLeft cuts beginning", [&] { return PadTextLeft(t, 3); }, "def"},
        {"PadLeft zeros", [] { return PadTextLeft("7", 3, u'0'); }, "007"},
        {"PadRight fill", [] { return PadTextRight("ab", 4, u'.'); }, "ab.."},
        {"PadRight width 0", [&] { return PadTextRight(t, 0); }, ""},
        {"PadLeft negative", [&] { return PadTextLeft(t, -5); }, ""},
        {"PadLeft blanks", [] { return PadTextLeft("я", 3); }, "  я"},
        {"Trim", [] { return TrimText(" \tab c\r\n"); }, "ab c"},
        {"TrimLeft", [] { return TrimTextLeft("  ab "); }, "ab "},
        {"TrimRight", [] { return TrimTextRight("  ab \x01"); }, "  ab"},
        {"Trim keeps 160", [] { return TrimText(QString(QChar(0xA0)) + " x"); },
         QString(QChar(0xA0)) + " x"},
        {"Trim all blank", [] { return TrimText(" \t "); }, ""},
        {"Upper Cyrillic", [] { return UpperText("Привет, ёж"); }, "ПРИВЕТ, ЁЖ"},
        {"Lower Cyrillic", [] { return LowerText("ПРИВЕТ Ж"); }, "привет ж"},
        {"Capitalize", [] { return CapitalizeText("пРИВЕТ МИР"); }, "Привет мир"},
        {"Capitalize empty", [] { return CapitalizeText(""); }, ""},
        {"Replicate", [] { return ReplicateText("ab", 3); }, "ababab"},
        {"Replicate negative", [] { return ReplicateText("ab", -1); }, ""},
        {"Repeat", [] { return RepeatText("-", 2); }, "--"},
        {"ReplicateChar", [] { return ReplicateChar(QChar(u'*'), 3); }, "***"},
        {"ReplicateChar code", [] { return ReplicateChar('0', 3); }, "000"},
        {"ReplicateChar 1251 code", [] { return ReplicateChar(0xC0, 2); }, "АА"},
        {"ReplicateChar negative", [] { return ReplicateChar(QChar(u'x'), -2); }, ""},
        {"Space", [] { return SpaceText(3); }, "   "},
        {"Space negative", [] { return SpaceText(-3); }, ""},
    });
}

// Sizes near INT_MAX must end in the library's own Exception. Three characters repeated INT_MAX
// times make 6442450941, which does not fit an int, so a length computed in int would wrap to a
// wrong size.
TEST(TextUtils, OverlongRequestsFailWithMessageNotCrash)
{
    const std::function<QString()> wild[] = {
        [] { return SpaceText(INT_MAX); },
        [] { return ReplicateText("abc", INT_MAX); },
        [] { return ReplicateChar(QChar(u'x'), INT_MAX); },
        [] { return PadTextLeft("x", INT_MAX); },
    };
    for (const auto& call : wild) {
        try {
            // Returning normally is the failure here. An exception of another type, such as
            // std::bad_alloc, passes the handler below and fails the whole test.
            call();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Недостаточно памяти"));
        }
    }
}

// The sought text comes first in the arguments. Positions count from 1, and 0 means not found,
// which is also the answer for an empty sought text.
TEST(TextUtils, SearchingAndCounting)
{
    // PosTextFrom with a negative start searches only that many last characters and answers with
    // the position inside them: -3 on "abcabc" looks at "abc" and gives 1, not 4. CountTextBlocks
    // steps by the length of the sought text, so "abxab" is read as "ab", "xa", "b" and holds one
    // block. In CompareTextCase the letters decide first and case only breaks a tie, small before
    // capital; ё sorts next to е, hence before ж, despite its code.
    CheckInts({
        {"Pos", [] { return PosText("cd", "abcdef"); }, 3},
        {"Pos empty sought", [] { return PosText("", "abc"); }, 0},
        {"Pos absent", [] { return PosText("x", "abc"); }, 0},
        {"Pos case-sensitive", [] { return PosText("B", "abc"); }, 0},
        {"PosFrom positive", [] { return PosTextFrom("a", "abcabc", 2); }, 4},
        {"PosFrom at start", [] { return PosTextFrom("a", "abcabc", 1); }, 1},
        {"PosFrom negative: in tail", [] { return PosTextFrom("a", "abcabc", -3); }, 1},
        {"PosFrom past end", [] { return PosTextFrom("a", "abcabc", 10); }, 0},
        {"PosFrom zero", [] { return PosTextFrom("a", "abcabc", 0); }, 0},
        {"LastPos one char", [] { return LastPosText("a", "abcabc"); }, 4},
        {"LastPos longer", [] { return LastPosText("bc", "abcabc"); }, 5},
        {"LastPos empty", [] { return LastPosText("", "abc"); }, 0},
        {"LastPos longer than text", [] { return LastPosText("abcd", "abc"); }, 0},
        {"Blocks of ;", [] { return CountTextBlocks(";", "a;;b;"); }, 3},
        {"Blocks are aligned", [] { return CountTextBlocks("ab", "abxab"); }, 1},
        {"Blocks aligned match", [] { return CountTextBlocks("ab", "abab"); }, 2},
        {"Blocks empty sought", [] { return CountTextBlocks("", "abc"); }, 0},
        {"Compare no case", [] { return CompareTextNoCase("абв", "АБВ"); }, 0},
        {"Compare less", [] { return CompareTextNoCase("a", "B"); }, -1},
        {"Compare greater", [] { return CompareTextNoCase("Б", "а"); }, 1},
        {"Compare Latin before Cyrillic", [] { return CompareTextNoCase("Zeta", "абв"); }, -1},
        {"Compare yo beside ye", [] { return CompareTextNoCase("ёж", "жук"); }, -1},
        {"Compare case: equal", [] { return CompareTextCase("Склад", "Склад"); }, 0},
        {"Compare case: small first", [] { return CompareTextCase("g.P", "G.P"); }, -1},
        {"Compare case: capital after", [] { return CompareTextCase("Основная", "основная"); }, 1},
        {"Compare case: letters before case", [] { return CompareTextCase("A", "b"); }, -1},
    });
    const QString t = QStringLiteral("abc");
    EXPECT_EQ(CharAt(t, 1), QChar(u'a'));
    EXPECT_EQ(CharAt(t, 3), QChar(u'c'));
    EXPECT_EQ(CharAt(t, 0), QChar(0));
    EXPECT_EQ(CharAt(t, 4), QChar(0));
    // Any position outside 1 to the length gives the zero character. INT_MIN is tried because
    // turning it into an index by subtracting 1 would overflow.
    EXPECT_EQ(CharAt(t, INT_MIN), QChar(0));
}

// Replaced text is not searched again, otherwise replacing "a" by "aa" would never end. Matches
// are taken from the left without overlap, so deleting "aa" from "aaa" leaves one "a".
TEST(TextUtils, ReplacingAndSplitting)
{
    // ReplaceTextAt takes the start, the count and the new text. Start 0 inserts in front and
    // removes nothing, even with a count of 1; a start past the end appends. In the
    // NameBeforeTitle rows the name is four characters shorter than the position of the bracket:
    // in "KLI - [" it stands at 7, which leaves 3, and at 4 or earlier nothing is left.
    CheckTexts({
        {"Replace not rescanned", [] { return ReplaceAllText("aaa", "a", "aa"); }, "aaaaaa"},
        {"Replace empty sought", [] { return ReplaceAllText("abc", "", "x"); }, "abc"},
        {"Replace several", [] { return ReplaceAllText("a-b-c", "-", "+-"); }, "a+-b+-c"},
        {"Delete all", [] { return DeleteAllText("a--b-c", "-"); }, "abc"},
        {"Delete left to right", [] { return DeleteAllText("aaa", "aa"); }, "a"},
        {"At middle", [] { return ReplaceTextAt("abcdef", 2, 3, "X"); }, "aXef"},
        {"At negative", [] { return ReplaceTextAt("abc", -2, -1, "X"); }, "aXc"},
        {"At past end appends", [] { return ReplaceTextAt("abc", 10, 1, "X"); }, "abcX"},
        {"At 0 inserts first", [] { return ReplaceTextAt("abc", 0, 1, "X"); }, "Xabc"},
        {"At long count", [] { return ReplaceTextAt("abc", 2, 100, "X"); }, "aX"},
        {"At INT_MIN", [] { return ReplaceTextAt("abc", INT_MIN, INT_MIN, "X"); }, "abcX"},
        {"Name before title", [] { return NameBeforeTitle("KLI - [Клиенты]"); }, "KLI"},
        {"Name of one letter", [] { return NameBeforeTitle("A - [x]"); }, "A"},
        {"Bracket too early", [] { return NameBeforeTitle("AB[x]"); }, ""},
        {"Bracket at 4", [] { return NameBeforeTitle("ABC[x]"); }, ""},
        {"No bracket", [] { return NameBeforeTitle("ABCDEFG"); }, ""},
    });

    // Empty pieces are kept, so there is always one piece more than separators: "a;b;;c;" has four
    // separators and five pieces, and the empty text is one empty piece.
    struct {
        QString text;
        QStringList pieces;
    } splits[] = {
        {"a;b;;c;", {"a", "b", "", "c", ""}},
        {"", {""}},
        {"abc", {"abc"}},
        {";", {"", ""}},
    };
    for (const auto& s : splits) {
        // The leftover entry shows that SplitText replaces the list's contents instead of adding
        // to them.
        QStringList list{"stale"};
        EXPECT_EQ(SplitText(s.text, list, ";"), s.pieces.size()) << s.text.toStdString();
        EXPECT_EQ(list, s.pieces) << s.text.toStdString();
    }
    QStringList list;
    EXPECT_EQ(SplitText("a||b", list, "||"), 2);
    // An empty separator splits nothing: the whole text is one piece.
    EXPECT_EQ(SplitText("a;b", list, ""), 1);

    const QStringList names{"A", "B", "A"};
    const auto nameOf = [&](int i) { return names[i]; };
    // The last argument is the index to search after, not from: after 0 the next "A" is at 2, and
    // -1 starts with the first name. Indexes here count from 0, unlike text positions, and case
    // matters.
    EXPECT_EQ(FindNameIndex(nameOf, 3, "A", 0), 2);
    EXPECT_EQ(FindNameIndex(nameOf, 3, "A", -1), 0);
    EXPECT_EQ(FindNameIndex(nameOf, 3, "a", -1), -1);
    EXPECT_EQ(FindNameIndex(nameOf, 3, "C", -1), -1);
    // An empty callable gives "not found" and must not be called.
    EXPECT_EQ(FindNameIndex({}, 3, "A", -1), -1);

    EXPECT_TRUE(TextEqualsAny("b", "a", "b"));
    EXPECT_TRUE(TextEqualsAny("a", "a"));
    EXPECT_FALSE(TextEqualsAny("", "a"));  // no absent candidate matches the empty text
    EXPECT_FALSE(TextEqualsAny("x", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"));
    // The match is the twelfth and last candidate, so a comparison that stopped early would fail
    // here.
    EXPECT_TRUE(TextEqualsAny("l", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"));

    EXPECT_TRUE(StartsWithLatinLetter(""));
    EXPECT_TRUE(StartsWithLatinLetter("  "));
    EXPECT_TRUE(StartsWithLatinLetter("Zed"));
    EXPECT_FALSE(StartsWithLatinLetter("1a"));
    EXPECT_FALSE(StartsWithLatinLetter("Яблоко"));
    // A text with nothing but blanks passes, but a blank in front of a letter does not: the first
    // character is judged without trimming.
    EXPECT_FALSE(StartsWithLatinLetter(" a"));
}

// The value-type codes are plain numbers; ValueTypeName at the end of the test shows what the
// named ones stand for.
TEST(TextUtils, ValueTypes)
{
    struct {
        qint16 a, b;
        bool compatible, convertible;
    } pairs[] = {
        {0, 0, true, true}, {0, 8, true, true}, {8, 0, true, true}, {1, 9, false, true},
        {9, 1, false, true}, {1, 2, false, false}, {0, 1, false, false}, {9, 9, true, true},
    };
    // Unequal pairs such as 0 with 8 and 1 with 9 are listed both ways round, because the order
    // must not matter.
    for (const auto& p : pairs) {
        EXPECT_EQ(AreCompatibleValueTypes(p.a, p.b), p.compatible) << p.a << "," << p.b;
        EXPECT_EQ(AreConvertibleValueTypes(p.a, p.b), p.convertible) << p.a << "," << p.b;
    }
    // Codes without a bit of their own, such as 7, 9 and -1, share 32. The codes from -32768 up to
    // -32766 keep their 16 bits read as unsigned: -32767 becomes 0x8001. But -1 does not become
    // 0xFFFF.
    struct {
        qint16 code;
        int mask;
    } masks[] = {{0, 1},           {1, 2},           {2, 8},           {3, 16},
                 {8, 64},          {-32768, 0x8000}, {-32767, 0x8001}, {-32766, 0x8002},
                 {7, 32},          {9, 32},          {-1, 32}};
    for (const auto& m : masks)
        EXPECT_EQ(TypeCodeMask(m.code), m.mask) << m.code;
    // The masks are joined bit by bit: 1 for code 0, 2 for code 1 and 64 for code 8 make 67.
    EXPECT_EQ(TypeCodesMask({0, 1, 8}), 67);

    struct {
        TFieldType type;
        int code;
    } fields[] = {
        {ftString, 1}, {ftMemo, 1},     {ftSmallint, 0}, {ftInteger, 0}, {ftFloat, 0},
        {ftCurrency, 0}, {ftBoolean, 3}, {ftDate, 2},     {ftDateTime, 2}, {ftBlob, 9},
        {ftTime, 7},   {ftBCD, 0},      {ftLargeint, 0}, {ftUnknown, 7},
    };
    for (const auto& f : fields)
        EXPECT_EQ(FieldTypeToValueType(f.type), f.code) << int(f.type);
    EXPECT_EQ(TypeCodesMask({}), 0);
    // One shared bit is enough: 6 and 3 share bit 2, while 4 and 3 share none.
    EXPECT_TRUE(HasAnyBits(6, 3));
    EXPECT_FALSE(HasAnyBits(4, 3));

    // Form 0 gives the adjective and form 1 the noun; another form gives an empty text. Codes 7
    // and 9 have no name of their own here and give the word for unknown.
    struct {
        int code, form;
        const char* name;
    } names[] = {
        {0, 0, "Числовой"},   {0, 1, "Число"},      {1, 0, "Строковый"},   {1, 1, "Строка"},
        {2, 0, "Дата"},       {2, 1, "Дата"},       {3, 0, "Логический"},  {3, 1, "Логическое"},
        {8, 0, "Целый"},      {8, 1, "Целое"},      {7, 0, "Неизвестный"}, {9, 1, "Неизвестный"},
        {0, 2, ""},           {1, -1, ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(ValueTypeName(n.code, n.form), QString::fromUtf8(n.name)) << n.code << "/" << n.form;
}

// The three forms follow Russian counting. The first is for numbers ending in 1, the second for
// those ending in 2 to 4, the third for the rest, and endings 11 to 14 also take the third: 21
// takes the first, 111 and 114 the third. Negative numbers go by their digits too, except that -1
// takes the second form.
TEST(TextUtils, CountedNouns)
{
    const QString forms = QStringLiteral("@ файл;@ файла;@ файлов");
    struct {
        int n;
        const char* text;
    } cases[] = {
        {1, "1 файл"},     {21, "21 файл"},     {101, "101 файл"},    {2, "2 файла"},
        {4, "4 файла"},    {22, "22 файла"},    {0, "0 файлов"},      {5, "5 файлов"},
        {11, "11 файлов"}, {12, "12 файлов"},   {20, "20 файлов"},    {111, "111 файлов"},
        {114, "114 файлов"}, {-2, "-2 файла"},  {-1, "-1 файла"},     {-10, "-10 файлов"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCountWithNoun(forms, c.n), QString::fromUtf8(c.text)) << c.n;
    EXPECT_EQ(FormatCountWithNoun("@ шт.", 3), "3 шт.");
    // With fewer than three forms the last one given stands in for the missing ones. The number
    // appears only where the form has an @.
    EXPECT_EQ(FormatCountWithNoun("один;много", 7), "много");
    EXPECT_EQ(FormatCountWithNoun("", 7), "");

    struct {
        int n;
        const char* text;
    } forms3[] = {
        {1, "1 запись"},   {21, "21 запись"},    {11, "11 записей"}, {3, "3 записи"},
        {112, "112 записей"}, {-22, "-22 записи"}, {0, "0 записей"},
    };
    for (const auto& c : forms3)
        EXPECT_EQ(FormatCountWithForms("%s запись", "%s записи", "%s записей", c.n),
                  QString::fromUtf8(c.text))
            << c.n;
    EXPECT_EQ(FormatCountWithForms("%s", "%s", "%s из %s, 100%%", 5), "5 из 5, 100%");
    // A width pads on the left, and a minus sign moves the padding to the right.
    EXPECT_EQ(FormatCountWithForms("[%4s|%-4s]", "", "", 1), "[   1|1   ]");
    // The number is supplied twice, as arguments 0 and 1, and an index before the colon picks one
    // of them. After %0:s the plain %s goes on with argument 1. A third plain %s finds no argument
    // left.
    EXPECT_EQ(FormatCountWithForms("%1:s/%0:s %s", "", "", 1), "1/1 1");
    // A directive that does not fit stays as it stands, nothing is lost.
    EXPECT_EQ(FormatCountWithForms("%s %s %s %d", "", "", 1), "1 1 %s %d");
}

TEST(TextUtils, CodePages)
{
    // The sign № is in both code page 1251 and 866, so the text survives the way there and back
    // unchanged.
    const QString text = QStringLiteral("Привет, мир №1");
    const QByteArray cp1251 = ToCp1251(text);
    EXPECT_EQ(AnsiToUtf8Text(cp1251), text.toUtf8());
    EXPECT_EQ(Utf8ToAnsiText(text.toUtf8()), cp1251);
    EXPECT_EQ(RecodeText(cp1251, 1251, 866), ToCp866(text));
    EXPECT_EQ(RecodeText(ToCp866(text), 866, 1251), cp1251);
    EXPECT_TRUE(RecodeText(QByteArray(), 1251, 65001).isEmpty());
    // Empty input returns before the code page is looked up, so even an unknown page is accepted;
    // with text to convert the same page throws.
    EXPECT_TRUE(RecodeText(QByteArray(), 12345, 65001).isEmpty());
    EXPECT_THROW(RecodeText("abc", 12345, 65001), Exception);
    EXPECT_THROW(RecodeText("abc", 1251, -7), Exception);
    // A character the target lacks goes as its nearest one there, or the
    // conversion is refused naming it: never a control byte or a "?".
    struct Case {
        // A row is either converted or refused: Refusal is empty when Expected must come out, and
        // otherwise holds the full message, which quotes the text and its first character that has
        // no counterpart.
        QByteArray Text;
        int Source, Target;
        QByteArray Expected;
        const char* Refusal;
    } cases[] = {
        {QStringLiteral("Café ＡＢ → ☺").toUtf8(), 65001, 1251, "Cafe AB > O", ""},
        {ToCp1251(u"«пере\u00ADнос» – Ѓ"), 1251, 866, "\"\xAF\xA5\xE0\xA5\xAD\xAE\xE1\" - \x83", ""},
        {ToCp1251(u"\x1A\x1C\x7F"), 1251, 866, "\x1A\x1C\x7F", ""},
        {"\x1A\x1C\x7F", 866, 1251, "\x1A\x1C\x7F", ""},
        {QStringLiteral("漢字").toUtf8(), 65001, 1251, "", "'漢字' содержит знак '漢', которого нет в кодировке CP1251"},
        {ToCp1251(u"10 €"), 1251, 866, "", "'10 €' содержит знак '€', которого нет в кодировке CP866"},
        {QStringLiteral("Ёж ß").toUtf8(), 65001, 20866, "", "'Ёж ß' содержит знак 'ß', которого нет в кодировке KOI8-R"},
        {QStringLiteral("Ёж").toUtf8(), 65001, 20866, "\xB3\xD6", ""},
    };
    // The rows cover replacement («» become straight quotes and the soft hyphen disappears),
    // control codes that must map to themselves, and refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        try {
            EXPECT_EQ(RecodeText(c.Text, c.Source, c.Target), c.Expected);
            // Reached only when nothing was thrown, so this fails a row that should have been
            // refused. A row that throws without being meant to fails in the handler, where its
            // message is compared with the empty text.
            EXPECT_STREQ(c.Refusal, "");
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Refusal));
        }
    }
    EXPECT_THROW(Utf8ToAnsiText(QStringLiteral("漢字").toUtf8()), Exception);
}

// A blob holds bytes: text is stored in code page 1251, while a byte array goes in unchanged.
TEST(TextUtils, BlobsAndVariants)
{
    TBlobValue fromText(QVariant(QStringLiteral("Яя")));
    EXPECT_EQ(fromText.Size(), 2);  // one byte a letter in code page 1251
    EXPECT_EQ(fromText.Data(), ToCp1251(QStringLiteral("Яя")));
    // A character code page 1251 lacks: its nearest one, or the text refused.
    EXPECT_EQ(TBlobValue(QVariant(QStringLiteral("Café ←"))).Data(), QByteArray("Cafe <"));
    TBlobValue assigned;
    assigned = QStringLiteral("ＯＫ");
    EXPECT_EQ(assigned.Data(), QByteArray("OK"));
    try {
        // This character takes two QChars, and the message must name it whole, not one half of it.
        TBlobValue refused(QVariant(QStringLiteral("a 😀")));
        ADD_FAILURE() << refused.Data().toHex().toStdString();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'a 😀' содержит знак '😀', которого нет в кодировке CP1251"));
    }
    // The conversion has to succeed before the old bytes are replaced, so the blob still holds
    // "OK" after the throw.
    EXPECT_THROW(assigned = QStringLiteral("Ω"), Exception);
    EXPECT_EQ(assigned.Data(), QByteArray("OK")) << "a refused text changes nothing";

    // The length is passed because the first byte is zero: without it QByteArray would stop there
    // and be empty.
    TBlobValue fromBytes(QVariant(QByteArray("\x00\x01\xFF", 3)));
    EXPECT_EQ(fromBytes.Size(), 3);
    EXPECT_TRUE(TBlobValue(QVariant()).IsEmpty());

    QByteArray data("0123456789");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The buffer is left near its end on purpose: a constructor reading from the current position
    // would get only "789".
    buffer.seek(7);
    TBlobValue fromStream(buffer);
    EXPECT_EQ(fromStream.Data(), data);  // read from position 0

    // Copies must be independent: assigning to the copy leaves the ten bytes of the source alone.
    TBlobValue copy = fromStream;
    copy = QStringLiteral("Ж");
    EXPECT_EQ(copy.Size(), 1);
    EXPECT_EQ(fromStream.Size(), 10);
    EXPECT_FALSE(IsEmptyValue(fromStream));

    EXPECT_EQ(TextToVariant("abc").toString(), "abc");
    EXPECT_EQ(VariantToText(TextToVariant("abc")), "abc");
    EXPECT_EQ(VariantToText(QVariant()), "");
    EXPECT_EQ(VariantToText(QVariant(42)), "42");
    // This is a reference to shared settings, so the comma set below affects any later formatting
    // until it is restored. The check between is an EXPECT_, which does not leave the test on a
    // wrong result.
    TFormatSettings& fs = FormatSettings();
    const QChar saved = fs.DecimalSeparator;
    fs.DecimalSeparator = u',';
    EXPECT_EQ(VariantToText(QVariant(1.5)), "1,5");
    fs.DecimalSeparator = saved;
}

// A comment is cut out with nothing put in its place, so the blanks on both sides remain. Comment
// marks inside single or double quotes are text, a doubled quote does not end the quoted part, and
// an unclosed comment runs to the end.
TEST(RemoveSqlComments, CommentsGoQuotedTextStays)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"SELECT /* все */ ID FROM T", "SELECT  ID FROM T"},
        {"SELECT '/* нет */' FROM T", "SELECT '/* нет */' FROM T"},
        {"SELECT \"A/*B\" FROM T /* x */", "SELECT \"A/*B\" FROM T "},
        {"SELECT 1 /* a */ + /* b */ 2", "SELECT 1  +  2"},
        {"SELECT 1 /* unclosed", "SELECT 1 "},
        {"SELECT 'it''s' /* c */", "SELECT 'it''s' "},
        {"SELECT 2/3*4", "SELECT 2/3*4"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveSqlComments(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}
