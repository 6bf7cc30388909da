/*
 * Runs any configuration-base store through the same behaviour checks. A store's tests supply a
 * TStoreContext, and each case gets its bases from it alone, so nothing here depends on how a
 * store keeps its data. FillStore writes a known tree, while StoreChildren and StoreValues turn a
 * base into text lines that can be compared as string lists. The cases share no state, and each
 * creates its bases under names no other case uses. Part number -1 stands for the root throughout,
 * and it is also what a failed open returns.
 */
#pragma once
// One table of cases that every configuration-base store passes: parts,
// collections, every property type, enumeration, ClearPart, CopyFrom,
// version and priority. Each store's tests run it with their own maker.
#include "configbase/CustomConfigBase.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

// The two functions are all a store has to provide; both must be set before a case runs, as an
// empty std::function throws when called.
struct TStoreContext {
    // A new, closed store of the kind under test.
    std::function<std::unique_ptr<TCustomConfigBase>()> NewStore;
    // The name of a base called `name` in that store.
    std::function<QString(const QString& name)> BaseName;

    // A store with a fresh base of that name.
    std::unique_ptr<TCustomConfigBase> Fresh(const QString& name) const
    {
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. If Create fails,
        // the case is marked as failed but still receives the store.
        auto base = NewStore();
        EXPECT_TRUE(base->Create(BaseName(name), 1024));
        return base;
    }
};

// Run returns void, which is what allows the cases to use ASSERT macros.
struct TStoreCase {
    const char* Name;
    std::function<void(const TStoreContext&)> Run;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for a parameter
// instead of its raw bytes.
inline void PrintTo(const TStoreCase& c, std::ostream* os) { *os << c.Name; }

// The children of a part as sorted "P name" / "C name" lines: the stores list
// them in different orders.
inline QStringList StoreChildren(TCustomConfigBase& base, int part)
{
    // An entry marked as a part gets a "P" line only, so a tree checked with this should not give
    // a part and a collection under one parent the same name.
    QStringList out;
    QString name;
    TCfgSearchRec rec;
    for (bool f = base.FindFirst(part, name, rec); f; f = base.FindNext(part, name, rec))
        out << (rec.IsPart ? QStringLiteral("P ") : QStringLiteral("C ")) + name;
    // Puts collections ahead of parts, as "C" sorts before "P", and Latin names ahead of Cyrillic:
    // "C Z", "C Типы", "P A".
    out.sort();
    return out;
}

// Every property of a base, read by its type: "path number:type=value".
inline void StoreValues(TCustomConfigBase& base, int part, const QString& path, QStringList& out)
{
    // The list of children is complete before the first is opened, so the recursion never
    // interrupts a running FindFirst/FindNext walk.
    for (const QString& child : StoreChildren(base, part)) {
        // Cuts off the two characters "P " or "C ".
        const QString name = child.mid(2);
        if (child.startsWith(u'P')) {
            const int sub = base.OpenPart(part, name, false);
            // The path grows by one step per level, so collection X in part A is reported as A\X.
            StoreValues(base, sub, path + name + QLatin1Char('\\'), out);
            base.ClosePart(sub);
            continue;
        }
        const int c = base.OpenCollection(part, name, false);
        TCfgPropertyRec rec;
        // Properties stay in the order the store returns them and are not sorted, so two bases
        // compare equal only if that order agrees too.
        for (bool more = base.FirstProperty(c, rec); more; more = base.NextProperty(c, rec)) {
            QString value;
            // Each type goes through its own reader. The default branch takes the integer types,
            // bool, byte, word and dword, all through ReadLong.
            switch (rec.Type) {
            case cptBinary: {
                // The size is asked for first so that the buffer fits. Hex keeps zero bytes
                // visible: 0, 1, 2, 3 becomes 00010203.
                QByteArray bytes(base.GetBinarySize(c, rec.Number), '\0');
                base.ReadBinary(c, rec.Number, bytes.data(), int(bytes.size()));
                value = QString::fromLatin1(bytes.toHex());
                break;
            }
            case cptStr:
                base.ReadString(c, rec.Number, value);
                break;
            case cptDouble: {
                double d = 0;
                base.ReadFloat(c, rec.Number, d);
                // Fifteen significant digits print 2.5 as "2.5"; doubles that differ only beyond
                // them give the same line.
                value = QString::number(d, 'g', 15);
                break;
            }
            default: {
                int32_t v = 0;
                base.ReadLong(c, rec.Number, v);
                value = QString::number(v);
            }
            }
            // Only properties produce lines, so empty parts and empty collections leave no trace
            // in the result.
            out << QStringLiteral("%1%2 %3:%4=%5").arg(path, name).arg(rec.Number).arg(rec.Type).arg(value);
        }
        base.CloseCollection(c);
    }
}

inline QStringList StoreValues(TCustomConfigBase& base)
{
    QStringList out;
    StoreValues(base, -1, QString(), out);
    return out;
}

// Root: part "A" holding collection "X" (1 = 5) and part "B"; collections
// "Z" and "Типы" holding one property of every type.
inline void FillStore(TCustomConfigBase& base)
{
    // Opening with true as the last argument creates what is missing; the cases pass false to look
    // without creating.
    const int a = base.OpenPart(-1, QStringLiteral("A"), true);
    const int x = base.OpenCollection(a, QStringLiteral("X"), true);
    base.WriteInt(x, 1, 5);
    base.CloseCollection(x);
    // Opened and closed at once: this leaves an empty part, as the collection Z below is left
    // empty.
    base.ClosePart(base.OpenPart(a, QStringLiteral("B"), true));
    base.ClosePart(a);
    base.CloseCollection(base.OpenCollection(-1, QStringLiteral("Z"), true));
    const int t = base.OpenCollection(-1, QStringLiteral("Типы"), true);
    // The numbers rise from 1 to 7 in writing order, which the case on types relies on when it
    // lists the types. The values test widths and signs: 200 does not fit a signed byte, and
    // -70000 does not fit 16 bits.
    base.WriteBool(t, 1, true);
    base.WriteByte(t, 2, 200);
    base.WriteShort(t, 3, -2);
    base.WriteInt(t, 4, -70000);
    base.WriteFloat(t, 5, 2.5);
    base.WriteString(t, 6, QStringLiteral("Привет"));
    // The data starts with a zero byte, so the length must be given; as a C string it would be
    // empty.
    base.WriteBinary(t, 7, "\0\1\2\3", 4);
    base.CloseCollection(t);
}

// The table is built on the first call and lives until the program ends, so the reference can also
// be used while parameterised tests are being registered.
inline const std::vector<TStoreCase>& StoreCases()
{
    static const std::vector<TStoreCase> cases = {
        {"PartsAndCollectionsAreFoundAgainAndMissingOnesAreAbsent",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("parts"));
             FillStore(*base);
             const int a = base->OpenPart(-1, QStringLiteral("A"), false);
             // Must stop the case here: a failed open gives -1, and the calls below would then
             // search the root instead of A.
             ASSERT_GE(a, 0);
             EXPECT_GE(base->OpenCollection(a, QStringLiteral("X"), false), 0);
             EXPECT_EQ(base->OpenPart(-1, QStringLiteral("Нет"), false), -1);
             EXPECT_EQ(base->OpenCollection(a, QStringLiteral("Z"), false), -1);  // Z lies in the root
             EXPECT_EQ(base->OpenPart(a, QStringLiteral("X"), false), -1);       // X is no part
             // Walks from the root through A and opens the last step as a collection. The final
             // false creates nothing, so a missing step in the middle gives -1, as checked below.
             const int x = base->OpenPath(-1, QStringLiteral("A\\X"), true, false);
             int32_t v = 0;
             EXPECT_TRUE(base->ReadInt(x, 1, v));
             EXPECT_EQ(v, 5);
             base->CloseCollection(x);
             EXPECT_EQ(base->OpenPath(-1, QStringLiteral("A\\Нет\\X"), true, false), -1);
             base->Close();
         }},
        {"EnumerationListsCollectionsAndParts",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("enum"));
             FillStore(*base);
             EXPECT_EQ(StoreChildren(*base, -1),
                       QStringList({QStringLiteral("C Z"), QStringLiteral("C Типы"), QStringLiteral("P A")}));
             const int a = base->OpenPart(-1, QStringLiteral("A"), false);
             EXPECT_EQ(StoreChildren(*base, a), QStringList({QStringLiteral("C X"), QStringLiteral("P B")}));
             const int b = base->OpenPart(a, QStringLiteral("B"), false);
             QString name;
             TCfgSearchRec rec;
             // B was created empty, so the walk ends at its first call.
             EXPECT_FALSE(base->FindFirst(b, name, rec));
             base->Close();
         }},
        {"EveryTypeReadsBackWithItsType",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("types"));
             FillStore(*base);
             const int t = base->OpenCollection(-1, QStringLiteral("Типы"), false);
             // Every output starts with a value other than the one stored, so a read that reports
             // success without writing is noticed.
             bool b = false;
             uint8_t by = 0;
             int16_t s = 0;
             int32_t i = 0;
             double d = 0;
             QString text;
             char bytes[4] = {9, 9, 9, 9};
             EXPECT_TRUE(base->ReadBool(t, 1, b));
             EXPECT_TRUE(b);
             EXPECT_TRUE(base->ReadByte(t, 2, by));
             EXPECT_EQ(by, 200);
             EXPECT_TRUE(base->ReadShort(t, 3, s));
             EXPECT_EQ(s, -2);
             EXPECT_TRUE(base->ReadInt(t, 4, i));
             EXPECT_EQ(i, -70000);
             EXPECT_TRUE(base->ReadFloat(t, 5, d));
             EXPECT_EQ(d, 2.5);
             EXPECT_TRUE(base->ReadString(t, 6, text));
             EXPECT_EQ(text, QStringLiteral("Привет"));
             EXPECT_EQ(base->GetBinarySize(t, 7), 4);
             // A size of -1 reads the whole value, so the buffer must hold at least
             // GetBinarySize() bytes, here 4.
             EXPECT_TRUE(base->ReadBinary(t, 7, bytes, -1));
             EXPECT_EQ(QByteArray(bytes, 4), QByteArray("\0\1\2\3", 4));
             // A property never written: false, the output untouched.
             i = 77;
             EXPECT_FALSE(base->ReadInt(t, 99, i));
             EXPECT_EQ(i, 77);
             // Checks the stored types themselves, not just the values: WriteShort must leave a
             // cptWord and WriteInt a cptDword.
             QList<int> types;
             TCfgPropertyRec rec;
             for (bool more = base->FirstProperty(t, rec); more; more = base->NextProperty(t, rec))
                 types << rec.Type;
             EXPECT_EQ(types, QList<int>({cptBool, cptByte, cptWord, cptDword, cptDouble, cptStr, cptBinary}));
             base->CloseCollection(t);
             base->Close();
         }},
        {"RewritesReplaceTheValue",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("rewrite"));
             const int c = base->OpenCollection(-1, QStringLiteral("C"), true);
             QString text;
             // Read, write, read again: the second read sees the new value.
             base->WriteString(c, 1, QStringLiteral("первое"));
             EXPECT_TRUE(base->ReadString(c, 1, text));
             EXPECT_EQ(text, QStringLiteral("первое"));
             base->WriteString(c, 1, QStringLiteral("второе, длиннее"));
             EXPECT_TRUE(base->ReadString(c, 1, text));
             EXPECT_EQ(text, QStringLiteral("второе, длиннее"));
             // All four go into the same property in turn. Blanks must not be trimmed, an empty
             // string must still read as present, 300 characters exceed a one-byte length, and the
             // final "x" must show nothing of the long text before it.
             for (const QString& s : {QStringLiteral("   "), QString(), QString(300, u'ж'), QStringLiteral("x")}) {
                 base->WriteString(c, 2, s);
                 EXPECT_TRUE(base->ReadString(c, 2, text));
                 EXPECT_EQ(text, s) << s.size();
             }
             int16_t sh = 0;
             base->WriteShort(c, 3, -1);
             EXPECT_TRUE(base->ReadShort(c, 3, sh));
             EXPECT_EQ(sh, -1);
             double d = 0;
             // A small negative number, one with a fraction, and 0.1, which binary cannot hold
             // exactly. EXPECT_DOUBLE_EQ allows four units in the last place, so a store may keep
             // numbers as text.
             for (double v : {-1e-7, 123456.789, 0.1}) {
                 base->WriteFloat(c, 4, v);
                 EXPECT_TRUE(base->ReadFloat(c, 4, d));
                 EXPECT_DOUBLE_EQ(d, v);
             }
             base->CloseCollection(c);
             base->Close();
         }},
        {"DeletesRemoveChildren",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("delete"));
             FillStore(*base);
             EXPECT_TRUE(base->DeleteCollection(-1, QStringLiteral("Типы")));
             // A still holds X and B, so deleting a part must take its contents along.
             EXPECT_TRUE(base->DeletePart(-1, QStringLiteral("A")));
             EXPECT_EQ(StoreChildren(*base, -1), QStringList({QStringLiteral("C Z")}));
             // A collection made again under the old name starts empty.
             const int t = base->OpenCollection(-1, QStringLiteral("Типы"), true);
             // The old Типы had seven properties; finding none shows that they went with it and
             // did not return with the name.
             TCfgPropertyRec rec;
             EXPECT_FALSE(base->FirstProperty(t, rec));
             base->CloseCollection(t);
             base->Close();
         }},
        {"ClearPartEmptiesOnlyThatPart",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("clear"));
             FillStore(*base);
             const int a = base->OpenPart(-1, QStringLiteral("A"), false);
             base->ClearPart(a);
             QString name;
             TCfgSearchRec rec;
             // Uses the number opened before the clearing, which must stay valid and now show an
             // empty part.
             EXPECT_FALSE(base->FindFirst(a, name, rec));
             base->ClosePart(a);
             // A itself remains beside Z and Типы, which makes three; clearing a part does not
             // remove it from its parent.
             EXPECT_EQ(StoreChildren(*base, -1).size(), 3);
             // With -1 the root is cleared, and with it the whole base.
             base->ClearPart(-1);
             EXPECT_FALSE(base->FindFirst(-1, name, rec));
             base->Close();
         }},
        {"CopyFromTakesTreeValuesAndVersion",
         [](const TStoreContext& ctx) {
             auto source = ctx.Fresh(QStringLiteral("source"));
             FillStore(*source);
             source->SetVersion(86, QStringLiteral("TB"));
             // Taken before the copy, so the expected lines come from the source alone.
             const QStringList expected = StoreValues(*source);
             auto dest = ctx.Fresh(QStringLiteral("dest"));
             dest->CloseCollection(dest->OpenCollection(-1, QStringLiteral("Old"), true));
             dest->CopyFrom(*source);
             EXPECT_EQ(StoreValues(*dest), expected);
             uint8_t version = 0;
             QString code;
             dest->GetVersion(version, code);
             EXPECT_EQ(version, 86);
             EXPECT_EQ(code, QStringLiteral("TB"));
             dest->Close();
         }},
        {"VersionPriorityAndReadOnlyMark",
         [](const TStoreContext& ctx) {
             auto base = ctx.Fresh(QStringLiteral("version"));
             base->SetVersion(7, QStringLiteral("QR"));
             uint8_t version = 0;
             QString code;
             base->GetVersion(version, code);
             EXPECT_EQ(version, 7);
             EXPECT_EQ(code, QStringLiteral("QR"));
             // Starts at 99 so that the 12 can only come from the store.
             uint8_t priority = 99;
             base->SetPriority(12);
             EXPECT_TRUE(base->GetPriority(priority));
             EXPECT_EQ(priority, 12);
             base->Close();
             // Kept across a reopening.
             auto again = ctx.NewStore();
             // A second store object on the same base: version and priority must now come from
             // what was saved, not from memory.
             ASSERT_TRUE(again->OpenReadOnly(true, ctx.BaseName(QStringLiteral("version")), false, QString(), 0));
             EXPECT_TRUE(again->IsReadOnly());
             again->GetVersion(version, code);
             EXPECT_EQ(version, 7);
             EXPECT_TRUE(again->GetPriority(priority));
             EXPECT_EQ(priority, 12);
             again->Close();
             // Opening a base that does not exist returns false, where Create would have made one.
             EXPECT_FALSE(again->Open(ctx.BaseName(QStringLiteral("нет")), false, QString(), 0));
         }},
        {"ValuesSurviveClosingAndOpening",
         [](const TStoreContext& ctx) {
             QStringList expected;
             {
                 // The inner scope destroys the first store before the second opens the base, so
                 // nothing can be carried over in memory.
                 auto base = ctx.Fresh(QStringLiteral("reopen"));
                 FillStore(*base);
                 expected = StoreValues(*base);
                 base->Close();
             }
             auto base = ctx.NewStore();
             ASSERT_TRUE(base->Open(ctx.BaseName(QStringLiteral("reopen")), false, QString(), 0));
             EXPECT_EQ(StoreValues(*base), expected);
             // One line from X and seven from Типы; Z and B are empty and add none. This also
             // guards against two empty lists passing as equal.
             EXPECT_EQ(expected.size(), 8);
             base->Close();
         }},
    };
    return cases;
}
