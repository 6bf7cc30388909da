/*
 * Drives the choice dialogs and the list picker through the calls a program makes, and checks what
 * the user sees and what comes back: the zero-based index of the alternative, or -1 on cancel.
 * OnModal has to come before the blocking call, since its action is queued and runs from the
 * dialog's event loop, where it checks the window and ends it. The layout tests instead build
 * TFAskChoice themselves and call FormShow directly, setting alternatives and options before that
 * call.
 */
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "ChoiceKeys.h"
#include "commonwin/WindowTestUtils.h"
#include "commonwin/AskChoice.h"
#include "commonwin/FAskChoice.h"
#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"
#include "commonwin/S_Menu.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Hands a press straight to the target, whichever widget has the keyboard, and returns once it has
// been handled. No release follows.
void Key(QWidget* target, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
}

const QString kThree = QStringLiteral("Добавить\nЗаменить\nПропустить");

} // namespace

TEST(AskChoice, DisabledAlternativesMoveTheDefaultOrDisableOk)
{
    OnModal<TFAskChoice>([](TFAskChoice* d) {
        EXPECT_EQ(d->ItemIndex(), 1) << "alternative 0 is disabled";
        EXPECT_FALSE(d->Radio(0)->isEnabled());
        EXPECT_EQ(d->AskGroup->title(), QStringLiteral(" Что будем делать? "));
        EXPECT_EQ(d->OkButton->text(), QStringLiteral("OK"));
        EXPECT_EQ(d->CancelButton->text(), QStringLiteral("Отмена"));
        d->OkButton->click();
    });
    // The last argument disables alternatives, one bit each: 1 turns off alternative 0, so the
    // requested default 0 moves on to 1, while 7 (binary 111) further down turns off all three and
    // leaves OK disabled.
    EXPECT_EQ(AskChoice(QStringLiteral("Таблицы"), QStringLiteral("Таблица уже есть."), kThree, 0, 0, QString(),
                        QString(), 1),
              1);

    OnModal<TFAskChoice>([](TFAskChoice* d) {
        EXPECT_FALSE(d->OkButton->isEnabled());
        Key(d->Radio(0), Qt::Key_Escape);
    });
    EXPECT_EQ(AskChoice(QStringLiteral("Таблицы"), QString(), kThree, 0, 0, QString(), QString(), 7), -1);
}

TEST(AskChoice, APrintOkCarriesThePrinterGlyph)
{
    for (const char* caption : {"Печать", "Выбрать"}) {
        const bool print = QString::fromUtf8(caption) == QStringLiteral("Печать");
        OnModal<TFAskChoice>([print](TFAskChoice* d) {
            const QImage printer = MakeGlyph(TGlyph::Print).pixmap(16).toImage();
            // The equality is itself compared with print, so both directions are checked: the
            // printer picture must be there for "Печать" and absent for "Выбрать". QIcon has no
            // comparison of its own, hence the rendered images.
            EXPECT_EQ(d->OkButton->icon().pixmap(16).toImage() == printer, print) << d->OkButton->text().toStdString();
            d->OkButton->click();
        });
        EXPECT_EQ(AskChoice(QStringLiteral("Отчёт"), QString(), kThree, 0, 0, QString(), QString::fromUtf8(caption)), 0);
    }
}

TEST(AskChoice, WithoutCancelOnlyOkEndsIt)
{
    OnModal<TFAskChoice>([](TFAskChoice* d) {
        EXPECT_TRUE(d->CancelButton->isHidden());
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        // The ways round OK are tried while the dialog is up: reject(), close() and Alt+F4 must
        // leave it visible. The click on OK then returns the untouched default, 2.
        d->reject();
        EXPECT_TRUE(d->isVisible()) << "Esc does not close";
        EXPECT_FALSE(d->close()) << "the close box does not close";
        Key(d->Radio(2), Qt::Key_F4, QString(), Qt::AltModifier);
        EXPECT_TRUE(d->isVisible());
        d->OkButton->click();
    });
    EXPECT_EQ(AskChoice(QStringLiteral("Выбор"), QStringLiteral("Вопрос"), kThree, 2, 0, QString(), QString(), 0,
                        false),
              2);
}

TEST(AskChoice, FirstLetterAndDigitKeys)
{
    OnModal<TFAskChoice>([](TFAskChoice* d) {
        // The key code is that of the Latin P, so the event's text has to supply the Cyrillic
        // letter. The match ignores case: from index 0 the letter finds "Пропустить" (2), then
        // "перенести" (3), then 2 again.
        Key(d->Radio(0), Qt::Key_P, QStringLiteral("п"));
        EXPECT_EQ(d->ItemIndex(), 2);
        Key(d->Radio(2), Qt::Key_P, QStringLiteral("п"));
        EXPECT_EQ(d->ItemIndex(), 3) << "the next one starting with the letter";
        Key(d->Radio(3), Qt::Key_P, QStringLiteral("п"));
        EXPECT_EQ(d->ItemIndex(), 2) << "wraps round";
        Key(d->Radio(2), Qt::Key_D, QStringLiteral("д"));
        EXPECT_EQ(d->ItemIndex(), 0);
        Key(d->Radio(0), Qt::Key_D, QStringLiteral("д"));
        EXPECT_EQ(d->ItemIndex(), 0) << "no other alternative with the letter";
        Key(d->Radio(0), Qt::Key_2, QStringLiteral("2"));
    });
    EXPECT_EQ(AskChoice(QStringLiteral("Выбор"), QString(),
                        QStringLiteral("Добавить\nЗаменить\nПропустить\nперенести"), 0, 0, QString(), QString(), 0,
                        true, true),
              1)
        << "digit 2 chooses the second and confirms";
}

// The keys of the document-path question as the user presses them: the
// keyboard starts on the chosen alternative, the arrows move the choice
// (round), Tab and Shift+Tab come back to the group at the chosen one, so
// the frame marks what OK takes; Return on "Отмена" cancels.
TEST(AskChoice, UnderAWindowManagerTheArrowsMoveTheChoiceAndTheFrameMarksIt)
{
    const QString paths = QStringLiteral("Заменить вместе c путем\nЗаменить без пути\nНе заменять");
    // A step lists key, modifiers, chosen alternative and focused widget. In the Tab case two
    // Downs choose 2, then the keyboard goes to OK (-1), to the cancel button (-2) and back to
    // alternative 2, not to 0, while the choice stays 2. Result is what AskChoice must return
    // after the final Return.
    const struct {
        const char* What;
        std::vector<TChoiceStep> Steps;
        int Result;
    } cases[] = {
        {"Down, Down, Down: round to the first", {{Qt::Key_Down, {}, 1, 1}, {Qt::Key_Down, {}, 2, 2},
                                                   {Qt::Key_Down, {}, 0, 0}}, 0},
        {"Up from the first: the last", {{Qt::Key_Up, {}, 2, 2}}, 2},
        {"Shift+Tab and back: the chosen one", {{Qt::Key_Down, {}, 1, 1}, {Qt::Key_Backtab, {}, 1, -2},
                                                 {Qt::Key_Backtab, {}, 1, -1}, {Qt::Key_Backtab, {}, 1, 1}}, 1},
        {"Tab round: the chosen one", {{Qt::Key_Down, {}, 1, 1}, {Qt::Key_Down, {}, 2, 2},
                                       {Qt::Key_Tab, {}, 2, -1}, {Qt::Key_Tab, {}, 2, -2},
                                       {Qt::Key_Tab, {}, 2, 2}}, 2},
        {"Return on Отмена", {{Qt::Key_Down, {}, 1, 1}, {Qt::Key_Tab, {}, 1, -1}, {Qt::Key_Tab, {}, 1, -2}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        OnModal<TFAskChoice>([&](TFAskChoice* d) {
            EXPECT_TRUE(WaitUntilSettled(d));
            EXPECT_EQ(QApplication::focusWidget(), d->Radio(0)) << "the keyboard starts on the choice";
            ExpectChoiceSteps(d, c.Steps);
            SaveScreenshot(d, QStringLiteral("askchoice-keys-%1").arg(&c - cases));
            PressUserKey(Qt::Key_Return);
        });
        EXPECT_EQ(AskChoice(QStringLiteral("Мастер печатных форм"), QStringLiteral("Объект содержит путь."), paths),
                  c.Result);
    }
}

TEST(AskChoice, WaitWindowStepsAsideWhileTheDialogShows)
{
    TWaitBox box(QStringLiteral("Обновление"));
    // Starts as true so that the check below fails if the action never runs.
    bool shownDuring = true;
    OnModal<TFAskChoice>([&](TFAskChoice* d) {
        shownDuring = IsWaitWindowShown();
        d->OkButton->click();
    });
    AskChoice(QStringLiteral("Выбор"), QString(), kThree);
    EXPECT_FALSE(shownDuring);
    EXPECT_TRUE(IsWaitWindowShown());
}

TEST(AskChoice, WindowFitsItsContent)
{
    THelpFiles helpFiles;
    TServiceScope<THelpFiles> helpScope(&helpFiles);
    struct Case {
        QString question;
        QStringList items;
        bool cancel;
        int help;
        QString helpFile;
    };
    const Case cases[] = {
        {QString(), {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")}, true, 0, {}},
        {QStringLiteral("Один"), {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("г"), QStringLiteral("д")}, true, 0, {}},
        {QStringLiteral("Один"), {QStringLiteral("а")}, false, 0, {}},
        {QStringLiteral("Один"), {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")}, false, 5, QStringLiteral("help\\velmirt.chm")},
        {QStringLiteral("Один"), {QString(45, QLatin1Char('i')), QStringLiteral("б"), QStringLiteral("в")}, true, 5, QStringLiteral("help\\velmirt.chm")},
    };
    for (const Case& c : cases) {
        helpFiles.HelpFileName = c.helpFile;
        // The reference window asks the same question with three alternatives, so its height
        // difference to d comes from the number of alternatives alone.
        TFAskChoice base;
        base.AskLabel->setText(c.question);
        base.SetAlternatives({QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")});
        TFAskChoice d;
        d.AskLabel->setText(c.question);
        d.SetAlternatives(c.items);
        d.SetHelpContext(c.help);
        d.CancelButton->setVisible(c.cancel);
        // Both values are taken before FormShow does the final layout, because the checks below
        // measure the change from this state.
        const int groupH = d.AskGroup->height();
        const int okBefore = d.OkButton->x();
        d.FormShow();
        base.FormShow();
        const int pw = d.BottomPanel->width();
        // isHidden() reads the widget's own state, so it means something even when the window is
        // not on screen, where isVisible() would be false.
        EXPECT_EQ(d.TopPanel->isHidden(), c.question.isEmpty());
        const int n = int(c.items.size());
        // One alternative accounts for a quarter of the starting group height. If groupH were 100,
        // five alternatives would add 2 * 100 / 4 = 50 and a single one would take 50 away.
        if (n != 3)
            EXPECT_EQ(d.height() - base.height(), (n - 3) * groupH / 4) << n;
        const bool help = c.help != 0 && !c.helpFile.isEmpty();
        EXPECT_EQ(d.HelpButton->isHidden(), !help);
        if (!help && !c.cancel)
            EXPECT_EQ(d.OkButton->x(), (pw - d.OkButton->width() - 2) / 2) << "OK alone is centred";
        if (help && !c.cancel) {
            // The free width is split into three nearly equal gaps: left of OK, between the
            // buttons and right of Help. With pw 282 and both buttons 70 wide, left is (282 - 140
            // - 2) / 3 = 46, so OK stands at 46 and Help at 282 - 46 - 70 - 1 = 165.
            const int left = (pw - d.OkButton->width() - d.HelpButton->width() - 2) / 3;
            EXPECT_EQ(d.OkButton->x(), left);
            EXPECT_EQ(d.HelpButton->x(), pw - left - d.HelpButton->width() - 1);
        }
        if (c.items.first().size() > 40) {
            // Five percent of 281 is 14.05, cut to 14. The window grows by four such steps to 337,
            // OK moves right by one, and Help stands three steps past 185, at 227.
            const int w = int(281 * 0.05);
            EXPECT_EQ(d.width(), 281 + 4 * w);
            EXPECT_EQ(d.OkButton->x(), okBefore + w);
            EXPECT_EQ(d.HelpButton->x(), 185 + 3 * w);
        }
    }
}

TEST(AskChoice, AutoWidthWidensToTheLongestAlternative)
{
    TFAskChoice d;
    d.AutoWidth = true;
    const QString longest = QStringLiteral("Заменить описание таблицы и все ее индексы");
    d.SetAlternatives({QStringLiteral("Да"), longest});
    d.FormShow();
    const int needed = QFontMetrics(d.AskGroup->font()).horizontalAdvance(longest) + d.Radio(1)->x() + 25;
    EXPECT_GE(d.AskGroup->contentsRect().width(), needed - 1);
}

TEST(AskChoice, NoAlternativeIsCut)
{
    OnModal<TFAskChoice>([](TFAskChoice* d) {
        for (int i = 0; i < d->RadioCount(); ++i) {
            QRadioButton* r = d->Radio(i);
            // sizeHint() covers the indicator and the whole caption, so a button at least that
            // wide shows its text uncut; the next check keeps its right edge inside the group.
            EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString();
            EXPECT_LE(r->geometry().right(), d->AskGroup->contentsRect().right()) << r->text().toStdString();
        }
        EXPECT_LE(d->CancelButton->geometry().right(), d->BottomPanel->width());
        SaveScreenshot(d, QStringLiteral("askchoice_group_choice"));
        d->OkButton->click();
    });
    EXPECT_EQ(AskChoice(QStringLiteral("Создание группы"), QStringLiteral("Эта строка не отнесена ни к одной группе"),
                        QStringLiteral("Отказаться от формирования группы\nОтнести строку к корневой группе\n"
                                       "Создать группу на нулевом уровне"),
                        0),
              0);
}

TEST(AskPrintChoice, OutputsFollowTheSelectedAlternative)
{
    // Items match alternatives by position. The second, with 3 as its first number, gets no second
    // output; the third, with 4 and -1, gets no printer, and the other button becomes the default.
    QList<TAskPrintItem*> items;
    items << new TAskPrintItem{0, QStringLiteral("Список"), nullptr, 0}
          << new TAskPrintItem{3, QStringLiteral("Форма"), nullptr, 0}
          << new TAskPrintItem{4, QStringLiteral("Отчет"), nullptr, -1}
          << new TAskPrintItem{5, QStringLiteral("Сводка"), nullptr, 1};
    TPrintChoiceState state;
    InitPrintChoiceState(state, &items);

    const struct {
        int index;
        bool printerEnabled, printerDefault, excelEnabled, excelDefault;
        QString printerCaption;
    } expect[] = {
        {0, true, true, true, false, QStringLiteral("Принтер")},
        {1, true, true, false, false, QStringLiteral("Печать")},
        {2, false, false, true, true, QStringLiteral("Принтер")},
        {3, true, true, true, false, QStringLiteral("Принтер")},
        {4, true, true, false, false, QStringLiteral("Печать")},  // no item: no second output
    };
    OnModal<TFAskPrintChoice>([&](TFAskPrintChoice* d) {
        EXPECT_EQ(d->AskGroup->title(), QStringLiteral(" Что будем печатать? "));
        EXPECT_TRUE(d->HelpButton->isHidden());
        EXPECT_LT(d->OkButton->x(), d->ExcelButton->x());
        EXPECT_LT(d->ExcelButton->x(), d->CancelButton->x());
        for (const auto& e : expect) {
            // The click runs the callback given to AskPrintChoice below, and PrintChoiceClick
            // adjusts the buttons from state. Going through the rows in one dialog also checks
            // that a click undoes the one before: the printer is off at index 2 and must be on
            // again at 3.
            d->Radio(e.index)->click();
            EXPECT_EQ(d->OkButton->isEnabled(), e.printerEnabled) << e.index;
            EXPECT_EQ(d->OkButton->isDefault(), e.printerDefault) << e.index;
            EXPECT_EQ(d->ExcelButton->isEnabled(), e.excelEnabled) << e.index;
            EXPECT_EQ(d->ExcelButton->isDefault(), e.excelDefault) << e.index;
            EXPECT_EQ(d->OkButton->text(), e.printerCaption) << e.index;
        }
        d->Radio(2)->click();
        d->ExcelButton->click();
    });
    bool excel = false;
    const int chosen = AskPrintChoice(QStringLiteral("Печать"), QString(),
                                      QStringLiteral("Список\nФорма\nОтчет\nСводка\nЛишняя"), excel, 0, QString(),
                                      [&](QObject* s) { PrintChoiceClick(state, s); });
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(excel);
    EXPECT_EQ(state.DefaultMode, 1);

    OnModal<TFAskPrintChoice>([](TFAskPrintChoice* d) {
        EXPECT_EQ(d->ExcelButton->text(), QStringLiteral("MS Word"));
        d->OkButton->click();
    });
    // Set to true first, so that false afterwards proves the call writes the flag when the printer
    // button ends the dialog.
    excel = true;
    EXPECT_EQ(AskPrintChoice(QStringLiteral("Печать"), QString(), QStringLiteral("А\nБ"), excel, 1,
                             QStringLiteral("MS Word")),
              1);
    EXPECT_FALSE(excel) << "the printer button was pressed";

    // Comes after the last click that uses state, which was set up from this list. The list keeps
    // its four slots and the first now holds null, so its size does not tell whether items remain.
    FreePrintItems(items);
    EXPECT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], nullptr);
}

TEST(SelectFromList, InitialIndexOutsideTheListSelectsTheFirst)
{
    const QStringList list{QStringLiteral("Первая"), QStringLiteral("Вторая"), QStringLiteral("Третья")};
    const struct {
        int initial, expected;
    } cases[] = {{0, 0}, {2, 2}, {7, 0}, {-3, 0}};
    for (const auto& c : cases) {
        OnModal<TS_Menu>([](TS_Menu* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Выбор"));
            EXPECT_EQ(d->Label1->text(), QStringLiteral("Выберите:"));
            // OK is pressed without touching the list, so the result is the row the dialog started
            // with: 7 and -3 lie outside 0 to 2 and give 0.
            d->bOk->click();
        });
        EXPECT_EQ(SelectFromList(list, QString(), c.initial), c.expected) << c.initial;
    }
    OnModal<TS_Menu>([](TS_Menu* d) {
        EXPECT_EQ(d->Label1->text(), QStringLiteral("Какую форму?"));
        d->bCancel->click();
    });
    EXPECT_EQ(SelectFromList(list, QStringLiteral("Какую форму?"), 1), -1);
}
