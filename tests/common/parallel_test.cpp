#include "common/Parallel.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <vector>

namespace {

TEST(RunInParallel, RunsEveryPartOnceAcrossThreads)
{
    constexpr int count = 200;
    std::vector<std::atomic<int>> runs(count);
    RunInParallel(count, [&](int i) { ++runs[size_t(i)]; });
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(runs[size_t(i)], 1) << i;
    RunInParallel(0, [](int) { FAIL(); });
}

// Boxes come out as a run one part after another would show them: in part
// order, up to and including the first part that failed, whose exception
// is raised; a held question answers as Escape would.
TEST(RunInParallel, ShowsHeldBoxesInPartOrderUpToTheFirstFailure)
{
    QStringList shown;
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDYES;
    });
    std::vector<int> answers(8, 0);
    try {
        RunInParallel(8, [&](int i) {
            answers[size_t(i)] = ShowMessageBox(QString::number(i), QString(), MB_YESNO);
            if (i == 5 || i == 6)
                throw Exception(QStringLiteral("part %1").arg(i));
        });
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("part 5"));
    }
    EXPECT_EQ(shown, QStringList({"0", "1", "2", "3", "4", "5"}));
    for (int answer : answers)
        EXPECT_EQ(answer, IDNO);

    // Outside a part a box is shown at once and answered.
    shown.clear();
    EXPECT_EQ(ShowMessageBox(QStringLiteral("now"), QString(), MB_YESNO), IDYES);
    EXPECT_EQ(shown, QStringList({"now"}));
}

} // namespace
