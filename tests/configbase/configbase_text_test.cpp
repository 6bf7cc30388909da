// Text dump and load of a base: exact text, a lossless round trip into a
// file of another block size, and faulty texts refused with their line
// before anything is written.
#include "FacadeTestUtil.h"

#include "../CommaLocale.h"

#include "configbase/ConfigBaseText.h"
#include "platform/CodePage.h"

#include <QBuffer>
#include <QFile>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Gives an empty array when the file can't be opened, so a missing dump shows up as a mismatch.
// Two missing files would compare equal, so a test comparing two dumps must also check their
// content.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves just this helper, and the calling test goes on. The file is closed, and so
// flushed, when f goes out of scope, before a load opens it again.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Byte i is i * 7 + 1 modulo 256, giving 01, 08, 0F and so on, with i = 37 wrapping to 04. As 7 is
// odd, no value repeats within 256 bytes, so a lost or swapped byte in a block shows.
QByteArray Bytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += static_cast<char>(i * 7 + 1);
    return b;
}

// A base with every property type, awkward values, nesting, and a name that
// is a part and a collection at once.
void Fill(TCustomConfigBase& base)
{
    // Handle -1 stands for the root. Each child is closed before its parent here, and the caller
    // gets the base back with none of these handles open.
    const int a = base.OpenPart(-1, "A", true);
    const int c = base.OpenCollection(a, QStringLiteral("Свойства"), true);
    base.WriteShort(c, 1, -1);       // WORD 65535
    base.WriteShort(c, 2, 300);      // WORD
    base.WriteInt(c, 3, -5);         // DWORD
    base.WriteInt(c, 4, 100000);     // DWORD
    base.WriteByte(c, 5, 200);       // BYTE
    base.WriteBool(c, 6, true);
    base.WriteBool(c, 7, false);
    base.WriteFloat(c, 8, 1.0 / 3.0);
    base.WriteFloat(c, 9, 1e300);
    base.WriteFloat(c, 10, -0.0);
    base.WriteFloat(c, 11, 0.1);
    // The smallest positive double; six decimals would turn it into zero.
    base.WriteFloat(c, 12, 5e-324);
    // Raw bytes rather than a QString: quotes, a backslash, control characters and a line break
    // need escaping in a quoted text, and 0x98 has no character in code page 1251, so a detour
    // through Unicode could lose it.
    base.WriteText(c, 13, "tab\there \"q\" 'a' \\ \x01\x7f\r\n \x98\xc0\xff");
    base.WriteBinary(c, 14, Bytes(60).constData(), 60);
    // An empty block is still a property and must come back as one, not vanish.
    base.WriteBinary(c, 15, "", 0);
    // 4095 is the highest number the tests use; the faulty texts below have 4096 refused.
    base.WriteString(c, 4095, QStringLiteral("Последний"));
    base.CloseCollection(c);
    const int both = base.OpenPart(a, "BOTH", true);
    const int inner = base.OpenCollection(both, "X", true);
    base.WriteInt(inner, 1, 7);
    base.CloseCollection(inner);
    base.ClosePart(both);
    const int bothColl = base.OpenCollection(a, "BOTH", true);
    base.WriteString(bothColl, 2, "coll");
    base.CloseCollection(bothColl);
    base.ClosePart(a);
    // A collection without properties has to survive the round trip by its name alone.
    const int empty = base.OpenCollection(-1, "EMPTY", true);
    base.CloseCollection(empty);
}

} // namespace

class ConfigBaseTextTest : public FacadeFixture {};

TEST_F(ConfigBaseTextTest, RoundTripIntoAnotherBlockSizeIsExact)
{
    TConfigBaseFile source;
    ASSERT_TRUE(source.Create(Path("SRC.DAT"), 128));
    Fill(source);
    DumpToText(source, Path("SRC.DAT"), Path("dump"));
    ASSERT_TRUE(QFile::exists(Path("dump.TXT")));

    // The block size goes from 128 to 1024, so equal descriptions mean that nothing of the
    // source's block layout is carried by the text.
    TConfigBaseFile copy;
    ASSERT_TRUE(copy.Create(Path("COPY.DAT"), 1024));
    LoadFromText(copy, Path("COPY.DAT"), Path("dump"));
    EXPECT_EQ(DescribeBase(copy), DescribeBase(source));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // Values that six decimals would lose come back exactly.
    const int c = copy.OpenPath(-1, QStringLiteral("A\\Свойства"), true, false);
    // Property 10, the negative zero, is left out because -0.0 == 0.0 would let a lost sign pass;
    // signbit checks it below. The first entry spells out std::pair so that the type of the list
    // can be deduced.
    for (auto [n, v] : {std::pair{8, 1.0 / 3.0}, {9, 1e300}, {11, 0.1}, {12, 5e-324}}) {
        double back = 0;
        ASSERT_TRUE(copy.ReadFloat(c, n, back));
        EXPECT_EQ(back, v) << n;
    }
    double negZero = 0;
    copy.ReadFloat(c, 10, negZero);
    EXPECT_TRUE(std::signbit(negZero));
    copy.CloseCollection(c);
}

TEST_F(ConfigBaseTextTest, DumpTextIsExact)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("B.DAT"), 128));
    const int p = base.OpenPart(-1, "P", true);
    const int c = base.OpenCollection(p, QStringLiteral("Имя"), true);
    base.WriteShort(c, 1, 300);
    // The dump holds code page 1251 bytes, so both the stored text and the expected one go through
    // ToCp1251. The tab, line feed and quote inside must come out as two-character escapes,
    // keeping the property on one line.
    base.WriteText(c, 2, ToCp1251(QStringLiteral("a\tb\nc\"d Слово")).constData());
    base.WriteBinary(c, 3, Bytes(60).constData(), 60);
    base.WriteBinary(c, 4, "", 0);
    base.WriteFloat(c, 5, 2.5);
    base.WriteBool(c, 6, true);
    base.CloseCollection(c);
    base.ClosePart(p);
    DumpToText(base, Path("B.DAT"), Path("Opis"));

    // Builds one line of a byte block: two spaces, then upper-case hex pairs parted by single
    // spaces within apostrophes. Bytes 1, 8, 15 give '01 08 0F'.
    auto hexLine = [](const QByteArray& b) {
        QByteArray line = "  '";
        for (int i = 0; i < b.size(); ++i)
            line += (i ? " " : "") + b.mid(i, 1).toHex().toUpper();
        return line + "'\r\n";
    };
    // 60 bytes fill two lines of 25 and leave 10 for a third, so both full lines and a short last
    // one are covered.
    const QByteArray blk = Bytes(60);
    QByteArray expected = "PART=\"P\"\r\nCOLLECT=\"" + ToCp1251(QStringLiteral("Имя")) + "\"\r\n"
                          "1, WORD=300\r\n"
                          "2, STR=\"a\\tb\\nc\\\"d " + ToCp1251(QStringLiteral("Слово")) + "\"\r\n"
                          "3, BINARY=\r\nBEGIN\r\n" + hexLine(blk.mid(0, 25)) + hexLine(blk.mid(25, 25))
                          + hexLine(blk.mid(50, 10)) + "END\r\n"
                          "4, BINARY=\r\nBEGIN\r\nEND\r\n"
                          "5, DOUBLE=2.500000\r\n"
                          "6, BOOL=true\r\n"
                          "ENDCOL\r\nENDPART\r\n";
    EXPECT_EQ(ReadFile(Path("Opis.TXT")), expected);
}

TEST_F(ConfigBaseTextTest, NumbersKeepTheirClassicFormWhereItIsExact)
{
    struct TCase {
        double Value;
        // Null marks values for which six decimals do not serve: 1.0 / 3.0 and -123456.7890123
        // would lose digits, and 1e20 would take 21 digits, a point and six zeros, 28 characters
        // against the 26 allowed below.
        const char* Text; // null: only the round trip is checked
    } cases[] = {
        {0.1, "0.100000"},        {2.5, "2.500000"},       {-17, "-17.000000"},
        {1.0 / 3.0, nullptr},     {1e20, nullptr},         {1e300, nullptr},
        {5e-324, nullptr},        {-123456.7890123, nullptr},
        {std::numeric_limits<double>::max(), nullptr},
    };
    for (const TCase& c : cases) {
        const QByteArray text = FormatCfgDouble(c.Value);
        EXPECT_LE(text.size(), 26) << text.constData();
        if (c.Text)
            EXPECT_EQ(text, QByteArray(c.Text));
        double back = 0;
        // from_chars reads a decimal point whatever the locale is. It stops quietly at the first
        // character it can't use, so end must also reach the end of the text, or "2.5x" would pass
        // as 2.5.
        const auto [end, failed] = std::from_chars(text.constData(), text.constData() + text.size(), back);
        EXPECT_TRUE(failed == std::errc() && end == text.constData() + text.size()) << text.constData();
        EXPECT_EQ(back, c.Value) << text.constData();
        // The same text under a decimal comma.
        const TCommaLocale comma;
        // Without this check a machine lacking the locale would format under the unchanged one and
        // the comparison would prove nothing.
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        EXPECT_EQ(FormatCfgDouble(c.Value), text);
    }
}

// A dump made under a decimal comma is byte for byte the program's, and a
// dump made under either locale loads the same base under the other.
TEST_F(ConfigBaseTextTest, AnotherLocaleChangesNeitherTheDumpNorTheLoad)
{
    TConfigBaseFile source;
    ASSERT_TRUE(source.Create(Path("SRC.DAT"), 128));
    Fill(source);
    const int c = source.OpenPath(-1, QStringLiteral("A\\Свойства"), true, false);
    source.WriteFloat(c, 16, 1.5);
    // The fraction .4375 is 7/16, exact in binary, so six decimals hold the value whole and the
    // dump must show 45356.437500.
    source.WriteFloat(c, 17, 45356.4375);
    source.CloseCollection(c);
    DumpToText(source, Path("SRC.DAT"), Path("plain"));
    {
        const TCommaLocale comma;
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        DumpToText(source, Path("SRC.DAT"), Path("comma"));
    }
    // The contains checks below also make sure that this dump was really written, as two
    // unreadable files would compare equal.
    const QByteArray plain = ReadFile(Path("plain.TXT"));
    EXPECT_EQ(ReadFile(Path("comma.TXT")), plain);
    EXPECT_TRUE(plain.contains("16, DOUBLE=1.500000\r\n"));
    EXPECT_TRUE(plain.contains("17, DOUBLE=45356.437500\r\n"));
    // Crosses the two dumps: the first pass loads the comma dump under the plain locale into
    // C1.DAT, the second loads the plain dump under the comma into P1.DAT.
    for (const bool loadUnderComma : {false, true}) {
        SCOPED_TRACE(loadUnderComma ? "loaded under a comma" : "written under a comma");
        const QString name = loadUnderComma ? QStringLiteral("P%1.DAT") : QStringLiteral("C%1.DAT");
        TConfigBaseFile copy;
        ASSERT_TRUE(copy.Create(Path(name.arg(1)), 1024));
        {
            // An optional lets the locale object be made on one pass only and still last through
            // the load; it is gone at the closing brace, before the bases are compared.
            std::optional<TCommaLocale> comma;
            if (loadUnderComma)
                comma.emplace();
            LoadFromText(copy, Path(name.arg(1)), Path(loadUnderComma ? "plain" : "comma"));
        }
        EXPECT_EQ(DescribeBase(copy), DescribeBase(source));
        const int back = copy.OpenPath(-1, QStringLiteral("A\\Свойства"), true, false);
        double value = 0;
        ASSERT_TRUE(copy.ReadFloat(back, 17, value));
        // A reader that stopped at the point under a decimal comma would give 45356 here.
        EXPECT_EQ(value, 45356.4375);
        copy.CloseCollection(back);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ConfigBaseTextTest, FaultyTextIsRefusedWithItsLineAndNothingIsWritten)
{
    // Several cases sit one step past a limit, such as 4096 for a number or 256 for a BYTE. In
    // others a valid property or collection comes before the fault, so a loader that wrote as it
    // read would leave something behind.
    struct TCase {
        const char* Text;
        const char* Error;
        int Line;
    } cases[] = {
        {"COLLECT=\"C\"\r\n1, BYTE=1\r\n2, LONG=5\r\nENDCOL\r\n", "Не удалось импортировать коллекцию.", 3},
        {"COLLECT=\"C\"\r\n1x, BYTE=1\r\nENDCOL\r\n", "Неверный номер свойства.", 2},
        {"COLLECT=\"C\"\r\n4096, BYTE=1\r\nENDCOL\r\n", "Неверный номер свойства.", 2},
        {"COLLECT=\"C\"\r\n1, WORD=12a\r\nENDCOL\r\n", "Неверное значение свойства.", 2},
        {"COLLECT=\"C\"\r\n1, BYTE=256\r\nENDCOL\r\n", "Неверное значение свойства.", 2},
        {"COLLECT=\"C\"\r\n1, DOUBLE=1.5.2\r\nENDCOL\r\n", "Неверное значение свойства.", 2},
        {"COLLECT=\"C\"\r\n1, DWORD=99999999999\r\nENDCOL\r\n", "Неверное значение свойства.", 2},
        {"PART=\"A\"\r\nCOLLECT=\"C\"\r\nENDCOL\r\nENDPART\r\nENDPART\r\nCOLLECT=\"D\"\r\nENDCOL\r\n",
         "Лишнее завершение раздела ENDPART.", 5},
        {"PART=\"A\"\r\nCOLLECT=\"C\"\r\nENDPART\r\n", "Неверный номер свойства.", 3},
        {"ENDCOL\r\n", "Не удалось импортировать раздел.", 1},
        {"PART \"A\"\r\n", "Недопустимый символ \"34\".", 1},
        {"PART=\"A\r\n", "Недопустимый символ \"13\".", 1},
        {"COLLECT=\"C\"\r\n1, STR=\"abc", "Недопустимый символ \"-1\".", 2},
        {"COLLECT=\"C\"\r\n1, STR=\"a\\x4\"\r\n", "Недопустимый символ \"34\".", 2},
        {"COLLECT=\"C\"\r\n1, BINARY=\r\nBEGIN\r\n  '0A 0'\r\nEND\r\nENDCOL\r\n", "Нулевой размер блока.", 4},
        {"COLLECT=\"C\"\r\n1, BINARY=\r\nSTART\r\nEND\r\n", "Не найдено начало блока байтов.", 3},
        {"COLLECT=\"C\"\r\n1, BINARY=\r\nBEGIN\r\n  '0A'\r\nFINISH\r\n", "Не найдено завершение блока байтов.", 5},
        {"COLLECT=\"C\"\r\n1, BINARY=\r\nBEGIN\r\n  '0A 0B", "Недопустимый символ \"-1\".", 4},
        {"COLLECT=\"C\"\r\n1, BINARY=\r\nBEGIN\r\n  '0A'\r\n", "Недопустимый завершающий терм \"-1\".", 5},
        {"VERYLONGKEYWORD=\"A\"\r\n", "Недопустимый начальный терм \"87\".", 1},
    };
    for (const TCase& c : cases) {
        // Messages pile up over the cases, and the check below wants exactly one from this load.
        messages.clear();
        WriteFile(Path("bad.txt"), ToCp1251(QString::fromUtf8(c.Text)));
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(Path("T.DAT"), 128));
        // Gives the base something to lose: the comparison catches damage to existing data as well
        // as additions from the faulty text.
        const int keep = base.OpenCollection(-1, "KEEP", true);
        base.WriteInt(keep, 1, 42);
        base.CloseCollection(keep);
        const QStringList before = DescribeBase(base);

        EXPECT_THROW(LoadFromText(base, Path("T.DAT"), Path("bad.txt")), EAbort) << c.Text;
        EXPECT_EQ(DescribeBase(base), before) << c.Text;
        // An ASSERT, not an EXPECT, since messages[0] is read next and would be out of range on an
        // empty list.
        ASSERT_EQ(messages.size(), 1) << c.Text;
        const QString expected = "Ошибка при открытии или обработке DAT-файла\n" + Path("T.DAT") + ":\n"
                                 + QString::fromUtf8(c.Error) + "\nСтрока " + QString::number(c.Line) + " файла "
                                 + Path("bad.txt");
        EXPECT_EQ(messages[0], expected);
        base.Close();
    }
}

TEST_F(ConfigBaseTextTest, LoadMergesAcceptsAnOpenEndAndReadsOnePartFromAStream)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("M.DAT"), 128));
    int c = base.OpenPath(-1, "A\\C", true, true);
    base.WriteInt(c, 1, 1);
    base.WriteInt(c, 2, 2);
    base.CloseCollection(c);

    // No ENDPART at the end: accepted; existing parts are reused, same numbers replaced.
    WriteFile(Path("merge.txt"), "PART=\"a\"\r\n  COLLECT=\"c\"\r\n  2,DWORD = 20\r\n 3 , BOOL=TRUE\r\nENDCOL\r\n");
    LoadFromText(base, Path("M.DAT"), Path("merge.txt"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    c = base.OpenPath(-1, "A\\C", true, false);
    int32_t v1 = 0, v2 = 0;
    bool v3 = false;
    // Property 1 is absent from the text and must keep its value, 2 is replaced and 3 is new. The
    // reads are chained, so a failed one leaves the later variables at their initial values.
    EXPECT_TRUE(base.ReadInt(c, 1, v1) && base.ReadInt(c, 2, v2) && base.ReadBool(c, 3, v3));
    EXPECT_EQ(v1, 1);
    EXPECT_EQ(v2, 20);
    EXPECT_TRUE(v3);
    base.CloseCollection(c);

    // One part's children move under another name: the load stops at the
    // part's ENDPART and leaves the stream after it.
    QByteArray text;
    {
        QBuffer out(&text);
        out.open(QIODevice::WriteOnly);
        const int a = base.OpenPart(-1, "A", false);
        DumpPart(base, Path("M.DAT"), out, a);
        base.ClosePart(a);
    }
    // DumpPart writes the children without the part's own PART and ENDPART lines, so the closing
    // keyword is added by hand. TRAILER stands for whatever else a stream may hold after the part.
    text += "ENDPART\r\nTRAILER";
    // The buffer works on text itself, not on a copy, so text must stay unchanged and alive while
    // in is used.
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    const int moved = base.OpenPart(-1, "MOVED", true);
    LoadPart(base, Path("M.DAT"), in, moved);
    base.ClosePart(moved);
    // The load takes the keyword ENDPART but not the line end after it, which a caller reading on
    // has to expect.
    EXPECT_EQ(in.readAll(), QByteArray("\r\nTRAILER"));
    const int a = base.OpenPart(-1, "A", false);
    const int m = base.OpenPart(-1, "MOVED", false);
    // Describing from the part's handle leaves out the part's own name, so A and MOVED can be
    // equal.
    EXPECT_EQ(DescribeBase(base, m), DescribeBase(base, a));
    base.ClosePart(a);
    base.ClosePart(m);
}

TEST_F(ConfigBaseTextTest, DumpFileNamesAndUnwritableFiles)
{
    EXPECT_EQ(CfgTextFileName("Opis"), "Opis.TXT");
    EXPECT_EQ(CfgTextFileName("Opis.txt"), "Opis.txt");
    // The dot in the folder a.b does not count as an extension; only the last part of the path
    // decides whether .TXT is added.
    EXPECT_EQ(CfgTextFileName("/tmp/a.b/Opis"), "/tmp/a.b/Opis.TXT");

    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("U.DAT"), 128));
    // The second argument names the base in messages and is shown as given: the bare U.DAT comes
    // back below, although the open file lies under the test's folder.
    EXPECT_THROW(DumpToText(base, "U.DAT", Path("no/such/folder/x.txt")), EAbort);
    EXPECT_THROW(LoadFromText(base, "U.DAT", Path("missing.txt")), EAbort);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Ошибка при открытии или обработке DAT-файла\nU.DAT:\nНе удалось создать файл "
                               + Path("no/such/folder/x.txt") + ":\nПапка не найдена.");
    EXPECT_EQ(messages[1], "Ошибка при открытии или обработке DAT-файла\nU.DAT:\nНе удалось открыть файл "
                               + Path("missing.txt"));
}
