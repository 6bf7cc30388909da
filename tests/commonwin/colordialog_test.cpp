// The colour dialog the common windows lend: opened at the kept colour
// number (red in the low byte), answering the colour the user chose.
#include "Screenshots.h"
#include "commonwin/WindowTestUtils.h"

#include "common/ChoiceRequest.h"
#include "commonwin/ColorDialog.h"
#include "commonwin/CommonWindows.h"

#include <gtest/gtest.h>

#include <QColorDialog>

TEST(ColorDialog, OpensAtTheKeptColourAndAnswersTheChosenOne)
{
    RegisterCommonWindows();
    QColor shown;
    OnModal<QColorDialog>([&](QColorDialog* d) {
        shown = d->currentColor();
        SaveScreenshot(d, "colour_dialog");
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        d->accept();
    });
    quint32 colour = 0x0000FF; // red
    EXPECT_TRUE(TService<IColorRequest>::Get().Call(colour, true));
    EXPECT_EQ(shown, QColor(Qt::red));
    EXPECT_EQ(colour, 0x302010u);

    OnModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(Qt::blue);
        d->reject();
    });
    EXPECT_FALSE(TService<IColorRequest>::Get().Call(colour, false));
    EXPECT_EQ(colour, 0x302010u) << "cancelled: the colour stays";
    ReleaseCommonWindows();
}
