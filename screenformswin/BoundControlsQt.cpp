/*
 * Binds the edit, button, check box, radio group and combo box of a screen form to places (TMesto)
 * of a TMasOb. Bind stores the control in the place and installs OnValid, through which a value
 * entered by the user is validated against the place. An accepted choice is announced to the
 * enclosing form as PlaceChangedMessage. In the other direction PlaceMessage receives the change
 * and refresh messages, and the control then shows the value its place holds. Buttons carry no
 * value of their own: a click runs the command set in their logic.
 */
#include "screenformswin/BoundControlsQt.h"

#include "common/FieldAccess.h"
#include "configbase/TblInfoBase.h"
#include "controls/LookupListBox.h"
#include "queries/AutoComplete.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "platform/db/DataSet.h"
#include "screenforms/PlaceActions.h"
#include "tableforms/FormLocks.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <optional>

// Walks up from the control's parent and takes the nearest widget that is also an IPlaceForm; the
// control itself is not tested. Without such a parent the TMasOb's owner form is used, so the
// result may be null.
IPlaceForm* PlaceFormOf(QWidget* control, TMasOb* masOb)
{
    for (QWidget* widget = control ? control->parentWidget() : nullptr; widget; widget = widget->parentWidget())
        if (auto* form = dynamic_cast<IPlaceForm*>(widget))
            return form;
    return masOb ? masOb->OwnerForm : nullptr;
}

namespace {
void SendPlaceChanged(QWidget* control, TMasOb* masOb, const QString& name)
{
    // The 1 is the flag that makes choice controls refresh when the message reaches them. Without
    // a form the change goes unannounced.
    if (IPlaceForm* form = PlaceFormOf(control, masOb))
        form->PerformMessage(PlaceChangedMessage, 1, name);
}

QObject* FormWindow(QWidget* control, TMasOb* masOb)
{
    // A cast across from the interface to the object behind it; null when there is no form or it
    // is no QObject.
    return dynamic_cast<QObject*>(PlaceFormOf(control, masOb));
}

// The place changed by a choice control: the form is told.
void Announce(QWidget* control, TMesto* place, TMasOb* masOb)
{
    if (place)
        SendPlaceChanged(control, masOb, place->FullName());
}

// PlaceChangedMessage with a flag refreshes, RefreshMessage answers the
// refresh; both shared by the choice controls.
bool ChoiceMessage(IMestoControl& control, quint32 message, qintptr wParam, qintptr& result)
{
    if (message == PlaceChangedMessage) {
        if (wParam != 0)
            control.RefreshFromPlace();
        // False even after a refresh, so that the message goes on to the other controls;
        // RefreshMessage is answered here and ends with true.
        return false;
    }
    if (message == RefreshMessage) {
        result = control.RefreshFromPlace();
        return true;
    }
    return false;
}
}  // namespace

// --- edit

TMasEdit::TMasEdit(TMesto* place, TMasOb* masOb, QWidget* parent)
    : TGetEdit(parent), Logic(*this, this, place, masOb), SuggestionsEnabled(SuggestSettings().On)
{
    Bind(place);
}

// The handlers look up Logic.Place when they run instead of capturing the argument, so they follow
// a later Bind and do nothing after Bind with null.
void TMasEdit::Bind(TMesto* place)
{
    Logic.Place = place;
    if (!place)
        return;
    place->Control = this;
    OnValid = [this](QObject*, TValidInfo& info) {
        if (Logic.Place && Logic.MasOb)
            ValidateMesto(Logic.Place->Valid.get(), info, *Logic.Place, *Logic.MasOb);
    };
    if (place->Spr)
        SetOnF7([this](QObject*, TF7Info& info) {
            // A handler set for an earlier place stays when the new one has no Spr, so it is
            // tested again here.
            if (Logic.Place && Logic.Place->Spr && Logic.MasOb)
                RunSprAction(*Logic.Place->Spr, info, *Logic.Place, *Logic.MasOb);
        });
}

void TMasEdit::RunShiftReferenceBook(QObject*, TF7Info& info)
{
    if (Logic.Place && Logic.Place->ShiftSpr && Logic.MasOb)
        RunSprAction(*Logic.Place->ShiftSpr, info, *Logic.Place, *Logic.MasOb);
}

// Builds the list on the first call that needs it and afterwards only passes it the current text.
// SuggestionsEnabled turns false for good when the field allows no suggestions, which spares the
// lookup on later keystrokes.
void TMasEdit::UpdateSuggestions()
{
    if (!Logic.Place || !SuggestionsEnabled)
        return;
    if (!m_list) {
        // Null unless the data set is a TXTable; info and field then stay null as well, and
        // CanAutoComplete is asked about a null field.
        auto* table = dynamic_cast<TXTable*>(Logic.MasOb ? Logic.MasOb->GetDataSet() : nullptr);
        const TTblInfoBase* info = table ? table->GetTblInfo() : nullptr;
        const TTblField* field = info ? info->FindField(Logic.Place->Name.FieldName) : nullptr;
        // A field without suggestions is not asked again.
        SuggestionsEnabled = CanAutoComplete(field);
        if (!SuggestionsEnabled)
            return;
        m_list = new TLookupListBox(this);
        m_list->hide();
        m_list->OnChoose = [this](TLookupListBox*) { SuggestionChosen(); };
        SuggestionsEnabled = m_list->SetLookup(table, field);
    }
    m_list->SetText(text());
}

void TMasEdit::SuggestionChosen()
{
    QListWidgetItem* chosen = m_list ? m_list->currentItem() : nullptr;
    if (!chosen)
        return;
    SetEditMode(true);
    {
        // Keeps the edit's signals from firing for text that comes from the list and not from
        // typing.
        const QSignalBlocker quiet(this);
        setText(chosen->text());
    }
    SetEditMode(false);
    // Focus moves on only if the edit really left edit mode; otherwise the user stays on this
    // field.
    if (!InEditMode())
        focusNextChild();
}

bool TMasEdit::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad modifier is not in the mask, so Enter on the keypad counts as plain too, while
    // Ctrl+Enter goes to the base class.
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_list && m_list->Dropped() && plain && (enter || key == Qt::Key_Escape)) {
        // Enter closes the list with true, Escape with false. Returning here keeps the key from
        // also acting on the edit.
        m_list->CloseUp(enter);
        return true;
    }
    return TGetEdit::KeyDown(key, modifiers);
}

bool TMasEdit::KeyPress(QChar c)
{
    const bool leftOver = TGetEdit::KeyPress(c);
    // The list is refreshed on key release, when the edit has already taken the character.
    if (leftOver)
        m_refreshOnKeyUp = true;
    return leftOver;
}

void TMasEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Each key press starts afresh: Delete sets the flag here, and KeyPress may still set it for a
    // character during the same press.
    m_refreshOnKeyUp = key == Qt::Key_Delete;
    if (m_list && m_list->Dropped() &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // The focus stays in the edit, so navigation keys are passed to the open list as a copy.
        // The original is accepted so that it does not travel on to the parent.
        QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
        QApplication::sendEvent(m_list, &copy);
        event->accept();
        return;
    }
    const bool paste = event->matches(QKeySequence::Paste);
    TGetEdit::keyPressEvent(event);
    // A paste changes the text within the base handler, so the list can be refreshed at once
    // without waiting for the release.
    if (paste)
        UpdateSuggestions();
}

void TMasEdit::keyReleaseEvent(QKeyEvent* event)
{
    TGetEdit::keyReleaseEvent(event);
    if (m_refreshOnKeyUp)
        UpdateSuggestions();
}

void TMasEdit::focusOutEvent(QFocusEvent* event)
{
    // When the list itself has become the active window the focus went there, and closing it would
    // take away the item being picked.
    if (m_list && QApplication::activeWindow() != m_list)
        m_list->CloseUp(false);
    TGetEdit::focusOutEvent(event);
}

void TMasEdit::SetHintText(const QString& hint)
{
    setToolTip(hint);
}

void TMasEdit::ShowError(const std::exception& error)
{
    ShowExceptionMessage(this, &error);
}

void TMasEdit::Notify(const QString& name)
{
    SendPlaceChanged(this, Logic.MasOb, name);
}

bool TMasEdit::SetEditText(const QString& text)
{
    // The text comes from the program, so the edit's signals are held back while it is set.
    const QSignalBlocker blocker(this);
    setText(text);
    return true;
}

QRect TMasEdit::ScreenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

bool TMasEdit::PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result)
{
    if (message == PlaceChangedMessage) {
        Logic.PlaceChanged(wParam != 0, name);
        // The change message is passed on to others; only the refresh is answered here.
        return false;
    }
    if (message == RefreshMessage) {
        result = RefreshFromPlace();
        return true;
    }
    return false;
}

// --- button

TMasButton::TMasButton(TMesto* place, TMasOb* masOb, const QString& caption, QWidget* parent)
    : TGetButton(caption, parent), Logic(*this, place, masOb)
{
    connect(this, &TGetButton::Clicked, this, &TMasButton::Click);
}

void TMasButton::ShowError(const std::exception& error)
{
    ShowExceptionMessage(this, &error);
}

void TMasButton::NotifyPlaceChanged(const QString& fullName)
{
    SendPlaceChanged(this, Logic.MasOb, fullName);
}

// Buttons react to place changes only and leave RefreshMessage unanswered.
bool TMasButton::PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr&)
{
    if (message != PlaceChangedMessage)
        return false;
    Logic.PlaceChanged(wParam != 0, name);
    // The save button lets the message go on.
    return Logic.ButtonCommand != bcSave;
}

void TMasButton::Click()
{
    TMasOb* masOb = Logic.MasOb;
    IPlaceForm* form = PlaceFormOf(this, masOb);
    QObject* window = FormWindow(this, masOb);
    // This runs as a slot, and an exception must not pass through Qt's event loop; errors from all
    // commands, including RunValidation's own, are shown here.
    try {
        switch (Logic.ButtonCommand) {
        case bcCancel:
            if (masOb && masOb->DataSet)
                masOb->DataSet->Cancel();
            break;
        case bcSave:
            // The operation is checked before the form, so a closed operation stops the save in
            // either case.
            if (!IsOperationClosed(window, QStringLiteral("эта операция закрыта")) && form)
                form->SaveData();
            break;
        case bcValidate:
            RunValidation();
            break;
        case bcPrint:
            if (!IsOperationClosed(window, QStringLiteral("печать форм закрыта")) && form)
                form->PrintDocument();
            break;
        case bcProcedure:
            RunProcedure();
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        ShowExceptionMessage(this, &error);
    }
}

void TMasButton::RunValidation()
{
    TMasOb* masOb = Logic.MasOb;
    TMesto* place = Logic.Place;
    bool keepDisabled = false;
    {
        TControlDisabler disabler(this);
        // An optional, so that the lock can be given up before the end of the block.
        std::optional<TLockForm> lock;
        lock.emplace(FormWindow(this, masOb), true, false);
        if (!lock->Acquired())
            return;
        TValidInfo info;
        if (!place || !place->Valid || !masOb)
            throw Exception(QStringLiteral("Эта операция в данном модуле не предусмотрена"));
        ValidateMesto(place->Valid.get(), info, *place, *masOb);
        if (info.Apply) {
            // With EditOpen 6 the lock is released before the controls are notified, so they do
            // not run under it. The form hears of the change afterwards in both cases.
            if (info.EditOpen == 6) {
                lock.reset();
                masOb->NotifyControls(place);
            }
            SendPlaceChanged(this, masOb, place->FullName());
        }
        keepDisabled = info.EditOpen == 7;
    }
    // Done after the block, so that the end of the disabler cannot undo it.
    if (keepDisabled)
        setEnabled(false);
}

void TMasButton::RunProcedure()
{
    if (Logic.CommandText.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не задано имя бизнес-процедуры..."), QString(), 0);
        return;
    }
    TMasOb* masOb = Logic.MasOb;
    if (!masOb)
        return;
    QString result;
    {
        TControlDisabler disabler(this);
        TLockForm lock(FormWindow(this, masOb), true, false);
        if (!lock.Acquired())
            return;
        m_running = true;
        // Clears the flag on an exception as well. It is declared last and so destroyed first,
        // before the lock and the disabler end.
        struct TReset {
            bool& flag;
            ~TReset() { flag = false; }
        } reset{m_running};
        result = TService<IBPActionRunner>::Get().RunButtonProcedure(Logic.CommandText, *masOb);
    }
    IPlaceForm* form = PlaceFormOf(this, masOb);
    if (!form)
        return;
    // The comparison ignores case, so "OK" sends commands 4 and 5 and "cancel" sends 7 and 5, in
    // that order. Other results, an empty one included, send nothing.
    if (result.compare(QLatin1String("Ok"), Qt::CaseInsensitive) == 0) {
        form->PerformMessage(DialogCommandMessage, 4, QString());
        form->PerformMessage(DialogCommandMessage, 5, QString());
    } else if (result.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0) {
        form->PerformMessage(DialogCommandMessage, 7, QString());
        form->PerformMessage(DialogCommandMessage, 5, QString());
    }
}

// --- check box

TMasCheckBox::TMasCheckBox(TMesto* place, TMasOb* masOb, const QString& caption, QWidget* parent)
    : TGetCheckBox(caption, parent), Place(place), MasOb(masOb)
{
    Bind(place);
}

void TMasCheckBox::Bind(TMesto* place)
{
    Place = place;
    if (!place)
        return;
    place->Control = this;
    OnValid = [this](QObject*, TValidInfo& info) {
        if (!Place || !MasOb)
            return;
        bool state = info.Value.AsBool();
        info.Apply = ValidateCheck(state, CheckedValue, UncheckedValue, *Place, *MasOb);
        // Written back on refusal too, so the box gets a definite state in either case.
        info.Value = TMValue(state);
        if (info.Apply) {
            LastValue = Place->Value;
            Announce(this, Place, MasOb);
        }
    };
}

void TMasCheckBox::SetItemValues(const QString& binding)
{
    // The binding text is parsed by the type of the place's current value, so a place must be
    // bound first; without one the values stay as they were.
    if (Place)
        ParseCheckValues(binding, Place->Value.GetType(), CheckedValue, UncheckedValue);
}

void TMasCheckBox::SetValue(const TMValue& value)
{
    // A value of an unsuitable type leaves the box as it is. One that passes but differs from
    // CheckedValue shows as unchecked.
    if (Place && !CheckChoiceType(value, *Place))
        return;
    LastValue = value;
    SetState(value == CheckedValue);
}

// Returns 1 when the place's value differed from what the box stood for. With CheckedValue 1 and
// UncheckedValue 0, a checked box over a place holding 0 is unchecked, LastValue becomes 0 and the
// result is 1. A place holding 5 also gives 1, though the box ends unchecked.
qintptr TMasCheckBox::RefreshFromPlace()
{
    if (!Place)
        return 0;
    if (Place->Value == (Checked() ? CheckedValue : UncheckedValue))
        return 0;
    SetState(Place->Value == CheckedValue);
    LastValue = Checked() ? CheckedValue : UncheckedValue;
    return 1;
}

void TMasCheckBox::NotifyPlaceChanged(const QString& fullName)
{
    SendPlaceChanged(this, MasOb, fullName);
}

bool TMasCheckBox::PlaceMessage(quint32 message, qintptr wParam, const QString&, qintptr& result)
{
    return ChoiceMessage(*this, message, wParam, result);
}

// --- radio group

TMasRadioGroup::TMasRadioGroup(TMesto* place, TMasOb* masOb, const QString& caption, QWidget* parent)
    : TGetRadioGroup(caption, parent), Binding(place, masOb)
{
    Bind(place);
}

void TMasRadioGroup::Bind(TMesto* place)
{
    Binding.Place = place;
    if (!place)
        return;
    place->Control = this;
    // The radio group works with positions: info.Value arrives as the index picked and leaves as
    // the index ValidateChoice settled on.
    OnValid = [this](QObject*, TValidInfo& info) {
        TChoiceBinding& b = Binding;
        if (!b.MasOb)
            return;
        int chosen = -1;
        info.Apply = ValidateChoice(b.Values, info.Value.AsInteger(), *b.Place, *b.MasOb, chosen);
        info.Value = TMValue(chosen);
        if (info.Apply) {
            b.LastValue = b.Place->Value;
            Announce(this, b.Place, b.MasOb);
        }
    };
}

void TMasRadioGroup::AddItem(const QString& caption, const TMValue& value)
{
    QStringList items = Items();
    items << caption;
    SetItems(items);
    // Captions and values are matched by position, so each caption needs its value added in the
    // same call.
    Binding.Values.Add(value);
}

void TMasRadioGroup::ClearItems()
{
    Binding.Values.Clear();
    SetItems({});
}

void TMasRadioGroup::SetValue(const TMValue& value)
{
    // Only a value the binding accepts leads to a refresh.
    if (Binding.SetValue(value))
        RefreshFromPlace();
}

qintptr TMasRadioGroup::RefreshFromPlace()
{
    return Binding.Refresh(ItemIndex(), [this](int index) { SetItemIndex(index); }) ? 1 : 0;
}

void TMasRadioGroup::NotifyPlaceChanged(const QString& fullName)
{
    SendPlaceChanged(this, Binding.MasOb, fullName);
}

bool TMasRadioGroup::PlaceMessage(quint32 message, qintptr wParam, const QString&, qintptr& result)
{
    return ChoiceMessage(*this, message, wParam, result);
}

// --- combo box

TMasComboBox::TMasComboBox(TMesto* place, TMasOb* masOb, QWidget* parent)
    : TGetComboBox(parent), Binding(place, masOb)
{
    // The user can only pick from the list until SetSimpleStyle changes this.
    setEditable(false);
    Bind(place);
}

void TMasComboBox::SetSimpleStyle(bool simple)
{
    setEditable(simple);
    // There is a line edit only in the editable state. It is made read-only, so the simple style
    // still allows no typing.
    if (QLineEdit* edit = lineEdit())
        edit->setReadOnly(true);
}

void TMasComboBox::Bind(TMesto* place)
{
    Binding.Place = place;
    if (!place)
        return;
    place->Control = this;
    OnValid = [this](QObject*, TValidInfo& info) {
        TChoiceBinding& b = Binding;
        if (!b.MasOb)
            return;
        // Unlike the radio group, the combo box passes its value as text, which must be turned
        // into a position. With equal captions the first one is found.
        const int picked = findText(info.Value.AsString(), Qt::MatchExactly);
        if (picked < 0) {
            info.Apply = false;
            ShowMessageBox(QStringLiteral("Введенное значение должно соответствовать значению из списка!"), QString(),
                           0);
            return;
        }
        int chosen = -1;
        info.Apply = ValidateChoice(b.Values, picked, *b.Place, *b.MasOb, chosen);
        // With no position chosen the text stays as entered.
        if (chosen >= 0)
            info.Value = TMValue(itemText(chosen));
        if (info.Apply) {
            b.LastValue = b.Place->Value;
            Announce(this, b.Place, b.MasOb);
        }
    };
}

void TMasComboBox::AddItem(const QString& caption, const TMValue& value)
{
    // The first item added to an empty combo box becomes current and would signal a change nobody
    // made.
    const QSignalBlocker blocker(this);
    addItem(caption);
    Binding.Values.Add(value);
}

void TMasComboBox::ClearItems()
{
    const QSignalBlocker blocker(this);
    Binding.Values.Clear();
    clear();
}

void TMasComboBox::SetValue(const TMValue& value)
{
    if (Binding.SetValue(value))
        RefreshFromPlace();
}

qintptr TMasComboBox::RefreshFromPlace()
{
    // The quiet setter is used so that showing the place's value is not taken for a choice by the
    // user.
    return Binding.Refresh(ItemIndex(), [this](int index) { SetItemIndexQuiet(index); }) ? 1 : 0;
}

void TMasComboBox::NotifyPlaceChanged(const QString& fullName)
{
    SendPlaceChanged(this, Binding.MasOb, fullName);
}

bool TMasComboBox::PlaceMessage(quint32 message, qintptr wParam, const QString&, qintptr& result)
{
    return ChoiceMessage(*this, message, wParam, result);
}
