// The object list's dropping of marked items in one pass.
#include "workbench/ObjectList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four texts a to d each carry the address of their own int, so a survivor can be matched to its
// object after the others have gone.
TEST(ObjectListTest, DeleteMarkedKeepsTheUnmarkedInOrderWithTheirObjects)
{
    struct TCase {
        const char* name;
        // One mark per position. Positions past the end of a short vector count as unmarked, so
        // {1} drops only "a".
        std::vector<char> marks;
        QStringList left;
    };
    const std::vector<TCase> cases{
        {"none", {0, 0, 0, 0}, {"a", "b", "c", "d"}},
        {"all", {1, 1, 1, 1}, {}},
        {"ends", {1, 0, 0, 1}, {"b", "c"}},
        {"a run in the middle", {0, 1, 1, 0}, {"a", "d"}},
        {"every other", {1, 0, 1, 0}, {"b", "d"}},
        {"marks shorter than the list", {1}, {"b", "c", "d"}},
        {"no marks", {}, {"a", "b", "c", "d"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectList list;
        int objects[4] = {};
        for (int i = 0; i < 4; ++i)
            list.Add(QString(QChar(u'a' + i)), TObjectHandle(&objects[i]));
        list.DeleteMarked(c.marks);
        ASSERT_EQ(list.Texts(), c.left);
        // The text gives back the slot: "c" minus 'a' is 2, so its object must be &objects[2].
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.Object(i).As<int>(), &objects[list.Text(i).at(0).unicode() - u'a']);
    }
}

} // namespace
