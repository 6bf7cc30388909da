#pragma once
// The input controls lent to the tool's dialogs (commonwin/DialogInputs.h):
// the input field, radio group, check box, combo box and button of this
// folder behind the workbench's factory.
#include "controls/GetEdit.h"
#include "controls/GetRadioGroup.h"
#include "commonwin/DialogInputs.h"

// A text field of a dialog on the input field: F7 and its reference button
// run OnF7, a changed value passes OnValid when the field is left.
class TGetInputEdit : public TGetEdit, public IInputEdit {
    Q_OBJECT
public:
    explicit TGetInputEdit(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    QString Text() const override { return text(); }
    QString Value() const override;
    void SetValue(const QString& value) override;
    void Commit() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    // In a plain dialog no input form moves the focus or closes: Tab and
    // Backtab move on (after the typed value was validated), Esc outside
    // typing cancels the dialog.
    bool event(QEvent* event) override;
};

class TGetInputChoice : public TGetRadioGroup, public IInputChoice {
    Q_OBJECT
public:
    TGetInputChoice(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    int ItemIndex() const override { return TGetRadioGroup::ItemIndex(); }
    void SetItemIndex(int index) override { TGetRadioGroup::SetItemIndex(index); }
    int Count() const override { return TGetRadioGroup::Count(); }
};

class TGetDialogInputs : public IDialogInputs {
public:
    IInputEdit* NewEdit(QWidget* parent, const QString& name) override;
    IInputChoice* NewChoice(const QString& caption, const QStringList& items, QWidget* parent) override;
    QCheckBox* NewCheckBox(const QString& caption, QWidget* parent) override;
    QComboBox* NewComboBox(QWidget* parent) override;
    QPushButton* NewButton(const QString& caption, QWidget* parent) override;
};

// Start-up lends the factory; shut-down takes it back.
void RegisterDialogInputs();
void ReleaseDialogInputs();
