/*
 * Checks the pointer lists TXList and TTList and the by-value list TBaseTVList: how they grow, who
 * frees the items, and what happens to bad indexes and failing destructors. TItem counts its live
 * instances, and the fixture compares that count with zero after each of its tests, so a leak or a
 * double free shows up even where a test does not look for it. Message boxes are caught in a list
 * instead of being shown.
 */
#include "common/KList.h"

#include "common/MessageBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// An item that counts the live instances and can be told to fail on destruction.
struct TItem {
    // Shared by the tests of this fixture, which is why SetUp resets it.
    static inline int alive = 0;
    int value;
    bool failWithException = false;
    bool failWithOther = false;
    explicit TItem(int v) : value(v) { ++alive; }
    // Copies the value and counts the new instance; the failure flags stay off in the copy.
    TItem(const TItem& o) : value(o.value) { ++alive; }
    // Destructors are noexcept by default, and a throw from one would end the process;
    // noexcept(false) lets the exception reach the list.
    ~TItem() noexcept(false)
    {
        // Counted down before a throw, so an item that fails is still counted as gone.
        --alive;
        if (failWithException)
            throw Exception("boom");
        if (failWithOther)
            throw std::runtime_error("other");
    }
};

class KListTest : public ::testing::Test {
protected:
    void SetUp() override { TItem::alive = 0; }
    void TearDown() override { EXPECT_EQ(TItem::alive, 0) << "items leaked or freed twice"; }

    // Captures every box instead of showing it.
    QList<TMessageBoxRequest> boxes;
    // Declared after boxes, which its handler fills, so it is destroyed first.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes.append(r);
        return IDOK;
    }};
};

int CompareValues(void* a, void* b)
{
    return static_cast<TItem*>(a)->value - static_cast<TItem*>(b)->value;
}

// Returns 0 for a match, the convention FindBy relies on; the key is a plain int and not an item.
int MatchValue(const void* key, void* item)
{
    return *static_cast<const int*>(key) - static_cast<TItem*>(item)->value;
}

} // namespace

TEST(TXListTest, GrowthStepAndIndexErrors)
{
    TXList list;
    QList<int> capacities;
    for (int i = 0; i < 118; ++i) {
        list.Add(nullptr);
        if (capacities.isEmpty() || capacities.back() != list.Capacity())
            capacities.append(list.Capacity());
        if (i == 76)
            EXPECT_EQ(list.Capacity(), 95);  // 77 items
    }
    // The step is 4 up to a capacity of 8, 16 up to 64, and a quarter beyond that: 76 + 19 = 95
    // and 95 + 23 = 118.
    EXPECT_EQ(capacities, (QList<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));

    try {
        list.Get(118);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (118)");
    }
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.SetCapacity(10), EListError);  // below the count
    EXPECT_THROW(list.SetCount(-1), EListError);
}

TEST_F(KListTest, OwnershipDecidesWhatIsFreed)
{
    // On the stack, so no list may free them. They are the 2 in the counts below.
    TItem a(1), b(2);
    {
        TTList<TItem> borrowed(false);
        borrowed.Add(&a);
        borrowed.Add(&b);
        borrowed.Clear();                 // a non-owning list leaves its items alive
        EXPECT_EQ(TItem::alive, 2);
        EXPECT_EQ(borrowed.Count(), 0);

        borrowed.Add(new TItem(3));
        borrowed.Add(new TItem(4));
        borrowed.ClearOwned();            // frees them, and the list stays non-owning
        EXPECT_EQ(TItem::alive, 2);
        EXPECT_FALSE(borrowed.OwnsItems());

        borrowed.Add(new TItem(5));
        borrowed.Put(0, &a, true);        // frees the old item even when not owning
        EXPECT_EQ(TItem::alive, 2);
        EXPECT_EQ(borrowed[0], &a);
        borrowed.ReleaseAt(0, false);     // an empty entry stays
        EXPECT_EQ(borrowed.Count(), 1);
        EXPECT_EQ(borrowed[0], nullptr);
    }
    EXPECT_EQ(TItem::alive, 2);

    // Owns its items by default; four new ones and the two locals make 6.
    TTList<TItem> owned;
    for (int i = 0; i < 4; ++i)
        owned.Add(new TItem(10 + i));
    EXPECT_EQ(TItem::alive, 6);
    owned.SetCount(6);                    // two empty entries more
    EXPECT_EQ(owned.Count(), 6);
    EXPECT_EQ(owned.Items(5), nullptr);
    owned.Pack();
    EXPECT_EQ(owned.Count(), 4);
    // Shrinking an owning list frees the entries that are cut off.
    owned.SetCount(0);
    EXPECT_EQ(TItem::alive, 2);
    EXPECT_EQ(owned.Count(), 0);
}

TEST_F(KListTest, EmptyEntriesAndRanges)
{
    TTList<TItem> list;
    for (int i = 0; i < 6; ++i)
        list.Add(new TItem(i));
    // The entry is emptied and its item freed, but the count stays at 6; with false, as in the
    // test above, the item would be left alive.
    list.ReleaseAt(1, true);
    list.ReleaseAt(4, true);
    EXPECT_EQ(TItem::alive, 4);

    list.Delete(0);                       // only its own entry goes
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list[0], nullptr);

    list.FreeRange(3, 4);                 // frees items 4 and 5, packs the whole list
    // Before the call the entries are empty, 2, 3, empty, 5. In the range just 5 is left to free,
    // which brings the count of live items from 3 to 2, and packing also drops the empty entry at
    // the front.
    EXPECT_EQ(TItem::alive, 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->value, 2);
    EXPECT_EQ(list[1]->value, 3);

    list.Put(1, nullptr, true);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Delete(0), EListError);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(KListTest, AssignCopiesIntoAnOwningList)
{
    TTList<TItem> source;
    for (int v : {7, 8, 9})
        source.Add(new TItem(v));
    TTList<TItem> target;
    for (int v = 0; v < 5; ++v)
        target.Add(new TItem(v));

    target.Assign(source);
    // Three items in the source and three copies in the target.
    EXPECT_EQ(TItem::alive, 6);           // the five old ones are freed
    ASSERT_EQ(target.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(target[i]->value, source[i]->value);
        EXPECT_NE(target[i], source[i]);  // copies, not the same items
    }
    // A plain clear-then-copy would free the items before reading them.
    target.Assign(target);                // assigning to itself keeps the items
    EXPECT_EQ(target.Count(), 3);
}

TEST_F(KListTest, FailingItemIsReportedAndTheDeletionGoesOn)
{
    {
        TTList<TItem> list;
        list.Add(new TItem(1));
        // Add returns the item, so the flag can be set on it directly.
        list.Add(new TItem(2))->failWithException = true;
        list.Add(new TItem(3));
        // The second item throws. The list reports it in one box, goes on with the third and still
        // ends up empty.
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(TItem::alive, 0);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Ошибка удаления элемента списка"));
        EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName());
        // The mask picks out the icon bits of the flags, so the buttons do not matter.
        EXPECT_EQ(boxes[0].flags & 0xF0, MB_ICONEXCLAMATION);

        list.Add(new TItem(4))->failWithOther = true;
        EXPECT_THROW(list.Delete(0), std::runtime_error);  // other kinds pass on
        EXPECT_EQ(list.Count(), 1);
        // The destructor of this item has already run, so the entry is given up without freeing;
        // otherwise the list would destroy the item again at its end.
        list.ReleaseAt(0, false);
    }
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(KListTest, SearchSortMoveExchange)
{
    TTList<TItem> list;
    for (int v : {5, 1, 4, 2, 3})
        list.Add(new TItem(v));
    const int key = 4;
    // The list is not sorted yet, so the result is the position at which 4 was added.
    EXPECT_EQ(list.FindBy(&key, MatchValue), 2);
    const int none = 9;
    EXPECT_EQ(list.FindBy(&none, MatchValue), -1);

    list.Sort(CompareValues);
    QList<int> values;
    for (int i = 0; i < list.Count(); ++i)
        values.append(list[i]->value);
    EXPECT_EQ(values, (QList<int>{1, 2, 3, 4, 5}));

    TItem* first = list[0];
    // 1 2 3 4 5 becomes 2 3 4 1 5, and the exchange below makes that 5 3 4 1 2.
    list.Move(0, 3);                      // the ones between shift by one
    EXPECT_EQ(list.IndexOf(first), 3);
    EXPECT_EQ(list[0]->value, 2);
    list.Exchange(0, 4);
    EXPECT_EQ(list[0]->value, 5);
    EXPECT_EQ(list.Last()->value, 2);
    EXPECT_TRUE(list.Remove(first));
    // The pointer is no longer in the list, which is reported by false and not by an exception.
    EXPECT_FALSE(list.Remove(first));
    EXPECT_EQ(list.Count(), 4);
}

namespace {

struct TPoint {
    int x, y;
};

class TPointList : public TBaseTVList {
public:
    TPointList() : TBaseTVList(sizeof(TPoint)) {}
    // Clear must run here: once the base destructor is reached, the virtual call would no longer
    // find this DestroyItem.
    ~TPointList() override { Clear(); }
    // Slots hold plain data with nothing to free, so the override just notes which item was
    // destroyed.
    void DestroyItem(int index) override { destroyed.append(static_cast<TPoint*>(Slot(index))->x); }
    QList<int> destroyed;
};

} // namespace

TEST(TBaseTVListTest, GrowthIndexAndClear)
{
    TPointList list;
    QList<int> capacities;
    for (int i = 0; i < 40; ++i) {
        static_cast<TPoint*>(list.AddSlot())->x = i;
        if (capacities.isEmpty() || capacities.back() != list.Capacity())
            capacities.append(list.Capacity());
    }
    // The capacity doubles up to 32 and then grows by 16, so 40 items end with room for 48.
    EXPECT_EQ(capacities, (QList<int>{4, 8, 16, 32, 48}));
    EXPECT_EQ(static_cast<TPoint*>(list.Slot(39))->x, 39);
    // The y of the points is never written, so 0 shows that new slots come zeroed.
    EXPECT_EQ(static_cast<TPoint*>(list.Slot(0))->y, 0);

    try {
        // Valid indexes run from 0 to 39; the count itself is already outside.
        list.CheckIndex(40);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TBaseTVList: Выход за границы массива"));
    }
    EXPECT_THROW(list.Slot(-1), EListError);

    list.Clear();
    // DestroyItem ran once for each slot, and the storage is given back as well, down to a
    // capacity of 0.
    EXPECT_EQ(list.destroyed.size(), 40);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}
