/*
 * Shows a modal dialog that asks for one typed value and, in search mode, a second one to look
 * for. AskValue goes through AskValueEx, which builds the form, sets up the edits from the kind
 * and the wording of the labels, fills them, runs the form and copies the values back only after
 * OK. Marks inside those texts switch on the month and quarter handling, so a prompt steers
 * behaviour as well as layout. The F7 handlers change the value through pickers found as services,
 * and the layout is fitted to the description at the first showing.
 */
#include "controls/InpAll.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "commonwin/AskChoice.h"
#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"
#include "configbase/TblInfoBase.h"
#include "controls/DialogButtons.h"
#include "controls/GetButton.h"
#include "controls/InputPickers.h"
#include "controls/PeriodCodes.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>

namespace {

// SetupKind and the validators search the prompt texts for these marks, so rewording a prompt can
// switch the period pickers or the empty-value rule on or off.
const QString kMonthMark = QStringLiteral("ггггмм");
const QString kQuarterMark = QStringLiteral("ггггк");
const QString kOrEmpty = QStringLiteral("или пусто");

// Design pixels are meant for 96 dpi: 25 stays 25 there and becomes 31 at 120 dpi (31.25 rounded).
// A widget without a screen counts as 96 dpi.
int Scaled(const QWidget* w, int px)
{
    const qreal dpi = w->screen() ? w->screen()->logicalDotsPerInch() : 96.0;
    return qRound(px * dpi / 96.0);
}

// "kfg_ot_p": which picker the month field offers first; 1 when unknown.
int DefaultPeriodChoice()
{
    int value = 1;
    try {
        if (!ReadConfigInteger(QStringLiteral("kfg_ot_p"), value))
            value = 1;
    } catch (const Exception&) {
        value = 1;
    }
    return value;
}

// An empty message stands for a good value, and Apply is then left as it came. Otherwise the user
// sees the message and Apply = false refuses the entry.
bool RefuseWith(TValidInfo& info, const QString& message)
{
    if (message.isEmpty())
        return true;
    ShowMessageBox(message, QStringLiteral("Ошибка"), MB_ICONEXCLAMATION);
    info.Apply = false;
    return false;
}

}  // namespace

// Both rows are built in either mode, so geFilter exists even without a search. The filter row
// stands 30 pixels above the value row (84 and 114), and FormShow uses that distance to close the
// gap when the filter is hidden.
TInpAll::TInpAll(QWidget* parent) : TKGetForm(parent)
{
    setObjectName(QStringLiteral("InpAll"));
    resize(400, 206);
    InputBox = new QGroupBox(this);
    InputBox->setGeometry(8, 4, 384, 152);
    DescLabel = new QLabel(InputBox);
    DescLabel->setGeometry(10, 18, 364, 57);
    // With word wrap the label's height depends on its width, which FormShow relies on to make
    // room for a long description.
    DescLabel->setWordWrap(true);
    DescLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbFilter = new QLabel(QStringLiteral("Найти значение"), InputBox);
    lbFilter->setGeometry(10, 86, 170, 20);
    geFilter = new TGetEdit(InputBox);
    geFilter->setGeometry(190, 84, 180, 22);
    lbValue = new QLabel(QStringLiteral("Значение параметра"), InputBox);
    lbValue->setGeometry(10, 116, 170, 20);
    geValue = new TGetEdit(InputBox);
    geValue->setGeometry(190, 114, 180, 22);
    lbValue->setBuddy(geValue);
    lbFilter->setBuddy(geFilter);
    BottomPanel = new QWidget(this);
    BottomPanel->setGeometry(0, 162, 400, 44);
    OkButton = new TGetButton(QStringLiteral("OK"), BottomPanel);
    OkButton->setDefault(true);
    OkButton->ModalResult = mrOk;
    OkButton->setGeometry(60, 8, 90, 28);
    CancelButton = new TGetButton(QStringLiteral("Отмена"), BottomPanel);
    CancelButton->Cancel = true;
    CancelButton->ModalResult = mrCancel;
    CancelButton->setGeometry(155, 8, 90, 28);
    HelpButton = new TGetButton(QStringLiteral("Справка"), BottomPanel);
    HelpButton->setGeometry(250, 8, 90, 28);
    connect(HelpButton, &TGetButton::Clicked, this, &TInpAll::HelpButtonClick);
    setTabOrder(geFilter, geValue);
    setTabOrder(geValue, OkButton);
    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, HelpButton);
}

// Reads the labels as they stand on the form, not the caller's arguments, so it is meaningful only
// after AskValueEx has set them. The group caption is not looked at.
bool TInpAll::QuartersAllowed() const
{
    return lbValue->text().contains(kQuarterMark) || DescLabel->text().contains(kQuarterMark);
}

// Works from the edit's present geometry, so a second call on the same edit could shrink or shift
// it again. F7 handlers are added only where none is set, which lets a field lookup attached
// earlier win. Search must be set beforehand, as kind 2 depends on it.
void TInpAll::SetupKind(TGetEdit* edit, int kind, const QString& valueLabel, const QString& description,
                        const QString& groupCaption, bool filterRow)
{
    using namespace std::placeholders;
    QRect g = edit->geometry();
    switch (kind) {
    case 0:
        edit->SetType(gtInt);
        // Halved first, then shifted by the new width if the label holds a tab: x 190, width 180
        // becomes x 280, width 90.
        g.setWidth(g.width() / 2);
        if (valueLabel.contains(u'\t'))
            g.translate(g.width(), 0);
        break;
    case 1:
        edit->SetType(gtNum);
        edit->SetEditMask(QStringLiteral("0.00"));
        if (valueLabel.contains(u'\t')) {
            g.setWidth(g.width() / 2);
            g.translate(g.width(), 0);
        }
        break;
    case 2:
        // The month mark is tried first, so a prompt with both marks gets the month handlers;
        // these accept quarters too when QuartersAllowed finds the quarter mark.
        if (valueLabel.contains(kMonthMark) || description.contains(kMonthMark) ||
            groupCaption.contains(kMonthMark)) {
            if (!edit->OnF7())
                edit->SetOnF7(std::bind(&TInpAll::geMonthF7, this, _1, _2));
            // Set even where a field lookup holds F7: the lookup replaces only the picker, not the
            // period check.
            edit->OnValid = std::bind(&TInpAll::geMonthValid, this, _1, _2);
            g.translate(Scaled(this, 25), 0);
            g.setWidth(Scaled(this, 75));
        } else if (valueLabel.contains(kQuarterMark) || description.contains(kQuarterMark)) {
            if (!edit->OnF7())
                edit->SetOnF7(std::bind(&TInpAll::geQuartF7, this, _1, _2));
            edit->OnValid = std::bind(&TInpAll::geQuartValid, this, _1, _2);
            g.translate(Scaled(this, 25), 0);
            g.setWidth(Scaled(this, 60));
        } else if (!filterRow && valueLabel.isEmpty() && !Search) {
            // Without a label the edit takes the label's place as well: x 190, width 180 becomes x
            // 10, width 360. The shift comes before the doubling because it needs the old width.
            lbValue->hide();
            g.translate(-g.width(), 0);
            g.setWidth(g.width() * 2);
        }
        break;
    case 3:
        edit->SetType(gtDate);
        g.setWidth(g.width() * 2 / 3);
        // F7 opens the calendar unless a lookup already holds it. Only a label that permits an
        // empty value enables the Shift variant, which geValueF7 answers by clearing.
        if (!edit->OnF7() && !edit->OnF7Keys()) {
            edit->SetOnF7(std::bind(&TInpAll::geValueF7, this, _1, _2));
            edit->SetHintF7(QStringLiteral("Подбор даты"));
            if (valueLabel.contains(kOrEmpty)) {
                edit->F7Keys().Shift.SetHint(QStringLiteral("Очистить"));
                edit->F7Keys().Shift.SetEnabled(true);
                edit->SetOnF7Keys(std::bind(&TInpAll::geValueF7, this, _1, _2));
            }
        }
        break;
    case 4:
        edit->SetType(gtBool);
        g.setWidth(g.width() / 3);
        break;
    default:
        break;
    }
    edit->setGeometry(g);
}

// Keys tells the F7 variants apart: 1 clears the value but keeps its type, 0 opens the calendar,
// and others are ignored. Apply is raised only for a clear or a picked date, so a cancelled
// calendar changes nothing.
void TInpAll::geValueF7(QObject* sender, TF7Info& info)
{
    auto* edit = qobject_cast<TGetEdit*>(sender);
    if (info.Keys == 1) {
        info.Value.Clear(info.Value.GetType());
        info.Apply = true;
        return;
    }
    if (info.Keys != 0)
        return;
    IDatePicker* picker = TService<IDatePicker>::Find();
    if (!picker || !edit)
        return;
    TNullDate date = info.Value.IsEmpty() ? TNullDate() : info.Value.AsDate();
    const QPoint at = edit->mapToGlobal(QPoint(0, edit->height()));
    if (picker->PickDate(this, at, date)) {
        info.Value = TMValue(date);
        info.Apply = true;
    }
}

// Hands the edit's value to the lookup as text and converts the chosen text back to the edit's
// type. Without a lookup service, a field or a TGetEdit as sender it does nothing.
void TInpAll::geFieldF7(QObject* sender, TF7Info& info)
{
    auto* edit = qobject_cast<TGetEdit*>(sender);
    IFieldValueChoice* choice = TService<IFieldValueChoice>::Find();
    if (!choice || !Field || !edit)
        return;
    const int type = edit->Type();
    QString text;
    switch (type) {
    // Fifteen significant digits are what a double holds reliably, so 0.1 reaches the lookup as
    // 0.1, without a tail of binary noise.
    case vtNumber: text = QString::number(info.Value.AsFloat(), 'g', 15); break;
    case vtDate: text = NullDateToDisplayText(info.Value.AsDate()); break;
    case vtInteger: text = QString::number(info.Value.AsInteger()); break;
    default: text = info.Value.AsString(); break;
    }
    try {
        if (!choice->LookupFieldValue(this, *Field, text))
            return;
        info.Apply = true;
        switch (type) {
        case vtNumber: info.Value = TMValue(TextToFloat(text)); break;
        case vtDate: info.Value = TMValue(TextToNullDate(text)); break;
        case vtInteger: {
            bool digits = !text.isEmpty();
            for (QChar c : text)
                digits = digits && c.isDigit();
            info.Value = TMValue(digits ? text.toInt() : 0);
            break;
        }
        default: info.Value = TMValue(text); break;
        }
    } catch (const Exception& e) {
        // Apply was raised before the conversion, so a failed one must lower it again. The error
        // is shown here and does not travel on through the edit that raised the event.
        info.Apply = false;
        ShowExceptionMessage(this, &e);
    }
}

void TInpAll::geMonthF7(QObject* sender, TF7Info& info)
{
    if (QuartersAllowed()) {
        const int choice = AskChoice(windowTitle(), QString(), QStringLiteral("месяц\nквартал"),
                                     DefaultPeriodChoice(), 0, QStringLiteral("Что будем выбирать?"));
        // The answer is an index into the two lines offered: 0 goes on to the month picker, 1
        // hands the event to geQuartF7, and a negative one leaves the value alone.
        if (choice < 0)
            return;
        if (choice == 1) {
            geQuartF7(sender, info);
            return;
        }
    }
    IPeriodPicker* picker = TService<IPeriodPicker>::Find();
    if (!picker)
        return;
    QString month = info.Value.AsString();
    if (picker->PickMonth(this, month)) {
        info.Value = TMValue(month);
        info.Apply = true;
    }
}

// The picker works on a quarter's first month, such as 202404 for the second quarter of 2024, so
// the edit's text is converted on the way in and back on the way out.
void TInpAll::geQuartF7(QObject*, TF7Info& info)
{
    IPeriodPicker* picker = TService<IPeriodPicker>::Find();
    if (!picker)
        return;
    QString month = QuarterFirstMonth(info.Value.AsString());
    if (picker->PickQuarter(this, month)) {
        info.Value = TMValue(MonthQuarter(month));
        info.Apply = true;
    }
}

// An empty month is accepted as soon as the value label, the description or the group caption
// carries the "or empty" mark. The texts are read at check time, so changing them on the open form
// changes the rule.
void TInpAll::geMonthValid(QObject*, TValidInfo& info)
{
    const bool required = !lbValue->text().contains(kOrEmpty) && !DescLabel->text().contains(kOrEmpty) &&
                          !InputBox->title().contains(kOrEmpty);
    RefuseWith(info, CheckMonthField(info.Value.AsString(), required, QuartersAllowed()));
}

// The group caption has no say here, just as it has none when SetupKind chooses the quarter
// handlers.
void TInpAll::geQuartValid(QObject*, TValidInfo& info)
{
    const bool required = !lbValue->text().contains(kOrEmpty) && !DescLabel->text().contains(kOrEmpty);
    RefuseWith(info, CheckQuarterField(info.Value.AsString(), required));
}

void TInpAll::HelpButtonClick()
{
    ApplicationHelpContext(HelpContext);
}

void TInpAll::showEvent(QShowEvent* event)
{
    TKGetForm::showEvent(event);
    // FormShow moves the controls relative to where they stand, so running it at a later showing
    // would shift them again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TInpAll::FormShow()
{
    // Decided at showing time because HelpContext is set after construction. When the Help button
    // goes, the other two are centred anew.
    if (HelpContext == 0 || HelpFileName().isEmpty()) {
        HelpButton->hide();
        CentreDialogButtons(BottomPanel, OkButton, CancelButton);
    }
    DescLabel->adjustSize();
    // The width is pinned before measuring, since a wrapped height holds only for the width it was
    // computed for.
    DescLabel->setFixedWidth(InputBox->width() - 20);
    DescLabel->setMinimumHeight(0);
    const int descHeight = DescLabel->heightForWidth(DescLabel->width());
    DescLabel->resize(DescLabel->width(), qMax(descHeight, 0));
    // d is the shift of everything below the description, and may be negative. At 96 dpi a 19
    // pixel text without a search gives 19 - 57 - 30 = -68: the value row goes from y 114 to 46
    // and the form's height from 206 to 138.
    int d = DescLabel->height() - Scaled(this, 57);
    if (!Search)
        d -= geValue->y() - geFilter->y();
    auto moveDown = [d](QWidget* w) { w->move(w->x(), w->y() + d); };
    if (Search) {
        for (QWidget* w : {static_cast<QWidget*>(lbFilter), static_cast<QWidget*>(geFilter),
                           static_cast<QWidget*>(lbValue), static_cast<QWidget*>(geValue)})
            moveDown(w);
    } else {
        moveDown(lbValue);
        moveDown(geValue);
        lbFilter->hide();
        geFilter->hide();
    }
    // The box, the button panel and the form take the same d, which keeps the margins between
    // them.
    InputBox->resize(InputBox->width(), InputBox->height() + d);
    BottomPanel->move(BottomPanel->x(), BottomPanel->y() + d);
    resize(width(), height() + d);
    geValue->setFocus(Qt::OtherFocusReason);
}

// Returns the dialog's result; unless that is mrOk, value and secondValue stay as passed in. An
// exception, such as EFormRefused from Loaded, passes to the caller while unique_ptr frees the
// form.
int AskValueEx(const QString& caption, const QString& description, TMValue& value, bool password, bool search,
               const TTblField* field, const QString& valueLabel, const QString& okCaption,
               const QString& groupCaption, int helpContext, int kind, TMValue& secondValue)
{
    using namespace std::placeholders;
    auto form = std::make_unique<TInpAll>(QApplication::activeWindow());
    form->Search = search;
    form->setWindowTitle(caption);
    form->DescLabel->setText(description);
    // The lookup is attached before SetupKind runs, because SetupKind adds its own pickers only
    // where F7 is still free.
    if (field) {
        IFieldValueChoice* choice = TService<IFieldValueChoice>::Find();
        if (choice && choice->HasChoice(*field)) {
            form->Field = field;
            form->geValue->SetOnF7(std::bind(&TInpAll::geFieldF7, form.get(), _1, _2));
            if (search)
                form->geFilter->SetOnF7(std::bind(&TInpAll::geFieldF7, form.get(), _1, _2));
        }
    }
    form->SetupKind(form->geValue, kind, valueLabel, description, groupCaption, false);
    // A value of no type leaves the edit the type of its kind.
    if (value.GetType() != vtUnknown)
        form->geValue->SetValue(value);
    form->HelpContext = helpContext;
    if (search) {
        // SetupKind sets no type for kind 2, so the filter first takes the type the value edit has
        // ended up with.
        form->geFilter->SetType(form->geValue->Type());
        form->SetupKind(form->geFilter, kind, valueLabel, description, groupCaption, true);
        if (secondValue.GetType() != vtUnknown)
            form->geFilter->SetValue(secondValue);
    }
    if (!groupCaption.isEmpty())
        form->InputBox->setTitle(groupCaption);
    // SetupKind has already read the tab as a layout sign; on screen it becomes a space.
    if (!valueLabel.isEmpty())
        form->lbValue->setText(QString(valueLabel).replace(u'\t', u' '));
    if (!okCaption.isEmpty()) {
        form->OkButton->setText(okCaption);
        if (okCaption == QStringLiteral("Печать"))
            form->OkButton->setIcon(MakeGlyph(TGlyph::Print));
    }
    if (password)
        form->geValue->SetPasswordChar(u'*');
    // Comes after all the filling in, so that OnWhen and the fields' initialisation meet the
    // finished contents, and the hook below sees the form as the user will.
    form->Loaded();
    if (IInpAllHook* hook = TService<IInpAllHook>::Find())
        hook->Call(form.get());
    const int result = form->exec();
    if (result == mrOk) {
        // The edits outlive exec and can still be read. secondValue is overwritten even without a
        // search, from the hidden filter.
        value = form->geValue->Value();
        secondValue = form->geFilter->Value();
    }
    form.reset();
    // Lets pending events run once the form is gone, so that windows it covered can repaint before
    // the caller goes on.
    QApplication::processEvents();
    return result;
}

// The single-value variant: search is off, and the second value lands in a local that is dropped.
int AskValue(const QString& caption, const QString& description, TMValue& value, bool password,
             const TTblField* field, const QString& valueLabel, const QString& okCaption,
             const QString& groupCaption, int helpContext, int kind)
{
    TMValue second;
    return AskValueEx(caption, description, value, password, false, field, valueLabel, okCaption, groupCaption,
                      helpContext, kind, second);
}
