// An input form of bound controls: an edit computed from another place, a
// save button, a procedure button, a check box, a radio group and a combo
// box, each shown and driven through the form messages.
#include "../screenforms/MasObTestUtil.h"
#include "Screenshots.h"

#include "common/Service.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MBases.h"
#include "screenforms/PlaceActions.h"
#include "tableforms/FormLocks.h"
#include "screenformswin/BoundControlsQt.h"
#include "screenformswin/ConfiguredButtons.h"
#include "screenformswin/MasImage.h"
#include "common/TextUtils.h"
#include "configbase/TfInfoBase.h"

#include <QFile>
#include <QMenu>

#include <QFormLayout>
#include <QLabel>

#include <functional>

namespace {

// The form: offers every message to its bound controls until one answers.
class TBoundTestForm : public QWidget, public IPlaceForm {
public:
    // The layout is made a QFormLayout here because Add casts layout() to that type without a
    // check. Replacing it with another layout class means changing Add as well.
    TBoundTestForm() { setLayout(new QFormLayout); }
    // Adding the row to the installed layout makes the form the parent of the control, so a
    // control created with a null parent is deleted with the form. The target list holds plain
    // pointers and owns nothing. A null target is allowed: the control is shown but gets no form
    // messages, which is how the picture test adds its image.
    void Add(const QString& caption, QWidget* control, IPlaceMessageTarget* target)
    {
        static_cast<QFormLayout*>(layout())->addRow(caption, control);
        if (target)
            m_targets.push_back(target);
    }
    // Dialog commands are kept as numbers in Commands and go no further: no target sees them and
    // no name is logged. Other messages go to the targets in the order they were added, and the
    // first one returning true ends the round. The name is logged after the round, answered or
    // not, so a message that a target sends while handling this one lands in Messages first.
    void PerformMessage(quint32 message, qintptr wParam, const QString& name) override
    {
        if (message == DialogCommandMessage) {
            Commands << int(wParam);
            return;
        }
        qintptr result = 0;
        for (IPlaceMessageTarget* target : m_targets)
            if (target->PlaceMessage(message, wParam, name, result))
                break;
        Messages << name;
    }
    // Asks one control directly, past the other targets and without a line in Messages. The result
    // starts at 0, so a target that leaves it alone reads as "nothing changed".
    qintptr Refresh(IPlaceMessageTarget& target)
    {
        qintptr result = 0;
        target.PlaceMessage(RefreshMessage, 0, QString(), result);
        return result;
    }
    void SaveData() override { ++Saves; }
    void PrintDocument() override { ++Prints; }

    QList<int> Commands;
    QStringList Messages;
    int Saves = 0;
    int Prints = 0;

private:
    std::vector<IPlaceMessageTarget*> m_targets;
};

// Stands in for the procedure runner that the buttons look up as a service. A procedure button
// arrives at RunButtonProcedure with its command text, a validation button at Run with a call it
// can fill in. Both log to Ran before the hook is called, so the log shows the outer call ahead of
// whatever the hook sets off.
class TButtonProcedures : public IBPActionRunner {
public:
    // The comparison is exact and knows two aliases. Both are used below: one by the closing
    // button, the other by the validation action. Any other text, such as "НЕТ_ТАКОЙ", makes its
    // button unavailable.
    bool HasProcedure(const QString& alias) override
    {
        return alias == QStringLiteral("ЗАКРЫТЬ") || alias == QStringLiteral("ПРОВЕРКА");
    }
    void Run(TBPActionCall& call) override
    {
        Ran << call.Alias;
        if (OnRun)
            OnRun(call);
    }
    QString RunButtonProcedure(const QString& text, TMasOb&) override
    {
        Ran << text;
        if (During)
            During();
        // Result is read after the hook has run, so a hook may still change the answer the button
        // gets.
        return Result;
    }
    QStringList Ran;
    QString Result = QStringLiteral("Ok");
    std::function<void()> During;
    // The hooks are stored and capture test locals by reference, so a test has to clear or replace
    // them before those locals go out of scope.
    std::function<void(TBPActionCall&)> OnRun;
};

// Member order matters here. Members are destroyed in reverse, so the form and its controls go
// while the array of places they point to still exists, and the function scopes of globals go
// last. Moving array below form would leave the controls with a dangling array during destruction.
class BoundFormTest : public MasObFixture {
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
    TBoundTestForm form;
    TButtonProcedures procedures;

    void SetUp() override
    {
        MasObFixture::SetUp();
        TService<IBPActionRunner>::Register(&procedures);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the service is withdrawn first, while the
        // procedures object it points to is still alive.
        TService<IBPActionRunner>::Unregister(&procedures);
        MasObFixture::TearDown();
    }

    // The group is fixed to "F", so a place added as PRICE is called F@PRICE in formulas and
    // messages. The value is written straight into the place, which is why a test that changes it
    // later has to send the change message or a refresh itself.
    TMesto* Add(const QString& name, const QString& base, const TMValue& value)
    {
        TMesto* place = array.AddMesto(
            MakeRef<TMesto>(TMName(name, QStringLiteral("F"), base, name, QString(), QString(), QString()), 0));
        place->Value = value;
        return place;
    }
};

}  // namespace

TEST_F(BoundFormTest, FormOfBoundControls)
{
    TMesto* price = Add(QStringLiteral("PRICE"), QStringLiteral("PLNUM"), TMValue(10.0));
    TMesto* amount = Add(QStringLiteral("AMOUNT"), QStringLiteral("PLNUM"), TMValue(0.0));
    TMesto* paid = Add(QStringLiteral("PAID"), QStringLiteral("PLBOOL"), TMValue(false));
    TMesto* kind = Add(QStringLiteral("KIND"), QStringLiteral("PLINT"), TMValue(2));
    TMesto* unit = Add(QStringLiteral("UNIT"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("кг")));

    auto* priceEdit = new TMasEdit(price, &array);
    priceEdit->SetValue(price->Value);
    auto* amountEdit = new TMasEdit(amount, &array);
    amountEdit->Logic.SetFormula(QStringLiteral("F@PRICE * 3"));
    auto* save = new TMasButton(nullptr, &array, QStringLiteral("Сохранить"));
    save->Logic.ButtonCommand = bcSave;
    auto* close = new TMasButton(nullptr, &array, QStringLiteral("Закрыть"));
    close->Logic.ButtonCommand = bcProcedure;
    close->Logic.CommandText = QStringLiteral("ЗАКРЫТЬ");
    // Availability is worked out from the command and its text, so this call has to follow both
    // assignments. "ЗАКРЫТЬ" is known to HasProcedure and leaves the button enabled; "НЕТ_ТАКОЙ"
    // further down is not and disables its button.
    close->UpdateEnabled();
    auto* unknown = new TMasButton(nullptr, &array, QStringLiteral("Нет процедуры"));
    unknown->Logic.ButtonCommand = bcProcedure;
    unknown->Logic.CommandText = QStringLiteral("НЕТ_ТАКОЙ");
    unknown->UpdateEnabled();
    auto* paidBox = new TMasCheckBox(paid, &array, QStringLiteral("Оплачено"));
    paidBox->SetItemValues(QStringLiteral("F@PAID"));
    paidBox->SetValue(paid->Value);
    auto* kindGroup = new TMasRadioGroup(kind, &array, QStringLiteral("Вид"));
    kindGroup->AddItem(QStringLiteral("Приход"), TMValue(1));
    kindGroup->AddItem(QStringLiteral("Расход"), TMValue(2));
    // Items are matched by their value and not by their position: the place holds 2, which belongs
    // to the second item, hence the index 1 expected below.
    kindGroup->SetValue(kind->Value);
    auto* unitBox = new TMasComboBox(unit, &array);
    unitBox->AddItem(QStringLiteral("Килограмм"), TMValue(QStringLiteral("кг")));
    unitBox->AddItem(QStringLiteral("Штука"), TMValue(QStringLiteral("шт")));
    unitBox->SetValue(unit->Value);

    form.Add(QStringLiteral("Цена"), priceEdit, priceEdit);
    form.Add(QStringLiteral("Сумма"), amountEdit, amountEdit);
    form.Add(QString(), paidBox, paidBox);
    form.Add(QString(), kindGroup, kindGroup);
    form.Add(QStringLiteral("Единица"), unitBox, unitBox);
    form.Add(QString(), save, save);
    form.Add(QString(), close, close);
    form.Add(QString(), unknown, unknown);
    form.resize(360, 330);
    form.show();

    EXPECT_TRUE(close->isEnabled());
    EXPECT_FALSE(unknown->isEnabled()) << "an unknown alias is disabled at binding";
    EXPECT_FALSE(unitBox->isEditable());
    EXPECT_EQ(kindGroup->ItemIndex(), 1);
    EXPECT_EQ(unitBox->currentText(), QStringLiteral("Килограмм"));

    // A change of the price recomputes the amount and tells the form.
    price->Value = TMValue(4.0);
    // Writing the place above told nobody, so the message is sent by hand. With 1 and a name it
    // reports a change: the amount becomes 4 * 3 = 12 and the save button wakes up. With 0 and no
    // name, as sent below, the save button goes back to unavailable.
    form.PerformMessage(PlaceChangedMessage, 1, QStringLiteral("F@PRICE"));
    EXPECT_DOUBLE_EQ(amount->Value.AsFloat(), 12.0);
    EXPECT_EQ(amountEdit->text().trimmed(), QStringLiteral("12"));
    EXPECT_TRUE(save->isEnabled()) << "the form holds changes";
    form.PerformMessage(PlaceChangedMessage, 0, QString());
    EXPECT_FALSE(save->isEnabled());

    // A click on the check box goes through the place.
    paidBox->click();
    EXPECT_TRUE(paid->Value.AsBool());
    EXPECT_TRUE(form.Messages.contains(QStringLiteral("F@PAID")));

    // A value no item has: no selection, no change reported.
    kind->Value = TMValue(9);
    EXPECT_EQ(form.Refresh(*kindGroup), 0);
    EXPECT_EQ(kindGroup->ItemIndex(), -1);
    unit->Value = TMValue(QStringLiteral("м"));
    EXPECT_EQ(form.Refresh(*unitBox), 0);
    EXPECT_EQ(unitBox->currentIndex(), -1);
    unit->Value = TMValue(QStringLiteral("шт"));
    // The box had no selection after "м", so finding "шт" changes what is shown and the refresh
    // answers 1.
    EXPECT_EQ(form.Refresh(*unitBox), 1);
    EXPECT_EQ(unitBox->currentText(), QStringLiteral("Штука"));

    // A value of another type is refused.
    unitBox->SetValue(TMValue(5));
    EXPECT_EQ(boxes.value(0), QStringLiteral("Неверное значение для места"));
    EXPECT_EQ(unit->Value.AsString(), QStringLiteral("шт"));

    SaveScreenshot(&form, QStringLiteral("bound_controls_form"));

    // A procedure answering "Ok" accepts and closes the form; a save while
    // it runs does nothing.
    procedures.During = [&] { save->Click(); };
    close->Click();
    EXPECT_EQ(procedures.Ran, QStringList{QStringLiteral("ЗАКРЫТЬ")});
    // The first number follows the procedure's answer and the second is the same both times: "Ok"
    // gives 4 then 5, "Cancel" below gives 7 then 5.
    EXPECT_EQ(form.Commands, QList<int>({4, 5}));
    EXPECT_EQ(form.Saves, 0);
    save->Click();
    EXPECT_EQ(form.Saves, 1);

    procedures.Result = QStringLiteral("Cancel");
    procedures.During = nullptr;
    form.Commands.clear();
    close->Click();
    EXPECT_EQ(form.Commands, QList<int>({7, 5}));
}

TEST_F(BoundFormTest, ValidationAndPrintButtons)
{
    // The validation button runs the place's action; its result decides.
    struct Case {
        bool withAction;
        const char* result;
        // Copied by the OnRun hook into the action's EditOpen, next to the result text. Together
        // the two decide whether the form is told of the change and whether the button stays
        // available.
        qint16 editOpen;
        bool notified;
        bool enabledAfter;
        const char* message;
    };
    const Case cases[] = {
        {false, "0", mrOk, false, true, "Эта операция в данном модуле не предусмотрена."},
        {true, "0", mrOk, true, true, nullptr},
        {true, "0", 6, true, true, nullptr},   // the lock goes at once, the others are refreshed
        {true, "0", 7, true, false, nullptr},  // the button stays unavailable
        {true, "-1", mrOk, false, true, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case a place of its own, CHECK0 to CHECK4, because they share one
        // array and the form's message log is searched by full name.
        TMesto* place = Add(QStringLiteral("CHECK") + QString::number(n++), QStringLiteral("PLNUM"), TMValue(1));
        if (c.withAction)
            place->Valid = std::make_shared<TMValid>(QStringLiteral("ПРОВЕРКА"), QStringLiteral("<BP.DAT>"), false);
        // Captures the loop's case by reference, so it is set anew on each pass and cleared after
        // the loop, before anything else could call it.
        procedures.OnRun = [&c](TBPActionCall& call) {
            call.Result = QString::fromUtf8(c.result);
            call.Valid->EditOpen = c.editOpen;
        };
        boxes.clear();
        form.Messages.clear();
        // The button is given the form directly and is not passed to form.Add. The form can
        // therefore log what the button sends but does not send messages back to it, so its final
        // state comes from the click alone.
        auto* check = new TMasButton(place, &array, QStringLiteral("Проверить"), &form);
        check->Logic.ButtonCommand = bcValidate;
        check->Click();
        EXPECT_EQ(form.Messages.contains(place->FullName()), c.notified) << c.editOpen << c.result;
        EXPECT_EQ(check->isEnabled(), c.enabledAfter) << c.editOpen;
        // value(0) yields an empty string when no box was shown, so a case with a null message
        // checks that the click was silent.
        EXPECT_EQ(boxes.value(0), QString::fromUtf8(c.message ? c.message : "")) << c.editOpen;
        EXPECT_FALSE(FormLocks().IsLocked(&form)) << "the form is free again";
    }
    procedures.OnRun = nullptr;

    // The print button prints, except while a procedure holds the form.
    auto* print = new TMasButton(nullptr, &array, QStringLiteral("Печать"), &form);
    print->Logic.ButtonCommand = bcPrint;
    print->Click();
    EXPECT_EQ(form.Prints, 1);
    boxes.clear();
    {
        // The lock lives as long as this block. The click inside it must leave the print count at
        // 1 and show one box, and the lock is gone again at the closing brace.
        TLockForm lock(&form, false, false);
        print->Click();
    }
    EXPECT_EQ(form.Prints, 1);
    EXPECT_EQ(boxes.size(), 1) << "the user is told the printing is closed";
}

TEST_F(BoundFormTest, NoConfiguredButtonsWithoutTheirTable)
{
    // The button configuration is shared by the whole process, so what an earlier test read, and
    // its count of reads, is dropped first. Otherwise the zero expected below would depend on the
    // order of the tests.
    GlobalConfiguredButtons().Reset();
    TTfToolBar toolBar;
    QMenu menu;
    menu.addAction(QStringLiteral("Обновить"));
    AddConfiguredButtons(menu, QStringLiteral("DOCS"), toolBar, nullptr, &array, false);
    EXPECT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(GlobalConfiguredButtons().Reads(), 0) << "no table: no query";
    // The catalogue has no file here: its own message, and still no query.
}

TEST_F(BoundFormTest, PictureLoadedClearedAndRefreshedAsBytes)
{
    TMesto* photo = array.AddMesto(MakeRef<TMesto>(
        TMName(QStringLiteral("PHOTO"), QStringLiteral("F"), QString(), QString(), QString(), QString(), QString()), 0));
    photo->Value = TMValue(TBlobValue());
    auto* picture = new TMasImage(photo, &array);
    picture->setFixedSize(120, 80);
    form.Add(QStringLiteral("Фото"), picture, nullptr);
    form.resize(220, 110);
    form.show();
    SaveScreenshot(&form, QStringLiteral("bound_picture_empty"));

    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString bmp = dir.filePath(QStringLiteral("синий.bmp"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    ASSERT_TRUE(picture->LoadFile(bmp));
    const QByteArray stored = photo->Value.AsBlob().Data();
    EXPECT_FALSE(stored.isEmpty());
    // The place holds the picture's encoded bytes at its own size, 60 by 40, and not a copy scaled
    // to the 120 by 80 control.
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(60, 40));
    EXPECT_TRUE(form.Messages.contains(QStringLiteral("F@PHOTO")));
    SaveScreenshot(&form, QStringLiteral("bound_picture_loaded"));

    // A file that is no picture leaves the place as it was.
    const QString text = dir.filePath(QStringLiteral("текст.bmp"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .bmp but the content is plain text, so the refusal has to come from
    // decoding the data and not from the extension. The earlier bytes stay and the user sees one
    // box.
    file.write("не картинка");
    file.close();
    EXPECT_FALSE(picture->LoadFile(text));
    EXPECT_EQ(photo->Value.AsBlob().Data(), stored);
    EXPECT_EQ(boxes.size(), 1);

    picture->RunCommand(4);
    EXPECT_FALSE(picture->HasPicture());
    EXPECT_TRUE(photo->Value.AsBlob().IsEmpty()) << "cleared: empty binary data";

    // The bytes are put back behind the control's back, so it shows nothing new until
    // RefreshFromPlace reads the place. The answer 1 reports that the picture changed from empty
    // to the decoded image.
    photo->Value = TMValue([&] {
        TBlobValue blob;
        blob.SetData(stored);
        return blob;
    }());
    EXPECT_EQ(picture->RefreshFromPlace(), 1);
    EXPECT_EQ(picture->Bitmap().size(), QSize(60, 40));
}
