// Accounting months and quarters: their checks and conversions, and the
// dialog that asks for them, filled the way a user fills it.
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "controls/GetButton.h"
#include "controls/GetComboBox.h"
#include "controls/InputPickers.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "documents/AccountingMonth.h"
#include "documents/FAskRgm.h"
#include "commonwin/ModalRun.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSpinBox>

namespace {

// No branches here: the current month is the installation's.
class TNoBranches : public IConfigOperator {
public:
    QString OperatorCode() override { return QString(); }
    QString OperatorName() override { return QString(); }
    bool IsAdministrator() override { return false; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
};

class AccountingMonth : public testing::Test {
protected:
    TNoBranches noBranches;
    TServiceScope<IConfigOperator> operatorScope{&noBranches};
    AccountingMonth()
    {
        RegisterConfigParams();
        RegisterAccountingMonth();
    }
    ~AccountingMonth() override
    {
        ReleaseAccountingMonth();
        ReleaseConfigParams();
    }
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(AccountingMonth, MonthTextCheck)
{
    const struct {
        const char* text;
        bool required;
        bool valid;
        const char* message;
    } cases[] = {
        {"200912", true, true, nullptr},
        {"200913", true, false, "Здесь формат \"ггггмм\""},
        {"200900", true, false, "Здесь формат \"ггггмм\""},
        {"20091", true, false, "Здесь формат \"ггггмм\""},
        {"2009ab", true, false, "Здесь формат \"ггггмм\""},
        {"20a912", true, false, "Здесь формат \"ггггмм\""},
        {"   ", false, true, nullptr},
        {"", true, false, "Какой-то месяц задать надо."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_EQ(ValidateMonthText(QString::fromUtf8(c.text), c.required, false), c.valid) << c.text;
        EXPECT_EQ(boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.text;
        boxes.clear();
        EXPECT_EQ(ValidateMonthText(QString::fromUtf8(c.text), c.required, true), c.valid) << c.text;
        EXPECT_TRUE(boxes.isEmpty()) << "quiet";
    }
}

TEST_F(AccountingMonth, ConversionsAndDays)
{
    EXPECT_EQ(MonthToQuarterText("200911"), "20094");
    EXPECT_EQ(MonthToQuarterText("200901"), "20091");
    EXPECT_EQ(MonthToQuarterText("2009ab"), "");
    EXPECT_EQ(MonthToQuarterText("200913"), "");
    EXPECT_EQ(QuarterToMonthText("20093"), "200907");
    EXPECT_EQ(QuarterToMonthText("20095"), "");
    EXPECT_EQ(QuarterToMonthText("2009"), "");
    auto dayText = [](const TNullDate& d) {
        quint16 y, m, day;
        d.DecodeDate(y, m, day);
        return QString::asprintf("%02d.%02d.%04d", day, m, y);
    };
    EXPECT_EQ(dayText(MonthTextToDate("200902", true)), "28.02.2009");
    EXPECT_EQ(dayText(MonthTextToDate("200402", true)), "29.02.2004");
    EXPECT_EQ(dayText(MonthTextToDate("200412", true)), "31.12.2004");
    EXPECT_EQ(dayText(MonthTextToDate("200402", false)), "01.02.2004");
    try {
        MonthTextToDate("200413", false);
        ADD_FAILURE() << "a wrong month raises";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неверный формат месяца, надо: ггггмм");
    }
    EXPECT_EQ(GetCurrentCalcMonth(), "199901") << "the declared default";
}

TEST_F(AccountingMonth, DialogModesAndSpinCarry)
{
    TFAskRgm month;
    EXPECT_EQ(month.windowTitle(), "Расчетный год и месяц");
    EXPECT_EQ(month.gcbMonth->count(), 12);
    EXPECT_EQ(month.gcbMonth->itemText(0), "Январь");
    EXPECT_EQ(month.Year(), 2003);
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
    EXPECT_TRUE(year.MonthPan->isHidden());
    EXPECT_LT(year.sizeHint().height(), quarter.sizeHint().height());
}

TEST_F(AccountingMonth, AskMonthStartsFromTheTextAndGivesYearAndMonth)
{
    int seenPosition = -2, seenYear = 0;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& f = static_cast<TFAskRgm&>(d);
        f.show();
        seenPosition = f.Position();
        seenYear = f.Year();
        f.SpinBtnTopClick();
        f.bnOk->click();
        return d.result();
    });
    QString month = "200912";
    ASSERT_TRUE(AskMonth(month, nullptr));
    EXPECT_EQ(seenPosition, 11);
    EXPECT_EQ(seenYear, 2009);
    EXPECT_EQ(month, "201001") << "December's next month carries into the year";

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

TEST_F(AccountingMonth, AskQuarterGivesTheQuartersMonths)
{
    int seen = -2;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& f = static_cast<TFAskRgm&>(d);
        f.show();
        seen = f.Position();
        f.SetPosition(1);
        f.SetYear(2010);
        f.bnOk->click();
        return d.result();
    });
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
    EXPECT_THROW(AskQuarter(first, last, nullptr), Exception);
    EXPECT_FALSE(TService<IPeriodPicker>::Get().PickQuarter(nullptr, first));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(first.isEmpty());
}

TEST_F(AccountingMonth, DialogStaysOnTheScreenNearItsControl)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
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
