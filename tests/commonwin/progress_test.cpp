/*
 * Checks when the user can stop running work and what the owner window may do meanwhile. A shown
 * TProgressDialog blocks its owner, and its stop button just raises a flag for the working code to
 * read. The simple progress is one shared window behind free functions. The wait window leaves its
 * stop request in the object that WaitClick() returns; TServiceScope can replace that object for a
 * while, so the last two tests look for the request there.
 */
#include "commonwin/WindowTestUtils.h"
#include "commonwin/FrmWait.h"
#include "commonwin/ProgresControlForm.h"
#include "commonwin/ProgresSimpleForm.h"
#include "commonwin/Progress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

TEST(Progress, DialogShowsOnceStopsAndReleasesItsOwner)
{
    QWidget owner;
    owner.resize(200, 100);
    // The button covers the whole 200 by 100 owner, so a click at (100, 50) lands on it, and
    // otherClicks grows by one if the owner takes input.
    auto* other = new QPushButton(QStringLiteral("Другое"), &owner);
    other->setGeometry(owner.rect());
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    owner.show();
    // Through the window system, as a user clicks.
    const auto clickOwner = [&] { QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(100, 50)); };
    {
        TProgressDialog dlg(&owner);
        dlg.SetCaption(QStringLiteral("Печать отчета"));
        dlg.SetText(QStringLiteral("Страница 1"));
        dlg.SetMin(1);
        dlg.SetMax(11);
        dlg.SetShown(true);
        // A repeated show is not counted: the single SetShown(false) below hides the window and
        // frees the owner.
        dlg.SetShown(true);
        EXPECT_TRUE(dlg.Form->isVisible());
        EXPECT_EQ(dlg.Form->windowHandle()->transientParent(), owner.windowHandle());
        clickOwner();
        EXPECT_EQ(otherClicks, 0) << "the owner waits while the progress is open";
        EXPECT_EQ(dlg.Form->StopBtn->text(), QStringLiteral("Прервать"));
        dlg.SetPosition(5);
        EXPECT_EQ(dlg.GetPosition(), 5);
        EXPECT_FALSE(dlg.IsStopped());
        dlg.Form->StopBtn->click();
        EXPECT_TRUE(dlg.IsStopped());
        EXPECT_TRUE(dlg.Form->isVisible()) << "the stop button does not close";
        dlg.SetShown(false);
        EXPECT_FALSE(dlg.Form->isVisible());
        clickOwner();
        EXPECT_EQ(otherClicks, 1);
        dlg.SetShown(true);
        EXPECT_FALSE(dlg.IsStopped()) << "showing again clears the stop request";
        // Closed by the user (Alt+F4, the window manager): a stop request,
        // as the button; the window stays until the work ends.
        dlg.Form->windowHandle()->close();
        EXPECT_TRUE(dlg.IsStopped());
        EXPECT_TRUE(dlg.Form->isVisible());
        clickOwner();
        EXPECT_EQ(otherClicks, 1) << "the owner still waits";
    }
    clickOwner();
    EXPECT_EQ(otherClicks, 2) << "destroying a shown dialog releases the owner";
}

// Work started from a modal window: the progress window stands in front of
// it, and "Прервать" takes a click while the modal window waits.
TEST(Progress, DialogStandsInFrontOfTheModalWindow)
{
    QWidget main;
    main.show();
    QDialog modal(&main);
    bool inFront = false;
    bool stopped = false;
    // The callback is registered before exec() because exec() does not return until d->reject()
    // ends the modal loop. The results go into outer flags, as dlg is gone by then.
    OnModal<QDialog>([&](QDialog* d) {
        TProgressDialog dlg(&main);
        dlg.SetShown(true);
        inFront = dlg.Form->windowHandle()->transientParent() == d->windowHandle();
        QPushButton* stop = dlg.Form->StopBtn;
        // The click goes to the form's native window rather than to the button, so the button's
        // centre is first mapped into form coordinates.
        QTest::mouseClick(dlg.Form->windowHandle(), Qt::LeftButton, {}, stop->mapTo(dlg.Form, stop->rect().center()));
        stopped = dlg.IsStopped();
        d->reject();
    });
    modal.exec();
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(stopped);
}

TEST(Progress, SimpleProgressKeepsTheFirstCallersWindow)
{
    UpdateSimpleProgress(5, QStringLiteral("ничего"));
    HideSimpleProgress();
    EXPECT_EQ(SimpleProgressForm(), nullptr);

    ShowSimpleProgress(0, 50, 1, QStringLiteral("Первый"));
    TProgresSimpleForm* form = SimpleProgressForm();
    ASSERT_NE(form, nullptr);
    // The second call leaves limit and text alone: the maximum stays 50, not 10. It is not counted
    // either, as one HideSimpleProgress() below removes the window.
    ShowSimpleProgress(0, 10, 1, QStringLiteral("Второй"));
    EXPECT_EQ(SimpleProgressForm(), form);
    EXPECT_EQ(form->ProgressBar->maximum(), 50);
    EXPECT_EQ(form->TextLabel->text(), QStringLiteral("Первый"));
    // An empty text keeps the label, and the position still moves.
    UpdateSimpleProgress(20, QString());
    EXPECT_EQ(form->ProgressBar->value(), 20);
    EXPECT_EQ(form->TextLabel->text(), QStringLiteral("Первый"));
    UpdateSimpleProgress(30, QStringLiteral("Строка 30"));
    EXPECT_EQ(form->TextLabel->text(), QStringLiteral("Строка 30"));
    HideSimpleProgress();
    EXPECT_EQ(SimpleProgressForm(), nullptr);
}

TEST(Progress, StopRequestByMode)
{
    // Mode 0 stops without asking; modes 1 and 2 stop on Yes alone. After Yes the wait window
    // stays hidden in mode 1 but returns in mode 2, where the question promises that the current
    // row is finished.
    const struct {
        int mode;
        int answer;
        bool asked, stopped, waitShownAfter;
    } cases[] = {
        {0, IDYES, false, true, true},
        {1, IDNO, true, false, true},
        {1, IDYES, true, true, false},
        {2, IDYES, true, true, true},
        {2, IDNO, true, false, true},
    };
    for (const auto& c : cases) {
        TBoxRecorder boxes(c.answer);
        // Starts as true so that the check below also fails if the box handler never runs.
        bool waitShownDuringQuestion = true;
        boxes.OnBox = [&](const TMessageBoxRequest&) { waitShownDuringQuestion = IsWaitWindowShown(); };
        // Stopped lives in WaitClick() between rows: the first row leaves it true, and the second
        // must begin with false.
        TWaitBox box(QStringLiteral("Обработка строк"), WaitClick().GetCancelHandler(c.mode));
        EXPECT_FALSE(WaitClick().Stopped);
        WaitWindow()->BitBtn1->click();
        EXPECT_EQ(!boxes.Boxes.empty(), c.asked) << c.mode;
        EXPECT_EQ(WaitClick().Stopped, c.stopped) << c.mode << " " << c.answer;
        EXPECT_EQ(IsWaitWindowShown(), c.waitShownAfter) << c.mode << " " << c.answer;
        if (c.asked) {
            EXPECT_FALSE(waitShownDuringQuestion) << "the wait window steps aside for the question";
            QString q = QStringLiteral("Вы действительно хотите прервать обработку?");
            if (c.mode == 2)
                q += QStringLiteral("\n(текущая строка будет обработана до конца)");
            EXPECT_EQ(boxes.Boxes[0].text, q);
            // The mask keeps the button, icon and default button bits and drops higher flags the
            // box may carry.
            EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_YESNO | MB_ICONQUESTION);
        }
    }
    WaitClick().GetCancelHandler(1);
    EXPECT_FALSE(WaitClick().Stopped) << "a new handler resets the request";
    EXPECT_FALSE(WaitClick().FinishCurrent);
}

// A lent request takes the stop; with none lent (a run without the wait
// window) nobody can stop the work, whatever was written before.
TEST(Progress, StopRequestLentOrNone)
{
    TWaitClick lent;
    {
        TServiceScope<TWaitClick> scope(&lent);
        WaitClick().Stopped = true;
        EXPECT_TRUE(lent.Stopped);
    }
    EXPECT_FALSE(WaitClick().Stopped) << "the program's request is untouched";
    // The null scope lasts to the end of the test. Writing Stopped is still allowed and mode 0
    // would stop without a question, yet the request reads false.
    TServiceScope<TWaitClick> none(nullptr);
    WaitClick().Stopped = true;
    WaitClick().GetCancelHandler(0)(nullptr);
    EXPECT_FALSE(WaitClick().Stopped);
}
