// Windows locked while their event procedures run: nesting, refused second
// runs, filed work run once per sender in filing order when the last lock
// ends, close requests, and the window's own close handling.
#include "common/MessageBox.h"
#include "tableforms/FormLocks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace {

// A window that counts the close events reaching it and can close itself
// when its work ends.
class TWindow : public QObject {
public:
    // Goes up in event() alone, so a close stopped on its way to the window leaves it unchanged.
    int ClosesSeen = 0;
    // Set through SetPendingClose, which TWindow itself lacks.
    bool ClosePending = false;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Close)
            ++ClosesSeen;
        return QObject::event(e);
    }
    // Whether a close went through to the window.
    bool TryClose()
    {
        // The event starts out accepted, so a false result means that something on the way refused
        // it. sendEvent returns after the handling is done, and the answer can be read at once.
        QEvent close(QEvent::Close);
        close.accept();
        QCoreApplication::sendEvent(this, &close);
        return close.isAccepted();
    }
};

// A window that can be told to close later. A bare TWindow stands for one without that interface.
class TTableFormWindow : public TWindow, public ITfPendingClose {
public:
    void SetPendingClose() override { ClosePending = true; }
};

// The locks live in one object shared by the whole program, so the fixture empties it after every
// test; a lock left by a failed test would otherwise reach the next one. The message boxes go to
// the boxes list instead of the screen.
class FormLocks_ : public ::testing::Test {
protected:
    ~FormLocks_() override { FormLocks().Clear(); }
    QStringList boxes;
    // Declared after boxes, so it is gone before the list it writes to. A box is kept as
    // "caption|text" and answered with OK.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.caption + "|" + r.text;
        return IDOK;
    }};
};

TEST_F(FormLocks_, NullWindowAndNesting)
{
    // Locking no window succeeds but is not counted, and a false from DeferIfFormLocked tells the
    // caller that nothing was filed and the work is still its own to do.
    EXPECT_TRUE(FormLocks().Lock(nullptr, true, false));
    EXPECT_EQ(FormLocks().Count(), 0);
    FormLocks().Unlock(nullptr);
    EXPECT_FALSE(DeferIfFormLocked(nullptr, nullptr, true, [](void*) {}));

    TWindow window;
    QStringList ran;
    EXPECT_TRUE(FormLocks().Lock(&window, false, false));
    EXPECT_TRUE(FormLocks().Lock(&window, false, false));
    EXPECT_EQ(FormLocks().LockCount(&window), 2);
    // Filed at depth 2: the first Unlock leaves depth 1 and the work waits, the second ends the
    // lock and runs it before returning.
    EXPECT_TRUE(DeferIfFormLocked(&window, &ran, false, [&ran](void*) { ran << "ran"; }));
    FormLocks().Unlock(&window);
    EXPECT_TRUE(ran.isEmpty()) << "one level is still held";
    EXPECT_TRUE(FormLocks().IsLocked(&window));
    FormLocks().Unlock(&window);
    EXPECT_EQ(ran, QStringList{"ran"});
    EXPECT_FALSE(FormLocks().IsLocked(&window));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FormLocks_, ASecondRunFromAControlIsRefused)
{
    TWindow window;
    // The box takes its caption from this property.
    window.setProperty("windowTitle", "Клиенты");
    TLockForm first(&window, true, false);
    ASSERT_TRUE(first.Acquired());
    {
        // With true as the second argument a window already locked is refused and the user is
        // told. The guard's destructor then has to leave the count alone, or the first procedure
        // would lose its lock.
        TLockForm second(&window, true, false);
        EXPECT_FALSE(second.Acquired());
    }
    EXPECT_EQ(FormLocks().LockCount(&window), 1) << "a refused lock releases nothing";
    EXPECT_EQ(boxes, QStringList{"Клиенты|Для этой формы выполняется бизнес-процедура.\n"
                                 "До завершения процедуры вторую запускать нельзя"});
}

TEST_F(FormLocks_, OneDeferredEventPerSenderInFilingOrder)
{
    TWindow window;
    QStringList ran;
    int a = 0, b = 0;
    {
        TLockForm lock(&window, false, false);
        // Sender a files twice and the first filing stands: a1 runs and a2 is dropped. b, filed
        // between them, keeps its place.
        DeferIfFormLocked(&window, &a, false, [&ran](void*) { ran << "a1"; });
        DeferIfFormLocked(&window, &b, false, [&ran](void*) { ran << "b"; });
        DeferIfFormLocked(&window, &a, false, [&ran](void*) { ran << "a2"; });
        // A handler sees the window free and its sender.
        DeferIfFormLocked(&window, &ran, false, [&ran, &window](void* sender) {
            ran << QStringLiteral("free=%1 own=%2").arg(!FormLocks().IsLocked(&window)).arg(sender == &ran);
        });
        EXPECT_TRUE(ran.isEmpty());
    }
    // The block's end destroyed the lock, and that ran the filed work, so the list is complete
    // here.
    EXPECT_EQ(ran, QStringList({"a1", "b", "free=1 own=1"}));
}

TEST_F(FormLocks_, AFailingDeferredHandlerIsShownAndTheOthersStillRun)
{
    TWindow window;
    QStringList ran;
    int a = 0, b = 0;
    {
        TLockForm lock(&window, false, false);
        // This is thrown while the lock's destructor runs the filed work. It has to be caught and
        // shown there: an exception leaving a destructor would end the program, and b would not
        // run.
        DeferIfFormLocked(&window, &a, false, [](void*) { throw Exception("Запись занята"); });
        DeferIfFormLocked(&window, &b, false, [&ran](void*) { ran << "b"; });
    }
    EXPECT_EQ(ran, QStringList{"b"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Запись занята")) << boxes[0].toStdString();
}

TEST_F(FormLocks_, CloseRequests)
{
    const QString warning = "Бизнес-процедура запущена для обработки события табличной формы.\n"
                            "Такая бизнес-процедура не должна закрывать саму табличную форму";
    struct Case {
        const char* name;
        bool deferClose;
        bool tableForm;
        bool closesAfter;
        QStringList boxes;
    } cases[] = {
        {"deferred on a table-form window", true, true, true, {}},
        {"refused with a warning", false, true, false, {"Окно|" + warning}},
        {"deferred on another window: ignored", true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        TTableFormWindow tableForm;
        TWindow plain;
        // Both windows exist in every case, so ClosePending can be checked on the table form even
        // when the plain window is the locked one.
        TWindow* window = c.tableForm ? static_cast<TWindow*>(&tableForm) : &plain;
        window->setProperty("windowTitle", "Окно");
        {
            TLockForm lock(window, false, c.deferClose);
            // With true as the third argument the filed work is a close request, which needs no
            // handler. It counts as handled in all three cases, the ignored one included, and
            // ClosePending changes no sooner than the lock's end.
            EXPECT_TRUE(DeferIfFormLocked(window, nullptr, true, nullptr));
            EXPECT_FALSE(tableForm.ClosePending);
        }
        EXPECT_EQ(tableForm.ClosePending, c.closesAfter);
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_F(FormLocks_, ALockedWindowRefusesToCloseAndGetsItsHandlingBack)
{
    TWindow window;
    window.setProperty("windowTitle", "Окно");
    {
        TLockForm lock(&window, false, false);
        // The lock answers the close event before TWindow::event sees it, hence ClosesSeen stays
        // 0.
        EXPECT_FALSE(window.TryClose());
        EXPECT_EQ(window.ClosesSeen, 0) << "the window's own handling is not asked";
        EXPECT_EQ(boxes, QStringList{"Окно|Для этой формы выполняется бизнес-процедура.\n"
                                     "До завершения процедуры форму закрывать нельзя"});
        // For a locked window this shows a box ending in the given text and returns true; after
        // the unlock the same call returns false.
        EXPECT_TRUE(IsOperationClosed(&window, "поиск записей закрыт"));
        EXPECT_TRUE(boxes.last().endsWith("поиск записей закрыт"));
    }
    EXPECT_FALSE(IsOperationClosed(&window, "поиск записей закрыт"));
    EXPECT_TRUE(window.TryClose());
    EXPECT_EQ(window.ClosesSeen, 1);
}

TEST_F(FormLocks_, ClearDropsFiledWork)
{
    auto window = std::make_unique<TWindow>();
    bool ran = false;
    FormLocks().Lock(window.get(), false, false);
    DeferIfFormLocked(window.get(), nullptr, false, [&ran](void*) { ran = true; });
    FormLocks().Clear();
    EXPECT_EQ(FormLocks().Count(), 0);
    EXPECT_FALSE(ran);
    // Clear also gives the window its own close handling back, not just its count.
    EXPECT_TRUE(window->TryClose());
    // A window gone while locked leaves a lock that ends quietly.
    FormLocks().Lock(window.get(), false, false);
    // After the reset the address belongs to a destroyed object, so Unlock may compare it but must
    // not reach through it.
    QObject* gone = window.get();
    window.reset();
    FormLocks().Unlock(gone);
    EXPECT_EQ(FormLocks().Count(), 0);
}

}  // namespace
