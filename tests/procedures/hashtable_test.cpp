/*
 * Checks the name tables, the counted references and the growing arrays, above all at the limits
 * where they stop growing or refuse another entry. The name tables are tried with plain numbers
 * and with counted references as members. Lifetimes are followed through TCounted::alive, a static
 * count shared by the tests, so a test that reads it sets it to 0 first.
 */
#include "procedures/Array.h"
#include "procedures/HashTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// An object that counts how many of its kind are alive.
struct TCounted {
    static int alive;
    int id;
    // Only this constructor raises the count. An implicit copy would not, yet its destructor would
    // lower it, so the objects are handled through pointers.
    explicit TCounted(int i) : id(i) { ++alive; }
    ~TCounted() { --alive; }
};
int TCounted::alive = 0;
}  // namespace

TEST(NameTables, GrowAtTheDocumentedEntriesAndStopAt256Buckets)
{
    // The second argument is what Lookup returns for an absent name.
    T_StrHashTable<int> table(false, 0);
    std::vector<std::pair<int, int>> growth;  // entry number, buckets after it
    int buckets = table.BucketCount();
    EXPECT_EQ(buckets, 32);
    for (int i = 1; i <= 600; ++i) {
        EXPECT_TRUE(table.Insert(QStringLiteral("name%1").arg(i), i));
        if (table.BucketCount() != buckets) {
            buckets = table.BucketCount();
            growth.emplace_back(i, buckets);
        }
    }
    // A table doubles when an entry would exceed two per bucket: 32 buckets hold 64 names, so the
    // 65th brings 64. The 513th would be next, but 256 is the ceiling.
    const std::vector<std::pair<int, int>> expected = {{65, 64}, {129, 128}, {257, 256}};
    EXPECT_EQ(growth, expected);
    EXPECT_EQ(table.Count(), 600);
    for (int i = 1; i <= 600; ++i)
        ASSERT_EQ(table.Lookup(QStringLiteral("NAME%1").arg(i)), i);
    for (int i = 1; i <= 600; i += 2)
        table.Remove(QStringLiteral("Name%1").arg(i));
    EXPECT_EQ(table.Count(), 300);
    EXPECT_EQ(table.BucketCount(), 256);  // never shrinks
    EXPECT_EQ(table.Lookup(u"name1"_qs), 0);
    EXPECT_EQ(table.Lookup(u"name2"_qs), 2);
}

TEST(NameTables, KeysMatchWithoutRegardToCase)
{
    T_StrHashTable<int> table(false, -1);
    EXPECT_TRUE(table.Insert(u"Дата"_qs, 1));
    // False means the name was already there; its member is replaced all the same.
    EXPECT_FALSE(table.Insert(u"ДАТА"_qs, 2));
    EXPECT_EQ(table.Lookup(u"дата"_qs), 2);
    EXPECT_TRUE(table.Insert(u"Find"_qs, 3));
    EXPECT_EQ(table.Lookup(u"FIND"_qs), 3);
    EXPECT_EQ(table.Lookup(u"find"_qs), 3);
    EXPECT_EQ(table.Lookup(u"Ёлка"_qs), -1);
    table.Insert(u"Ёлка"_qs, 4);
    EXPECT_EQ(table.Lookup(u"ёЛКА"_qs), 4);
    EXPECT_EQ(table.Count(), 3);

    T_StrHashTable<int> exact(true, -1);
    exact.Insert(u"Дата"_qs, 1);
    EXPECT_EQ(exact.Lookup(u"дата"_qs), -1);
}

TEST(NameTables, HashOfCodePageCharacters)
{
    // h = (h xor 0xFF) + code, from the last character to the first.
    EXPECT_EQ(NameHash(u"ab"_qs, false), 0x1FF);
    // Letters are folded to lower case first. For "ab": 0xFF + 0x62 = 0x161, then 0x161 xor 0xFF =
    // 0x19E, and 0x19E + 0x61 = 0x1FF.
    EXPECT_EQ(NameHash(u"AB"_qs, false), 0x1FF);
    EXPECT_EQ(NameHash(u"A"_qs, true), 0x140);
    EXPECT_EQ(NameHash(u"A"_qs, false), 0x160);
    EXPECT_EQ(NameHash(u"Я"_qs, false), 0x1FE);  // я is 0xFF in code page 1251
    EXPECT_EQ(NameHash(u"Ё"_qs, false), 0x1B7);  // ё is 0xB8
    EXPECT_EQ(NameHash(u""_qs, false), 0);
}

TEST(NameTables, ReplacedMembersDieWithTheirLastReference)
{
    TCounted::alive = 0;
    {
        T_StrRefHashTable<TCounted> table;
        table.Insert(u"x"_qs, T_HRef<TCounted>(new TCounted(1)));
        T_HRef<TCounted> kept = table.Lookup(u"X"_qs);
        // The table lets go of the first object here, but `kept` still holds it, so two are alive
        // with one entry.
        EXPECT_FALSE(table.Insert(u"X"_qs, T_HRef<TCounted>(new TCounted(2))));
        EXPECT_EQ(table.Count(), 1);
        EXPECT_EQ(TCounted::alive, 2);  // the first lives on in `kept`
        kept.Release();
        EXPECT_EQ(TCounted::alive, 1);
        EXPECT_EQ(table.Get(u"x"_qs)->id, 2);
        EXPECT_EQ(table.Get(u"absent"_qs), nullptr);
        table.Insert(u"y"_qs, T_HRef<TCounted>(new TCounted(3)));
        table.Remove(u"Y"_qs);
        EXPECT_EQ(TCounted::alive, 1);
    }
    EXPECT_EQ(TCounted::alive, 0);
}

TEST(CountedReferences, ShareOneHolder)
{
    TCounted::alive = 0;
    T_HRef<TCounted> a(new TCounted(1));
    {
        T_HRef<TCounted> b(a);
        EXPECT_EQ(a.UseCount(), 2);
        b = a;  // another reference of the same holder
        // Neither assignment may change the count, as both sides already share a holder.
        b = b;
        EXPECT_EQ(a.UseCount(), 2);
    }
    EXPECT_EQ(TCounted::alive, 1);
    // a is now the only reference; letting go of the old object before taking the new one would
    // destroy it here.
    a = a;
    EXPECT_EQ(TCounted::alive, 1);
    T_HRef<TCounted> none;
    none.Release();
    a = none;
    EXPECT_EQ(TCounted::alive, 0);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_FALSE(T_HRef<TCounted>(nullptr));
}

TEST(CountedReferences, CountsNeverWrap)
{
    TCounted::alive = 0;
    {
        T_HRef<TCounted> first(new TCounted(1));
        // With `first` this makes 65535 references, the most a 16-bit count can hold.
        std::vector<T_HRef<TCounted>> copies(65534, first);
        EXPECT_EQ(first.UseCount(), 65535);
        try {
            T_HRef<TCounted> one(first);
            ADD_FAILURE() << "a 65,536th reference was made";
        } catch (const FuncError& e) {
            EXPECT_EQ(e.Message(), u"Слишком много ссылок на объект"_qs);
        }
        T_HRef<TCounted> other;
        // Assignment meets the same limit as copying, and the failed attempt leaves the count
        // unchanged.
        EXPECT_THROW(other = first, FuncError);
        EXPECT_EQ(first.UseCount(), 65535);
        copies.clear();
        EXPECT_EQ(TCounted::alive, 1);
    }
    EXPECT_EQ(TCounted::alive, 0);

    // Whole-number keys keep the walk along 256 long chains cheap.
    struct TNumberTable : T_HashTable<int, int> {
        TNumberTable() : T_HashTable<int, int>(0) {}
        // Consecutive keys spread evenly: 65535 entries over 256 buckets make chains of about 256.
        quint16 HashKey(const int& key) const override { return quint16(key); }
        bool KeysEqual(const int& key, const int& cellKey) const override { return key == cellKey; }
    } table;
    for (int i = 0; i < 65535; ++i)
        table.Insert(i, i);
    try {
        table.Insert(70000, 1);
        ADD_FAILURE() << "a 65,536th entry was made";
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), u"Слишком много имён в таблице"_qs);
    }
    EXPECT_EQ(table.Count(), 65535);
    // Key 7 is present, so no entry is added and the limit does not apply.
    EXPECT_FALSE(table.Insert(7, 70));  // replacing still works
    EXPECT_EQ(table.Lookup(7), 70);
}

TEST(Arrays, GrowToTheLargerOfTheIndexAndDoubleTheCapacity)
{
    // The new capacity is the larger of index + 1 and twice the old one, at most 32767. From 4,
    // index 10 gives 11 and index 5 gives 8; 20000 would double to 40000 and is held at 32767.
    struct Case {
        int capacity, index, grown;
    } cases[] = {{4, 10, 11}, {4, 5, 8}, {4, 3, 4}, {0, 0, 1}, {20000, 20000, 32767}, {16, 32766, 32767}};
    for (const Case& c : cases) {
        T_Array<int> array(c.capacity);
        array.At(c.index) = 7;
        EXPECT_EQ(array.Capacity(), c.grown) << c.capacity << " " << c.index;
        EXPECT_EQ(array.At(c.index), 7);
    }
    T_List<QString> list(1);
    list.Append() = u"a"_qs;
    list.Append() = u"b"_qs;
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0), u"a"_qs);  // kept through the growth
    EXPECT_EQ(list.Capacity(), 2);

    T_Array<int> big(4);
    try {
        // Index 32767 would need 32768 elements. The refusal comes before any growth, so the
        // capacity stays 4.
        big.At(32767);
        ADD_FAILURE() << "an array beyond 32,767 elements";
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), u"Слишком много элементов в списке"_qs);
    }
    EXPECT_EQ(big.Capacity(), 4);
    EXPECT_THROW(big.At(-1), ListIndexError);
}
