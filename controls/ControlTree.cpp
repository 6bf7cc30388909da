#include "controls/ControlTree.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

void SetRadioChecked(QRadioButton* button, bool checked)
{
    if (!button)
        return;
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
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
        else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
            auto* button = static_cast<QAbstractButton*>(control);
            // A radio button of an exclusive group unchecks only outside it.
            const bool exclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(exclusive);
        }
    }
    for (QObject* child : control->children())
        if (child->isWidgetType())
            EnableControlTree(static_cast<QWidget*>(child), enabled);
}
