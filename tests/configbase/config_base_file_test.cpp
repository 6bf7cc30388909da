// The DAT container store: exact bytes, block bookkeeping, typed properties,
// opening rules, handle limits and damaged files.
#include "platform/SystemError.h"
#include "common/Version.h"
#include "DatTestUtil.h"
#include "../ChildAnswer.h"
#include "../CommaLocale.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/DatOpen.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <map>
#include <cstring>
#include <random>

#include <sys/stat.h>

namespace {

// One row of the integer table: the value to write and the type code its stored form must carry.
// Name only labels a failing row through SCOPED_TRACE.
struct TCase {
    const char* Name;
    int32_t Value;
    int8_t Type;
};

// Walks the collection in stored order and returns the type of the first property with that
// number. The typed reads can't answer this, since they convert and so hide the stored form. The
// result 0 means the number is absent; it can't be mistaken for a stored type, because the store
// refuses a property of type 0, as the "type zero" damage case below shows.
int8_t StoredType(TConfigBaseFile& base, int coll, int number)
{
    TCfgPropertyRec rec;
    for (bool f = base.FirstProperty(coll, rec); f; f = base.NextProperty(coll, rec))
        if (rec.Number == number)
            return rec.Type;
    return 0;
}

} // namespace

// Adds nothing to DatFixture; it only gives the suite its own name. The tests share the messages
// list, so a test that compares reports exactly clears it just before the step it watches.
class ConfigBaseFileTest : public DatFixture {};

// Pins the container layout byte by byte on the smallest tree that has all the levels: the root in
// block 1, part A in block 2 and collection B in block 3. Numbers in the file are little-endian,
// so a change that moves a field or its byte order fails here first.
TEST_F(ConfigBaseFileTest, WorkedExampleGivesExactBytes)
{
    const QString path = Path("example.dat");
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 128));
        // The parent -1 stands for the root. Blocks are handed out in order of creation, so A
        // takes block 2 and B block 3; creating them in another order would change the bytes
        // expected below.
        const int a = base.OpenPart(-1, "A", true);
        const int b = base.OpenCollection(a, "B", true);
        base.WriteShort(b, 1, 300);
        base.CloseCollection(b);
        base.ClosePart(a);
        base.Close();
    }
    const QByteArray f = ReadAll(path);
    // The header takes a whole block of its own, followed by one block for each of the root, A and
    // B: 4 * 128 = 512 bytes.
    ASSERT_EQ(f.size(), 4 * 128);
    // After the two signature letters come 16-bit fields: format 2, block size 0x0080 = 128, last
    // block number 3, and free list head 0, which means nothing is free.
    EXPECT_EQ(f.left(10), QByteArray::fromHex("43420200800003000000"));
    EXPECT_EQ(f.mid(10, 118), QByteArray(118, '\0'));
    // Cuts the first len bytes of block n. The length to ask for is 8 bytes of link and length
    // fields plus the contents: 8 + 7 = 15 for a directory with one one-letter name, 8 + 4 = 12
    // for a WORD property.
    auto block = [&](int n, int skip2, int len) {
        QByteArray b = f.mid(n * 128, len);
        b[2] = b[3] = 'x';  // not interpreted
        (void)skip2;
        return b;
    };
    // The root's link is 0, so its chain ends here, and its length is 7. Its one entry holds part
    // block 2, collection block 0, name length 1 and the letter A. The nonzero one of the two
    // block fields tells a part from a collection.
    EXPECT_EQ(block(1, 2, 15), QByteArray::fromHex("0000") + "xx" + QByteArray::fromHex("070000000200000001") +
                                   QByteArray::fromHex("0041"));
    // The same entry form inside A, now with part block 0 and collection block 3, so B is a
    // collection.
    EXPECT_EQ(block(2, 2, 15), QByteArray::fromHex("0000") + "xx" + QByteArray::fromHex("070000000000030001") +
                                   QByteArray::fromHex("0042"));
    // The collection's 4 bytes are a tag and a value. The tag 0x0011 is number 1 shifted left by
    // four bits with type 1 (WORD) in the low four; the value 0x012C is 300. Type bits below the
    // number leave 12 bits for it, which is why numbers end at 4095.
    EXPECT_EQ(block(3, 2, 12), QByteArray::fromHex("0000") + "xx" + QByteArray::fromHex("0400000011002C01"));
    EXPECT_TRUE(messages.isEmpty());
}

// An empty store is already complete: a header block and a root with no entries. A block size that
// is too small is raised to 128, while one that is too large makes Create fail without leaving a
// file behind.
TEST_F(ConfigBaseFileTest, FreshFileHasHeaderAndEmptyRoot)
{
    const QString path = Path("fresh.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 64));  // below the minimum: 128
    EXPECT_EQ(base.GetBlockSize(), 128);
    base.Close();
    const QByteArray f = ReadAll(path);
    ASSERT_EQ(f.size(), 256);
    // Offset 6 holds the last block number, here the root's 1, and offset 8 the free list head,
    // here 0 for an empty list.
    EXPECT_EQ(U16(f, 6), 1);
    EXPECT_EQ(U16(f, 8), 0);
    // The root starts at byte 128, right after the header block. Its link is 0 and its length,
    // four bytes further on, is 0 as well.
    EXPECT_EQ(U16(f, 128), 0);
    EXPECT_EQ(I32(f, 132), 0);
    EXPECT_FALSE(base.Create(Path("big.dat"), 32768));  // does not fit the header
    EXPECT_FALSE(QFile::exists(Path("big.dat")));
}

// Checks the block count on both sides of each boundary. The first block of an object gives 8
// bytes to its link and length, each later one only 2 to its link. With 128-byte blocks the room
// therefore grows as 120, 246, 372: a length of 246 fills two blocks exactly and 247 needs a
// third.
TEST_F(ConfigBaseFileTest, BlockCountFollowsLength)
{
    // Collection length = 6 (binary header) + m.
    struct {
        int BlockSize, Length, Blocks;
    } cases[] = {{128, 120, 1}, {128, 121, 2}, {128, 246, 2}, {128, 247, 3}, {128, 6, 1},
                 {1024, 1016, 1}, {1024, 1017, 2}, {512, 504 + 510 * 3, 4}, {512, 504 + 510 * 3 + 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.BlockSize << "/" << c.Length);
        const QString path = Path(QStringLiteral("len%1_%2.dat").arg(c.BlockSize).arg(c.Length));
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, c.BlockSize));
        int coll = base.OpenCollection(-1, "C", true);
        // The case names the whole collection length, so the 6 bytes of tag and size are taken off
        // to get the value. For length 6 the value is empty, and an empty binary must still be
        // stored and found.
        const QByteArray value(c.Length - 6, 'v');
        base.WriteBinary(coll, 7, value.constData(), int(value.size()));
        base.CloseCollection(coll);
        base.Close();
        // Opened again so that the length and block count checked below come from the file and not
        // from the handle that wrote it.
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        coll = base.OpenCollection(-1, "C", false);
        const TCfgDescriptor* d = base.GetHandleInfo(coll);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Length, c.Length);
        EXPECT_EQ(d->BlockCount, c.Blocks);
        QByteArray back(c.Length - 6, '\0');
        // The size -1 sets no limit, so the whole value is copied and the buffer must already have
        // room for it.
        EXPECT_TRUE(base.ReadBinary(coll, 7, back.data(), -1));
        EXPECT_EQ(back, value);
        base.Close();
        TDatLayout layout;
        EXPECT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
    }
}

// Freed blocks form a stack threaded through the file: the head in the header is the block given
// back last, and the next allocation takes that one.
TEST_F(ConfigBaseFileTest, ShrinkFreesFromTheEndAndReusesTheBlockFreedLast)
{
    const QString path = Path("shrink.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    int c = base.OpenCollection(-1, "C", true);
    const QByteArray big(400, 'b');  // 406 bytes: 4 blocks
    base.WriteBinary(c, 1, big.constData(), int(big.size()));
    base.CloseCollection(c);
    c = base.OpenCollection(-1, "C", false);
    // Copied, not referenced: the handle's own block list changes when the collection shrinks, and
    // the old numbers are needed afterwards.
    const std::vector<uint16_t> before = base.GetHandleInfo(c)->Blocks;
    ASSERT_EQ(before.size(), 4u);
    // Leaves 6 + 1 = 7 bytes, which fit in one block, so closing the collection gives back the
    // other three.
    base.WriteBinary(c, 1, "x", 1);
    base.CloseCollection(c);
    base.Close();  // the file holds what a save wrote once it is closed
    const QByteArray f = ReadAll(path);
    EXPECT_EQ(U16(f, 8), before[1]);  // freed last, from the end: 4th, 3rd, 2nd
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    // A new collection needs one block for itself, and the free list must supply it before the
    // file grows.
    const int d = base.OpenCollection(-1, "D", true);
    EXPECT_EQ(base.GetHandleInfo(d)->Blocks.front(), before[1]);
    base.Close();
    TDatLayout layout;
    EXPECT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
}

// An integer is stored in the smallest unsigned form that holds its bit pattern: up to 255 a BYTE,
// up to 65535 a WORD, else a DWORD. A negative 32-bit value has its top bit set and so takes a
// DWORD. The reads must undo this without the caller knowing which form was chosen.
TEST_F(ConfigBaseFileTest, IntegersNarrowAndReadsConvert)
{
    // The values stand on both sides of each change of form. The codes are 6 for a BYTE, 1 for a
    // WORD and 2 for a DWORD; -1 has the pattern 0xFFFFFFFF and therefore gets 2, not 6.
    const TCase ints[] = {{"255", 255, 6}, {"256", 256, 1}, {"65535", 65535, 1}, {"65536", 65536, 2},
                          {"-1", -1, 2}, {"0", 0, 6}, {"min", INT32_MIN, 2}};
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("ints.dat"), 128));
    const int c = base.OpenCollection(-1, "C", true);
    for (const TCase& t : ints) {
        SCOPED_TRACE(t.Name);
        // Every round rewrites the same number, so the property also changes its type and size in
        // place from one row to the next.
        base.WriteInt(c, 10, t.Value);
        EXPECT_EQ(StoredType(base, c, 10), t.Type);
        // Starts from a value no row uses, so a read that claims success but stores nothing is
        // noticed.
        int32_t v = 12345;
        EXPECT_TRUE(base.ReadLong(c, 10, v));
        EXPECT_EQ(v, t.Value);
        base.WriteLong(c, 11, t.Value);
        EXPECT_EQ(StoredType(base, c, 11), t.Type);
    }
    // A 16-bit -1 is narrowed as 65535, so it stays a WORD. The sign is not stored: ReadLong below
    // widens it to 65535, and only ReadShort, which takes the 16 bits as they are, gives -1 back.
    base.WriteShort(c, 12, -1);
    EXPECT_EQ(StoredType(base, c, 12), cptWord);
    int32_t l = 0;
    int16_t s = 0;
    EXPECT_TRUE(base.ReadLong(c, 12, l));
    EXPECT_EQ(l, 65535);
    EXPECT_TRUE(base.ReadShort(c, 12, s));
    EXPECT_EQ(s, -1);
    base.WriteShort(c, 13, 255);
    EXPECT_EQ(StoredType(base, c, 13), cptByte);
    base.WriteShort(c, 13, 256);
    EXPECT_EQ(StoredType(base, c, 13), cptWord);
    base.Close();
}

// One property of each stored type is read through each typed read. The rules checked are: what
// converts gives the converted value, what doesn't returns false and leaves the caller's variable
// alone, and TCfgProps agrees with the store on both.
TEST_F(ConfigBaseFileTest, ReadsConvertFromEveryStoredType)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("conv.dat"), 128));
    const int c = base.OpenCollection(-1, "C", true);
    // As a DWORD this is 0xFFFFFFFF. ReadLong and the text form take it as signed and give -1,
    // while ReadFloat takes it as unsigned and gives 4294967295.
    base.WriteInt(c, 1, -1);            // DWORD
    base.WriteShort(c, 2, -2);          // WORD 65534
    // Read as a long it is cut towards zero to -3, not rounded to -4.
    base.WriteFloat(c, 3, -3.9);
    // The spaces around the number don't stop it from being read as 42, but the text itself keeps
    // them. The next property, with a letter after the digit, is no number for either numeric
    // read.
    base.WriteString(c, 4, " 42 ");
    base.WriteString(c, 5, "4x");
    base.WriteBinary(c, 6, "\x01\x02", 2);
    base.WriteBool(c, 7, true);
    base.WriteByte(c, 8, 200);
    // Far outside the 32-bit range: reading it as a long must fail instead of giving a cut-off
    // number, while the float and text reads still succeed.
    base.WriteFloat(c, 9, 1e20);
    base.WriteString(c, 10, "Текст");
    // Long enough to be decoded sixteen bytes at a time, with letters past
    // ASCII inside a run and at its end.
    base.WriteString(c, 11, "Sixteen ASCII bytes, затем кириллица and ASCII again: ё");

    struct {
        // The three flags say which reads must succeed, each followed by the value expected then.
        // A null String with StringOk set means that the text is checked apart from the table, as
        // for number 3, whose decimal sign needs a closer look. Number 99 is never written and
        // stands for an absent property.
        int Number;
        bool LongOk;
        int32_t Long;
        bool FloatOk;
        double Float;
        bool StringOk;
        const char* String;
    } cases[] = {
        {1, true, -1, true, 4294967295.0, true, "-1"},
        {2, true, 65534, true, 65534, true, "65534"},
        {3, true, -3, true, -3.9, true, nullptr},
        {4, true, 42, true, 42, true, " 42 "},
        {5, false, 0, false, 0, true, "4x"},
        {6, false, 0, false, 0, false, nullptr},
        {7, true, 1, true, 1, true, "1"},
        {8, true, 200, true, 200, true, "200"},
        {9, false, 0, true, 1e20, true, "1E20"},
        {10, false, 0, false, 0, true, "Текст"},
        {11, false, 0, false, 0, true, "Sixteen ASCII bytes, затем кириллица and ASCII again: ё"},
        {99, false, 0, false, 0, false, nullptr},
    };
    // Typed record reads answer from a loaded collection's index; they must
    // agree with the store's reads, fresh, after a write that moved the
    // properties, and after the file is loaded again.
    auto sameThroughProps = [&](int coll) {
        for (const auto& t : cases) {
            SCOPED_TRACE(t.Number);
            TCfgProps p(base, coll);
            // Both sides start from the same value, so comparing the results also proves that a
            // failed read left both variables unchanged.
            int32_t l1 = 5, l2 = 5;
            EXPECT_EQ(p.Long(t.Number, l1), base.ReadLong(coll, t.Number, l2));
            EXPECT_EQ(l1, l2);
            int16_t h1 = 5, h2 = 5;
            EXPECT_EQ(p.Short(t.Number, h1), base.ReadShort(coll, t.Number, h2));
            EXPECT_EQ(h1, h2);
            bool b1 = false, b2 = false;
            EXPECT_EQ(p.Bool(t.Number, b1), base.ReadBool(coll, t.Number, b2));
            EXPECT_EQ(b1, b2);
            QString s1 = QStringLiteral("same"), s2 = s1;
            EXPECT_EQ(p.Str(t.Number, s1), base.ReadString(coll, t.Number, s2));
            EXPECT_EQ(s1, s2);
        }
    };
    sameThroughProps(c);
    // The longer text pushes back every property stored behind number 4. An index that kept the
    // old positions would now answer from the wrong bytes. Only the agreement of the two ways of
    // reading is checked here, since the table describes the shorter text.
    base.WriteString(c, 4, " 42 and more ");
    sameThroughProps(c);
    // Puts back the text the table expects, which moves the properties once more before the direct
    // checks.
    base.WriteString(c, 4, " 42 ");
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Number);
        int32_t l = 777;
        EXPECT_EQ(base.ReadLong(c, t.Number, l), t.LongOk);
        EXPECT_EQ(l, t.LongOk ? t.Long : 777);  // unchanged on failure
        double f = 7.5;
        EXPECT_EQ(base.ReadFloat(c, t.Number, f), t.FloatOk);
        EXPECT_DOUBLE_EQ(f, t.FloatOk ? t.Float : 7.5);
        QString s = QStringLiteral("same");
        EXPECT_EQ(base.ReadString(c, t.Number, s), t.StringOk);
        // Rows that succeed without a text in the table are skipped here.
        if (t.String)
            EXPECT_EQ(s, QString::fromUtf8(t.String));
        if (!t.StringOk)
            EXPECT_EQ(s, QStringLiteral("same"));
    }
    // The float text uses the program's decimal comma, whatever the
    // environment's locale, and 15 significant digits.
    QString s;
    ASSERT_TRUE(base.ReadString(c, 3, s));
    EXPECT_EQ(s, QStringLiteral("-3,9"));
    {
        // The comma locale holds only while this object lives. The text must be the same inside
        // this scope as before it, so the sign comes from the program and not from the C library's
        // current locale.
        const TCommaLocale comma;
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        ASSERT_TRUE(base.ReadString(c, 3, s));
        EXPECT_EQ(s, QStringLiteral("-3,9"));
    }
    uint8_t by = 0;
    bool bo = false;
    // Number 2 is the WORD 65534, or 0xFFFE; the byte read keeps its low eight bits, 0xFE = 254.
    EXPECT_TRUE(base.ReadByte(c, 2, by));
    EXPECT_EQ(by, 254);
    // Any nonzero number reads as true, not only 1.
    EXPECT_TRUE(base.ReadBool(c, 8, bo));
    EXPECT_TRUE(bo);
    EXPECT_EQ(base.GetBinarySize(c, 4), 5);  // text and its zero byte
    EXPECT_EQ(base.GetBinarySize(c, 6), 2);
    // An absent property gives -1, which keeps it apart from an empty binary, whose size is 0.
    EXPECT_EQ(base.GetBinarySize(c, 99), -1);
    base.CloseCollection(c);
    base.Close();
    // After loading, the index is built from the file's bytes and not carried along by writes, so
    // the comparison is made once more on this path.
    ASSERT_TRUE(base.Open(Path("conv.dat"), false, "", 0));
    const int loaded = base.OpenCollection(-1, "C", false);
    sameThroughProps(loaded);
    base.Close();
}

// A rewritten property keeps its place in stored order even when its type and size change, and
// those behind it close up or move away.
TEST_F(ConfigBaseFileTest, RewriteReplacesInPlaceAndMovesTheRest)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("replace.dat"), 128));
    const int c = base.OpenCollection(-1, "C", true);
    base.WriteInt(c, 4, 1);
    base.WriteString(c, 5, "hello");
    base.WriteInt(c, 6, 2);
    // The text took 2 + 6 = 8 bytes and the DWORD takes 2 + 4 = 6, so property 6 moves forward by
    // 2. Reading it below shows that it was moved whole.
    base.WriteInt(c, 5, 100000);
    std::vector<std::pair<int, int>> seen;
    TCfgPropertyRec rec;
    for (bool f = base.FirstProperty(c, rec); f; f = base.NextProperty(c, rec))
        seen.emplace_back(rec.Number, rec.Type);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{4, 6}, {5, 2}, {6, 6}}));
    // Two BYTE properties of 2 + 1 bytes with the DWORD of 2 + 4 between them: 12 bytes and no gap
    // left by the longer text.
    EXPECT_EQ(base.GetHandleInfo(c)->Length, 3 + 6 + 3);
    int32_t v = 0;
    EXPECT_TRUE(base.ReadInt(c, 6, v));
    EXPECT_EQ(v, 2);
    // A text with a zero character keeps only what comes before it: the
    // stored form cannot hold one.
    base.WriteString(c, 7, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    QString s;
    EXPECT_TRUE(base.ReadString(c, 7, s));
    EXPECT_EQ(s, QStringLiteral("ab"));
    EXPECT_EQ(base.GetBinarySize(c, 7), 3);
    base.Close();
}

// Reads out of stored order find every property, also after writes that
// move the properties behind a rewritten one or append new ones.
TEST_F(ConfigBaseFileTest, ReadsInAnyOrderFollowWritesThatMoveProperties)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("order.dat"), 128));
    const int c = base.OpenCollection(-1, "C", true);
    // The expected contents. Each write goes to the store and here alike, so this map also tells
    // which numbers must be absent.
    std::map<int, QByteArray> model;  // number -> text
    // A fixed seed makes a failing sequence repeat on the next run.
    std::mt19937 rng(1214);
    std::vector<int> numbers;
    for (int n = 0; n < 40; ++n)
        numbers.push_back(n * 97 % 4096);  // spread over the whole number range
    // The length is drawn anew, from 0 to 29, so a rewrite mostly changes the size and shifts the
    // properties behind it. The letter depends on the number, so a read that lands on another
    // property usually shows a foreign letter.
    auto write = [&](int number) {
        const QByteArray text(int(rng() % 30), char('a' + number % 26));
        base.WriteText(c, number, text.constData());
        model[number] = text;
    };
    // Reads every known property in a shuffled order, so that no read can profit from the place
    // where the one before it ended. Then it asks for numbers that may be missing.
    auto checkAll = [&](const char* step) {
        std::vector<int> order;
        for (const auto& [number, text] : model)
            order.push_back(number);
        std::shuffle(order.begin(), order.end(), rng);
        for (int number : order) {
            QString read;
            ASSERT_TRUE(base.ReadString(c, number, read)) << step << " " << number;
            EXPECT_EQ(read.toLatin1(), model[number]) << step << " " << number;
        }
        // None of these is a multiple of 97, so they are absent at first. A later random append
        // may add one of them, hence the look into the model before absence is demanded.
        for (int absent : {1, 4095, 2000})
            if (!model.count(absent)) {
                QString read;
                EXPECT_FALSE(base.ReadString(c, absent, read)) << step << " " << absent;
            }
    };
    std::shuffle(numbers.begin(), numbers.end(), rng);
    for (int number : numbers)
        write(number);
    checkAll("written");
    for (int round = 0; round < 20; ++round) {
        write(numbers[rng() % numbers.size()]);  // a new size moves what follows
        checkAll("rewritten");
        const int fresh = int(rng() % 4096);
        write(fresh);  // an append, or a rewrite of a present number
        checkAll("appended");
        // The same room taken by a value of another type.
        const int same = numbers[rng() % numbers.size()];
        // 300 is stored as a WORD of 2 bytes, and the text "a" after it also takes 2 with its zero
        // byte. The second write thus changes the type while no position moves, which an index
        // that only watches sizes would miss.
        base.WriteInt(c, same, 300);
        model[same] = "300";
        checkAll("a number");
        base.WriteText(c, same, "a");
        model[same] = "a";
        checkAll("same size, other type");
    }
    base.Close();
}

// The raw image of a collection is its properties in stored form, read one
// by one; absent numbers are absent before and after appends.
TEST_F(ConfigBaseFileTest, RawCollectionAndAbsentPropertiesFollowTheStoredProperties)
{
    // Builds the expected image from the public walk: a tag with the low byte first, a 4-byte size
    // for binaries only, then the value bytes. The value is fetched by number, so for a number
    // stored twice it would take the bytes of the first one.
    auto walked = [](TConfigBaseFile& base, int c) {
        QByteArray raw;
        TCfgPropertyRec rec;
        for (bool f = base.FirstProperty(c, rec); f; f = base.NextProperty(c, rec)) {
            const uint16_t h = uint16_t(rec.Number << 4 | rec.Type);
            raw.append(char(h & 0xFF)).append(char(h >> 8));
            if (rec.Type == cptBinary)
                for (int i = 0; i < 4; ++i)
                    raw.append(char(uint32_t(rec.Size) >> (8 * i)));
            QByteArray v(rec.Size, '\0');
            base.ReadBinary(c, rec.Number, v.data(), rec.Size);
            raw += v;
        }
        return raw;
    };
    const QString path = Path("raw.dat");
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 128));
        const int c = base.OpenCollection(-1, "C", true);
        // The numbers are written out of numeric order and cover each stored type, so the image
        // must follow the order of writing and not the numbers.
        base.WriteBool(c, 9, true);
        base.WriteString(c, 1, "текст");
        base.WriteInt(c, 4000, 70000);
        base.WriteFloat(c, 3, 2.5);
        base.WriteBinary(c, 7, "\0\1\2", 3);
        base.WriteShort(c, 2, 300);
        EXPECT_EQ(ReadRawCollection(base, c), walked(base, c));
        int32_t v = 0;
        // The failed read comes before the append on purpose: an answer of "absent" that was
        // remembered must not outlive the write that adds the number.
        EXPECT_FALSE(base.ReadInt(c, 5, v));
        base.WriteInt(c, 5, 1);
        EXPECT_TRUE(base.ReadInt(c, 5, v));
        EXPECT_FALSE(base.ReadInt(c, 6, v));
        // Same size, so that the damage below only renumbers it.
        base.WriteInt(c, 6, 2);
        base.Close();
    }
    // Reopened: the same image; then a damaged copy repeating number 5,
    // where the first one counts.
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, "", 0));
        const int c = base.OpenCollection(-1, "C", false);
        const QByteArray raw = ReadRawCollection(base, c);
        EXPECT_EQ(raw, walked(base, c));
        // The key computed straight from the collection must equal the key of its raw image, so
        // the two ways of getting it can be exchanged.
        EXPECT_EQ(ReadCollectionKey(base, c, TStoredImageKey::TLetters::Exact),
                  TStoredImageKey::Of(raw, TStoredImageKey::TLetters::Exact));
        int32_t v = 0;
        EXPECT_FALSE(base.ReadInt(c, 8, v));
        base.Close();
    }
    QByteArray f = ReadAll(path);
    // The stored form of property 6 with value 2: the tag is 6 << 4 | 6 = 0x66, low byte first,
    // then the value byte.
    const qsizetype at = f.indexOf(QByteArray::fromHex("6600") + char(2));
    ASSERT_GT(at, 0);
    // Turns the tag into 5 << 4 | 6 = 0x56. The collection now holds number 5 twice, first with
    // value 1 and then with 2, and number 6 no longer exists. No length changes, so the file still
    // loads.
    SetU16(f, at, 0x56);
    const QString damaged = Path("repeats.dat");
    WriteAll(damaged, f);
    TConfigBaseFile base;
    ASSERT_TRUE(base.Open(damaged, false, "", 0));
    const int c = base.OpenCollection(-1, "C", false);
    int32_t v = 0;
    EXPECT_TRUE(base.ReadInt(c, 5, v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(base.ReadInt(c, 6, v));
    EXPECT_EQ(ReadRawCollection(base, c), walked(base, c));
    EXPECT_EQ(ReadCollectionKey(base, c, TStoredImageKey::TLetters::Exact),
              TStoredImageKey::Of(walked(base, c), TStoredImageKey::TLetters::Exact));
    base.Close();
}

// A GUID is stored as the 16 bytes it has in memory, so its first three fields are little-endian
// and the last eight bytes keep their order.
TEST_F(ConfigBaseFileTest, GuidKeepsMemoryLayoutAndShortValuesFillOnlyTheirBytes)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("guid.dat"), 128));
    const int c = base.OpenCollection(-1, "C", true);
    const QUuid g(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16);
    base.WriteGuid(c, 1, g);
    char raw[16];
    ASSERT_TRUE(base.ReadBinary(c, 1, raw, -1));
    EXPECT_EQ(QByteArray(raw, 16), QByteArray::fromHex("0403020106050807090a0b0c0d0e0f10"));
    QUuid back;
    EXPECT_TRUE(base.ReadGuid(c, 1, back));
    EXPECT_EQ(back, g);
    // Two bytes where a GUID takes sixteen: the read succeeds and overwrites only the first two
    // bytes in memory. These are the low half of data1, so 0x01020304 becomes 0x0102BBAA and the
    // rest keeps what the caller had.
    base.WriteBinary(c, 2, "\xAA\xBB", 2);
    QUuid partial = g;
    EXPECT_TRUE(base.ReadGuid(c, 2, partial));
    EXPECT_EQ(partial.data1, 0x0102BBAAu);
    EXPECT_EQ(partial.data2, g.data2);
    base.Close();
}

// Names compare without case for Latin letters only, and a lookup also asks for the right kind of
// child. Creating a child with an empty name gives it a name made of a dollar sign and a number.
TEST_F(ConfigBaseFileTest, NamesMatchLatinCaseOnlyAndNamelessChildrenAreNumbered)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("names.dat"), 128));
    base.ClosePart(base.OpenPart(-1, "Abc", true));
    base.ClosePart(base.OpenPart(-1, QStringLiteral("Таблица"), true));
    // These three prepare the numbering below: a collection, a name with a letter after its
    // digits, and a zero.
    base.CloseCollection(base.OpenCollection(-1, "$1", true));
    base.ClosePart(base.OpenPart(-1, "$7x", true));
    base.ClosePart(base.OpenPart(-1, "$0", true));

    const int found = base.OpenPart(-1, "aBC", false);
    EXPECT_GE(found, 0);
    base.ClosePart(found);
    EXPECT_EQ(base.OpenPart(-1, QStringLiteral("таблица"), false), -1);
    // An empty name makes a new child only when creating; a lookup with it finds nothing.
    EXPECT_EQ(base.OpenPart(-1, "", false), -1);
    EXPECT_EQ(base.OpenCollection(-1, "Abc", false), -1);  // a part, not a collection

    // Becomes "$8": the digits of "$7x" count as 7 even with a letter behind them, and the new
    // number is one above the highest.
    base.ClosePart(base.OpenPart(-1, "", true));
    QStringList names;
    QList<int> kinds;
    QString name;
    TCfgSearchRec rec;
    for (bool f = base.FindFirst(-1, name, rec); f; f = base.FindNext(-1, name, rec)) {
        names << name;
        kinds << rec.Kind;
    }
    EXPECT_EQ(names, (QStringList{"Abc", QStringLiteral("Таблица"), "$1", "$7x", "$0", "$8"}));
    // Kind is 0 for a part and 1 for a collection, so only "$1" gives 1.
    EXPECT_EQ(kinds, (QList<int>{0, 0, 1, 0, 0, 0}));
    base.Close();
}

// Names and texts are stored in code page 1251: a character it lacks goes
// as its nearest one, as every file writer takes it; one with no nearest
// character refuses the save, naming the value and where it was to go, and
// the file stays as it was. Looking a name up never refuses: a name that
// cannot be stored names nothing stored.
TEST_F(ConfigBaseFileTest, TextsAndNamesTakeTheNearestCharacterOrRefuseTheSave)
{
    const QString path = Path("codepage.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    base.SetVersion(86, "TB");
    int p = base.OpenPart(-1, "P", true);
    int c = base.OpenCollection(p, "C", true);
    // Mixes what the code page has with what it lacks. The quotes and the number sign are stored
    // as they are, é becomes e, the arrow becomes > and the wide letters become plain A and B.
    base.WriteString(c, 1, QStringLiteral("Café «№ 5» → ＡＢ"));
    base.CloseCollection(base.OpenCollection(p, QStringLiteral("Crème"), true));
    // A decoy for the lookups below: a conversion that turned an unknown character into a question
    // mark would find this collection.
    base.CloseCollection(base.OpenCollection(p, "?", true));
    base.CloseCollection(c);
    base.ClosePart(p);
    base.Close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    TDatLayout layout;
    ASSERT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
    // The collection's raw bytes: tag 0x0014 for number 1 and type 4 (text), then the converted
    // text and its zero byte.
    EXPECT_EQ(layout.Contents["/P/C"], QByteArray("\x14\x00", 2) + "Cafe \xAB\xB9 5\xBB > AB" + QByteArray(1, '\0'));
    // The directory of P stores the converted name too, preceded by its length of 5.
    EXPECT_TRUE(layout.Contents["/P/"].contains(QByteArray("\x05\x00" "Creme", 7)));
    const QByteArray before = ReadAll(path);

    // Lookups: the nearest name finds the stored one; a name with no place
    // finds nothing, not even "?", and the save goes on.
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    p = base.OpenPart(-1, "P", false);
    ASSERT_GE(p, 0);
    c = base.OpenCollection(p, QStringLiteral("CRÈME"), false);
    EXPECT_GE(c, 0);
    base.CloseCollection(c);
    EXPECT_EQ(base.OpenCollection(p, QStringLiteral("中"), false), -1);
    // Dropping the character that can't be stored would leave "P", which exists, so the lookup
    // must refuse the name as a whole.
    EXPECT_EQ(base.OpenPart(-1, QStringLiteral("P😀"), false), -1);
    EXPECT_FALSE(base.DeleteCollection(p, QStringLiteral("中")));
    EXPECT_FALSE(base.DeletePart(-1, QStringLiteral("中")));
    c = base.OpenCollection(p, "C", false);
    QString text;
    ASSERT_TRUE(base.ReadString(c, 1, text));
    EXPECT_EQ(text, QStringLiteral("Cafe «№ 5» > AB"));
    base.WriteString(c, 2, QStringLiteral("ÀÉÎ"));
    // Read back in the same session, before any save: the conversion happens on writing, so memory
    // and file give the same text.
    ASSERT_TRUE(base.ReadString(c, 2, text));
    EXPECT_EQ(text, "AEI");
    base.CloseCollection(c);
    base.ClosePart(p);
    base.Close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The state the refused saves below must leave untouched. It is taken after this session,
    // which added property 2.
    const QByteArray written = ReadAll(path);
    EXPECT_NE(written, before);

    // Refusals: each in a save that has already changed something.
    const struct {
        const char* Name;
        std::function<void(int part, int coll)> Call;
        QString Text;
    } cases[] = {
        {"text", [&](int, int coll) { base.WriteString(coll, 3, QStringLiteral("цена 中 руб.")); },
         QStringLiteral("Коллекция 'C' раздела 'P', свойство 3: 'цена 中 руб.' содержит знак '中', "
                        "которого нет в кодировке CP1251")},
        {"text past the nearest ones", [&](int, int coll) { base.WriteString(coll, 3, QStringLiteral("é😀")); },
         QStringLiteral("Коллекция 'C' раздела 'P', свойство 3: 'é😀' содержит знак '😀', "
                        "которого нет в кодировке CP1251")},
        {"collection name", [&](int part, int) { base.OpenCollection(part, QStringLiteral("Имя中"), true); },
         QStringLiteral("Новая коллекция в разделе 'P': 'Имя中' содержит знак '中', которого нет в кодировке CP1251")},
        {"part name", [&](int, int) { base.OpenPart(-1, QStringLiteral("ß"), true); },
         QStringLiteral("Новый раздел: 'ß' содержит знак 'ß', которого нет в кодировке CP1251")},
        {"type code", [&](int, int) { base.SetVersion(87, QStringLiteral("中B")); },
         QStringLiteral("Код вида файла: '中B' содержит знак '中', которого нет в кодировке CP1251")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        p = base.OpenPart(-1, "P", false);
        c = base.OpenCollection(p, "C", false);
        ASSERT_GE(c, 0);
        // The session already has a changed property and a new collection when the call fails.
        // Neither may reach the file, which proves that the whole save is dropped and not just the
        // failing step.
        base.WriteString(c, 1, "changed");
        base.CloseCollection(base.OpenCollection(p, "New", true));
        messages.clear();
        EXPECT_THROW(t.Call(p, c), EAbort);
        EXPECT_EQ(messages, QStringList{FileErrorText(path, t.Text)});
        base.Close();
        EXPECT_EQ(ReadAll(path), written);
    }
}

// Each opening loads its own copy of the collection, and closing writes that copy out. The copy
// closed last therefore decides the contents, and the blocks must come out right even though the
// other copy has changed the chain in between.
TEST_F(ConfigBaseFileTest, TwoCopiesOfOneCollectionStayConsistent)
{
    const QString path = Path("copies.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    int c = base.OpenCollection(-1, "C", true);
    // With its tag and size this is 306 bytes, so three blocks: 120 + 126 gives only 246.
    const QByteArray big(300, 'q');
    base.WriteBinary(c, 1, big.constData(), int(big.size()));
    base.CloseCollection(c);

    const int first = base.OpenCollection(-1, "C", false);
    const int second = base.OpenCollection(-1, "C", false);
    EXPECT_NE(first, second);
    // Closing this copy leaves 7 bytes in one block and frees two that the second copy still
    // remembers from its loading. When the second one is saved it must not write into them as if
    // they were its own, or a block would be both free and in use.
    base.WriteBinary(first, 1, "s", 1);  // shrinks: frees blocks
    base.CloseCollection(first);
    base.WriteInt(second, 2, 5);         // still the long copy: closed last, it wins
    base.CloseCollection(second);
    base.Close();
    TDatLayout layout;
    EXPECT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    c = base.OpenCollection(-1, "C", false);
    EXPECT_EQ(base.GetBinarySize(c, 1), 300);
    base.Close();
}

// Deleting goes by name, so the caller's handles on the object can't stay valid. Both are
// released, and what was written through one of them but not saved is dropped, as its blocks now
// belong to nobody.
TEST_F(ConfigBaseFileTest, DeletingAnOpenObjectReleasesEveryHandleOnIt)
{
    const QString path = Path("delopen.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    const int p = base.OpenPart(-1, "P", true);
    const int c1 = base.OpenCollection(p, "C", true);
    base.CloseCollection(c1);
    const int a = base.OpenCollection(p, "C", false);
    const int b = base.OpenCollection(p, "C", false);
    base.WriteString(b, 1, "late");
    EXPECT_TRUE(base.DeleteCollection(p, "C"));
    EXPECT_FALSE(base.GetHandleInfo(a)->InUse());
    EXPECT_FALSE(base.GetHandleInfo(b)->InUse());
    // The second deletion returns false without raising, since a missing name is an ordinary
    // answer.
    EXPECT_FALSE(base.DeleteCollection(p, "C"));
    base.ClosePart(p);
    base.Close();
    TDatLayout layout;
    EXPECT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
}

// Wrong numbers and handles end in EAbort after exactly one message that names the file. The
// second half uses up the handle table and checks that running out of handles cancels the whole
// save.
TEST_F(ConfigBaseFileTest, HandleErrors)
{
    const QString path = Path("handles.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    const int c = base.OpenCollection(-1, "C", true);
    struct {
        const char* Name;
        std::function<void()> Call;
        const char* Text;
    } cases[] = {
        {"number 4096", [&] { base.WriteInt(c, 4096, 1); }, "Неверный номер свойства."},
        {"number -1", [&] { base.WriteBool(c, -1, true); }, "Неверный номер свойства."},
        {"close -1", [&] { base.ClosePart(-1); }, "Неверный дескриптор."},
        {"collection as part", [&] { base.ClosePart(c); }, "Неверный дескриптор."},
        {"handle 30", [&] { base.CloseCollection(30); }, "Неверный дескриптор."},
        {"read from part", [&] { int32_t v; base.ReadInt(0, 1, v); }, "Неверный дескриптор."},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        messages.clear();
        EXPECT_THROW(t.Call(), EAbort);
        EXPECT_EQ(messages, QStringList{FileErrorText(path, QString::fromUtf8(t.Text))});
    }
    base.Close();

    // 30 handles, the root's included: the 31st fails.
    ASSERT_TRUE(base.Create(path, 128));
    base.Close();
    const QByteArray empty = ReadAll(path);
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    // Handles are given out from the lowest free one. The root has 0, so the collections get 1 to
    // 29 and the table is full.
    for (int i = 1; i < 30; ++i)
        EXPECT_EQ(base.OpenCollection(-1, QString::number(i), true), i);
    messages.clear();
    EXPECT_THROW(base.OpenCollection(-1, "31", true), EAbort);
    EXPECT_EQ(messages, QStringList{FileErrorText(path, QStringLiteral("Нет свободных описаний."))});
    base.Close();
    // The failed save changed nothing, so no entry "31" either.
    EXPECT_EQ(ReadAll(path), empty);
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    EXPECT_EQ(base.OpenCollection(-1, "31", false), -1);
    // The root goes with handle 0 until the next Open.
    base.ClosePart(0);
    messages.clear();
    EXPECT_THROW(base.OpenPart(-1, "1", false), EAbort);
    EXPECT_EQ(messages, QStringList{FileErrorText(path, QStringLiteral("Неверный дескриптор."))});
    base.Close();
    TDatLayout layout;
    EXPECT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
}

// Opening compares the file's kind code with the one asked for, then its priority with the
// caller's threshold. A wrong kind refuses the file; a low priority only makes it read-only.
TEST_F(ConfigBaseFileTest, OpenChecksFileKindAndPriority)
{
    // Makes a file with a given kind code and, unless the priority is negative, a priority. It
    // uses EXPECT_TRUE because the ASSERT macros return without a value and can't stand in a
    // lambda that returns a path.
    auto make = [&](const QString& name, const QString& code, int priority) {
        TConfigBaseFile base;
        EXPECT_TRUE(base.Create(Path(name), 128));
        base.SetVersion(86, code);
        if (priority >= 0)
            base.SetPriority(uint8_t(priority));
        base.Close();
        return Path(name);
    };
    const QString tf = make("tf.dat", "TF", -1);
    const QString low = make("low.dat", "TB", 40);
    const QString none = make("none.dat", "", -1);
    const QString missing = Path("TBLMAN.DAT");
    const QString config = Path("sub/config.dat");
    // Makes the folder only. The file config.dat stays missing for the creation step at the end.
    QDir().mkpath(Path("sub"));

    // Each row is one call of Open with its result, the single message shown (empty for none) and
    // the read-only state. An empty code on either side, in the file or in the call, fits
    // everything. A priority limits writing only when it is below the threshold: 40 against 50 is
    // read-only, 40 against 40 is not, and a file without a priority is not limited.
    struct {
        const char* Name;
        QString File;
        bool Create;
        QString Code;
        int Threshold;
        bool Result;
        QString Message;
        bool ReadOnly;
    } cases[] = {
        {"missing with create", missing, true, "TB", 0, false,
         QStringLiteral("Не могу открыть файл с описаниями таблиц:\n") + missing, false},
        {"missing, code without text", missing, true, "RO", 0, false, QStringLiteral("Не могу открыть файл ") + missing,
         false},
        {"missing common places", missing, true, "EM", 0, false,
         QStringLiteral("Не могу открыть файл с описанием массива общих мест:\n") + missing, false},
        {"missing without create", missing, false, "TB", 0, false, QString(), false},
        {"foreign kind", tf, false, "TB", 0, false,
         QStringLiteral("Не могу открыть файл ") + tf + QStringLiteral("\n\nФайл не содержит описания таблиц"), false},
        {"foreign kind without text", tf, false, "RO", 0, false,
         QStringLiteral("Не могу открыть файл ") + tf + QStringLiteral("\n\nФайл не содержит нужного формата"), false},
        {"screen forms", tf, false, "SC", 0, false,
         QStringLiteral("Не могу открыть файл ") + tf +
             QStringLiteral("\n\nФайл не содержит описания экранных форм.\nМастер экранных форм отключен"),
         false},
        {"reports with create", tf, true, "RE", 0, false,
         QStringLiteral("Не могу открыть файл ") + tf +
             QStringLiteral("\n\nФайл не содержит описания отчетов.\nЗапись шаблонов в файл невозможна"),
         false},
        {"no code fits any", none, false, "TB", 0, true, QString(), false},
        {"any code", tf, false, "", 0, true, QString(), false},
        {"below threshold", low, false, "TB", 50, true, QString(), true},
        {"at threshold", low, false, "TB", 40, true, QString(), false},
        {"no priority", tf, false, "TF", 50, true, QString(), false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        messages.clear();
        TConfigBaseFile base;
        EXPECT_EQ(base.Open(t.File, t.Create, t.Code, t.Threshold), t.Result);
        EXPECT_EQ(messages, t.Message.isEmpty() ? QStringList() : QStringList{t.Message});
        if (t.Result)
            EXPECT_EQ(base.IsReadOnly(), t.ReadOnly);
        base.Close();
        // Closing clears the read-only state, so it can't leak into the next file opened with the
        // same object.
        EXPECT_FALSE(base.IsReadOnly());
    }
    // The rows that asked for creation must not have made this file: asking is not enough for a
    // name other than the configuration's.
    EXPECT_FALSE(QFile::exists(missing));

    // Reports read without create raise the message instead of showing it.
    {
        TConfigBaseFile base;
        try {
            base.Open(tf, false, "RE", 0);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Файл не содержит описания отчетов.\nШаблоны из файла не загружены"));
        }
    }

    // A missing CONFIG.DAT is created, whatever its letter case.
    {
        // A new file takes its version byte from the running program: "10.86" gives 86. The scope
        // object provides the program version only inside this block.
        TProgramVersion program{QStringLiteral("10.86")};
        TServiceScope<TProgramVersion> scope(&program);
        TConfigBaseFile base;
        messages.clear();
        EXPECT_TRUE(base.Open(config, true, "CO", 0));
        EXPECT_TRUE(messages.isEmpty());
        uint8_t version = 0;
        QString code;
        base.GetVersion(version, code);
        EXPECT_EQ(version, 86);
        EXPECT_EQ(code, QStringLiteral("CO"));
        EXPECT_EQ(base.GetBlockSize(), 128);
        base.Close();
    }
    // A new configuration is as small as a fresh store: two blocks of 128 bytes.
    EXPECT_EQ(ReadAll(config).size(), 256);

    // With a threshold the priority byte is read first: a file too short to
    // hold it is a file error.
    const QString shortFile = Path("short.dat");
    // A complete 10-byte header and nothing after it, so the signature and block size are accepted
    // and only the read of the priority byte runs past the end.
    WriteAll(shortFile, QByteArray::fromHex("43420200800001000000"));
    {
        TConfigBaseFile base;
        messages.clear();
        EXPECT_THROW(base.Open(shortFile, false, QString(), 50), EAbort);
        EXPECT_EQ(messages, QStringList{FileErrorText(shortFile, SystemErrorText(ENODATA) + ".")});
        base.Close();
    }
}

// What stands under the file's name but is no plain file (a pipe, a link to
// one, a device, a folder) is refused at once in the user's words, naming
// the file, whether opened for reading or for writing: never waited on nor
// read. The facade raises nothing more. In a child that a wait on the pipe
// cannot hold.
TEST_F(ConfigBaseFileTest, NoPlainFileUnderTheNameIsRefusedAtOnce)
{
    const QString pipe = Path("pipe.dat");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const QString pipeLink = Path("link.dat");
    ASSERT_TRUE(QFile::link(pipe, pipeLink));
    const QString device = Path("zero.dat");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString folder = Path("folder.dat");
    ASSERT_TRUE(QDir().mkdir(folder));
    // The wording must tell the kinds apart, and a link is judged by what it leads to, not
    // reported as a link.
    const struct {
        const char* Name;
        QString File, What;
    } cases[] = {
        {"pipe", pipe, QStringLiteral("Это канал, а не файл.")},
        {"link to a pipe", pipeLink, QStringLiteral("Это канал, а не файл.")},
        {"device", device, QStringLiteral("Это устройство, а не файл.")},
        {"folder", folder, QStringLiteral("Это папка, а не файл.")},
    };
    for (const auto& c : cases) {
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Name << (readOnly ? ", read-only" : ", for writing"));
            // The work runs in a child with an alarm of 60 seconds, since opening a pipe that
            // nobody writes to would otherwise wait for ever. An alarm that goes off kills the
            // child by a signal, so the WIFEXITED check fails and the parent goes on.
            const TChildAnswer child = AnswerOfAChild([&] {
                ::alarm(60);
                QStringList out;
                messages.clear();
                TConfigBaseFile base;
                out << (base.OpenReadOnly(readOnly, c.File, false, QString(), 0) ? QStringLiteral("opened")
                                                                                 : QStringLiteral("refused"));
                base.Close();
                out << messages;
                messages.clear();
                // The second half goes through the facade, which raises EAbort after the report.
                // The answer must be "reported" followed by one message, so a second report of the
                // same failure would lengthen the joined answer and be noticed.
                TConfigBase facade;
                try {
                    OpenDatFile(facade, c.File, {QStringLiteral("TB"), true, readOnly});
                    out << QStringLiteral("opened");
                } catch (const EAbort&) {
                    out << QStringLiteral("reported");
                } catch (const Exception& e) {
                    out << e.Message();
                }
                out << messages;
                return out.join(QLatin1Char('|')).toUtf8();
            });
            ASSERT_TRUE(WIFEXITED(child.Status)) << "ended by signal " << WTERMSIG(child.Status);
            const QString refusal = QStringLiteral("Не могу открыть файл \n") + c.File + QStringLiteral("\n\n") + c.What;
            EXPECT_EQ(child.Answer.toStdString(),
                      QStringList({QStringLiteral("refused"), refusal, QStringLiteral("reported"), refusal})
                          .join(QLatin1Char('|'))
                          .toStdString());
        }
    }
    // The refused openings, some of them for writing, must not have replaced the pipe with a file
    // or removed the folder.
    EXPECT_EQ(QFileInfo(pipe).isFile(), false);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Covers both ways to a read-only store: a file priority below the threshold, and an explicit
// request. Reading goes on working in either, and the file's bytes stay the same.
TEST_F(ConfigBaseFileTest, ReadOnlyBaseRefusesWrites)
{
    TConfigBaseFile base;
    const QString path = Path("prio.dat");
    ASSERT_TRUE(base.Create(path, 128));
    base.SetPriority(40);
    base.CloseCollection(base.OpenCollection(-1, "C", true));
    base.Close();
    const QByteArray before = ReadAll(path);

    ASSERT_TRUE(base.Open(path, false, QString(), 50));
    ASSERT_TRUE(base.IsReadOnly());
    messages.clear();
    // Creating a part is refused at once, while the property write further down is refused only on
    // closing its collection, because until then it changes just the loaded copy.
    EXPECT_THROW(base.OpenPart(-1, "New", true), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(FileErrorText(path, QString())));
    // The priority rules are named with both priorities; no system call
    // failed, so none is blamed.
    EXPECT_TRUE(messages[0].endsWith(
        QStringLiteral("Файл доступен только для чтения по приоритетам: приоритет файла 40 ниже приоритета записи 50.")))
        << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(SystemErrorText(EACCES)));
    // The refused write doesn't end the session: an existing collection can still be opened.
    const int c = base.OpenCollection(-1, "C", false);
    ASSERT_GE(c, 0);
    base.Close();
    EXPECT_EQ(ReadAll(path), before);

    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    EXPECT_TRUE(base.IsReadOnly());
    const int c2 = base.OpenCollection(-1, "C", false);
    base.WriteInt(c2, 1, 1);  // in memory only; refused when it reaches the file
    messages.clear();
    EXPECT_THROW(base.CloseCollection(c2), EAbort);
    EXPECT_EQ(messages.size(), 1);
    base.Close();
    EXPECT_EQ(ReadAll(path), before);
}

// Block numbers have 16 bits. With 0xFFFF as the last number and no free block, the next one would
// be 0x10000, which wraps to 0, the header's own block. The store must report that no block is
// left instead.
TEST_F(ConfigBaseFileTest, BlockNumbersDoNotWrap)
{
    const QString path = Path("full.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    base.Close();
    QByteArray f = ReadAll(path);
    // Only the field in the header is changed. The file itself still has two blocks, which is
    // enough to load the root and get as far as the allocation.
    SetU16(f, 6, 0xFFFF);  // every block number taken
    WriteAll(path, f);
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    messages.clear();
    EXPECT_THROW(base.OpenPart(-1, "P", true), EAbort);
    EXPECT_EQ(messages, QStringList{FileErrorText(path, QStringLiteral("Не удалось выделить свободный блок."))});
    base.Close();
    EXPECT_EQ(ReadAll(path), f);
}

// Header damage makes Open return false with a message; damage in a chain, a directory or a
// property raises EAbort at the step that loads it. In both cases there is exactly one report, and
// the file stays byte for byte as it was.
TEST_F(ConfigBaseFileTest, DamagedFilesAreRefusedAndNeverWritten)
{
    // A sound base: root -> part P (block 2) -> collection C (block 3) with
    // property 1 = "abc"; then each case damages one thing.
    const QString good = Path("good.dat");
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(good, 128));
        const int p = base.OpenPart(-1, "P", true);
        const int c = base.OpenCollection(p, "C", true);
        base.WriteString(c, 1, "abc");
        base.CloseCollection(c);
        base.ClosePart(p);
        base.Close();
    }
    const QByteArray sound = ReadAll(good);
    ASSERT_EQ(sound.size(), 4 * 128);
    const QString broken = QStringLiteral("Файл разрушен или имеет старую версию.");
    // The offsets follow from the layout: block 2 is P's directory and block 3 the collection.
    // Within a block the link is at 0, the length at 4 and the contents at 8. A name length stands
    // 4 bytes into its entry. A row with a Message is refused by Open, one with a Text is a file
    // error.
    struct {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
        QString Message;  // empty: a file error with Text
        const char* Text;
    } cases[] = {
        {"signature", [](QByteArray& f) { f[0] = 'X'; }, broken, nullptr},
        {"format", [](QByteArray& f) { SetU16(f, 2, 3); }, broken, nullptr},
        {"block size small", [](QByteArray& f) { SetU16(f, 4, 64); }, broken, nullptr},
        {"block size negative", [](QByteArray& f) { SetU16(f, 4, 0x8000); }, broken, nullptr},
        {"short header", [](QByteArray& f) { f.truncate(9); }, broken, nullptr},
        {"empty file", [](QByteArray& f) { f.clear(); }, broken, nullptr},
        {"chain too long", [](QByteArray& f) { SetU16(f, 3 * 128, 2); }, {}, "Неверная длина блока."},
        {"chain loops", [](QByteArray& f) { SetU16(f, 3 * 128, 3); SetI32(f, 3 * 128 + 4, 300); }, {},
         "Неверная длина блока."},
        {"chain too short", [](QByteArray& f) { SetI32(f, 3 * 128 + 4, 200); }, {}, "Объект загружен неполностью."},
        {"link past last block", [](QByteArray& f) { SetI32(f, 3 * 128 + 4, 200); SetU16(f, 3 * 128, 9); }, {},
         "Объект загружен неполностью."},
        {"link past end of file", [](QByteArray& f) { f.truncate(3 * 128 + 50); }, {}, "Объект загружен неполностью."},
        {"huge length", [](QByteArray& f) { SetI32(f, 3 * 128 + 4, 0x7FFFFFF0); }, {}, "Объект загружен неполностью."},
        {"negative length", [](QByteArray& f) { SetI32(f, 3 * 128 + 4, -5); }, {}, "Неверная длина блока."},
        {"entry past directory", [](QByteArray& f) { SetU16(f, 2 * 128 + 8 + 4, 40); }, {},
         "Нарушена целостность раздела."},
        {"negative name length", [](QByteArray& f) { SetU16(f, 2 * 128 + 8 + 4, 0xFFFA); }, {},
         "Нарушена целостность раздела."},
        {"property past data", [](QByteArray& f) { SetI32(f, 3 * 128 + 4, 3); }, {}, "Нарушена целостность раздела."},
        {"text without end", [](QByteArray& f) { f[3 * 128 + 8 + 5] = 'd'; }, {}, "Нарушена целостность раздела."},
        {"unknown type", [](QByteArray& f) { f[3 * 128 + 8] = char(0x18); }, {}, "Неизвестный тип свойства."},
        {"type zero", [](QByteArray& f) { f[3 * 128 + 8] = char(0x10); }, {}, "Неизвестный тип свойства."},
        {"root past end", [](QByteArray& f) { SetU16(f, 6, 0); }, {}, "Объект загружен неполностью."},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        const QString path = Path(QStringLiteral("damaged.dat"));
        QByteArray bytes = sound;
        t.Damage(bytes);
        WriteAll(path, bytes);
        messages.clear();
        TConfigBaseFile base;
        bool refused = false;
        try {
            if (!base.Open(path, false, QString(), 0)) {
                refused = true;
            } else {
                const int p = base.OpenPart(-1, "P", false);
                const int c = base.OpenCollection(p, "C", false);
                QString s;
                base.ReadString(c, 1, s);
            }
        } catch (const EAbort&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        const QString expected = t.Message.isEmpty()
                                     ? FileErrorText(path, QString::fromUtf8(t.Text))
                                     : QStringLiteral("Не могу открыть файл \n") + path + QStringLiteral("\n\n") + t.Message;
        // Compared before the attempt to write below, which may add a report of its own.
        EXPECT_EQ(messages, QStringList{expected});
        // Writing after the error is refused too; the file is untouched.
        if (base.GetHandleInfo(0)->InUse())
            EXPECT_THROW(base.ClosePart(base.OpenPart(-1, "New", true)), EAbort);
        base.Close();
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

// The free list is not examined when the file is opened, so Open succeeds; the damage comes out
// when a block is asked for. A head that can't be free must stop the allocation, since taking it
// would overwrite a block in use.
TEST_F(ConfigBaseFileTest, DamagedFreeListIsRefused)
{
    // Free list whose head is the root itself, or loops on one block.
    const QString path = Path("free.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    const int c = base.OpenCollection(-1, "C", true);
    const QByteArray big(300, 'z');
    base.WriteBinary(c, 1, big.constData(), int(big.size()));
    base.CloseCollection(c);
    base.Close();
    const QByteArray sound = ReadAll(path);
    struct {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
    } cases[] = {
        {"head in use", [](QByteArray& f) { SetU16(f, 8, 1); }},
        {"head past last", [](QByteArray& f) { SetU16(f, 8, 50); }},
        {"loop on itself", [](QByteArray& f) {
             // Append a free block that names itself as next.
             const int n = U16(f, 6) + 1;
             f.append(QByteArray(128, '\0'));
             SetU16(f, qsizetype(n) * 128, uint16_t(n));
             SetU16(f, 6, uint16_t(n));
             SetU16(f, 8, uint16_t(n));
         }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        QByteArray bytes = sound;
        t.Damage(bytes);
        WriteAll(path, bytes);
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        messages.clear();
        // One new collection may not be enough: a block that names itself as next can look usable
        // the first time and comes up again, now in use, the second time. Three creations reach
        // the error in each case.
        EXPECT_THROW({
            for (int i = 0; i < 3; ++i)
                base.CloseCollection(base.OpenCollection(-1, QString::number(i), true));
        }, EAbort);
        EXPECT_EQ(messages.last(), FileErrorText(path, QStringLiteral("Не удалось выделить свободный блок.")));
        base.Close();
    }
}

// Random work against a plain model: contents read back as written, and
// every block of the file is used exactly once after every session.
TEST_F(ConfigBaseFileTest, RandomWorkKeepsContentsAndBlocksConsistent)
{
    using TProps = std::map<int, std::pair<int, QByteArray>>;  // number -> type, value bytes
    std::map<QString, std::map<QString, TProps>> model;      // part -> collection -> properties
    const QString path = Path("random.dat");
    std::mt19937 rng(20261213);
    auto rnd = [&](int n) { return int(rng() % uint32_t(n)); };

    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    base.Close();
    // Every session opens the file anew, so blocks freed in one are used again in a later one, and
    // a wrong free list has time to do harm.
    for (int session = 0; session < 25; ++session) {
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        for (int op = 0; op < 40; ++op) {
            // Few names are used on purpose, so that deletions often hit something that exists and
            // collections are rewritten many times.
            const QString part = QStringLiteral("P%1").arg(rnd(6));
            const QString coll = QStringLiteral("C%1").arg(rnd(5));
            const int action = rnd(10);
            if (action == 0) {
                // The result must say whether the part existed, and the model loses the
                // collections together with the part, as the store does.
                EXPECT_EQ(base.DeletePart(-1, part), model.count(part) > 0);
                model.erase(part);
                continue;
            }
            const int p = base.OpenPart(-1, part, true);
            if (action == 1) {
                // The part was just opened with create, so it exists from now on even if it stays
                // empty. Looking it up in the model adds it there too; without that the final
                // comparison would find an extra part in the file.
                auto& colls = model[part];
                EXPECT_EQ(base.DeleteCollection(p, coll), colls.count(coll) > 0);
                colls.erase(coll);
                base.ClosePart(p);
                continue;
            }
            model[part];
            const int c = base.OpenCollection(p, coll, true);
            TProps& props = model[part][coll];
            // Counts down to 0, so each visit makes from one to six writes. With only 12 numbers,
            // many of them replace an earlier property by one of another type and size.
            for (int w = rnd(6); w >= 0; --w) {
                const int number = rnd(12);
                switch (rnd(4)) {
                case 0: {
                    // The shift spreads the values over all magnitudes, so that BYTE, WORD and
                    // DWORD forms all occur. It keeps the sign, and a negative value always ends
                    // as a DWORD.
                    const int32_t v = int32_t(rng()) >> rnd(32);
                    base.WriteInt(c, number, v);
                    const uint32_t u = uint32_t(v);
                    // Takes the low 1, 2 or 4 bytes of the value as they lie in memory, which
                    // matches the file's byte order on a little-endian machine.
                    QByteArray b(reinterpret_cast<const char*>(&u), u < 256 ? 1 : u <= 0xFFFF ? 2 : 4);
                    props[number] = {u < 256 ? 6 : u <= 0xFFFF ? 1 : 2, b};
                    break;
                }
                case 1: {
                    const QByteArray text(rnd(200), char('a' + rnd(26)));
                    base.WriteText(c, number, text.constData());
                    props[number] = {4, text + '\0'};
                    break;
                }
                case 2: {
                    // The length may be 0, so empty binaries are part of the random work; at the
                    // upper end a single value needs several 128-byte blocks.
                    QByteArray bin(rnd(400), '\0');
                    for (char& ch : bin)
                        ch = char(rng());
                    base.WriteBinary(c, number, bin.constData(), int(bin.size()));
                    props[number] = {5, bin};
                    break;
                }
                default: {
                    const double d = double(rng()) / 7.0;
                    base.WriteFloat(c, number, d);
                    props[number] = {3, QByteArray(reinterpret_cast<const char*>(&d), 8)};
                }
                }
            }
            base.CloseCollection(c);
            base.ClosePart(p);
        }
        base.Close();
        TDatLayout layout;
        ASSERT_TRUE(layout.Check(ReadAll(path))) << "session " << session << ": " << layout.Error.toStdString();

        // Everything reads back as the model has it.
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        // Filled only from what the store lists, so the comparison finds extra and missing objects
        // alike, not just wrong values.
        std::map<QString, std::map<QString, TProps>> seen;
        QString pn, cn;
        TCfgSearchRec pr, cr;
        for (bool f = base.FindFirst(-1, pn, pr); f; f = base.FindNext(-1, pn, pr)) {
            ASSERT_TRUE(pr.IsPart);
            ASSERT_FALSE(pr.IsCollection);
            const int p = base.OpenPart(-1, pn, false);
            // Adds the part before its collections are walked, so a part without any still appears
            // and can match its empty counterpart in the model.
            auto& parts = seen[pn];
            for (bool g = base.FindFirst(p, cn, cr); g; g = base.FindNext(p, cn, cr)) {
                const int c = base.OpenCollection(p, cn, false);
                TProps& props = parts[cn];
                TCfgPropertyRec rec;
                for (bool h = base.FirstProperty(c, rec); h; h = base.NextProperty(c, rec)) {
                    QByteArray v(rec.Size, '\0');
                    // The raw bytes are read whatever the type is, so that values are compared in
                    // stored form, without any conversion between.
                    ASSERT_TRUE(base.ReadBinary(c, rec.Number, v.data(), -1));
                    props[rec.Number] = {rec.Type, v};
                }
                base.CloseCollection(c);
            }
            base.ClosePart(p);
        }
        base.Close();
        ASSERT_TRUE(seen == model) << "session " << session;
    }
    EXPECT_TRUE(messages.isEmpty());
}
// A store made in a folder that is not there, or under a path through a
// file, makes nothing; what is asked of it then names the true cause.
TEST_F(ConfigBaseFileTest, AStoreThatCouldNotBeMadeTellsWhy)
{
    // Makes an ordinary file whose name the second case uses as if it were a folder.
    ASSERT_TRUE(QFile(Path("plain")).open(QIODevice::WriteOnly));
    const struct {
        const char* Where;
        QString Cause;
    } cases[] = {
        {"no/such/x.dat", QStringLiteral("Папка не найдена.")},
        {"plain/x.dat", QStringLiteral("Часть пути не является папкой.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        TConfigBaseFile base;
        EXPECT_FALSE(base.Create(Path(c.Where), 128));
        // Cleared after Create, so the comparison covers only what the later call reports. The
        // cause found by Create is kept until then, and OpenPart names it instead of complaining
        // about a handle.
        messages.clear();
        EXPECT_THROW(base.OpenPart(-1, "A", true), EAbort);
        EXPECT_EQ(messages, QStringList{FileErrorText(Path(c.Where), QStringLiteral("Файл не создан: ") + c.Cause)});
        base.Close();
        EXPECT_FALSE(QFileInfo::exists(Path(c.Where)));
    }
}
