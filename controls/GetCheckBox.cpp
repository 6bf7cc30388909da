/*
 * Sends a click on the box through OnValid before the mark changes: Qt calls nextCheckState, which
 * runs Toggle in place of Qt's own flip.
 */
#include "controls/GetCheckBox.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"

TGetCheckBox::TGetCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
}

void TGetCheckBox::SetChecked(bool checked)
{
    if (checked != isChecked())
        Toggle();
}

void TGetCheckBox::SetState(bool checked)
{
    const QSignalBlocker block(this);
    setChecked(checked);
}

bool TGetCheckBox::Toggle()
{
    bool state = !isChecked();
    if (OnValid) {
        TValidInfo info{TMValue(isChecked())};
        info.Value = TMValue(state);
        try {
            OnValid(this, info);
        } catch (const Exception& e) {
            ShowExceptionMessage(this, &e);
            return false;
        }
        if (!info.Apply)
            return false;
        // The handler may answer with another state than the one asked for, so its value is taken,
        // not the plain opposite.
        state = info.Value.AsBool();
    }
    setChecked(state);
    Validated = true;
    return true;
}

void TGetCheckBox::nextCheckState()
{
    Toggle();
}
