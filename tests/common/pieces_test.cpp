#include "common/Pieces.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <vector>

namespace {

TEST(RunPieces, RunsEveryPieceOnceAcrossThreads)
{
    constexpr int count = 200;
    std::vector<std::atomic<int>> runs(count);
    RunPieces(count, [&](int i) { ++runs[size_t(i)]; });
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(runs[size_t(i)], 1) << i;
    RunPieces(0, [](int) { FAIL(); });
}

// Boxes come out as a run one piece after another would show them: in piece
// order, up to and including the first piece that failed, whose exception
// is raised; a held question answers as Escape would.
TEST(RunPieces, ShowsHeldBoxesInPieceOrderUpToTheFirstFailure)
{
    QStringList shown;
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDYES;
    });
    std::vector<int> answers(8, 0);
    try {
        RunPieces(8, [&](int i) {
            answers[size_t(i)] = ShowMessageBox(QString::number(i), QString(), MB_YESNO);
            if (i == 5 || i == 6)
                throw Exception(QStringLiteral("piece %1").arg(i));
        });
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("piece 5"));
    }
    EXPECT_EQ(shown, QStringList({"0", "1", "2", "3", "4", "5"}));
    for (int answer : answers)
        EXPECT_EQ(answer, IDNO);

    // Outside a piece a box is shown at once and answered.
    shown.clear();
    EXPECT_EQ(ShowMessageBox(QStringLiteral("now"), QString(), MB_YESNO), IDYES);
    EXPECT_EQ(shown, QStringList({"now"}));
}

} // namespace
