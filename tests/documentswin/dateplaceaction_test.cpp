// The date place's calendar pops up beside its edit and stays on the screen.
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "controls/InputPickers.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "documents/CalendarRows.h"
#include "documentswin/CCalForm.h"
#include "documentswin/DatePlaceAction.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLineEdit>
#include <QPalette>

namespace {

// Tests where the calendar of a date place pops up and how its answer reaches the caller.
// TDateEdit supplies the control's rectangle and the screen, and TPickerDouble takes the place of
// the calendar, noting what it was asked. TDateSpraction joins them: it takes the position from
// the place's control and the start from the place's value, then reports the choice in TF7Info.
// The geometry is also checked alone, and the last test draws a real calendar at the computed
// point.
class TDateEdit : public IMestoControl, public IMasEditControl {
public:
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString&) override {}
    TMasEditChoice& Choice() override { return State; }
    QRect ScreenRect() const override { return Rect; }
    QRect AvailableScreen() const override { return Screen; }
    TMasEditChoice State;
    QRect Rect;
    QRect Screen{0, 0, 800, 600};
};

class TPickerDouble : public IDatePicker {
public:
    bool PickDate(QWidget*, const QPoint& at, TNullDate& date) override
    {
        // Both inputs are noted before date is overwritten. The new date is written even when
        // Confirm is false, so the caller has to rely on the returned flag and not on a changed
        // date.
        At = at;
        Start = date;
        date = TNullDate(TDateTime(46000.0));
        return Confirm;
    }
    QPoint At;
    TNullDate Start;
    bool Confirm = true;
};

TEST(DatePlaceAction, ThePopUpStaysOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    struct Case {
        QRect control;
        QPoint at;
        const char* where;
    };
    // The pop-up is 192 wide and 219 high. A control at 361 ends at 381, and 381 + 219 = 600 just
    // fits; at 362 the sum is 601, so the pop-up goes above, to 143.
    const Case cases[] = {
        {{100, 100, 120, 20}, {100, 120}, "below, at the left edge"},
        {{100, 500, 120, 20}, {100, 500 - 219}, "above near the bottom"},
        {{100, 361, 120, 20}, {100, 381}, "just fits below"},
        {{100, 362, 120, 20}, {100, 362 - 219}, "one pixel too low"},
        {{700, 100, 90, 20}, {800 - 192, 120}, "moved left at the right edge"},
        {{700, 570, 90, 20}, {800 - 192, 570 - 219}, "the bottom right corner"},
        {{-50, 100, 90, 20}, {0, 120}, "never negative"},
        {{10, 10, 90, 20}, {10, 30}, "top left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatePopupPosition(c.control, DatePopupSize, screen), c.at) << c.where;
    // Here neither side fits: above gives 100 - 219 = -119 and the right edge gives 150 - 192 =
    // -42, and both are raised to 0.
    EXPECT_EQ(DatePopupPosition({10, 100, 90, 20}, DatePopupSize, {0, 0, 150, 150}), QPoint(0, 0))
        << "a screen smaller than the pop-up";
}

TEST(DatePlaceAction, TheChosenDateIsTheValue)
{
    TPickerDouble picker;
    TServiceScope<IDatePicker> pickerScope(&picker);
    TDateEdit edit;
    // The bottom right corner makes both corrections show in one point: 800 - 192 = 608 and 570 -
    // 219 = 351.
    edit.Rect = QRect(700, 570, 90, 20);
    TMasOb masOb;
    TMesto* place = masOb.AddMesto(MakeRef<TMesto>(
        TMName(QStringLiteral("DATA_D"), QStringLiteral("DOC"), QString(), QString(), QString(), QString(), QString()),
        0));
    place->Value = TMValue(TNullDate(TDateTime(45000.0)));
    place->Control = &edit;
    TF7Info info;
    TDateSpraction(nullptr, &info, place, &masOb);
    EXPECT_EQ(picker.At, QPoint(608, 351));
    EXPECT_EQ(picker.Start.GetValue().Val, 45000.0) << "starts at the place's date";
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(info.Value.AsDate().GetValue().Val, 46000.0);

    picker.Confirm = false;
    TF7Info cancelled;
    TDateSpraction(nullptr, &cancelled, place, &masOb);
    EXPECT_FALSE(cancelled.Apply);
    // The place holds a plain pointer to the local edit, so it is cleared before the objects go
    // out of scope.
    place->Control = nullptr;
}

// The screen with an edit in its bottom right corner and the calendar where
// the action puts it.
TEST(DatePlaceAction, Screenshot)
{
    RegisterConfigParams();
    RegisterCalendar();
    // An empty list gives a month with no holiday rows, so the picture does not depend on a table.
    KalendMaster().Loader = [] { return std::vector<TKalDay>(); };
    ConfigDB().Generation = 1;
    KalendOpenedConnection() = 1;
    {
        // The inner block destroys the windows before the calendar and parameters they use are
        // released.
        QFrame screen;
        screen.resize(640, 480);
        screen.setAutoFillBackground(true);
        QPalette palette = screen.palette();
        palette.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
        screen.setPalette(palette);
        QLineEdit edit(&screen);
        edit.setText(QStringLiteral("15.12.2026"));
        edit.setGeometry(560, 452, 80, 22);
        // The pop-up's area, the calendar inside it.
        QFrame popup(&screen);
        popup.setFrameShape(QFrame::Box);
        popup.setAutoFillBackground(true);
        QPalette light = popup.palette();
        light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        popup.setPalette(light);
        popup.resize(DatePopupSize);
        TfrmCCalendar calendar(&popup);
        // A dialog is a window of its own even with a parent; the plain widget flag embeds it in
        // the frame, so setGeometry then counts from the pop-up's corner.
        calendar.setWindowFlags(Qt::Widget);
        calendar.SetDate(QDate(2026, 12, 15));
        calendar.setGeometry(QRect(QPoint(0, 0), DatePopupSize));
        // The edit is a child of screen, so its geometry and screen.rect() share one origin. Below
        // would end at 452 + 22 + 219 = 693, past 480, hence the place above.
        const QPoint at = DatePopupPosition(edit.geometry(), DatePopupSize, screen.rect());
        EXPECT_EQ(at, QPoint(640 - 192, 452 - 219));
        popup.move(at);
        screen.show();
        calendar.show();
        SaveScreenshot(&screen, QStringLiteral("date_place_popup"));
    }
    ConfigDB().Generation = 0;
    KalendOpenedConnection() = 0;
    KalendMaster().Loader = &TKalendMaster::LoadDays;
    ReleaseCalendar();
    ReleaseConfigParams();
}

}  // namespace
