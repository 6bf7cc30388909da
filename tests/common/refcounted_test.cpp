// A counted object goes with its last reference.
#include "common/RefCounted.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions in the test's own variable, which outlives the object.
struct TCounted : TBaseRefCnt {
    explicit TCounted(int& d) : destroyed(d) {}
    ~TCounted() override { ++destroyed; }
    int& destroyed;
};

TEST(RefCounted, ReferenceCount)
{
    int destroyed = 0;
    (new TCounted(destroyed))->Release();
    EXPECT_EQ(destroyed, 1);

    // A new object holds one reference; Retain makes two, so only the second Release destroys it.
    auto* o = new TCounted(destroyed);
    o->Retain();
    o->Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(o->RefCount(), 1);
    o->Release();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
