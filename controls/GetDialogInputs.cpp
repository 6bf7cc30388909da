/*
 * Adapts the controls of this folder to the interfaces that dialogs use, so a dialog can create
 * fields without knowing their classes. TGetInputEdit and TGetInputChoice pass the controls'
 * events on to the dialog's plain callbacks, and TGetDialogInputs creates each control under the
 * given parent. One static factory is lent through TService from RegisterDialogInputs until
 * ReleaseDialogInputs.
 */
#include "controls/GetDialogInputs.h"

#include "common/MessageBox.h"
#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetComboBox.h"
#include "platform/Exception.h"

#include <QDialog>
#include <QKeyEvent>

TGetInputEdit::TGetInputEdit(QWidget* parent) : TGetEdit(parent)
{
    SetOnF7([this](QObject*, TF7Info& info) {
        info.Apply = false;  // the dialog sets the value itself
        if (IInputEdit::OnF7)
            IInputEdit::OnF7();
    });
    // DoValid stores info.Value once this handler returns. The field's present value is therefore
    // copied into it at the end, or a SetValue made by the dialog's callback would be overwritten.
    TGetEdit::OnValid = [this](QObject*, TValidInfo& info) {
        if (!IInputEdit::OnValid || info.Value.AsString() == info.OldValue.AsString())
            return;
        try {
            IInputEdit::OnValid(info.Value.AsString());
        } catch (const EAbort&) {
            // EAbort refuses the value silently; other standard exceptions are shown to the user
            // first. Either way the field stays in edit.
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
    // A refused value leaves the field in edit mode, so a caller cannot take the return as
    // acceptance.
    if (InEditMode())
        EndEdit();
}

void TGetInputEdit::focusInEvent(QFocusEvent* event)
{
    TGetEdit::focusInEvent(event);
    if (IInputEdit::OnEnter)
        IInputEdit::OnEnter();
}

bool TGetInputEdit::event(QEvent* event)
{
    // Keys are caught here because the base event handling would send Tab to a parent form, which
    // a plain dialog lacks.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            if (InEditMode())
                EndEdit();
            if (!InEditMode())  // a refused value keeps the field being edited
                focusNextPrevChild(k->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
        // While typing, Esc falls through to the field and drops just the edit; the next one
        // rejects the dialog.
        if (k->key() == Qt::Key_Escape && mods == Qt::NoModifier && !InEditMode()) {
            if (auto* dialog = qobject_cast<QDialog*>(window())) {
                dialog->reject();
                return true;
            }
        }
    }
    return TGetEdit::event(event);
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
// Static, so the registered pointer stays valid until it is unregistered; the service is lent the
// object, not given it.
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
