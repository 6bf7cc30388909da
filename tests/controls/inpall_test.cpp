#include "ControlsTestUtils.h"
#include "Screenshots.h"
#include "common/ConfigAccess.h"
#include "commonwin/FAskChoice.h"
#include "commonwin/Help.h"
#include "controls/InpAll.h"
#include "controls/InputPickers.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>

namespace {

// Runs the action on the dialog before it shows, then answers it.
class TInpAllScope {
public:
    // The scope must exist before the dialog is opened and stay alive during the call. Both
    // lambdas copy look and ok, so the timer doesn't depend on the constructor's arguments, which
    // are gone by the time it fires.
    explicit TInpAllScope(std::function<void(TInpAll*)> look, bool ok = true)
        : m_hook([look, ok](TInpAll* f) {
              // The zero timer fires from the event loop, after the hook has returned, so the
              // click meets a running dialog. With f as its context the timer is dropped if the
              // dialog is destroyed first.
              QTimer::singleShot(0, [f, look, ok] {
                  // The click follows in either case, even after failed expectations in look, so a
                  // failing check doesn't leave the modal call waiting.
                  look(f);
                  if (ok)
                      f->OkButton->ClickEx(true);
                  else
                      f->CancelButton->ClickEx(true);
              });
          })
    {
    }

private:
    THookScope<IInpAllHook> m_hook;
};

// Answers at once with fixed periods instead of showing a picker, and keeps the month that the
// quarter picker was offered.
class TPeriods : public IPeriodPicker {
public:
    QString Month = QStringLiteral("202405");
    QString SeenQuarterMonth;
    bool PickMonth(QWidget*, QString& month) override
    {
        month = Month;
        return true;
    }
    bool PickQuarter(QWidget*, QString& firstMonth) override
    {
        // firstMonth is both input and output, so it has to be saved before the answer replaces
        // it.
        SeenQuarterMonth = firstMonth;
        firstMonth = QStringLiteral("202408");
        return true;
    }
};

// Throws for whatever name is asked, which lets a test show that the caller falls back to a
// default when the parameter is unknown.
class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString& d, int&) override
    {
        throw Exception(QStringLiteral("Неизвестный конфигурационный параметр: ") + d);
    }
    bool GetString(const QString& d, QString&) override
    {
        throw Exception(QStringLiteral("Неизвестный конфигурационный параметр: ") + d);
    }
};

}  // namespace

TEST(AskValue, KindsGiveTypesAndWidths)
{
    // A tab in the label splits off a text for the space beside the edit. Where that applies the
    // right edge can stay put: 190 + 90 + 90 = 370, the same as 190 + 180. An empty label frees
    // its own room, so the edit starts at 190 - 180 = 10 and, 360 wide, again ends at 370.
    struct Case {
        int kind;
        QString label;
        int type;
        int width, leftShift;
    };
    // The edit stands at 190 and is 180 wide in the form.
    const Case cases[] = {
        {0, "Число", gtInt, 90, 0},         {0, "Число\tшт", gtInt, 90, 90}, {1, "Сумма", gtNum, 180, 0},
        {1, "Сумма\tруб", gtNum, 90, 90},   {2, "Имя", gtChar, 180, 0},      {2, "Месяц ггггмм", gtChar, 75, 25},
        {2, "Квартал ггггк", gtChar, 60, 25}, {2, "", gtChar, 360, -180},    {3, "Дата", gtDate, 120, 0},
        {4, "Да или нет", gtBool, 60, 0},
    };
    for (const Case& c : cases) {
        TInpAllScope scope([&](TInpAll* f) {
            EXPECT_EQ(f->geValue->Type(), c.type) << c.kind;
            EXPECT_EQ(f->geValue->width(), c.width) << c.kind << c.label.toStdString();
            EXPECT_EQ(f->geValue->x(), 190 + c.leftShift) << c.kind << c.label.toStdString();
            EXPECT_EQ(f->lbValue->isVisible(), !c.label.isEmpty());
            if (!c.label.isEmpty())
                EXPECT_FALSE(f->lbValue->text().contains(u'\t'));
        }, false);
        // Indexed by kind, so the order must follow the kinds 0 to 4; a new kind needs an entry
        // here as well.
        const TMValue typed[] = {TMValue(0), TMValue(0.0), TMValue(QString()), TMValue(TNullDate()), TMValue(false)};
        TMValue v = typed[c.kind];
        EXPECT_EQ(AskValue(QStringLiteral("Ввод"), QStringLiteral("Введите"), v, false, nullptr, c.label, QString(),
                           QString(), 0, c.kind),
                  mrCancel);
    }
}

TEST(AskValue, OkReturnsTheValuesCancelKeepsThem)
{
    TMValue v(QStringLiteral("старое"));
    TMValue second(QStringLiteral("поиск"));
    {
        // The inner block ends this hook before the next one is set, so the second dialog is not
        // handled by the first action.
        TInpAllScope scope([](TInpAll* f) {
            EXPECT_TRUE(f->geFilter->isVisible());
            EXPECT_EQ(f->geFilter->text(), QStringLiteral("поиск"));
            f->geValue->SetValue(TMValue(QStringLiteral("новое")));
            f->geFilter->SetValue(TMValue(QStringLiteral("найти")));
        });
        EXPECT_EQ(AskValueEx(QStringLiteral("Замена"), QStringLiteral("Чем заменить"), v, false, true, nullptr,
                             QStringLiteral("Заменить на"), QString(), QString(), 0, 2, second),
                  mrOk);
    }
    EXPECT_EQ(v.AsString(), QStringLiteral("новое"));
    EXPECT_EQ(second.AsString(), QStringLiteral("найти"));
    {
        TInpAllScope scope([](TInpAll* f) { f->geValue->SetValue(TMValue(QStringLiteral("другое"))); }, false);
        // Cancel has to drop the text typed in the dialog: v keeps the value of the confirmed call
        // before.
        EXPECT_EQ(AskValue(QStringLiteral("Ввод"), QString(), v), mrCancel);
    }
    EXPECT_EQ(v.AsString(), QStringLiteral("новое"));
}

TEST(AskValue, MonthModeChecksTheCode)
{
    TBoxRecorder boxes;
    struct Case {
        QString label, group, typed;
        bool accepted;
        QString message;
    };
    const QString both = QStringLiteral("Здесь формат \"ггггмм\" или \"ггггк\".");
    // The label decides which forms are allowed. A six-digit code needs a month from 01 to 12, so
    // 202400 and 202413 fail. A five-digit code ends in a quarter from 1 to 4, so 20245 fails, and
    // 19961 fails on its year, as 19971 passes with the same quarter. Empty input passes only
    // where the group title offers it.
    const Case cases[] = {
        {"Месяц ггггмм", "", "202401", true, ""},
        {"Месяц ггггмм", "", "202412", true, ""},
        {"Месяц ггггмм", "", "202400", false, "Здесь формат \"ггггмм\""},
        {"Месяц ггггмм", "", "202413", false, "Здесь формат \"ггггмм\""},
        {"Месяц ггггмм", "", "20241", false, "Здесь формат \"ггггмм\""},
        {"Месяц ггггмм", "", "", false, "Какой-то месяц задать надо."},
        {"Месяц ггггмм", "Период или пусто", "", true, ""},
        {"Период ггггмм или ггггк", "", "19971", true, ""},
        {"Период ггггмм или ггггк", "", "21004", true, ""},
        {"Период ггггмм или ггггк", "", "19961", false, both},
        {"Период ггггмм или ггггк", "", "20245", false, both},
    };
    for (const Case& c : cases) {
        // The recorder outlives the cases, and the count below expects the boxes of this case
        // alone.
        boxes.Boxes.clear();
        bool stays = false;
        TInpAllScope scope([&](TInpAll* f) {
            EXPECT_EQ(f->geValue->width(), 75);
            // The check runs on leaving edit mode, so the field has to enter it first.
            // SetEditMode(false) returns true when the field stays in editing, which means the
            // code was refused.
            f->geValue->SetEditMode(true);
            f->geValue->SetTextQuiet(c.typed);
            stays = f->geValue->SetEditMode(false);
        }, false);
        TMValue v(QStringLiteral("202301"));
        AskValue(QStringLiteral("Период"), QStringLiteral("Задайте период"), v, false, nullptr, c.label, QString(),
                 c.group);
        EXPECT_EQ(!stays, c.accepted) << c.label.toStdString() << " " << c.typed.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes.empty()) << c.typed.toStdString();
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u) << c.typed.toStdString();
            EXPECT_EQ(boxes.Boxes[0].text, c.message);
            EXPECT_EQ(boxes.Boxes[0].caption, QStringLiteral("Ошибка"));
            // The mask 0xF0 keeps just the icon bits, so the buttons chosen for the box don't
            // matter here.
            EXPECT_EQ(boxes.Boxes[0].flags & 0xF0, MB_ICONEXCLAMATION);
        }
    }
}

TEST(AskValue, MonthF7AsksMonthOrQuarterWithTheDefaultOne)
{
    TPeriods periods;
    TServiceScope<IPeriodPicker> picker(&periods);
    TNoParams params;
    TServiceScope<IConfigParams> cfg(&params);
    // Starts at -1, so the test also fails if the choice between month and quarter never appears.
    int defaultShown = -1;
    // Must be set up before AskValue, because F7 opens this second dialog while the first call is
    // still blocking.
    OnModal<TFAskChoice>([&](TFAskChoice* d) {
        defaultShown = d->ItemIndex();
        d->OkButton->click();
    });
    TMValue v(QStringLiteral("20241"));
    TInpAllScope scope([](TInpAll* f) { f->geValue->DoF7(0); });
    EXPECT_EQ(AskValue(QStringLiteral("Период"), QString(), v, false, nullptr,
                       QStringLiteral("Период ггггмм или ггггк")),
              mrOk);
    EXPECT_EQ(defaultShown, 1) << "an unknown kfg_ot_p counts as 1";
    // Quarter 20241 is offered to the picker by its first month, 202401. The picker answers
    // 202408; August lies in the third quarter, so the value becomes 20243.
    EXPECT_EQ(periods.SeenQuarterMonth, QStringLiteral("202401"));
    EXPECT_EQ(v.AsString(), QStringLiteral("20243"));
}

TEST(AskValue, DateClearsOnShiftF7OnlyWithOrEmpty)
{
    const TNullDate day = TextToNullDate(QStringLiteral("15.03.2024"));
    // Shift+F7 clears the date only if the label offers an empty value. The cleared value must
    // still be of the date type, so the type is checked in both rounds.
    for (bool orEmpty : {true, false}) {
        TMValue v(day);
        TInpAllScope scope([&](TInpAll* f) {
            EXPECT_EQ(f->geValue->StoredHintF7(), QStringLiteral("Подбор даты"));
            f->geValue->DoF7(1);
        });
        AskValue(QStringLiteral("Дата"), QString(), v, false, nullptr,
                 orEmpty ? QStringLiteral("Дата или пусто") : QStringLiteral("Дата"), QString(), QString(), 0, 3);
        EXPECT_EQ(v.GetType(), vtDate);
        EXPECT_EQ(v.IsEmpty(), orEmpty);
    }
}

TEST(AskValue, HelpPrintAndPassword)
{
    THelpFiles helpFiles;
    helpFiles.HelpFileName = QStringLiteral("help.chm");
    // The help file stays registered for all three dialogs, yet the second, opened without the
    // trailing 17, expects no help button.
    TServiceScope<THelpFiles> helpScope(&helpFiles);
    TMValue v(QStringLiteral("секрет"));
    {
        TInpAllScope scope([](TInpAll* f) {
            EXPECT_TRUE(f->HelpButton->isVisible());
            EXPECT_FALSE(f->OkButton->icon().isNull());
            EXPECT_EQ(f->OkButton->text(), QStringLiteral("Печать"));
            EXPECT_EQ(f->geValue->echoMode(), QLineEdit::Password);
            EXPECT_EQ(f->InputBox->title(), QStringLiteral("Отчёт"));
            SaveScreenshot(f, QStringLiteral("inpall_print"));
        }, false);
        AskValue(QStringLiteral("Печать"), QStringLiteral("Описание отчёта"), v, true, nullptr, QString(),
                 QStringLiteral("Печать"), QStringLiteral("Отчёт"), 17);
    }
    {
        TInpAllScope scope([](TInpAll* f) {
            EXPECT_FALSE(f->HelpButton->isVisible());
            EXPECT_TRUE(f->OkButton->icon().isNull());
            const int pw = f->BottomPanel->width();
            // The free width is split in three, and the rounding rest goes to the middle gap. With
            // a panel of 400 and buttons of 90 each, okLeft is 218 / 3 = 72 and the cancel button
            // stands at 400 - 72 - 90 - 1 = 237.
            const int okLeft = (pw - f->OkButton->width() - f->CancelButton->width() - 2) / 3;
            EXPECT_EQ(f->OkButton->x(), okLeft);
            EXPECT_EQ(f->CancelButton->x(), pw - okLeft - f->CancelButton->width() - 1);
            SaveScreenshot(f, QStringLiteral("inpall_month"));
        }, false);
        AskValue(QStringLiteral("Период"), QStringLiteral("Отчётный месяц"), v, false, nullptr,
                 QStringLiteral("Месяц ггггмм"));
    }
    {
        TInpAllScope scope([](TInpAll* f) { SaveScreenshot(f, QStringLiteral("inpall_search")); }, false);
        TMValue second(5);
        TMValue n(7);
        AskValueEx(QStringLiteral("Замена"), QStringLiteral("Замена значений колонки"), n, false, true, nullptr,
                   QStringLiteral("Заменить на"), QString(), QString(), 0, 0, second);
    }
}
