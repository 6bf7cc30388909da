/*
 * Checks the wait window and the cursor scopes used with it. Box objects stack levels of text on
 * one shared window and close it on their way out, while cursor objects set the screen cursor and
 * put the former one back. Window and cursor are global to the program, so the fixture resets both
 * after each test. The tests follow them through nesting, hiding, cancelling, embedding in a form
 * and unwinding by an exception.
 */
#include "commonwin/FrmWait.h"
#include "commonwin/WaitBox.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Gives an empty string when there is no window, so a failed expectation does not end in a null
// pointer.
QString WaitText()
{
    return WaitWindow() ? WaitWindow()->Lcaption->text() : QString();
}

class WaitBoxTest : public ::testing::Test {
protected:
    // Runs after the boxes local to the test body are gone, and also when an assertion ended the
    // body early, so the next test starts without a window and with the arrow.
    void TearDown() override
    {
        DestroyWaitWindow();
        SetScreenCursor(Qt::ArrowCursor);
    }
};

} // namespace

TEST_F(WaitBoxTest, NestedBoxesShareOneWindowAndInnerEndClosesIt)
{
    TWaitBox outer(QStringLiteral("Подготовка к обновлению..."));
    EXPECT_TRUE(IsWaitWindowShown());
    EXPECT_EQ(WaitText(), QStringLiteral("Подготовка к обновлению..."));
    TfrmWait* window = WaitWindow();
    {
        TWaitBox inner(QStringLiteral("Чтение таблиц"), QStringLiteral("TBLMAN.DAT"));
        EXPECT_EQ(WaitWindow(), window) << "one shared window";
        EXPECT_EQ(WaitText(), QStringLiteral("Чтение таблиц"));
        EXPECT_EQ(WaitWindow()->LCurStr->text(), QStringLiteral("TBLMAN.DAT"));
        // One level for each box: the inner text lies on top of the outer one.
        EXPECT_EQ(WaitWindow()->Stek.size(), 2);
    }
    // The inner box closes the window although the outer one lives on.
    EXPECT_FALSE(IsWaitWindowShown());
    EXPECT_EQ(WaitWindow(), nullptr);
    outer.Pop();  // finds no window: nothing happens
    // With the window gone, SetText brings up a new one, and the box then counts one level for it,
    // not two.
    outer.SetText(QStringLiteral("Завершение операции"));
    EXPECT_TRUE(IsWaitWindowShown());
    EXPECT_EQ(WaitText(), QStringLiteral("Завершение операции"));
    EXPECT_EQ(outer.Levels(), 1);
}

TEST_F(WaitBoxTest, PushedLevelsComeBackInOrder)
{
    TWaitBox box(QStringLiteral("Первый"));
    box.Push(QStringLiteral("Второй"));
    box.SetStatus(QStringLiteral("строка 5"));
    EXPECT_EQ(WaitText(), QStringLiteral("Второй"));
    // Takes off the second level only; the text below it returns, but a status line is not kept
    // for it.
    box.Pop();
    EXPECT_EQ(WaitText(), QStringLiteral("Первый"));
    EXPECT_TRUE(WaitWindow()->LCurStr->text().isEmpty()) << "status emptied with the level";
    box.Pop();
    EXPECT_FALSE(IsWaitWindowShown());
    try {
        // The box keeps its own count: two levels went in and two came out, so a third Pop is an
        // error. In the test above, Pop without a window passed because the outer box still had a
        // level to give up.
        box.Pop();
        FAIL() << "underflow not raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TWaitBox - stack underflow"));
    }
}

TEST_F(WaitBoxTest, BlankTextsAndHiddenWindowChangeNothing)
{
    // A box made without a text holds no level and opens no window; the first text that is not
    // blank does both.
    TWaitBox box;
    box.SetText(QStringLiteral("   "));
    EXPECT_EQ(box.Levels(), 0);
    EXPECT_EQ(WaitWindow(), nullptr);

    box.SetText(QStringLiteral("Текст"));
    EXPECT_EQ(box.Levels(), 1);
    box.Hide();
    EXPECT_FALSE(IsWaitWindowShown());
    // The hidden window still exists, but a status sent to it is dropped and does not appear when
    // it is shown again.
    box.SetStatus(QStringLiteral("не видно"));
    EXPECT_TRUE(WaitWindow()->LCurStr->text().isEmpty());
    box.SetVisible(true);
    EXPECT_TRUE(IsWaitWindowShown());

    // A blank text does not end another box's level.
    box.Push(QString());
    // Unlike a blank SetText, a blank Push counts, so the Pop that belongs to it takes off this
    // level and not the one below.
    EXPECT_EQ(box.Levels(), 2);
    EXPECT_EQ(WaitWindow()->Stek.size(), 2);
}

TEST_F(WaitBoxTest, EmptyTextWithAllFlagClosesWhateverTheLevels)
{
    PushWaitMessage(QStringLiteral("1"));
    PushWaitMessage(QStringLiteral("2"));
    PushWaitMessage(QStringLiteral("3"));
    EXPECT_EQ(WaitWindow()->Stek.size(), 3);
    // An empty text without the flag takes off one level, so "2" comes to the top; with the flag,
    // the two levels left go at once.
    WaitMessage(QString(), WAIT_MESSAGE, false);
    EXPECT_EQ(WaitText(), QStringLiteral("2"));
    WaitMessage(QString(), WAIT_MESSAGE, true);
    EXPECT_EQ(WaitWindow(), nullptr);
}

TEST_F(WaitBoxTest, CancelHandlerShowsButtonAndKeepsArrow)
{
    // Declared outside the block because the handler writes to them by reference for as long as
    // the box lives.
    int calls = 0;
    QObject* sender = nullptr;
    {
        TWaitBox box(QStringLiteral("Обработка"), [&](QObject* s) {
            ++calls;
            sender = s;
        });
        TfrmWait* w = WaitWindow();
        EXPECT_FALSE(w->BitBtn1->isHidden());
        EXPECT_FALSE(w->LabelCancel->isHidden());
        EXPECT_EQ(w->BitBtn1->text(), QStringLiteral("Отмена"));
        // With a cancel handler the arrow stays, since the user has a button to click, and no
        // override cursor is set.
        EXPECT_EQ(GetScreenCursor(), Qt::ArrowCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        const int withButton = w->height();
        w->BitBtn1->click();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(sender, w->BitBtn1);
        const auto pressEsc = [&] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the button, so the result does not depend on the focus. sendEvent
            // returns after delivery, which allows an event on the stack and a check of the count
            // right after it.
            QCoreApplication::sendEvent(w->BitBtn1, &esc);
        };
        pressEsc();
        EXPECT_EQ(calls, 2) << "Esc is the cancel button";

        // An inner level without a handler hides the button and the window shrinks.
        box.Push(QStringLiteral("Без отмены"));
        WaitWindow()->InstallCancel({});
        EXPECT_TRUE(w->BitBtn1->isHidden());
        EXPECT_TRUE(w->LabelCancel->isHidden());
        EXPECT_LT(w->height(), withButton);
        // The outer level's handler must not be reached from here, so the count stays at 2.
        pressEsc();
        EXPECT_EQ(calls, 2) << "nothing to cancel";
    }
    {
        TWaitBox box(QStringLiteral("Без отмены"));
        EXPECT_TRUE(WaitWindow()->BitBtn1->isHidden());
        EXPECT_EQ(GetScreenCursor(), Qt::WaitCursor);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(GetScreenCursor(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WaitBoxTest, ExceptionThroughBoxesRestoresWindowCursorAndWindows)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    form.resize(500, 300);
    form.show();
    QWidget other;
    other.show();
    try {
        TWaitBox outer(QStringLiteral("Внешний"), [](QObject*) {}, &form);
        // Stands between the two boxes on purpose of nesting: the exception unwinds the inner box,
        // then the cursor, then the outer box, and each has to cope with what the one before has
        // already undone.
        TWaitCursor hourglass;
        EXPECT_EQ(WaitWindow()->parentWidget(), &form) << "embedded in the owner form";
        EXPECT_FALSE(other.isEnabled()) << "other windows disabled";
        // The wait window is a child of the form, and Qt disables children along with their
        // parent. The form itself therefore stays enabled while its controls are disabled, or the
        // cancel button would be dead too.
        EXPECT_FALSE(edit->isEnabled()) << "the form's own controls disabled";
        EXPECT_TRUE(WaitWindow()->BitBtn1->isEnabled()) << "cancel stays reachable";
        TWaitBox inner(QStringLiteral("Внутренний"));
        throw Exception(QStringLiteral("сбой"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(WaitWindow(), nullptr);
    EXPECT_TRUE(other.isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(GetScreenCursor(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WaitBoxTest, HidingAndShowingAnEmbeddedWindowReleasesAndDisablesOthers)
{
    QWidget form;
    form.show();
    QWidget other;
    other.show();
    // Declared after the form, so the box ends first, while the parent of its window still exists.
    TWaitBox box(QStringLiteral("Ожидание"), {}, &form);
    EXPECT_FALSE(other.isEnabled());
    // Hiding alone must give the other windows back although the box lives on; showing the window
    // again locks them once more.
    HideWaitWindow();
    EXPECT_TRUE(other.isEnabled());
    ShowWaitWindow(true);
    EXPECT_FALSE(other.isEnabled());
}

TEST_F(WaitBoxTest, CursorScopesNestAndRestoreOnException)
{
    SetScreenCursor(Qt::ArrowCursor);
    try {
        TShowCursor a(Qt::BusyCursor);
        EXPECT_EQ(GetScreenCursor(), Qt::BusyCursor);
        TWaitCursor b;
        EXPECT_EQ(GetScreenCursor(), Qt::WaitCursor);
        {
            // With the flag false nothing is set, so the end of this scope must not change the
            // cursor either.
            TShowCursor c(Qt::CrossCursor, false);
            EXPECT_EQ(GetScreenCursor(), Qt::WaitCursor) << "set flag false keeps the cursor";
        }
        SetArrowCursor();
        EXPECT_EQ(GetScreenCursor(), Qt::WaitCursor) << "direct switch leaves the setting";
        SetHourglassCursor();
        // Unwinding goes from b to a: the setting returns from wait to busy and then to the arrow,
        // and no override cursor may be left behind by the direct switches.
        throw Exception(QStringLiteral("x"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(GetScreenCursor(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
