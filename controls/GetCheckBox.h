#pragma once
// A check box whose changes pass the OnValid event.
#include "controls/GetEdit.h"

#include <QCheckBox>

class TGetCheckBox : public QCheckBox, public IGetControl {
    Q_OBJECT
public:
    explicit TGetCheckBox(const QString& caption = QString(), QWidget* parent = nullptr);
    TValidEvent OnValid;
    bool Validated = false;
    bool Checked() const { return isChecked(); }
    // Toggles through validation when the state differs.
    void SetChecked(bool checked);
    // The state without validation.
    void SetState(bool checked);
    // One toggle as a click gives it; false when refused.
    bool Toggle();
    qintptr GetMessage(quint32, qintptr, qintptr) override { return 0; }

protected:
    void nextCheckState() override;
};
