#pragma once
// A window's own menu bar as the user meets it: the menu's title drawn on
// the screen, the menu opened by F10 and by a click on its title, Esc
// closing it with the keyboard back in the control it came from.
#include "UserKeys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

// Something is drawn in the place of the menu's title on the screen.
inline bool MenuTitleDrawn(QWidget* window, QMenuBar* bar, QAction* menu)
{
    const QRect title = bar->actionGeometry(menu).translated(bar->mapTo(window, QPoint(0, 0)));
    if (title.isEmpty())
        return false;
    const QImage picture = window->screen()->grabWindow(window->winId()).toImage().copy(title);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != picture.pixel(0, 0))
                return true;
    return false;
}

// The window is active with the keyboard in back.
inline void ExpectWindowMenuAnswers(QWidget* window, QMenuBar* bar, QAction* menu, QWidget* back)
{
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(MenuTitleDrawn(window, bar, menu)) << "the title's place is blank";
    PressUserKey(Qt::Key_F10);
    EXPECT_TRUE(TurnUntil([&] { return QApplication::activePopupWidget() == menu->menu(); })) << "F10";
    PressUserKey(Qt::Key_Escape);
    ASSERT_TRUE(TurnUntil([] { return !QApplication::activePopupWidget(); }));
    EXPECT_TRUE(WaitUntilSettled(window));
    EXPECT_EQ(QApplication::focusWidget(), back) << "Esc gives the keyboard back";
    ClickUser(bar, bar->actionGeometry(menu).center());
    EXPECT_TRUE(TurnUntil([&] { return QApplication::activePopupWidget() == menu->menu(); })) << "the mouse";
    PressUserKey(Qt::Key_Escape);
    ASSERT_TRUE(TurnUntil([] { return !QApplication::activePopupWidget(); }));
}
