// The print-form master's window while its document-path question is up:
// the installed tree as it was, the question's controls in reach of Tab and
// Shift+Tab both ways. Under a window manager too (the CTest entry
// "test_masters/wm").
#include "PrnMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"
#include "UserKeys.h"

#include "commonwin/AskChoice.h"
#include "commonwin/ChoiceKeys.h"
#include "commonwin/FAskChoice.h"
#include "commonwin/WindowTestUtils.h"
#include "workbench/UpgradeTreeView.h"
#include "workbench/fmUpgrade.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

// The question comes over the trees while the whole form is replaced: the
// installed form keeps its arrow and its open branches until the answer;
// Tab and Shift+Tab go round the alternatives, OK and "Отмена" both ways.
// "Не заменять" leaves the form as it was.
TEST_F(PrnMasterTest, UnderAWindowManagerThePathQuestionLeavesTheTreeAndWalksBothWays)
{
    WriteVersions();
    PrintFormMaster().AskDocPath = [](const QString& caption, const QString& question, const QString& choices) {
        return AskChoice(caption, question, choices);
    };
    TfmUpgrade window(nullptr, Prn);
    ShowWorkbenchWindow(window, newPath, curPath);
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();
    TUpgradeNode* form = Find(bench.NewTree(), QStringLiteral("INV:Счёт"));
    TUpgradeNode* installed = Find(bench.CurTree(), QStringLiteral("inv:Счёт"));
    ASSERT_TRUE(form && installed);
    const int children = installed->Count();
    ASSERT_GT(children, 0);
    bench.NewTree().Select(form);
    bench.CurTree().Select(installed);
    window.Refresh();
    window.activateWindow();
    window.tvNew->setFocus();
    ASSERT_TRUE(WaitUntilSettled(&window));

    // The arrow's place left of the node: something is drawn there.
    const auto arrowDrawn = [&] {
        const QModelIndex at = window.tvCur->Model()->IndexOf(installed);
        const QRect row = window.tvCur->visualRect(at);
        const QImage picture = window.tvCur->viewport()->grab().toImage();
        const QRect arrow(QPoint(std::max(0, row.left() - window.tvCur->indentation()), row.top() + 2),
                          QPoint(row.left() - 1, row.bottom() - 2));
        for (int y = arrow.top(); y <= arrow.bottom(); ++y)
            for (int x = arrow.left(); x <= arrow.right(); ++x)
                if (picture.pixel(x, y) != picture.pixel(arrow.topLeft()))
                    return true;
        return false;
    };
    ASSERT_TRUE(arrowDrawn()) << "the installed form shows its arrow";
    const std::vector<TChoiceStep> steps = {
        {Qt::Key_Tab, {}, 0, -1},    {Qt::Key_Backtab, {}, 0, 0}, {Qt::Key_Backtab, {}, 0, -2},
        {Qt::Key_Backtab, {}, 0, -1}, {Qt::Key_Tab, {}, 0, -2},    {Qt::Key_Tab, {}, 0, 0},
        {Qt::Key_Down, {}, 1, 1},     {Qt::Key_Down, {}, 2, 2},    {Qt::Key_Tab, {}, 2, -1},
        {Qt::Key_Backtab, {}, 2, 2}};
    bool asked = false;
    OnModal<TFAskChoice>([&](TFAskChoice* d) {
        asked = true;
        EXPECT_TRUE(WaitUntilSettled(d));
        EXPECT_EQ(installed->Count(), children) << "the installed form keeps its branches";
        EXPECT_TRUE(window.tvCur->model()->hasChildren(window.tvCur->Model()->IndexOf(installed)));
        EXPECT_TRUE(arrowDrawn()) << "the arrow stays while the question is up";
        SaveScreenScreenshot(QStringLiteral("prnmaster_path_question_screen"));
        EXPECT_EQ(QApplication::focusWidget(), d->Radio(0));
        ExpectChoiceSteps(d, steps);
        SaveScreenshot(d, QStringLiteral("prnmaster_path_question"));
        // "Не заменять", by Return on OK.
        PressUserKey(Qt::Key_Tab);
        PressUserKey(Qt::Key_Return);
    });
    PressUserKey(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Find(bench.CurTree(), QStringLiteral("inv:Счёт")), installed);
    EXPECT_EQ(installed->Count(), children);
    EXPECT_TRUE(arrowDrawn());
    window.hide();
    bench.ReleaseRun();
}
