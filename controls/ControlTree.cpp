/*
 * Enables or disables a widget subtree and sets button states from code. Disabling resets the
 * inputs met on the way down, and enabling brings none of that back. SetRadioChecked blocks the
 * button's signals, while the resets in EnableControlTree still emit theirs.
 */
#include "controls/ControlTree.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// Unchecks a radio button too, which its exclusive group would refuse.
void SetButtonChecked(QAbstractButton* button, bool checked)
{
    // Remembered so that a button that was not exclusive before stays so afterwards.
    const bool exclusive = button->autoExclusive();
    if (!checked)
        button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

}  // namespace

void SetRadioChecked(QRadioButton* button, bool checked)
{
    if (!button)
        return;
    const QSignalBlocker quiet(button);
    SetButtonChecked(button, checked);
}

void EnableControlTree(QWidget* control, bool enabled)
{
    if (!control)
        return;
    control->setEnabled(enabled);
    if (!enabled) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->clear();
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setCurrentIndex(-1);
        else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
            SetButtonChecked(static_cast<QAbstractButton*>(control), false);
    }
    // A widget's children also include layouts and other objects, which the check passes over.
    for (QObject* child : control->children())
        if (child->isWidgetType())
            EnableControlTree(static_cast<QWidget*>(child), enabled);
}
