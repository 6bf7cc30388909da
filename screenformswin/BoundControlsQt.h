#pragma once
// The bound controls of screen forms: edit, button, check box, radio group
// and combo box over a place of the array of common places. They answer the
// form messages through IPlaceMessageTarget and tell their form of every
// change they make.
#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetComboBox.h"
#include "controls/GetEdit.h"
#include "controls/GetRadioGroup.h"
#include "screenforms/BoundControls.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"

class IPlaceForm;
class TLookupListBox;

// A control that takes the form messages; true when it answered.
class IPlaceMessageTarget {
public:
    virtual ~IPlaceMessageTarget() = default;
    virtual bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) = 0;
};

// The form a bound control sits on: the nearest parent that is one, else
// the array's form.
IPlaceForm* PlaceFormOf(QWidget* control, TMasOb* masOb);

class TMasEdit : public TGetEdit,
                 public IMasEditView,
                 public IMestoControl,
                 public IMasEditControl,
                 public IPlaceMessageTarget {
    Q_OBJECT
public:
    TMasEdit(TMesto* place, TMasOb* masOb, QWidget* parent = nullptr);
    TMasEditLogic Logic;
    // Becomes the place's control with its validation and reference book.
    void Bind(TMesto* place);

    // IMasEditView
    TMValue ShownValue() const override { return Value(); }
    void ShowValue(const TMValue& value) override { SetValue(value); }
    void SetHintText(const QString& hint) override;
    void ShowError(const std::exception& error) override;
    void Notify(const QString& name) override;
    // IMestoControl
    qintptr RefreshFromPlace() override { return Logic.RefreshFromPlace() ? 1 : 0; }
    void NotifyPlaceChanged(const QString& fullName) override { Notify(fullName); }
    bool GetEditText(QString& text) override
    {
        text = this->text();
        return true;
    }
    bool SetEditText(const QString& text) override;
    bool IsControlEnabled() const override { return isEnabled(); }
    // IMasEditControl
    TMasEditChoice& Choice() override { return m_choice; }
    QRect ScreenRect() const override;
    bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) override;

    // The reference book of the place's Shift, Ctrl and Alt keys.
    void RunShiftReferenceBook(QObject* sender, TF7Info& info);
    // The list of suggestions from the bound field's reference book: made
    // the first time when the field offers them, then given the text.
    void UpdateSuggestions();
    // The chosen suggestion becomes the edit's text and is accepted; the
    // focus then moves on.
    void SuggestionChosen();
    TLookupListBox* SuggestionList() const { return m_list; }
    // Off for good once the field offered no suggestions.
    bool SuggestionsEnabled;

protected:
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    bool KeyPress(QChar c) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TMasEditChoice m_choice;
    TLookupListBox* m_list = nullptr;
    bool m_refreshOnKeyUp = false;
};

class TMasButton : public TGetButton, public IMasButtonView, public IMestoControl, public IPlaceMessageTarget {
    Q_OBJECT
public:
    TMasButton(TMesto* place, TMasOb* masOb, const QString& caption = QString(), QWidget* parent = nullptr);
    TMasButtonLogic Logic;
    QString DesignTimeHint;

    // After the command and its text are set.
    void UpdateEnabled() { setEnabled(Logic.ShouldBeEnabled()); }
    void Click();

    void SetButtonEnabled(bool enabled) override { setEnabled(enabled); }
    void SetHintText(const QString& hint) override { setToolTip(hint); }
    QString DesignHint() const override { return DesignTimeHint; }
    void ShowError(const std::exception& error) override;
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString& fullName) override;
    bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) override;
    // A procedure that ran: for tests and for the form's look.
    bool Running() const { return m_running; }

private:
    bool m_running = false;
    void RunProcedure();
    void RunValidation();
};

class TMasCheckBox : public TGetCheckBox, public IMestoControl, public IPlaceMessageTarget {
    Q_OBJECT
public:
    TMasCheckBox(TMesto* place, TMasOb* masOb, const QString& caption = QString(), QWidget* parent = nullptr);
    // Becomes the place's control with its validation.
    void Bind(TMesto* place);
    void SetItemValues(const QString& binding);
    void SetValue(const TMValue& value);
    qintptr RefreshFromPlace() override;
    void NotifyPlaceChanged(const QString& fullName) override;
    bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) override;

    TMValue CheckedValue;
    TMValue UncheckedValue;
    TMValue LastValue;
    TMesto* Place;
    TMasOb* MasOb;
};

class TMasRadioGroup : public TGetRadioGroup, public IMestoControl, public IPlaceMessageTarget {
    Q_OBJECT
public:
    TMasRadioGroup(TMesto* place, TMasOb* masOb, const QString& caption = QString(), QWidget* parent = nullptr);
    // Becomes the place's control with its validation.
    void Bind(TMesto* place);
    void AddItem(const QString& caption, const TMValue& value);
    void ClearItems();
    int ItemCount() const { return Binding.Values.Count(); }
    void SetValue(const TMValue& value);
    qintptr RefreshFromPlace() override;
    void NotifyPlaceChanged(const QString& fullName) override;
    bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) override;

    TChoiceBinding Binding;
};

class TMasComboBox : public TGetComboBox, public IMestoControl, public IPlaceMessageTarget {
    Q_OBJECT
public:
    TMasComboBox(TMesto* place, TMasOb* masOb, QWidget* parent = nullptr);
    // The simple style shows an edit part; it is read-only, so only the
    // list's items can be chosen.
    void SetSimpleStyle(bool simple);
    // Becomes the place's control with its validation.
    void Bind(TMesto* place);
    void AddItem(const QString& caption, const TMValue& value);
    void ClearItems();
    int ItemCount() const { return Binding.Values.Count(); }
    void SetValue(const TMValue& value);
    qintptr RefreshFromPlace() override;
    void NotifyPlaceChanged(const QString& fullName) override;
    bool PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result) override;

    TChoiceBinding Binding;
};
