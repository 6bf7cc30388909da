// The tick-list window: its explanation fits the top panel, the ticks are
// read back only after "Продолжить".
#include "Screenshots.h"

#include "documentswin/FCheckItems.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Fills a tick-list window with three rows, one of them disabled, for tests of its layout and its
// answers. The layout test compares each shown window with the height of an untouched one, since
// the top panel is fitted to the explanation on showing. The answer test runs the real modal loop
// and closes it from a queued timer.
void Fill(TFCheckItems& window, const QString& explanation)
{
    window.setWindowTitle(QStringLiteral("Закрытие месяца"));
    window.Label1->setText(explanation);
    window.AddItem(QStringLiteral("Ведомость 1 за январь"), true);
    window.AddItem(QStringLiteral("Ведомость 2 за январь"), false);
    window.AddItem(QStringLiteral("Ведомость 3 (проведена)"), true, false);
}

TEST(FCheckItems, ExplanationFitsTheTopPanel)
{
    TFCheckItems design;
    EXPECT_EQ(design.windowTitle(), "Закрытие месяца");
    EXPECT_EQ(design.BitBtn1->text(), "Продолжить");
    EXPECT_EQ(design.BitBtn2->text(), "Отмена");
    EXPECT_TRUE(design.BitBtn1->isDefault());
    EXPECT_FALSE(design.FContinue);
    // The untouched height is the yardstick for the others; it includes a top panel of 45 pixels.
    const int base = design.height();

    TFCheckItems none;
    Fill(none, QString());
    none.show();
    EXPECT_TRUE(none.TopPanel->isHidden());
    EXPECT_EQ(none.height(), base - 45);
    EXPECT_EQ(none.RChLst->geometry().top(), 0) << "the list starts at the top";
    SaveScreenshot(&none, "fcheckitems_none");

    TFCheckItems shortText;
    Fill(shortText, QStringLiteral("Отметьте:"));
    shortText.show();
    EXPECT_LT(shortText.height(), base);
    // The panel takes the height the wrapped text needs at the window's width, so it is read after
    // show.
    EXPECT_EQ(shortText.TopPanel->height(), shortText.Label1->heightForWidth(shortText.width()));
    SaveScreenshot(&shortText, "fcheckitems_short");

    TFCheckItems longText;
    Fill(longText, QStringLiteral("Не все расчетные ведомости начислены на лицевые счета. Отметьте те из них, "
                                  "которые надо доначислить, а остальные оставьте как есть: они будут "
                                  "начислены при следующем закрытии месяца вместе с новыми."));
    longText.show();
    EXPECT_GT(longText.height(), base);
    // The window grows by exactly what the panel gains over its 45 pixels, so the list keeps its
    // height.
    EXPECT_EQ(longText.TopPanel->height() - 45, longText.height() - base);
    SaveScreenshot(&longText, "fcheckitems_long");

    TFCheckItems design2;
    design2.AddItem(QStringLiteral("Ведомость 7"), false);
    design2.show();
    SaveScreenshot(&design2, "fcheckitems_design");
}

TEST(FCheckItems, ContinueReadsTicksAndEscapeDoesNot)
{
    {
        TFCheckItems window;
        Fill(window, QStringLiteral("Отметьте:"));
        // Queued before exec, which blocks until the window closes; the timer fires once the modal
        // loop runs.
        QTimer::singleShot(0, &window, [&window] {
            window.RChLst->item(1)->setCheckState(Qt::Checked);
            window.BitBtn1->click();
        });
        window.exec();
        EXPECT_TRUE(window.FContinue);
        EXPECT_TRUE(window.IsChecked(0));
        EXPECT_TRUE(window.IsChecked(1));
        // The third row was added ticked but disabled: the user cannot change it, yet it still
        // counts as ticked.
        EXPECT_TRUE(window.IsChecked(2));
        EXPECT_FALSE(window.RChLst->item(2)->flags() & Qt::ItemIsEnabled);
    }
    // Escape, the cancel button and closing the window must end alike: rejected, with FContinue
    // still false.
    for (int how = 0; how < 3; ++how) {
        TFCheckItems window;
        Fill(window, QString());
        QTimer::singleShot(0, &window, [&window, how] {
            if (how == 0) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &esc);
            } else if (how == 1) {
                window.BitBtn2->click();
            } else {
                window.close();
            }
        });
        EXPECT_EQ(window.exec(), QDialog::Rejected) << how;
        EXPECT_FALSE(window.FContinue) << how;
    }
}

}  // namespace
