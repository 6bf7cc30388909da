// A stored form stream made in the test becomes a window of bound controls:
// caption and client size, controls on their tab pages, bindings to places,
// a control whose place is missing hidden, the tab chain, place messages.
#include "../screenforms/FormTestUtil.h"
#include "../screenforms/MasObTestUtil.h"
#include "Screenshots.h"
#include "../ChildAnswer.h"
#include "../HugeClaim.h"
#include "../MarkupNamingFiles.h"
#include "../OpenedFiles.h"

#include "evaluator/Evaluate.h"
#include "screenformswin/BoundControlsQt.h"
#include "screenformswin/FormInterpr.h"
#include "commonwin/CommonWindows.h"
#include "admin/EventLog.h"
#include "configbase/ConfigBase.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QComboBox>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include <optional>

#include <sys/stat.h>

namespace {

// Shorthands for one stored property. The value is wrapped in a Variant made from an int here and
// from a QString in Text, so the code passed in has to be one that stores that kind of value.
TPropValue Int(TPropCode code, int value) { return TPropValue(code, Variant(value)); }
TPropValue Text(TPropCode code, const QString& value) { return TPropValue(code, Variant(value)); }

// Supplies the places a form binds to and a sample form. A test adds places to the array, builds a
// stored form, writes it to bytes and lets a TFormInterpr read them against the array. Members are
// constructed in the order they are declared, so the function tables set up by globals exist
// before the array and outlive it.
class FormInterprTest : public MasObFixture {
protected:
    // Ties the function scopes and the user function list to the life of one test. The destructor
    // undoes the two steps in reverse order, so the list is gone before the base scopes it was
    // created after.
    struct TGlobals {
        TGlobals()
        {
            CreateBaseFunctionScopes();
            CreateUserFunctionList();
        }
        ~TGlobals()
        {
            DestroyUserFunctionList();
            DestroyBaseFunctionScopes();
        }
    } globals;
    TMasOb array;

    // Puts a place into group F, so a place added as PRICE is bound in a form as "F@PRICE". The
    // base name decides what sort of place it is, and the value is written straight to the field
    // instead of through SetValue. The returned pointer is for looking at the place, which the
    // array was given to hold.
    TMesto* Add(const QString& name, const QString& base, const TMValue& value)
    {
        TMesto* place = array.AddMesto(
            MakeRef<TMesto>(TMName(name, QStringLiteral("F"), base, name, QString(), QString(), QString()), 0));
        place->Value = value;
        return place;
    }

    // A form with one control of the usual kinds at the top level and a page control with controls
    // on both its pages. Bounds are left, top, right, bottom and not width and height: {40, 30,
    // 360, 250} is a window at 40, 30 with a client area of 320 by 220.
    static TTestForm CardForm()
    {
        TTestForm form;
        form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Карточка товара"), {40, 30, 360, 250});
        form.HasTree = true;
        TTestElement pages(QStringLiteral("TWizCtlPages"), QStringLiteral("Pages"), {8, 60, 312, 180},
                           {Int(fpTabOrder, 2)});
        // The order here gives the page its index, which is what the children refer to: 0 is
        // "Общие" and 1 is "Цены".
        pages.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Общие")),
                       TParentProp(QStringLiteral("Pages2"), QStringLiteral("Цены"))};
        // The number closing each element is the index of its page, and bounds count from the
        // page's corner. The price label and edit go to page 1. LostEdit goes to page 0 and names
        // a place that no test adds to the array.
        pages.Children = {
            TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("PriceLabel"), {8, 12, 60, 25},
                         {Text(fpCaption, QStringLiteral("Цена"))}, 1),
            TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("PriceEdit"), {70, 8, 170, 29},
                         {Text(fpBinding, QStringLiteral("F@PRICE")), Int(fpTabOrder, 0)}, 1),
            TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("LostEdit"), {70, 40, 170, 61},
                         {Text(fpBinding, QStringLiteral("F@NO_SUCH")), Int(fpTabOrder, 1)}, 0),
        };
        // The stored order differs from the tab order on purpose: NameEdit is stored before
        // PaidBox but has tab order 1 against the box's 0. A chain built from the stored order
        // would therefore be noticed.
        form.Controls = {
            TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("NameLabel"), {8, 12, 80, 25},
                         {Text(fpCaption, QStringLiteral("Название"))}),
            TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("NameEdit"), {90, 8, 300, 29},
                         {Text(fpBinding, QStringLiteral("F@NAME")), Int(fpTabOrder, 1)}),
            TTestElement(QStringLiteral("TWizCtlCheckBox"), QStringLiteral("PaidBox"), {90, 34, 300, 52},
                         {Text(fpBinding, QStringLiteral("F@PAID")), Text(fpCaption, QStringLiteral("Оплачено")),
                          Int(fpTabOrder, 0)}),
            pages,
            TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("SaveButton"), {230, 188, 312, 212},
                         {Text(fpCaption, QStringLiteral("Сохранить")), Int(fpTabOrder, 3)}),
        };
        return form;
    }
};

}  // namespace

// Reads the card form with three of its four places present and checks the window from the outside
// in: frame, pages, bindings, visibility, focus order and finally the messages that mark it as
// modified.
TEST_F(FormInterprTest, StreamBuildsAWindowOfBoundControls)
{
    // The pointer is kept to compare this place later with the one the window finds under the same
    // name. The number 10 must come out in the edit as the text "10".
    TMesto* price = Add(QStringLiteral("PRICE"), QStringLiteral("PLNUM"), TMValue(10.0));
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    Add(QStringLiteral("PAID"), QStringLiteral("PLBOOL"), TMValue(true));

    const QByteArray bytes = WriteForm(CardForm());
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    TInterpForm* window = interpreter.Window();
    ASSERT_NE(window, nullptr);
    // A missing place is not reported to the user: LostEdit has none, and still no message box may
    // have appeared. The boxes are joined into the failure text so that an unexpected one can be
    // read there.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Карточка товара"));
    // The size is the difference of the stored edges: 360 - 40 = 320 and 250 - 30 = 220.
    EXPECT_EQ(window->size(), QSize(320, 220));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    // CardForm stores no minimum or maximum size, and a form without them is fixed at its stored
    // size. FormOf stores them when a test needs a window that can be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "no limits: a dialog border";

    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Цены"));
    auto* priceEdit = window->findChild<TMasEdit*>(QStringLiteral("PriceEdit"));
    ASSERT_NE(priceEdit, nullptr);
    // Parent and geometry belong together: the edit is a child of the page widget and not of the
    // window, so its position 70, 8 counts from the page. Its size is again a difference of edges,
    // 170 - 70 = 100 by 29 - 8 = 21.
    EXPECT_EQ(priceEdit->parentWidget(), tabs->widget(1));
    EXPECT_EQ(priceEdit->text().trimmed(), QStringLiteral("10"));
    EXPECT_EQ(priceEdit->geometry(), QRect(70, 8, 100, 21));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("PriceLabel"))->parentWidget(), tabs->widget(1));

    // The window's copy of the places is what the controls are bound to.
    TMesto* boundPrice = window->MasOb().FindMesto(QStringLiteral("F@PRICE"));
    ASSERT_NE(boundPrice, nullptr);
    // The cast brings the edit to the interface type the place stores. The two pointers can then
    // be compared as the same type, even if the interface is not the first base of the edit.
    EXPECT_EQ(boundPrice->Control, static_cast<IMestoControl*>(priceEdit));
    EXPECT_EQ(price->Control, boundPrice->Control) << "the copy shares the places";

    auto* lost = window->findChild<TMasEdit*>(QStringLiteral("LostEdit"));
    ASSERT_NE(lost, nullptr);
    auto* paid = window->findChild<TMasCheckBox*>(QStringLiteral("PaidBox"));
    ASSERT_NE(paid, nullptr);
    EXPECT_TRUE(paid->isChecked());
    EXPECT_EQ(paid->text(), QStringLiteral("Оплачено"));
    auto* name = window->findChild<TMasEdit*>(QStringLiteral("NameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("Гвозди"));

    // isVisible is false for a child of a window that is not shown and for a control on a page
    // that is not in front. Both the show and the switch to page 1 must come before the checks, or
    // PriceEdit would count as hidden as well.
    window->show();
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(lost->isVisible()) << "its place does not exist";
    EXPECT_TRUE(priceEdit->isVisible());
    // Tab orders 1 and 0 on the window: the check box comes before the edit.
    EXPECT_EQ(paid->nextInFocusChain(), static_cast<QWidget*>(name));
    // The way back from a widget to the element it was built from; the element still carries the
    // name it had in the stream.
    EXPECT_EQ(interpreter.FindFICtl(name)->Name, QStringLiteral("NameEdit"));

    // The same message is sent twice with different arguments. With 0 and no place name it leaves
    // the form unmodified; with 1 and the name of a place it sets Modified. The order matters,
    // because the first check needs the flag still clear.
    window->PerformMessage(PlaceChangedMessage, 0, QString());
    EXPECT_FALSE(window->Modified);
    window->PerformMessage(PlaceChangedMessage, 1, QStringLiteral("F@PRICE"));
    EXPECT_TRUE(window->Modified);

    SaveScreenshot(window, QStringLiteral("interp_form_card"));
}

// An element class the interpreter does not know makes the whole load fail, even though the
// controls before it are valid. The user gets exactly one message, which names the class.
TEST_F(FormInterprTest, UnknownElementClassIsShownAndTheLoadFails)
{
    TTestForm form = CardForm();
    // Added at the end, so the known controls come before it in the stream and the failure happens
    // with part of the form already read.
    form.Controls.push_back(TTestElement(QStringLiteral("TWizCtlBogus"), QStringLiteral("X"), {0, 0, 1, 1}));
    const QByteArray bytes = WriteForm(form);
    TFormInterpr interpreter(array, true);
    EXPECT_FALSE(interpreter.ReadForm(bytes));
    // The count is asserted and not just expected, because the next line indexes the list and
    // would read past its end if no box had been shown.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Неверный тип элемента: 'TWizCtlBogus'."));
}

// The binding text of a radio group holds the place first and then pairs of value and caption.
// "F@KIND;1;Приход;2;Расход" gives two items: value 1 at index 0 and value 2 at index 1. The place
// holds 2, so the second button is the chosen one.
TEST_F(FormInterprTest, RadioGroupOverANumericPlaceTakesItsValueCaptionPairs)
{
    Add(QStringLiteral("KIND"), QStringLiteral("PLINT"), TMValue(2));
    TTestForm form;
    form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Вид"), {0, 0, 200, 120});
    form.HasTree = true;
    form.Controls = {TTestElement(QStringLiteral("TWizCtlRadioGroup"), QStringLiteral("KindGroup"), {8, 8, 190, 100},
                                  {Text(fpBinding, QStringLiteral("F@KIND;1;Приход;2;Расход")),
                                   Text(fpCaption, QStringLiteral("Операция")), Int(fpTabOrder, 0)})};
    const QByteArray bytes = WriteForm(form);
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    auto* group = interpreter.Window()->findChild<TMasRadioGroup*>(QStringLiteral("KindGroup"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->ItemCount(), 2);
    // The values must be found as numbers. Had they been kept as the strings "1" and "2" from the
    // binding text, looking them up by the place's own integer could miss and no button would be
    // chosen.
    EXPECT_EQ(group->Binding.Values.IndexOf(TMValue(1)), 0);
    EXPECT_EQ(group->Binding.Values.IndexOf(TMValue(2)), 1);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(group->title(), QStringLiteral("Операция"));
    interpreter.Window()->show();
    SaveScreenshot(interpreter.Window(), QStringLiteral("interp_form_radio"));
}

namespace {

TPropValue Bool(TPropCode code, bool value) { return TPropValue(code, Variant(value)); }
// Builds a property code from its number and the kind of its value: the kind sits in the low four
// bits and the number above them. PropOf(33, pkText) is 33 * 16 = 528 plus the kind. A kind above
// 15 would run into the number.
constexpr TPropCode PropOf(int number, int kind) { return TPropCode((number << 4) | kind); }

// A form of the given controls, sizeable between the limits when given.
TTestForm FormOf(std::vector<TTestElement> controls, TFWRect bounds = {0, 0, 300, 200}, bool sizeable = false)
{
    // HasTree is set and the controls are taken over by move, so a caller can write the list in
    // place. With the default bounds the client area is 300 by 200.
    TTestForm form;
    std::vector<TPropValue> props;
    // Stored limits are what makes the form resizable. The minimum becomes 100 by 80, while a
    // maximum of 0 sets no upper limit: a later test takes such a form from 300 by 200 to 360 by
    // 240.
    if (sizeable)
        props = {Int(fpMinWidth, 100), Int(fpMinHeight, 80), Int(fpMaxWidth, 0), Int(fpMaxHeight, 0)};
    form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Форма"), bounds, props);
    form.HasTree = true;
    form.Controls = std::move(controls);
    return form;
}

}  // namespace

// The style is a number in a text property and counts only up to its semicolon. "1;" gives an
// editable box, while "1" without the semicolon leaves an empty number and an error message. A bad
// style does not stop the load: the box is still built with its items, as one that is not
// editable.
TEST_F(FormInterprTest, ComboBoxStyleFromItsText)
{
    struct TCase {
        const char* style;
        bool editable;
        const char* error;
    } cases[] = {
        {"0;", false, nullptr},
        {"1;", true, nullptr},
        {"5;", false, nullptr},
        {"1", false, "Ошибка в элементе Combo:\n'' не является правильным целым числом"},
        {"x;", false, "Ошибка в элементе Combo:\n'x' не является правильным целым числом"},
    };
    // Added once before the loop, so the five forms bind to the same place. Its value 2 stands
    // second in the list, which is why index 1 is expected whatever the style.
    Add(QStringLiteral("KIND"), QStringLiteral("PLINT"), TMValue(2));
    for (const TCase& c : cases) {
        // Emptied for each case, so the comparison below sees only the message of this style and
        // not one left by the case before.
        boxes.clear();
        const QByteArray bytes = WriteForm(FormOf({TTestElement(
            QStringLiteral("TWizCtlComboBox"), QStringLiteral("Combo"), {8, 8, 160, 29},
            {Text(fpBinding, QStringLiteral("F@KIND;1;Приход;2;Расход")), Text(fpCaption, QStringLiteral("Вид")),
             Text(PropOf(33, pkText), QString::fromUtf8(c.style)), Int(fpTabOrder, 0)})}));
        TFormInterpr interpreter(array, false);
        ASSERT_TRUE(interpreter.ReadForm(bytes));
        auto* combo = interpreter.Window()->findChild<TMasComboBox*>(QStringLiteral("Combo"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->isEditable(), c.editable) << c.style;
        EXPECT_EQ(combo->ItemCount(), 2);
        EXPECT_EQ(combo->ItemIndex(), 1) << "the chosen item stays";
        EXPECT_EQ(combo->geometry(), QRect(8, 8, 152, 21)) << c.style;
        EXPECT_EQ(boxes, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList()) << c.style;
        // Only the list's items: nothing can be typed, not even in the simple style.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Я"));
        // Sent straight to the box, so neither focus nor an active window is needed. Neither item
        // begins with the typed letter, so a search by first letter has nothing to move to, and
        // the text and the index must both stay.
        QApplication::sendEvent(combo, &typed);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Расход")) << c.style;
        EXPECT_EQ(combo->ItemIndex(), 1) << c.style;
        if (QByteArray(c.style) == "0;") {
            interpreter.Window()->show();
            SaveScreenshot(interpreter.Window(), QStringLiteral("interp_form_combo"));
        }
    }
}

// Two edits bound to F@SUM bring a formula each. The first one read keeps its formula and is the
// control the place points to; the second loses its formula, and the user is told once. The same
// form also covers a place that holds a file name and labels that name the control they belong to.
TEST_F(FormInterprTest, TwoFormulaEditsOnOnePlaceKeepOneFormulaAndAFileNameIsReadOnly)
{
    Add(QStringLiteral("A"), QStringLiteral("PLNUM"), TMValue(2.0));
    Add(QStringLiteral("B"), QStringLiteral("PLNUM"), TMValue(3.0));
    Add(QStringLiteral("SUM"), QStringLiteral("PLNUM"), TMValue(0.0));
    // Built by hand because Add leaves the fifth argument of TMName empty, and here it has to be
    // "FNAME". The edit over this place comes out read-only and with a hint about the right mouse
    // button.
    TMesto* file = array.AddMesto(MakeRef<TMesto>(
        TMName(QStringLiteral("FILE"), QStringLiteral("F"), QStringLiteral("NAME_D"), QStringLiteral("Файл"),
               QStringLiteral("FNAME"), QString(), QString()),
        0));
    file->Value = TMValue(QStringLiteral("scan.pdf"));
    // Property 34 carries the formula and property 7 the name of a label's focus control.
    // FileLabel names "File", which is stored after it, so the link can only be made once the
    // later controls exist. SumLabel names another label and must end up with no buddy.
    const QByteArray bytes = WriteForm(FormOf({
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Sum1"), {8, 8, 160, 29},
                     {Text(fpBinding, QStringLiteral("F@SUM")), Text(PropOf(34, pkText), QStringLiteral("F@A+F@B")),
                      Int(fpTabOrder, 0)}),
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Sum2"), {8, 40, 160, 61},
                     {Text(fpBinding, QStringLiteral("F@SUM")), Text(PropOf(34, pkText), QStringLiteral("F@A*F@B")),
                      Int(fpTabOrder, 1)}),
        TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("FileLabel"), {8, 100, 100, 113},
                     {Text(fpCaption, QStringLiteral("&Файл")),
                      TPropValue(PropOf(7, pkControlName), Variant(QStringLiteral("File")))}),
        TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("SumLabel"), {120, 100, 200, 113},
                     {Text(fpCaption, QStringLiteral("Сумма")),
                      TPropValue(PropOf(7, pkControlName), Variant(QStringLiteral("FileLabel")))}),
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("File"), {8, 72, 260, 93},
                     {Text(fpBinding, QStringLiteral("F@FILE")), Text(fpCaption, QString()), Int(fpTabOrder, 2)}),
    }));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Элемент F@SUM указан в двух полях ввода с формулой.\nБудет учитываться "
                                       "только одна из этих формул"));
    TInterpForm* window = interpreter.Window();
    auto* first = window->findChild<TMasEdit*>(QStringLiteral("Sum1"));
    auto* second = window->findChild<TMasEdit*>(QStringLiteral("Sum2"));
    // The formula is the difference between the two edits, not the binding: both belong to F@SUM,
    // but only Sum1 may compute it. Otherwise A + B = 5 and A * B = 6 would compete for one place.
    EXPECT_TRUE(first->Logic.Formula.HasFormula());
    EXPECT_FALSE(second->Logic.Formula.HasFormula());
    EXPECT_EQ(window->MasOb().FindMesto(QStringLiteral("F@SUM"))->Control, static_cast<IMestoControl*>(first));

    auto* fileEdit = window->findChild<TMasEdit*>(QStringLiteral("File"));
    EXPECT_TRUE(fileEdit->IsReadOnly());
    EXPECT_EQ(fileEdit->toolTip(), QStringLiteral("Для работы с файлом нажмите правую кнопку мыши"));
    EXPECT_EQ(window->MasOb().FindMesto(QStringLiteral("F@FILE"))->Valid->Function, QStringLiteral("MasEditValid"));
    // A label's focus control is a windowed element named later in the
    // stream; a windowless one gives none.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("FileLabel"))->buddy(), fileEdit);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("SumLabel"))->buddy(), nullptr);
    window->show();
    SaveScreenshot(window, QStringLiteral("interp_form_edits"));
}

// Follows a button's properties from the stream to its behaviour, then shows that disabling the
// accept button by formula also blocks accepting the form by other means.
TEST_F(FormInterprTest, ButtonTakesItsCommandAndAFormulaDisabledAcceptForbidsSaving)
{
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    // Property 10 is the button's kind, 34 a formula that disables the button when true, and 50
    // puts it on the list for view mode. "1=1" is true whatever the places hold, so Ok is disabled
    // from the start.
    const QByteArray bytes = WriteForm(FormOf({
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Name"), {8, 8, 200, 29},
                     {Text(fpBinding, QStringLiteral("F@NAME")), Int(fpTabOrder, 0)}),
        TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("Ok"), {8, 160, 100, 185},
                     {Text(fpCaption, QStringLiteral("OK")), Int(PropOf(10, pkInteger), 1),
                      Text(PropOf(34, pkText), QStringLiteral("1=1")), Int(fpTabOrder, 1)}),
        TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("Proc"), {110, 160, 200, 185},
                     {Text(fpCaption, QStringLiteral("Печать")), Int(PropOf(10, pkInteger), 110),
                      Text(fpBinding, QStringLiteral("PRINT_DOC [Печать]")), Bool(PropOf(50, pkLogical), true),
                      Int(fpTabOrder, 2)}),
    }));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    TInterpForm* window = interpreter.Window();
    auto* ok = window->findChild<TMasButton*>(QStringLiteral("Ok"));
    auto* proc = window->findChild<TMasButton*>(QStringLiteral("Proc"));
    EXPECT_TRUE(ok->AutoClose);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(ok->Logic.Disabled) << "the formula forbids saving";
    // The binding "PRINT_DOC [Печать]" holds the command and a part in brackets. Only the command
    // goes into CommandText, without the brackets or the space before them.
    EXPECT_EQ(proc->Logic.CommandText, QStringLiteral("PRINT_DOC"));
    // Only Proc has property 50 set, so Ok is not on the list although it is a command button too.
    ASSERT_EQ(window->ViewModeButtons.size(), 1u);

    // Accepting a modified form keeps it open with its changes.
    window->MasOb().FindMesto(QStringLiteral("F@NAME"))->SetValue(TMValue(QStringLiteral("Шурупы")));
    window->SetModified(true);
    EXPECT_FALSE(window->FormValid());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Операция прервана - сохранение изменений запрещено")});
    EXPECT_TRUE(window->Modified);
    EXPECT_EQ(window->MasOb().FindMesto(QStringLiteral("F@NAME"))->AsText(), QStringLiteral("Шурупы"));

    // View mode disables the listed buttons and says so in the caption.
    window->SetViewMode(QString());
    EXPECT_FALSE(proc->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Форма (просмотр)"));
    window->show();
    SaveScreenshot(window, QStringLiteral("interp_form_buttons"));
}

// View mode of the whole form, once: edits read-only and grey (not on a
// button-face background), their reference-book hint gone and only the keys
// their base keeps; "HELP" and marked command buttons stay usable, the
// "Изменить" of "SHOW_SF" reads "Просмотр"; listed buttons go disabled and
// all but kinds 107 and 1 are marked to stay so.
TEST_F(FormInterprTest, ViewModeOfAScreenForm)
{
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    // The base N_DOG_M is here for its keys: an edit over it keeps Alt and Ctrl in view mode,
    // while an edit over PLTEXT loses its Alt key.
    Add(QStringLiteral("DOG"), QStringLiteral("N_DOG_M"), TMValue(QStringLiteral("12")));
    Add(QStringLiteral("FACE"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("x")));
    Add(QStringLiteral("PAID"), QStringLiteral("PLBOOL"), TMValue(true));
    // One row for each command button, with its caption before and after the switch. Flags 4 is
    // the mark that keeps a command usable. EDITSF and OTHERSF both have it, but only the SHOW_SF
    // action changes the caption; LOCKED has that action without the mark, so it is disabled and
    // keeps its caption. HELP stays enabled with no flags at all.
    struct TCommand {
        const char* Name;
        quint32 Flags;
        const char* Action;
        const char* Caption;
        const char* CaptionAfter;
        bool Enabled;
    };
    const TCommand commands[] = {
        {"HELP", 0, "HELP_SF", "Справка", "Справка", true},
        {"EDITSF", 4, "SHOW_SF", "Изменить", "Просмотр", true},
        {"OTHERSF", 4, "OTHER", "Изменить", "Изменить", true},
        {"LOCKED", 0, "SHOW_SF", "Изменить", "Изменить", false},
    };
    for (const TCommand& c : commands) {
        TMesto* place = Add(QString::fromUtf8(c.Name), QStringLiteral("PLCMD"), TMValue());
        // Gives the place the command type without a value. The action itself is not in the value
        // but in Valid, as the name of its function.
        place->Value.SetEmpty(qint16(vtCommandPlace));
        place->Flags = c.Flags;
        place->Valid = std::make_shared<TMValid>(QString::fromUtf8(c.Action), QString(), false);
    }
    std::vector<TTestElement> controls = {
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Name"), {8, 8, 200, 29},
                     {Text(fpBinding, QStringLiteral("F@NAME"))}),
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Dog"), {8, 34, 200, 55},
                     {Text(fpBinding, QStringLiteral("F@DOG"))}),
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Face"), {8, 60, 200, 81},
                     {Text(fpBinding, QStringLiteral("F@FACE"))}),
        TTestElement(QStringLiteral("TWizCtlCheckBox"), QStringLiteral("Paid"), {8, 86, 200, 104},
                     {Text(fpBinding, QStringLiteral("F@PAID")), Text(fpCaption, QStringLiteral("Оплачено"))}),
    };
    // The buttons are 80 wide with 5 between them, so they start at 8, 93, 178 and 263 and the
    // last one ends at 343, inside the 400 wide form set below.
    int left = 8;
    for (const TCommand& c : commands) {
        controls.push_back(TTestElement(QStringLiteral("TWizCtlButton"), QString::fromUtf8(c.Name),
                                        {left, 110, left + 80, 135},
                                        {Text(fpCaption, QString::fromUtf8(c.Caption)),
                                         Text(fpBinding, QStringLiteral("F@") + QString::fromUtf8(c.Name))}));
        left += 85;
    }
    // Four buttons listed for view mode, differing only in kind. They are all disabled by the
    // switch, but Logic.Disabled is set for 110 and 2 and stays clear for 107 and 1.
    const std::pair<const char*, int> listed[] = {{"Save", 107}, {"Formula", 1}, {"Proc", 110}, {"Cancel", 2}};
    left = 8;
    for (const auto& [name, kind] : listed) {
        controls.push_back(TTestElement(QStringLiteral("TWizCtlButton"), QString::fromUtf8(name),
                                        {left, 150, left + 80, 175},
                                        {Text(fpCaption, QString::fromUtf8(name)), Int(PropOf(10, pkInteger), kind),
                                         Bool(PropOf(50, pkLogical), true)}));
        left += 85;
    }
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(WriteForm(FormOf(controls, {0, 0, 400, 200}))));
    TInterpForm* window = interpreter.Window();
    auto* name = window->findChild<TMasEdit*>(QStringLiteral("Name"));
    auto* dog = window->findChild<TMasEdit*>(QStringLiteral("Dog"));
    auto* face = window->findChild<TMasEdit*>(QStringLiteral("Face"));
    ASSERT_TRUE(name && dog && face);
    // The four keys are switched on by hand first. A key found off after the switch was then
    // turned off by view mode and was not simply off from the beginning.
    for (TF7EventDesc* key : {&dog->F7Keys().Only, &dog->F7Keys().Shift, &dog->F7Keys().Alt, &dog->F7Keys().Ctrl})
        key->SetEnabled(true);
    name->F7Keys().Alt.SetEnabled(true);
    // Gives this edit the background of a button face, the one case in which view mode leaves the
    // text colour alone. The colour to compare with is read after the palette is set and before
    // the switch.
    QPalette facePalette = face->palette();
    facePalette.setColor(QPalette::Base, facePalette.color(QPalette::Button));
    face->setPalette(facePalette);
    const QColor faceText = face->palette().color(QPalette::Text);
    name->SetHintF7(QStringLiteral("Выбор"));

    // The second call has another suffix to show that it has no effect: the caption keeps
    // "(просмотр)" and does not gain or change to "(только чтение)".
    SetScreenFormViewMode(interpreter, QString());
    SetScreenFormViewMode(interpreter, QStringLiteral(" (только чтение)"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Форма (просмотр)")) << "once per window";
    for (TMasEdit* edit : {name, dog, face}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_TRUE(edit->IsReadOnly());
        EXPECT_EQ(edit->StoredHintF7(), QStringLiteral("Справочник")) << "an emptied hint is the edit's own";
        EXPECT_FALSE(edit->OnF7());
        EXPECT_FALSE(edit->OnValid);
    }
    // The text is greyed by giving the normal colour group the palette's disabled colour. The edit
    // is read-only and not disabled, so it would not look grey by itself.
    EXPECT_EQ(name->palette().color(QPalette::Text), name->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(face->palette().color(QPalette::Text), faceText) << "a button-face background keeps its text colour";
    EXPECT_FALSE(name->F7Keys().Alt.Enabled());
    const std::pair<TF7EventDesc*, bool> dogKeys[] = {{&dog->F7Keys().Only, false},
                                                      {&dog->F7Keys().Shift, false},
                                                      {&dog->F7Keys().Alt, true},
                                                      {&dog->F7Keys().Ctrl, true}};
    for (const auto& [key, enabled] : dogKeys)
        EXPECT_EQ(key->Enabled(), enabled);
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("Paid"))->isEnabled());
    for (const TCommand& c : commands) {
        SCOPED_TRACE(c.Name);
        auto* button = window->findChild<TMasButton*>(QString::fromUtf8(c.Name));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isEnabled(), c.Enabled);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.CaptionAfter));
    }
    // isEnabled and Logic.Disabled are checked apart because they say different things: the first
    // is the state of the widget now, the second the mark that it is to stay disabled.
    for (const auto& [buttonName, kind] : listed) {
        SCOPED_TRACE(kind);
        auto* button = window->findChild<TMasButton*>(QString::fromUtf8(buttonName));
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->Logic.Disabled, kind != 107 && kind != 1);
    }
    window->show();
    SaveScreenshot(window, QStringLiteral("interp_form_view_mode"));
}

// Covers closing by cancel with and without changes, and the F8 key on a form opened with the
// interpreter's second argument true, the mode the refusal text calls testing.
TEST_F(FormInterprTest, CancellingAModifiedFormAsksAndPrintingInTestModeIsRefused)
{
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    const QByteArray bytes = WriteForm(FormOf({TTestElement(
        QStringLiteral("TWizCtlEdit"), QStringLiteral("Name"), {8, 8, 200, 29}, {Text(fpBinding, QStringLiteral("F@NAME"))})}));
    struct TCase {
        int answer;
        bool closes;
    } cases[] = {{IDCANCEL, false}, {IDNO, true}};
    // A new interpreter reads the same bytes for each answer, so the second case does not start
    // from a window the first one has already dealt with. Cancel means staying in the form; No
    // means closing without saving.
    for (const TCase& c : cases) {
        // Answers the message boxes of this round in place of a user and notes their text. The
        // scope ends with the round, so the boxes shown after the loop no longer get this answer.
        TMessageBoxPresenterScope answer{[&](const TMessageBoxRequest& r) {
            boxes << r.text;
            return c.answer;
        }};
        boxes.clear();
        TFormInterpr interpreter(array, true);
        ASSERT_TRUE(interpreter.ReadForm(bytes));
        interpreter.Window()->SetModified(true);
        EXPECT_EQ(interpreter.Window()->FormVCancel(), c.closes);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Сохранить измененные данные?")});
    }
    boxes.clear();
    TFormInterpr interpreter(array, true);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    // With the flag clear the form closes at once. The box list stays empty here, so the
    // comparison at the end can expect the print message alone.
    interpreter.Window()->SetModified(false);
    EXPECT_TRUE(interpreter.Window()->FormVCancel()) << "nothing to ask";
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    // The window sees the key before the edit in focus.
    QApplication::sendEvent(interpreter.Window()->findChild<TMasEdit*>(QStringLiteral("Name")), &f8);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Печать в режиме тестирования не предусмотрена.")});
}

// A shape draws with the mask pen: its outline black, its inside leaving
// the window and the label under it as they were.
TEST_F(FormInterprTest, AShapeMasksWhatLiesUnderIt)
{
    // The label covers 20, 20 to 180, 40 and lies wholly inside the shape, which is stored after
    // it. That gives the shape's inside two things to show through: the bare window and the label.
    const QByteArray bytes = WriteForm(FormOf(
        {TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("Under"), {20, 20, 180, 40},
                      {Text(fpCaption, QStringLiteral("ШШШШШШШШ"))}),
         TTestElement(QStringLiteral("TWizCtlShape"), QStringLiteral("Frame"), {10, 10, 190, 60}, {})},
        {0, 0, 220, 100}, true));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    TInterpForm* window = interpreter.Window();
    QWidget* shape = window->findChild<QWidget*>(QStringLiteral("Frame"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->geometry(), QRect(10, 10, 180, 50));
    auto* under = window->findChild<QLabel*>(QStringLiteral("Under"));
    // A label paints no background of its own unless this is set. Yellow makes its area differ
    // from the window's colour, so a shape that filled its inside would be noticed over either.
    under->setAutoFillBackground(true);
    QPalette yellow = under->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    under->setPalette(yellow);
    window->show();
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    SaveScreenshot(window, QStringLiteral("interp_form_shape"));
    const QColor background = window->palette().color(QPalette::Window);
    // The points are taken from the stored bounds. The shape is 180 by 50 at 10, 10, so x = 10 is
    // its left edge and 10 + 180 - 1 = 189, 10 + 50 - 1 = 59 its last pixel. The point 15, 50 is
    // inside the shape but outside the label, and 178, 38 is near the label's lower right corner.
    EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::black)) << "the outline";
    EXPECT_EQ(image.pixelColor(189, 59), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(15, 50), background) << "the inside shows the window";
    EXPECT_EQ(image.pixelColor(178, 38), QColor(255, 255, 0)) << "and the label under it";
    EXPECT_TRUE(shape->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach what lies under it";
}

// First checks how anchored controls move and grow with the window, then that size and position
// survive being saved and loaded under the form's alias.
TEST_F(FormInterprTest, AnchoredControlsFollowTheWindowAndTheLayoutIsKept)
{
    // Points CONFIG.DAT at the test's own directory before a layout is saved. The registration is
    // cleared again at the end, so later tests do not inherit the path.
    ClearDatFilePaths();
    RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + u'/');
    // Anchored to follow and stretch both ways, so the group takes up the whole growth of the
    // window: 284 by 110 becomes 344 by 150 when the window gains 60 by 40.
    TTestElement group(QStringLiteral("TWizCtlGroup"), QStringLiteral("Box"), {8, 40, 292, 150},
                       {Text(fpCaption, QStringLiteral("Примечание")), Int(fpAnchors, faFollowHorz | faStretchHorz |
                                                                                     faFollowVert | faStretchVert)});
    // Anchored inside the group and not to the window. It moves only because its container grows
    // by 60, from 200 to 260, and it keeps its width of 70 since it has no stretch.
    group.Children = {TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("Right"), {200, 20, 270, 33},
                                   {Text(fpCaption, QStringLiteral("справа")), Int(fpAnchors, faFollowHorz)})};
    const QByteArray bytes = WriteForm(FormOf(
        {TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("Wide"), {8, 8, 292, 21},
                      {Text(fpCaption, QStringLiteral("Растёт")), Int(fpAnchors, faFollowHorz | faStretchHorz)}),
         group,
         TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("Close"), {200, 165, 292, 190},
                      {Text(fpCaption, QStringLiteral("Закрыть")), Int(fpAnchors, faFollowHorz | faFollowVert),
                       Int(fpTabOrder, 0)})},
        {50, 60, 350, 260}, true));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    // The alias is the name the layout is stored under, as the load with "NOTE" below shows, so it
    // has to be set before SaveLayout.
    interpreter.Alias = QStringLiteral("NOTE");
    TInterpForm* window = interpreter.Window();
    EXPECT_FALSE(interpreter.HasDialogBorder());
    EXPECT_EQ(window->minimumSize(), QSize(100, 80));
    window->show();
    // From 300 by 200 this is a gain of 60 by 40. The figures that follow come from it: the wide
    // label grows from 284 to 344, and the button moves from 200, 165 to 260, 205 at its old size.
    window->resize(360, 240);
    QApplication::processEvents();
    auto* wide = window->findChild<QLabel*>(QStringLiteral("Wide"));
    EXPECT_EQ(wide->geometry(), QRect(8, 8, 344, 13)) << "2|8 grows";
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("Close"))->geometry(), QRect(260, 205, 92, 25)) << "2|1 moves";
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("Box"))->geometry(), QRect(8, 40, 344, 150));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Right"))->geometry(), QRect(260, 20, 70, 13))
        << "moved by its container's stretch";
    // Back and forth: whole pixels, nothing drifts.
    for (int i = 0; i < 5; ++i) {
        // Runs through 300 by 200 up to 328 by 212 in uneven steps before returning to 360 by 240.
        // If positions were worked out from the last size with rounding, small errors would add up
        // and the label would not land on the same rectangle again.
        window->resize(300 + 7 * i, 200 + 3 * i);
        QApplication::processEvents();
    }
    window->resize(360, 240);
    QApplication::processEvents();
    EXPECT_EQ(wide->geometry(), QRect(8, 8, 344, 13));
    SaveScreenshot(window, QStringLiteral("interp_form_anchors"));

    window->move(70, 80);
    interpreter.SaveLayout();
    const TFormLayout stored = LoadFormLayout(QStringLiteral("NOTE"));
    EXPECT_EQ(stored.State, flsNormal);
    EXPECT_EQ(stored.Width, 360);
    EXPECT_EQ(stored.Height, 240);
    // Compared with where the window really is and not with the 70 asked for, because the window
    // system has the last word on a move.
    EXPECT_EQ(stored.Left, window->geometry().left());

    // A state stored as minimised is not restored; a place far off the
    // screen comes back onto it.
    SaveFormLayout(QStringLiteral("NOTE"), flsMinimised, {0, 0, 1, 1}, true);
    // The one usable rectangle, 320 by 220 but far off the screen, is saved between two minimised
    // ones. The size loaded below is 320 by 220, so saving the minimised state does not replace
    // the rectangle kept for the normal one.
    SaveFormLayout(QStringLiteral("NOTE"), flsNormal, {9000, 9000, 9320, 9220}, true);
    SaveFormLayout(QStringLiteral("NOTE"), flsMinimised, {0, 0, 1, 1}, true);
    // Gives the window another size first, so 320 by 220 can only have come from LoadLayout.
    window->resize(300, 200);
    interpreter.LoadLayout();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(window->size(), QSize(320, 220));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(window->geometry()));
    ClearDatFilePaths();
}

// Runs the form modally through Execute and checks what happens around the loop: the first
// activation hook is called, the opening is written to the event log once, and the result is the
// one the window was closed with.
TEST_F(FormInterprTest, ExecuteLogsTheOpeningAndRunsTheInitActionsOfThePlaces)
{
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    auto log = std::make_unique<TDBCacheEventLog>();
    // Ownership of the log goes to the global slot on the next line, so this pointer is kept to
    // read the events. It may be used only until the slot is set to nullptr at the end.
    TDBCacheEventLog* events = log.get();
    SetGlobalEventLog(std::move(log));
    const QByteArray bytes = WriteForm(FormOf({TTestElement(
        QStringLiteral("TWizCtlEdit"), QStringLiteral("Name"), {8, 8, 200, 29}, {Text(fpBinding, QStringLiteral("F@NAME"))})}));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    interpreter.Alias = QStringLiteral("CARD");
    bool activated = false;
    interpreter.FirstActivationHook = [&](TFormInterpr&) { activated = true; };
    // Queued before Execute because Execute does not return until the window is closed. The timer
    // fires once its event loop runs and ends it with mrOk; without it the test would hang.
    QTimer::singleShot(0, interpreter.Window(), [&] { interpreter.Window()->done(mrOk); });
    EXPECT_EQ(interpreter.Execute(false, false), mrOk);
    EXPECT_TRUE(activated);
    EXPECT_FALSE(interpreter.Window()->Modified) << "an existing record not being edited";
    ASSERT_EQ(events->Events().size(), 1u);
    EXPECT_EQ(events->Events()[0]->Caption, QStringLiteral("Открытие экранной формы"));
    EXPECT_EQ(events->Events()[0]->Message, QStringLiteral("Псевдоним CARD, редактирование"));
    SetGlobalEventLog(nullptr);
}

// Tab orders count within one container, and the contents of a container come right after the
// container itself. The controls are stored in a deliberately mixed order, so only a chain built
// from the tab orders, level by level, gives the expected list.
TEST_F(FormInterprTest, TabRunsIntoEachContainerRightAfterIt)
{
    // Makes an edit with no binding, since only its name and order matter here. A page of -1
    // stands for an edit that is not on a page.
    const auto edit = [](const char* name, TFWRect bounds, int order, qint32 page = -1) {
        return TTestElement(QStringLiteral("TWizCtlEdit"), QString::fromUtf8(name), bounds, {Int(fpTabOrder, order)},
                            page);
    };
    TTestElement group(QStringLiteral("TWizCtlGroup"), QStringLiteral("Box"), {8, 40, 292, 120},
                       {Text(fpCaption, QStringLiteral("Адрес")), Int(fpTabOrder, 1)});
    // Street is stored first but has order 1, so Town with order 0 must be reached before it.
    group.Children = {edit("Street", {8, 20, 140, 41}, 1), edit("Town", {8, 50, 140, 71}, 0)};
    TTestElement pages(QStringLiteral("TWizCtlPages"), QStringLiteral("Pages"), {8, 130, 292, 210}, {Int(fpTabOrder, 2)});
    pages.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Первая")),
                   TParentProp(QStringLiteral("Pages2"), QStringLiteral("Вторая"))};
    // The second page's edit is stored before the first page's.
    pages.Children = {edit("Second", {8, 8, 140, 29}, 0, 1), edit("First", {8, 8, 140, 29}, 0, 0)};
    // The last edit is stored first, the group's edits after the pages.
    const QByteArray bytes = WriteForm(FormOf({edit("Last", {8, 220, 140, 241}, 3), pages,
                                               edit("Code", {8, 8, 140, 29}, 0), group},
                                              {0, 0, 300, 250}));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    TInterpForm* window = interpreter.Window();
    // Top level orders are Code 0, the group 1, the pages 2 and Last 3. Putting in the group's
    // edits by their own order and then the pages by index gives this list.
    const QStringList edits{"Code", "Town", "Street", "First", "Second", "Last"};
    QWidget* start = window->findChild<QWidget*>(QStringLiteral("Code"));
    ASSERT_NE(start, nullptr);
    QStringList chain{start->objectName()};
    // The focus chain is a ring, so the walk ends on coming back to the start. It also passes
    // through the group, the tab control and other helper widgets, which is why only the names in
    // the list are collected.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain())
        if (edits.contains(w->objectName()))
            chain << w->objectName();
    EXPECT_EQ(chain, edits);
    // The first in tab order, not the first stored, has the focus.
    window->show();
    // The window is made active by hand so that the focus check does not depend on a window
    // manager doing it.
    QApplication::setActiveWindow(window);
    EXPECT_EQ(window->focusWidget(), start);
    SaveScreenshot(window, QStringLiteral("interp_form_tab_chain"));
}

#include "../procedures/BPRunTestUtil.h"
#include "procedures/BPPrg.h"
#include "procedures/ExternalEvent.h"


// An external event runs the form's own procedure with its places; "Ok"
// accepts and closes the window, "Cancel" cancels and closes it, any other
// result leaves it open.
TEST_F(FormInterprTest, ExternalEventRunsTheFormsProcedure)
{
    // Starts the procedure machinery afresh, so that Out and SetResult are added to a clean set.
    // It is shut down again on the last line of the test.
    DoneBPMan();
    InitBPMan();
    AddMethod(nullptr, QStringLiteral("Out"), new TOutFunction);
    AddMethod(nullptr, QStringLiteral("SetResult"), new TResultTextFunction);
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(WriteForm(CardForm())));
    TInterpForm* window = interpreter.Window();
    ASSERT_NE(window, nullptr);
    // The result text set by the procedure decides what happens to the window. The close result in
    // the last row is not compared, because "0" leaves the window open.
    struct Case {
        const char* result;
        bool open;
        int closeResult;
    } cases[] = {{"Ok", false, mrOk}, {"Cancel", false, mrCancel}, {"0", true, mrCancel}};
    for (const Case& c : cases) {
        // Needed in each round, as the case before may have closed the window. The recorded output
        // is emptied for the same reason, so each round sees only its own two lines.
        window->show();
        ASSERT_TRUE(window->isVisible());
        OutLines().clear();
        // A procedure of two lines: the first prints the source of the event and the form's place,
        // the second sets the result from the table. The source is the first argument of the
        // event, so "s:сканер" and "s:Гвозди" are expected.
        window->EventProcedure =
            QStringLiteral("Out ВНЕШИСТОЧНИК, F@NAME\r\nSetResult \"%1\"").arg(QString::fromUtf8(c.result));
        // The event queue takes ownership of a posted event, so it is made with new and not
        // deleted here. The next call delivers the waiting events of this type at once, without
        // running an event loop.
        QApplication::postEvent(window, new TExternalEvent("сканер", "м", "д"));
        QApplication::sendPostedEvents(window, TExternalEvent::EventType);
        EXPECT_EQ(OutLines(), (QStringList{"s:сканер", "s:Гвозди"})) << c.result;
        EXPECT_EQ(window->isVisible(), c.open) << c.result;
        if (!c.open)
            EXPECT_EQ(window->result(), c.closeResult) << c.result;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    DoneBPMan();
}

// A control's hint stands under the control, 6 pixels below its bottom
// edge; the window itself and a control holding controls show none.
TEST_F(FormInterprTest, HintsStandBelowTheirControls)
{
    // The group holds an edit, which makes it a control holding controls. Code stands alone at the
    // top level, so the two are the opposite cases for the hint.
    TTestElement group(QStringLiteral("TWizCtlGroup"), QStringLiteral("Box"), {8, 40, 292, 120},
                       {Text(fpCaption, QStringLiteral("Адрес")), Int(fpTabOrder, 1)});
    group.Children = {TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Street"), {8, 20, 140, 41},
                                   {Int(fpTabOrder, 0)})};
    const QByteArray bytes = WriteForm(FormOf(
        {TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Code"), {8, 8, 140, 29}, {Int(fpTabOrder, 0)}),
         group},
        {0, 0, 300, 250}));
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    TInterpForm* window = interpreter.Window();
    window->show();
    QApplication::processEvents();
    auto* code = window->findChild<QWidget*>(QStringLiteral("Code"));
    auto* box = window->findChild<QWidget*>(QStringLiteral("Box"));
    ASSERT_NE(code, nullptr);
    ASSERT_NE(box, nullptr);
    code->setToolTip(QStringLiteral("Код товара"));
    box->setToolTip(QStringLiteral("Адрес доставки"));
    // Asks a widget for its hint as if the mouse had rested on it and returns the text shown, or
    // an empty string. Old hint labels are deleted first, because one still fading out would count
    // as visible and its text would be taken for the answer.
    const auto ask = [](QWidget* w) {
        // A hidden tip lingers a moment: the shown one goes at once.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel"))
                delete top;
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &help);
        QApplication::processEvents();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(ask(code), QStringLiteral("Код товара"));
    QWidget* tip = nullptr;
    // Qt's hint window has no public class, so it is found among the top level widgets by its
    // class name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    // The hint starts at the control's left edge. Code is 21 high, so the offset is 21 + 6 = 27
    // from its top, wherever the mouse was: the request above was made at 2, 2.
    EXPECT_EQ(tip->pos(), code->mapToGlobal(QPoint(0, code->height() + 6)));
    EXPECT_EQ(ask(box), QString()) << "a control holding controls";
    EXPECT_EQ(ask(window), QString()) << "the window itself";
    // Leaves no hint on the screen for the tests that follow.
    QToolTip::hideText();
}

// A control's hint that looks like markup naming a picture, a pipe or a
// device, with no start-up set-up of the common windows (its hints filter
// not installed) and with it (the form's own filter comes first): the hint
// is shown as its own text, nothing it names is opened, and nothing waits
// on the pipe or reads the device (each case in a child, bounded in time
// and memory).
TEST_F(FormInterprTest, AHintNamingAPipeADeviceOrAPictureOpensNothing)
{
    QTemporaryDir outside;
    const QString out = outside.path();
    // A real picture, a real style sheet and a real pipe are made, so an attempt to open one of
    // them would find it and be recorded instead of failing on a missing name.
    const QString picture = out + QStringLiteral("/picture.png");
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(QColor(Qt::green));
    ASSERT_TRUE(green.save(picture));
    const QString fifo = out + QStringLiteral("/fifo");
    // Nothing ever writes to this pipe, so code that opened it for reading in the usual way would
    // wait without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString styleSheet = out + QStringLiteral("/style.css");
    {
        // The inner block closes the file before the cases run, so its text is on disk by then.
        QFile css(styleSheet);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { background-color: #00ff00; }");
    }
    const auto cases = MarkupNamingFiles(picture, styleSheet, fifo);
    const QByteArray bytes = WriteForm(
        FormOf({TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Code"), {8, 8, 140, 29},
                             {Int(fpTabOrder, 0)})},
               {0, 0, 300, 250}));
    // Each markup is tried twice, without and with the common windows set up, because the form has
    // to keep the hint plain by itself and also when another filter is installed beside its own.
    for (const bool setUp : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.What << (setUp ? ", the common windows set up" : ""));
            // The watch on the directory must be in place before the child starts, or an early
            // opening would be missed. The check that it works comes first, since a dead watch
            // would report no openings and look like success.
            TOpenedFiles opened(out);
            ASSERT_TRUE(opened.Watching());
            // The form is built and asked for its hint in a child process. A hang is ended by the
            // alarm after 20 seconds, which shows here as a child that did not exit normally, and
            // the hint's text comes back as the child's answer.
            const TChildAnswer child = AnswerOfAChild([&] {
                ::alarm(20);
                // Limits memory to 2 to the power of 30 bytes, one gigabyte, so that reading an
                // endless device fails instead of using up the machine.
                const TMemoryBound bound(rlim_t(1) << 30);
                // Holds the set-up only in the second round. It is declared before the
                // interpreter, so the form is destroyed while the common windows are still set up.
                std::optional<TCommonWindowsScope> windows;
                if (setUp)
                    windows.emplace();
                TFormInterpr interpreter(array, false);
                // Failures in the child are returned as plain words. They differ from the markup,
                // so the comparison in the parent fails and shows which step went wrong.
                if (!interpreter.ReadForm(bytes))
                    return QByteArray("no form");
                TInterpForm* window = interpreter.Window();
                window->show();
                QApplication::processEvents();
                auto* code = window->findChild<QWidget*>(QStringLiteral("Code"));
                if (!code)
                    return QByteArray("no control");
                code->setToolTip(c.Markup);
                QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), code->mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(code, &help);
                QApplication::processEvents();
                const QString shown = QToolTip::isVisible() ? QToolTip::text() : QStringLiteral("(none)");
                QToolTip::hideText();
                return shown.toUtf8();
            });
            // Checked before the answer is used, because a child stopped by a signal has no
            // meaningful text to compare.
            ASSERT_TRUE(child.ExitedNormally()) << "the child ended with status " << child.Status;
            const QString shown = QString::fromUtf8(child.Answer);
            EXPECT_FALSE(Qt::mightBeRichText(shown)) << shown.toStdString();
            // The shown text may contain U+2060, a word joiner that has no width, which keeps Qt
            // from taking the text for markup. With those characters removed it must equal the
            // hint exactly, so nothing else was cut or escaped.
            EXPECT_EQ(QString(shown).remove(QChar(0x2060)), c.Markup) << "shown as its own text";
            EXPECT_EQ(opened.Names(), QStringList()) << "files opened by their names";
        }
}
