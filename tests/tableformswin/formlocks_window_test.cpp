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
    auto* edit = new QLineEdit(&panel);
    auto* check = new QCheckBox(&panel);
    check->setEnabled(false);
    int clicks = 0;
    QObject::connect(push, &QPushButton::clicked, [&clicks] { ++clicks; });
    QObject::connect(speed, &QToolButton::clicked, [&clicks] { ++clicks; });
    {
        TControlDisabler p(push), s(speed), e(edit), c(check), none(nullptr);
        // Buttons keep their look; their clicks reach nobody.
        EXPECT_TRUE(push->isEnabled());
        push->click();
        speed->click();
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_FALSE(check->isEnabled());
    }
    push->click();
    speed->click();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(check->isEnabled()) << "the saved state comes back";
}

}  // namespace
