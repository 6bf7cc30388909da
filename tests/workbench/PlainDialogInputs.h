/*
 * Lets dialogs run on ordinary Qt widgets, each of which is both the QWidget and the interface
 * handed back to the dialog. The factory creates every widget under the parent passed in, so Qt's
 * parent ownership deletes it. User actions reach the dialog through OnValid, OnF7, OnEnter and
 * OnClick, each tested first because it may be unset. An edit keeps its typed text apart from its
 * accepted value until Commit.
 */
#pragma once
// The dialog inputs for the workbench's own tests, which cannot see the
// input controls: plain Qt widgets behind the same factory.
#include "commonwin/DialogInputs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

class TPlainInputEdit : public QLineEdit, public IInputEdit {
public:
    explicit TPlainInputEdit(QWidget* parent) : QLineEdit(parent)
    {
        connect(this, &QLineEdit::returnPressed, this, [this] { Commit(); });
    }
    QWidget* Widget() override { return this; }
    QString Text() const override { return text(); }
    QString Value() const override { return m_value; }
    void SetValue(const QString& value) override
    {
        // Both are set together so that a following Commit finds nothing new; OnValid is not
        // called for a value set by code.
        m_value = value;
        setText(value);
    }
    void Commit() override
    {
        // Enter pressed twice on the same text reports it once. The value is stored before OnValid
        // runs, so a handler that asks Value() gets the new one.
        if (text() == m_value)
            return;
        m_value = text();
        if (OnValid)
            OnValid(m_value);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // F7 is swallowed only when a handler is set. Other keys must reach QLineEdit, which emits
        // returnPressed for Enter.
        if (event->key() == Qt::Key_F7 && OnF7)
            OnF7();
        else
            QLineEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        if (OnEnter)
            OnEnter();
    }

private:
    QString m_value;
};

class TPlainInputChoice : public QGroupBox, public IInputChoice {
public:
    TPlainInputChoice(const QString& caption, const QStringList& items, QWidget* parent)
        : QGroupBox(caption, parent), m_group(new QButtonGroup(this))
    {
        auto* lay = new QVBoxLayout(this);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items.at(i), this);
            // The button id is the item's index from 0, so checkedId, button and idClicked all
            // speak in item indexes.
            m_group->addButton(b, i);
            lay->addWidget(b);
        }
        connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
            if (OnClick)
                OnClick(index);
        });
    }
    QWidget* Widget() override { return this; }
    // Gives -1 while no button is checked.
    int ItemIndex() const override { return m_group->checkedId(); }
    void SetItemIndex(int index) override
    {
        // An index without a button, such as -1, leaves the choice as it was. setChecked does not
        // emit idClicked, so OnClick stays silent.
        if (QAbstractButton* b = m_group->button(index))
            b->setChecked(true);
    }
    int Count() const override { return static_cast<int>(m_group->buttons().size()); }

private:
    QButtonGroup* m_group;
};

class TPlainDialogInputs : public IDialogInputs {
public:
    IInputEdit* NewEdit(QWidget* parent, const QString& name) override
    {
        auto* e = new TPlainInputEdit(parent);
        e->setObjectName(name);
        return e;
    }
    IInputChoice* NewChoice(const QString& caption, const QStringList& items, QWidget* parent) override
    {
        return new TPlainInputChoice(caption, items, parent);
    }
    QCheckBox* NewCheckBox(const QString& caption, QWidget* parent) override { return new QCheckBox(caption, parent); }
    QComboBox* NewComboBox(QWidget* parent) override { return new QComboBox(parent); }
    QPushButton* NewButton(const QString& caption, QWidget* parent) override { return new QPushButton(caption, parent); }
};
