// Form locks on real windows, offscreen: a locked dialog refuses to close
// and the dialogs' lock question is answered from the locks; buttons made
// inert while their work runs.
#include "commonwin/WindowTestUtils.h"

#include "controls/KGetForm.h"
#include "tableforms/FormLocks.h"
#include "tableformswin/TableFormWindows.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Checks two guards that act for the length of a C++ scope: a lock that keeps a dialog open and a
// disabler that makes controls inert. Both tests build plain Qt widgets, create the guards in an
// inner block, check the guarded state there and check after the block that the former state is
// back. The lock test also needs the services registered before the first lock and released at its
// end, because the lock query is reached through TService.
TEST(FormLocksWindow, ALockedDialogStaysOpenAndTheDialogsAskTheLocks)
{
    TBoxRecorder boxes;
    RegisterTableFormWindows();
    QDialog dialog;
    dialog.setWindowTitle("Клиенты");
    dialog.show();
    {
        TLockForm lock(&dialog, false, false);
        EXPECT_FALSE(dialog.close());
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].caption, "Клиенты");
        EXPECT_TRUE(boxes.Boxes[0].text.endsWith("форму закрывать нельзя"));
        IFormLockQuery& query = TService<IFormLockQuery>::Get();
        EXPECT_TRUE(query.IsFormLocked(&dialog));
        // IsOperationClosed answers and also tells the given text in a box. The refused close has
        // already recorded a box, so the new text is looked for in the last one.
        EXPECT_TRUE(query.IsOperationClosed(&dialog, "эта операция закрыта"));
        EXPECT_TRUE(boxes.Boxes.back().text.endsWith("эта операция закрыта"));
    }
    EXPECT_FALSE(TService<IFormLockQuery>::Get().IsFormLocked(&dialog));
    EXPECT_TRUE(dialog.close());
    ReleaseTableFormWindows();
    EXPECT_FALSE(TService<IFormLockQuery>::Find());
}

TEST(FormLocksWindow, ControlDisabler)
{
    QWidget panel;
    auto* push = new QPushButton("Запуск", &panel);
    auto* speed = new QToolButton(&panel);
    auto* idle = new QToolButton(&panel);  // no click handler
    auto* edit = new QLineEdit(&panel);
    auto* check = new QCheckBox(&panel);
    auto* off = new QLineEdit(&panel);
    // Disabled before its disabler is made, so the check after the block can tell a restored state
    // from a plain enabling.
    off->setEnabled(false);
    int clicks = 0;
    QObject::connect(push, &QPushButton::clicked, [&clicks] { ++clicks; });
    QObject::connect(speed, &QToolButton::clicked, [&clicks] { ++clicks; });
    QObject::connect(check, &QCheckBox::clicked, [&clicks] { ++clicks; });
    {
        // The last disabler gets a null pointer, which has to be accepted as a control that is not
        // there.
        TControlDisabler p(push), s(speed), i(idle), e(edit), c(check), o(off), none(nullptr);
        // Buttons with a handler keep their look; their clicks reach nobody.
        EXPECT_TRUE(push->isEnabled());
        EXPECT_TRUE(speed->isEnabled());
        push->click();
        speed->click();
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(idle->isEnabled()) << "a button without a handler is disabled";
        EXPECT_FALSE(check->isEnabled()) << "a check box is no push or speed button";
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_FALSE(off->isEnabled());
    }
    push->click();
    speed->click();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(idle->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(off->isEnabled()) << "the saved state comes back";
    // A non-control object is left alone.
    QObject object;
    { TControlDisabler d(&object); }
    EXPECT_FALSE(object.signalsBlocked());
}

}  // namespace
