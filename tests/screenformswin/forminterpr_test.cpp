// A stored form stream made in the test becomes a window of bound controls:
// caption and client size, controls on their tab pages, bindings to places,
// a control whose place is missing hidden, the tab chain, place messages.
#include "../screenforms/FormTestUtil.h"
#include "../screenforms/MasObTestUtil.h"
#include "Screenshots.h"

#include "evaluator/Evaluate.h"
#include "screenformswin/BoundControlsQt.h"
#include "screenformswin/FormInterpr.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

namespace {

TPropValue Int(TPropCode code, int value) { return TPropValue(code, Variant(value)); }
TPropValue Text(TPropCode code, const QString& value) { return TPropValue(code, Variant(value)); }

class FormInterprTest : public MasObFixture {
protected:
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

    TMesto* Add(const QString& name, const QString& base, const TMValue& value)
    {
        TMesto* place = array.AddMesto(
            MakeRef<TMesto>(TMName(name, QStringLiteral("F"), base, name, QString(), QString(), QString()), 0));
        place->Value = value;
        return place;
    }

    static TTestForm CardForm()
    {
        TTestForm form;
        form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Карточка товара"), {40, 30, 360, 250});
        form.HasTree = true;
        TTestElement pages(QStringLiteral("TWizCtlPages"), QStringLiteral("Pages"), {8, 60, 312, 180},
                           {Int(fpTabOrder, 2)});
        pages.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Общие")),
                       TParentProp(QStringLiteral("Pages2"), QStringLiteral("Цены"))};
        pages.Children = {
            TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("PriceLabel"), {8, 12, 60, 25},
                         {Text(fpCaption, QStringLiteral("Цена"))}, 1),
            TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("PriceEdit"), {70, 8, 170, 29},
                         {Text(fpBinding, QStringLiteral("F@PRICE")), Int(fpTabOrder, 0)}, 1),
            TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("LostEdit"), {70, 40, 170, 61},
                         {Text(fpBinding, QStringLiteral("F@NO_SUCH")), Int(fpTabOrder, 1)}, 0),
        };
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

TEST_F(FormInterprTest, StreamBuildsAWindowOfBoundControls)
{
    TMesto* price = Add(QStringLiteral("PRICE"), QStringLiteral("PLNUM"), TMValue(10.0));
    Add(QStringLiteral("NAME"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("Гвозди")));
    Add(QStringLiteral("PAID"), QStringLiteral("PLBOOL"), TMValue(true));

    const QByteArray bytes = WriteForm(CardForm());
    TFormInterpr interpreter(array, false);
    ASSERT_TRUE(interpreter.ReadForm(bytes));
    TInterpForm* window = interpreter.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Карточка товара"));
    EXPECT_EQ(window->size(), QSize(320, 220));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "no limits: a dialog border";

    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Цены"));
    auto* priceEdit = window->findChild<TMasEdit*>(QStringLiteral("PriceEdit"));
    ASSERT_NE(priceEdit, nullptr);
    EXPECT_EQ(priceEdit->parentWidget(), tabs->widget(1));
    EXPECT_EQ(priceEdit->text().trimmed(), QStringLiteral("10"));
    EXPECT_EQ(priceEdit->geometry(), QRect(70, 8, 100, 21));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("PriceLabel"))->parentWidget(), tabs->widget(1));

    // The window's copy of the places is what the controls are bound to.
    TMesto* boundPrice = window->MasOb().FindMesto(QStringLiteral("F@PRICE"));
    ASSERT_NE(boundPrice, nullptr);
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

    window->show();
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(lost->isVisible()) << "its place does not exist";
    EXPECT_TRUE(priceEdit->isVisible());
    // Tab orders 1 and 0 on the window: the check box comes before the edit.
    EXPECT_EQ(paid->nextInFocusChain(), static_cast<QWidget*>(name));
    EXPECT_EQ(interpreter.FindFICtl(name)->Name, QStringLiteral("NameEdit"));

    window->PerformMessage(PlaceChangedMessage, 0, QString());
    EXPECT_FALSE(window->Modified);
    window->PerformMessage(PlaceChangedMessage, 1, QStringLiteral("F@PRICE"));
    EXPECT_TRUE(window->Modified);

    SaveScreenshot(window, QStringLiteral("interp_form_card"));
}

TEST_F(FormInterprTest, UnknownElementClassIsShownAndTheLoadFails)
{
    TTestForm form = CardForm();
    form.Controls.push_back(TTestElement(QStringLiteral("TWizCtlBogus"), QStringLiteral("X"), {0, 0, 1, 1}));
    const QByteArray bytes = WriteForm(form);
    TFormInterpr interpreter(array, true);
    EXPECT_FALSE(interpreter.ReadForm(bytes));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Неверный тип элемента: 'TWizCtlBogus'."));
}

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
    EXPECT_EQ(group->Binding.Values.IndexOf(TMValue(1)), 0);
    EXPECT_EQ(group->Binding.Values.IndexOf(TMValue(2)), 1);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(group->title(), QStringLiteral("Операция"));
    interpreter.Window()->show();
    SaveScreenshot(interpreter.Window(), QStringLiteral("interp_form_radio"));
}
