// The windows of a field's reference-book check and choice: the field error
// dialog "Ошибка!" with its buttons as the check allows them, and the
// calculator.
#include "Screenshots.h"

#include "commonwin/ModalRun.h"
#include "configbase/TblInfoBase.h"
#include "controls/InputPickers.h"
#include "controls/PopupNearCell.h"
#include "controls/SmallPickers.h"
#include "documents/QueryLookup.h"
#include "documentswin/FieldChoiceWindows.h"
#include "tables/XTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>

namespace {

// Lends the dialogs' services for the length of a test. Release sits in the destructor, so it also
// happens when an ASSERT leaves the test early.
struct TLent {
    TLent() { RegisterFieldChoiceWindows(); }
    ~TLent() { ReleaseFieldChoiceWindows(); }
};

}  // namespace

// Each case asks the service for the dialog, presses one button found by its caption and compares
// the number that comes back to the caller.
TEST(FieldChoiceWindows, TheErrorDialogOffersWhatTheCheckAllows)
{
    TLent lent;
    struct Case {
        const char* Name;
        bool Ignore, Add;
        const char* Click;  // the button's caption
        int Result;
    };
    // The flags decide which buttons are enabled, and each button has its own result. The captions
    // include the "&" of the access key, because the button's text is compared whole.
    const Case cases[] = {
        {"strict, nothing to add: cancelled", false, false, "&Отменить", 2},
        {"ignored", true, false, "&Игнорировать", 5},
        {"the reference book asked for", true, true, "&Вызвать справочник", 9},
        {"the value added", true, true, "&Добавить в справочник", 10},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString text;
        bool ignoreEnabled = false, addEnabled = false;
        TModalPresenterScope presenter([&](QDialog& dialog) {
            auto* form = qobject_cast<TNotFoundForm*>(&dialog);
            EXPECT_NE(form, nullptr);
            // Zero is not among the expected results, so a wrong dialog fails the case as well.
            if (!form)
                return 0;
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Ошибка!"));
            text = form->MsgText->text();
            ignoreEnabled = form->IgnoreBtn->isEnabled();
            addEnabled = form->EnrollBtn->isEnabled();
            form->show();
            // The picture is taken in the third case, the first one with both ignoring and adding
            // allowed.
            if (shot++ == 2)
                SaveScreenshot(form, QStringLiteral("field-error-dialog"));
            // A disabled button is passed over. The form then keeps the result it had, and the
            // comparison with the case's number shows it.
            for (QPushButton* button : form->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8(c.Click) && button->isEnabled())
                    button->click();
            return form->result();
        });
        TXTable owner;
        // The value holds an apostrophe inside the quotes, and the text has to reach the dialog
        // unchanged.
        const int result = TService<IFieldChoiceWindows>::Get().FieldErrorDialog(
            owner, QStringLiteral("Значение 'O'Neil' в справочнике не найдено"), c.Ignore, c.Add);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(text, QStringLiteral("Значение 'O'Neil' в справочнике не найдено"));
        EXPECT_EQ(ignoreEnabled, c.Ignore);
        EXPECT_EQ(addEnabled, c.Add);
    }
}

// The value is passed by reference: it gives the calculator its start and takes the outcome. The
// return value tells whether the user confirmed.
TEST(FieldChoiceWindows, TheCalculatorComputesAndConfirms)
{
    struct Case {
        const char* Name;
        double Start;
        const char* Keys;  // one key a character; "n" the sign
        bool Confirm;
        bool Result;
        double Value;
    };
    // In "2*3-1" no "=" is pressed, so OK has to finish 6 - 1 = 5. Ten per cent of the left
    // operand 200 is 20, giving 220. Division by zero is confirmed as 0. After a cancel the typed
    // 9 is dropped and 3 stays.
    const Case cases[] = {
        {"start value kept", 12.5, "", true, true, 12.5},
        {"a sum", 0, "12+3,5=", true, true, 15.5},
        {"operations in a row", 0, "2*3-1", true, true, 5},
        {"the sign", 4, "n", true, true, -4},
        {"a per cent of the left operand", 200, "+10%=", true, true, 220},
        {"division by zero is no number", 0, "1/0=", true, true, 0},
        {"cancelled", 3, "9", false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TModalPresenterScope presenter([&](QDialog& dialog) {
            auto* form = qobject_cast<TCalculatorForm*>(&dialog);
            EXPECT_NE(form, nullptr);
            if (!form)
                return 0;
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Калькулятор"));
            // The comma is the decimal separator, so "3,5" is entered as three keys and adds three
            // and a half.
            for (const QChar key : QString::fromUtf8(c.Keys))
                form->Press(key == u'n' ? QStringLiteral("±") : QString(key));
            if (QString::fromUtf8(c.Name) == QLatin1String("a sum")) {
                form->show();
                SaveScreenshot(form, QStringLiteral("calculator"));
            }
            (c.Confirm ? form->OKBtn : form->CancelBtn)->click();
            return form->result();
        });
        double value = c.Start;
        EXPECT_EQ(RunCalculator(nullptr, value), c.Result);
        EXPECT_DOUBLE_EQ(value, c.Value);
    }
}

// The condition dialogs' "···" asks whether a field offers a choice.
TEST(FieldChoiceWindows, FieldsOfferAChoiceByTheirKind)
{
    TLent lent;
    IFieldValueChoice& choice = TService<IFieldValueChoice>::Get();
    struct Case {
        const char* Name;
        uint8_t Type, SubType;
        int Decimals;
        uint8_t Link;
        bool Offered;
    };
    // A link offers a choice even for plain text, and so does a date. A number needs either the
    // money sub-type or decimals, so a whole number offers none.
    const Case cases[] = {
        {"a linked text", 1, 0, 0, 2, true},  {"a plain text", 1, 0, 0, 0, false},
        {"a date", 2, 0, 0, 0, true},         {"money", 0, 14, 0, 0, true},
        {"a whole number", 0, 0, 0, 0, false}, {"a number with decimals", 0, 0, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTblField field;
        field.FieldType = c.Type;
        field.SubType = c.SubType;
        field.Decimals = c.Decimals;
        field.LookupLink = c.Link;
        EXPECT_EQ(choice.HasChoice(field), c.Offered);
    }
    // When no choice can be made the call returns false, and the caller's text must come back as
    // it was.
    QString text = QStringLiteral("x");
    TTblField unbound;
    EXPECT_FALSE(choice.LookupFieldValue(nullptr, unbound, text)) << "a field bound to no data set";
    EXPECT_EQ(text, QStringLiteral("x"));
}

// The calendar of a grid's date field opens at the current cell: below the
// grid of a window as tall as the screen it went to the screen's corner.
TEST(FieldChoiceWindows, TheCalendarOpensAtTheGridsCurrentCell)
{
    QWidget window;
    window.setGeometry(0, 0, 600, 560);
    auto* grid = new QTableWidget(20, 4, &window);
    grid->setGeometry(0, 0, 600, 560);
    window.show();
    grid->setCurrentCell(2, 1);
    // Lets the layout finish first, since both the calendar's place and the cell's rectangle
    // depend on it.
    QCoreApplication::processEvents();
    const QPoint at = CalendarPlace(grid);
    EXPECT_EQ(at, PopupPosNearCell(grid, 192, 219));
    const QRect cell = grid->visualRect(grid->currentIndex());
    // The cell's rectangle is relative to the viewport, so it is mapped to the screen before the
    // two heights are compared.
    const QPoint cellBottom = grid->viewport()->mapToGlobal(cell.bottomLeft());
    EXPECT_NE(at, QPoint(0, 0)) << "not at the screen's corner";
    EXPECT_LE(std::abs(at.y() - cellBottom.y()), 2) << "just below the cell";
}
