#pragma once
// The input controls of the tool's dialogs. They live in a later folder, so
// the dialogs ask for them through this factory, which start-up fills.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

// A text field: typed, or chosen with F7 (or the field's reference button).
// It lives as long as its widget.
class IInputEdit {
public:
    virtual ~IInputEdit() = default;
    virtual QWidget* Widget() = 0;
    // The text as shown, typing included.
    virtual QString Text() const = 0;
    // The value as last validated.
    virtual QString Value() const = 0;
    // Text and value, without validation.
    virtual void SetValue(const QString& value) = 0;
    // A changed text still being typed is validated now.
    virtual void Commit() = 0;

    std::function<void()> OnF7;
    // The field takes the focus.
    std::function<void()> OnEnter;
    // A changed value was entered. The handler may set another value; an
    // EAbort refuses it and keeps the field being edited.
    std::function<void(const QString& value)> OnValid;
};

// A captioned group of exclusive choices; lives as long as its widget.
class IInputChoice {
public:
    virtual ~IInputChoice() = default;
    virtual QWidget* Widget() = 0;
    virtual int ItemIndex() const = 0;
    // Selects without the click handler.
    virtual void SetItemIndex(int index) = 0;
    virtual int Count() const = 0;

    std::function<void(int index)> OnClick;
};

class IDialogInputs {
public:
    static QString ServiceName() { return QStringLiteral("Поля ввода диалогов"); }
    virtual ~IDialogInputs() = default;
    virtual IInputEdit* NewEdit(QWidget* parent, const QString& name) = 0;
    virtual IInputChoice* NewChoice(const QString& caption, const QStringList& items, QWidget* parent) = 0;
    virtual QCheckBox* NewCheckBox(const QString& caption, QWidget* parent) = 0;
    virtual QComboBox* NewComboBox(QWidget* parent) = 0;
    virtual QPushButton* NewButton(const QString& caption, QWidget* parent) = 0;
};
