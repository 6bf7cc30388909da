#pragma once
// Small helpers over a dialog's controls.
class QRadioButton;
class QWidget;

// Checks or unchecks the button without running its click handling.
void SetRadioChecked(QRadioButton* button, bool checked);
// Enables or disables the control and every control inside it; disabled
// edits are emptied, combo boxes lose their choice, check boxes and radio
// buttons are unchecked.
void EnableControlTree(QWidget* control, bool enabled);
