// A one-word text: copies are deep, an empty text holds nothing, and it reads
// and compares as the QString it holds.
#include "common/SparseText.h"

#include <gtest/gtest.h>

#include <utility>

TEST(SparseText, CopiesAreIndependentAndEmptyHoldsNothing)
{
    static_assert(sizeof(TSparseText) == sizeof(void*));
    TSparseText a = QStringLiteral("Справочник");
    TSparseText b = a;
    b = QStringLiteral("other");
    EXPECT_EQ(a, "Справочник");
    EXPECT_EQ(b, QStringLiteral("other"));

    const TSparseText& same = a;
    a = same;
    EXPECT_EQ(a.Text(), QStringLiteral("Справочник"));

    a = QString();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.size(), 0);
    EXPECT_TRUE(a.Text().isEmpty());

    TSparseText moved = std::move(b);
    EXPECT_EQ(QString(moved) + u'=', QStringLiteral("other="));
    EXPECT_EQ(TSparseText(QStringLiteral("  x ")).trimmed(), QStringLiteral("x"));
    EXPECT_FALSE(moved == a);
}
