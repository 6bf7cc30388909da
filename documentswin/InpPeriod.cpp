/*
 * Asks the user for a begin and an end date and writes them back to the question once confirmed.
 * RunPeriodQuestion fills the form, runs it modally and reads it out, while FormShow fits the
 * layout to the texts at the first show. The dates live in the two edits; spin buttons, edit
 * checks and the date picker all work on those. A change that would put the begin after the end
 * pulls the other date along, and a check of the whole form refuses a missing date that is not
 * allowed to be missing.
 */
#include "documentswin/InpPeriod.h"

#include "common/MessageBox.h"
#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"
#include "commonwin/ModalRun.h"
#include "controls/DialogButtons.h"
#include "controls/GetButton.h"
#include "controls/InputPickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The description's height in the constructor's layout; FormShow moves the rows below by the
// difference between the real height and this one.
constexpr int kDescHeight = 57;
// Without a description the rows move up by its 57 pixels and 8 more of the space around it.
constexpr int kNoDescShift = -65;
// The height of the check box row, taken off when there is no flag.
constexpr int kNoFlagShift = -20;

}  // namespace

// Test with this before comparing or stepping a date, since a date that is not null can still mean
// "no date".
bool IsEmptyPeriodDate(const TNullDate& date)
{
    return date.IsNull() || date.GetValue().Val == EmptyDateValue;
}

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Up = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Down = new QToolButton(this);
    Down->setArrowType(Qt::DownArrow);
    // Both arrows expand alike and so share the height. As they take no focus, a click leaves the
    // keyboard in the edit.
    for (QToolButton* b : {Up, Down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
}

// Lays out the fullest case, with a description and a flag. FormShow shifts everything from these
// places, so a row moved or resized here has to agree with the constants above.
TInpPeriod::TInpPeriod(QWidget* parent) : TKGetForm(parent)
{
    using namespace std::placeholders;
    setObjectName(QStringLiteral("InpPeriod"));
    resize(360, 230);
    InputBox = new QGroupBox(QStringLiteral(" Период времени "), this);
    InputBox->setObjectName(QStringLiteral("InputBox"));
    InputBox->setGeometry(8, 4, 344, 174);
    DescLabel = new QLabel(InputBox);
    DescLabel->setObjectName(QStringLiteral("DescLabel"));
    DescLabel->setGeometry(10, 18, 324, kDescHeight);
    DescLabel->setWordWrap(true);
    DescLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lbValue1 = new QLabel(QStringLiteral("Дата начала периода"), InputBox);
    lbValue1->setGeometry(10, 88, 170, 20);
    geValue1 = new TGetEdit(InputBox);
    geValue1->setObjectName(QStringLiteral("geValue1"));
    geValue1->setGeometry(190, 86, 118, 22);
    SpinBtn1 = new TSpinButton(InputBox);
    SpinBtn1->setObjectName(QStringLiteral("SpinBtn1"));
    SpinBtn1->setGeometry(310, 86, 16, 22);
    lbValue2 = new QLabel(QStringLiteral("Дата окончания периода "), InputBox);
    lbValue2->setGeometry(10, 120, 170, 20);
    geValue2 = new TGetEdit(InputBox);
    geValue2->setObjectName(QStringLiteral("geValue2"));
    geValue2->setGeometry(190, 118, 118, 22);
    SpinBtn2 = new TSpinButton(InputBox);
    SpinBtn2->setObjectName(QStringLiteral("SpinBtn2"));
    SpinBtn2->setGeometry(310, 118, 16, 22);
    cbFlag = new QCheckBox(InputBox);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));
    cbFlag->setGeometry(10, 146, 316, 20);
    // Hidden means "no flag asked for": FormShow and RunPeriodQuestion both read this state.
    cbFlag->hide();
    lbValue1->setBuddy(geValue1);
    lbValue2->setBuddy(geValue2);

    // The two edits share their handlers, which tell them apart by the sender. Plain F7 and its
    // Shift variant also end in one method, told apart by info.Keys.
    for (TGetEdit* edit : {geValue1, geValue2}) {
        edit->SetType(gtDate);
        edit->SetHintF7(QStringLiteral("Выбор даты"));
        edit->OnValid = std::bind(&TInpPeriod::geValueValid, this, _1, _2);
        edit->SetOnF7(std::bind(&TInpPeriod::geValueF7, this, _1, _2));
        edit->F7Keys().Shift.SetHint(QStringLiteral("Очистить"));
        edit->F7Keys().Shift.SetEnabled(true);
        edit->SetOnF7Keys(std::bind(&TInpPeriod::geValueF7, this, _1, _2));
    }
    for (TSpinButton* spin : {SpinBtn1, SpinBtn2}) {
        connect(spin->Up, &QToolButton::clicked, this, [this, spin] { SpinBtnTopClick(spin); });
        connect(spin->Down, &QToolButton::clicked, this, [this, spin] { SpinBtnBottomClick(spin); });
    }

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setGeometry(0, 186, 360, 44);
    OkButton = new TGetButton(QStringLiteral("OK"), BottomPanel);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    OkButton->ModalResult = mrOk;
    OkButton->setGeometry(40, 8, 90, 28);
    CancelButton = new TGetButton(QStringLiteral("Отмена"), BottomPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->Cancel = true;
    CancelButton->ModalResult = mrCancel;
    CancelButton->setGeometry(135, 8, 90, 28);
    HelpButton = new TGetButton(QStringLiteral("Справка"), BottomPanel);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->setGeometry(230, 8, 90, 28);
    connect(HelpButton, &TGetButton::Clicked, this, &TInpPeriod::HelpButtonClick);
    OnValid = std::bind(&TInpPeriod::PeriodDialogValid, this, _1, _2);
    setTabOrder(geValue1, geValue2);
    setTabOrder(geValue2, cbFlag);
    setTabOrder(cbFlag, OkButton);
    setTabOrder(OkButton, CancelButton);
}

// An object that is neither of the two edits gets the strict answer, false.
bool TInpPeriod::MayBeEmpty(const QObject* edit) const
{
    if (edit == geValue1)
        return BeginMayBeEmpty;
    if (edit == geValue2)
        return EndMayBeEmpty;
    return false;
}

// An empty edit gives a null date, but the system's empty date comes through unchanged, so callers
// still need IsEmptyPeriodDate.
TNullDate TInpPeriod::BeginDate() const
{
    const TMValue& v = geValue1->Value();
    return v.IsEmpty() ? TNullDate() : v.AsDate();
}

TNullDate TInpPeriod::EndDate() const
{
    const TMValue& v = geValue2->Value();
    return v.IsEmpty() ? TNullDate() : v.AsDate();
}

void TInpPeriod::SetBeginDate(const TNullDate& date) { geValue1->SetValue(TMValue(date)); }
void TInpPeriod::SetEndDate(const TNullDate& date) { geValue2->SetValue(TMValue(date)); }

// A begin stepped past the end takes the end with it: 10 to 10 becomes 11 to 11. A later end
// cannot break the order, so there the begin is left alone. An empty date has nothing to step from
// and stays empty.
void TInpPeriod::SpinBtnTopClick(TSpinButton* spin)
{
    if (spin == SpinBtn1) {
        if (IsEmptyPeriodDate(BeginDate()))
            return;
        SetBeginDate(BeginDate() + 1);
        // An empty end counts as earlier than any date.
        if (IsEmptyPeriodDate(EndDate()) || EndDate() < BeginDate())
            SetEndDate(BeginDate());
    } else if (spin == SpinBtn2) {
        if (!IsEmptyPeriodDate(EndDate()))
            SetEndDate(EndDate() + 1);
    }
}

// The mirror of SpinBtnTopClick: an end stepped below the begin takes the begin with it, 11 to 11
// becoming 10 to 10. An empty begin stays empty here, whereas the other method fills an empty end.
void TInpPeriod::SpinBtnBottomClick(TSpinButton* spin)
{
    if (spin == SpinBtn1) {
        if (!IsEmptyPeriodDate(BeginDate()))
            SetBeginDate(BeginDate() - 1);
    } else if (spin == SpinBtn2) {
        if (IsEmptyPeriodDate(EndDate()))
            return;
        SetEndDate(EndDate() - 1);
        // An empty begin is never later.
        if (!IsEmptyPeriodDate(BeginDate()) && BeginDate() > EndDate())
            SetBeginDate(EndDate());
    }
}

// Checks the new value of one edit, taken from info, and may change the other edit. An empty value
// passes if that edit may be empty; otherwise a message is shown and the value is refused through
// info.Apply.
void TInpPeriod::geValueValid(QObject* sender, TValidInfo& info)
{
    const TNullDate date = info.Value.IsEmpty() ? TNullDate() : info.Value.AsDate();
    if (IsEmptyPeriodDate(date)) {
        if (MayBeEmpty(sender))
            return;
        ShowOwnedMessageBox(this, QStringLiteral("Какую-то дату ввести надо"), windowTitle(), MB_ICONINFORMATION);
        info.Apply = false;
        return;
    }
    if (sender == geValue1) {
        const TNullDate end = EndDate();
        // With the end on the 10th, a begin of the 15th moves the end to the 15th; equal dates are
        // left as they are. An empty end gets the new date unless it may stay empty.
        if ((IsEmptyPeriodDate(end) && !EndMayBeEmpty) || (!IsEmptyPeriodDate(end) && date > end))
            SetEndDate(date);
    } else if (sender == geValue2) {
        const TNullDate begin = BeginDate();
        if ((IsEmptyPeriodDate(begin) && !BeginMayBeEmpty) || (!IsEmptyPeriodDate(begin) && date < begin))
            SetBeginDate(date);
    }
}

// Keys 1 clears the date, Keys 0 opens the picker just below the edit, and other values do
// nothing. info.Apply is set when there is a new value to take over, so a cancelled picker leaves
// the edit as it was.
void TInpPeriod::geValueF7(QObject* sender, TF7Info& info)
{
    auto* edit = qobject_cast<TGetEdit*>(sender);
    if (info.Keys == 1) {
        info.Value.Clear(info.Value.GetType());
        info.Apply = true;
        return;
    }
    if (info.Keys != 0 || !edit)
        return;
    // The picker is a registered service; while none is registered, F7 has no effect.
    IDatePicker* picker = TService<IDatePicker>::Find();
    if (!picker)
        return;
    TNullDate date = info.Value.IsEmpty() ? TNullDate() : info.Value.AsDate();
    // Otherwise the system's empty date would reach the picker as if it were a real day.
    if (IsEmptyPeriodDate(date))
        date = TNullDate();
    if (picker->PickDate(this, edit->mapToGlobal(QPoint(0, edit->height())), date)) {
        info.Value = TMValue(date);
        info.Apply = true;
    }
}

// The check of the whole form, needed because the edits' own checks look at one new value at a
// time. The begin comes first, so if both dates are missing a single message names the begin.
void TInpPeriod::PeriodDialogValid(QObject*, TValidInfo& info)
{
    QString message;
    if (IsEmptyPeriodDate(BeginDate()) && !BeginMayBeEmpty)
        message = QStringLiteral("Не указана дата начала периода");
    else if (IsEmptyPeriodDate(EndDate()) && !EndMayBeEmpty)
        message = QStringLiteral("Не указана дата окончания периода");
    if (message.isEmpty())
        return;
    ShowOwnedMessageBox(this, message, windowTitle(), MB_ICONINFORMATION);
    info.Apply = false;
}

void TInpPeriod::HelpButtonClick() { ApplicationHelpContext(HelpContext); }

// Must run once per form, after the texts and the flag are set: it moves widgets relative to where
// they stand, so a second run would shift them again.
void TInpPeriod::FormShow()
{
    // With the help button gone, the two buttons left are centred anew.
    if (HelpContext == 0 || HelpFileName().isEmpty()) {
        HelpButton->hide();
        CentreDialogButtons(BottomPanel, OkButton, CancelButton);
    }
    // Collects the change in height of group box and window. With neither flag nor description it
    // is -20 - 65 = -85, which takes the window from 230 to 145 and the group box from 174 to 89.
    int lower = 0;
    if (cbFlag->isHidden())
        lower += kNoFlagShift;
    int d = 0;
    if (DescLabel->text().isEmpty()) {
        DescLabel->hide();
        d = kNoDescShift;
    } else {
        // A description 40 pixels high gives d = 40 - 57 = -17, so the rows move up by 17; a
        // taller one than 57 pushes them down. heightForWidth can return -1, hence the lower limit
        // of 0.
        const int height = DescLabel->heightForWidth(DescLabel->width());
        DescLabel->resize(DescLabel->width(), qMax(height, 0));
        d = DescLabel->height() - kDescHeight;
    }
    for (QWidget* w : {static_cast<QWidget*>(lbValue1), static_cast<QWidget*>(geValue1),
                       static_cast<QWidget*>(lbValue2), static_cast<QWidget*>(geValue2),
                       static_cast<QWidget*>(SpinBtn1), static_cast<QWidget*>(SpinBtn2),
                       static_cast<QWidget*>(cbFlag)})
        w->move(w->x(), w->y() + d);
    // The group box fills the dialog above the bottom panel.
    lower += d;
    InputBox->resize(InputBox->width(), InputBox->height() + lower);
    BottomPanel->move(BottomPanel->x(), BottomPanel->y() + lower);
    resize(width(), height() + lower);
    geValue1->setFocus(Qt::OtherFocusReason);
}

void TInpPeriod::showEvent(QShowEvent* event)
{
    TKGetForm::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The question is written to after OK; a cancel leaves it as it was passed in.
bool RunPeriodQuestion(TPeriodQuestion& question)
{
    try {
        auto form = std::make_unique<TInpPeriod>(QApplication::activeWindow());
        form->setWindowTitle(question.Caption);
        form->DescLabel->setText(question.Description);
        const QString group = question.GroupCaption.trimmed();
        // A blank group caption keeps the default title. Another one is trimmed and gets one space
        // on each side, like the default.
        form->InputBox->setTitle(group.isEmpty() ? QStringLiteral(" Период времени ") : u' ' + group + u' ');
        if (!question.OkCaption.isEmpty()) {
            form->OkButton->setText(question.OkCaption);
            if (question.OkCaption == QStringLiteral("Печать"))
                form->OkButton->setIcon(MakeGlyph(TGlyph::Print));
        }
        if (!question.FlagCaption.isEmpty()) {
            form->cbFlag->setText(question.FlagCaption);
            form->cbFlag->setChecked(question.Flag);
            form->cbFlag->show();
        }
        // Both kinds of empty date become null on the way in and again on the way out, so the
        // caller need test for null alone.
        form->SetBeginDate(IsEmptyPeriodDate(question.Begin) ? TNullDate() : question.Begin);
        form->SetEndDate(IsEmptyPeriodDate(question.End) ? TNullDate() : question.End);
        form->BeginMayBeEmpty = question.BeginMayBeEmpty;
        form->EndMayBeEmpty = question.EndMayBeEmpty;
        form->HelpContext = question.HelpContext;
        form->Loaded();
        if (ExecModal(*form) != mrOk)
            return false;
        const TNullDate begin = form->BeginDate();
        const TNullDate end = form->EndDate();
        question.Begin = IsEmptyPeriodDate(begin) ? TNullDate() : begin;
        question.End = IsEmptyPeriodDate(end) ? TNullDate() : end;
        // isHidden tells whether the box itself was hidden; isVisible would be false here for a
        // shown flag too, as the dialog has closed. Without a FlagCaption the flag comes back
        // false, even if it came in true.
        question.Flag = !form->cbFlag->isHidden() && form->cbFlag->isChecked();
        return true;
    } catch (const Exception& e) {
        // The form is already destroyed at this point, as its unique_ptr belongs to the try block.
        ShowExceptionMessage(&e);
        return false;
    }
}

namespace {

TFunctionHook<IPeriodRequest> g_periodRequest{RunPeriodQuestion};

}  // namespace

void RegisterPeriodRequest() { TService<IPeriodRequest>::Register(&g_periodRequest); }
void ReleasePeriodRequest() { TService<IPeriodRequest>::Unregister(&g_periodRequest); }
