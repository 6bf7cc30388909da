#include "controls/GetDialogInputs.h"

#include "common/MessageBox.h"
#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetComboBox.h"
#include "platform/Exception.h"

TGetInputEdit::TGetInputEdit(QWidget* parent) : TGetEdit(parent)
{
    SetOnF7([this](QObject*, TF7Info& info) {
        info.Apply = false;  // the dialog sets the value itself
        if (IInputEdit::OnF7)
            IInputEdit::OnF7();
    });
    TGetEdit::OnValid = [this](QObject*, TValidInfo& info) {
        if (!IInputEdit::OnValid || info.Value.AsString() == info.OldValue.AsString())
            return;
        try {
            IInputEdit::OnValid(info.Value.AsString());
        } catch (const EAbort&) {
            info.Apply = false;
            return;
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            info.Apply = false;
            return;
        }
        // The handler may have set another value.
        info.Value = TGetEdit::Value();
    };
}

QString TGetInputEdit::Value() const
{
    return TGetEdit::Value().AsString();
}

void TGetInputEdit::SetValue(const QString& value)
{
    TGetEdit::SetValue(TMValue(value));
}

void TGetInputEdit::Commit()
{
    if (InEditMode())
        EndEdit();
}

void TGetInputEdit::focusInEvent(QFocusEvent* event)
{
    TGetEdit::focusInEvent(event);
    if (IInputEdit::OnEnter)
        IInputEdit::OnEnter();
}

TGetInputChoice::TGetInputChoice(const QString& caption, const QStringList& items, QWidget* parent)
    : TGetRadioGroup(caption, parent)
{
    SetItems(items);
    connect(this, &TGetRadioGroup::Clicked, this, [this](int index) {
        if (OnClick)
            OnClick(index);
    });
}

IInputEdit* TGetDialogInputs::NewEdit(QWidget* parent, const QString& name)
{
    auto* edit = new TGetInputEdit(parent);
    edit->setObjectName(name);
    return edit;
}

IInputChoice* TGetDialogInputs::NewChoice(const QString& caption, const QStringList& items, QWidget* parent)
{
    return new TGetInputChoice(caption, items, parent);
}

QCheckBox* TGetDialogInputs::NewCheckBox(const QString& caption, QWidget* parent)
{
    return new TGetCheckBox(caption, parent);
}

QComboBox* TGetDialogInputs::NewComboBox(QWidget* parent)
{
    return new TGetComboBox(parent);
}

QPushButton* TGetDialogInputs::NewButton(const QString& caption, QWidget* parent)
{
    auto* button = new TGetButton(caption, parent);
    // The button's own click (mouse, Space) reaches those who listen to Qt's.
    QObject::connect(button, &TGetButton::Clicked, button, [button] { emit button->clicked(false); });
    return button;
}

namespace {
TGetDialogInputs g_inputs;
}

void RegisterDialogInputs()
{
    TService<IDialogInputs>::Register(&g_inputs);
}

void ReleaseDialogInputs()
{
    TService<IDialogInputs>::Unregister(&g_inputs);
}
