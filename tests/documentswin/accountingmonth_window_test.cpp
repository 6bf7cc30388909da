// The dialog that asks for accounting months and quarters, filled the way a
// user fills it.
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "controls/GetButton.h"
#include "controls/GetComboBox.h"
#include "controls/InputPickers.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "documents/AccountingMonthFixture.h"
#include "documentswin/AccountingMonthDialogs.h"
#include "documentswin/DatePlaceAction.h"
#include "documentswin/FAskRgm.h"
#include "screenforms/MasOb.h"
#include "commonwin/ModalRun.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSpinBox>

namespace {

// Drives the month, quarter and year dialog first directly, then through the calls that open it:
// AskMonth, AskQuarter, the GM_RAS place action and the period picker service. A
// TModalPresenterScope stands in for the modal loop: its lambda gets the dialog, reads the
// starting position and year, presses buttons and returns the dialog's result to the waiting
// caller. The scope therefore has to exist before the call that opens the dialog. Positions count
// from 0, while the texts exchanged with callers are year and month as "yyyymm". The last test
// checks the placing arithmetic alone, without a window.
TEST_F(AccountingMonth, DialogModesAndSpinCarry)
{
    TFAskRgm month;
    EXPECT_EQ(month.windowTitle(), "Расчетный год и месяц");
    EXPECT_EQ(month.gcbMonth->count(), 12);
    EXPECT_EQ(month.gcbMonth->itemText(0), "Январь");
    EXPECT_EQ(month.Year(), 2003);
    // Position 11 is December, so one step forward wraps to 0 and raises the year to 2004; the
    // step back must undo both.
    month.SetPosition(11);
    month.SpinBtnTopClick();
    EXPECT_EQ(month.Position(), 0);
    EXPECT_EQ(month.Year(), 2004);
    month.SpinBtnBottomClick();
    EXPECT_EQ(month.Position(), 11);
    EXPECT_EQ(month.Year(), 2003);
    month.SetYear(1990);
    EXPECT_EQ(month.Year(), 1997) << "the year stays within 1997..2100";
    month.show();
    SaveScreenshot(&month, "askrgm_month");

    TFAskRgm quarter(nullptr, TAskRgmMode::Quarter);
    EXPECT_EQ(quarter.windowTitle(), "Выбор номера квартала");
    EXPECT_EQ(quarter.Label1->text(), "Номер квартала");
    EXPECT_EQ(quarter.gcbMonth->itemText(3), "IV квартал");
    EXPECT_EQ(quarter.Label2->text(), "Отчетный год");
    quarter.show();
    SaveScreenshot(&quarter, "askrgm_quarter");

    TFAskRgm year(nullptr, TAskRgmMode::Year);
    EXPECT_EQ(year.windowTitle(), "Введите отчетный год");
    // isHidden can be asked before show: for a child widget it tells an explicit hide, while
    // isVisible would be false for the whole unshown dialog.
    EXPECT_TRUE(year.MonthPan->isHidden());
    EXPECT_LT(year.sizeHint().height(), quarter.sizeHint().height());
}

TEST_F(AccountingMonth, AskMonthStartsFromTheTextAndGivesYearAndMonth)
{
    // -2 is neither a month nor the -1 of an empty choice, so a presenter that never ran cannot
    // pass for a real start.
    int seenPosition = -2, seenYear = 0;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& f = static_cast<TFAskRgm&>(d);
        f.show();
        // The start is read before the spin click, which changes both values.
        seenPosition = f.Position();
        seenYear = f.Year();
        f.SpinBtnTopClick();
        f.bnOk->click();
        return d.result();
    });
    // "200912" opens at position 11 of 2009; the spin moves to position 0 of 2010, written back as
    // "201001".
    QString month = "200912";
    ASSERT_TRUE(AskMonth(month, nullptr));
    EXPECT_EQ(seenPosition, 11);
    EXPECT_EQ(seenYear, 2009);
    EXPECT_EQ(month, "201001") << "December's next month carries into the year";

    // 2200 lies above the year limit and "ab" is no month. The dialog opens with no month chosen,
    // -1, and one step forward from there lands on January.
    month = "2200ab";  // neither part usable: the dialog's own start
    ASSERT_TRUE(AskMonth(month, nullptr));
    EXPECT_EQ(seenPosition, -1);
    EXPECT_EQ(seenYear, 2003);
    EXPECT_EQ(month, "200301");

    month.clear();  // the current month "199901"
    ASSERT_TRUE(AskMonth(month, nullptr));
    EXPECT_EQ(seenPosition, 0);
    EXPECT_EQ(seenYear, 1999);
    EXPECT_EQ(month, "199902");
}

// The month place's choice: the dialog starts from the place's month.
TEST_F(AccountingMonth, GmRasChoiceStartsFromThePlace)
{
    int seen = -2;
    bool confirm = true;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& f = static_cast<TFAskRgm&>(d);
        f.show();
        seen = f.Position();
        // One step back from position 4, May, gives 3, so "200905" comes back as "200904".
        f.SpinBtnBottomClick();
        (confirm ? f.bnOk : f.bnCancel)->click();
        return d.result();
    });
    TMesto place(TMName(QStringLiteral("GM_RAS"), QStringLiteral("OTHER"), QString(), QString(), QString(), QString(),
                        QString()),
                 0);
    place.Value = TMValue(QStringLiteral("200905"));
    TF7Info info;
    TGm_rasSpraction(nullptr, &info, &place, nullptr);
    EXPECT_EQ(seen, 4);
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(info.Value.AsString(), "200904");
    // The presenter holds confirm by reference, so the same scope now presses Cancel.
    confirm = false;
    // A fresh TF7Info is needed: the first one already has Apply set and would hide a cancel that
    // left it untouched.
    TF7Info cancelled;
    TGm_rasSpraction(nullptr, &cancelled, &place, nullptr);
    EXPECT_FALSE(cancelled.Apply);
    EXPECT_TRUE(cancelled.Value.AsString().isEmpty());
}

TEST_F(AccountingMonth, AskQuarterGivesTheQuartersMonths)
{
    int seen = -2;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& f = static_cast<TFAskRgm&>(d);
        f.show();
        seen = f.Position();
        // Position 1 is the second quarter, so with 2010 the answer runs from "201004" to
        // "201006", whatever quarter the dialog opened on.
        f.SetPosition(1);
        f.SetYear(2010);
        f.bnOk->click();
        return d.result();
    });
    // July belongs to the third quarter, hence the start at position 2. Only first is read as
    // input; last is filled by the call.
    QString first = "200907", last;
    ASSERT_TRUE(AskQuarter(first, last, nullptr));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(first, "201004");
    EXPECT_EQ(last, "201006");

    // The picker lent to the value dialogs works on the first month.
    QString picked = "200901";
    ASSERT_TRUE(TService<IPeriodPicker>::Get().PickQuarter(nullptr, picked));
    EXPECT_EQ(picked, "201004");
}

TEST_F(AccountingMonth, CancelAndUnknownPeriodChangeNothing)
{
    TModalPresenterScope modal([](QDialog& d) {
        d.show();
        static_cast<TFAskRgm&>(d).bnCancel->click();
        return d.result();
    });
    QString month = "200905";
    EXPECT_FALSE(AskMonth(month, nullptr));
    EXPECT_EQ(month, "200905");
    // No reporting period is declared here: the quarter picker says so.
    QString first, last;
    // The same failure takes two forms: AskQuarter throws to its caller, while PickQuarter returns
    // false and shows a message. The single box is counted over both calls.
    EXPECT_THROW(AskQuarter(first, last, nullptr), Exception);
    EXPECT_FALSE(TService<IPeriodPicker>::Get().PickQuarter(nullptr, first));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(first.isEmpty());
}

TEST_F(AccountingMonth, DialogStaysOnTheScreenNearItsControl)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    // Below means control top plus height: 100 + 20 = 120. In the second case 750 + 20 + 100 = 870
    // passes 800, so the dialog goes to 750 - 100 = 650. In the third 900 + 200 passes 1000, so
    // the left edge moves to 1000 - 200 = 800.
    const struct {
        QRect control;
        QPoint at;
    } cases[] = {
        {QRect(100, 100, 80, 20), QPoint(100, 120)},   // below, left edges aligned
        {QRect(100, 750, 80, 20), QPoint(100, 650)},   // above when below would leave the screen
        {QRect(900, 100, 80, 20), QPoint(800, 120)},   // moved back from the right edge
        {QRect(-50, 100, 80, 20), QPoint(0, 120)},     // a negative left becomes 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogPlaceNear(size, c.control, screen), c.at) << c.control.x() << "," << c.control.y();
}

}  // namespace
