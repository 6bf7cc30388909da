// The period dialog, filled the way a user fills it: its look without and
// with a description and check box, the dates kept in order as they are
// entered and spun, the refusals of empty dates, and cancelling.
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "common/PeriodRequest.h"
#include "commonwin/ModalRun.h"
#include "controls/GetButton.h"
#include "documentswin/InpPeriod.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include <functional>
#include <optional>

namespace {

// Every date is in 2024 and the month defaults to March, so Day(5) is 5 March 2024 and the tables
// below can be read by day number alone.
TNullDate Day(int d, int m = 3) { return TNullDate(EncodeDate(2024, m, d)); }
// A default-made TNullDate holds no date, so it serves both as the empty input and as the expected
// empty result.
const TNullDate None;

// Runs the question; the script works the dialog, which is then confirmed
// (or cancelled). Message boxes are collected.
struct TRun {
    // Each box is kept as "caption|text" in the order shown, so an empty list proves that no box
    // appeared.
    QStringList Boxes;
    // The dialog's height before it is shown; it lets a test measure how far the layout shrinks or
    // grows on showing.
    int DesignedHeight = 0;
    bool Run(TPeriodQuestion& q, const std::function<void(TInpPeriod&)>& script, bool confirm = true,
             const char* screenshot = nullptr)
    {
        // Answers each box at once with IDOK, so a refusal inside the dialog cannot block the
        // test. Both scopes are locals and stay in force until RequestPeriod has returned.
        TMessageBoxPresenterScope boxes([this](const TMessageBoxRequest& r) {
            Boxes << r.caption + u'|' + r.text;
            return IDOK;
        });
        // Takes the place of the modal loop: what this function returns is the dialog's modal
        // result as RequestPeriod sees it.
        TModalPresenterScope presenter([&](QDialog& d) {
            auto& dialog = dynamic_cast<TInpPeriod&>(d);
            // Must be read before show(), since the plain dialog's height differs once it is on
            // screen.
            DesignedHeight = dialog.height();
            dialog.show();
            if (screenshot)
                SaveScreenshot(&dialog, QString::fromLatin1(screenshot));
            script(dialog);
            if (!confirm)
                return int(mrCancel);
            // Confirms through the button itself and then reads the dialog's own result, so the
            // outcome is the one the dialog reached and not one assumed here.
            dialog.OkButton->ClickEx(true);
            return dialog.result();
        });
        return RequestPeriod(q);
    }
};

}  // namespace

// Only the caption and dates are filled in, so this pins the defaults: which controls stay hidden,
// the stock texts, and dates that come back unchanged.
TEST(InpPeriod, PlainQuestionLooksAndAnswers)
{
    TPeriodQuestion q;
    q.Caption = QStringLiteral("Ввод периода времени");
    q.Begin = Day(5);
    q.End = Day(9);
    TRun run;
    int height = 0;
    EXPECT_TRUE(run.Run(
        q,
        [&](TInpPeriod& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Ввод периода времени"));
            EXPECT_EQ(d.InputBox->title(), QStringLiteral(" Период времени "));
            EXPECT_TRUE(d.DescLabel->isHidden());
            EXPECT_TRUE(d.cbFlag->isHidden());
            EXPECT_TRUE(d.HelpButton->isHidden());
            EXPECT_EQ(d.lbValue1->text(), QStringLiteral("Дата начала периода"));
            EXPECT_EQ(d.lbValue2->text(), QStringLiteral("Дата окончания периода "));
            EXPECT_EQ(d.geValue1->StoredHintF7(), QStringLiteral("Выбор даты"));
            // Both buttons centred in the panel.
            const int left = d.OkButton->x();
            // The right gap mirrors the left one to within a pixel. With a panel 300 wide, OK at
            // 60 and Cancel 80 wide, Cancel starts at 159 and ends at 239, leaving 61 on the
            // right.
            EXPECT_EQ(d.CancelButton->x(), d.BottomPanel->width() - left - d.CancelButton->width() - 1);
            height = d.height();
        },
        true, "inpperiod_plain"));
    // With neither description nor check box, the shown dialog is 85 pixels lower than it was
    // before showing.
    EXPECT_EQ(height, run.DesignedHeight - 65 - 20);
    EXPECT_EQ(q.Begin, Day(5));
    EXPECT_EQ(q.End, Day(9));
    EXPECT_FALSE(q.Flag);
    EXPECT_TRUE(run.Boxes.isEmpty());
}

TEST(InpPeriod, DescriptionFlagAndGroupCaption)
{
    TPeriodQuestion q;
    q.Caption = QStringLiteral("Журнал операций");
    q.Description = QStringLiteral("Работа с этой табличной формой допускается только за ограниченный период времени");
    // The uneven spaces are deliberate: the title must come out trimmed, with exactly one space on
    // each side.
    q.GroupCaption = QStringLiteral("   Отчетный период  ");
    q.FlagCaption = QStringLiteral("С нарастающим итогом");
    q.OkCaption = QStringLiteral("Печать");
    q.Begin = q.End = Day(5);
    TRun run;
    EXPECT_TRUE(run.Run(
        q,
        [](TInpPeriod& d) {
            EXPECT_EQ(d.InputBox->title(), QStringLiteral(" Отчетный период "));
            EXPECT_FALSE(d.DescLabel->isHidden());
            EXPECT_FALSE(d.cbFlag->isHidden());
            EXPECT_EQ(d.OkButton->text(), QStringLiteral("Печать"));
            // Replacing the button's text must not cost it its picture.
            EXPECT_FALSE(d.OkButton->icon().isNull());
            EXPECT_LT(d.DescLabel->geometry().bottom(), d.lbValue1->y());
            // The tick is made in the dialog only; it has to travel back into q.Flag when OK is
            // pressed, which the last check confirms.
            d.cbFlag->setChecked(true);
        },
        true, "inpperiod_description"));
    EXPECT_TRUE(q.Flag);
}

// Both a date and the check box are altered before cancelling, so a write-back of either into the
// question would show.
TEST(InpPeriod, CancelChangesNothing)
{
    TPeriodQuestion q;
    q.Begin = Day(5);
    q.End = Day(9);
    q.FlagCaption = QStringLiteral("Флаг");
    TRun run;
    EXPECT_FALSE(run.Run(
        q,
        [](TInpPeriod& d) {
            d.SetBeginDate(Day(1));
            d.cbFlag->setChecked(true);
        },
        false));
    EXPECT_EQ(q.Begin, Day(5));
    EXPECT_EQ(q.End, Day(9));
    EXPECT_FALSE(q.Flag);
}

// A date entered in one edit keeps the other in order.
TEST(InpPeriod, EnteredDatesKeepTheOrder)
{
    // BeginMay and EndMay allow an empty date, Edit picks the field typed into, and the Want dates
    // are those expected once the entry has been accepted or refused.
    const struct {
        const char* Name;
        bool BeginMay, EndMay;
        TNullDate Begin, End;
        int Edit;  // 1 begin, 2 end
        TNullDate Entered;
        TNullDate WantBegin, WantEnd;
        bool Refused;
    } cases[] = {
        {"end before begin moves begin", false, false, Day(5), Day(9), 2, Day(3), Day(3), Day(3), false},
        {"begin after end moves end", false, false, Day(5), Day(9), 1, Day(12), Day(12), Day(12), false},
        {"begin inside leaves end", false, false, Day(5), Day(9), 1, Day(7), Day(7), Day(9), false},
        {"empty end is filled", false, false, Day(5), None, 1, Day(7), Day(7), Day(7), false},
        {"an end that may stay empty stays", false, true, Day(5), None, 1, Day(7), Day(7), None, false},
        {"empty begin is filled", false, false, None, Day(9), 2, Day(4), Day(4), Day(4), false},
        {"an empty date refused", false, false, Day(5), Day(9), 1, None, Day(5), Day(9), true},
        {"an empty date allowed", true, false, Day(5), Day(9), 1, None, None, Day(9), false},
    };
    // With 5 to 9 March set, entering the 3rd as the end gives 3 to 3, because the begin follows
    // it down. Entering the 7th as the begin changes nothing else, as it still lies before the
    // 9th.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The box's caption is expected to be the window title, which is why the title is set on
        // the dialog below.
        TMessageBoxPresenterScope boxes([](const TMessageBoxRequest& r) {
            EXPECT_EQ(r.text, QStringLiteral("Какую-то дату ввести надо"));
            EXPECT_EQ(r.caption, QStringLiteral("Период"));
            return IDOK;
        });
        TInpPeriod d;
        d.setWindowTitle(QStringLiteral("Период"));
        d.BeginMayBeEmpty = c.BeginMay;
        d.EndMayBeEmpty = c.EndMay;
        d.SetBeginDate(c.Begin);
        d.SetEndDate(c.End);
        TValidInfo info;
        info.Value = TMValue(c.Entered);
        // The handler is called directly with the proposed value. It answers through info.Apply,
        // and the entered date itself is stored by the test afterwards, only when it was accepted.
        d.geValueValid(c.Edit == 1 ? d.geValue1 : d.geValue2, info);
        EXPECT_EQ(info.Apply, !c.Refused);
        if (c.Edit == 1 && info.Apply)
            d.SetBeginDate(c.Entered);
        if (c.Edit == 2 && info.Apply)
            d.SetEndDate(c.Entered);
        EXPECT_EQ(d.BeginDate(), c.WantBegin);
        EXPECT_EQ(d.EndDate(), c.WantEnd);
    }
}

TEST(InpPeriod, SpinButtonsMoveOneDay)
{
    // An empty date does not move when spun, but an empty end is filled when the begin beside it
    // is spun; an empty begin stays empty when the end moves.
    const struct {
        const char* Name;
        int Spin;  // 1 begin, 2 end
        bool Up;
        TNullDate Begin, End, WantBegin, WantEnd;
    } cases[] = {
        {"begin up", 1, true, Day(5), Day(9), Day(6), Day(9)},
        {"begin up past end carries end", 1, true, Day(9), Day(9), Day(10), Day(10)},
        {"begin up fills an empty end", 1, true, Day(5), None, Day(6), Day(6)},
        {"begin down", 1, false, Day(5), Day(9), Day(4), Day(9)},
        {"end up", 2, true, Day(5), Day(9), Day(5), Day(10)},
        {"end down before begin carries begin", 2, false, Day(5), Day(5), Day(4), Day(4)},
        {"end down with an empty begin", 2, false, None, Day(5), None, Day(4)},
        {"an empty date does not spin", 2, true, Day(5), None, Day(5), None},
        {"an empty begin does not spin", 1, false, None, Day(5), None, Day(5)},
    };
    // With both dates on the 5th, one step down on the end gives the 4th and takes the begin there
    // too, so the period never turns round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TInpPeriod d;
        d.SetBeginDate(c.Begin);
        d.SetEndDate(c.End);
        TSpinButton* spin = c.Spin == 1 ? d.SpinBtn1 : d.SpinBtn2;
        (c.Up ? spin->Up : spin->Down)->click();
        EXPECT_EQ(d.BeginDate(), c.WantBegin);
        EXPECT_EQ(d.EndDate(), c.WantEnd);
    }
}

TEST(InpPeriod, OkWithAnEmptyDateIsRefused)
{
    // An empty Message means the dates must be accepted. When both dates are missing, only the
    // begin is reported.
    const struct {
        bool BeginMay, EndMay;
        TNullDate Begin, End;
        QString Message;
    } cases[] = {
        {false, false, None, Day(5), QStringLiteral("Не указана дата начала периода")},
        {false, false, Day(5), None, QStringLiteral("Не указана дата окончания периода")},
        {false, false, None, None, QStringLiteral("Не указана дата начала периода")},
        {true, true, None, None, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        QStringList shown;
        TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
            shown << r.text;
            return IDOK;
        });
        TInpPeriod d;
        d.BeginMayBeEmpty = c.BeginMay;
        d.EndMayBeEmpty = c.EndMay;
        d.SetBeginDate(c.Begin);
        d.SetEndDate(c.End);
        TValidInfo info;
        d.PeriodDialogValid(&d, info);
        EXPECT_EQ(info.Apply, c.Message.isEmpty());
        // The whole list is compared, so a second box for the other missing date would fail the
        // case.
        EXPECT_EQ(shown, c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
    }
    // The system's empty date counts as empty and comes back as empty.
    EXPECT_TRUE(IsEmptyPeriodDate(TNullDate(TDateTime(EmptyDateValue))));
    // Sends the system's empty date through the whole dialog. An empty begin has to be permitted
    // here, or OK would be refused; the script sees it as null, and null is what returns.
    TPeriodQuestion q;
    q.Begin = TNullDate(TDateTime(EmptyDateValue));
    q.End = Day(5);
    q.BeginMayBeEmpty = true;
    TRun run;
    EXPECT_TRUE(run.Run(q, [](TInpPeriod& d) { EXPECT_TRUE(d.BeginDate().IsNull()); }));
    EXPECT_TRUE(q.Begin.IsNull());
}
